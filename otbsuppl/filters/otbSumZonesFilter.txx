#ifndef otbSumZonesFilter_txx
#define otbSumZonesFilter_txx

#include "otbSumZonesFilter.h"

#include <algorithm>
#include <cmath>

#include "itkImageScanlineConstIterator.h"
#include "itkImageScanlineIterator.h"
#include "itkNMLogEvent.h"
#include "itkProgressReporter.h"
#include "nmInputRegions.h"
#include "nmTableHelpers.h"
#include "nmValueConversion.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
const std::string SumZonesFilter<TInputImage, TOutputImage>::ctx = "otb::SumZonesFilter";

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::ZoneStats::Add(double v, long long x, long long y)
{
    // written so that a NaN value replaces both extremes, as the next number replaces the NaN
    min = min < v ? min : v;
    max = max > v ? max : v;
    sum += v;
    ++count;
    const double delta = v - mean;
    mean += delta / static_cast<double>(count);
    m2 += delta * (v - mean);
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::ZoneStats::Merge(const ZoneStats& other)
{
    min = min < other.min ? min : other.min;
    max = max > other.max ? max : other.max;
    sum += other.sum;
    // the pairwise update of Chan et al. joins two partial variances without rounding loss
    const double n = static_cast<double>(count + other.count);
    const double delta = other.mean - mean;
    mean += delta * static_cast<double>(other.count) / n;
    m2 += other.m2 + delta * delta * static_cast<double>(count) * static_cast<double>(other.count) / n;
    count += other.count;
    minX = std::min(minX, other.minX);
    minY = std::min(minY, other.minY);
    maxX = std::max(maxX, other.maxX);
    maxY = std::max(maxY, other.maxY);
}

template <class TInputImage, class TOutputImage>
SumZonesFilter<TInputImage, TOutputImage>::SumZonesFilter()
    : mZoneTable(SQLiteTable::New()),
      m_NextZoneId(0),
      m_HaveMaxKeyRows(false),
      m_IgnoreNodataValue(true),
      m_dropTmpDBs(false),
      mStreamingProc(false),
      m_NodataValue(std::numeric_limits<InputPixelType>::lowest()),
      mTotalPixCount(0),
      mLPRPixCount(0)
{
    this->SetNumberOfRequiredInputs(1);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::SetZoneImage(const OutputImageType* image)
{
    if (image != nullptr && image->GetNumberOfComponentsPerPixel() > 1)
    {
        itkExceptionMacro(<< "SetZoneImage - This process component does not accept multi-band images!");
    }
    mZoneImage = image;
    this->SetNthInput(0, const_cast<OutputImageType*>(image));
    if (image != nullptr)
    {
        this->GraftOutput(const_cast<OutputImageType*>(image));
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::SetValueImage(const InputImageType* image)
{
    if (image != nullptr && image->GetNumberOfComponentsPerPixel() > 1)
    {
        itkExceptionMacro(<< "SetValueImage - This process component does not accept multi-band images!");
    }
    mValueImage = image;
    this->SetNthInput(1, const_cast<InputImageType*>(image));
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::SetZoneTableFileName(const std::string& name)
{
    m_dropTmpDBs = name.empty();
    if (name != m_ZoneTableFileName)
    {
        m_ZoneTableFileName = name;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::SetWorkspace(const std::string& folder)
{
    if (folder != m_Workspace)
    {
        m_Workspace = folder;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
AttributeTable::Pointer SumZonesFilter<TInputImage, TOutputImage>::getRAT(unsigned int)
{
    return mZoneTable.GetPointer();
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::ResetPipeline()
{
    if (m_dropTmpDBs && mZoneTable->GetDbConnection() != nullptr)
    {
        mZoneTable->CloseTable(true);
    }
    mStreamingProc = false;
    m_NextZoneId = 0;
    mZoneTable = SQLiteTable::New();
    Superclass::ResetPipeline();
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::BindNamedInputs()
{
    for (const std::string& name : this->GetInputNames())
    {
        itk::DataObject* input = this->itk::ProcessObject::GetInput(name);
        if (name.find("zone") != std::string::npos)
        {
            mZoneImage = dynamic_cast<const OutputImageType*>(input);
            if (mZoneImage.IsNull())
            {
                itkExceptionMacro(<< "Input '" << name << "' is no zone image of this filter's zone pixel type "
                                  << "and dimension!");
            }
        }
        else if (name.find("value") != std::string::npos)
        {
            mValueImage = dynamic_cast<const InputImageType*>(input);
            if (mValueImage.IsNull())
            {
                itkExceptionMacro(<< "Input '" << name << "' is no value image of this filter's value pixel type "
                                  << "and dimension!");
            }
        }
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::PrepareZoneTable()
{
    if (m_ZoneTableFileName.empty())
    {
        m_dropTmpDBs = true;
        std::string error;
        if (!m_Workspace.empty() && !SQLiteTable::ClaimNewDbFile(m_Workspace, m_ZoneTableFileName, error))
        {
            itkExceptionMacro(<< "Failed to create the zone table: " << error);
        }
    }
    // the object the next component got when the step was linked, reopened for this run
    mZoneTable->CloseTable(false);
    if (mZoneTable->CreateTable(m_ZoneTableFileName, "1") == SQLiteTable::ATCREATE_ERROR)
    {
        itkExceptionMacro(<< "Failed to create the zone table: " << mZoneTable->getLastLogMsg());
    }
    m_ZoneTableFileName = mZoneTable->GetDbFileName();

    static const std::pair<const char*, AttributeTable::TableColumnType> columns[] = {
        {"zone_id", AttributeTable::ATTYPE_INT},    {"count", AttributeTable::ATTYPE_INT},
        {"min", AttributeTable::ATTYPE_DOUBLE},     {"max", AttributeTable::ATTYPE_DOUBLE},
        {"mean", AttributeTable::ATTYPE_DOUBLE},    {"stddev", AttributeTable::ATTYPE_DOUBLE},
        {"sum", AttributeTable::ATTYPE_DOUBLE},     {"minX", AttributeTable::ATTYPE_INT},
        {"minY", AttributeTable::ATTYPE_INT},       {"maxX", AttributeTable::ATTYPE_INT},
        {"maxY", AttributeTable::ATTYPE_INT}};
    if (!mZoneTable->BeginTransaction())
    {
        itkExceptionMacro(<< "Failed to prepare the zone table: " << mZoneTable->getLastLogMsg());
    }
    for (const auto& column : columns)
    {
        // a table written before keeps its columns
        if (mZoneTable->ColumnExists(column.first) < 0 && !mZoneTable->AddColumn(column.first, column.second))
        {
            FailTableWrite(std::string("Failed to add the column '") + column.first + "' to the zone table");
        }
    }
    if (!mZoneTable->EndTransaction())
    {
        itkExceptionMacro(<< "Failed to prepare the zone table: " << mZoneTable->getLastLogMsg());
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();
    NMCropInputRequestsToTheirImages<OutputImageType::ImageDimension>(this);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::AllocateOutputs()
{
    OutputImageType* output = this->GetOutput();
    output->SetPixelContainer(OutputImageType::PixelContainer::New());
    output->SetBufferedRegion(output->GetRequestedRegion());
    output->Allocate();
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    BindNamedInputs();
    if (mZoneImage.IsNull())
    {
        itkExceptionMacro(<< "Zone Image has not been specified!");
    }
    // the piece at the image's first pixel starts a run, whatever pieces came before (a run
    // that a failure downstream ended early)
    if (this->GetOutput()->GetRequestedRegion().GetIndex() == mZoneImage->GetLargestPossibleRegion().GetIndex())
    {
        mStreamingProc = false;
    }
    if (!mStreamingProc)
    {
        PrepareZoneTable();
        mGlobalValueStore.clear();
        mTotalPixCount = 0;
        mLPRPixCount = static_cast<long long>(mZoneImage->GetLargestPossibleRegion().GetNumberOfPixels());
        mStreamingProc = true;
    }

    if (mValueImage.IsNotNull())
    {
        const auto zoneSize = mZoneImage->GetLargestPossibleRegion().GetSize();
        const auto valueSize = mValueImage->GetLargestPossibleRegion().GetSize();
        for (unsigned int d = 0; d < std::min(2u, static_cast<unsigned int>(OutputImageType::ImageDimension)); ++d)
        {
            if (zoneSize[d] != valueSize[d])
            {
                mZoneTable->CloseTable(false);
                itkExceptionMacro(<< "ZoneImage and ValueImage dimensions don't match!");
            }
        }
    }
    mThreadValueStore.assign(this->GetNumberOfThreads(), ZoneMapType());
    mThreadPixCount.assign(this->GetNumberOfThreads(), 0);
}

template <class TInputImage, class TOutputImage>
template <bool VWithValues>
void SumZonesFilter<TInputImage, TOutputImage>::SumRegion(const OutputImageRegionType& region,
                                                          itk::ThreadIdType threadId)
{
    mThreadPixCount[threadId] += static_cast<long long>(region.GetNumberOfPixels());
    itk::ProgressReporter progress(this, threadId, region.GetNumberOfPixels(), 100);
    ZoneMapType& store = mThreadValueStore[threadId];
    const double nodata = static_cast<double>(m_NodataValue);
    const bool ignoreNodata = VWithValues && m_IgnoreNodataValue;

    itk::ImageScanlineConstIterator<OutputImageType> zoneIt(mZoneImage, region);
    itk::ImageScanlineIterator<OutputImageType> outIt(this->GetOutput(), region);
    itk::ImageScanlineConstIterator<InputImageType> valueIt;
    if (VWithValues)
    {
        valueIt = itk::ImageScanlineConstIterator<InputImageType>(mValueImage, region);
    }
    // neighbouring pixels mostly share their zone, which spares most map searches
    ZoneKeyType lastKey = 0;
    ZoneStats* last = nullptr;
    while (!zoneIt.IsAtEnd() && !this->GetAbortGenerateData())
    {
        const auto start = zoneIt.GetIndex();
        const long long y = OutputImageType::ImageDimension > 1 ? start[1] : 0;
        long long x = start[0];
        for (; !zoneIt.IsAtEndOfLine(); ++zoneIt, ++outIt, ++x)
        {
            outIt.Set(zoneIt.Get());
            ZoneKeyType key;
            double v = 0;
            if (VWithValues)
            {
                v = static_cast<double>(valueIt.Get());
                ++valueIt;
            }
            // a NaN zone value names no zone
            if (!NMValueToKey(zoneIt.Get(), key))
            {
                progress.CompletedPixel();
                continue;
            }
            if (!VWithValues)
            {
                v = static_cast<double>(key);
            }
            if (!(ignoreNodata && v == nodata))
            {
                if (last == nullptr || key != lastKey)
                {
                    last = &store[key];
                    lastKey = key;
                }
                last->Add(v, x, y);
            }
            progress.CompletedPixel();
        }
        zoneIt.NextLine();
        outIt.NextLine();
        if (VWithValues)
        {
            valueIt.NextLine();
        }
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread,
                                                                     itk::ThreadIdType threadId)
{
    if (mValueImage.IsNotNull())
    {
        SumRegion<true>(outputRegionForThread, threadId);
    }
    else
    {
        SumRegion<false>(outputRegionForThread, threadId);
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    if (mZoneTable.IsNull())
    {
        this->InvokeEvent(itk::NMLogEvent(ctx + ": oops, don't have a zone table - shouldn't have happened!",
                                          itk::NMLogEvent::NM_LOG_ERROR));
        itk::ExceptionObject e(__FILE__, __LINE__);
        e.SetDescription("no table found! How could that happen?!");
        throw e;
    }
    if (this->GetAbortGenerateData())
    {
        mStreamingProc = false;
        NMThrowTableRunAborted(mZoneTable, "The zone summary has been aborted");
    }

    for (std::size_t t = 0; t < mThreadValueStore.size(); ++t)
    {
        mTotalPixCount += mThreadPixCount[t];
        for (const auto& zone : mThreadValueStore[t])
        {
            auto it = mGlobalValueStore.find(zone.first);
            if (it == mGlobalValueStore.end())
            {
                mGlobalValueStore.emplace(zone.first, zone.second);
            }
            else
            {
                it->second.Merge(zone.second);
            }
        }
        mThreadValueStore[t].clear();
    }
    // the piece that completes the zone image ends the run; the next piece starts another
    if (mTotalPixCount >= mLPRPixCount)
    {
        mStreamingProc = false;
        mZoneTable->CloseTable(false);
        if (mTotalPixCount > mLPRPixCount)
        {
            itkExceptionMacro(<< "The pieces requested from the zone summary overlap: it visited " << mTotalPixCount
                              << " pixels of a zone image of " << mLPRPixCount << "!");
        }
        CheckFillerRows();
        PrepareZoneTable();
        WriteZoneTable();
        mGlobalValueStore.clear();
    }
    mZoneTable->CloseTable(false);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::CheckFillerRows() const
{
    if (!m_HaveMaxKeyRows)
    {
        return;
    }
    const auto maxKey = mGlobalValueStore.rbegin();
    if (maxKey == mGlobalValueStore.rend() || maxKey->first < 0)
    {
        return;
    }
    const auto present = std::distance(mGlobalValueStore.lower_bound(0), mGlobalValueStore.end());
    const unsigned long long fillers =
        static_cast<unsigned long long>(maxKey->first) + 1ull - static_cast<unsigned long long>(present);
    if (fillers > static_cast<unsigned long long>(mLPRPixCount))
    {
        itkExceptionMacro(<< "HaveMaxKeyRows: the zone key " << maxKey->first << " would need " << fillers
                          << " rows for missing zones, more than the zone image's " << mLPRPixCount
                          << " pixels! Switch HaveMaxKeyRows off for such keys.");
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::FailTableWrite(const std::string& msg)
{
    const std::string reason = mZoneTable->getLastLogMsg();
    NMRollBackAndClose(mZoneTable);
    itkExceptionMacro(<< msg << ": " << reason);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::WriteZoneTable()
{
    const std::vector<std::string> names = {mZoneTable->GetPrimaryKey(), "zone_id", "count", "min", "max",
                                            "mean", "stddev", "sum", "minX", "minY", "maxX", "maxY"};
    std::vector<AttributeTable::ColumnValue> row(names.size());
    for (std::size_t c = 0; c < row.size(); ++c)
    {
        row[c].type = c >= 3 && c <= 7 ? AttributeTable::ATTYPE_DOUBLE : AttributeTable::ATTYPE_INT;
        row[c].ival = 0;
    }
    std::vector<AttributeTable::ColumnValue> filler = row;
    filler[1].ival = -1;

    if (!mZoneTable->BeginTransaction())
    {
        FailTableWrite("Failed to write the zone table");
    }
    // specified behaviour: rows of a table written before whose keys this run lacks are kept
    if (!mZoneTable->PrepareBulkSet(names, true))
    {
        FailTableWrite("Failed to write the zone table");
    }
    m_NextZoneId = 0;
    // filler rows are counted from key 0, whatever negative keys came before
    ZoneKeyType nextFiller = 0;
    for (const auto& zone : mGlobalValueStore)
    {
        if (this->GetAbortGenerateData())
        {
            NMThrowTableRunAborted(mZoneTable, "The zone summary has been aborted");
        }
        const ZoneKeyType key = zone.first;
        if (m_HaveMaxKeyRows && key >= 0)
        {
            for (; nextFiller < key; ++nextFiller)
            {
                filler[0].ival = nextFiller;
                if (!mZoneTable->DoBulkSet(filler, -1))
                {
                    FailTableWrite("Failed to write the zone table");
                }
            }
            nextFiller = key + 1;
            // a zone with pixels carries its key as "zone_id" unless negative keys pushed it on
            m_NextZoneId = std::max(m_NextZoneId, key);
        }
        const ZoneStats& s = zone.second;
        const double count = static_cast<double>(s.count);
        row[0].ival = key;
        row[1].ival = m_NextZoneId;
        row[2].ival = s.count;
        row[3].dval = s.min;
        row[4].dval = s.max;
        row[5].dval = s.sum / count;
        row[6].dval = std::sqrt(s.m2 / count);
        row[7].dval = s.sum;
        row[8].ival = s.minX;
        row[9].ival = s.minY;
        row[10].ival = s.maxX;
        row[11].ival = s.maxY;
        if (!mZoneTable->DoBulkSet(row, -1))
        {
            FailTableWrite("Failed to write the zone table");
        }
        ++m_NextZoneId;
    }
    if (!mZoneTable->EndTransaction())
    {
        FailTableWrite("Failed to write the zone table");
    }
}

} // namespace otb

#endif
