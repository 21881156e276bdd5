#ifndef otbCombineTwoFilter_txx
#define otbCombineTwoFilter_txx

#include "otbCombineTwoFilter.h"

#include <algorithm>

#include "itkImageScanlineConstIterator.h"
#include "itkImageScanlineIterator.h"
#include "itkProgressReporter.h"
#include "nmInputRegions.h"
#include "nmValueConversion.h"

namespace otb
{

namespace combine
{

/** Adds the digits of one line of an input to the line's codes and marks its nodata pixels
 *  (NaN included); records the first value outside the input's domain in \a violation. Always
 *  inline in the pixel loop: the inliner's choices depend on what else the unit compiles. */
template <class TImage>
[[gnu::always_inline]] inline void AccumulateLine(itk::ImageScanlineConstIterator<TImage>& it, unsigned int input,
                                                 long long domain, unsigned long long stride, long long nodata,
                                                 std::vector<unsigned long long>& codes,
                                                 std::vector<unsigned char>& isNodata,
                                                 combination::DomainViolation& violation)
{
    for (std::size_t x = 0; !it.IsAtEndOfLine(); ++it, ++x)
    {
        long long v;
        if (!NMValueToKey(it.Get(), v) || v == nodata)
        {
            isNodata[x] = 1;
            continue;
        }
        if (v < 0 || v >= domain)
        {
            if (!violation.found)
            {
                violation = {true, input, v};
            }
            isNodata[x] = 1;
            continue;
        }
        // unsigned, so that no sum can overflow into undefined behaviour; the strides keep
        // every valid code below 2^63
        codes[x] += static_cast<unsigned long long>(v) * stride;
    }
    it.NextLine();
}

/** Writes one line of the output: 0 where an input holds nodata, else the stored code, which
 *  \a tracker records (\a last is the code met before, which neighbours mostly share). Its
 *  calls are inlined, so that the reporter's step per pixel stays in the loop whatever else the
 *  unit compiles. */
template <class TImage>
[[gnu::flatten]] void WriteLine(itk::ImageScanlineIterator<TImage>& outIt, const std::vector<unsigned long long>& codes,
                                const std::vector<unsigned char>& isNodata, combination::ComboTrackerType& tracker,
                                combination::ComboIndexType& last, itk::ProgressReporter& progress)
{
    for (std::size_t x = 0; !outIt.IsAtEndOfLine(); ++outIt, ++x)
    {
        if (isNodata[x])
        {
            outIt.Set(typename TImage::PixelType(0));
        }
        else
        {
            const combination::ComboIndexType k = static_cast<combination::ComboIndexType>(codes[x]) + 1;
            if (k != last)
            {
                tracker.insert(k);
                last = k;
            }
            outIt.Set(NMIntegerToPixel<typename TImage::PixelType>(k));
        }
        progress.CompletedPixel();
    }
}

} // namespace combine

template <class TInputImage, class TOutputImage>
CombineTwoFilter<TInputImage, TOutputImage>::CombineTwoFilter()
    : m_ComboTable(SQLiteTable::New()),
      m_dropTmpDBs(false),
      m_CreatedTable(false),
      m_StreamingProc(false),
      m_NumUniqueCombinations(0),
      m_TotalPixCount(0),
      m_CombinedInput(nullptr)
{
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::SetCombinedInput(const OutputImageType* image)
{
    this->SetNthInput(0, const_cast<OutputImageType*>(image));
}

template <class TInputImage, class TOutputImage>
combination::CodingState CombineTwoFilter<TInputImage, TOutputImage>::State()
{
    return {m_Workspace,     m_OutputTableFileName,   m_ComboTable,    m_dropTmpDBs,        m_CreatedTable,
            m_StreamingProc, m_InputNodata,           m_vHyperSpaceDomains, m_vHyperStrides, m_vColnames,
            m_ImgNames,      m_ComboMap,              m_vThreadComboTracker, m_vThreadViolation,
            m_NumUniqueCombinations, m_TotalPixCount, m_vThreadPixCount, m_vRAT};
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::setRAT(unsigned int idx, AttributeTable::Pointer table)
{
    combination::SetTable(State(), idx, table);
}

template <class TInputImage, class TOutputImage>
AttributeTable::Pointer CombineTwoFilter<TInputImage, TOutputImage>::getRAT(unsigned int)
{
    return m_ComboTable.GetPointer();
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::SetInputNodata(const std::vector<long long>& values)
{
    m_InputNodata = values;
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::SetImageNames(std::vector<std::string> names)
{
    m_ImgNames = std::move(names);
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::SetWorkspace(std::string folder)
{
    combination::SetModifiedText(*this, m_Workspace, std::move(folder));
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::SetOutputTableFileName(const std::string& name)
{
    m_dropTmpDBs = !name.empty();
    m_OutputTableFileName = name;
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::ResetPipeline()
{
    combination::ResetRun(State());
    Superclass::ResetPipeline();
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();
    NMCropInputRequestsToTheirImages<OutputImageType::ImageDimension>(this);
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    const std::size_t n = this->GetNumberOfIndexedInputs();
    m_Inputs.assign(n, nullptr);
    m_CombinedInput = nullptr;
    for (std::size_t i = 0; i < n; ++i)
    {
        const itk::DataObject* input = this->itk::ProcessObject::GetInput(i);
        m_Inputs[i] = dynamic_cast<const InputImageType*>(input);
        if (i == 0 && m_Inputs[0] == nullptr)
        {
            m_CombinedInput = dynamic_cast<const OutputImageType*>(input);
        }
        if (m_Inputs[i] == nullptr && m_CombinedInput == nullptr)
        {
            combination::Fail(*this,
                              "Input " + std::to_string(i) + " is no image of the input pixel type and dimension!");
        }
    }

    const auto* first = static_cast<const itk::ImageBase<OutputImageType::ImageDimension>*>(
        this->itk::ProcessObject::GetInput(0));
    const auto size0 = first->GetLargestPossibleRegion().GetSize();
    for (std::size_t i = 1; i < n; ++i)
    {
        const auto size = m_Inputs[i]->GetLargestPossibleRegion().GetSize();
        for (unsigned int d = 0; d < std::min(2u, static_cast<unsigned int>(OutputImageType::ImageDimension)); ++d)
        {
            if (size[d] != size0[d])
            {
                combination::Fail(*this, "Input imgages' dimensions don't match!");
            }
        }
    }

    combination::StartPiece(State(), this->GetNumberOfThreads());
    // the piece at the image's first pixel starts a run, whatever pieces came before (a run
    // that a failure downstream ended early)
    if (!m_StreamingProc ||
        this->GetOutput()->GetRequestedRegion().GetIndex() == this->GetOutput()->GetLargestPossibleRegion().GetIndex())
    {
        combination::StartRun(*this, State(), m_Inputs.size(), GetLargestCode());
    }
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::ThreadedGenerateData(const OutputImageRegionType& region,
                                                                       itk::ThreadIdType threadId)
{
    m_vThreadPixCount[threadId] += static_cast<ComboIndexType>(region.GetNumberOfPixels());
    itk::ProgressReporter progress(this, threadId, region.GetNumberOfPixels(), 100);
    const std::size_t n = m_Inputs.size();
    const std::size_t width = region.GetSize(0);
    std::vector<unsigned long long> codes(width);
    std::vector<unsigned char> isNodata(width);
    ComboTrackerType& tracker = m_vThreadComboTracker[threadId];
    combination::DomainViolation& violation = m_vThreadViolation[threadId];

    std::vector<itk::ImageScanlineConstIterator<InputImageType>> inputIts(n);
    for (std::size_t i = 0; i < n; ++i)
    {
        if (m_Inputs[i] != nullptr)
        {
            inputIts[i] = itk::ImageScanlineConstIterator<InputImageType>(m_Inputs[i], region);
        }
    }
    itk::ImageScanlineConstIterator<OutputImageType> combinedIt;
    if (m_CombinedInput != nullptr)
    {
        combinedIt = itk::ImageScanlineConstIterator<OutputImageType>(m_CombinedInput, region);
    }
    itk::ImageScanlineIterator<OutputImageType> outIt(this->GetOutput(), region);

    // neighbouring pixels mostly share their combination, which spares most set searches
    ComboIndexType last = -1;
    // specified: an abort stops quietly
    while (!outIt.IsAtEnd() && !this->GetAbortGenerateData())
    {
        std::fill(codes.begin(), codes.end(), 0ull);
        std::fill(isNodata.begin(), isNodata.end(), 0);
        for (std::size_t i = 0; i < n; ++i)
        {
            const unsigned long long stride = static_cast<unsigned long long>(m_vHyperStrides[i]);
            if (i == 0 && m_CombinedInput != nullptr)
            {
                combine::AccumulateLine(combinedIt, 0, m_vHyperSpaceDomains[0], stride, m_InputNodata[0], codes,
                                        isNodata, violation);
            }
            else
            {
                combine::AccumulateLine(inputIts[i], static_cast<unsigned int>(i), m_vHyperSpaceDomains[i], stride,
                                        m_InputNodata[i], codes, isNodata, violation);
            }
        }
        combine::WriteLine(outIt, codes, isNodata, tracker, last, progress);
        outIt.NextLine();
    }
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    // the output has input 0's grid
    const auto pixels = static_cast<ComboIndexType>(this->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels());
    combination::EndPiece(*this, State(), m_Inputs.size(), pixels);
}

} // namespace otb

#endif
