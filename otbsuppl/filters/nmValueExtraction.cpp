/*
 * Binds attribute tables to the inputs of a value extraction and prepares them for reading by
 * several threads. BindTable fills an input's slot with the table, its column and type, and one
 * table per thread; CacheTableColumns can then load the column into memory, and StartRun completes
 * the thread tables and hands out the cache of input 0. All of them work on the shared
 * ExtractorState, which Forget empties.
 */
#include "nmValueExtraction.h"

#include <algorithm>

#include "nmCombinationCoding.h"
#include "otbSQLiteTable.h"

namespace otb
{
namespace valueextraction
{

namespace
{

using combination::Fail;

/** The table a further thread reads \a table through: for SQLite a read-only connection of its
 *  own to the same table; an in-memory table itself. */
AttributeTable::Pointer ThreadTable(const itk::Object& filter, AttributeTable* table)
{
    // A table that is not SQLite is returned as it is, so all threads then read the same object.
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
        // A lookup can fail without leaving a log message, so the text names the table in that
        // case.
        const std::string msg = own->getLastLogMsg().empty() ? "table '" + sqlite->GetTableName() + "' not found"
                                                             : own->getLastLogMsg();
        Fail(filter, "Failed creating table connection for thread: " + msg);
    }
    return own.GetPointer();
}

/** Fills \a cache with the keys and values of the slot's columns \a columns of \a sqlite. */
template <class TCache>
bool Fetch(SQLiteTable* sqlite, const std::vector<std::string>& names, const std::vector<int>& columns, TCache& cache)
{
    // Indexing creates an empty entry for each wanted column, under the column index that StartRun
    // later looks up.
    for (const int col : columns)
    {
        cache[col];
    }
    return sqlite->GreedyNumericFetch(names, cache);
}

} // namespace

// At least one list is kept, so tables[0] exists afterwards. Slots only grow, with null tables and
// empty column lists, while a lower thread count drops the lists of the surplus threads.
void EnsureSlots(const ExtractorState& s, unsigned int threads, std::size_t count)
{
    // one list per thread of the current count: a connection per thread costs an open
    s.tables.resize(std::max(1u, threads));
    for (auto& list : s.tables)
    {
        if (list.size() < count)
        {
            list.resize(count);
        }
    }
    if (s.columns.size() < count)
    {
        s.columns.resize(count);
        s.types.resize(count);
    }
}

// The table and column checks come before the first write to the state, so a refusal there leaves
// earlier bindings as they were. The expression wins over the names, of which only the first is
// used.
void BindTable(const itk::ProcessObject& filter, const ExtractorState& s, unsigned int idx,
               const AttributeTable::Pointer& table, const std::vector<std::string>& names)
{
    if (table.IsNull())
    {
        Fail(filter, "No attribute table given for input " + std::to_string(idx) + "!");
    }
    auto* sqlite = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (sqlite != nullptr && sqlite->GetDbConnection() == nullptr)
    {
        const std::string file = sqlite->GetDbFileName();
        if (!sqlite->openConnection() || !sqlite->PopulateTableAdmin())
        {
            Fail(filter, "Failed connecting to " + file + ": " + sqlite->getLastLogMsg());
        }
    }
    const std::string name = !s.expression.empty() ? s.expression : (!names.empty() ? names.front() : "");
    const int col = table->ColumnExists(name);
    if (col < 0)
    {
        Fail(filter, "Please provide the column to be extracted as 'MapExpression' or 'Attribute Names'!");
    }
    const AttributeTable::TableColumnType type = table->GetColumnType(col);
    if (type == AttributeTable::ATTYPE_STRING)
    {
        Fail(filter, "Don't support extraction of STRING values!");
    }

    // List 0 keeps the caller's own table; the lists from 1 on get what ThreadTable returns. The
    // slot must exist before either is stored.
    EnsureSlots(s, filter.GetNumberOfThreads(), idx + 1);
    s.tables[0][idx] = table;
    for (std::size_t t = 1; t < s.tables.size(); ++t)
    {
        s.tables[t][idx] = ThreadTable(filter, table);
    }
    s.columns[idx] = {col};
    s.types[idx] = {type};
}

// The state needs its first table list, so BindTable or EnsureSlots has to come first. An unbound
// slot is skipped without an error.
void CacheTableColumns(const ExtractorState& s, int idx)
{
    if (idx < 0 || static_cast<std::size_t>(idx) >= s.tables[0].size() || s.tables[0][idx].IsNull())
    {
        return;
    }
    auto* sqlite = dynamic_cast<SQLiteTable*>(s.tables[0][idx].GetPointer());
    if (sqlite == nullptr)
    {
        // The switch holds for all inputs: one table that cannot be cached drops the caches of the
        // others too.
        s.useTableColumnCache = false;
        s.dblCache.clear();
        s.llongCache.clear();
        return;
    }
    // The primary key leads the list, and a wanted column that is the key itself is not added
    // again: key "id" with column "v" gives {id, v}, with column "id" just {id}.
    std::vector<std::string> names = {sqlite->GetPrimaryKey()};
    for (const int col : s.columns[idx])
    {
        if (sqlite->GetColumnName(col) != names.front())
        {
            names.push_back(sqlite->GetColumnName(col));
        }
    }
    // Integers get a cache of their own because a double cannot hold every whole number above
    // 2^53.
    if (s.types[idx].front() == AttributeTable::ATTYPE_INT)
    {
        LLongCache cache;
        if (Fetch(sqlite, names, s.columns[idx], cache))
        {
            s.llongCache.push_back(std::move(cache));
            return;
        }
        s.llongCache.clear();
    }
    else
    {
        DblCache cache;
        if (Fetch(sqlite, names, s.columns[idx], cache))
        {
            s.dblCache.push_back(std::move(cache));
            return;
        }
        s.dblCache.clear();
    }
    s.useTableColumnCache = false;
}

// The flag useTableColumnCache keeps its value, and StartRun refuses to run until a table is bound
// again.
void Forget(const ExtractorState& s)
{
    s.dblCache.clear();
    s.llongCache.clear();
    s.columns.clear();
    s.types.clear();
    s.tables.clear();
}

// At most one of the two pointers is set; both are null when nothing is cached. They point into
// the state's caches and must not be used after Forget. The front cache of the matching type is
// taken, so input 0 has to be cached before other inputs.
void StartRun(const itk::ProcessObject& filter, const ExtractorState& s,
              const std::map<long long, long long>*& intCache, const std::map<long long, double>*& dblCache)
{
    if (s.columns.empty() || s.columns[0].empty() || s.tables.empty() || s.tables[0].empty() ||
        s.tables[0][0].IsNull())
    {
        Fail(filter, "No attribute table has been given for input 0!");
    }
    // a thread count raised after binding still gets a connection per thread
    EnsureSlots(s, filter.GetNumberOfThreads(), s.columns.size());
    // With two threads at binding and four now, lists 2 and 3 are new and hold null for input 0;
    // just those are filled.
    for (std::size_t t = 1; t < s.tables.size(); ++t)
    {
        if (s.tables[t][0].IsNull())
        {
            s.tables[t][0] = ThreadTable(filter, s.tables[0][0]);
        }
    }
    const int col = s.columns[0].front();
    intCache = nullptr;
    dblCache = nullptr;
    if (s.useTableColumnCache)
    {
        if (s.types[0].front() == AttributeTable::ATTYPE_INT && !s.llongCache.empty())
        {
            intCache = &s.llongCache.front()[col];
        }
        else if (s.types[0].front() == AttributeTable::ATTYPE_DOUBLE && !s.dblCache.empty())
        {
            dblCache = &s.dblCache.front()[col];
        }
    }
}

} // namespace valueextraction
} // namespace otb
