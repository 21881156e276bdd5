#ifndef otbRATValExtractor_h
#define otbRATValExtractor_h

#include <map>
#include <string>
#include <vector>

#include "itkInPlaceImageFilter.h"
#include "nmValueExtraction.h"
#include "otbAttributeTable.h"

namespace otb
{

/** \brief Replaces every pixel value by the value that one column of an attribute table holds
 *  in the row whose key (the row-id column's value) equals the pixel value.
 *
 * Only input slot 0 is extracted. With the column cache on when the table is bound, the keys
 * and values of the whole column are read in one query, and a key without a row gives 0;
 * otherwise each thread reads through a connection of its own (SQLite) or the table itself
 * (in memory), and a key without a row gives the table's nodata value. Values are converted to
 * the pixel type: integer values keep their low-order bits, real values are truncated toward
 * zero and saturate at the type's range.
 *
 * What does not depend on the pixel type (slots, binding, connections, cache) is compiled once
 * (nmValueExtraction); the template keeps the pixel loop.
 */
template <class TImage>
class ITK_EXPORT RATValExtractor : public itk::InPlaceImageFilter<TImage>
{
public:
    typedef RATValExtractor Self;
    typedef itk::InPlaceImageFilter<TImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(RATValExtractor, InPlaceImageFilter);

    typedef TImage ImageType;
    typedef typename ImageType::PixelType PixelType;
    typedef typename ImageType::RegionType ImageRegionType;

    /** Makes \a image input \a idx and drops the inputs above it. */
    void SetNthInput(unsigned int idx, const ImageType* image);
    /** The name of the column to extract; without one the first name given with the table. */
    void SetExpression(const std::string& name);

    virtual void SetUseTableColumnCache(bool useCache);
    virtual bool GetUseTableColumnCache() const { return m_UseTableColumnCache; }
    virtual void UseTableColumnCacheOn() { SetUseTableColumnCache(true); }
    virtual void UseTableColumnCacheOff() { SetUseTableColumnCache(false); }

    /** Binds \a table and its column to extract (the expression, else the first of \a names)
     *  to slot \a idx, with the threads' connections and, with the cache on, the cache. */
    void SetNthAttributeTable(unsigned int idx, AttributeTable::Pointer table, std::vector<std::string> names);
    /** Loads the keys and values of slot \a idx's column; a table not in SQLite, or a failed
     *  query, switches the cache off. */
    void CacheTableColumns(int idx);

    /** Forgets every table, connection and cache. */
    void ResetPipeline() override;

    RATValExtractor(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    RATValExtractor();
    ~RATValExtractor() override = default;

    void PrintSelf(std::ostream& os, itk::Indent indent) const override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const ImageRegionType& region, itk::ThreadIdType threadId) override;

private:
    /** The members that the type-independent code works on. */
    valueextraction::ExtractorState State();

    std::string m_Expression;
    bool m_UseTableColumnCache;
    std::vector<valueextraction::DblCache> m_TableColumnDblCache;
    std::vector<valueextraction::LLongCache> m_TableColumnLLongCache;
    std::vector<std::vector<AttributeTable::Pointer>> m_VRAT;
    std::vector<std::vector<int>> m_VTabAttr;
    std::vector<std::vector<AttributeTable::TableColumnType>> m_VAttrTypes;
    /** Slot 0's cache during a run, or null. */
    const std::map<long long, long long>* m_IntCache;
    const std::map<long long, double>* m_DblCache;
};

} // namespace otb

#endif
