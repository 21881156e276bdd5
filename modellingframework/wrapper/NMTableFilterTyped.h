#ifndef NMTABLEFILTERTYPED_H
#define NMTABLEFILTERTYPED_H

#include "itkProcessObject.h"
#include "otbAttributeTable.h"

/*! \brief The typed operations shared by processes whose filter takes images of one pixel type
 *  and dimension and SQLite tables (setRAT, getRAT): made and reached for TFilter.
 *
 *  Declarations only: NMTableFilterTyped.txx defines them for the units that are generated
 *  per pixel type, so that a process's own unit compiles none of the 30 filters.
 */
template <class TFilter>
struct NMTableFilterTyped
{
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    static void createInstance(FilterPointer& filter);
    /*! False, connecting nothing, when \a dataObj is no image of the filter's type. */
    static bool setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj);
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int idx);
    static void setRAT(FilterPointer& filter, unsigned int idx, otb::AttributeTable* table);
    static otb::AttributeTable* getRAT(FilterPointer& filter, unsigned int idx);
};

#endif
