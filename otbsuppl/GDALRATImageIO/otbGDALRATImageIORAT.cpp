// The attribute tables of the GDAL image IO: a band's GDAL table read into a table in memory or
// in the table database beside the image, and tables written back as the bands' GDAL tables.

#include "otbGDALRATImageIO.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "gdal_priv.h"
#include "gdal_rat.h"

#include "otbGDALRATImageIOScopes.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

namespace
{

AttributeTable::TableColumnType columnTypeOf(GDALRATFieldType type)
{
    switch (type)
    {
    case GFT_Integer:
        return AttributeTable::ATTYPE_INT;
    case GFT_Real:
        return AttributeTable::ATTYPE_DOUBLE;
    case GFT_String:
        return AttributeTable::ATTYPE_STRING;
    default:
        return AttributeTable::ATTYPE_UNKNOWN;
    }
}

// GDAL's attribute tables move at most this many rows per column read.
constexpr int ratChunkRows = 5000;

/** How the rows of a table stand to their keys, the pixel values they describe (one per row). */
struct KeyedRows
{
    /** No key twice: the keys name the rows. */
    bool unique = true;
    /** Every key is the number of its row already. */
    bool rowNumbers = true;
    /** The rows can sit at the row numbers of their keys: the keys are unique and 0 or more,
     *  and the rows standing for keys without a record stay within the bound. */
    bool placeable = true;
    /** The row count of the table so placed: the largest key + 1. */
    long long rowCount = 0;
    long long minKey = 0;
    long long maxKey = -1;
};

/** The rows of \a keys for a table of an image of \a pixels pixels. */
KeyedRows keyedRows(const std::vector<long long>& keys, unsigned long long pixels)
{
    KeyedRows k;
    for (std::size_t r = 0; r < keys.size(); ++r)
    {
        k.rowNumbers = k.rowNumbers && keys[r] == static_cast<long long>(r);
    }
    if (keys.empty() || k.rowNumbers)
    {
        k.rowCount = static_cast<long long>(keys.size());
        k.maxKey = k.rowCount - 1;
        return k;
    }
    std::vector<long long> sorted(keys);
    std::sort(sorted.begin(), sorted.end());
    k.unique = std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
    k.minKey = sorted.front();
    k.maxKey = sorted.back();
    // unique keys from 0 leave (largest key + 1 - rows) row numbers without a record
    k.placeable = k.unique && k.minKey >= 0 && k.maxKey < INT_MAX &&
                  AttributeTable::FillerRowsWithinBound(static_cast<unsigned long long>(k.maxKey) + 1ull - sorted.size(),
                                                        pixels);
    k.rowCount = k.placeable ? k.maxKey + 1 : static_cast<long long>(keys.size());
    return k;
}

/** The column of \a rat that names the pixel value of each row, GDAL's first integer column of
 *  usage GFU_MinMax, with its values in \a values; -1 when there is none, or when a value
 *  appears twice (then it names no rows). */
int valueColumn(GDALRasterAttributeTable* rat, std::vector<long long>& values)
{
    for (int c = 0; c < rat->GetColumnCount(); ++c)
    {
        if (rat->GetUsageOfCol(c) != GFU_MinMax || rat->GetTypeOfCol(c) != GFT_Integer)
        {
            continue;
        }
        std::vector<int> cells(static_cast<std::size_t>(rat->GetRowCount()));
        if (cells.empty() || rat->ValuesIO(GF_Read, c, 0, rat->GetRowCount(), cells.data()) != CE_None)
        {
            return -1;
        }
        values.assign(cells.begin(), cells.end());
        return keyedRows(values, 0).unique ? c : -1;
    }
    return -1;
}

/** Moves the rows of the in-memory table \a tab each to the row number of its key in \a keys;
 *  the rows between get empty cells (0, 0.0, ""), except that column \a keyCol holds their
 *  row numbers. */
void placeRows(RAMTable* tab, const std::vector<long long>& keys, long long rowCount, int keyCol)
{
    const std::size_t n = keys.size();
    tab->AddRows(rowCount - static_cast<long long>(n));
    const auto place = [&](auto* cells, auto empty) {
        std::vector<std::remove_pointer_t<decltype(cells)>> read(std::make_move_iterator(cells),
                                                                  std::make_move_iterator(cells + n));
        std::fill(cells, cells + rowCount, empty);
        for (std::size_t r = 0; r < n; ++r)
        {
            cells[keys[r]] = std::move(read[r]);
        }
    };
    for (int c = 0; c < tab->GetNumCols(); ++c)
    {
        switch (tab->GetColumnType(c))
        {
        case AttributeTable::ATTYPE_INT:
        {
            long long* cells = static_cast<long long*>(tab->GetColumnPointer(c));
            place(cells, 0LL);
            if (c == keyCol)
            {
                for (long long g = 0; g < rowCount; ++g)
                {
                    cells[g] = g;
                }
            }
            break;
        }
        case AttributeTable::ATTYPE_DOUBLE:
            place(static_cast<double*>(tab->GetColumnPointer(c)), 0.0);
            break;
        default:
            place(static_cast<std::string*>(tab->GetColumnPointer(c)), std::string());
            break;
        }
    }
}

} // namespace

