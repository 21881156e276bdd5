#ifndef otbNetCDFIO_h
#define otbNetCDFIO_h

#include <string>
#include <vector>

#include <ncType.h>

#include "itkNMLogEvent.h"
#include "otbImageIOBase.h"

namespace netCDF
{
class NcFile;
class NcGroup;
class NcVar;
} // namespace netCDF

namespace otb
{

class AttributeTable;

/** \brief Reads and writes an image held as one variable of a NetCDF-4 file.
 *
 * The image specification is a file name, optionally followed by ":" and a "/"-separated
 * group path ending in the variable name ("f.nc:/g1/g2/temp"). The geometry comes from the
 * coordinate variables of the variable's dimensions; overview levels are the variables
 * "<var>_ovv_<k>" of the child group "OVERVIEWS_<var>". Every call opens and closes the
 * file itself; messages are sent as itk::NMLogEvent on the IO.
 */
class NetCDFIO : public ImageIOBase
{
public:
    typedef NetCDFIO Self;
    typedef ImageIOBase Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NetCDFIO, ImageIOBase);

    /** The file of the image specification \a name: the text before its last ":" when that
     *  ends in ".nc", else \a name itself when it ends in ".nc", else empty. The one rule by
     *  which readers and writers tell NetCDF names from others. */
    static std::string GetContainerName(const std::string& name);
    /** True when \a name has a container (GetContainerName). */
    static bool IsNetCDFImageSpec(const std::string& name);
    /** The full path ("/a/b") of the group \a groupId, asked of the netCDF C library: the C++
     *  library's NcGroup::getName(true) frees its text with the wrong deallocator. Throws
     *  netCDF::exceptions::NcException when the library cannot tell. */
    static std::string GetGroupPath(int groupId);

    using Superclass::SetFileName;
    void SetFileName(const char* filename) override;

    unsigned int GetOverviewsCount() override { return 0; }
    std::vector<std::string> GetOverviewsInfo() override { return {}; }
    void SetOutputImagePixelType(bool, bool) override {}

    bool CanReadFile(const char* filename) override;
    bool CanStreamRead() override { return true; }
    void ReadImageInformation() override;
    void Read(void* buffer) override;

    bool CanWriteFile(const char* filename) override;
    bool CanStreamWrite() override { return true; }
    void WriteImageInformation() override;
    void Write(const void* buffer) override;

    itkSetMacro(RGBMode, bool);
    itkGetConstMacro(RGBMode, bool);
    itkGetStringMacro(OverviewContainerName);
    itkSetMacro(CompressionLevel, int);
    itkGetConstMacro(CompressionLevel, int);
    itkSetMacro(ImageUpdateMode, bool);
    itkGetConstMacro(ImageUpdateMode, bool);
    itkGetConstMacro(NbOverviews, int);
    itkGetConstMacro(ZSliceIdx, int);
    itkGetConstMacro(OverviewIdx, int);

    /** Splits \a imagespec into container, group path and variable; false (nothing kept)
     *  for a name that is not a NetCDF image specification. */
    bool parseImageSpec(std::string imagespec);
    void updateOverviewInfo();

    /** Selects the z-slice read from a 3-D variable; -1 and indices outside the z size
     *  leave the selection unchanged. */
    void SetZSliceIdx(int slindex);
    /** Selects an overview level (-1: full resolution); other values are ignored. */
    void SetOverviewIdx(int idx);
    std::vector<unsigned int> GetOverviewSize(int ovv) const;
    /** Outer corner of the first pixel per ITK axis (full resolution). */
    std::vector<double> GetUpperLeftCorner() const { return m_UpperLeftCorner; }

    void SetForcedLPR(const itk::ImageIORegion& forcedLPR);
    void InternalWriteImageInformation();

    /** Writes the overview levels of the image: each axis halved per level while x and y keep
     *  at least 256 pixels and other axes at least 2, each level resampled from the one before
     *  with the method of \a method ("NEAREST", "AVERAGE" (mean), "MODE" (median); any other
     *  name: nearest neighbour). Nothing before an image specification is set. */
    void BuildOverviews(const std::string& method);

