#ifndef otbDEMSlopeAspectFilter_h
#define otbDEMSlopeAspectFilter_h

#include <atomic>
#include <string>
#include <vector>

#include "itkImageRegionConstIterator.h"
#include "itkImageToImageFilter.h"
#include "nmNoData.h"

namespace otb
{

/** \brief Computes one terrain attribute per pixel from the 3 x 3 window of an elevation model:
 *  slope (degrees, percent or the dimensionless gradient) or aspect, and, with a flow
 *  accumulation image, the LS factor, the wetness index or the sediment transport index.
 *
 * The first derivatives come from Horn's or Zevenbergen's finite differences over the absolute
 * cell sizes, so that an image with a negative y spacing gives the results of its north-up
 * form; aspect is the direction of steepest descent, clockwise from the top of the image.
 * Inputs take their roles by the names SetInputNames gives their positions ("dem" and
 * "flowacc", any case; the last match wins): without names input 0 is the elevation, and the
 * flow accumulation is the first other input. The elevation's requested region is padded by
 * one pixel, and values beyond the image repeat its edge, so a run in strips gives the values
 * of a run over the whole image. In 3-D images each slice is taken on its own; in 1-D images
 * the cells are square and the gradient lies along x.
 *
 * Where the elevation carries a nodata value, a pixel whose window holds it, or whose flow
 * accumulation is the flow accumulation's nodata value, is written as the nodata value
 * (SetNodata's, else the input's), and the output carries that value as its nodata value.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT DEMSlopeAspectFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef DEMSlopeAspectFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(DEMSlopeAspectFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;
    itkStaticConstMacro(ImageDimension, unsigned int, TInputImage::ImageDimension);

    enum TerrainAttribute : unsigned int
    {
        TERRAIN_SLOPE = 0,
        TERRAIN_LS,
        TERRAIN_WETNESS,
        TERRAIN_SEDTRANS
    };
    enum AttributeUnit : unsigned int
    {
        GRADIENT_DEGREE = 0,
        GRADIENT_PERCENT,
        GRADIENT_ASPECT,
        GRADIENT_DIMLESS
    };
    enum TerrainAlgorithm : unsigned int
    {
        ALGO_HORN = 0,
        ALGO_ZEVEN
    };

    /** "Slope" (the default), "LS", "Wetness" or "SedTransport"; another name keeps the
     *  attribute of the last run. */
    itkSetStringMacro(TerrainAttribute);
    itkGetStringMacro(TerrainAttribute);
    /** "Horn" or "Zevenbergen" (the default; any other name too). */
    itkSetStringMacro(TerrainAlgorithm);
    itkGetStringMacro(TerrainAlgorithm);
    /** "Degree" (the default), "Percent", "Aspect"; any other name gives the dimensionless
     *  gradient. */
    itkSetStringMacro(AttributeUnit);
    itkGetStringMacro(AttributeUnit);

    /** Written where the LS factor, wetness or sediment transport index is undefined, and
     *  where an input's nodata value reaches the pixel. */
    void SetNodata(double nodata)
    {
        m_Nodata = nodata;
        m_NodataSet = true;
        this->Modified();
    }
    itkGetConstMacro(Nodata, double);

    /** The names of the inputs by position. */
    void SetInputNames(const std::vector<std::string>& names)
    {
        m_DataNames = names;
        this->Modified();
    }

    /** The elevation input, or null. */
    const InputImageType* GetDEMImage() const;
    /** The flow accumulation input, or null. */
    const InputImageType* GetFlowAccImage() const;

    /** Pixels computed since the last run that completed the image. */
    long long GetPixelCounter() const { return m_Pixcounter; }

    DEMSlopeAspectFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    DEMSlopeAspectFilter();
    ~DEMSlopeAspectFilter() override = default;

    /** The window values z0 to z8 row by row from the upper left, x to the right and y down. */
    typedef double Window[9];

    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputImageRegionType& region, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    /** The attribute of the window at the pixel of \a accIt in the flow accumulation (null for
     *  the slope). */
    double Attribute(const Window& z, const InputImageType* flowacc,
                     const itk::ImageRegionConstIterator<InputImageType>& accIt) const;
    /** The slope or aspect of the window in the unit. */
    double Slope(const Window& z) const;
    /** The LS factor at a pixel draining \a flowacc cells. */
    double LS(const Window& z, double flowacc) const;
    double Wetness(const Window& z, double flowacc) const;
    double SedTrans(const Window& z, double flowacc) const;
    /** The first derivatives by the scheme; their numerators in the pixel type's precision
     *  (single for float images), the rest in double. */
    void Derivatives(const Window& z, double& dzdx, double& dzdy) const;

    static constexpr double RtoD = 57.29578;
    static constexpr double DegToRad = 0.0174533;

    double m_xdist = 1;
    double m_ydist = 1;
    double m_Nodata = 0;
    bool m_NodataSet = false;
    std::atomic<long long> m_Pixcounter{0};
    std::string m_TerrainAlgorithm = "Zevenbergen";
    std::string m_TerrainAttribute = "Slope";
    std::string m_AttributeUnit = "Degree";
    TerrainAlgorithm m_eTerrainAlgorithm = ALGO_ZEVEN;
    TerrainAttribute m_eTerrainAttribute = TERRAIN_SLOPE;
    AttributeUnit m_eAttributeUnit = GRADIENT_DEGREE;
    std::vector<std::string> m_DataNames;

private:
    /** The position of the last input named \a role (ASCII case ignored), or -1. */
    int NamedPosition(const char* role) const;
    /** The position of the elevation input. */
    unsigned int DEMPosition() const;
    const InputImageType* ImageAt(int pos) const;
    /** The attribute of \a name; false for a name of none. */
    static bool ParseAttribute(const std::string& name, TerrainAttribute& attribute);
    /** Takes the nodata values of the inputs the attribute reads and the value written for them;
     *  false when neither has one. */
    bool TakeInputNoData();

    NMPixelNoData<InputPixelType> m_DEMNoData;
    NMPixelNoData<InputPixelType> m_FlowAccNoData;
    typename OutputImageType::PixelType m_OutputNodata{};
};

} // namespace otb

#ifndef ITK_MANUAL_INSTANTIATION
#include "otbDEMSlopeAspectFilter.txx"
#endif

#endif