/** The cells of a table to be written, column by column, with their target types. */
struct GDALRATImageIO::RATColumns
{
    struct Column
    {
        std::string name;
        AttributeTable::TableColumnType type;
        std::vector<long long> ints;
        std::vector<double> doubles;
        std::vector<std::string> texts;
    };

    explicit RATColumns(AttributeTable* table, long long numRows) : rows(numRows), keyColumn(-1)
    {
        for (int c = 0; c < table->GetNumCols(); ++c)
        {
            Column col{table->GetColumnName(c), table->GetColumnType(c), {}, {}, {}};
            switch (col.type)
            {
            case AttributeTable::ATTYPE_INT:
                col.ints.reserve(rows);
                break;
            case AttributeTable::ATTYPE_DOUBLE:
                col.doubles.reserve(rows);
                break;
            default:
                col.texts.reserve(rows);
                break;
            }
            columns.push_back(std::move(col));
        }
    }

    long long rows;
    std::vector<Column> columns;
    /** The integer column that holds each row's key (the pixel value it describes); -1 when
     *  the rows have no key column. */
    int keyColumn;
};

AttributeTable::Pointer GDALRATImageIO::ReadRAT(unsigned int band)
{
    switch (m_RATType)
    {
    case AttributeTable::ATTABLE_TYPE_RAM:
        return InternalReadRAMRAT(band);
    case AttributeTable::ATTABLE_TYPE_SQLITE:
        return InternalReadSQLiteRAT(band);
    default:
        return nullptr;
    }
}

GDALRasterAttributeTable* GDALRATImageIO::FilledRAT(unsigned int band) const
{
    if (m_Dataset == nullptr || band == 0 || band > static_cast<unsigned int>(m_Dataset->GetRasterCount()))
    {
        return nullptr;
    }
    GDALRasterAttributeTable* rat = m_Dataset->GetRasterBand(band)->GetDefaultRAT();
    return (rat != nullptr && rat->GetRowCount() > 0 && rat->GetColumnCount() > 0) ? rat : nullptr;
}

