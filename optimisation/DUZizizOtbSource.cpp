// The attribute table behind DUZizizDataSet, SQLite or in memory: rows are its row ids.
#include "DUZizizDataSources.h"

#include <algorithm>

#include <QByteArray>

#include <vtkTable.h>

#include "otbSQLiteTable.h"

using duzizizsource::isIntVariant;
using duzizizsource::newColumn;
using duzizizsource::setCell;

// The type is tested before the static_cast, which does no check of its own. An in-memory table
// gives nullptr, and the methods built on bulk statements or transactions use that to refuse it.
// The pointer is borrowed: mOtbTab keeps the table alive.
otb::SQLiteTable* DUZizizOtbSource::sqliteTable() const
{
    if (mDs.mOtbTab->GetTableType() != otb::AttributeTable::ATTABLE_TYPE_SQLITE)
    {
        return nullptr;
    }
    return static_cast<otb::SQLiteTable*>(mDs.mOtbTab.GetPointer());
}

// ====================================================================== values and columns

int DUZizizOtbSource::numRecs()
{
    return static_cast<int>(mDs.mOtbTab->GetNumRows());
}

// A negative index means that the table has no such column.
int DUZizizOtbSource::columnIndex(const QString& name)
{
    return mDs.mOtbTab->ColumnExists(name.toStdString());
}

QString DUZizizOtbSource::columnName(int idx)
{
    return QString::fromStdString(mDs.mOtbTab->GetColumnName(idx));
}

DUZizizDataSource::DataType DUZizizOtbSource::columnType(const QString& name)
{
    // Any type other than integer or double is reported as a string, so callers see just three
    // types.
    const otb::AttributeTable::TableColumnType t = mDs.mOtbTab->GetColumnType(columnIndex(name));
    return t == otb::AttributeTable::ATTYPE_INT      ? DUZizizDataSet::NM_ROVEZ_DATATYPE_INT
           : t == otb::AttributeTable::ATTYPE_DOUBLE ? DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE
                                                     : DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING;
}

double DUZizizOtbSource::dblValue(const QString& name, int row)
{
    return mDs.mOtbTab->GetDblValue(name.toStdString(), row);
}

int DUZizizOtbSource::intValue(const QString& name, int row)
{
    return static_cast<int>(mDs.mOtbTab->GetIntValue(name.toStdString(), row));
}

QString DUZizizOtbSource::strValue(const QString& name, int row)
{
    return QString::fromStdString(mDs.mOtbTab->GetStrValue(name.toStdString(), row));
}

double DUZizizOtbSource::dblValue(int col, int row)
{
    return mDs.mOtbTab->GetDblValue(col, row);
}

int DUZizizOtbSource::intValue(int col, int row)
{
    return static_cast<int>(mDs.mOtbTab->GetIntValue(col, row));
}

QString DUZizizOtbSource::strValue(int col, int row)
{
    return QString::fromStdString(mDs.mOtbTab->GetStrValue(col, row));
}

void DUZizizOtbSource::setIntValue(const QString& name, int row, int value)
{
    // The cast picks the integer form of SetValue(); a plain int converts equally well to long
    // long and to double.
    mDs.mOtbTab->SetValue(name.toStdString(), row, static_cast<long long>(value));
}

void DUZizizOtbSource::setDblValue(const QString& name, int row, double value)
{
    mDs.mOtbTab->SetValue(name.toStdString(), row, value);
}

void DUZizizOtbSource::setStrValue(const QString& name, int row, const QString& value)
{
    mDs.mOtbTab->SetValue(name.toStdString(), row, value.toStdString());
}

