#ifndef NMTYPEDPROCESSSUPPORT_H
#define NMTYPEDPROCESSSUPPORT_H

#include <QSharedPointer>
#include <QString>

#include "NMItkDataObjectWrapper.h"
#include "otbAttributeTable.h"

/*! The name users know the pixel type \a type by, such as "uchar" or "float". */
inline QString NMComponentTypeText(otb::ImageIOBase::IOComponentType type)
{
    return NMItkDataObjectWrapper::getComponentTypeString(NMItkDataObjectWrapper::mapItkToNMComponentType(type));
}

/*! A new data wrapper of \a image and \a table (either may be null) with the component type
 *  \a type, \a dims dimensions and \a bands bands, owned only by the pointer returned. */
inline QSharedPointer<NMItkDataObjectWrapper> NMWrapOutput(itk::DataObject* image, otb::AttributeTable* table,
                                                           otb::ImageIOBase::IOComponentType type, unsigned int dims,
                                                           unsigned int bands)
{
    auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image, type, dims, bands);
    wrapper->setOTBTab(table);
    return wrapper;
}

#endif