AttributeTable::Pointer GDALRATImageIO::InternalReadRAMRAT(unsigned int band)
{
    NMGDALErrorScope errors;
    NMDatasetCloser closer(this, EnsureDataset(false));
    GDALRasterAttributeTable* rat = FilledRAT(band);
    if (rat == nullptr)
    {
        return nullptr;
    }

    RAMTable::Pointer tab = RAMTable::New();
    tab->SetBandNumber(static_cast<int>(band));
    tab->SetImgFileName(m_FileName);
    const int ncols = rat->GetColumnCount();
    for (int c = 0; c < ncols; ++c)
    {
        const AttributeTable::TableColumnType type = columnTypeOf(rat->GetTypeOfCol(c));
        if (type == AttributeTable::ATTYPE_UNKNOWN || !tab->AddColumn(rat->GetNameOfCol(c), type))
        {
            return nullptr;
        }
    }
    const int nrows = rat->GetRowCount();
    tab->AddRows(nrows);

    std::vector<int> ints;
    std::vector<char*> texts;
    for (int start = 0; start < nrows; start += ratChunkRows)
    {
        const int n = std::min(ratChunkRows, nrows - start);
        for (int c = 0; c < ncols; ++c)
        {
            switch (tab->GetColumnType(c))
            {
            case AttributeTable::ATTYPE_DOUBLE:
                if (rat->ValuesIO(GF_Read, c, start, n, static_cast<double*>(tab->GetColumnPointer(c)) + start) !=
                    CE_None)
                {
                    return nullptr;
                }
                break;
            case AttributeTable::ATTYPE_INT:
            {
                ints.resize(n);
                if (rat->ValuesIO(GF_Read, c, start, n, ints.data()) != CE_None)
                {
                    return nullptr;
                }
                long long* col = static_cast<long long*>(tab->GetColumnPointer(c)) + start;
                std::copy(ints.begin(), ints.end(), col);
                break;
            }
            default:
            {
                texts.assign(n, nullptr);
                const CPLErr err = rat->ValuesIO(GF_Read, c, start, n, texts.data());
                for (int k = 0; k < n; ++k)
                {
                    tab->SetValue(c, start + k, std::string(texts[k] != nullptr ? texts[k] : "NULL"));
                    CPLFree(texts[k]);
                }
                if (err != CE_None)
                {
                    return nullptr;
                }
                break;
            }
            }
        }
    }

    // a table's row ids are the pixel values: rows that GDAL's value column puts elsewhere
    // move to the row numbers of their values
    std::vector<long long> values;
    const int keyCol = valueColumn(rat, values);
    if (keyCol >= 0)
    {
        const KeyedRows keyed = keyedRows(values, ImagePixels());
        if (keyed.rowNumbers || keyed.placeable)
        {
            if (!keyed.rowNumbers)
            {
                placeRows(tab.GetPointer(), values, keyed.rowCount, keyCol);
            }
            tab->SetRowIdColName(tab->GetColumnName(keyCol));
        }
        else
        {
            NMLog("The attribute table of band " + std::to_string(band) + " of '" + m_FileName +
                      "' keeps its row order in memory, where rows are addressed by their numbers: its column '" +
                      tab->GetColumnName(keyCol) + "' names pixel values from " + std::to_string(keyed.minKey) +
                      " to " + std::to_string(keyed.maxKey) +
                      ", which cannot all be row numbers; read it with RATType ATTABLE_TYPE_SQLITE!",
                  itk::NMLogEvent::NM_LOG_WARN);
        }
    }
    return AttributeTable::Pointer(tab.GetPointer());
}

std::string GDALRATImageIO::RATDatabaseName() const
{
    const std::size_t sep = m_FileName.find_last_of("/\\");
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = m_FileName.find_last_of('.');
    // only a dot inside the final component (not leading it) starts the extension
    const bool hasExt = dot != std::string::npos && dot > start;
    return (hasExt ? m_FileName.substr(0, dot) : m_FileName) + ".ovd";
}

bool GDALRATImageIO::ReadCachedRAT(const std::string& db, unsigned int band, AttributeTable::Pointer& table)
{
    // named as CreateTable names a band's table: the database's base name, "_" and the band
    const std::string tag = std::to_string(band);
    const std::size_t sep = db.find_last_of("/\\");
    const std::string base = db.substr(sep == std::string::npos ? 0 : sep + 1);
    const std::string tableName = base.substr(0, base.size() - std::string(".ovd").size()) + "_" + tag;
    SQLiteTable::Pointer probe = SQLiteTable::New();
    probe->SetOpenReadOnly(true);
    const bool cached = probe->SetDbFileName(db) && probe->openConnection() && probe->FindTable(tableName);
    probe->CloseTable(false);
    if (!cached)
    {
        return false;
    }

    SQLiteTable::Pointer tab = SQLiteTable::New();
    tab->SetOpenReadOnly(m_DbRATReadOnly);
    if (tab->CreateTable(db, tag) != SQLiteTable::ATCREATE_READ)
    {
        tab->CloseTable(false);
        NMLog("Failed reading a valid RAT from '" + db + "'!", itk::NMLogEvent::NM_LOG_ERROR);
        return true;
    }
    table = tab.GetPointer();
    return true;
}

