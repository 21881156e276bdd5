#ifndef otbDEMSlopeAspectFilter_txx
#define otbDEMSlopeAspectFilter_txx

#include "otbDEMSlopeAspectFilter.h"

#include <cctype>
#include <cmath>
#include <sstream>
#include <type_traits>
#include <utility>

#include "itkConstNeighborhoodIterator.h"
#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIterator.h"
#include "itkNMLogEvent.h"
#include "itkNeighborhoodAlgorithm.h"
#include "itkProgressReporter.h"
#include "itkZeroFluxNeumannBoundaryCondition.h"
#include "nmValueConversion.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
DEMSlopeAspectFilter<TInputImage, TOutputImage>::DEMSlopeAspectFilter()
{
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);
}

template <class TInputImage, class TOutputImage>
int DEMSlopeAspectFilter<TInputImage, TOutputImage>::NamedPosition(const char* role) const
{
    int found = -1;
    for (std::size_t i = 0; i < m_DataNames.size(); ++i)
    {
        std::string lower = m_DataNames[i];
        for (char& c : lower)
        {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (lower == role)
        {
            found = static_cast<int>(i);
        }
    }
    return found;
}

template <class TInputImage, class TOutputImage>
unsigned int DEMSlopeAspectFilter<TInputImage, TOutputImage>::DEMPosition() const
{
    const int pos = NamedPosition("dem");
    return pos < 0 ? 0u : static_cast<unsigned int>(pos);
}

template <class TInputImage, class TOutputImage>
const TInputImage* DEMSlopeAspectFilter<TInputImage, TOutputImage>::ImageAt(int pos) const
{
    if (pos < 0 || static_cast<unsigned int>(pos) >= this->GetNumberOfIndexedInputs())
    {
        return nullptr;
    }
    return dynamic_cast<const InputImageType*>(this->GetInput(static_cast<unsigned int>(pos)));
}

template <class TInputImage, class TOutputImage>
const TInputImage* DEMSlopeAspectFilter<TInputImage, TOutputImage>::GetDEMImage() const
{
    return ImageAt(static_cast<int>(DEMPosition()));
}

template <class TInputImage, class TOutputImage>
const TInputImage* DEMSlopeAspectFilter<TInputImage, TOutputImage>::GetFlowAccImage() const
{
    int pos = NamedPosition("flowacc");
    if (pos < 0)
    {
        // the first input that is not the elevation
        pos = DEMPosition() == 0 ? 1 : 0;
    }
    return ImageAt(pos);
}

template <class TInputImage, class TOutputImage>
bool DEMSlopeAspectFilter<TInputImage, TOutputImage>::ParseAttribute(const std::string& name,
                                                                    TerrainAttribute& attribute)
{
    static const std::pair<const char*, TerrainAttribute> names[] = {{"Slope", TERRAIN_SLOPE},
                                                                    {"LS", TERRAIN_LS},
                                                                    {"Wetness", TERRAIN_WETNESS},
                                                                    {"SedTransport", TERRAIN_SEDTRANS}};
    for (const auto& entry : names)
    {
        if (name == entry.first)
        {
            attribute = entry.second;
            return true;
        }
    }
    return false;
}

template <class TInputImage, class TOutputImage>
bool DEMSlopeAspectFilter<TInputImage, TOutputImage>::TakeInputNoData()
{
    const InputImageType* dem = GetDEMImage();
    m_DEMNoData = dem != nullptr ? NMPixelNoData<InputPixelType>(dem->GetMetaDataDictionary())
                                 : NMPixelNoData<InputPixelType>();
    TerrainAttribute attribute = TERRAIN_SLOPE;
    const InputImageType* flowacc =
        ParseAttribute(m_TerrainAttribute, attribute) && attribute != TERRAIN_SLOPE ? GetFlowAccImage() : nullptr;
    m_FlowAccNoData = flowacc != nullptr ? NMPixelNoData<InputPixelType>(flowacc->GetMetaDataDictionary())
                                         : NMPixelNoData<InputPixelType>();
    double nodata = m_Nodata;
    if (!m_NodataSet)
    {
        nodata = static_cast<double>(m_DEMNoData.any() ? m_DEMNoData.value() : m_FlowAccNoData.value());
    }
    m_OutputNodata = NMRealToPixel<typename OutputImageType::PixelType>(nodata);
    return m_DEMNoData.any() || m_FlowAccNoData.any();
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();
    // the output takes the first input's metadata; its nodata value is the one its pixels hold
    if (OutputImageType* out = this->GetOutput())
    {
        NMWriteNoData(out->GetMetaDataDictionary(), TakeInputNoData()
                                                        ? NMUniformNoData(static_cast<double>(m_OutputNodata), 1)
                                                        : NMNoData());
    }
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();
    auto* dem = const_cast<InputImageType*>(GetDEMImage());
    if (dem == nullptr || this->GetOutput() == nullptr)
    {
        return;
    }
    // the window reaches one pixel beyond the region, so pieces see their neighbours' rows
    typename InputImageType::RegionType region = dem->GetRequestedRegion();
    region.PadByRadius(1);
    if (region.Crop(dem->GetLargestPossibleRegion()))
    {
        dem->SetRequestedRegion(region);
        return;
    }
    dem->SetRequestedRegion(region);
    itk::InvalidRequestedRegionError e(__FILE__, __LINE__);
    e.SetLocation("unknown");
    e.SetDescription("Requested region is (at least partially) outside the largest possible region.");
    e.SetDataObject(dem);
    throw e;
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    const InputImageType* dem = GetDEMImage();
    if (dem == nullptr)
    {
        this->InvokeEvent(itk::NMLogEvent("No DEM input layer specified!", itk::NMLogEvent::NM_LOG_ERROR));
        itkExceptionMacro(<< "No DEM input layer specified!");
    }
    m_eTerrainAlgorithm = m_TerrainAlgorithm == "Horn" ? ALGO_HORN : ALGO_ZEVEN;

    if (!ParseAttribute(m_TerrainAttribute, m_eTerrainAttribute))
    {
        // another name would compute whatever the filter computed before, unasked
        const std::string msg = "Unknown terrain attribute '" + m_TerrainAttribute +
                                "'! The attributes are Slope, LS, Wetness and SedTransport.";
        this->InvokeEvent(itk::NMLogEvent(msg, itk::NMLogEvent::NM_LOG_ERROR));
        itkExceptionMacro(<< msg);
    }
    if (m_eTerrainAttribute != TERRAIN_SLOPE && GetFlowAccImage() == nullptr)
    {
        this->InvokeEvent(
            itk::NMLogEvent("No flow accumulation input layer specified!", itk::NMLogEvent::NM_LOG_ERROR));
        itkExceptionMacro(<< "No flow accumulation input layer specified!");
    }

    if (m_AttributeUnit == "Degree")
    {
        m_eAttributeUnit = GRADIENT_DEGREE;
    }
    else if (m_AttributeUnit == "Percent")
    {
        m_eAttributeUnit = GRADIENT_PERCENT;
    }
    else if (m_AttributeUnit == "Aspect")
    {
        m_eAttributeUnit = GRADIENT_ASPECT;
    }
    else
    {
        m_eAttributeUnit = GRADIENT_DIMLESS;
    }

    // absolute cell sizes: a north-up image read with negative y spacing is the same terrain
    m_xdist = std::abs(dem->GetSpacing()[0]);
    m_ydist = ImageDimension > 1 ? std::abs(dem->GetSpacing()[ImageDimension > 1 ? 1 : 0]) : m_xdist;
    TakeInputNoData();
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::ThreadedGenerateData(const OutputImageRegionType& region,
                                                                          itk::ThreadIdType threadId)
{
    typedef itk::ZeroFluxNeumannBoundaryCondition<InputImageType> BoundaryType;
    typedef itk::ConstNeighborhoodIterator<InputImageType, BoundaryType> WindowIterator;
    typedef itk::NeighborhoodAlgorithm::ImageBoundaryFacesCalculator<InputImageType> FacesType;

    const InputImageType* dem = GetDEMImage();
    const InputImageType* flowacc = m_eTerrainAttribute == TERRAIN_SLOPE ? nullptr : GetFlowAccImage();
    OutputImageType* out = this->GetOutput();

    // the 3 x 3 window of the pixel's own row pair (x and y); other axes stay at the pixel
    typename WindowIterator::RadiusType radius;
    radius.Fill(0);
    for (unsigned int d = 0; d < ImageDimension && d < 2; ++d)
    {
        radius[d] = 1;
    }

    FacesType faces;
    typename FacesType::FaceListType faceList = faces(dem, region, radius);
    itk::ProgressReporter progress(this, threadId, region.GetNumberOfPixels(), 100);

    long long count = 0;
    for (const auto& face : faceList)
    {
        WindowIterator win(radius, dem, face);
        unsigned int pos[9];
        for (int k = 0; k < 9; ++k)
        {
            typename WindowIterator::OffsetType off;
            off.Fill(0);
            off[0] = k % 3 - 1;
            if (ImageDimension > 1)
            {
                off[ImageDimension > 1 ? 1 : 0] = k / 3 - 1;
            }
            pos[k] = static_cast<unsigned int>(win.GetNeighborhoodIndex(off));
        }
        itk::ImageRegionIterator<OutputImageType> outIt(out, face);
        itk::ImageRegionConstIterator<InputImageType> accIt;
        if (flowacc != nullptr)
        {
            accIt = itk::ImageRegionConstIterator<InputImageType>(flowacc, face);
        }
        Window z;
        for (win.GoToBegin(); !win.IsAtEnd(); ++win, ++outIt)
        {
            bool masked = false;
            for (int k = 0; k < 9; ++k)
            {
                const InputPixelType pixel = win.GetPixel(pos[k]);
                masked = masked || m_DEMNoData.is(pixel);
                z[k] = static_cast<double>(pixel);
            }
            if (flowacc != nullptr)
            {
                masked = masked || m_FlowAccNoData.is(accIt.Get());
            }
            if (masked)
            {
                // the attribute of a window that reaches a cell without data is unknown
                outIt.Set(m_OutputNodata);
            }
            else
            {
                outIt.Set(static_cast<typename OutputImageType::PixelType>(Attribute(z, flowacc, accIt)));
            }
            if (flowacc != nullptr)
            {
                ++accIt;
            }
            ++count;
            progress.CompletedPixel();
        }
    }
    m_Pixcounter += count;
    std::ostringstream msg;
    msg << "num pix: " << m_Pixcounter.load();
    this->InvokeEvent(itk::NMLogEvent(msg.str(), itk::NMLogEvent::NM_LOG_DEBUG));
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    const long long total =
        static_cast<long long>(this->GetInput(0)->GetLargestPossibleRegion().GetNumberOfPixels());
    std::ostringstream msg;
    msg << "the total num of pix is: " << total;
    this->InvokeEvent(itk::NMLogEvent(msg.str(), itk::NMLogEvent::NM_LOG_DEBUG));
    msg.str("");
    msg << "pixelcounter is: " << m_Pixcounter.load();
    this->InvokeEvent(itk::NMLogEvent(msg.str(), itk::NMLogEvent::NM_LOG_DEBUG));
    if (m_Pixcounter == total)
    {
        m_Pixcounter = 0;
    }
}

template <class TInputImage, class TOutputImage>
double DEMSlopeAspectFilter<TInputImage, TOutputImage>::Attribute(
    const Window& z, const InputImageType* flowacc, const itk::ImageRegionConstIterator<InputImageType>& accIt) const
{
    const double fa = flowacc != nullptr ? static_cast<double>(accIt.Get()) : 0.0;
    double value = 0;
    switch (m_eTerrainAttribute)
    {
    case TERRAIN_SLOPE:
        value = Slope(z);
        return std::isnan(value) ? 0.0 : value;
    case TERRAIN_LS:
        value = LS(z, fa);
        break;
    case TERRAIN_WETNESS:
        value = Wetness(z, fa);
        break;
    case TERRAIN_SEDTRANS:
        value = SedTrans(z, fa);
        break;
    }
    return std::isnan(value) ? m_Nodata : value;
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::Derivatives(const Window& z, double& dzdx, double& dzdy) const
{
    // float images form the numerators in single precision, all others in double
    typedef typename std::conditional<std::is_same<InputPixelType, float>::value, float, double>::type Sum;
    const Sum z0 = static_cast<Sum>(z[0]), z1 = static_cast<Sum>(z[1]), z2 = static_cast<Sum>(z[2]);
    const Sum z3 = static_cast<Sum>(z[3]), z5 = static_cast<Sum>(z[5]);
    const Sum z6 = static_cast<Sum>(z[6]), z7 = static_cast<Sum>(z[7]), z8 = static_cast<Sum>(z[8]);
    if (m_eTerrainAlgorithm == ALGO_HORN)
    {
        const Sum nx = (z2 + Sum(2) * z5 + z8) - (z0 + Sum(2) * z3 + z6);
        const Sum ny = (z6 + Sum(2) * z7 + z8) - (z0 + Sum(2) * z1 + z2);
        dzdx = static_cast<double>(nx) / (8 * m_xdist);
        dzdy = static_cast<double>(ny) / (8 * m_ydist);
    }
    else
    {
        const Sum nx = z5 - z3;
        const Sum ny = z1 - z7;
        dzdx = static_cast<double>(nx) / (2 * m_xdist);
        dzdy = static_cast<double>(ny) / (2 * m_ydist);
    }
}

template <class TInputImage, class TOutputImage>
double DEMSlopeAspectFilter<TInputImage, TOutputImage>::Slope(const Window& z) const
{
    double dzdx = 0;
    double dzdy = 0;
    Derivatives(z, dzdx, dzdy);
    const double tanB = std::sqrt(dzdx * dzdx + dzdy * dzdy);
    switch (m_eAttributeUnit)
    {
    case GRADIENT_DEGREE:
        return std::atan(tanB) * 180.0 / M_PI;
    case GRADIENT_PERCENT:
        return 100.0 * tanB;
    case GRADIENT_ASPECT:
    {
        double a = m_eTerrainAlgorithm == ALGO_HORN ? (std::atan2(dzdy, dzdx) - M_PI / 2) * 180.0 / M_PI
                                                    : (std::atan2(dzdx, dzdy) - M_PI) * 180.0 / M_PI;
        return a < 0 ? a + 360.0 : a;
    }
    default:
        return tanB;
    }
}

template <class TInputImage, class TOutputImage>
double DEMSlopeAspectFilter<TInputImage, TOutputImage>::LS(const Window& z, double flowacc) const
{
    const double cellarea = m_xdist * m_ydist;
    const double flaccx = flowacc * cellarea;
    const double bigD = 2 * std::sqrt(cellarea / M_PI);

    double dzdx = 0;
    double dzdy = 0;
    Derivatives(z, dzdx, dzdy);
    const double riseRun = std::pow(dzdx * dzdx + dzdy * dzdy, 0.5);
    const double beta = std::atan(riseRun);

    // the LS factor's published constants are rounded; keep them so results stay comparable
    double aspect = m_eTerrainAlgorithm == ALGO_HORN ? (std::atan2(dzdy, dzdx) - 1.5707963) * RtoD
                                                     : (std::atan2(dzdx, dzdy) - 3.1415927) * RtoD;
    aspect = aspect < 0 ? aspect + 360 : aspect;

    bool equalelev = true;
    for (int k = 1; k < 8; ++k)
    {
        equalelev = equalelev && z[k] == z[0];
    }
    const double sinsx = std::abs(std::sin(DegToRad * (RtoD * beta)));
    const double sinax = std::abs(std::sin(DegToRad * aspect));
    const double cosax = std::abs(std::cos(DegToRad * aspect));
    const double sij = 100 * riseRun < 9 ? 10.8 * sinsx + 0.03 : 16.8 * sinsx - 0.5;

    if (flaccx == m_Nodata)
    {
        return m_Nodata;
    }
    if (equalelev)
    {
        return sij;
    }
    const double f = (sinsx / 0.0896) / (3 * std::pow(sinsx, 0.8) + 0.56);
    const double m = f / (1 + f);
    const double lij = (std::pow(flaccx, m + 1) - std::pow(flaccx - cellarea, m + 1)) /
                       (std::pow(bigD, m + 2) * std::pow(sinax + cosax, m) * std::pow(22.13, m));
    return sij * lij;
}

template <class TInputImage, class TOutputImage>
double DEMSlopeAspectFilter<TInputImage, TOutputImage>::Wetness(const Window& z, double flowacc) const
{
    const double cellarea = m_xdist * m_ydist;
    double dzdx = 0;
    double dzdy = 0;
    Derivatives(z, dzdx, dzdy);
    const double tanB = std::sqrt(dzdx * dzdx + dzdy * dzdy);
    if (tanB == 0)
    {
        return m_Nodata;
    }
    // specific catchment area (per contour width) over the gradient
    return std::log(((flowacc * cellarea) / (2 * std::sqrt(cellarea / M_PI))) / tanB);
}

template <class TInputImage, class TOutputImage>
double DEMSlopeAspectFilter<TInputImage, TOutputImage>::SedTrans(const Window& z, double flowacc) const
{
    double dzdx = 0;
    double dzdy = 0;
    Derivatives(z, dzdx, dzdy);
    const double tanB = std::sqrt(dzdx * dzdx + dzdy * dzdy);
    const double area = (m_xdist * m_ydist) * flowacc;
    const double s = std::sin(std::atan(tanB));
    return std::pow(area / 22.13, 0.6) * std::pow(s / 0.0896, 1.3);
}

template <class TInputImage, class TOutputImage>
void DEMSlopeAspectFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "TerrainAttribute: " << m_TerrainAttribute << std::endl;
    os << indent << "TerrainAlgorithm: " << m_TerrainAlgorithm << std::endl;
    os << indent << "AttributeUnit: " << m_AttributeUnit << std::endl;
    os << indent << "Nodata: " << m_Nodata << std::endl;
}

} // namespace otb

#endif
