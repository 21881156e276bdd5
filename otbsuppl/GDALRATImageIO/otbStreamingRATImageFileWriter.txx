#ifndef otbStreamingRATImageFileWriter_txx
#define otbStreamingRATImageFileWriter_txx

#include "otbStreamingRATImageFileWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <typeinfo>

#include "itkCommand.h"
#include "itkImageAlgorithm.h"
#include "cpl_error.h"
#include "otbGDALRATImageIO.h"
#include "otbImageMetadata.h"
#include "otbNetCDFIO.h"
#include "otbNumberOfDivisionsStrippedStreamingManager.h"
#include "otbRAMDrivenStrippedStreamingManager.h"
#include "otbRAMDrivenTiledStreamingManager.h"
#include "otbSystem.h"

namespace otb
{

/** Builds the overview levels of \a io's file, for the IOs that can; the others do nothing. */
template <class TIO>
auto NMBuildOverviewsOf(TIO* io, const std::string& method, int) -> decltype(io->BuildOverviews(method), void())
{
    io->BuildOverviews(method);
}
template <class TIO>
void NMBuildOverviewsOf(TIO*, const std::string&, long)
{
}

// The steps of the writer's update that need none of its members
namespace nmwriter
{
/** Whether any of \a tables is set. */
inline bool AnyTable(const std::vector<AttributeTable::Pointer>& tables)
{
    return std::any_of(tables.begin(), tables.end(), [](const AttributeTable::Pointer& t) { return t.IsNotNull(); });
}

/** The piece \a division of \a region cut into rows of \a pieceRows lines, each row into pieces of
 *  \a pieceCols columns when that is above 0; \a rowDim is the dimension of the lines. */
template <class TRegion>
TRegion PieceOfRows(const TRegion& region, unsigned int division, unsigned long pieceRows, unsigned long pieceCols,
                    unsigned int rowDim)
{
    TRegion piece = region;
    const unsigned long cols = region.GetSize(0);
    const unsigned long perRow = pieceCols > 0 ? (cols + pieceCols - 1) / pieceCols : 1;
    const unsigned long first = (division / perRow) * pieceRows;
    piece.SetIndex(rowDim, region.GetIndex(rowDim) + static_cast<itk::IndexValueType>(first));
    piece.SetSize(rowDim, std::min<unsigned long>(pieceRows, region.GetSize(rowDim) - first));
    if (pieceCols > 0)
    {
        const unsigned long column = (division % perRow) * pieceCols;
        piece.SetIndex(0, region.GetIndex(0) + static_cast<itk::IndexValueType>(column));
        piece.SetSize(0, std::min<unsigned long>(pieceCols, cols - column));
    }
    return piece;
}

/** Has the GDAL IOs among \a ios store what their drivers still hold (FinishWriting). */
inline void FinishGDALWrites(const std::vector<ImageIOBase::Pointer>& ios)
{
    for (const ImageIOBase::Pointer& io : ios)
    {
        if (GDALRATImageIO* gdal = dynamic_cast<GDALRATImageIO*>(io.GetPointer()))
        {
            gdal->FinishWriting();
        }
    }
}

/** Marks every output of \a filter as generated. */
template <class TFilter>
void MarkOutputsGenerated(TFilter* filter)
{
    for (unsigned int i = 0; i < filter->GetNumberOfOutputs(); ++i)
    {
        if (filter->GetOutput(i) != nullptr)
        {
            filter->GetOutput(i)->DataHasBeenGenerated();
        }
    }
}
} // namespace nmwriter

/** Holds the updating mark, the progress observer on the source of input 0 and the open
 *  GDAL datasets for one update, and gives all three back on every exit path, so that a
 *  failed or aborted update can be run again and leaves no file open. */
template <class TInputImage>
class StreamingRATImageFileWriter<TInputImage>::UpdateScope
{
public:
    explicit UpdateScope(Self* writer) : mWriter(writer) { mWriter->m_Updating = true; }

    ~UpdateScope()
    {
        mWriter->m_PieceBuffer = nullptr;
        if (mSource.IsNotNull())
        {
            mSource->RemoveObserver(mObserverId);
        }
        mWriter->CloseImageIOs();
        mWriter->m_Updating = false;
    }