AttributeTable::Pointer GDALRATImageIO::InternalReadSQLiteRAT(unsigned int band)
{
    // once copied, a band's table lives in the database and the image's own is not read again;
    // a database that lacks this band's table gets it copied in
    const std::string db = RATDatabaseName();
    AttributeTable::Pointer cached;
    if (band > 0 && ReadCachedRAT(db, band, cached))
    {
        return cached;
    }

    NMGDALErrorScope errors;
    NMDatasetCloser closer(this, EnsureDataset(false));
    GDALRasterAttributeTable* rat = FilledRAT(band);
    if (rat == nullptr)
    {
        return nullptr;
    }

    const int ncols = rat->GetColumnCount();
    // a table's row ids are the pixel values: GDAL's value column keys the rows when its values
    // are not the row numbers; otherwise a row-id column by name does, or one is added
    std::vector<long long> values;
    int idCol = valueColumn(rat, values);
    if (idCol >= 0 && keyedRows(values, 0).rowNumbers)
    {
        idCol = -1;
    }
    for (int c = 0; c < ncols && idCol < 0; ++c)
    {
        std::string name = rat->GetNameOfCol(c);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char ch) { return std::tolower(ch); });
        if (rat->GetTypeOfCol(c) == GFT_Integer &&
            (name == "rowidx" || name == "rowid" || name == "rowno" || name == "row"))
        {
            idCol = c;
        }
    }

    SQLiteTable::Pointer tab = SQLiteTable::New();
    tab->SetRowIDColName(idCol >= 0 ? rat->GetNameOfCol(idCol) : "");
    tab->SetOpenReadOnly(m_DbRATReadOnly);
    switch (tab->CreateTable(db, std::to_string(band)))
    {
    case SQLiteTable::ATCREATE_READ:
        return AttributeTable::Pointer(tab.GetPointer());
    case SQLiteTable::ATCREATE_ERROR:
        // specified: the warning's text; SQLite's cause (a database locked by another program) follows it
        NMLog("Couldn't create attribute table '" + db + "'!" +
                  (tab->getLastLogMsg().empty() ? std::string() : " " + tab->getLastLogMsg()),
              itk::NMLogEvent::NM_LOG_WARN);
        return nullptr;
    default:
        break;
    }
    tab->SetBandNumber(static_cast<int>(band));
    tab->SetImgFileName(m_FileName);

    // the plan: one buffer per column, of the chunk length; colpos indexes a column's buffer
    // among the buffers of its type
    const int nrows = rat->GetRowCount();
    const int chunk = std::min(nrows, ratChunkRows);
    std::vector<std::string> names;
    std::vector<AttributeTable::TableColumnType> types;
    std::vector<int> gdalCol;
    if (idCol < 0)
    {
        names.push_back(tab->GetPrimaryKey());
        types.push_back(AttributeTable::ATTYPE_INT);
        gdalCol.push_back(-1);
    }
    for (int c = 0; c < ncols; ++c)
    {
        const AttributeTable::TableColumnType type = columnTypeOf(rat->GetTypeOfCol(c));
        names.push_back(rat->GetNameOfCol(c));
        types.push_back(type == AttributeTable::ATTYPE_UNKNOWN ? AttributeTable::ATTYPE_STRING : type);
        gdalCol.push_back(c);
    }
    std::vector<std::vector<int>> intBufs;
    std::vector<std::vector<double>> dblBufs;
    std::vector<std::vector<char*>> txtBufs;
    std::vector<int> colpos;
    for (const AttributeTable::TableColumnType type : types)
    {
        switch (type)
        {
        case AttributeTable::ATTYPE_INT:
            colpos.push_back(static_cast<int>(intBufs.size()));
            intBufs.emplace_back(chunk);
            break;
        case AttributeTable::ATTYPE_DOUBLE:
            colpos.push_back(static_cast<int>(dblBufs.size()));
            dblBufs.emplace_back(chunk);
            break;
        default:
            colpos.push_back(static_cast<int>(txtBufs.size()));
            txtBufs.emplace_back(chunk, nullptr);
            break;
        }
    }
    std::vector<int*> intPtrs;
    std::vector<double*> dblPtrs;
    std::vector<char**> txtPtrs;
    for (auto& b : intBufs)
    {
        intPtrs.push_back(b.data());
    }
    for (auto& b : dblBufs)
    {
        dblPtrs.push_back(b.data());
    }
    for (auto& b : txtBufs)
    {
        txtPtrs.push_back(b.data());
    }

    bool ok = tab->BeginTransaction();
    for (std::size_t i = 0; ok && i < names.size(); ++i)
    {
        // the row-id column exists already
        if (gdalCol[i] >= 0 && gdalCol[i] != idCol)
        {
            tab->AddColumn(names[i], types[i]);
        }
    }
    ok = ok && tab->EndTransaction() && tab->PrepareBulkSet(names, true) && tab->BeginTransaction();

    // the values GDAL reads and the rows the table takes fail for causes of their own
    bool readOk = true;
    for (int start = 0; ok && readOk && start < nrows; start += ratChunkRows)
    {
        const int n = std::min(ratChunkRows, nrows - start);
        for (std::size_t i = 0; readOk && i < names.size(); ++i)
        {
            const int pos = colpos[i];
            if (gdalCol[i] < 0)
            {
                for (int k = 0; k < n; ++k)
                {
                    intPtrs[pos][k] = start + k;
                }
                continue;
            }
            switch (types[i])
            {
            case AttributeTable::ATTYPE_INT:
                readOk = rat->ValuesIO(GF_Read, gdalCol[i], start, n, intPtrs[pos]) == CE_None;
                break;
            case AttributeTable::ATTYPE_DOUBLE:
                readOk = rat->ValuesIO(GF_Read, gdalCol[i], start, n, dblPtrs[pos]) == CE_None;
                break;
            default:
                readOk = rat->ValuesIO(GF_Read, gdalCol[i], start, n, txtPtrs[pos]) == CE_None;
                break;
            }
        }
        for (int k = 0; k < n; ++k)
        {
            ok = ok && readOk && tab->DoPtrBulkSet(intPtrs, dblPtrs, txtPtrs, colpos, k, -1);
            for (char** texts : txtPtrs)
            {
                CPLFree(texts[k]);
                texts[k] = nullptr;
            }
        }
    }
    ok = tab->EndTransaction() && ok;
    if (!ok || !readOk)
    {
        // a partial copy would be taken as the cache by every later read
        NMLog("Failed copying the attribute table of band " + std::to_string(band) + " into '" + db +
                  "': " + (readOk ? tab->getLastLogMsg() : gdalMessage()),
              itk::NMLogEvent::NM_LOG_WARN);
        tab->CloseTable(true);
        return nullptr;
    }
    return AttributeTable::Pointer(tab.GetPointer());
}

