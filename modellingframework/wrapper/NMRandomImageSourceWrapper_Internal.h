#ifndef NMRANDOMIMAGESOURCEWRAPPER_INTERNAL_H
#define NMRANDOMIMAGESOURCEWRAPPER_INTERNAL_H

#include <vector>

#include <QString>

#include "itkProcessObject.h"

/** \brief The random image process's typed source operations for one pixel type and the
 *  dimension; each leaves a source of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 * generated from NMRandomImageSourceWrapper_Internal.cpp.in.
 */
template <class TPixel, unsigned int VDim>
class NMRandomImageSourceWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a source by a new random image source. */
    static void createInstance(FilterPointer& source);
    /** The source's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& source, unsigned int idx);
    /** "ImageSize", "ImageSpacing" or "ImageOrigin" from VDim values. */
    static void setVecParam(FilterPointer& source, const QString& name, const std::vector<double>& values);
    /** "MaxValue" or "MinValue", clamped to the pixel type before conversion. */
    static void setParam(FilterPointer& source, const QString& name, double value);
};

#endif