    void ObserveProgressOf(itk::ProcessObject* source)
    {
        if (source == nullptr)
        {
            return;
        }
        typedef itk::MemberCommand<Self> CommandType;
        typename CommandType::Pointer command = CommandType::New();
        command->SetCallbackFunction(mWriter, &Self::ObserveSourceProgress);
        mSource = source;
        mObserverId = source->AddObserver(itk::ProgressEvent(), command);
    }

    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

private:
    Self* mWriter;
    itk::ProcessObject::Pointer mSource;
    unsigned long mObserverId = 0;
};

template <class TInputImage>
typename StreamingRATImageFileWriter<TInputImage>::InputImageRegionType
StreamingRATImageFileWriter<TInputImage>::ImageRegionOf(const itk::ImageIORegion& region, InputImageRegionType base)
{
    const unsigned int dims = std::min<unsigned int>(InputImageDimension, region.GetImageDimension());
    for (unsigned int d = 0; d < dims; ++d)
    {
        base.SetIndex(d, region.GetIndex()[d]);
        base.SetSize(d, region.GetSize()[d]);
    }
    return base;
}

template <class TInputImage>
template <class TFunc>
bool StreamingRATImageFileWriter<TInputImage>::WithConcreteIO(ImageIOBase* io, TFunc&& func)
{
    if (GDALRATImageIO* gdal = dynamic_cast<GDALRATImageIO*>(io))
    {
        func(gdal);
        return true;
    }
    if (NetCDFIO* nc = dynamic_cast<NetCDFIO*>(io))
    {
        func(nc);
        return true;
    }
    return false;
}

template <class TInputImage>
StreamingRATImageFileWriter<TInputImage>::StreamingRATImageFileWriter()
    : m_NumberOfInputs(1)
    , m_CurrentWriteImage(0)
    , m_NumberOfDivisions(0)
    , m_CurrentDivision(0)
    , m_DivisionProgress(0.0f)
    , m_ResamplingType("NEAREST")
    , m_StreamingMethod("STRIPPED")
    , m_StreamingSize(512)
    , m_FactorySpecifiedImageIO(false)
    , m_UseCompression(true)
    , m_UseInputMetaDataDictionary(true)
    , m_WriteGeomFile(false)
    , m_UseForcedLPR(false)
    , m_UseUpdateRegion(false)
    , m_UpdateMode(false)
    , m_WriteImage(true)
    , m_PieceRows(0)
    , m_PieceCols(0)
{
    this->SetNumberOfRequiredInputs(1);
    this->SetAutomaticStrippedStreaming(512, 1.0);
}

template <class TInputImage>
StreamingRATImageFileWriter<TInputImage>::~StreamingRATImageFileWriter() = default;

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetFileNames(std::vector<std::string> fileNames)
{
    m_FileNames = std::move(fileNames);
    m_ImageIOs.clear();
    this->Modified();
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetFileName(std::string fileName)
{
    if (m_FileNames.empty())
    {
        m_FileNames.push_back(std::move(fileName));
    }
    else
    {
        m_FileNames[0] = std::move(fileName);
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetImageIO(ImageIOBase* io)
{
    if (m_ImageIOs.empty())
    {
        m_ImageIOs.push_back(io);
    }
    else
    {
        m_ImageIOs[0] = io;
    }
    this->Modified();
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetForcedLargestPossibleRegion(const itk::ImageIORegion& region)
{
    if (region != m_ForcedLargestPossibleRegion)
    {
        m_ForcedLargestPossibleRegion = region;
        m_UseForcedLPR = true;
        this->Modified();
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetUpdateRegion(const itk::ImageIORegion& region)
{
    // only the plane (dimensions 0 and 1) is checked against the forced region
    const unsigned int imageDims = InputImageDimension;
    const unsigned int dims = std::min(imageDims, 2u);
    bool fits = region.GetImageDimension() >= dims && m_ForcedLargestPossibleRegion.GetImageDimension() >= dims;
    for (unsigned int d = 0; fits && d < dims; ++d)
    {
        const unsigned long long end = static_cast<unsigned long long>(region.GetIndex()[d]) + region.GetSize()[d];
        fits = region.GetIndex()[d] >= 0 && end <= m_ForcedLargestPossibleRegion.GetSize()[d];
    }
    if (!fits)
    {
        this->NMLog("The provided update region does not fit into the configured 'forced largest possible region'!",
                    itk::NMLogEvent::NM_LOG_WARN);
        m_UseUpdateRegion = false;
        return;
    }
    m_UpdateRegion = region;
    m_UseUpdateRegion = true;
    this->Modified();
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetInputRAT(AttributeTable* table, unsigned int idx)
{
    if (m_InputRATs.size() < idx + 1)
    {
        m_InputRATs.resize(idx + 1);
    }
    m_InputRATs[idx] = table;
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetAutomaticStrippedStreaming(unsigned int availableRAM, double bias)
{
    typedef RAMDrivenStrippedStreamingManager<TInputImage> ManagerType;
    typename ManagerType::Pointer manager = ManagerType::New();
    manager->SetAvailableRAMInMB(availableRAM);
    manager->SetBias(bias);
    m_StreamingManager = manager;
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetAutomaticTiledStreaming(unsigned int availableRAM, double bias)
{
    typedef RAMDrivenTiledStreamingManager<TInputImage> ManagerType;
    typename ManagerType::Pointer manager = ManagerType::New();
    manager->SetAvailableRAMInMB(availableRAM);
    manager->SetBias(bias);
    m_StreamingManager = manager;
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::SetNumberOfDivisionsStrippedStreaming(unsigned int numberOfDivisions)
{
    typedef NumberOfDivisionsStrippedStreamingManager<TInputImage> ManagerType;
    typename ManagerType::Pointer manager = ManagerType::New();
    manager->SetNumberOfDivisions(numberOfDivisions);
    m_StreamingManager = manager;
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::NMLog(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    this->InvokeEvent(itk::NMLogEvent(msg, type));
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();
    OutputImageType* output = this->GetOutput();
    if (output == nullptr)
    {
        return;
    }
    if (m_UseForcedLPR)
    {
        output->SetLargestPossibleRegion(
            ImageRegionOf(m_ForcedLargestPossibleRegion, output->GetLargestPossibleRegion()));
    }
    if (m_UseUpdateRegion)
    {
        output->SetRequestedRegion(ImageRegionOf(m_UpdateRegion, output->GetRequestedRegion()));
    }
}

template <class TInputImage>
bool StreamingRATImageFileWriter<TInputImage>::PrepareImageIOs()
{
    bool streamWritable = true;
    for (unsigned int i = 0; i < m_NumberOfInputs; ++i)
    {
        const std::string& name = m_FileNames[i];
        ImageIOBase::Pointer io = m_ImageIOs[i];
        if (io.IsNotNull())
        {
            if (!io->CanWriteFile(name.c_str()))
            {
                itkExceptionMacro(<< "GDAL cannot write the specified file '" << name
                                  << "!Make sure you've got write access to the specified location!");
            }
            io->SetFileName(name.c_str());
            streamWritable = streamWritable && io->CanStreamWrite();
        }
        else if (NetCDFIO::IsNetCDFImageSpec(name))
        {
            io = NetCDFIO::New().GetPointer();
            if (io.IsNull() || !io->CanWriteFile(name.c_str()))
            {
                itkExceptionMacro(<< "Failed to create image file '" << name << "'!");
            }
            io->SetFileName(name.c_str());
            streamWritable = streamWritable && io->CanStreamWrite();
        }
        else if (name != "DO_NOT_WRITE")
        {
            GDALRATImageIO::Pointer gdalIO = GDALRATImageIO::New();
            io = gdalIO.GetPointer();
            if (io.IsNull())
            {
                itkExceptionMacro(<< "Failed to create instance of GDALRATImageIO");
            }
            io->SetFileName(name.c_str());
            if (!io->CanWriteFile(name.c_str()))
            {
                // specified message; GDAL's reason follows it
                itkExceptionMacro(<< "GDAL cannot write the specified file '" << name
                                  << "!Make sure you've got write access to the specified location and have "
                                     "installed any potentially required GDAL plugins, e.g.  KEA! Reason: "
                                  << gdalIO->GetWriteRefusal() << ".");
            }
            streamWritable = streamWritable && io->CanStreamWrite();
        }
        m_ImageIOs[i] = io;
        if (io.IsNull())
        {
            continue;
        }

        AttributeTable* table = m_InputRATs[i].GetPointer();
        // update mode and the forced region address one file's grid, so several inputs get neither
        const bool single = m_NumberOfInputs == 1;
        WithConcreteIO(io, [&](auto* concrete) {
            if (table != nullptr)
            {
                concrete->setRasterAttributeTable(table, 1);
            }
            concrete->SetImageUpdateMode(single && m_UpdateMode);
            if (single && m_UseForcedLPR)
            {
                concrete->SetForcedLPR(m_ForcedLargestPossibleRegion);
            }
        });
    }
    return streamWritable;
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::WriteImageInformation(unsigned int idx)
{
    ImageIOBase* io = m_ImageIOs[idx];
    const OutputImageType* output = this->GetOutput(idx);
    const InputImageType* input = this->GetInput(idx);
    const OutputImageRegionType& lpr = output->GetLargestPossibleRegion();
    const typename OutputImageType::SpacingType& spacing = output->GetSpacing();
    const typename OutputImageType::PointType& origin = output->GetOrigin();
    const typename OutputImageType::DirectionType& direction = output->GetDirection();

    io->SetNumberOfDimensions(InputImageDimension);
    for (unsigned int d = 0; d < InputImageDimension; ++d)
    {
        const double sign = direction[d][d] < 0 ? -1.0 : 1.0;
        io->SetDimensions(d, lpr.GetSize(d));
        io->SetSpacing(d, sign * spacing[d]);
        io->SetOrigin(d, origin[d]);
        std::vector<double> axis(InputImageDimension);
        for (unsigned int k = 0; k < InputImageDimension; ++k)
        {
            axis[k] = direction[k][d] * sign;
        }
        io->SetDirection(d, axis);
    }
    io->SetUseCompression(m_UseCompression);
    io->SetMetaDataDictionary(input->GetMetaDataDictionary());

    // the pixel type must be known before the information is written: the NetCDF IO creates
    // its variable with it
    if (std::strcmp(input->GetNameOfClass(), "VectorImage") == 0)
    {
        io->SetPixelTypeInfo(typeid(typename InputImageType::InternalPixelType));
        io->SetNumberOfComponents(input->GetNumberOfComponentsPerPixel());
    }
    else
    {
        io->SetPixelTypeInfo(typeid(typename InputImageType::PixelType));
    }
    io->WriteImageInformation();
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::ObserveSourceProgress(itk::Object* caller, const itk::EventObject&)
{
    const itk::ProcessObject* source = dynamic_cast<const itk::ProcessObject*>(caller);
    if (source == nullptr || m_NumberOfDivisions == 0)
    {
        return;
    }
    m_DivisionProgress = source->GetProgress();
    this->UpdateProgress((m_CurrentDivision + m_DivisionProgress) / static_cast<float>(m_NumberOfDivisions));
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::WritePiece(const InputImageRegionType& piece)
{
    for (unsigned int i = 0; i < m_NumberOfInputs; ++i)
    {
        // inputs may come from independent branches, so each one is pulled for the piece
        InputImageType* input = const_cast<InputImageType*>(this->GetInput(i));
        input->SetRequestedRegion(piece);
        input->PropagateRequestedRegion();
        input->UpdateOutputData();

        if (m_ImageIOs[i].IsNull())
        {
            continue;
        }
        m_CurrentWriteImage = i;
        itk::ImageIORegion ioRegion(InputImageDimension);
        for (unsigned int d = 0; d < InputImageDimension; ++d)
        {
            ioRegion.SetIndex(d, piece.GetIndex(d));
            ioRegion.SetSize(d, piece.GetSize(d));
        }
        if (ioRegion != m_IORegion)
        {
            m_IORegion = ioRegion;
            this->Modified();
        }
        if (m_WriteImage)
        {
            this->GenerateData();
        }
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::GenerateData()
{
    const InputImageType* input = this->GetInput(m_CurrentWriteImage);
    ImageIOBase* io = m_ImageIOs[m_CurrentWriteImage];
    const InputImageRegionType region = ImageRegionOf(m_IORegion, input->GetBufferedRegion());
    const InputImageRegionType& buffered = input->GetBufferedRegion();
    if (!buffered.IsInside(region))
    {
        std::ostringstream reg;
        reg << region;
        itkExceptionMacro(<< "Input " << m_CurrentWriteImage << " does not hold the region to be written: "
                          << reg.str());
    }
    io->SetIORegion(m_IORegion);

    const void* pixels = input->GetBufferPointer();
    if (buffered != region)
    {
        // mended: IOs write from the input's buffer — a larger buffer is cut to the piece: the IO reads one block
        if (m_PieceBuffer.IsNull())
        {
            m_PieceBuffer = InputImageType::New();
        }
        m_PieceBuffer->CopyInformation(input);
        m_PieceBuffer->SetBufferedRegion(region);
        m_PieceBuffer->Allocate();
        itk::ImageAlgorithm::Copy(input, m_PieceBuffer.GetPointer(), region, region);
        pixels = m_PieceBuffer->GetBufferPointer();
    }
    // specified: written in the pipeline's thread, which waits for it
    io->Write(pixels);
}

template <class TInputImage>
unsigned int StreamingRATImageFileWriter<TInputImage>::CommonWriteBlockRows() const
{
    unsigned int rows = 0;
    for (const ImageIOBase::Pointer& io : m_ImageIOs)
    {
        if (const GDALRATImageIO* gdal = dynamic_cast<const GDALRATImageIO*>(io.GetPointer()))
        {
            const unsigned int r = gdal->GetWriteBlockRows();
            if (r == 0 || (rows != 0 && r != rows))
            {
                return 0;
            }
            rows = r;
        }
    }
    return rows;
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::PlanPieces(InputImageType* input0,
                                                         const OutputImageRegionType& outputRegion,
                                                         unsigned int budget, bool fixed)
{
    m_StreamingManager->PrepareStreaming(input0, outputRegion);
    m_NumberOfDivisions = m_StreamingManager->GetNumberOfSplits();
    m_PieceRows = 0;
    m_PieceCols = 0;
    const unsigned int blockRows = this->CommonWriteBlockRows();
    if (fixed || !m_WriteImage || InputImageDimension != 2 || blockRows == 0 || m_NumberOfDivisions == 1)
    {
        return;
    }

    // Mended, not the streaming manager's cut: a compressed block written in parts is stored
    // again at the end of the file for every part, so files grew with each piece written; the
    // pieces are therefore whole blocks, each written once, and no larger than the manager's.
    const double pixelBytes =
        static_cast<double>(input0->GetNumberOfComponentsPerPixel()) * sizeof(typename InputImageType::InternalPixelType);
    const unsigned long rows = outputRegion.GetSize(kRowDim);
    const unsigned long maxRows = rows / m_NumberOfDivisions;
    const double blockRowBytes = static_cast<double>(outputRegion.GetSize(0)) * blockRows * pixelBytes;
    unsigned long perPiece = static_cast<unsigned long>(std::ceil(kMinPieceBytes / blockRowBytes));
    perPiece = std::min(std::max(perPiece, 1ul), maxRows / blockRows);
    // a row of blocks that fits the budget twice is never cut: a block written in parts is
    // read back, decompressed and compressed again for every part (behind a filter that needs
    // its whole inputs, the memory estimate asks for pieces of a few rows)
    if (perPiece == 0 && 2 * blockRowBytes <= budget * 1048576.0)
    {
        perPiece = 1;
    }
    if (m_StreamingMethod == "STRIPPED" && perPiece > 0)
    {
        m_PieceRows = perPiece * blockRows;
        m_NumberOfDivisions = static_cast<unsigned int>((rows + m_PieceRows - 1) / m_PieceRows);
        return;
    }
    // tiles, and a row of blocks too large for the budget, are runs of whole blocks of about
    // the pixels the budget gives a piece (one block at least): still no block is written twice
    const unsigned long cols = outputRegion.GetSize(0);
    const double blockPixels = static_cast<double>(blockRows) * blockRows;
    const double piecePixels = static_cast<double>(outputRegion.GetNumberOfPixels()) / m_NumberOfDivisions;
    const unsigned long blocks = std::max(1ul, static_cast<unsigned long>(piecePixels / blockPixels));
    m_PieceRows = blockRows;
    m_PieceCols = std::min(cols, blocks * blockRows);
    const unsigned long perRow = (cols + m_PieceCols - 1) / m_PieceCols;
    m_NumberOfDivisions = static_cast<unsigned int>(perRow * ((rows + m_PieceRows - 1) / m_PieceRows));
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::WriteTables()
{
    for (unsigned int i = 0; i < m_NumberOfInputs; ++i)
    {
        AttributeTable* table = m_InputRATs[i].GetPointer();
        if (table == nullptr || m_ImageIOs[i].IsNull())
        {
            continue;
        }
        if (GDALRATImageIO* gdal = dynamic_cast<GDALRATImageIO*>(m_ImageIOs[i].GetPointer()))
        {
            this->NMLog("writing ONLY RAT!", itk::NMLogEvent::NM_LOG_DEBUG);
            gdal->WriteRAT(table, 1);
        }
        else if (NetCDFIO* nc = dynamic_cast<NetCDFIO*>(m_ImageIOs[i].GetPointer()))
        {
            nc->WriteRAT(table, 1);
        }
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::BuildOverviews()
{
    for (const ImageIOBase::Pointer& io : m_ImageIOs)
    {
        if (io.IsNotNull())
        {
            WithConcreteIO(io, [this](auto* concrete) { NMBuildOverviewsOf(concrete, m_ResamplingType, 0); });
        }
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::CloseImageIOs()
{
    // after a failure GDAL would print what it cannot store while closing; the failure raised
    // already says it
    CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
    for (const ImageIOBase::Pointer& io : m_ImageIOs)
    {
        if (GDALRATImageIO* gdal = dynamic_cast<GDALRATImageIO*>(io.GetPointer()))
        {
            gdal->CloseDataset();
        }
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::ReportProvenance()
{
    for (unsigned int i = 0; i < m_NumberOfInputs; ++i)
    {
        if (m_ImageIOs[i].IsNull())
        {
            continue;
        }
        const std::string& name = m_FileNames[i];
        std::string base;
        std::string format;
        if (name.size() > 2)
        {
            const std::size_t sep = name.find_last_of("/\\");
            base = sep == std::string::npos ? name : name.substr(sep + 1);
            const std::size_t dot = base.find_last_of('.');
            format = dot == std::string::npos ? base : base.substr(dot + 1);
        }
        const std::vector<std::string> args = {"img:" + base};
        this->InvokeEvent(itk::NMLogEvent(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_GENERATION, args,
                                          std::vector<std::string>()));
        const std::vector<std::string> attrs = {"nm:FileName=\"" + name + "\"", "nm:Format=\"" + format + "\""};
        this->InvokeEvent(
            itk::NMLogEvent(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_ENTITY, args, attrs));
    }
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::UpdateOutputData(itk::DataObject*)
{
    if (this->m_Updating)
    {
        return;
    }
    this->SetAbortGenerateData(false);
    UpdateScope scope(this);
    this->UpdateProgress(0.0f);
    this->InvokeEvent(itk::StartEvent());

    m_NumberOfInputs = static_cast<unsigned int>(this->GetNumberOfIndexedInputs());
    const bool streamingOnly =
        m_NumberOfInputs > 0 && !m_WriteImage && !nmwriter::AnyTable(m_InputRATs) && m_FileNames.empty();
    if (!streamingOnly)
    {
        if (m_FileNames.empty())
        {
            itkExceptionMacro(<< "No filename provided! Please specify a filename for each input image you want "
                                 "to write! Abort.");
        }
        const unsigned int numNames = static_cast<unsigned int>(m_FileNames.size());
        if (m_NumberOfInputs > numNames)
        {
            std::ostringstream msg;
            msg << "Only " << numNames << " of " << m_NumberOfInputs
                << " images are going to written! Provide a filename for  each input image to write all inputs!";
            this->NMLog(msg.str(), itk::NMLogEvent::NM_LOG_WARN);
            m_NumberOfInputs = numNames;
        }
    }
    for (unsigned int i = 0; i < std::max(m_NumberOfInputs, 1u); ++i)
    {
        // a data object of another kind would be read as this image type further on
        if (dynamic_cast<const InputImageType*>(this->itk::ProcessObject::GetInput(i)) == nullptr)
        {
            itkExceptionMacro(<< "Input " << i << " is not set or is not an image of the writer's type (a "
                              << InputImageDimension << "-dimensional " << InputImageType::New()->GetNameOfClass()
                              << " of " << typeid(typename InputImageType::InternalPixelType).name()
                              << " components)!");
        }
    }

    this->SetNumberOfIndexedOutputs(m_NumberOfInputs);
    this->PrepareOutputs();
    for (unsigned int i = 1; i < m_NumberOfInputs; ++i)
    {
        OutputImagePointer output = static_cast<OutputImageType*>(this->MakeOutput(i).GetPointer());
        output->CopyInformation(this->GetInput(i));
        this->SetNthOutput(i, output);
    }

    m_ImageIOs.resize(m_NumberOfInputs);
    m_InputRATs.resize(m_NumberOfInputs);
    const bool streamWritable = streamingOnly || this->PrepareImageIOs();

    InputImageType* input0 = const_cast<InputImageType*>(this->GetInput(0));
    if (!m_UseForcedLPR)
    {
        // all inputs are cut by the split of input 0
        for (unsigned int i = 1; i < m_NumberOfInputs; ++i)
        {
            if (m_ImageIOs[i].IsNotNull() &&
                this->GetInput(i)->GetLargestPossibleRegion() != input0->GetLargestPossibleRegion())
            {
                const InputImageRegionType& other = this->GetInput(i)->GetLargestPossibleRegion();
                itkExceptionMacro(<< "Input " << i << " has another extent than input 0; images written in one "
                                  << "update must have the same size! Input 0: index "
                                  << input0->GetLargestPossibleRegion().GetIndex() << ", size "
                                  << input0->GetLargestPossibleRegion().GetSize() << "; input " << i << ": index "
                                  << other.GetIndex() << ", size " << other.GetSize());
            }
        }
    }

    OutputImageRegionType outputRegion = this->GetOutput(0)->GetLargestPossibleRegion();
    if (m_NumberOfInputs == 1 && m_UseUpdateRegion)
    {
        if (!streamingOnly && (m_ImageIOs[0].IsNull() || !m_ImageIOs[0]->CanStreamWrite()))
        {
            itkExceptionMacro(<< "The specified file (format) '" << m_FileNames[0]
                              << "' does not support streaming! Please try a different format, e.g. *.kea or "
                                 "*.img.");
        }
        outputRegion = ImageRegionOf(m_UpdateRegion, outputRegion);
    }

    // a budget below one megabyte per input would make the manager fall back to its default
    const unsigned int budget = static_cast<unsigned int>(std::max(1, m_StreamingSize / static_cast<int>(m_NumberOfInputs)));
    if (m_StreamingMethod == "STRIPPED")
    {
        this->SetAutomaticStrippedStreaming(budget, 1.0);
    }
    else
    {
        // specified: any other text streams in tiles; the pixels written are the same
        if (m_StreamingMethod != "TILED" && m_StreamingMethod != "NO_STREAMING")
        {
            this->NMLog("Unknown streaming method '" + m_StreamingMethod +
                            "' (one of: STRIPPED, TILED, NO_STREAMING): the image is written in tiles (TILED)!",
                        itk::NMLogEvent::NM_LOG_WARN);
        }
        this->SetAutomaticTiledStreaming(budget, 1.0);
    }
    const bool onePiece = (!streamingOnly && !streamWritable) ||
                          (m_NumberOfInputs == 1 && input0->GetBufferedRegion() == input0->GetLargestPossibleRegion()) ||
                          m_StreamingMethod == "NO_STREAMING" || m_UseForcedLPR;
    if (onePiece)
    {
        this->SetNumberOfDivisionsStrippedStreaming(1);
    }
    for (unsigned int i = 0; i < m_NumberOfInputs; ++i)
    {
        if (m_ImageIOs[i].IsNotNull())
        {
            this->WriteImageInformation(i);
        }
    }
    this->PlanPieces(input0, outputRegion, budget, onePiece);
    if (!streamingOnly && !m_WriteImage)
    {
        // only the tables are written
        m_NumberOfDivisions = 1;
        m_PieceRows = 0;
        m_PieceCols = 0;
    }

    this->InvokeEvent(itk::StartEvent());
    this->UpdateProgress(0.0f);
    scope.ObserveProgressOf(input0->GetSource());
    for (m_CurrentDivision = 0; m_CurrentDivision < m_NumberOfDivisions && !this->GetAbortGenerateData();)
    {
        InputImageRegionType piece = outputRegion;
        if (m_PieceRows > 0)
        {
            piece = nmwriter::PieceOfRows(outputRegion, m_CurrentDivision, m_PieceRows, m_PieceCols, kRowDim);
        }
        else
        {
            m_StreamingManager->GetSplitter()->GetSplit(m_CurrentDivision, m_NumberOfDivisions, piece);
        }
        if (m_UseForcedLPR)
        {
            input0->SetLargestPossibleRegion(
                ImageRegionOf(m_ForcedLargestPossibleRegion, input0->GetLargestPossibleRegion()));
        }
        m_DivisionProgress = 0.0f;
        this->WritePiece(piece);
        ++m_CurrentDivision;
        this->UpdateProgress(m_CurrentDivision / static_cast<float>(m_NumberOfDivisions));
    }

    // specified: an abort stops quietly; the pieces written so far get their tables and
    // levels, and the update ends as any other does, below 1.0
    this->WriteTables();
    if (m_ResamplingType != "NONE" && m_WriteImage)
    {
        this->BuildOverviews();
    }
    // a driver stores what it still holds when its file closes: a file that cannot be
    // completed fails the update before it is reported as written
    nmwriter::FinishGDALWrites(m_ImageIOs);
    if (m_WriteGeomFile)
    {
        for (unsigned int i = 0; i < m_NumberOfInputs; ++i)
        {
            if (m_ImageIOs[i].IsNotNull())
            {
                WriteImageMetadataToGeomFile(this->GetInput(i)->GetImageMetadata(),
                                             System::GetRootName(m_FileNames[i]) + ".geom");
            }
        }
    }

    if (!this->GetAbortGenerateData())
    {
        this->UpdateProgress(1.0f);
    }
    this->InvokeEvent(itk::EndEvent());
    nmwriter::MarkOutputsGenerated(this);
    this->ReleaseInputs();
    this->ReportProvenance();
}

template <class TInputImage>
void StreamingRATImageFileWriter<TInputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "FileNames: ";
    for (const std::string& name : m_FileNames)
    {
        os << name << " ";
    }
    os << std::endl;
    for (const ImageIOBase::Pointer& io : m_ImageIOs)
    {
        if (io.IsNull())
        {
            os << "(none) ";
        }
        else
        {
            io->Print(os, indent.GetNextIndent());
            os << " ";
        }
    }
    os << std::endl;
    os << indent << "IO Region: " << m_IORegion << "\n";
    os << indent << "Compression: " << (m_UseCompression ? "On" : "Off") << "\n";
    os << indent << "UseInputMetaDataDictionary: " << (m_UseInputMetaDataDictionary ? "On" : "Off") << "\n";
    // stored text, kept as it is although misspelt
    os << indent << "FactorySpecifiedmageIO: " << (m_FactorySpecifiedImageIO ? "On" : "Off") << "\n";
}

} // namespace otb

#endif