bool GDALRATImageIO::WriteRAT(AttributeTable::Pointer table, unsigned int band)
{
    if (table.IsNull())
    {
        return false;
    }
    switch (table->GetTableType())
    {
    case AttributeTable::ATTABLE_TYPE_RAM:
        return InternalWriteRAMRAT(table, band);
    case AttributeTable::ATTABLE_TYPE_SQLITE:
        return InternalWriteSQLiteRAT(table, band);
    default:
        return false;
    }
}

bool GDALRATImageIO::InternalWriteRAMRAT(AttributeTable::Pointer table, unsigned int band)
{
    RATColumns columns(table.GetPointer(), table->GetNumRows());
    for (long long r = 0; r < columns.rows; ++r)
    {
        for (int c = 0; c < static_cast<int>(columns.columns.size()); ++c)
        {
            RATColumns::Column& col = columns.columns[c];
            switch (col.type)
            {
            case AttributeTable::ATTYPE_INT:
                col.ints.push_back(table->GetIntValue(c, r));
                break;
            case AttributeTable::ATTYPE_DOUBLE:
                col.doubles.push_back(table->GetDblValue(c, r));
                break;
            default:
                col.texts.push_back(table->GetStrValue(c, r));
                break;
            }
        }
    }
    // the rows of a table in memory are addressed by their numbers: its row-id column is the
    // key column while it holds them
    const int idCol = table->GetPrimaryKey().empty() ? -1 : table->ColumnExists(table->GetPrimaryKey());
    if (idCol >= 0 && columns.columns[idCol].type == AttributeTable::ATTYPE_INT &&
        keyedRows(columns.columns[idCol].ints, 0).rowNumbers)
    {
        columns.keyColumn = idCol;
    }
    return WriteRATColumns(columns, band);
}

