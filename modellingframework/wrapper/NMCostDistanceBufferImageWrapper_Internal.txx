#ifndef NMCOSTDISTANCEBUFFERIMAGEWRAPPER_INTERNAL_TXX
#define NMCOSTDISTANCEBUFFERIMAGEWRAPPER_INTERNAL_TXX

#include "NMCostDistanceBufferImageWrapper_Internal.h"

#include <algorithm>
#include <cmath>

#include "NMCostDistanceBufferImageWrapper.h"
#include "NMStepFiles.h"
#include "NMTableFilterTyped.txx"
#include "itkNMCostDistanceBufferImageFilter.txx"
#include "nmFileSystemName.h"
#include "otbGDALRATImageIO.h"
#include "otbNMImageReader.txx"
#include "otbStreamingRATImageFileWriter.txx"

namespace nmcostdist
{
/** The IO region of an image region. */
inline itk::ImageIORegion ioRegion(const itk::ImageRegion<2>& region)
{
    itk::ImageIORegion io(2);
    for (unsigned int d = 0; d < 2; ++d)
    {
        io.SetIndex(d, region.GetIndex(d));
        io.SetSize(d, region.GetSize(d));
    }
    return io;
}

/** Rows \a first to \a last of \a whole. */
inline itk::ImageRegion<2> rows(const itk::ImageRegion<2>& whole, long long first, long long last)
{
    itk::ImageRegion<2> region = whole;
    region.SetIndex(1, first);
    region.SetSize(1, static_cast<itk::SizeValueType>(last - first + 1));
    return region;
}
/** Whether \a cost lies on the grid of \a input: the same direction, origin and spacing, to a
 *  millionth of the input's column spacing. */
template <class TImage>
bool sameGrid(const TImage* cost, const TImage* input)
{
    const double tolerance = 1e-6 * std::abs(input->GetSpacing()[0]);
    bool same = cost->GetDirection() == input->GetDirection();
    for (unsigned int d = 0; d < 2; ++d)
    {
        same = same && std::abs(cost->GetOrigin()[d] - input->GetOrigin()[d]) <= tolerance &&
               std::abs(cost->GetSpacing()[d] - input->GetSpacing()[d]) <= tolerance;
    }
    return same;
}

/** The strips an image is run in: fitRows rows fit into the memory budget; strips of chunksize
 *  rows overlap by a row, niter + 1 of them down the image. */
struct StripPlan
{
    long long fitRows;
    long long chunksize;
    long long niter;
};

/** The strips of an image of \a nrows rows of \a ncols columns under a memory budget of
 *  \a memoryMax MiB at 40 bytes per cell, in 64 bits for wide images; no strip is left with a
 *  single row. */
inline StripPlan planStrips(long long nrows, long long ncols, long long memoryMax)
{
    StripPlan plan;
    const long long rowcost = std::max<long long>(1, ncols * 40);
    plan.fitRows = memoryMax * 1048576LL / rowcost;
    plan.chunksize = std::max<long long>(plan.fitRows, 3);
    plan.niter = nrows / (plan.chunksize - 1);
    long long rest = nrows - (plan.chunksize - 1) * plan.niter;
    while (rest == 1)
    {
        --plan.chunksize;
        plan.niter = nrows / (plan.chunksize - 1);
        rest = nrows - (plan.chunksize - 1) * plan.niter;
    }
    return plan;
}

/** The rows \a region of the file \a fileName as written so far, read anew. */
template <class TImage>
typename TImage::Pointer readBack(const std::string& fileName, const typename TImage::RegionType& region)
{
    typename otb::NMImageReader<TImage>::Pointer back = otb::NMImageReader<TImage>::New();
    back->SetImageIO(otb::GDALRATImageIO::New());
    back->SetFileName(fileName);
    back->GetOutput()->SetRequestedRegion(region);
    back->GetOutput()->Update();
    typename TImage::Pointer strip = back->GetOutput();
    strip->DisconnectPipeline();
    return strip;
}
} // namespace nmcostdist

