#ifndef otbSumZonesFilter_txx
#define otbSumZonesFilter_txx

#include "otbSumZonesFilter.h"

#include <algorithm>
#include <limits>

#include "itkImageScanlineConstIterator.h"
#include "itkImageScanlineIterator.h"
#include "itkProgressReporter.h"
#include "nmFilterMessages.h"
#include "nmInputRegions.h"
#include "nmValueConversion.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
const std::string SumZonesFilter<TInputImage, TOutputImage>::ctx = "otb::SumZonesFilter";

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
      mLPRPixCount(0),
      m_ZoneImageShared(false),
      mZonePassedThrough(false)
{
    this->SetNumberOfRequiredInputs(1);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::SetZoneImage(const OutputImageType* image)
{
    if (image != nullptr && image->GetNumberOfComponentsPerPixel() > 1)
    {
        NMRaiseFilterError(*this, "SetZoneImage - This process component does not accept multi-band images!");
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
        NMRaiseFilterError(*this, "SetValueImage - This process component does not accept multi-band images!");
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
    nmzonesummary::BindNamedInputs(
        *this,
        [this](const std::string& name) {
            mZoneImage = dynamic_cast<const OutputImageType*>(this->itk::ProcessObject::GetInput(name));
            return mZoneImage.IsNotNull();
        },
        [this](const std::string& name) {
            mValueImage = dynamic_cast<const InputImageType*>(this->itk::ProcessObject::GetInput(name));
            return mValueImage.IsNotNull();
        });
}

template <class TInputImage, class TOutputImage>
nmzonesummary::Run SumZonesFilter<TInputImage, TOutputImage>::CurrentRun()
{
    return {*this,
            ctx,
            mZoneTable,
            m_NextZoneId,
            m_HaveMaxKeyRows,
            m_ZoneTableFileName,
            m_dropTmpDBs,
            mStreamingProc,
            mThreadValueStore,
            mGlobalValueStore,
            mThreadPixCount,
            mTotalPixCount,
            mLPRPixCount,
            m_Workspace};
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();
    NMCropInputRequestsToTheirImages<OutputImageType::ImageDimension>(this);
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::MakeOutput()
{
    OutputImageType* output = this->GetOutput();
    // a zone image that another consumer still reads keeps its buffer: released, it would
    // meet that consumer empty
    mZonePassedThrough = !m_ZoneImageShared && mZoneImage->GetSource() != nullptr &&
                         mZoneImage->GetBufferedRegion() == output->GetRequestedRegion();
    if (mZonePassedThrough)
    {
        output->Graft(mZoneImage);
        return;
    }
    output->SetPixelContainer(OutputImageType::PixelContainer::New());
    output->SetBufferedRegion(output->GetRequestedRegion());
    output->Allocate();
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::ReleaseInputs()
{
    Superclass::ReleaseInputs();
    if (mZonePassedThrough)
    {
        const_cast<OutputImageType*>(mZoneImage.GetPointer())->ReleaseData();
        mZonePassedThrough = false;
    }
}

template <class TInputImage, class TOutputImage>
void SumZonesFilter<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    BindNamedInputs();
    if (mZoneImage.IsNull())
    {
        NMRaiseFilterError(*this, "Zone Image has not been specified!");
    }
    MakeOutput();
    const auto& zoneRegion = mZoneImage->GetLargestPossibleRegion();
    // the piece at the image's first pixel starts a run, whatever pieces came before (a run
    // that a failure downstream ended early)
    if (this->GetOutput()->GetRequestedRegion().GetIndex() == zoneRegion.GetIndex())
    {
        mStreamingProc = false;
    }
    bool sizesMatch = true;
    if (mValueImage.IsNotNull())
    {
        const auto valueSize = mValueImage->GetLargestPossibleRegion().GetSize();
        for (unsigned int d = 0; d < std::min(2u, static_cast<unsigned int>(OutputImageType::ImageDimension)); ++d)
        {
            sizesMatch = sizesMatch && zoneRegion.GetSize(d) == valueSize[d];
        }
    }
    CurrentRun().BeginPiece(static_cast<long long>(zoneRegion.GetNumberOfPixels()), sizesMatch,
                            this->GetNumberOfThreads());
}

namespace nmzonesummary
{
/** Sums the line of a piece where \a zoneIt stands into \a store, reporting each pixel to
 *  \a progress; the zone met last is summed in a copy, which stays in registers, and goes back to
 *  its entry when another zone comes and at the end of the line (neighbouring pixels mostly share
 *  their zone). Its calls are inlined, so that no call per pixel makes the sums leave the
 *  registers, whatever else the unit compiles. */
template <bool VWithValues, class TZoneImage, class TValueImage>
[[gnu::flatten]] void SumLine(itk::ImageScanlineConstIterator<TZoneImage>& zoneIt,
                              itk::ImageScanlineConstIterator<TValueImage>& valueIt,
                              itk::ImageScanlineIterator<TZoneImage>& outIt, bool copyZones, bool ignoreNodata,
                              double nodata, ZoneMapType& store, itk::ProgressReporter& progress)
{
    const auto start = zoneIt.GetIndex();
    const long long y = TZoneImage::ImageDimension > 1 ? start[1] : 0;
    long long x = start[0];
    ZoneStats* entry = nullptr;
    ZoneKeyType entryKey = 0;
    ZoneStats sums;
    for (; !zoneIt.IsAtEndOfLine(); ++zoneIt, ++outIt, ++x)
    {
        if (copyZones)
        {
            outIt.Set(zoneIt.Get());
        }
        double v = 0;
        if (VWithValues)
        {
            v = static_cast<double>(valueIt.Get());
            ++valueIt;
        }
        ZoneKeyType key;
        // a NaN zone value names no zone
        if (NMValueToKey(zoneIt.Get(), key))
        {
            if (!VWithValues)
            {
                v = static_cast<double>(key);
            }
            if (!(ignoreNodata && v == nodata))
            {
                if (entry == nullptr || key != entryKey)
                {
                    if (entry != nullptr)
                    {
                        *entry = sums;
                    }
                    entry = &store[key];
                    entryKey = key;
                    sums = *entry;
                }
                sums.Add(v, x, y);
            }
        }
        progress.CompletedPixel();
    }
    if (entry != nullptr)
    {
        *entry = sums;
    }
}
} // namespace nmzonesummary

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
    const bool copyZones = !mZonePassedThrough;

    itk::ImageScanlineConstIterator<OutputImageType> zoneIt(mZoneImage, region);
    itk::ImageScanlineIterator<OutputImageType> outIt(this->GetOutput(), region);
    itk::ImageScanlineConstIterator<InputImageType> valueIt;
    if (VWithValues)
    {
        valueIt = itk::ImageScanlineConstIterator<InputImageType>(mValueImage, region);
    }
    // specified: an abort stops quietly
    while (!zoneIt.IsAtEnd() && !this->GetAbortGenerateData())
    {
        nmzonesummary::SumLine<VWithValues>(zoneIt, valueIt, outIt, copyZones, ignoreNodata, nodata, store, progress);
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
    CurrentRun().EndPiece();
}

} // namespace otb

#endif
