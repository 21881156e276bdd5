#ifndef nmValueExtraction_h
#define nmValueExtraction_h

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"

namespace otb
{

/** The attribute value extractor (otbRATValExtractor) apart from the pixel type: the slots,
 *  binding a table and its column, the threads' connections and the column cache, compiled once
 *  for the extractor's instances of every type. The filter keeps its members and hands them over
 *  as an ExtractorState. */
namespace valueextraction
{

typedef std::map<int, std::map<long long, double>> DblCache;
typedef std::map<int, std::map<long long, long long>> LLongCache;

/** The members of an extractor that the code below reads and changes. */
struct ExtractorState
{
    const std::string& expression;
    bool& useTableColumnCache;
    std::vector<DblCache>& dblCache;
    std::vector<LLongCache>& llongCache;
    std::vector<std::vector<AttributeTable::Pointer>>& tables;
    std::vector<std::vector<int>>& columns;
    std::vector<std::vector<AttributeTable::TableColumnType>>& types;
};

/** Gives the lists of \a threads threads and the column lists \a count slots. */
void EnsureSlots(const ExtractorState& s, unsigned int threads, std::size_t count);

/** Binds \a table and its column to extract (the expression, else the first of \a names) to slot
 *  \a idx, with a connection of its own for every further thread of \a filter. */
void BindTable(const itk::ProcessObject& filter, const ExtractorState& s, unsigned int idx,
               const AttributeTable::Pointer& table, const std::vector<std::string>& names);

/** Loads the keys and values of slot \a idx's column; a table not in SQLite, or a failed query,
 *  switches the cache off. */
void CacheTableColumns(const ExtractorState& s, int idx);

/** Forgets every table, connection and cache. */
void Forget(const ExtractorState& s);

/** Before a run of \a filter: refuses a run without a table for input 0, gives threads added since
 *  binding their connections, and points \a intCache or \a dblCache at slot 0's cache (both null
 *  without one). */
void StartRun(const itk::ProcessObject& filter, const ExtractorState& s,
              const std::map<long long, long long>*& intCache, const std::map<long long, double>*& dblCache);

} // namespace valueextraction
} // namespace otb

#endif
