#ifndef otbGDALRATImageIO_h
#define otbGDALRATImageIO_h

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gdal.h"
#include "itkImageIORegion.h"
#include "itkNMLogEvent.h"
#include "otbAttributeTable.h"
#include "otbImageIOBase.h"

class GDALDataset;
class GDALRasterAttributeTable;
class GDALRasterBand;
class GDALRATImageIORAT;

namespace otb
{

/** \brief Reads and writes images through GDAL together with the raster attribute tables of
 *  their bands, a selectable overview level and overview building.
 *
 * The driver is chosen by the file name's extension and files are only ever opened by that
 * driver. Tables are read into memory or into a table database ("ovd") beside the image and
 * written back as the bands' GDAL attribute tables. Drivers that can create files are written
 * region by region; others get the whole image through one CreateCopy. Failures of GDAL end
 * in an itk::ExceptionObject carrying GDAL's message; messages go out as itk::NMLogEvent.
 */
class GDALRATImageIO : public otb::ImageIOBase
{
public:
    typedef GDALRATImageIO Self;
    typedef otb::ImageIOBase Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(GDALRATImageIO, otb::ImageIOBase);

    /** The class's context name for debug logging: "GDALRATImageIO". */
    static const std::string ctx;

    // --- the base's image IO interface
    unsigned int GetOverviewsCount() override { return 0; }
    std::vector<std::string> GetOverviewsInfo() override { return std::vector<std::string>(); }
    void SetOutputImagePixelType(bool, bool) override {}

    bool CanReadFile(const char* fileName) override;
    bool CanStreamRead() override { return true; }
    void ReadImageInformation() override;
    void Read(void* buffer) override;

    bool CanWriteFile(const char* fileName) override;
    /** Why the last CanWriteFile answered false: a text that follows "cannot write <file>: ". */
    std::string GetWriteRefusal() const { return m_WriteRefusal; }
    bool CanStreamWrite() override;
    /** Refuses an image that a two-dimensional file cannot take whole; the file itself is
     *  set up by the first Write. */
    void WriteImageInformation() override;
    void Write(const void* buffer) override;

    // --- settings
    itkSetMacro(CompressionLevel, int);
    itkGetMacro(CompressionLevel, int);
    itkSetMacro(IsComplex, bool);
    itkGetMacro(IsComplex, bool);
    itkSetMacro(IsVectorImage, bool);
    itkGetMacro(IsVectorImage, bool);
    itkSetMacro(DatasetNumber, unsigned int);
    itkGetMacro(DatasetNumber, unsigned int);
    itkSetMacro(RATSupport, bool);
    itkGetMacro(RATSupport, bool);
    itkSetMacro(DbRATReadOnly, bool);
    itkGetMacro(DbRATReadOnly, bool);
    itkSetMacro(RGBMode, bool);
    itkGetMacro(RGBMode, bool);
    itkSetMacro(ImageUpdateMode, bool);
    itkGetMacro(ImageUpdateMode, bool);
    itkGetMacro(NbOverviews, int);
    itkGetMacro(OverviewIdx, int);
    virtual AttributeTable::TableType GetRATType() const { return m_RATType; }
    virtual void SetRATType(AttributeTable::TableType type);

    /** Does nothing: images are two-dimensional. */
    virtual void ReadVolume(void*) {}
    /** The band's attribute table (band counted from 1) as a table of the RAT type; null when
     *  the band has none. */
    virtual AttributeTable::Pointer ReadRAT(unsigned int band);

    void SetBandMap(const std::vector<int>& bandMap) { m_BandMap = bandMap; }
    std::vector<int> GetBandMap() const { return m_BandMap; }
    int GetTotalNumberOfBands() const { return m_NbBands; }
    std::vector<double> GetUpperLeftCorner() const { return m_UpperLeftCorner; }
    /** Columns and rows of the full-resolution grid. */
    unsigned int* getLPR() { return m_LPRDimensions; }

    /** Selects overview level \a idx (-1: full resolution) when it exists. */
    void SetOverviewIdx(int idx);
    /** {columns, rows} of overview level \a idx; empty for a level that does not exist. */
    std::vector<unsigned int> GetOverviewSize(int idx) const;

    /** Writes \a table as the attribute table of \a band; false when nothing was written. */
    bool WriteRAT(AttributeTable::Pointer table, unsigned int band);
    /** Keeps \a table for \a band (from 1); update-mode writes store it after every region. */
    void setRasterAttributeTable(AttributeTable* table, int band);
    void SetForcedLPR(const itk::ImageIORegion& region);
    /** Rows of one row of blocks of the file that Write creates, once the pixel type and the
     *  components are set and CanStreamWrite has been asked; 0 when the file is not made of
     *  blocks known in advance (other drivers, update mode). */
    unsigned int GetWriteBlockRows() const;
    /** Builds the file's overview levels with GDAL's resampling method \a resampling;
     *  "NONE" builds none. A level that cannot be stored (a full disk) raises. */
    void BuildOverviews(const std::string& resampling);
    void CloseDataset();
    /** Closes the dataset after writing; raises when GDAL failed to close it or when any write
     *  into the file since it was created (pixels, table, levels) could not be stored. */
    void FinishWriting();

    bool GDALPixelTypeIsComplex() const;