    // Queries on the variables of the image's group (nothing before a specification is set).

    /** The ITK axes of \a varName that the dimensions of \a dimVarName span, in the order of
     *  the latter's dimensions; empty when either variable is missing. */
    std::vector<int> getDimMap(std::string varName, std::string dimVarName);
    /** The type of \a vname; a null type when it is missing. */
    netCDF::NcType getVarType(std::string vname);
    /** Reads \a len values of \a vname from \a idx (NetCDF dimension order) into \a buf as
     *  values of \a targetType's class (the variable's own type for a null one); false when
     *  the variable is missing or the library fails. */
    bool getVar(std::string vname, std::vector<size_t> idx, std::vector<size_t> len, netCDF::NcType targetType,
                void* buf);

    static IOComponentType getOTBComponentType(netCDF::NcType::ncType nctype);
    static netCDF::NcType::ncType getNetCDFComponentType(IOComponentType otbtype);

    /** Keeps a counted reference to the table of \a band (from 1); never written. */
    void setRasterAttributeTable(AttributeTable* rat, int band);
    itk::SmartPointer<AttributeTable> getRasterAttributeTable(int band);
    /** NetCDF files hold no attribute tables. */
    void WriteRAT(AttributeTable*, unsigned int) {}

protected:
    NetCDFIO();
    ~NetCDFIO() override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

private:
    NetCDFIO(const Self&) = delete;
    void operator=(const Self&) = delete;

    void logMessage(const std::string& msg, itk::NMLogEvent::LogEventType type);
    /** The image's group in an open file, found again by its full path. */
    netCDF::NcGroup imageGroup(const netCDF::NcFile& file) const;
    /** Makes the image's nodata value the variable's _FillValue. */
    void setFillValue(const netCDF::NcVar& var);
    /** Extends the coordinates of unlimited dimensions that the IO region reaches beyond. */
    void growUnlimitedDimensions(const netCDF::NcGroup& group, const netCDF::NcVar& var);
    /** Which ITK axes of a variable are stored against the reported geometry; an axis
     *  without coordinates takes the entry of \a fallback. */
    std::vector<bool> storedReversed(const netCDF::NcGroup& group, const netCDF::NcVar& var,
                                     const std::vector<bool>& fallback) const;

    bool m_bCanRead;
    bool m_bCanWrite;
    bool m_ImageUpdateMode;
    itk::ImageIORegion m_ForcedLPR;
    bool m_UseForcedLPR;
    bool m_bWasWriteCalled;
    bool m_bImageInfoNeedsToBeWritten;
    std::vector<itk::SmartPointer<AttributeTable>> m_vecRAT;
    std::vector<double> m_UpperLeftCorner;
    std::string m_FileContainerName;
    std::vector<std::string> m_GroupNames;
    // Group ids are only valid while the file stays open, so the group is kept by path.
    std::string m_ImageGroupPath;
    std::string m_NcVarName;
    std::string m_OverviewContainerName;
    netCDF::NcType::ncType m_ncType;
    int m_CompressionLevel;
    bool m_RGBMode;
    int m_ZSliceIdx;
    int m_NbOverviews;
    int m_OverviewIdx;
    std::vector<std::vector<unsigned int>> m_OvvSize;
    // numbers may have gaps (v_ovv_1, v_ovv_3), so each level keeps its variable's name
    std::vector<std::string> m_OvvVarNames;
    std::vector<std::vector<bool>> m_OvvReversed;
    std::vector<std::vector<double>> m_CoordMinMax;
    std::vector<unsigned int> m_LPRDimensions;
    std::vector<std::string> m_DimensionNames;
    std::vector<double> m_LPRSpacing;
    std::vector<double> m_LPROrigin;
    std::vector<bool> m_Reversed;
    // the last error logged, with the library's reason; Read names it when it cannot read
    std::string m_LastError;
    bool m_bImageSpecParsed;
    bool m_ImgInfoHasBeenRead;
};

} // namespace otb

#endif
