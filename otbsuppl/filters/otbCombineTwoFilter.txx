#ifndef otbCombineTwoFilter_txx
#define otbCombineTwoFilter_txx

#include "otbCombineTwoFilter.h"

#include <algorithm>

#include "itkImageScanlineConstIterator.h"
#include "itkImageScanlineIterator.h"
#include "itkProgressReporter.h"
#include "nmInputRegions.h"
#include "nmTableHelpers.h"
#include "nmValueConversion.h"
#include "otbSQLiteText.h"

namespace otb
{

namespace combine
{

/** Adds the digits of one line of an input to the line's codes and marks its nodata pixels
 *  (NaN included); records the first value outside the input's domain in \a violation. */
template <class TImage, class TViolation>
void AccumulateLine(itk::ImageScanlineConstIterator<TImage>& it, unsigned int input, long long domain,
                    unsigned long long stride, long long nodata, std::vector<unsigned long long>& codes,
                    std::vector<unsigned char>& isNodata, TViolation& violation)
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
void CombineTwoFilter<TInputImage, TOutputImage>::setRAT(unsigned int idx, AttributeTable::Pointer table)
{
    m_vRAT.resize(idx + 1);
    m_vHyperSpaceDomains.resize(idx + 1, 0);
    m_vRAT[idx] = table;
    m_vHyperSpaceDomains[idx] = table.IsNotNull() ? table->GetNumRows() : 0;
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
    if (folder != m_Workspace)
    {
        m_Workspace = std::move(folder);
        this->Modified();
    }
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
    m_ComboMap.clear();
    m_NumUniqueCombinations = 0;
    m_TotalPixCount = 0;
    m_StreamingProc = false;
    // the toolkit resets a filter after every failure: a table found in the file is not ours to drop
    if (m_dropTmpDBs && m_CreatedTable && m_ComboTable->GetDbConnection() != nullptr)
    {
        m_ComboTable->CloseTable(true);
    }
    m_CreatedTable = false;
    m_ComboTable = SQLiteTable::New();
    m_vHyperSpaceDomains.clear();
    m_vThreadComboTracker.clear();
    Superclass::ResetPipeline();
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::ComputeStrides()
{
    const std::size_t n = m_Inputs.size();
    if (m_vHyperSpaceDomains.size() < n)
    {
        itkExceptionMacro(<< "Input " << m_vHyperSpaceDomains.size() << " has no attribute table! Every input "
                          << "needs one, whose rows its values are.");
    }
    m_vHyperStrides.assign(n, 1);
    for (std::size_t i = 0; i < n; ++i)
    {
        const ComboIndexType d = m_vHyperSpaceDomains[i];
        if (d == 0)
        {
            itkExceptionMacro(<< "HyperSpaceDomain[" << i << "] == 0 !" << std::endl
                              << "Please ensure that each HyperSpaceDomain is >= 1!");
        }
        // the largest code + 1 is the product of all domains, which the output type must hold
        if (static_cast<unsigned long long>(m_vHyperStrides[i]) > GetLargestCode() / static_cast<unsigned long long>(d))
        {
            itkExceptionMacro(<< "Type overflow! The possible number of unique "
                              << " combinations exceeds the data type limits! "
                              << " Choose fewers input layers or reduce the "
                              << " number of unique values per input layer.");
        }
        if (i + 1 < n)
        {
            m_vHyperStrides[i + 1] = d * m_vHyperStrides[i];
        }
    }
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::PrepareComboTable()
{
    const std::size_t n = m_Inputs.size();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < n; ++i)
    {
        names.push_back(i < m_ImgNames.size() ? m_ImgNames[i] : "L" + std::to_string(i));
    }

    m_ComboTable->CloseTable(false);
    std::string error;
    if (m_OutputTableFileName.empty() && !m_Workspace.empty() &&
        !SQLiteTable::ClaimNewDbFile(m_Workspace, m_OutputTableFileName, error))
    {
        itkExceptionMacro(<< "Failed creating unique combination attribute table! " << error);
    }
    const SQLiteTable::TableCreateStatus status = m_ComboTable->CreateTable(m_OutputTableFileName, "1");
    if (status == SQLiteTable::ATCREATE_ERROR)
    {
        itkExceptionMacro(<< "Failed creating unique combination attribute table! " << m_ComboTable->getLastLogMsg());
    }
    m_CreatedTable = status == SQLiteTable::ATCREATE_CREATED;

    m_vColnames = {m_ComboTable->GetPrimaryKey(), "UvId"};
    for (const std::string& name : names)
    {
        // one column can hold the values of one input only
        if (std::find(m_vColnames.begin(), m_vColnames.end(), name) != m_vColnames.end())
        {
            m_ComboTable->CloseTable(false);
            itkExceptionMacro(<< "The column name '" << name << "' is given to more than one column of the "
                              << "combination table!");
        }
        m_vColnames.push_back(name);
    }
    if (!m_ComboTable->BeginTransaction())
    {
        FailTableWrite("Failed preparing the combination table");
    }
    for (std::size_t c = 1; c < m_vColnames.size(); ++c)
    {
        if (m_ComboTable->ColumnExists(m_vColnames[c]) < 0 &&
            !m_ComboTable->AddColumn(m_vColnames[c], AttributeTable::ATTYPE_INT))
        {
            FailTableWrite("Failed adding the column '" + m_vColnames[c] + "' to the combination table");
        }
    }
    if (!m_ComboTable->EndTransaction())
    {
        FailTableWrite("Failed preparing the combination table");
    }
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
            itkExceptionMacro(<< "Input " << i << " is no image of the input pixel type and dimension!");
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
                itkExceptionMacro(<< "Input imgages' dimensions don't match!");
            }
        }
    }

