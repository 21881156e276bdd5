#ifndef itkNMConstShapedNeighborhoodIterator_txx
#define itkNMConstShapedNeighborhoodIterator_txx

#include <algorithm>

#include "itkNMConstShapedNeighborhoodIterator.h"

namespace itk
{

template <typename TImage, typename TBoundaryCondition>
NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::NMConstShapedNeighborhoodIterator()
    : m_CenterIsActive(false)
{
    ResetListIterators();
}

template <typename TImage, typename TBoundaryCondition>
NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::NMConstShapedNeighborhoodIterator(
    const SizeType& radius, const ImageType* ptr, const RegionType& region)
    : Superclass(radius, const_cast<ImageType*>(ptr), region), m_CenterIsActive(false)
{
    ResetListIterators();
}

template <typename TImage, typename TBoundaryCondition>
NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::NMConstShapedNeighborhoodIterator(const Self& orig)
    : Superclass(orig), m_CenterIsActive(orig.m_CenterIsActive), m_ActiveIndexList(orig.m_ActiveIndexList)
{
    ResetListIterators();
}

template <typename TImage, typename TBoundaryCondition>
typename NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::Self&
NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::operator=(const Self& orig)
{
    if (this != &orig)
    {
        Superclass::operator=(orig);
        m_ActiveIndexList = orig.m_ActiveIndexList;
        m_CenterIsActive = orig.m_CenterIsActive;
        ResetListIterators();
    }
    return *this;
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::ResetListIterators()
{
    // the list iterators point into this object's own list, never into the one copied from
    m_ConstBeginIterator = ConstIterator(this);
    m_ConstEndIterator = ConstIterator(this);
    m_ConstEndIterator.GoToEnd();
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::PrintSelf(std::ostream& os, Indent indent) const
{
    os << indent << "NMConstShapedNeighborhoodIterator {this = " << this << " m_ActiveIndexList = [";
    for (const NeighborIndexType n : m_ActiveIndexList)
    {
        os << n << " ";
    }
    os << "] "
       << " m_CenterIsActive = " << (m_CenterIsActive ? 1 : 0) << "}" << std::endl;
    Superclass::PrintSelf(os, indent.GetNextIndent());
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::ActivateIndex(NeighborIndexType n)
{
    m_ActiveIndexList.push_back(n);
    ResetListIterators();
    if (n == this->GetCenterNeighborhoodIndex())
    {
        m_CenterIsActive = true;
    }

    const OffsetValueType* offsetTable = this->m_ConstImage->GetOffsetTable();
    const OffsetType offset = this->GetOffset(n);
    this->GetElement(n) = this->GetCenterPointer();
    for (unsigned int i = 0; i < Dimension; ++i)
    {
        this->GetElement(n) += offsetTable[i] * offset[i];
    }
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::DeactivateIndex(NeighborIndexType n)
{
    const typename IndexListType::iterator it = std::find(m_ActiveIndexList.begin(), m_ActiveIndexList.end(), n);
    if (it == m_ActiveIndexList.end())
    {
        return;
    }
    m_ActiveIndexList.erase(it);
    ResetListIterators();
    if (n == this->GetCenterNeighborhoodIndex())
    {
        m_CenterIsActive = false;
    }
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::ClearActiveList()
{
    m_ActiveIndexList.clear();
    ResetListIterators();
    m_CenterIsActive = false;
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::SetActiveIndexList(const IndexListType& list)
{
    m_ActiveIndexList = list;
    ResetListIterators();
    m_CenterIsActive = true;
}

template <typename TImage, typename TBoundaryCondition>
void NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::SetImageRegion(const ImageType* ptr,
                                                                                 const RegionType& region)
{
    this->m_ConstImage = ptr;
    this->SetRegion(region);
    this->m_IsInBoundsValid = false;
    this->m_IsInBounds = false;
}

template <typename TImage, typename TBoundaryCondition>
typename NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::Self&
NMConstShapedNeighborhoodIterator<TImage, TBoundaryCondition>::operator++()
{
    // the cached in-bounds test belonged to the previous position
    this->m_IsInBoundsValid = false;

    if (this->m_BoundaryCondition->RequiresCompleteNeighborhood())
    {
        Superclass::operator++();
        return *this;
    }

    // the centre pointer moves whether or not it is active; an index listed twice moves once
    const NeighborIndexType centre = this->GetCenterNeighborhoodIndex();
    const auto advance = [this, centre](OffsetValueType step) {
        if (!m_CenterIsActive)
        {
            this->GetElement(centre) += step;
        }
        for (auto it = m_ActiveIndexList.begin(); it != m_ActiveIndexList.end(); ++it)
        {
            if (std::find(m_ActiveIndexList.begin(), it, *it) == it)
            {
                this->GetElement(*it) += step;
            }
        }
    };

    advance(1);
    for (unsigned int i = 0; i < Dimension; ++i)
    {
        ++this->m_Loop[i];
        if (this->m_Loop[i] != this->m_Bound[i])
        {
            break;
        }
        this->m_Loop[i] = this->m_BeginIndex[i];
        advance(this->m_WrapOffset[i]);
    }
    return *this;
}

} // namespace itk

#endif
