// This header shares its name with ITK's own random source (other defaults, no clamping): it
// must be found through the project's include folder, which comes before ITK's system folders,
// and the two must never meet in one program. The guard differs from ITK's, so that a unit
// that includes both fails to compile.
#ifndef nmitkRandomImageSource_h
#define nmitkRandomImageSource_h

#include "itkImageSource.h"
#include "itkNumericTraits.h"

namespace itk
{

/** \brief Generates an image of the configured size, spacing, origin and direction whose pixels
 *  are pseudo-random values spread uniformly between a minimum and a maximum.
 *
 * Each worker thread runs its own linear congruential sequence from the fixed seed
 * 12345 + thread id, so the same size, value range and division among threads give the same
 * pixels in every run. Defaults: 64 pixels, spacing 1 and origin 0.5 in every dimension, the
 * second axis pointing opposite to the identity direction, and the whole range of the pixel type.
 */
template <class TOutputImage>
class ITK_EXPORT RandomImageSource : public ImageSource<TOutputImage>
{
public:
    typedef RandomImageSource Self;
    typedef ImageSource<TOutputImage> Superclass;
    typedef SmartPointer<Self> Pointer;
    typedef SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(RandomImageSource, ImageSource);

    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::PixelType OutputImagePixelType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;
    typedef typename OutputImageType::SizeType SizeType;
    typedef typename SizeType::SizeValueType SizeValueType;
    typedef typename OutputImageType::SpacingType SpacingType;
    typedef typename OutputImageType::PointType PointType;
    typedef typename OutputImageType::DirectionType DirectionType;

    itkStaticConstMacro(OutputImageDimension, unsigned int, TOutputImage::ImageDimension);

    virtual void SetSize(const SizeType& size);
    virtual void SetSize(const SizeValueType* size);
    virtual const SizeValueType* GetSize() const { return m_Size.GetSize(); }
    virtual void SetSpacing(const SpacingType& spacing);
    virtual void SetSpacing(const double* spacing);
    virtual const double* GetSpacing() const;
    virtual void SetOrigin(const PointType& origin);
    virtual void SetOrigin(const double* origin);
    virtual const double* GetOrigin() const;
    virtual void SetDirection(const DirectionType& direction);
    virtual const DirectionType& GetDirection() const { return m_Direction; }
    /** The bounds are clamped to the finite range of the pixel type; neither is checked
     *  against the other. */
    virtual void SetMin(OutputImagePixelType min);
    virtual OutputImagePixelType GetMin() const { return m_Min; }
    virtual void SetMax(OutputImagePixelType max);
    virtual OutputImagePixelType GetMax() const { return m_Max; }

    /** \a value clamped to the finite range of the pixel type, then converted (truncated
     *  toward zero for integer types); a value that is not a number gives the lowest. */
    static OutputImagePixelType ToPixelValue(double value);

    RandomImageSource(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    RandomImageSource();
    ~RandomImageSource() override = default;

    void PrintSelf(std::ostream& os, Indent indent) const override;
    void GenerateOutputInformation() override;
    void ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread, ThreadIdType threadId) override;

private:
    static OutputImagePixelType Clamp(OutputImagePixelType value);

    SizeType m_Size;
    SpacingType m_Spacing;
    PointType m_Origin;
    DirectionType m_Direction;
    OutputImagePixelType m_Min;
    OutputImagePixelType m_Max;
    // the copies GetOrigin and GetSpacing hand out
    mutable double m_OriginArray[TOutputImage::ImageDimension];
    mutable double m_SpacingArray[TOutputImage::ImageDimension];
};

} // namespace itk

#endif