    const unsigned int threads = this->GetNumberOfThreads();
    m_vThreadComboTracker.assign(threads, ComboTrackerType());
    m_vThreadViolation.assign(threads, DomainViolation());
    m_vThreadPixCount.assign(threads, 0);
    // the piece at the image's first pixel starts a run, whatever pieces came before (a run
    // that a failure downstream ended early)
    if (!m_StreamingProc ||
        this->GetOutput()->GetRequestedRegion().GetIndex() == this->GetOutput()->GetLargestPossibleRegion().GetIndex())
    {
        StartRun();
    }
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::StartRun()
{
    m_ComboMap.clear();
    m_NumUniqueCombinations = 1;
    m_TotalPixCount = 0;
    ComputeStrides();
    PrepareComboTable();
    // an input without a nodata value gets the table's, which no category takes
    if (m_InputNodata.size() < m_Inputs.size())
    {
        m_InputNodata.resize(m_Inputs.size(), m_ComboTable->GetIntNodata());
    }
    m_StreamingProc = true;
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
    DomainViolation& violation = m_vThreadViolation[threadId];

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
        for (std::size_t x = 0; !outIt.IsAtEndOfLine(); ++outIt, ++x)
        {
            if (isNodata[x])
            {
                outIt.Set(OutputPixelType(0));
            }
            else
            {
                const ComboIndexType k = static_cast<ComboIndexType>(codes[x]) + 1;
                if (k != last)
                {
                    tracker.insert(k);
                    last = k;
                }
                outIt.Set(NMIntegerToPixel<OutputPixelType>(k));
            }
            progress.CompletedPixel();
        }
        outIt.NextLine();
    }
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    if (this->GetAbortGenerateData())
    {
        m_StreamingProc = false;
        NMThrowTableRunAborted(m_ComboTable, "The combination coding has been aborted");
    }
    for (const DomainViolation& v : m_vThreadViolation)
    {
        if (v.found)
        {
            m_StreamingProc = false;
            m_ComboTable->CloseTable(false);
            itkExceptionMacro(<< "Input " << v.input << " holds the value " << v.value << ", but its attribute table "
                              << "has rows for 0 to " << m_vHyperSpaceDomains[v.input] - 1 << " only!");
        }
    }
    for (ComboTrackerType& tracker : m_vThreadComboTracker)
    {
        for (const ComboIndexType k : tracker)
        {
            if (m_ComboMap.emplace(k, m_NumUniqueCombinations).second)
            {
                ++m_NumUniqueCombinations;
            }
        }
        tracker.clear();
    }
    for (const ComboIndexType count : m_vThreadPixCount)
    {
        m_TotalPixCount += count;
    }
    // the output has input 0's grid
    const auto pixels = static_cast<ComboIndexType>(this->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels());
    // the piece that completes the image ends the run; the next piece starts another
    if (m_TotalPixCount < pixels)
    {
        return;
    }
    m_StreamingProc = false;
    if (m_TotalPixCount > pixels)
    {
        m_ComboTable->CloseTable(false);
        itkExceptionMacro(<< "The pieces requested from the combination coding overlap: it coded " << m_TotalPixCount
                          << " pixels of an image of " << pixels << "!");
    }
    WriteComboTable();
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::WriteComboTable()
{
    const std::size_t n = m_Inputs.size();
    std::vector<AttributeTable::ColumnValue> row(n + 2);
    for (AttributeTable::ColumnValue& value : row)
    {
        value.type = AttributeTable::ATTYPE_INT;
        value.ival = 0;
    }
    if (!m_ComboTable->PrepareBulkSet(m_vColnames, true) || !m_ComboTable->BeginTransaction() ||
        !m_ComboTable->SqlExec("DELETE FROM main." + sqltext::quoteId(m_ComboTable->GetTableName()) + ";"))
    {
        FailTableWrite("Failed writing the combination table");
    }
    for (std::size_t i = 0; i < n; ++i)
    {
        row[i + 2].ival = m_InputNodata[i];
    }
    if (!m_ComboTable->DoBulkSet(row, -1))
    {
        FailTableWrite("Failed writing the combination table");
    }
    for (const auto& combo : m_ComboMap)
    {
        if (this->GetAbortGenerateData())
        {
            NMThrowTableRunAborted(m_ComboTable, "The combination coding has been aborted");
        }
        row[0].ival = combo.first;
        row[1].ival = combo.second;
        ComboIndexType r = combo.first - 1;
        for (std::size_t i = 0; i < n; ++i)
        {
            row[i + 2].ival = r % m_vHyperSpaceDomains[i];
            r /= m_vHyperSpaceDomains[i];
        }
        if (!m_ComboTable->DoBulkSet(row, -1))
        {
            FailTableWrite("Failed writing the combination table");
        }
    }
    if (!m_ComboTable->EndTransaction())
    {
        FailTableWrite("Failed writing the combination table");
    }
}

template <class TInputImage, class TOutputImage>
void CombineTwoFilter<TInputImage, TOutputImage>::FailTableWrite(const std::string& msg)
{
    const std::string reason = m_ComboTable->getLastLogMsg();
    NMRollBackAndClose(m_ComboTable);
    itkExceptionMacro(<< msg << ": " << reason);
}

} // namespace otb

#endif
