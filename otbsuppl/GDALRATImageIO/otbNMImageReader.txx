#ifndef otbNMImageReader_txx
#define otbNMImageReader_txx

#include "otbNMImageReader.h"

#include <cmath>
#include <complex>
#include <sstream>
#include <typeinfo>

#include "itkCommand.h"
#include "itkConvertPixelBuffer.h"
#include "itkMetaDataObject.h"
#include "itkNMLogEvent.h"
#include "itksys/SystemTools.hxx"
#include "nmPixelTypes.h"
#include "otbGDALRATImageIO.h"
#include "otbImageCommons.h"
#include "otbImageFileReaderException.h"
#include "otbMetaDataKey.h"
#include "otbNetCDFIO.h"
#include "otbSystem.h"

namespace otb
{

template <class TOutputImage>
NMImageReader<TOutputImage>::NMImageReader()
    : m_ZSliceIdx(-1),
      m_OverviewIdx(-1),
      m_UseUserLargestPossibleRegion(false),
      m_RGBMode(false),
      m_RATSupport(true),
      m_DbRATReadOnly(false),
      m_RATType(AttributeTable::ATTABLE_TYPE_RAM)
{
    typename ImageRegionType::IndexType index;
    index.Fill(0);
    typename ImageRegionType::SizeType size;
    size.Fill(0);
    m_UserLargestPossibleRegion.SetIndex(index);
    m_UserLargestPossibleRegion.SetSize(size);
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    if (m_ImageIO.IsNotNull())
    {
        os << indent << "ImageIO: \n";
        m_ImageIO->Print(os, indent.GetNextIndent());
    }
    else
    {
        os << indent << "ImageIO: (null)\n";
    }
    os << indent << "m_FileName: " << m_FileName << "\n";
    if (m_RAT.IsNotNull())
    {
        m_RAT->PrintStructure(os, indent);
    }
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::SetImageIO(ImageIOBase* imageIO)
{
    if (m_ImageIO != imageIO)
    {
        m_ImageIO = imageIO;
        this->Modified();
    }
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::SetOverviewIdx(int idx)
{
    if (idx == m_OverviewIdx)
    {
        return;
    }
    m_OverviewIdx = idx;
    if (auto* gdalIO = dynamic_cast<GDALRATImageIO*>(m_ImageIO.GetPointer()))
    {
        gdalIO->SetOverviewIdx(idx);
        this->Modified();
    }
    else if (auto* ncIO = dynamic_cast<NetCDFIO*>(m_ImageIO.GetPointer()))
    {
        ncIO->SetOverviewIdx(idx);
        this->Modified();
    }
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::SetZSliceIdx(int idx)
{
    if (idx == m_ZSliceIdx)
    {
        return;
    }
    m_ZSliceIdx = idx;
    if (auto* ncIO = dynamic_cast<NetCDFIO*>(m_ImageIO.GetPointer()))
    {
        ncIO->SetZSliceIdx(idx);
        this->Modified();
    }
}

template <class TOutputImage>
AttributeTable::Pointer NMImageReader<TOutputImage>::GetAttributeTable(int band)
{
    if (m_ImageIO.IsNull())
    {
        this->UpdateOutputInformation();
    }
    if (m_RAT.IsNotNull())
    {
        return m_RAT->GetBandNumber() == band ? m_RAT : AttributeTable::Pointer();
    }
    auto* gdalIO = dynamic_cast<GDALRATImageIO*>(m_ImageIO.GetPointer());
    if (gdalIO == nullptr || band < 1)
    {
        return nullptr;
    }
    gdalIO->SetRATSupport(m_RATSupport);
    gdalIO->SetRATType(m_RATType);
    gdalIO->SetDbRATReadOnly(m_DbRATReadOnly);
    m_RAT = ReadRAT(gdalIO, static_cast<unsigned int>(band));
    return m_RAT;
}

template <class TOutputImage>
AttributeTable::Pointer NMImageReader<TOutputImage>::ReadRAT(GDALRATImageIO* io, unsigned int band)
{
    using Forward = itk::MemberCommand<Self>;
    typename Forward::Pointer forward = Forward::New();
    forward->SetCallbackFunction(this, &Self::ForwardEvent);
    const unsigned long tag = io->AddObserver(itk::NMLogEvent(), forward);
    AttributeTable::Pointer table;
    try
    {
        table = io->ReadRAT(band);
    }
    catch (...)
    {
        io->RemoveObserver(tag);
        throw;
    }
    io->RemoveObserver(tag);
    return table;
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::ForwardEvent(itk::Object* /*caller*/, const itk::EventObject& event)
{
    this->InvokeEvent(event);
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::BuildOverviews(const std::string& resampling)
{
    if (auto* gdalIO = dynamic_cast<GDALRATImageIO*>(m_ImageIO.GetPointer()))
    {
        gdalIO->BuildOverviews(resampling);
    }
    // specified: a NetCDF variable gets the overview groups of its IO
    else if (auto* ncIO = dynamic_cast<NetCDFIO*>(m_ImageIO.GetPointer()))
    {
        ncIO->BuildOverviews(resampling);
    }
}

template <class TOutputImage>
bool NMImageReader<TOutputImage>::GetGdalReadImageFileName(const std::string& fileName, std::string& gdalFileName)
{
    // image products delivered as a folder: the first of these names found in it is the image
    static const char* const candidates[] = {"DAT_01.001",  "dat_01.001",  "IMAGERY.TIF",
                                             "imagery.tif", "IMAG_01.DAT", "imag_01.dat"};
    const std::vector<std::string> entries = System::Readdir(fileName);
    if (entries.empty())
    {
        // ".hdr" names stay: the GDAL RAT IO opens the ENVI data file beside the header itself
        gdalFileName = fileName;
        return true;
    }
    for (const std::string& entry : entries)
    {
        for (const char* candidate : candidates)
        {
            if (entry == candidate)
            {
                const bool bSlash = !fileName.empty() && (fileName.back() == '/' || fileName.back() == '\\');
                gdalFileName = fileName + (bSlash ? "" : "/") + entry;
                return true;
            }
        }
    }
    return false;
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::TestFileExistanceAndReadability()
{
    const std::string& name = m_FileName;
    const bool bNetCDFName = NetCDFIO::IsNetCDFImageSpec(name);
    if (bNetCDFName)
    {
        auto* ncIO = dynamic_cast<NetCDFIO*>(m_ImageIO.GetPointer());
        if (ncIO != nullptr && ncIO->CanReadFile(name.c_str()))
        {
            return;
        }
    }
    auto* gdalIO = dynamic_cast<GDALRATImageIO*>(m_ImageIO.GetPointer());
    if (gdalIO != nullptr && gdalIO->CanReadFile(name.c_str()))
    {
        return;
    }

    std::ostringstream msg;
    if (bNetCDFName)
    {
        msg << "otbNMImageReader: ERROR - ORVANE failed to read the NetCDF image file '" << name
            << "'! Please make sure the filename points to valid and readable NetCDF variable within the given file!";
    }
    else if (name.find(".kea") == std::string::npos)
    {
        msg << "otbNMImageReader: ERROR - ORVANE failed to read the image file '" << name
            << "'! Please make sure the filename points to valid, readable, and supported image file!";
    }
    else
    {
        msg << "otbNMImageReader: ERROR - ORVANE failed to read the KEA image file '" << name
            << "'! Please make sure the KEA GDAL plugin is installed,  and the filename points to valid and readable file!";
    }
    throw ImageFileReaderException(__FILE__, __LINE__, msg.str(), name);
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::CreateGDALRATImageIO()
{
    GDALRATImageIO::Pointer io = GDALRATImageIO::New();
    io->SetFileName(m_FileName);
    io->SetRATSupport(m_RATSupport);
    io->SetRATType(m_RATType);
    io->SetRGBMode(m_RGBMode);
    io->SetDbRATReadOnly(m_DbRATReadOnly);
    this->SetImageIO(io);
    m_RAT = ReadRAT(io, 1);
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::GenerateOutputInformation()
{
    OutputImageType* output = this->GetOutput();
    if (m_FileName.empty())
    {
        throw ImageFileReaderException(__FILE__, __LINE__, "FileName must be specified");
    }

    if (NetCDFIO::IsNetCDFImageSpec(m_FileName) && dynamic_cast<NetCDFIO*>(m_ImageIO.GetPointer()) == nullptr)
    {
        NetCDFIO::Pointer ncIO = NetCDFIO::New();
        ncIO->SetFileName(m_FileName);
        this->SetImageIO(ncIO);
    }

    auto* ncIO = dynamic_cast<NetCDFIO*>(m_ImageIO.GetPointer());
    auto* gdalIO = dynamic_cast<GDALRATImageIO*>(m_ImageIO.GetPointer());
    // a GDAL RAT IO keeps the information of the file it read first, so a GDAL RAT IO given
    // another file is replaced like a missing one
    const std::string ioFileName = gdalIO != nullptr ? gdalIO->GetFileName() : "";
    const bool bOtherFile = !ioFileName.empty() && ioFileName != m_FileName;
    // specified: the corner of a GDAL RAT IO created here is taken when this step next runs
    bool gdalIONoted = gdalIO != nullptr;
    if (ncIO == nullptr && (gdalIO == nullptr || bOtherFile))
    {
        // specified: a folder without any of the names empties the file name, and reading the
        // image information then fails in the IO
        std::string gdalFileName;
        GetGdalReadImageFileName(m_FileName, gdalFileName);
        this->SetFileName(gdalFileName);
        if (gdalIO == nullptr || gdalIO->GetFileName() != m_FileName)
        {
            this->CreateGDALRATImageIO();
            gdalIO = static_cast<GDALRATImageIO*>(m_ImageIO.GetPointer());
            gdalIONoted = false;
        }
    }

    if (gdalIO != nullptr)
    {
        gdalIO->SetRATType(m_RATType);
        gdalIO->SetDbRATReadOnly(m_DbRATReadOnly);
        gdalIO->SetIsComplex(false);
        gdalIO->SetIsVectorImage(IsVectorImage);
        gdalIO->SetDatasetNumber(0);
    }

    m_ImageIO->SetFileName(m_FileName);
    m_ImageIO->ReadImageInformation();

    // The IOs refuse a level or slice before they know the image; the filter's values hold.
    if (gdalIO != nullptr)
    {
        if (gdalIO->GetOverviewIdx() != m_OverviewIdx)
        {
            gdalIO->SetOverviewIdx(m_OverviewIdx);
        }
        if (gdalIONoted)
        {
            m_UpperLeftCorner = gdalIO->GetUpperLeftCorner();
        }
    }
    else if (ncIO != nullptr)
    {
        if (ncIO->GetOverviewIdx() != m_OverviewIdx)
        {
            ncIO->SetOverviewIdx(m_OverviewIdx);
        }
        if (m_ZSliceIdx >= 0 && ncIO->GetZSliceIdx() != m_ZSliceIdx)
        {
            ncIO->SetZSliceIdx(m_ZSliceIdx);
        }
        m_UpperLeftCorner = ncIO->GetUpperLeftCorner();
    }

    const unsigned int ioDims = m_ImageIO->GetNumberOfDimensions();
    typename OutputImageType::SizeType size;
    typename OutputImageType::SpacingType spacing;
    typename OutputImageType::PointType origin;
    typename OutputImageType::DirectionType direction;
    for (unsigned int i = 0; i < OutputImageDimension; ++i)
    {
        if (i < ioDims)
        {
            // a negative spacing (north-up rows) becomes a flipped axis with positive spacing
            const double s = m_ImageIO->GetSpacing(i);
            const double sign = s < 0 ? -1.0 : 1.0;
            size[i] = m_ImageIO->GetDimensions(i);
            spacing[i] = sign * s;
            origin[i] = m_ImageIO->GetOrigin(i);
            const std::vector<double> axis = m_ImageIO->GetDirection(i);
            for (unsigned int j = 0; j < OutputImageDimension; ++j)
            {
                direction[j][i] = j < ioDims ? sign * axis[j] : 0.0;
            }
        }
        else
        {
            size[i] = 1;
            spacing[i] = 1.0;
            origin[i] = 0.5;
            for (unsigned int j = 0; j < OutputImageDimension; ++j)
            {
                direction[j][i] = i == j ? 1.0 : 0.0;
            }
        }
    }
    output->SetSpacing(spacing);
    output->SetOrigin(origin);
    output->SetDirection(direction);

    if (IsVectorImage)
    {
        output->SetNumberOfComponentsPerPixel(m_ImageIO->GetNumberOfComponents());
    }
    this->CopyMetaData(output);

    ImageRegionType region = m_UserLargestPossibleRegion;
    if (!m_UseUserLargestPossibleRegion)
    {
        typename ImageRegionType::IndexType start;
        start.Fill(0);
        region.SetIndex(start);
        region.SetSize(size);
    }
    output->SetLargestPossibleRegion(region);

    this->ReportProvenance();
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::CopyMetaData(OutputImageType* output)
{
    output->SetMetaDataDictionary(m_ImageIO->GetMetaDataDictionary());
    this->SetMetaDataDictionary(m_ImageIO->GetMetaDataDictionary());

    auto* commons = dynamic_cast<ImageCommons*>(output);
    if (commons == nullptr)
    {
        return;
    }
    ImageMetadata imd = m_ImageIO->GetImageMetadata();
    std::string projection;
    if (!imd.HasProjectedGeometry() &&
        itk::ExposeMetaData<std::string>(m_ImageIO->GetMetaDataDictionary(), MetaDataKey::ProjectionRefKey, projection) &&
        !projection.empty())
    {
        imd.Add(MDGeom::ProjectionWKT, projection);
    }
    // band metadata that does not match the output's bands cannot be mapped to them
    const unsigned int bands = output->GetNumberOfComponentsPerPixel();
    if (imd.Bands.size() != bands)
    {
        imd.Bands = ImageMetadata::ImageMetadataBandsType(bands);
    }
    commons->SetImageMetadata(imd);
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::ReportProvenance()
{
    const size_t sep = m_FileName.find_last_of("/\\");
    const std::string base = sep == std::string::npos ? m_FileName : m_FileName.substr(sep + 1);
    const size_t dot = base.find_last_of('.');
    const std::string format = dot == std::string::npos ? base : base.substr(dot + 1);

    const std::vector<std::string> args = {"img:" + base};
    const std::vector<std::string> attrs = {"nm:FileName=\"" + m_FileName + "\"", "nm:Format=\"" + format + "\""};
    this->InvokeEvent(itk::NMLogEvent(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_ENTITY, args, attrs));
    this->InvokeEvent(
        itk::NMLogEvent(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_USAGE, args, std::vector<std::string>()));
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::EnlargeOutputRequestedRegion(itk::DataObject* output)
{
    if (m_ImageIO.IsNull() || m_ImageIO->CanStreamRead())
    {
        return;
    }
    auto* out = dynamic_cast<OutputImageType*>(output);
    if (out == nullptr)
    {
        throw ImageFileReaderException(__FILE__, __LINE__, "Invalid output object type");
    }
    out->SetRequestedRegion(out->GetLargestPossibleRegion());
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::GenerateData()
{
    OutputImageType* output = this->GetOutput();
    this->TestFileExistanceAndReadability();
    output->SetBufferedRegion(output->GetRequestedRegion());
    output->Allocate();

    m_ImageIO->SetFileName(m_FileName);
    const bool bStream = m_ImageIO->CanStreamRead();
    const ImageRegionType& requested = output->GetRequestedRegion();
    itk::ImageIORegion ioRegion(OutputImageDimension);
    for (unsigned int i = 0; i < OutputImageDimension; ++i)
    {
        const bool bFileAxis = i < m_ImageIO->GetNumberOfDimensions();
        ioRegion.SetSize(i, !bFileAxis ? 1 : bStream ? requested.GetSize(i) : m_ImageIO->GetDimensions(i));
        ioRegion.SetIndex(i, bStream ? requested.GetIndex(i) : 0);
    }
    m_ImageIO->SetIORegion(ioRegion);

    typedef typename ConvertPixelTraits::ComponentType ComponentType;
    // a vector image holds the file's bands in the IO's layout, whatever their number
    if (m_ImageIO->GetComponentTypeInfo() == typeid(ComponentType) &&
        (IsVectorImage || m_ImageIO->GetNumberOfComponents() == ConvertPixelTraits::GetNumberOfComponents()))
    {
        m_ImageIO->Read(output->GetPixelContainer()->GetBufferPointer());
        return;
    }

    const size_t numPixels = output->GetBufferedRegion().GetNumberOfPixels();
    std::vector<char> buffer(numPixels * m_ImageIO->GetComponentSize() * m_ImageIO->GetNumberOfComponents());
    m_ImageIO->Read(buffer.data());
    this->DoNMConvertBuffer(buffer.data(), numPixels);
}

template <class TOutputImage>
void NMImageReader<TOutputImage>::DoNMConvertBuffer(void* buffer, size_t numberOfPixels)
{
    typedef typename ConvertPixelTraits::ComponentType ComponentType;
    OutputImagePixelType* out = this->GetOutput()->GetPixelContainer()->GetBufferPointer();
    const unsigned int components = m_ImageIO->GetNumberOfComponents();

    const auto convertReal = [&](auto tag) {
        typedef typename decltype(tag)::Type InputType;
        const InputType* in = static_cast<const InputType*>(buffer);
        if constexpr (IsVectorImage)
        {
            const size_t values = numberOfPixels * components;
            for (size_t v = 0; v < values; ++v)
            {
                out[v] = static_cast<OutputImagePixelType>(in[v]);
            }
        }
        else
        {
            itk::ConvertPixelBuffer<InputType, OutputImagePixelType, ConvertPixelTraits>::Convert(
                const_cast<InputType*>(in), components, out, numberOfPixels);
        }
    };
    const auto convertComplex = [&](auto tag) {
        typedef std::complex<typename decltype(tag)::Type> InputType;
        const InputType* in = static_cast<const InputType*>(buffer);
        if constexpr (IsVectorImage)
        {
            // real and imaginary part become two consecutive components
            const size_t values = numberOfPixels * components / 2;
            for (size_t v = 0; v < values; ++v)
            {
                out[2 * v] = static_cast<OutputImagePixelType>(in[v].real());
                out[2 * v + 1] = static_cast<OutputImagePixelType>(in[v].imag());
            }
        }
        else
        {
            // the magnitude goes into every component of the pixel
            for (size_t p = 0; p < numberOfPixels; ++p)
            {
                const ComponentType magnitude = static_cast<ComponentType>(std::hypot(double(in[p].real()), double(in[p].imag())));
                for (unsigned int c = 0; c < ConvertPixelTraits::GetNumberOfComponents(); ++c)
                {
                    ConvertPixelTraits::SetNthComponent(static_cast<int>(c), out[p], magnitude);
                }
            }
        }
    };

    switch (m_ImageIO->GetComponentType())
    {
#define NM_CONVERT_REAL_CASE(code, T)                                                                                  \
    case code: convertReal(NMTypeTag<T>()); return;
        NM_FOR_EACH_PIXEL_TYPE(NM_CONVERT_REAL_CASE)
#undef NM_CONVERT_REAL_CASE
    case ImageIOBase::CSHORT: convertComplex(NMTypeTag<short>()); return;
    case ImageIOBase::CINT: convertComplex(NMTypeTag<int>()); return;
    case ImageIOBase::CFLOAT: convertComplex(NMTypeTag<float>()); return;
    case ImageIOBase::CDOUBLE: convertComplex(NMTypeTag<double>()); return;
    default: break;
    }

    std::ostringstream msg;
    msg << "Couldn't convert component type: " << std::endl
        << "    " << ImageIOBase::GetComponentTypeAsString(m_ImageIO->GetComponentType()) << std::endl
        << "to one of: " << std::endl
        << "    " << typeid(unsigned char).name() << std::endl
        << "    " << typeid(char).name() << std::endl
        << "    " << typeid(unsigned short).name() << std::endl
        << "    " << typeid(short).name() << std::endl
        << "    " << typeid(unsigned int).name() << std::endl
        << "    " << typeid(int).name() << std::endl
        << "    " << typeid(unsigned long).name() << std::endl
        << "    " << typeid(long).name() << std::endl
        << "    " << typeid(unsigned long long).name() << std::endl
        << "    " << typeid(long long).name() << std::endl
        << "    " << typeid(float).name() << std::endl
        << "    " << typeid(double).name() << std::endl;
    ImageFileReaderException e(__FILE__, __LINE__, msg.str());
    e.SetLocation("unknown");
    throw e;
}

} // namespace otb

#endif
