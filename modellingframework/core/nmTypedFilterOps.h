#ifndef NMTYPEDFILTEROPS_H
#define NMTYPEDFILTEROPS_H

#include "itkDataObject.h"
#include "itkProcessObject.h"

/** The filter-independent typed operations of a process plug-in (the _Internal templates' own
 *  definitions forward to them), for one filter type TFilter; each leaves a filter of another
 *  type alone. For typed translation units: TFilter must be complete.
 *
 *  template <...> bool NMX_Internal<...>::setNthInput(FilterPointer& f, unsigned int, unsigned int idx,
 *      itk::DataObject* obj, const QString&) { return NMTypedFilterOps<FilterType>::setNthInput(f, idx, obj); } */
template <class TFilter>
struct NMTypedFilterOps
{
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;
    using FilterType = TFilter;
    using InputImageType = typename TFilter::InputImageType;

    /** Replaces \a filter by a new TFilter. */
    static void createInstance(FilterPointer& filter) { filter = TFilter::New().GetPointer(); }

    /** \a filter as a TFilter, or null when it is none. */
    static TFilter* filterOf(FilterPointer& filter) { return dynamic_cast<TFilter*>(filter.GetPointer()); }

    /** Connects \a dataObj as input \a idx; false, connecting nothing, when the filter is no
     *  TFilter or the data object no image of its input type. */
    static bool setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj)
    {
        TFilter* f = filterOf(filter);
        auto* image = dynamic_cast<InputImageType*>(dataObj);
        if (f == nullptr || image == nullptr)
        {
            return false;
        }
        f->SetInput(idx, image);
        return true;
    }

    /** The filter's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int idx)
    {
        TFilter* f = filterOf(filter);
        return f != nullptr && idx < f->GetNumberOfIndexedOutputs() ? f->GetOutput(idx) : nullptr;
    }
};

/** Defines createInstance, setNthInput and getOutput of the typed class template \a Internal
 *  (NM_TYPED_PROCESS_OPERATIONS) through \a Ops<TInPixel, TOutPixel, VDim>, an NMTypedFilterOps
 *  alias template; the plug-in's .txx defines internalLinkParameters itself. */
#define NM_DEFINE_TYPED_FILTER_OPERATIONS(Internal, Ops)                                                               \
    template <class TInPixel, class TOutPixel, unsigned int VDim>                                                      \
    void Internal<TInPixel, TOutPixel, VDim>::createInstance(FilterPointer& filter, unsigned int)                      \
    {                                                                                                                  \
        Ops<TInPixel, TOutPixel, VDim>::createInstance(filter);                                                        \
    }                                                                                                                  \
    template <class TInPixel, class TOutPixel, unsigned int VDim>                                                      \
    bool Internal<TInPixel, TOutPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int, unsigned int idx,       \
                                                          itk::DataObject* dataObj, const QString&)                    \
    {                                                                                                                  \
        return Ops<TInPixel, TOutPixel, VDim>::setNthInput(filter, idx, dataObj);                                      \
    }                                                                                                                  \
    template <class TInPixel, class TOutPixel, unsigned int VDim>                                                      \
    itk::DataObject* Internal<TInPixel, TOutPixel, VDim>::getOutput(FilterPointer& filter, unsigned int,               \
                                                                    unsigned int idx)                                  \
    {                                                                                                                  \
        return Ops<TInPixel, TOutPixel, VDim>::getOutput(filter, idx);                                                 \
    }

#endif
