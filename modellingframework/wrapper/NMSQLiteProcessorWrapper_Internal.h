#ifndef NMSQLITEPROCESSORWRAPPER_INTERNAL_H
#define NMSQLITEPROCESSORWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "NMTableFilterTyped.h"
#include "otbImage.h"
#include "otbSQLiteProcessor.h"

class NMModelComponent;
class NMSQLiteProcessorWrapper;

/** \brief The SQL processor's typed operations for one pixel type and dimension; compiled
 *  once per pixel type in the units generated from NMSQLiteProcessorWrapper_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMSQLiteProcessorWrapper_Internal
    : public NMTableFilterTyped<otb::SQLiteProcessor<otb::Image<TPixel, VDim>>>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Sets the step's script and the schema names of the step's inputs. */
    static void internalLinkParameters(FilterPointer& filter, NMSQLiteProcessorWrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
