#ifndef itkNMImageRegionSplitterMaxSize_h
#define itkNMImageRegionSplitterMaxSize_h

#include <vector>

#include "itkImageRegionSplitterBase.h"
#include "itkObjectFactory.h"

namespace itk
{

/** \brief Splits a region into pieces of at most a given number of pixels.
 *
 * Rows (the first dimension) are never cut; the higher dimensions are cut from the second
 * upward. The number of pieces a streaming filter requests is read as the largest piece
 * size in pixels; a request of 0 falls back to MaxSize.
 */
class NMImageRegionSplitterMaxSize : public ImageRegionSplitterBase
{
public:
    typedef NMImageRegionSplitterMaxSize Self;
    typedef ImageRegionSplitterBase Superclass;
    typedef SmartPointer<Self> Pointer;
    typedef SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMImageRegionSplitterMaxSize, ImageRegionSplitterBase);

    itkSetMacro(MaxSize, unsigned int);
    itkGetConstMacro(MaxSize, unsigned int);

protected:
    NMImageRegionSplitterMaxSize();

    unsigned int GetNumberOfSplitsInternal(unsigned int dim, const IndexValueType regionIndex[],
                                           const SizeValueType regionSize[],
                                           unsigned int requestedNumber) const override;

    unsigned int GetSplitInternal(unsigned int dim, unsigned int i, unsigned int numberOfPieces,
                                  IndexValueType regionIndex[], SizeValueType regionSize[]) const override;

    /** Fills \a splits with the size of a full piece per dimension and returns the number of
     *  pieces; 0 when \a splits does not hold \a dim entries. */
    unsigned int ComputeSplits(unsigned int dim, double maxPieceSize, const SizeValueType regionSize[],
                               std::vector<unsigned int>& splits) const;

private:
    NMImageRegionSplitterMaxSize(const Self&) = delete;
    void operator=(const Self&) = delete;

    double MaxPieceSize(unsigned int requestedNumber, const SizeValueType regionSize[],
                        const char* location) const;

    unsigned int m_MaxSize;
};

} // namespace itk

#endif
