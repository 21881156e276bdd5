#ifndef otbImage2TableFilter_h
#define otbImage2TableFilter_h

#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

class NetCDFIO;

/** \brief Passes its input image through unchanged and writes one row per pixel into a table
 *  of an SQLite database: the pixel value, the pixel's index along chosen dimensions and the
 *  values of auxiliary variables of the image's NetCDF file at that pixel; in update mode it
 *  updates the rows that the index columns select instead.
 *
 * A run spans all regions the pipeline asks for until every pixel of the output's largest
 * possible region is written; a pixel asked for again (overlapping or repeated requests) is
 * written only once. Each region is written in one transaction through one prepared statement,
 * and each auxiliary variable is read once per region as one block. Every failure is logged
 * and then ends the update with an exception; the rows of earlier regions stay.
 */
template <class TInputImage>
class ITK_EXPORT Image2TableFilter : public itk::ImageToImageFilter<TInputImage, TInputImage>
{
public:
    typedef Image2TableFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TInputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(Image2TableFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef typename InputImageType::PixelType PixelType;
    typedef typename InputImageType::RegionType RegionType;
    itkStaticConstMacro(Dimension, unsigned int, TInputImage::ImageDimension);

    itkGetMacro(TableFileName, std::string);
    itkGetMacro(TableName, std::string);
    itkGetMacro(ImageVarName, std::string);
    itkGetMacro(NcImageContainer, std::string);
    itkGetMacro(NcGroupName, std::string);
    std::vector<std::string> GetDimVarNames() const { return m_DimVarNames; }
    std::vector<std::string> GetAuxVarNames() const { return m_AuxVarNames; }
    itkSetMacro(TableFileName, std::string);
    itkSetMacro(TableName, std::string);
    itkSetMacro(ImageVarName, std::string);
    itkSetMacro(NcImageContainer, std::string);
    itkSetMacro(NcGroupName, std::string);
    /** 0 inserts one row per pixel, any other value updates the rows the index columns select. */
    itkSetMacro(UpdateMode, int);

    /** Index and size of the output's largest possible region; each is used only with one
     *  entry per dimension. */
    void SetStartIndex(const std::vector<int>& index) { m_StartIndex = index; }
    void SetSize(const std::vector<int>& size) { m_Size = size; }
    /** Entry i names image dimension i's column ("<name>_id"); an empty entry gives none. */
    void SetDimVarNames(const std::vector<std::string>& names) { m_DimVarNames = names; }
    void SetAuxVarNames(const std::vector<std::string>& names) { m_AuxVarNames = names; }

    /** Writes into the SQLite table \a table (its database and TableName) instead of
     *  TableFileName; anything else is refused with a warning event. */
    void setRAT(unsigned int idx, AttributeTable::Pointer table);
    AttributeTable::Pointer getRAT(unsigned int idx) const;

    /** Ends the run (the table is closed and released) before ITK's own reset. */
    void ResetPipeline() override;

    Image2TableFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    Image2TableFilter() = default;
    ~Image2TableFilter() override;

    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void GenerateData() override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    /** Creates or checks the table and builds the run's columns; false after logging. */
    bool PrepTable();

private:
    void log(const std::string& msg, itk::NMLogEvent::LogEventType type);
    /** Logs \a msg as an error, ends the run and throws it, with the table's name. */
    [[noreturn]] void fail(const std::string& msg);
    std::string ncImageSpec() const;
    /** The NetCDF IO of the image variable; null after logging when it cannot be read. */
    itk::SmartPointer<NetCDFIO> openNetCDF();
    /** Reads each auxiliary variable's block of \a region; false after logging. */
    bool readAuxBlocks(const RegionType& region);
    /** Drops the table's own non-unique indexes, inside the open transaction, when it holds no more
     *  than four times \a newRows rows, and answers their creation statements for \c restoreIndexes. */
    std::vector<std::string> suspendIndexes(std::size_t newRows);
    /** Creates the indexes that \c suspendIndexes dropped, over the rows written since; false at the
     *  first that fails, with the table's last message. */
    bool restoreIndexes(const std::vector<std::string>& creations);
    /** Creates the indexes dropped for the whole run, if any, and forgets them first, whether
     *  they can be made or not. */
    void restoreRunIndexes();
    bool transactionOpen() const;
    /** Rolls back the open transaction, if any; the table's last message stays. */
    void rollBack();
    /** Commits the region's rows (when a transaction was \a begun for them) with the indexes
     *  dropped for them made again, and for the run's last region the run's; when either fails
     *  the transaction is rolled back, which takes the region's rows and keeps the indexes. False
     *  after a failure, with the table's last message. */
    bool endRegion(bool begun, const std::vector<std::string>& suspended, bool lastRegion);
    /** Rolls back an open transaction and makes the run's dropped indexes again. */
    void settleTable();
    void endRun();

    int m_UpdateMode = 0;
    std::string m_TableFileName;
    std::string m_TableName;
    std::string m_ImageVarName;
    std::vector<int> m_StartIndex;
    std::vector<int> m_Size;
    std::string m_NcImageContainer;
    std::string m_NcGroupName;
    std::vector<std::string> m_DimVarNames;
    std::vector<std::string> m_AuxVarNames;

    // the run's working state, built on its first region
    std::vector<std::string> m_ColNames;
    std::vector<AttributeTable::ColumnValue> m_ColValues;
    std::vector<int> m_DimColDimId;
    std::vector<std::string> m_KeyColNames;
    std::vector<AttributeTable::ColumnValue> m_KeyColValues;
    std::vector<int> m_KeyColDimId;
    std::vector<int> m_AuxIsInteger;
    std::vector<std::vector<int>> m_AuxVarDimMap;
    // per auxiliary variable the current region's values, 8 bytes each (long long or double)
    std::vector<std::vector<long long>> m_AuxBuffer;
    SQLiteTable::Pointer m_Tab;
    std::vector<SQLiteTable::Pointer> m_vRAT;
    // pixels of the output's largest possible region already written in this run
    std::vector<bool> m_Written;
    RegionType m_OutputRegion;
    RegionType m_RunRegion;
    std::size_t m_NumPixel = 0;
    std::size_t m_PixelCounter = 0;
    // a table this run created keeps its indexes dropped until the run's last region; these are
    // their creation statements
    bool m_RunCreatedTable = false;
    std::vector<std::string> m_RunSuspendedIndexes;
};

} // namespace otb

#endif