void DUZizizOtbSource::addColumn(const QString& name, DataType type)
{
    // The reverse of columnType(): whatever is neither integer nor double becomes a text column.
    const otb::AttributeTable::TableColumnType t = type == DUZizizDataSet::NM_ROVEZ_DATATYPE_INT
                                                       ? otb::AttributeTable::ATTYPE_INT
                                                   : type == DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE
                                                       ? otb::AttributeTable::ATTYPE_DOUBLE
                                                       : otb::AttributeTable::ATTYPE_STRING;
    mDs.mOtbTab->AddColumn(name.toStdString(), t);
}

// ====================================================================== row-wise access

bool DUZizizOtbSource::prepareRowGet(const QStringList& colnames)
{
    // Only SQLite tables have prepared statements, so an in-memory table is turned down here.
    // getRowValues() then runs the statement made below once per row.
    otb::SQLiteTable* tab = sqliteTable();
    if (tab == nullptr)
    {
        return false;
    }
    std::vector<std::string> names;
    for (const QString& c : colnames)
    {
        names.push_back(c.toStdString());
    }
    // The row id stays a parameter, ?1, so one prepared statement serves all rows. getRowValues()
    // supplies it in the cell after the last column.
    const QString where =
        QStringLiteral("WHERE %1 == ?1").arg(DUZizizDataSet::quoteIdentifier(QString::fromStdString(tab->GetPrimaryKey())));
    return tab->PrepareBulkGet(names, where.toStdString());
}

// Needs a preceding prepareRowGet() with the same columns in the same order. The variants already
// in values choose the conversion, so the caller fills the list with variants of the wanted types
// before the call.
bool DUZizizOtbSource::getRowValues(QVariantList& values, int row)
{
    otb::SQLiteTable* tab = sqliteTable();
    if (tab == nullptr)
    {
        return false;
    }
    // The extra cell at the end carries the row id into the statement: three values make four
    // cells, and cells[3] holds the row.
    std::vector<otb::AttributeTable::ColumnValue> cells(values.size() + 1);
    cells.back().type = otb::AttributeTable::ATTYPE_INT;
    cells.back().ival = row;
    // The values are converted whatever the outcome, so the caller must look at the result before
    // using them.
    const bool ok = tab->DoBulkGet(cells);
    for (int i = 0; i < values.size(); ++i)
    {
        QVariant& v = values[i];
        // A variant that is neither double, integer nor string keeps its old content.
        if (v.type() == QVariant::Double)
        {
            v = DUZizizDataSet::cellDouble(cells[i]);
        }
        else if (isIntVariant(v))
        {
            v = static_cast<qlonglong>(DUZizizDataSet::cellInt(cells[i]));
        }
        else if (v.type() == QVariant::String)
        {
            v = DUZizizDataSet::cellText(cells[i]);
        }
    }
    return ok;
}

// Prepares the statement and remembers the column types for updateRow(), which relies on both.
// Another call replaces them, so one set of columns can be in use at a time.
bool DUZizizOtbSource::prepareRowUpdate(const QStringList& colnames, bool bInsert)
{
    otb::SQLiteTable* tab = sqliteTable();
    if (tab == nullptr)
    {
        return false;
    }
    std::vector<std::string> names;
    // Types left from an earlier preparation would make the length check in updateRow() reject
    // rows that fit the new columns.
    mDs.mRowUpdateTypes.clear();
    for (const QString& c : colnames)
    {
        names.push_back(c.toStdString());
        // The type comes from the table itself, not from the caller's variants, since SQLite
        // columns may predate this run.
        mDs.mRowUpdateTypes.push_back(tab->GetColumnType(tab->ColumnExists(names.back())));
    }
    return tab->PrepareBulkSet(names, bInsert);
}