template <class TPixel, unsigned int VDim>
void NMCostDistanceBufferImageWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMCostDistanceBufferImageWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    using Filter = itk::NMCostDistanceBufferImageFilter<otb::Image<TPixel, 2>, otb::Image<float, 2>>;
    auto* f = dynamic_cast<Filter*>(filter.GetPointer());
    if (f == nullptr)
    {
        proc->throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                         QStringLiteral("We're trying to link, but the filter doesn't seem to be initialised properly!"));
    }
    proc->mParamPos = step;
    const NMCostDistanceBufferImageWrapper::StepSettings s = proc->stepSettings();
    if (s.haveCategories)
    {
        f->SetCategories(s.categories);
    }
    if (s.haveMaxDistance)
    {
        f->SetMaxDistance(s.maxDistance);
    }
    if (s.haveIndicator)
    {
        f->SetBufferZoneIndicator(s.indicator);
    }
    if (s.haveSpacing)
    {
        f->SetUseImageSpacing(s.useSpacing);
    }
    if (s.haveBuffer)
    {
        f->SetCreateBuffer(s.createBuffer);
    }
}

template <class TPixel, unsigned int VDim>
void NMCostDistanceBufferImageWrapper_Internal<TPixel, VDim>::execute(FilterPointer& filter,
                                                                     NMCostDistanceBufferImageWrapper* proc)
{
    using InImage = otb::Image<TPixel, 2>;
    using OutImage = otb::Image<float, 2>;
    using Filter = itk::NMCostDistanceBufferImageFilter<InImage, OutImage>;
    using InReader = otb::NMImageReader<InImage>;
    using Writer = otb::StreamingRATImageFileWriter<OutImage>;

    auto* f = dynamic_cast<Filter*>(filter.GetPointer());
    if (f == nullptr)
    {
        return;
    }
    const QString inName = proc->stepFileName("InputImageFileName");
    const QString costName = proc->stepFileName("CostImageFileName");
    const QString outName = proc->stepFileName("OutputImageFileName");
    if (inName.isEmpty())
    {
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("No input image filename!"));
    }
    if (outName.isEmpty())
    {
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("No output image filename!"));
    }
    NMRefuseOutputOverInput(proc, outName, {inName, costName});

    typename InReader::Pointer reader = InReader::New();
    reader->SetImageIO(otb::GDALRATImageIO::New());
    reader->SetFileName(nmFileSystemName(inName));
    reader->UpdateOutputInformation();
    proc->warnConvertedRead(inName, reader->GetImageIO()->GetComponentType(), proc->getInputComponentType());
    InImage* input = reader->GetOutput();
    const typename InImage::RegionType lpr = input->GetLargestPossibleRegion();

    typename InReader::Pointer costReader;
    if (!costName.isEmpty())
    {
        costReader = InReader::New();
        costReader->SetFileName(nmFileSystemName(costName));
        costReader->UpdateOutputInformation();
        proc->warnConvertedRead(costName, costReader->GetImageIO()->GetComponentType(),
                                proc->getInputComponentType());
        const InImage* cost = costReader->GetOutput();
        // the cost image must lie on the input's grid and cover it
        if (!nmcostdist::sameGrid(cost, static_cast<const InImage*>(input)))
        {
            proc->throwError(NMMfwException::NMProcess_InvalidInput,
                             QStringLiteral("Inputs do not occupy the same physical space!"));
        }
        if (!cost->GetLargestPossibleRegion().IsInside(lpr))
        {
            proc->throwError(NMMfwException::NMProcess_InvalidInput,
                             QStringLiteral("The cost image '%1' does not cover the input image!").arg(costName));
        }
    }

    // a write that fails (a full disk) leaves no partial image that would open as a result
    NMCreatedFiles created({outName});
    typename Writer::Pointer writer = Writer::New();
    writer->SetFileName(nmFileSystemName(outName));
    otb::GDALRATImageIO::Pointer outgio = otb::GDALRATImageIO::New();
    writer->SetImageIO(outgio);
    writer->SetForcedLargestPossibleRegion(nmcostdist::ioRegion(lpr));

    const long long nrows = static_cast<long long>(lpr.GetSize(1));
    const nmcostdist::StripPlan plan = nmcostdist::planStrips(nrows, static_cast<long long>(lpr.GetSize(0)),
                                                              static_cast<long long>(proc->mMemoryMax));
    const long long chunksize = plan.chunksize;
    const long long niter = plan.niter;

    f->SetInput(0, input);
    if (costReader.IsNotNull())
    {
        f->SetInput(1, costReader->GetOutput());
    }
    proc->UpdateProgressInfo(f, itk::StartEvent());

    // an image that fits (or has too few rows for strips) in one go
    if (nrows < plan.fitRows || nrows < 3)
    {
        writer->SetInput(f->GetOutput());
        writer->Update();
        created.keep();
        proc->UpdateProgressInfo(f, itk::EndEvent());
        return;
    }

    // a strip of the input (or cost) image: read anew for every strip
    auto readStrip = [&](InReader* r, const typename InImage::RegionType& region) {
        r->GetOutput()->SetRequestedRegion(region);
        r->GetOutput()->Update();
        return r->GetOutput();
    };
    bool wroteOnce = false;
    // false when an abort stopped the strip: its rows are not written
    auto runStrip = [&](const typename InImage::RegionType& region, bool fresh) {
        typename OutImage::Pointer strip;
        if (fresh)
        {
            strip = OutImage::New();
            strip->CopyInformation(input);
            strip->SetRequestedRegion(region);
            strip->SetBufferedRegion(region);
            strip->Allocate();
        }
        else
        {
            strip = nmcostdist::readBack<OutImage>(nmFileSystemName(outName), region);
        }
        const InImage* in = readStrip(reader, region);
        const InImage* cost = costReader.IsNotNull() ? readStrip(costReader, region) : nullptr;
        if (!f->ProcessStrip(in, cost, strip))
        {
            return false;
        }
        writer->SetInput(strip);
        writer->SetUpdateMode(wroteOnce);
        writer->SetUpdateRegion(nmcostdist::ioRegion(region));
        writer->Update();
        // flushed, so that the next strip reads back what was written
        outgio->CloseDataset();
        wroteOnce = true;
        return true;
    };

    // the overviews once, after the last strip, rather than after every strip
    const std::string resampling = writer->GetResamplingType();
    writer->SetResamplingType("NONE");
    bool aborted = false;
    f->resetExecCounter();
    // Euclidean distances take one pass down and one up; least costs alternate the passes until
    // one lowers no value on a row that two of its strips share
    for (bool down = true;; down = !down)
    {
        f->SetProcessDownward(down);
        f->SetProcessUpward(!down);
        long long startrow = down ? 0 : nrows - chunksize;
        long long endrow = chunksize - 1;
        long long rowstoread = chunksize;
        for (long long iter = 0; iter <= niter && !aborted; ++iter)
        {
            aborted = proc->mbAbortExecution || !runStrip(nmcostdist::rows(lpr, startrow, startrow + rowstoread - 1),
                                                          !wroteOnce);
            if (down)
            {
                startrow = endrow;
                endrow = std::min(startrow + chunksize - 1, nrows - 1);
            }
            else
            {
                endrow = startrow;
                startrow = std::max<long long>(startrow - chunksize + 1, 0);
            }
            rowstoread = endrow - startrow + 1;
        }
        if (aborted || (costReader.IsNull() ? !down : !f->GetChanged()))
        {
            break;
        }
        if (costReader.IsNotNull())
        {
            f->NextRound();
        }
    }
    if (!aborted && resampling != "NONE")
    {
        writer->SetResamplingType(resampling);
        writer->BuildOverviews();
        outgio->CloseDataset();
    }
    created.keep();

    proc->UpdateProgressInfo(f, aborted ? static_cast<const itk::EventObject&>(itk::AbortEvent())
                                        : static_cast<const itk::EventObject&>(itk::EndEvent()));
}

#endif