bool GDALRATImageIO::InternalWriteSQLiteRAT(AttributeTable::Pointer table, unsigned int band)
{
    SQLiteTable* sqt = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (sqt == nullptr)
    {
        return false;
    }
    // a closed table is opened for this write only, read-only and with a cache of its own
    const bool sharedCache = sqt->GetUseSharedCache();
    const bool readOnly = sqt->GetOpenReadOnlyFlag();
    bool reopened = false;
    if (sqt->GetDbConnection() == nullptr && sqt->GetNumRows() == 0 && !sqt->GetTableName().empty() &&
        !sqt->GetDbFileName().empty())
    {
        sqt->SetUseSharedCache(false);
        sqt->SetOpenReadOnly(true);
        const bool opened = sqt->openConnection();
        if (!opened || !sqt->PopulateTableAdmin())
        {
            sqt->SetUseSharedCache(sharedCache);
            sqt->SetOpenReadOnly(readOnly);
            if (opened)
            {
                sqt->CloseTable(false);
            }
            return false;
        }
        reopened = true;
    }

    const long long rows = sqt->GetNumRows();
    RATColumns columns(sqt, rows);
    const int idCol = sqt->ColumnExists(sqt->GetPrimaryKey());
    if (idCol >= 0 && columns.columns[idCol].type == AttributeTable::ATTYPE_INT)
    {
        columns.keyColumn = idCol;
    }
    std::vector<std::string> names;
    for (const auto& col : columns.columns)
    {
        names.push_back(col.name);
    }
    std::vector<AttributeTable::ColumnValue> values(names.size());
    sqt->BeginTransaction();
    bool ok = sqt->PrepareBulkGet(names, "");
    for (long long i = 0; i < rows; ++i)
    {
        ok = ok && sqt->DoBulkGet(values);
        if (!ok)
        {
            NMLog("Copying records failed at row idx=" + std::to_string(i) + " of 0-" + std::to_string(rows - 1) + "!",
                  itk::NMLogEvent::NM_LOG_WARN);
            columns.rows = i;
            break;
        }
        for (std::size_t c = 0; c < values.size(); ++c)
        {
            RATColumns::Column& col = columns.columns[c];
            switch (col.type)
            {
            case AttributeTable::ATTYPE_INT:
                col.ints.push_back(values[c].ival);
                break;
            case AttributeTable::ATTYPE_DOUBLE:
                col.doubles.push_back(values[c].dval);
                break;
            default:
                col.texts.push_back(values[c].type == AttributeTable::ATTYPE_STRING && values[c].tval != nullptr
                                        ? values[c].tval
                                        : "");
                break;
            }
        }
    }
    sqt->EndTransaction();
    sqt->SetUseSharedCache(sharedCache);
    sqt->SetOpenReadOnly(readOnly);
    if (reopened)
    {
        sqt->CloseTable(false);
    }
    return WriteRATColumns(columns, band);
}

bool GDALRATImageIO::CanKeepRAT(unsigned int band)
{
    const std::string driver = m_Dataset->GetDriver()->GetDescription();
    // other formats keep tables only in GDAL's auxiliary ".aux.xml" files
    if (KeepsTablesInside(driver) || CPLTestBool(CPLGetConfigOption("GDAL_PAM_ENABLED", "YES")))
    {
        return true;
    }
    NMLog("The attribute table of band " + std::to_string(band) + " is not written: " + driver + " file '" +
              m_FileName + "' keeps tables only in auxiliary files, which are switched off (GDAL_PAM_ENABLED)!",
          itk::NMLogEvent::NM_LOG_WARN);
    return false;
}