bool DUZizizOtbSource::updateRow(const QVariantList& values, int row)
{
    otb::SQLiteTable* tab = sqliteTable();
    // The list must have one value per prepared column; a shorter or longer one is refused before
    // any cell is built.
    if (tab == nullptr || static_cast<std::size_t>(values.size()) != mDs.mRowUpdateTypes.size())
    {
        return false;
    }
    // the table binds each cell as its column's type, so each cell is made in that type
    std::vector<otb::AttributeTable::ColumnValue> cells(values.size());
    // Owns the UTF-8 bytes that the text cells are given, so that they last until DoBulkSet(). The
    // vector has its full size from the start and does not move its elements while the cells are
    // filled.
    std::vector<QByteArray> texts(values.size());
    for (int i = 0; i < values.size(); ++i)
    {
        otb::AttributeTable::ColumnValue& cell = cells[i];
        cell.type = mDs.mRowUpdateTypes[i];
        switch (cell.type)
        {
        case otb::AttributeTable::ATTYPE_INT:
            // QVariant converts to the column's type: a text "12" becomes 12, and one that is not
            // a number becomes 0.
            cell.ival = values.at(i).toLongLong();
            break;
        case otb::AttributeTable::ATTYPE_DOUBLE:
            cell.dval = values.at(i).toDouble();
            break;
        // Every other column type is written as text, so the type is set to string whatever the
        // column reported.
        default:
            texts[i] = values.at(i).toString().toUtf8();
            cell.setText(texts[i].constData(), texts[i].size(), texts[i].size() + 1);
            cell.type = otb::AttributeTable::ATTYPE_STRING;
            break;
        }
    }
    return tab->DoBulkSet(cells, row);
}

// ====================================================================== transactions

bool DUZizizOtbSource::beginTransaction()
{
    otb::SQLiteTable* tab = sqliteTable();
    // False for an in-memory table, where there is no transaction to open.
    return tab != nullptr && tab->BeginTransaction();
}

bool DUZizizOtbSource::endTransaction()
{
    otb::SQLiteTable* tab = sqliteTable();
    return tab != nullptr && tab->EndTransaction();
}

// ====================================================================== the whole table

vtkSmartPointer<vtkTable> DUZizizOtbSource::asVtkTable()
{
    // Copies all columns and rows into a new VTK table. An in-memory table gives nullptr.
    otb::SQLiteTable* tab = sqliteTable();
    if (tab == nullptr)
    {
        return nullptr;
    }
    // held for the whole export
    const otb::AttributeTable::Pointer held = mDs.mOtbTab;
    const long long n = tab->GetNumRows();
    const int ncols = tab->GetNumCols();
    vtkSmartPointer<vtkTable> table = vtkSmartPointer<vtkTable>::New();
    std::vector<std::string> names;
    for (int c = 0; c < ncols; ++c)
    {
        names.push_back(tab->GetColumnName(c));
        const otb::AttributeTable::TableColumnType t = tab->GetColumnType(c);
        // Columns are created in table order with room for n rows, so index c means the same
        // column in names, in the cells and in the VTK table.
        table->AddColumn(newColumn(t == otb::AttributeTable::ATTYPE_INT      ? DUZizizDataSet::NM_ROVEZ_DATATYPE_INT
                                   : t == otb::AttributeTable::ATTYPE_DOUBLE ? DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE
                                                                             : DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING,
                                   QString::fromStdString(names.back()), n));
    }
    tab->BeginTransaction();
    // The empty tail selects all rows. If the statement cannot be prepared, the caller still gets
    // the table with its columns, but no cell has been set.
    if (tab->PrepareBulkGet(names, ""))
    {
        std::vector<otb::AttributeTable::ColumnValue> cells(ncols);
        for (long long r = 0; r < n; ++r)
        {
            if (!tab->DoBulkGet(cells))
            {
                // A failed fetch leaves this row as newColumn() made it, and the loop goes on with
                // the next.
                continue;
            }
            for (int c = 0; c < ncols; ++c)
            {
                const otb::AttributeTable::ColumnValue& cell = cells[c];
                // The type that the fetch left in the cell chooses the variant, not the declared
                // type of the column.
                setCell(table->GetColumn(c), r,
                        cell.type == otb::AttributeTable::ATTYPE_INT      ? QVariant(static_cast<qlonglong>(cell.ival))
                        : cell.type == otb::AttributeTable::ATTYPE_DOUBLE ? QVariant(cell.dval)
                                                                          : QVariant(DUZizizDataSet::cellText(cell)));
            }
        }
    }
    tab->EndTransaction();
    return table;
}

