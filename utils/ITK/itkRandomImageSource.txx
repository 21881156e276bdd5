#ifndef nmitkRandomImageSource_txx
#define nmitkRandomImageSource_txx

#include "itkRandomImageSource.h"

#include <algorithm>
#include <cstdint>

#include "itkImageScanlineIterator.h"
#include "itkProgressReporter.h"

namespace itk
{

template <class TOutputImage>
RandomImageSource<TOutputImage>::RandomImageSource()
    : m_Min(NumericTraits<OutputImagePixelType>::NonpositiveMin()), m_Max(NumericTraits<OutputImagePixelType>::max())
{
    m_Size.Fill(64);
    m_Spacing.Fill(1.0);
    m_Origin.Fill(0.5);
    m_Direction.SetIdentity();
    // rows run downwards: the second axis points opposite to the identity direction
    if (OutputImageDimension > 1)
    {
        m_Direction[1][1] = -1.0;
    }
    std::fill(m_OriginArray, m_OriginArray + OutputImageDimension, 0.0);
    std::fill(m_SpacingArray, m_SpacingArray + OutputImageDimension, 0.0);
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetSize(const SizeType& size)
{
    if (size != m_Size)
    {
        m_Size = size;
        this->Modified();
    }
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetSize(const SizeValueType* size)
{
    SizeType value;
    std::copy(size, size + OutputImageDimension, value.m_Size);
    SetSize(value);
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetSpacing(const SpacingType& spacing)
{
    if (spacing != m_Spacing)
    {
        m_Spacing = spacing;
        this->Modified();
    }
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetSpacing(const double* spacing)
{
    SpacingType value;
    std::copy(spacing, spacing + OutputImageDimension, value.Begin());
    SetSpacing(value);
}

template <class TOutputImage>
const double* RandomImageSource<TOutputImage>::GetSpacing() const
{
    std::copy(m_Spacing.Begin(), m_Spacing.End(), m_SpacingArray);
    return m_SpacingArray;
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetOrigin(const PointType& origin)
{
    if (origin != m_Origin)
    {
        m_Origin = origin;
        this->Modified();
    }
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetOrigin(const double* origin)
{
    PointType value;
    std::copy(origin, origin + OutputImageDimension, value.Begin());
    SetOrigin(value);
}

template <class TOutputImage>
const double* RandomImageSource<TOutputImage>::GetOrigin() const
{
    std::copy(m_Origin.Begin(), m_Origin.End(), m_OriginArray);
    return m_OriginArray;
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetDirection(const DirectionType& direction)
{
    if (direction != m_Direction)
    {
        m_Direction = direction;
        this->Modified();
    }
}

template <class TOutputImage>
typename RandomImageSource<TOutputImage>::OutputImagePixelType
RandomImageSource<TOutputImage>::Clamp(OutputImagePixelType value)
{
    // for float and double: infinities become the largest finite values
    return std::min(std::max(value, NumericTraits<OutputImagePixelType>::NonpositiveMin()),
                    NumericTraits<OutputImagePixelType>::max());
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetMin(OutputImagePixelType min)
{
    min = Clamp(min);
    if (min != m_Min)
    {
        m_Min = min;
        this->Modified();
    }
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::SetMax(OutputImagePixelType max)
{
    max = Clamp(max);
    if (max != m_Max)
    {
        m_Max = max;
        this->Modified();
    }
}

template <class TOutputImage>
typename RandomImageSource<TOutputImage>::OutputImagePixelType
RandomImageSource<TOutputImage>::ToPixelValue(double value)
{
    // A double beyond the range of the target type has no defined conversion; the range's
    // ends are compared in double, where the largest 64-bit integers round up to a power of two.
    const double lowest = static_cast<double>(NumericTraits<OutputImagePixelType>::NonpositiveMin());
    const double highest = static_cast<double>(NumericTraits<OutputImagePixelType>::max());
    if (!(value > lowest))
    {
        return NumericTraits<OutputImagePixelType>::NonpositiveMin();
    }
    if (value >= highest)
    {
        return NumericTraits<OutputImagePixelType>::max();
    }
    return static_cast<OutputImagePixelType>(value);
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::GenerateOutputInformation()
{
    OutputImageType* output = this->GetOutput(0);
    OutputImageRegionType region;
    region.GetModifiableIndex().Fill(0);
    region.SetSize(m_Size);
    output->SetLargestPossibleRegion(region);
    output->SetSpacing(m_Spacing);
    output->SetOrigin(m_Origin);
    output->SetDirection(m_Direction);
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread,
                                                           ThreadIdType threadId)
{
    ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
    const double dMin = static_cast<double>(m_Min);
    const double dMax = static_cast<double>(m_Max);

    // The product wraps in 32 bits before the modulo (a 64-bit product gives another sequence),
    // and the divisor is above the modulus, so that u stays below 1.
    std::uint32_t seed = 12345u + threadId;
    ImageScanlineIterator<OutputImageType> it(this->GetOutput(0), outputRegionForThread);
    while (!it.IsAtEnd())
    {
        while (!it.IsAtEndOfLine())
        {
            seed = (seed * 16807u) % 2147483647u;
            const double u = static_cast<double>(seed) / 2147483711.0;
            it.Set(ToPixelValue((1.0 - u) * dMin + u * dMax));
            ++it;
            progress.CompletedPixel();
        }
        it.NextLine();
    }
}

template <class TOutputImage>
void RandomImageSource<TOutputImage>::PrintSelf(std::ostream& os, Indent indent) const
{
    typedef typename NumericTraits<OutputImagePixelType>::PrintType PrintType;
    Superclass::PrintSelf(os, indent);
    os << indent << "Max: " << static_cast<PrintType>(m_Max) << std::endl;
    os << indent << "Min: " << static_cast<PrintType>(m_Min) << std::endl;

    const auto printArray = [&](const char* name, auto begin, auto end) {
        os << indent << name << ": [";
        for (auto v = begin; v != end; ++v)
        {
            os << (v == begin ? "" : ", ") << *v;
        }
        os << "]" << std::endl;
    };
    printArray("Origin", m_Origin.Begin(), m_Origin.End());
    printArray("Spacing", m_Spacing.Begin(), m_Spacing.End());
    printArray("Size", m_Size.m_Size, m_Size.m_Size + OutputImageDimension);
}

} // namespace itk

#endif