bool GDALRATImageIO::WriteRATColumns(const RATColumns& columns, unsigned int band)
{
    NMGDALErrorScope errors;
    NMDatasetCloser closer(this, EnsureDataset(true));
    if (m_Dataset == nullptr)
    {
        PrintNote("Sorry, couldn't open raster layer for RAT update!");
        NMLog("Failed opening '" + m_FileName + "' for writing the attribute table: " + gdalMessage(),
              itk::NMLogEvent::NM_LOG_WARN);
        return false;
    }
    if (band == 0 || band > static_cast<unsigned int>(m_Dataset->GetRasterCount()) || !CanKeepRAT(band))
    {
        return false;
    }
    GDALRasterBand* gband = m_Dataset->GetRasterBand(band);
    const std::string driver = m_Dataset->GetDriver()->GetDescription();

    // A table's row ids are the pixel values. Its key column says so to GDAL (usage
    // GFU_MinMax, which GetRowOfValue and other programs read), and each row goes to the GDAL
    // row of its key, the rows between holding empty cells and their own row numbers as keys:
    // HFA files keep no column usage, so there the row number alone tells a row's value. A table
    // whose keys are its row numbers stays as it is.
    int keyColumn = columns.keyColumn;
    const std::vector<long long> noKeys;
    const KeyedRows keyed = keyedRows(keyColumn >= 0 ? columns.columns[keyColumn].ints : noKeys, ImagePixels());
    if (!keyed.unique)
    {
        keyColumn = -1;
    }
    const bool placed = keyColumn >= 0 && !keyed.rowNumbers && keyed.placeable;
    if (keyColumn >= 0 && !keyed.rowNumbers && !keyed.placeable && driver == "HFA")
    {
        NMLog("The attribute table of band " + std::to_string(band) + " of '" + m_FileName +
                  "' does not line up with the pixel values: its keys from " + std::to_string(keyed.minKey) + " to " +
                  std::to_string(keyed.maxKey) +
                  " cannot all be row numbers, and HFA files keep no column that names a row's value!",
              itk::NMLogEvent::NM_LOG_WARN);
    }
    // rows keyed by their numbers, which rows without a record (below) follow too
    const bool byRowNumber = keyColumn >= 0 && (keyed.rowNumbers || placed);
    // thematic 8-bit HFA layers hold a class row for every possible pixel value
    const bool hfaByte = driver == "HFA" && gband->GetRasterDataType() == GDT_Byte;
    const int tableRows = static_cast<int>(placed ? keyed.rowCount : columns.rows);
    const int rows = hfaByte && byRowNumber ? std::max(tableRows, 256) : tableRows;
    // the GDAL row of each of the table's rows
    const auto gdalRow = [&](std::size_t r) {
        return placed ? static_cast<std::size_t>(columns.columns[keyColumn].ints[r]) : r;
    };
    const auto spread = [&](const auto& cells, auto empty) {
        std::vector<std::decay_t<decltype(empty)>> out(static_cast<std::size_t>(rows), empty);
        for (std::size_t r = 0; r < cells.size(); ++r)
        {
            out[gdalRow(r)] = cells[r];
        }
        return out;
    };

    GDALDefaultRasterAttributeTable rat;
    rat.SetRowCount(hfaByte ? std::max(rows, 256) : rows);

    CPLErr err = CE_None;
    for (int c = 0; c < static_cast<int>(columns.columns.size()) && err == CE_None; ++c)
    {
        const RATColumns::Column& col = columns.columns[c];
        const GDALRATFieldUsage usage = c == keyColumn ? GFU_MinMax : GFU_Generic;
        switch (col.type)
        {
        case AttributeTable::ATTYPE_INT:
        {
            std::vector<long long> cells = spread(col.ints, 0LL);
            for (std::size_t g = 0; byRowNumber && c == keyColumn && g < cells.size(); ++g)
            {
                // rows without a record are keyed by their own numbers
                cells[g] = static_cast<long long>(g);
            }
            const bool fits =
                std::all_of(cells.begin(), cells.end(), [](long long v) { return v >= INT_MIN && v <= INT_MAX; });
            if (fits)
            {
                std::vector<int> values(cells.begin(), cells.end());
                rat.CreateColumn(col.name.c_str(), GFT_Integer, usage);
                err = rows > 0 ? rat.ValuesIO(GF_Write, c, 0, rows, values.data()) : CE_None;
            }
            else
            {
                // GDAL's tables hold 32-bit integers only; reals keep such values exact up to 2^53
                NMLog("Column '" + col.name + "' holds integers beyond the 32-bit range and is written as a real column!",
                      itk::NMLogEvent::NM_LOG_WARN);
                std::vector<double> values(cells.begin(), cells.end());
                rat.CreateColumn(col.name.c_str(), GFT_Real, usage);
                err = rat.ValuesIO(GF_Write, c, 0, rows, values.data());
            }
            break;
        }
        case AttributeTable::ATTYPE_DOUBLE:
        {
            std::vector<double> values = spread(col.doubles, 0.0);
            rat.CreateColumn(col.name.c_str(), GFT_Real, usage);
            err = rows > 0 ? rat.ValuesIO(GF_Write, c, 0, rows, values.data()) : CE_None;
            break;
        }
        default:
        {
            const std::vector<std::string> texts = spread(col.texts, std::string());
            std::vector<char*> values;
            for (const std::string& t : texts)
            {
                values.push_back(const_cast<char*>(t.c_str()));
            }
            rat.CreateColumn(col.name.c_str(), GFT_String, usage);
            err = rows > 0 ? rat.ValuesIO(GF_Write, c, 0, rows, values.data()) : CE_None;
            break;
        }
        }
    }
    if (err != CE_None)
    {
        NMLog("Failed filling the attribute table of band " + std::to_string(band) + ": " + gdalMessage(),
              itk::NMLogEvent::NM_LOG_WARN);
        return false;
    }
    if (rat.GetRowCount() == 0 || rat.GetColumnCount() == 0)
    {
        return false;
    }
    if (gband->SetDefaultRAT(&rat) != CE_None)
    {
        NMLog("Failed writing the attribute table of band " + std::to_string(band) + " into '" + m_FileName +
                  "': " + gdalMessage(),
              itk::NMLogEvent::NM_LOG_WARN);
        return false;
    }
    m_Dataset->FlushCache();
    return true;
}

