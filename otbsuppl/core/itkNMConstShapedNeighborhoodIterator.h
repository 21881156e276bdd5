#ifndef itkNMConstShapedNeighborhoodIterator_h
#define itkNMConstShapedNeighborhoodIterator_h

#include <ostream>
#include <vector>

#include "itkNeighborhoodIterator.h"

namespace itk
{

/** \brief A const neighbourhood iterator whose active positions are a list kept in the order of
 *  activation, which can be replaced in one call.
 *
 * Active position k is element k of the list (no sorting, no merging of duplicates), so that a
 * caller can address the positions of a kernel shape by their rank. Boundary conditions that
 * need the complete neighbourhood (zero-flux Neumann) keep every window element current, so
 * any window index can be read at any position.
 */
template <typename TImage, typename TBoundaryCondition = ZeroFluxNeumannBoundaryCondition<TImage>>
class NMConstShapedNeighborhoodIterator : private NeighborhoodIterator<TImage, TBoundaryCondition>
{
public:
    typedef NMConstShapedNeighborhoodIterator Self;
    typedef NeighborhoodIterator<TImage, TBoundaryCondition> Superclass;

    typedef typename TImage::InternalPixelType InternalPixelType;
    typedef typename TImage::PixelType PixelType;
    itkStaticConstMacro(Dimension, unsigned int, TImage::ImageDimension);

    typedef typename Superclass::OffsetType OffsetType;
    typedef typename OffsetType::OffsetValueType OffsetValueType;
    typedef typename Superclass::RadiusType RadiusType;
    typedef typename Superclass::SizeType SizeType;
    typedef TImage ImageType;
    typedef typename TImage::RegionType RegionType;
    typedef typename Superclass::IndexType IndexType;
    typedef typename Superclass::NeighborIndexType NeighborIndexType;
    typedef std::vector<NeighborIndexType> IndexListType;
    typedef TBoundaryCondition BoundaryConditionType;

    /** Walks the active positions in list order. */
    struct ConstIterator
    {
        ConstIterator() = default;
        explicit ConstIterator(const Self* s) : m_NeighborhoodIterator(s) { GoToBegin(); }

        const ConstIterator& operator++()
        {
            ++m_ListIterator;
            return *this;
        }
        bool operator!=(const ConstIterator& o) const { return m_ListIterator != o.m_ListIterator; }
        bool operator==(const ConstIterator& o) const { return m_ListIterator == o.m_ListIterator; }
        bool IsAtEnd() const { return m_ListIterator == m_NeighborhoodIterator->GetActiveIndexList().end(); }
        void GoToBegin() { m_ListIterator = m_NeighborhoodIterator->GetActiveIndexList().begin(); }
        void GoToEnd() { m_ListIterator = m_NeighborhoodIterator->GetActiveIndexList().end(); }

        PixelType Get() const { return m_NeighborhoodIterator->GetPixel(*m_ListIterator); }
        OffsetType GetNeighborhoodOffset() const { return m_NeighborhoodIterator->GetOffset(*m_ListIterator); }
        NeighborIndexType GetNeighborhoodIndex() const { return *m_ListIterator; }

    private:
        const Self* m_NeighborhoodIterator = nullptr;
        typename IndexListType::const_iterator m_ListIterator;
    };

    NMConstShapedNeighborhoodIterator();
    NMConstShapedNeighborhoodIterator(const SizeType& radius, const ImageType* ptr, const RegionType& region);
    NMConstShapedNeighborhoodIterator(const Self& orig);
    Self& operator=(const Self& orig);
    virtual ~NMConstShapedNeighborhoodIterator() = default;

    using Superclass::GetBoundaryCondition;
    using Superclass::GetCenterNeighborhoodIndex;
    using Superclass::GetCenterPixel;
    using Superclass::GetImagePointer;
    using Superclass::GetIndex;
    using Superclass::GetNeedToUseBoundaryCondition;
    using Superclass::GetNeighborhoodIndex;
    using Superclass::GetOffset;
    using Superclass::GetPixel;
    using Superclass::GetRadius;
    using Superclass::GetRegion;
    using Superclass::GoToBegin;
    using Superclass::GoToEnd;
    using Superclass::IsAtBegin;
    using Superclass::IsAtEnd;
    using Superclass::OverrideBoundaryCondition;
    using Superclass::ResetBoundaryCondition;
    using Superclass::SetLocation;
    using Superclass::Size;

    const ConstIterator& Begin() const { return m_ConstBeginIterator; }
    const ConstIterator& End() const { return m_ConstEndIterator; }

    virtual void PrintSelf(std::ostream& os, Indent indent) const;

    virtual void ActivateOffset(const OffsetType& off) { this->ActivateIndex(Superclass::GetNeighborhoodIndex(off)); }
    virtual void DeactivateOffset(const OffsetType& off)
    {
        this->DeactivateIndex(Superclass::GetNeighborhoodIndex(off));
    }
    virtual void ClearActiveList();

    /** Replaces the active list by \a list in its order; the centre is taken to be part of it.
     *  Position the iterator afterwards (GoToBegin, SetLocation) to point the elements. */
    void SetActiveIndexList(const IndexListType& list);
    const IndexListType& GetActiveIndexList() const { return m_ActiveIndexList; }
    typename IndexListType::size_type GetActiveIndexListSize() const { return m_ActiveIndexList.size(); }

    Self& operator++();

    /** Points the iterator at \a region of \a ptr and keeps its radius, buffers and active list.
     *  Unlike a new iterator assigned over it, this allocates nothing, so an iterator moved from
     *  region to region by a worker thread never fails half-copied for want of memory. */
    void SetImageRegion(const ImageType* ptr, const RegionType& region);

    virtual void ActivateIndex(NeighborIndexType n);
    virtual void DeactivateIndex(NeighborIndexType n);

protected:
    void ResetListIterators();

    bool m_CenterIsActive;
    IndexListType m_ActiveIndexList;
    ConstIterator m_ConstEndIterator;
    ConstIterator m_ConstBeginIterator;
};

} // namespace itk

#endif
