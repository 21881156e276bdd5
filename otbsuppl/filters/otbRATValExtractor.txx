#ifndef otbRATValExtractor_txx
#define otbRATValExtractor_txx

#include "otbRATValExtractor.h"

#include <algorithm>
#include <limits>

#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIterator.h"
#include "itkProgressReporter.h"
#include "nmValueConversion.h"
#include "otbSQLiteTable.h"

namespace otb
{

template <class TImage>
RATValExtractor<TImage>::RATValExtractor()
    : m_UseTableColumnCache(false), m_IntCache(nullptr), m_DblCache(nullptr)
{
    this->InPlaceOff();
    this->SetNumberOfRequiredInputs(1);
    m_VRAT.resize(this->GetNumberOfThreads());
}

template <class TImage>
void RATValExtractor<TImage>::EnsureSlots(std::size_t count)
{
    // one list per thread of the current count: a connection per thread costs an open
    m_VRAT.resize(std::max(1u, this->GetNumberOfThreads()));
    for (auto& list : m_VRAT)
    {
        if (list.size() < count)
        {
            list.resize(count);
        }
    }
    if (m_VTabAttr.size() < count)
    {
        m_VTabAttr.resize(count);
        m_VAttrTypes.resize(count);
    }
}

template <class TImage>
void RATValExtractor<TImage>::SetNthInput(unsigned int idx, const ImageType* image)
{
    this->itk::ProcessObject::SetNthInput(idx, const_cast<ImageType*>(image));
    while (this->GetNumberOfIndexedInputs() > idx + 1)
    {
        this->RemoveInput(this->GetNumberOfIndexedInputs() - 1);
    }
    EnsureSlots(idx + 1);
    this->Modified();
}

template <class TImage>
void RATValExtractor<TImage>::SetExpression(const std::string& name)
{
    m_Expression = name;
    this->Modified();
}

template <class TImage>
void RATValExtractor<TImage>::SetUseTableColumnCache(bool useCache)
{
    if (useCache != m_UseTableColumnCache)
    {
        m_UseTableColumnCache = useCache;
        this->Modified();
    }
}

template <class TImage>
AttributeTable::Pointer RATValExtractor<TImage>::ThreadTable(AttributeTable* table)
{
    auto* sqlite = dynamic_cast<SQLiteTable*>(table);
    if (sqlite == nullptr)
    {
        return table;
    }
    // the same table by its name, whatever the name is; read-only, so nothing can be created
    SQLiteTable::Pointer own = SQLiteTable::New();
    own->SetUseSharedCache(false);
    own->SetOpenReadOnly(true);
    own->SetDbFileName(sqlite->GetDbFileName());
    if (!own->openConnection() || !own->SetTableName(sqlite->GetTableName()) || !own->PopulateTableAdmin())
    {
        const std::string msg = own->getLastLogMsg().empty() ? "table '" + sqlite->GetTableName() + "' not found"
                                                             : own->getLastLogMsg();
        itkExceptionMacro(<< "Failed creating table connection for thread: " << msg);
    }
    return own.GetPointer();
}

template <class TImage>
void RATValExtractor<TImage>::SetNthAttributeTable(unsigned int idx, AttributeTable::Pointer table,
                                                   std::vector<std::string> names)
{
    if (table.IsNull())
    {
        itkExceptionMacro(<< "No attribute table given for input " << idx << "!");
    }
    auto* sqlite = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (sqlite != nullptr && sqlite->GetDbConnection() == nullptr)
    {
        const std::string file = sqlite->GetDbFileName();
        if (!sqlite->openConnection() || !sqlite->PopulateTableAdmin())
        {
            itkExceptionMacro(<< "Failed connecting to " << file << ": " << sqlite->getLastLogMsg());
        }
    }
    const std::string name = !m_Expression.empty() ? m_Expression : (!names.empty() ? names.front() : "");
    const int col = table->ColumnExists(name);
    if (col < 0)
    {
        itkExceptionMacro(<< "Please provide the column to be extracted as 'MapExpression' or 'Attribute Names'!");
    }
    const AttributeTable::TableColumnType type = table->GetColumnType(col);
    if (type == AttributeTable::ATTYPE_STRING)
    {
        itkExceptionMacro(<< "Don't support extraction of STRING values!");
    }

    EnsureSlots(idx + 1);
    m_VRAT[0][idx] = table;
    for (std::size_t t = 1; t < m_VRAT.size(); ++t)
    {
        m_VRAT[t][idx] = ThreadTable(table);
    }
    m_VTabAttr[idx] = {col};
    m_VAttrTypes[idx] = {type};
    if (m_UseTableColumnCache)
    {
        CacheTableColumns(static_cast<int>(idx));
    }
    this->Modified();
}

template <class TImage>
void RATValExtractor<TImage>::CacheTableColumns(int idx)
{
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_VRAT[0].size() || m_VRAT[0][idx].IsNull())
    {
        return;
    }
    auto* sqlite = dynamic_cast<SQLiteTable*>(m_VRAT[0][idx].GetPointer());
    if (sqlite == nullptr)
    {
        m_UseTableColumnCache = false;
        m_TableColumnDblCache.clear();
        m_TableColumnLLongCache.clear();
        return;
    }
    std::vector<std::string> names = {sqlite->GetPrimaryKey()};
    for (const int col : m_VTabAttr[idx])
    {
        if (sqlite->GetColumnName(col) != names.front())
        {
            names.push_back(sqlite->GetColumnName(col));
        }
    }
    if (m_VAttrTypes[idx].front() == AttributeTable::ATTYPE_INT)
    {
        std::map<int, std::map<long long, long long>> cache;
        for (const int col : m_VTabAttr[idx])
        {
            cache[col];
        }
        if (sqlite->GreedyNumericFetch(names, cache))
        {
            m_TableColumnLLongCache.push_back(std::move(cache));
            return;
        }
        m_TableColumnLLongCache.clear();
    }
    else
    {
        std::map<int, std::map<long long, double>> cache;
        for (const int col : m_VTabAttr[idx])
        {
            cache[col];
        }
        if (sqlite->GreedyNumericFetch(names, cache))
        {
            m_TableColumnDblCache.push_back(std::move(cache));
            return;
        }
        m_TableColumnDblCache.clear();
    }
    m_UseTableColumnCache = false;
}