unsigned long long GDALRATImageIO::ImagePixels() const
{
    return m_Dataset == nullptr ? 0
                                : static_cast<unsigned long long>(m_Dataset->GetRasterXSize()) *
                                      static_cast<unsigned long long>(m_Dataset->GetRasterYSize());
}

bool GDALRATImageIO::TableStructureChanged(AttributeTable::Pointer table, unsigned int band)
{
    if (table.IsNull())
    {
        return false;
    }
    NMGDALErrorScope errors;
    NMDatasetCloser closer(this, EnsureDataset(false));
    if (m_Dataset == nullptr || band == 0 || band > static_cast<unsigned int>(m_Dataset->GetRasterCount()))
    {
        return false;
    }
    // HFA answers a band without a table with a table of no columns
    GDALRasterAttributeTable* rat = m_Dataset->GetRasterBand(band)->GetDefaultRAT();
    if (rat == nullptr || rat->GetColumnCount() == 0)
    {
        return false;
    }
    if (rat->GetColumnCount() != table->GetNumCols())
    {
        return true;
    }
    for (int c = 0; c < table->GetNumCols(); ++c)
    {
        if (table->GetColumnName(c) != rat->GetNameOfCol(c))
        {
            return true;
        }
    }
    return false;
}

void GDALRATImageIO::setRasterAttributeTable(AttributeTable* table, int band)
{
    if (band < 1)
    {
        return;
    }
    if (m_vecRAT.size() < static_cast<std::size_t>(band))
    {
        m_vecRAT.resize(band);
    }
    m_vecRAT[band - 1] = table;
}

} // namespace otb
