#ifndef NMITKDATAOBJECTWRAPPER_INTERNAL_H
#define NMITKDATAOBJECTWRAPPER_INTERNAL_H

#include <array>

#include "NMItkDataObjectWrapper.h"

/** \brief The wrapper's typed image operations for one pixel type and dimension; each selects
 *  the image class by band count and RGB flag.
 *
 * Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 * generated from NMItkDataObjectWrapper_Internal.cpp.in.
 */
template <class TPixel, unsigned int VDim>
class NMItkDataObjectWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;
    using DataPointer = itk::SmartPointer<itk::DataObject>;

    /** Replaces \a filter by a new buffer filter of the image class. */
    static void createInstance(FilterPointer& filter, unsigned int numBands, bool isRGB);
    /** Sets the input called \a name (when not empty) and input 0 (when \a obj is of the image class). */
    static void setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, bool isRGB,
                            itk::DataObject* obj, const QString& name);
    /** Null unless \a filter is a buffer filter of the image class with an input. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx, bool isRGB);
    static void setRegion(DataPointer& obj, NMItkDataObjectWrapper::NMRegionType& regType, void* region,
                          unsigned int numBands, bool isRGB);
    static void setOrigin(DataPointer& obj, unsigned int numBands, bool isRGB, const double* origin);
    static void getSignedSpacing(DataPointer& obj, unsigned int numBands, bool isRGB, std::array<double, 3ul>& spacing);

private:
    // Run func on the object cast to the selected image class, or its buffer filter; an object
    // of another class (a description changed after wrapping) is left alone.
    template <class TFunc>
    static void withImage(DataPointer& obj, unsigned int numBands, bool isRGB, TFunc&& func);
    template <class TFunc>
    static void withBufferFilter(FilterPointer& filter, unsigned int numBands, bool isRGB, TFunc&& func);
};

#endif
