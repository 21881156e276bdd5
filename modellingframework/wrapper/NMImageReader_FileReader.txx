#ifndef NMIMAGEREADER_FILEREADER_TXX
#define NMIMAGEREADER_FILEREADER_TXX

#include "NMImageReader_FileReader.h"

#include "itkExtractImageFilter.h"
#include "itkImageToHistogramFilter.h"
#include "nmFileSystemName.h"
#include "nmImageKinds.h"
#include "otbNMImageReader.txx"
#include "otbRAMDrivenStrippedStreamingManager.h"
#include "otbStreamingStatisticsImageFilter.h"

namespace
{
// Statistics and histogram stream the image in strips within this budget (in MB).
constexpr unsigned int nmStreamingRAMInMB = 512;
} // namespace

template <class TPixel, unsigned int VDim>
template <class TFunc>
void NMImageReader::FileReader<TPixel, VDim>::withReader(itk::ProcessObject* proc, unsigned int numBands, bool rgb,
                                                         TFunc&& func)
{
    NMDispatchImageKind<TPixel, VDim>(numBands, rgb, [&](auto tag) {
        using ReaderType = otb::NMImageReader<typename decltype(tag)::Type>;
        if (auto* reader = dynamic_cast<ReaderType*>(proc))
        {
            func(reader);
        }
    });
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::initReader(ProcessPointer& proc, otb::ImageIOBase* io,
                                                         const QString& fileName, unsigned int numBands, bool rgb)
{
    NMDispatchImageKind<TPixel, VDim>(numBands, rgb, [&](auto tag) {
        auto reader = otb::NMImageReader<typename decltype(tag)::Type>::New();
        reader->SetImageIO(io);
        reader->SetFileName(nmFileSystemName(fileName));
        proc = reader.GetPointer();
    });
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::setRATType(itk::ProcessObject* proc, unsigned int numBands, bool rgb,
                                                         otb::AttributeTable::TableType type)
{
    withReader(proc, numBands, rgb, [&](auto* reader) { reader->SetRATType(type); });
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::setDbRATReadOnly(itk::ProcessObject* proc, unsigned int numBands,
                                                               bool rgb, bool readOnly)
{
    withReader(proc, numBands, rgb, [&](auto* reader) { reader->SetDbRATReadOnly(readOnly); });
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::setRequestedRegion(itk::ProcessObject* proc, unsigned int numBands,
                                                                 bool rgb, const itk::ImageIORegion& region)
{
    withReader(proc, numBands, rgb, [&](auto* reader) {
        typename std::remove_pointer_t<decltype(reader)>::ImageRegionType requested;
        for (unsigned int d = 0; d < VDim; ++d)
        {
            requested.SetIndex(d, region.GetIndex(d));
            requested.SetSize(d, region.GetSize(d));
        }
        reader->GetOutput()->SetRequestedRegion(requested);
    });
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::setZSliceIdx(itk::ProcessObject* proc, unsigned int numBands, bool rgb,
                                                           int slindex)
{
    withReader(proc, numBands, rgb, [&](auto* reader) {
        reader->SetZSliceIdx(slindex);
        reader->UpdateOutputInformation();
    });
}

template <class TPixel, unsigned int VDim>
otb::AttributeTable::Pointer NMImageReader::FileReader<TPixel, VDim>::fetchRAT(itk::ProcessObject* proc,
                                                                               unsigned int numBands, bool rgb,
                                                                               int band)
{
    otb::AttributeTable::Pointer table;
    withReader(proc, numBands, rgb, [&](auto* reader) { table = reader->GetAttributeTable(band); });
    return table;
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::buildOverviews(itk::ProcessObject* proc, unsigned int numBands,
                                                             bool rgb, const std::string& resampling)
{
    withReader(proc, numBands, rgb, [&](auto* reader) { reader->BuildOverviews(resampling); });
}

template <class TPixel, unsigned int VDim>
itk::DataObject* NMImageReader::FileReader<TPixel, VDim>::getOutput(itk::ProcessObject* proc, unsigned int numBands,
                                                                    bool rgb, unsigned int idx)
{
    itk::DataObject* output = nullptr;
    withReader(proc, numBands, rgb, [&](auto* reader) {
        if (idx == 0)
        {
            output = reader->GetOutput();
        }
        else if (idx == 1)
        {
            output = reader->GetAttributeTable(1).GetPointer();
        }
    });
    return output;
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::setOverviewIdx(itk::ProcessObject* proc, unsigned int numBands,
                                                             bool rgb, int ovv, const int* userRegion)
{
    withReader(proc, numBands, rgb, [&](auto* reader) {
        reader->SetOverviewIdx(ovv);
        if (userRegion != nullptr)
        {
            typename std::remove_pointer_t<decltype(reader)>::ImageRegionType region;
            for (unsigned int d = 0; d < VDim; ++d)
            {
                region.SetIndex(d, userRegion[2 * d]);
                region.SetSize(d, static_cast<itk::SizeValueType>(userRegion[2 * d + 1]));
            }
            reader->SetUserLargestPossibleRegion(region);
            reader->UseUserLargestPossibleRegionOn();
        }
        else
        {
            reader->UseUserLargestPossibleRegionOff();
        }
        reader->UpdateOutputInformation();
    });
}

template <class TPixel, unsigned int VDim>
template <class TReader>
void NMImageReader::FileReader<TPixel, VDim>::setUserRegion(TReader* reader, const int* index, const int* size)
{
    if (index == nullptr || size == nullptr)
    {
        return;
    }
    typename TReader::ImageRegionType region;
    for (unsigned int d = 0; d < VDim; ++d)
    {
        region.SetIndex(d, index[d]);
        region.SetSize(d, static_cast<itk::SizeValueType>(size[d]));
    }
    reader->SetUserLargestPossibleRegion(region);
    reader->UseUserLargestPossibleRegionOn();
}

template <class TPixel, unsigned int VDim>
template <class TReader, class TFunc>
void NMImageReader::FileReader<TPixel, VDim>::streamStrips(TReader* reader, unsigned int ramInMB, TFunc&& func)
{
    using ImageType = typename TReader::OutputImageType;
    reader->UpdateOutputInformation();
    // a region asked for before may lie outside a new user region
    reader->GetOutput()->SetRequestedRegionToLargestPossibleRegion();
    auto streaming = otb::RAMDrivenStrippedStreamingManager<ImageType>::New();
    streaming->SetAvailableRAMInMB(ramInMB);
    streaming->SetBias(1.0);
    streaming->PrepareStreaming(reader->GetOutput(), reader->GetOutput()->GetLargestPossibleRegion());
    for (unsigned int s = 0; s < streaming->GetNumberOfSplits(); ++s)
    {
        func(streaming->GetSplit(s));
    }
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::getImageStatistics(itk::ProcessObject* proc,
                                                                 std::vector<double>& stats, const int* index,
                                                                 const int* size)
{
    using ImageType = otb::Image<TPixel, VDim>;
    auto* reader = dynamic_cast<otb::NMImageReader<ImageType>*>(proc);
    if (reader == nullptr)
    {
        return;
    }
    setUserRegion(reader, index, size);

    auto statsFilter = otb::PersistentStatisticsImageFilter<ImageType>::New();
    // OTB's per-thread sums share cache lines; one thread is several times faster than many
    statsFilter->SetNumberOfThreads(1);
    statsFilter->SetInput(reader->GetOutput());
    statsFilter->Reset();
    statsFilter->UpdateOutputInformation();
    streamStrips(reader, nmStreamingRAMInMB, [&](const typename ImageType::RegionType& strip) {
        ImageType* passed = statsFilter->GetOutput();
        passed->SetRequestedRegion(strip);
        passed->PropagateRequestedRegion();
        passed->UpdateOutputData();
    });
    statsFilter->Synthetize();

    const double numPixels = static_cast<double>(reader->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels());
    stats = {static_cast<double>(statsFilter->GetMinimum()),
             static_cast<double>(statsFilter->GetMaximum()),
             static_cast<double>(statsFilter->GetMean()),
             -9999.0,
             static_cast<double>(statsFilter->GetSigma()),
             numPixels,
             -9999.0};
}

template <class TPixel, unsigned int VDim>
void NMImageReader::FileReader<TPixel, VDim>::getImageHistogram(itk::ProcessObject* proc, std::vector<double>& bins,
                                                                std::vector<int>& freqs, int numBins, double lower,
                                                                double upper, const int* index, const int* size)
{
    using ImageType = otb::Image<TPixel, VDim>;
    using HistogramFilterType = itk::Statistics::ImageToHistogramFilter<ImageType>;
    auto* reader = dynamic_cast<otb::NMImageReader<ImageType>*>(proc);
    if (reader == nullptr)
    {
        return;
    }
    setUserRegion(reader, index, size);

    auto extract = itk::ExtractImageFilter<ImageType, ImageType>::New();
    extract->SetInput(reader->GetOutput());
    extract->SetDirectionCollapseToIdentity();
    auto histFilter = HistogramFilterType::New();
    histFilter->SetInput(extract->GetOutput());
    typename HistogramFilterType::HistogramSizeType histSize(1);
    histSize[0] = static_cast<typename HistogramFilterType::HistogramSizeType::ValueType>(numBins);
    typename HistogramFilterType::HistogramMeasurementVectorType binMin(1);
    binMin[0] = lower;
    typename HistogramFilterType::HistogramMeasurementVectorType binMax(1);
    binMax[0] = upper;
    histFilter->SetAutoMinimumMaximum(false);
    histFilter->SetHistogramSize(histSize);
    histFilter->SetHistogramBinMinimum(binMin);
    histFilter->SetHistogramBinMaximum(binMax);

    // The histogram filter asks for its whole input, so it sees one strip at a time through
    // the extract filter; strip and copy together stay within the budget.
    std::vector<double> counts;
    streamStrips(reader, nmStreamingRAMInMB / 2, [&](const typename ImageType::RegionType& strip) {
        extract->SetExtractionRegion(strip);
        histFilter->Update();
        const auto* histogram = histFilter->GetOutput();
        const std::size_t numHistBins = histogram->GetSize(0);
        if (counts.empty())
        {
            counts.assign(numHistBins, 0.0);
            bins.resize(numHistBins);
            for (std::size_t b = 0; b < numHistBins; ++b)
            {
                bins[b] = (histogram->GetBinMin(0, b) + histogram->GetBinMax(0, b)) / 2.0;
            }
        }
        for (std::size_t b = 0; b < numHistBins; ++b)
        {
            counts[b] += static_cast<double>(histogram->GetFrequency(b));
        }
    });
    freqs.resize(counts.size());
    for (std::size_t b = 0; b < counts.size(); ++b)
    {
        freqs[b] = static_cast<int>(counts[b]);
    }
}

#endif
