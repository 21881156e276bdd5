#ifndef otbPyramidHelper_txx
#define otbPyramidHelper_txx

#include "otbPyramidHelper.h"

#include <algorithm>

#include "otbImage.h"
#include "otbNMGridResampleImageFilter.txx"
#include "otbNMImageReader.txx"
#include "otbNetCDFIO.h"
#include "otbStreamingRATImageFileWriter.txx"

namespace otb
{

template <class TPixel, unsigned int VDim>
void PyramidHelper<TPixel, VDim>::GeneratePyramids(ImageIOBase* imgIO,
                                                   const std::vector<std::vector<unsigned int>>& ovvSize,
                                                   const std::string& method, const std::string& imgVarName,
                                                   const std::string& inImgSpec, const std::string& imgVarGrpName)
{
    NetCDFIO* io = dynamic_cast<NetCDFIO*>(imgIO);
    if (io == nullptr)
    {
        return;
    }
    typedef otb::Image<TPixel, VDim> ImageType;
    typedef NMImageReader<ImageType> ReaderType;
    typedef NMGridResampleImageFilter<ImageType, ImageType> FilterType;
    typedef StreamingRATImageFileWriter<ImageType> WriterType;

    const std::string levelBase = std::string(io->GetOverviewContainerName()) + ":" + imgVarGrpName + "/OVERVIEWS_" + imgVarName +
                                  "/" + imgVarName + "_ovv_";
    std::string source = inImgSpec;
    for (std::size_t k = 1; k <= ovvSize.size(); ++k)
    {
        const std::string level = levelBase + std::to_string(k);
        const std::vector<unsigned int>& size = ovvSize[k - 1];

        typename ReaderType::Pointer reader = ReaderType::New();
        reader->SetFileName(source);
        reader->UpdateOutputInformation();
        const ImageType* image = reader->GetOutput();

        // the level covers the image's extent: spacing and origin from its outer corner
        typename FilterType::SpacingType spacing;
        typename FilterType::PointType origin;
        typename FilterType::SizeType outSize;
        for (unsigned int a = 0; a < VDim; ++a)
        {
            const double n = static_cast<double>(image->GetLargestPossibleRegion().GetSize(a));
            const double s = image->GetSpacing()[a];
            const double r = image->GetDirection()[a][a];
            const double u = image->GetOrigin()[a] - 0.5 * s * r;
            const double m = size[a];
            spacing[a] = ((n * s * r + u) - u) / m * r;
            origin[a] = spacing[a] * 0.5 * r + u;
            outSize[a] = size[a];
        }

        typename FilterType::Pointer filter = FilterType::New();
        filter->SetInput(reader->GetOutput());
        filter->SetInterpolationMethod(method);
        filter->SetOutputOrigin(origin);
        filter->SetOutputSpacing(spacing);
        filter->SetOutputSize(outSize);
        filter->SetEdgePaddingValue(0);
        filter->SetDefaultPixelValue(0);
        filter->SetNumberOfThreads(std::max(1, static_cast<int>(filter->GetNumberOfThreads()) - 2));

        typename WriterType::Pointer writer = WriterType::New();
        writer->SetInput(filter->GetOutput());
        writer->SetAutomaticTiledStreaming(512, 1.0);
        // no overviews of overviews
        writer->SetResamplingType("NONE");
        writer->SetFileName(level);
        writer->Update();

        source = level;
    }
}

} // namespace otb

#endif