// ====================================================================== checks of the table

QVector<DUZizizDataSource::Cell> DUZizizOtbSource::cellsToCheck(const QString& column)
{
    // Collects row id and text of cells that hold no number, for a column meant to hold numbers. A
    // null string stands for an empty cell; an in-memory table gives an empty list.
    QVector<Cell> cells;
    otb::SQLiteTable* tab = sqliteTable();
    if (tab == nullptr)
    {
        return cells;
    }
    // SQLite stores any value in any column: texts and empty cells are what a number column
    // may hold besides numbers; the table reads an empty cell of a number column as 0, so the
    // empty cells are asked for apart from the texts
    const QString col = DUZizizDataSet::quoteIdentifier(column);
    // The plain name goes to PrepareBulkGet(), which takes column names; the quoted one goes into
    // the statement's text.
    const std::string pk = tab->GetPrimaryKey();
    const QString key = DUZizizDataSet::quoteIdentifier(QString::fromStdString(pk));
    // The passes cannot overlap, because the second one excludes nulls, so a row appears at most
    // once.
    for (const bool empty : {true, false})
    {
        const QString tail = empty ? QStringLiteral("WHERE %1 IS NULL ORDER BY %2").arg(col, key)
                                   : QStringLiteral("WHERE typeof(%1) NOT IN ('integer', 'real', 'null') ORDER BY %2")
                                         .arg(col, key);
        std::vector<otb::AttributeTable::ColumnValue> id(1);
        // The row ids are read to the end before the next loop fetches texts, which keeps the
        // single reads out of the running bulk statement.
        std::vector<int> ids;
        for (bool more = tab->PrepareBulkGet({pk}, tail.toStdString()) && tab->DoBulkGet(id); more;
             more = tab->DoBulkGet(id))
        {
            ids.push_back(static_cast<int>(DUZizizDataSet::cellInt(id[0])));
        }
        for (const int r : ids)
        {
            // Empty cells need no read. A stored text of length zero ends up as a null string too.
            const std::string text = empty ? std::string() : tab->GetStrValue(column.toStdString(), r);
            cells.append({r, text.empty() ? QString() : QString::fromStdString(text)});
        }
    }
    // Each pass is ordered by itself, and sorting merges them: empty cells in rows 2 and 9 and a
    // text in row 5 come out as 2, 5, 9.
    std::sort(cells.begin(), cells.end(), [](const Cell& a, const Cell& b) { return a.first < b.first; });
    return cells;
}

QString DUZizizOtbSource::keyColumn()
{
    otb::SQLiteTable* tab = sqliteTable();
    return tab != nullptr ? QString::fromStdString(tab->GetPrimaryKey()) : QString();
}

// The tail is the part of the statement after the table, such as a WHERE clause. It must not bring
// its own LIMIT, since one is appended. key is changed only when a row was found.
bool DUZizizOtbSource::firstKey(const QString& tail, QString& key)
{
    otb::SQLiteTable* tab = sqliteTable();
    std::vector<otb::AttributeTable::ColumnValue> value(1);
    // The null test comes first, because the calls after it go through tab.
    if (tab == nullptr ||
        !tab->PrepareBulkGet({keyColumn().toStdString()}, (tail + QStringLiteral(" LIMIT 1")).toStdString()) ||
        !tab->DoBulkGet(value))
    {
        return false;
    }
    key = DUZizizDataSet::cellText(value[0]);
    // stepped to its end, the statement holds no read lock on the database
    std::vector<otb::AttributeTable::ColumnValue> end(1);
    tab->DoBulkGet(end);
    return true;
}