    /** Whether the GDAL format of \a fileName (by its extension) keeps band attribute tables
     *  only in GDAL's auxiliary ".aux.xml" file beside the image, as GeoTIFF does; ERDAS
     *  Imagine and KEA keep them inside the file. */
    static bool KeepsTablesOutside(const std::string& fileName);

protected:
    GDALRATImageIO();
    ~GDALRATImageIO() override;

    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    void updateOverviewInfo();

    AttributeTable::Pointer InternalReadRAMRAT(unsigned int band);
    AttributeTable::Pointer InternalReadSQLiteRAT(unsigned int band);
    bool InternalWriteRAMRAT(AttributeTable::Pointer table, unsigned int band);
    bool InternalWriteSQLiteRAT(AttributeTable::Pointer table, unsigned int band);

    std::vector<double> m_UpperLeftCorner;
    int m_NbBands;
    std::vector<int> m_BandMap;
    bool m_RGBMode;
    int m_NbOverviews;
    std::vector<std::vector<unsigned int>> m_OvvSize;
    int m_OverviewIdx;
    unsigned int m_LPRDimensions[2];
    double m_LPRSpacing[2];
    int m_CompressionLevel;
    bool m_IsIndexed;
    unsigned int m_DatasetNumber;
    bool m_RATSupport;
    bool m_DbRATReadOnly;
    AttributeTable::TableType m_RATType;
    std::vector<AttributeTable::Pointer> m_vecRAT;
    bool m_ImageUpdateMode;
    itk::ImageIORegion m_ForcedLPR;
    bool m_UseForcedLPR;
    bool m_ImgInfoHasBeenRead;

private:
    GDALRATImageIO(const Self&) = delete;
    void operator=(const Self&) = delete;

    /** Closes the dataset an owner holds when the owner goes. */
    struct DatasetCloser
    {
        void operator()(GDALDataset* ds) const;
    };
    typedef std::unique_ptr<GDALDataset, DatasetCloser> DatasetPointer;

    /** Opens the file name with the driver its extension selects, and with no other. */
    DatasetPointer OpenDataset(bool update) const;
    /** Opens m_Dataset when it is closed; true when this call opened it. */
    bool EnsureDataset(bool update);
    /** Sets the description of \a e to \a msg followed by GDAL's last error message. */
    [[noreturn]] void ThrowGDALError(const std::string& msg) const;
    /** Raises \a msg followed by the reason when a write into the file failed, which some
     *  drivers do not report themselves. */
    void ThrowOnFailedWrite(const std::string& msg) const;
    void NMLog(const std::string& msg, itk::NMLogEvent::LogEventType type);
    /** Writes \a msg and a line end to standard output, and raises it as a debug log event. */
    void PrintNote(const std::string& msg);

    /** The GDAL driver of each file name extension (lower case, without the dot). */
    static const std::map<std::string, std::string>& DriversByExtension();
    static std::string FilenameToGdalDriverShortName(const std::string& fileName);
    /** Whether files of \a driver keep band attribute tables inside themselves. */
    static bool KeepsTablesInside(const std::string& driver);
    std::string GetGdalWriteImageFileName(const std::string& driverName, const std::string& fileName) const;
    bool GDALInfoReportCorner(const char* label, double x, double y, double& geoX, double& geoY) const;
    void ReadOverviewSizes();
    void LevelSpacing(int idx, double& sx, double& sy) const;
    /** The file's bands that Read delivers, in component order. */
    std::vector<int> BandsToRead() const;
    /** The file's bands that Write fills, in component order. */
    std::vector<int> BandsToWrite() const;
    /** Sets the nodata values of the image's metadata on the written bands. */
    void WriteNoData();
    void ReadPalette(GDALRasterBand* band, int columns, int lines, int xoff, int yoff, int xsize,
                     int ysize, void* buffer);

    void SetUpOutput(const void* buffer);
    void OpenForUpdate();
    void SetThematic(GDALDataset* ds) const;
    void WriteGeoReferencing();
    DatasetPointer CreateCopy();
    /** The band's GDAL table of the open dataset when it has rows and columns, else null. */
    GDALRasterAttributeTable* FilledRAT(unsigned int band) const;
    /** The table database beside the image: its name without the last extension and ".ovd". */
    std::string RATDatabaseName() const;
    /** Whether database \a db holds the table of \a band; \a table receives it when it opens. */
    bool ReadCachedRAT(const std::string& db, unsigned int band, AttributeTable::Pointer& table);

    struct RATColumns;
    /** Writes \a columns as the default attribute table of \a band. */
    bool WriteRATColumns(const RATColumns& columns, unsigned int band);
    /** Whether the open dataset can keep a band attribute table; warns when it cannot. */
    bool CanKeepRAT(unsigned int band);
    /** Whether the columns of \a table differ from those of the GDAL table of \a band (from 1)
     *  in number or, at any index, in name (case counts); false when the image does not open
     *  or the band has no table. */
    bool TableStructureChanged(AttributeTable::Pointer table, unsigned int band);
    /** The pixels of a band of the open dataset, which bound the rows of its tables that stand
     *  for pixel values without a record; 0 when no dataset is open. */
    unsigned long long ImagePixels() const;

    DatasetPointer m_Dataset;
    GDALDataType m_GDALComponentType;
    int m_BytePerPixel;
    bool m_CreatedNotWritten;
    bool m_FlagWriteImageInformation;
    bool m_CanStreamWrite;
    bool m_IsComplex;
    bool m_IsVectorImage;
    std::string m_WriteRefusal;

    // the table tests compare tables with the images' own through the structure test
    friend class ::GDALRATImageIORAT;
};

} // namespace otb

#endif
