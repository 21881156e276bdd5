#ifndef otbNMImageReader_h
#define otbNMImageReader_h

#include <string>
#include <type_traits>
#include <vector>

#include "itkImageRegion.h"
#include "itkImageSource.h"
#include "otbAttributeTable.h"
#include "otbDefaultConvertPixelTraits.h"
#include "otbImageIOBase.h"

namespace otb
{

class GDALRATImageIO;

/** \brief Reads one image file, or one NetCDF variable, into an otb::Image (scalar or RGB
 *  pixels) or an otb::VectorImage, converting the file's pixels to the image's type.
 *
 * NetCDF names (otb::NetCDFIO::IsNetCDFImageSpec) are read through otb::NetCDFIO, all others
 * through otb::GDALRATImageIO; an IO installed with SetImageIO is used as it is (a NetCDF name
 * replaces any IO that is not a NetCDF IO). On top of a plain file reader it selects an
 * overview level and a z-slice, takes a user-defined largest possible region, hands out the
 * raster attribute table of one band, builds overviews and announces each image it reads as
 * a provenance entity (itk::NMLogEvent). The output carries the IO's metadata dictionary and
 * image metadata, so the geo-referencing reaches the writer. Failures are exceptions.
 *
 * The template is instantiated by the libraries that use it (include otbNMImageReader.txx
 * there).
 *
 * The filter is an itk::ImageSource rather than an otb::ImageFileReader: that reader takes its
 * file name for an OTB extended file name, so "x?y.tif" would read "x" and options after "?&"
 * would be dropped in silence, and every virtual member it has is replaced here anyway.
 */
template <class TOutputImage>
class NMImageReader : public itk::ImageSource<TOutputImage>
{
public:
    typedef NMImageReader Self;
    typedef itk::ImageSource<TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMImageReader, itk::ImageSource);

    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::Pointer OutputImagePointer;
    typedef typename OutputImageType::RegionType ImageRegionType;
    typedef typename OutputImageType::InternalPixelType OutputImagePixelType;
    typedef DefaultConvertPixelTraits<typename OutputImageType::IOPixelType> ConvertPixelTraits;

    itkStaticConstMacro(OutputImageDimension, unsigned int, TOutputImage::ImageDimension);

    /** Installs the IO to read with; marks the filter modified when it is another IO. */
    void SetImageIO(ImageIOBase* imageIO);
    itkGetObjectMacro(ImageIO, ImageIOBase);

    itkSetStringMacro(FileName);
    itkGetStringMacro(FileName);

    /** The overview level to read (-1: full resolution); reaches a GDAL or NetCDF IO at once
     *  and, after the IO has read the image information, at every GenerateOutputInformation. */
    void SetOverviewIdx(int idx);
    itkGetConstMacro(OverviewIdx, int);
    /** The z-slice of a 3-D NetCDF variable (-1: none, the start value); reaches a NetCDF IO
     *  at once and after each reading of the image information, so slice 0 can be chosen. */
    void SetZSliceIdx(int idx);
    itkGetConstMacro(ZSliceIdx, int);

    /** With UseUserLargestPossibleRegion on, the output's largest possible region is the
     *  user's region as given, whatever the file's size. */
    itkSetMacro(UseUserLargestPossibleRegion, bool);
    itkGetConstMacro(UseUserLargestPossibleRegion, bool);
    itkBooleanMacro(UseUserLargestPossibleRegion);
    itkSetMacro(UserLargestPossibleRegion, ImageRegionType);
    itkGetConstMacro(UserLargestPossibleRegion, ImageRegionType);

    /** Settings of the attribute tables; given to a GDAL RAT IO when the filter creates one,
     *  at every GenerateOutputInformation (type, read-only) and at each table read. */
    itkSetMacro(RATSupport, bool);
    itkGetConstMacro(RATSupport, bool);
    itkBooleanMacro(RATSupport);
    itkSetMacro(DbRATReadOnly, bool);
    itkGetConstMacro(DbRATReadOnly, bool);
    itkBooleanMacro(DbRATReadOnly);
    itkSetMacro(RATType, AttributeTable::TableType);
    itkGetConstMacro(RATType, AttributeTable::TableType);
    /** Three bands as RGB pixels; given to a GDAL RAT IO that the filter creates. */
    itkSetMacro(RGBMode, bool);
    itkGetConstMacro(RGBMode, bool);
    itkBooleanMacro(RGBMode);

    /** The outer upper-left corner as the IO last reported it; empty before. */
    std::vector<double> GetUpperLeftCorner() const { return m_UpperLeftCorner; }

    /** The attribute table of \a band (from 1) of a GDAL image; null when it has none, for
     *  NetCDF images, and for any other band once a table is held: the filter serves the
     *  table of one band for its lifetime. Reads the image information first without an IO. */
    AttributeTable::Pointer GetAttributeTable(int band);

    /** Builds the overviews of the image (a GDAL file's levels, a NetCDF variable's overview
     *  group) with the resampling method \a resampling. */
    void BuildOverviews(const std::string& resampling);

protected:
    NMImageReader();
    ~NMImageReader() override = default;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    void GenerateOutputInformation() override;
    void EnlargeOutputRequestedRegion(itk::DataObject* output) override;
    void GenerateData() override;

    /** Throws otb::ImageFileReaderException unless the IO in place can read the file name. */
    void TestFileExistanceAndReadability();
    /** The image file of \a fileName: a folder's image product file or the name itself;
     *  false for a folder that holds none. */
    static bool GetGdalReadImageFileName(const std::string& fileName, std::string& gdalFileName);
    /** Converts \a numberOfPixels pixels read by the IO into the output buffer. */
    void DoNMConvertBuffer(void* buffer, size_t numberOfPixels);

private:
    NMImageReader(const Self&) = delete;
    void operator=(const Self&) = delete;

    /** An entity and a usage record of the image read ("img:" and its base name). */
    void ReportProvenance();
    /** Makes and configures the GDAL RAT IO for the file name and reads band 1's table. */
    void CreateGDALRATImageIO();
    /** The table of \a band as \a io reads it; what the IO logs meanwhile (why a table could
     *  not be copied into its database, say) reaches the observers of this filter. */
    AttributeTable::Pointer ReadRAT(GDALRATImageIO* io, unsigned int band);
    /** Passes an event of the IO on to the observers of this filter. */
    void ForwardEvent(itk::Object* caller, const itk::EventObject& event);
    /** Copies the IO's metadata to the output; a projection known only to the dictionary
     *  goes into the image metadata too, which is where OTB 8 filters look for it. */
    void CopyMetaData(OutputImageType* output);

    /** Vector images store the components of a pixel as separate internal values. */
    static constexpr bool IsVectorImage =
        !std::is_same<typename OutputImageType::InternalPixelType, typename OutputImageType::PixelType>::value;

    ImageIOBase::Pointer m_ImageIO;
    std::string m_FileName;
    AttributeTable::Pointer m_RAT;
    std::vector<double> m_UpperLeftCorner;
    int m_ZSliceIdx;
    int m_OverviewIdx;
    bool m_UseUserLargestPossibleRegion;
    ImageRegionType m_UserLargestPossibleRegion;
    bool m_RGBMode;
    bool m_RATSupport;
    bool m_DbRATReadOnly;
    AttributeTable::TableType m_RATType;
};

} // namespace otb

#endif