template <class TImage>
void RATValExtractor<TImage>::ResetPipeline()
{
    m_TableColumnDblCache.clear();
    m_TableColumnLLongCache.clear();
    m_VTabAttr.clear();
    m_VAttrTypes.clear();
    m_VRAT.clear();
    m_IntCache = nullptr;
    m_DblCache = nullptr;
    Superclass::ResetPipeline();
}

template <class TImage>
void RATValExtractor<TImage>::BeforeThreadedGenerateData()
{
    if (m_VTabAttr.empty() || m_VTabAttr[0].empty() || m_VRAT.empty() || m_VRAT[0].empty() ||
        m_VRAT[0][0].IsNull())
    {
        itkExceptionMacro(<< "No attribute table has been given for input 0!");
    }
    // a thread count raised after binding still gets a connection per thread
    EnsureSlots(m_VTabAttr.size());
    for (std::size_t t = 1; t < m_VRAT.size(); ++t)
    {
        if (m_VRAT[t][0].IsNull())
        {
            m_VRAT[t][0] = ThreadTable(m_VRAT[0][0]);
        }
    }
    const int col = m_VTabAttr[0].front();
    m_IntCache = nullptr;
    m_DblCache = nullptr;
    if (m_UseTableColumnCache)
    {
        if (m_VAttrTypes[0].front() == AttributeTable::ATTYPE_INT && !m_TableColumnLLongCache.empty())
        {
            m_IntCache = &m_TableColumnLLongCache.front()[col];
        }
        else if (m_VAttrTypes[0].front() == AttributeTable::ATTYPE_DOUBLE && !m_TableColumnDblCache.empty())
        {
            m_DblCache = &m_TableColumnDblCache.front()[col];
        }
    }
}

template <class TImage>
void RATValExtractor<TImage>::ThreadedGenerateData(const ImageRegionType& region, itk::ThreadIdType threadId)
{
    itk::ProgressReporter progress(this, threadId, region.GetNumberOfPixels(), 100);
    const int col = m_VTabAttr[0].front();
    const bool intColumn = m_VAttrTypes[0].front() == AttributeTable::ATTYPE_INT;
    AttributeTable* table = m_VRAT[threadId][0].GetPointer();

    itk::ImageRegionConstIterator<ImageType> inIt(this->GetInput(0), region);
    itk::ImageRegionIterator<ImageType> outIt(this->GetOutput(), region);
    // runs of equal keys need one search
    bool haveLast = false;
    long long lastKey = 0;
    PixelType lastValue = PixelType(0);
    for (; !inIt.IsAtEnd(); ++inIt, ++outIt)
    {
        long long key = 0;
        const bool valid = NMValueToKey(inIt.Get(), key);
        if (!haveLast || !valid || key != lastKey)
        {
            if (m_IntCache != nullptr || m_DblCache != nullptr)
            {
                if (m_IntCache != nullptr)
                {
                    const auto it = valid ? m_IntCache->find(key) : m_IntCache->end();
                    lastValue = NMIntegerToPixel<PixelType>(it != m_IntCache->end() ? it->second : 0);
                }
                else
                {
                    const auto it = valid ? m_DblCache->find(key) : m_DblCache->end();
                    lastValue = NMRealToPixel<PixelType>(it != m_DblCache->end() ? it->second : 0.0);
                }
            }
            else if (intColumn)
            {
                lastValue = NMIntegerToPixel<PixelType>(valid ? table->GetIntValue(col, key) : table->GetIntNodata());
            }
            else
            {
                lastValue = NMRealToPixel<PixelType>(valid ? table->GetDblValue(col, key) : table->GetDblNodata());
            }
            haveLast = valid;
            lastKey = key;
        }
        outIt.Set(lastValue);
        progress.CompletedPixel();
    }
}

template <class TImage>
void RATValExtractor<TImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Expression: " << m_Expression << std::endl;
    os << indent << "Computed values follow:" << std::endl;
    os << indent << "UnderflowCount: " << 0 << std::endl;
    os << indent << "OverflowCount: " << 0 << std::endl;
    os << indent << "itk::NumericTraits<PixelType>::NonpositiveMin()  :  " << std::numeric_limits<PixelType>::lowest()
       << std::endl;
    os << indent << "itk::NumericTraits<PixelType>::max()  :             " << std::numeric_limits<PixelType>::max()
       << std::endl;
}

} // namespace otb

#endif
