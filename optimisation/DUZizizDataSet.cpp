#include "DUZizizDataSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlRecord>
#include <QSqlTableModel>

#include <vtkCellData.h>
#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkLongArray.h>
#include <vtkStringArray.h>
#include <vtkTable.h>
#include <vtkVariant.h>

#include "DUZizizDataSources.h"
#include "NMOptimisationLog.h"
#include "otbSQLiteTable.h"

namespace
{

bool isIntVariant(const QVariant& v)
{
    return v.type() == QVariant::Int || v.type() == QVariant::LongLong;
}

} // namespace

// Qt's SQLite driver passes a name that begins or ends with a quote through unchanged, and the
// names here come from settings files. SQLite reads a double-quoted name that is no column as
// a text literal, so a missing column would read as its own name; in grave accents it fails.
QString DUZizizDataSet::quoteIdentifier(const QString& name)
{
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

DUZizizDataSet::DUZizizDataSet(QObject* parent)
    : QObject(parent), mType(NM_ROVEZ_DS_NONE), mVtkDS(nullptr), mSqlMod(nullptr), mProcObj(nullptr),
      mLogger(nullptr), mErrorCount(0)
{
}

DUZizizDataSet::~DUZizizDataSet() = default;

// ====================================================================== binding

void DUZizizDataSet::setDataSet(vtkDataSet* vtkds)
{
    mOtbTab = nullptr;
    mSqlMod = nullptr;
    mVtkDS = vtkds;
    mType = vtkds != nullptr ? NM_ROVEZ_DS_VTKDS : NM_ROVEZ_DS_NONE;
    mSource.reset(vtkds != nullptr ? new DUZizizVtkSource(*this) : nullptr);
}

void DUZizizDataSet::setDataSet(otb::AttributeTable::Pointer otbtab)
{
    mVtkDS = nullptr;
    mSqlMod = nullptr;
    mOtbTab = otbtab;
    mType = otbtab.IsNotNull() ? NM_ROVEZ_DS_OTBTAB : NM_ROVEZ_DS_NONE;
    mSource.reset(otbtab.IsNotNull() ? new DUZizizOtbSource(*this) : nullptr);
}

void DUZizizDataSet::setDataSet(QSqlTableModel* sqlmod)
{
    mOtbTab = nullptr;
    mVtkDS = nullptr;
    mSqlMod = sqlmod;
    // the cache describes one table; another model brings another table
    mColTypes.clear();
    if (sqlmod == nullptr)
    {
        mType = NM_ROVEZ_DS_NONE;
        mSource.reset();
        return;
    }
    mTableName = sqlmod->tableName();
    mPrimaryKey = getNMPrimaryKey();
    mType = NM_ROVEZ_DS_QTSQL;
    mSource.reset(new DUZizizSqlSource(*this));
}

void DUZizizDataSet::reset()
{
    mOtbTab = nullptr;
    mVtkDS = nullptr;
    mSqlMod = nullptr;
    mLogger = nullptr;
    mTableName.clear();
    mType = NM_ROVEZ_DS_NONE;
    mSource.reset();
    mErrorCount = 0;
}

void DUZizizDataSet::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    if (type == NMLogger::NM_LOG_ERROR)
    {
        ++mErrorCount;
    }
    nmOptimisationLog(mProcObj, mLogger, type, msg);
}

// ====================================================================== back-end helpers

vtkFieldData* DUZizizDataSet::cellData() const
{
    return mVtkDS != nullptr ? mVtkDS->GetCellData() : nullptr;
}

vtkAbstractArray* DUZizizDataSet::vtkColumn(const QString& name) const
{
    vtkFieldData* fd = cellData();
    return fd != nullptr ? fd->GetAbstractArray(name.toUtf8().constData()) : nullptr;
}

vtkAbstractArray* DUZizizDataSet::vtkColumn(int idx) const
{
    vtkFieldData* fd = cellData();
    return fd != nullptr ? fd->GetAbstractArray(idx) : nullptr;
}

otb::SQLiteTable* DUZizizDataSet::sqliteTable() const
{
    if (mOtbTab.IsNull() || mOtbTab->GetTableType() != otb::AttributeTable::ATTABLE_TYPE_SQLITE)
    {
        return nullptr;
    }
    return static_cast<otb::SQLiteTable*>(mOtbTab.GetPointer());
}

QString DUZizizDataSet::sqlTable() const
{
    return quoteIdentifier(mTableName);
}

bool DUZizizDataSet::execSql(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(mSqlMod->database());
    bool ok = q.prepare(sql);
    for (int i = 0; ok && i < params.size(); ++i)
    {
        q.bindValue(i, params.at(i));
    }
    ok = ok && q.exec();
    q.finish();
    return ok;
}


// ====================================================================== values and columns

int DUZizizDataSet::getNumRecs()
{
    return mSource != nullptr ? mSource->numRecs() : 0;
}

bool DUZizizDataSet::hasColumn(const QString& columnName)
{
    return getColumnIndex(columnName) >= 0;
}

int DUZizizDataSet::getColumnIndex(const QString& colName)
{
    return mSource != nullptr ? mSource->columnIndex(colName) : -1;
}

QString DUZizizDataSet::getColumnName(const int& idx)
{
    return mSource != nullptr ? mSource->columnName(idx) : QString();
}

DUZizizDataSet::DUZizizDataSetDataType DUZizizDataSet::getColumnType(const QString& colname)
{
    return mSource != nullptr ? mSource->columnType(colname) : NM_ROVEZ_DATATYPE_STRING;
}

double DUZizizDataSet::getDblValue(const QString& columnName, int row)
{
    return mSource != nullptr ? mSource->dblValue(columnName, row) : 0.0;
}

int DUZizizDataSet::getIntValue(const QString& columnName, int row)
{
    return mSource != nullptr ? mSource->intValue(columnName, row) : 0;
}

QString DUZizizDataSet::getStrValue(const QString& columnName, int row)
{
    return mSource != nullptr ? mSource->strValue(columnName, row) : QString();
}

double DUZizizDataSet::getDblValue(int col, int row)
{
    return mSource != nullptr ? mSource->dblValue(col, row) : 0.0;
}

int DUZizizDataSet::getIntValue(int col, int row)
{
    return mSource != nullptr ? mSource->intValue(col, row) : 0;
}

QString DUZizizDataSet::getStrValue(int col, int row)
{
    return mSource != nullptr ? mSource->strValue(col, row) : QString();
}

void DUZizizDataSet::setIntValue(const QString& colname, int row, int value)
{
    if (mSource != nullptr)
    {
        mSource->setIntValue(colname, row, value);
    }
}

void DUZizizDataSet::setDblValue(const QString& colname, int row, double value)
{
    if (mSource != nullptr)
    {
        mSource->setDblValue(colname, row, value);
    }
}

void DUZizizDataSet::setStrValue(const QString& colname, int row, const QString& value)
{
    if (mSource != nullptr)
    {
        mSource->setStrValue(colname, row, value);
    }
}

void DUZizizDataSet::addColumn(const QString& colName, DUZizizDataSetDataType type)
{
    if (mSource != nullptr)
    {
        mSource->addColumn(colName, type);
    }
}

bool DUZizizDataSet::holdsNumbers(const QString& column, const QVector<int>& rows, int& row, QString& value)
{
    for (const QPair<int, QString>& cell : cellsToCheck(column))
    {
        if (!std::binary_search(rows.cbegin(), rows.cend(), cell.first))
        {
            continue;
        }
        bool number = false;
        if (!cell.second.isNull())
        {
            cell.second.trimmed().toDouble(&number);
        }
        if (!number)
        {
            row = cell.first;
            value = cell.second;
            return false;
        }
    }
    return true;
}

QVector<QPair<int, QString>> DUZizizDataSet::cellsToCheck(const QString& column)
{
    QVector<QPair<int, QString>> cells;
    if (mType == NM_ROVEZ_DS_VTKDS)
    {
        vtkAbstractArray* a = vtkColumn(column);
        vtkDataArray* numbers = vtkDataArray::SafeDownCast(a);
        const int n = a != nullptr ? static_cast<int>(a->GetNumberOfTuples()) : 0;
        for (int r = 0; r < n; ++r)
        {
            if (numbers == nullptr)
            {
                cells.append({r, QString::fromStdString(a->GetVariantValue(r).ToString())});
            }
            else if (std::isnan(numbers->GetComponent(r, 0)))
            {
                cells.append({r, QString()});
            }
        }
        return cells;
    }
    // SQLite stores any value in any column: texts and empty cells are what a number column
    // may hold besides numbers
    const QString col = quoteIdentifier(column);
    if (otb::SQLiteTable* tab = sqliteTable())
    {
        // the table reads an empty cell of a number column as 0: the empty cells are asked for
        // apart from the texts
        const std::string pk = tab->GetPrimaryKey();
        const QString key = quoteIdentifier(QString::fromStdString(pk));
        for (const bool empty : {true, false})
        {
            const QString tail = empty ? QStringLiteral("WHERE %1 IS NULL ORDER BY %2").arg(col, key)
                                       : QStringLiteral("WHERE typeof(%1) NOT IN ('integer', 'real', 'null') ORDER BY %2")
                                             .arg(col, key);
            std::vector<otb::AttributeTable::ColumnValue> id(1);
            std::vector<int> ids;
            for (bool more = tab->PrepareBulkGet({pk}, tail.toStdString()) && tab->DoBulkGet(id); more;
                 more = tab->DoBulkGet(id))
            {
                ids.push_back(static_cast<int>(cellInt(id[0])));
            }
            for (const int r : ids)
            {
                const std::string text = empty ? std::string() : tab->GetStrValue(column.toStdString(), r);
                cells.append({r, text.empty() ? QString() : QString::fromStdString(text)});
            }
        }
        std::sort(cells.begin(), cells.end(),
                  [](const QPair<int, QString>& a, const QPair<int, QString>& b) { return a.first < b.first; });
    }
    else if (mSqlMod != nullptr)
    {
        QSqlQuery q(mSqlMod->database());
        const QString key = quoteIdentifier(mPrimaryKey);
        if (q.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NULL OR typeof(%2) NOT IN ('integer', 'real') "
                                  "ORDER BY %1")
                       .arg(key, col, sqlTable())))
        {
            while (q.next())
            {
                cells.append({q.value(0).toInt(), q.value(1).isNull() ? QString() : q.value(1).toString()});
            }
        }
        q.finish();
    }
    return cells;
}

QString DUZizizDataSet::keyColumn() const
{
    if (otb::SQLiteTable* tab = sqliteTable())
    {
        return QString::fromStdString(tab->GetPrimaryKey());
    }
    return mSqlMod != nullptr ? mPrimaryKey : QString();
}

bool DUZizizDataSet::firstKey(const QString& tail, QString& key)
{
    const QString pk = quoteIdentifier(keyColumn());
    if (otb::SQLiteTable* tab = sqliteTable())
    {
        std::vector<otb::AttributeTable::ColumnValue> value(1);
        if (!tab->PrepareBulkGet({keyColumn().toStdString()}, (tail + QStringLiteral(" LIMIT 1")).toStdString()) ||
            !tab->DoBulkGet(value))
        {
            return false;
        }
        key = cellText(value[0]);
        // stepped to its end, the statement holds no read lock on the database
        std::vector<otb::AttributeTable::ColumnValue> end(1);
        tab->DoBulkGet(end);
        return true;
    }
    QSqlQuery q(mSqlMod->database());
    const bool found =
        q.exec(QStringLiteral("SELECT %1 FROM %2 ").arg(pk, sqlTable()) + tail + QStringLiteral(" LIMIT 1")) && q.next();
    key = found ? q.value(0).toString() : QString();
    q.finish();
    return found;
}

QString DUZizizDataSet::keyProblem()
{
    const QString column = keyColumn();
    if (column.isEmpty())
    {
        return QString();
    }
    const QString pk = quoteIdentifier(column);
    const int n = getNumRecs();
    QString key;
    if (firstKey(QStringLiteral("WHERE %1 IS NULL").arg(pk), key))
    {
        return QStringLiteral("the key column '%1' holds no value (NULL) in a record!").arg(column);
    }
    if (firstKey(QStringLiteral("GROUP BY %1 HAVING count(*) > 1 ORDER BY %1").arg(pk), key))
    {
        return QStringLiteral("the key column '%1' holds %2 in more than one record!").arg(column, key);
    }
    if (firstKey(QStringLiteral("WHERE %1 < 0 OR %1 >= %2 ORDER BY %1").arg(pk).arg(n), key))
    {
        return QStringLiteral("the key column '%1' holds %2: the %3 records need the keys 0 to %4, once each!")
            .arg(column, key)
            .arg(n)
            .arg(n - 1);
    }
    return QString();
}

// ====================================================================== SQL model helpers

QString DUZizizDataSet::getNMPrimaryKey() const
{
    if (mSqlMod == nullptr)
    {
        return QString();
    }
    const QSqlIndex pk = mSqlMod->primaryKey();
    if (pk.count() > 0 && !pk.fieldName(0).isEmpty())
    {
        return pk.fieldName(0);
    }
    return mSqlMod->headerData(0, Qt::Horizontal).toString();
}

QVariant DUZizizDataSet::getQSqlTableValue(const QString& column, int row) const
{
    if (mSqlMod == nullptr)
    {
        return QVariant();
    }
    // the names taken when the model was bound: inside a transaction the model is cleared
    // and knows neither its table nor its key
    QSqlQuery q(mSqlMod->database());
    QVariant value;
    if (q.exec(QStringLiteral("SELECT %1 from %2 where %3 = %4")
                   .arg(quoteIdentifier(column), sqlTable(), quoteIdentifier(mPrimaryKey))
                   .arg(row)) &&
        q.next())
    {
        value = q.value(0);
    }
    q.finish();
    return value;
}

// ====================================================================== row-wise access

bool DUZizizDataSet::prepareRowGet(const QStringList& colnames)
{
    if (mVtkDS != nullptr)
    {
        mRowGetColumns = colnames;
        return true;
    }
    if (mOtbTab.IsNotNull())
    {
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
        const QString where = QStringLiteral("WHERE %1 == ?1").arg(quoteIdentifier(QString::fromStdString(tab->GetPrimaryKey())));
        return tab->PrepareBulkGet(names, where.toStdString());
    }
    if (mSqlMod != nullptr)
    {
        if (colnames.isEmpty())
        {
            return false;
        }
        QStringList cols;
        for (const QString& c : colnames)
        {
            cols << quoteIdentifier(c);
        }
        const QString sql = QStringLiteral("SELECT %1 from %2 WHERE %3 == ?")
                                .arg(cols.join(','), sqlTable(), quoteIdentifier(mPrimaryKey));
        mRowGetQuery = QSqlQuery(mSqlMod->database());
        if (!mRowGetQuery.prepare(sql))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed preparing 'get row' query: %1\nERROR: %2")
                                            .arg(sql, mRowGetQuery.lastError().text()));
            return false;
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("GetRow query: %1").arg(sql));
        return true;
    }
    return false;
}

bool DUZizizDataSet::getRowValues(QVariantList& values, const int& row)
{
    if (mVtkDS != nullptr)
    {
        if (cellData() == nullptr || values.isEmpty())
        {
            return true;
        }
        bool ok = true;
        for (int i = 0; i < values.size(); ++i)
        {
            const QString name = mRowGetColumns.value(i);
            vtkAbstractArray* a = vtkColumn(name);
            QVariant& v = values[i];
            const bool known = v.type() == QVariant::Double || v.type() == QVariant::String || isIntVariant(v);
            if (!known)
            {
                ok = false;
                continue;
            }
            vtkDataArray* da = vtkDataArray::SafeDownCast(a);
            // numbers come in whatever numeric array the layer made: areas and zone fields of
            // integers, flags such as "nm_hole" of unsigned chars
            const bool fits = a != nullptr && duzizizvtk::inRange(a, row) &&
                              (v.type() == QVariant::Double   ? da != nullptr
                               : v.type() == QVariant::String ? vtkStringArray::SafeDownCast(a) != nullptr
                                                              : true);
            if (!fits)
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed fetching row value for column '%1'!").arg(name));
                return false;
            }
            if (v.type() == QVariant::Double)
            {
                v = duzizizvtk::cellDouble(a, row);
            }
            else if (v.type() == QVariant::String)
            {
                v = duzizizvtk::cellText(a, row);
            }
            else if (da != nullptr)
            {
                const double d = da->GetComponent(row, 0);
                v = a->GetDataType() == VTK_INT ? QVariant(static_cast<int>(d)) : QVariant(static_cast<qlonglong>(d));
            }
        }
        return ok;
    }
    if (mOtbTab.IsNotNull())
    {
        otb::SQLiteTable* tab = sqliteTable();
        if (tab == nullptr)
        {
            return false;
        }
        std::vector<otb::AttributeTable::ColumnValue> cells(values.size() + 1);
        cells.back().type = otb::AttributeTable::ATTYPE_INT;
        cells.back().ival = row;
        const bool ok = tab->DoBulkGet(cells);
        for (int i = 0; i < values.size(); ++i)
        {
            QVariant& v = values[i];
            if (v.type() == QVariant::Double)
            {
                v = cellDouble(cells[i]);
            }
            else if (isIntVariant(v))
            {
                v = static_cast<qlonglong>(cellInt(cells[i]));
            }
            else if (v.type() == QVariant::String)
            {
                v = cellText(cells[i]);
            }
        }
        return ok;
    }
    if (mSqlMod != nullptr)
    {
        mRowGetQuery.bindValue(0, row);
        const bool ok = mRowGetQuery.exec() && mRowGetQuery.next();
        if (ok)
        {
            for (int i = 0; i < values.size(); ++i)
            {
                values[i] = mRowGetQuery.value(i);
            }
        }
        else
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed getting row values: %1\nERROR: %2")
                                            .arg(mRowGetQuery.lastQuery(), mRowGetQuery.lastError().text()));
        }
        mRowGetQuery.finish();
        return ok;
    }
    return false;
}

bool DUZizizDataSet::prepareRowUpdate(const QStringList& colnames, bool bInsert)
{
    if (mVtkDS != nullptr)
    {
        mRowUpdateColumns = colnames;
        return true;
    }
    if (mOtbTab.IsNotNull())
    {
        otb::SQLiteTable* tab = sqliteTable();
        if (tab == nullptr)
        {
            return false;
        }
        std::vector<std::string> names;
        mRowUpdateTypes.clear();
        for (const QString& c : colnames)
        {
            names.push_back(c.toStdString());
            mRowUpdateTypes.push_back(tab->GetColumnType(tab->ColumnExists(names.back())));
        }
        return tab->PrepareBulkSet(names, bInsert);
    }
    if (mSqlMod != nullptr)
    {
        QStringList cols;
        QStringList marks;
        for (const QString& c : colnames)
        {
            cols << quoteIdentifier(c);
            marks << QStringLiteral("?");
        }
        QString sql;
        if (bInsert)
        {
            // the row id is bound after the values, as for an update
            sql = QStringLiteral("INSERT OR REPLACE INTO %1 (%2,%3) VALUES (%4, ?)")
                      .arg(sqlTable(), cols.join(','), quoteIdentifier(mPrimaryKey), marks.join(QLatin1String(", ")));
        }
        else
        {
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 == ? ;")
                      .arg(sqlTable(), cols.join(QLatin1String(" = ?, ")) + QLatin1String(" = ?"), quoteIdentifier(mPrimaryKey));
        }
        mRowUpdateQuery = QSqlQuery(mSqlMod->database());
        if (!mRowUpdateQuery.prepare(sql))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed to prepare update query: %1\nERROR: %2")
                                            .arg(sql, mRowUpdateQuery.lastError().text()));
            return false;
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("UpdateRow query: %1").arg(sql));
        return true;
    }
    return false;
}

bool DUZizizDataSet::updateRow(const QVariantList& values, const int& row)
{
    if (mVtkDS != nullptr)
    {
        bool ok = true;
        for (int i = 0; i < values.size(); ++i)
        {
            vtkAbstractArray* a = vtkColumn(mRowUpdateColumns.value(i));
            const QVariant& v = values.at(i);
            if (a == nullptr || !duzizizvtk::inRange(a, row))
            {
                ok = false;
            }
            else if (v.type() == QVariant::Double && vtkDoubleArray::SafeDownCast(a) != nullptr)
            {
                vtkDoubleArray::SafeDownCast(a)->SetValue(row, v.toDouble());
            }
            else if (v.type() == QVariant::String && vtkStringArray::SafeDownCast(a) != nullptr)
            {
                vtkStringArray::SafeDownCast(a)->SetValue(row, v.toString().toStdString());
            }
            else if (isIntVariant(v) && vtkIntArray::SafeDownCast(a) != nullptr)
            {
                vtkIntArray::SafeDownCast(a)->SetValue(row, v.toInt());
            }
            else
            {
                ok = false;
                continue;
            }
            a->Modified();
        }
        return ok;
    }
    if (mOtbTab.IsNotNull())
    {
        otb::SQLiteTable* tab = sqliteTable();
        if (tab == nullptr || static_cast<std::size_t>(values.size()) != mRowUpdateTypes.size())
        {
            return false;
        }
        // the table binds each cell as its column's type, so each cell is made in that type
        std::vector<otb::AttributeTable::ColumnValue> cells(values.size());
        std::vector<QByteArray> texts(values.size());
        for (int i = 0; i < values.size(); ++i)
        {
            otb::AttributeTable::ColumnValue& cell = cells[i];
            cell.type = mRowUpdateTypes[i];
            switch (cell.type)
            {
            case otb::AttributeTable::ATTYPE_INT:
                cell.ival = values.at(i).toLongLong();
                break;
            case otb::AttributeTable::ATTYPE_DOUBLE:
                cell.dval = values.at(i).toDouble();
                break;
            default:
                texts[i] = values.at(i).toString().toUtf8();
                cell.setText(texts[i].constData(), texts[i].size(), texts[i].size() + 1);
                cell.type = otb::AttributeTable::ATTYPE_STRING;
                break;
            }
        }
        return tab->DoBulkSet(cells, row);
    }
    if (mSqlMod != nullptr)
    {
        for (int i = 0; i < values.size(); ++i)
        {
            mRowUpdateQuery.bindValue(i, values.at(i));
        }
        mRowUpdateQuery.bindValue(values.size(), row);
        const bool ok = mRowUpdateQuery.exec();
        if (!ok)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed updating table record: %1\n%2")
                                            .arg(mRowUpdateQuery.lastQuery(), mRowUpdateQuery.lastError().text()));
        }
        mRowUpdateQuery.finish();
        return ok;
    }
    return false;
}

// ====================================================================== transactions

bool DUZizizDataSet::beginTransaction()
{
    return mSource != nullptr && mSource->beginTransaction();
}

bool DUZizizDataSet::endTransaction()
{
    return mSource != nullptr && mSource->endTransaction();
}

void DUZizizDataSet::rollBack()
{
    if (mSource != nullptr)
    {
        mSource->rollBack();
    }
}

// ====================================================================== export

vtkSmartPointer<vtkTable> DUZizizDataSet::getDataSetAsVtkTable()
{
    if (mVtkDS != nullptr)
    {
        vtkSmartPointer<vtkTable> table = vtkSmartPointer<vtkTable>::New();
        table->SetRowData(mVtkDS->GetCellData());
        return table;
    }
    if (mSqlMod != nullptr)
    {
        return sqlModelAsVtkTable();
    }
    if (sqliteTable() != nullptr)
    {
        return attributeTableAsVtkTable();
    }
    return nullptr;
}

namespace
{

vtkSmartPointer<vtkAbstractArray> newColumn(DUZizizDataSet::DUZizizDataSetDataType type, const QString& name,
                                            vtkIdType rows)
{
    vtkSmartPointer<vtkAbstractArray> a;
    switch (type)
    {
    case DUZizizDataSet::NM_ROVEZ_DATATYPE_INT:
        a = vtkSmartPointer<vtkLongArray>::New();
        break;
    case DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE:
        a = vtkSmartPointer<vtkDoubleArray>::New();
        break;
    default:
        a = vtkSmartPointer<vtkStringArray>::New();
        break;
    }
    a->SetName(name.toUtf8().constData());
    a->SetNumberOfComponents(1);
    a->SetNumberOfTuples(rows);
    if (vtkDataArray* da = vtkDataArray::SafeDownCast(a))
    {
        da->Fill(0);
    }
    return a;
}

/*! Writes \a v into element \a row of \a a in the array's own type; null values stay as made. */
void setCell(vtkAbstractArray* a, vtkIdType row, const QVariant& v)
{
    if (v.isNull() || row >= a->GetNumberOfTuples())
    {
        return;
    }
    if (vtkLongArray* la = vtkLongArray::SafeDownCast(a))
    {
        la->SetValue(row, v.toLongLong());
    }
    else if (vtkDoubleArray* dbl = vtkDoubleArray::SafeDownCast(a))
    {
        dbl->SetValue(row, v.toDouble());
    }
    else if (vtkStringArray* sa = vtkStringArray::SafeDownCast(a))
    {
        sa->SetValue(row, v.toString().toStdString());
    }
}

} // namespace

vtkSmartPointer<vtkTable> DUZizizDataSet::sqlModelAsVtkTable()
{
    const int n = getNumRecs();
    const int ncols = mSqlMod->columnCount();
    vtkSmartPointer<vtkTable> table = vtkSmartPointer<vtkTable>::New();
    for (int c = 0; c < ncols; ++c)
    {
        const QString name = getColumnName(c);
        table->AddColumn(newColumn(getColumnType(name), name, n));
    }
    QSqlQuery q(mSqlMod->database());
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(sqlTable())))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed to fecth records for '%1'!").arg(mTableName));
    }
    for (vtkIdType r = 0; q.isActive() && q.next(); ++r)
    {
        for (int c = 0; c < ncols; ++c)
        {
            setCell(table->GetColumn(c), r, q.value(c));
        }
    }
    q.finish();
    return table;
}

vtkSmartPointer<vtkTable> DUZizizDataSet::attributeTableAsVtkTable()
{
    // held for the whole export
    const otb::AttributeTable::Pointer held = mOtbTab;
    otb::SQLiteTable* tab = sqliteTable();
    const long long n = tab->GetNumRows();
    const int ncols = tab->GetNumCols();
    vtkSmartPointer<vtkTable> table = vtkSmartPointer<vtkTable>::New();
    std::vector<std::string> names;
    for (int c = 0; c < ncols; ++c)
    {
        names.push_back(tab->GetColumnName(c));
        const otb::AttributeTable::TableColumnType t = tab->GetColumnType(c);
        table->AddColumn(newColumn(t == otb::AttributeTable::ATTYPE_INT      ? NM_ROVEZ_DATATYPE_INT
                                   : t == otb::AttributeTable::ATTYPE_DOUBLE ? NM_ROVEZ_DATATYPE_DOUBLE
                                                                             : NM_ROVEZ_DATATYPE_STRING,
                                   QString::fromStdString(names.back()), n));
    }
    tab->BeginTransaction();
    if (tab->PrepareBulkGet(names, ""))
    {
        std::vector<otb::AttributeTable::ColumnValue> cells(ncols);
        for (long long r = 0; r < n; ++r)
        {
            if (!tab->DoBulkGet(cells))
            {
                continue;
            }
            for (int c = 0; c < ncols; ++c)
            {
                const otb::AttributeTable::ColumnValue& cell = cells[c];
                setCell(table->GetColumn(c), r,
                        cell.type == otb::AttributeTable::ATTYPE_INT      ? QVariant(static_cast<qlonglong>(cell.ival))
                        : cell.type == otb::AttributeTable::ATTYPE_DOUBLE ? QVariant(cell.dval)
                                                                          : QVariant(cellText(cell)));
            }
        }
    }
    tab->EndTransaction();
    return table;
}

// ====================================================================== bulk cells

double DUZizizDataSet::cellDouble(const otb::AttributeTable::ColumnValue& cell)
{
    switch (cell.type)
    {
    case otb::AttributeTable::ATTYPE_INT:
        return static_cast<double>(cell.ival);
    case otb::AttributeTable::ATTYPE_DOUBLE:
        return cell.dval;
    case otb::AttributeTable::ATTYPE_STRING:
        return cell.tval != nullptr ? std::strtod(cell.tval, nullptr) : 0.0;
    default:
        return 0.0;
    }
}

long long DUZizizDataSet::cellInt(const otb::AttributeTable::ColumnValue& cell)
{
    switch (cell.type)
    {
    case otb::AttributeTable::ATTYPE_INT:
        return cell.ival;
    case otb::AttributeTable::ATTYPE_DOUBLE:
        return static_cast<long long>(cell.dval);
    case otb::AttributeTable::ATTYPE_STRING:
        return cell.tval != nullptr ? std::strtoll(cell.tval, nullptr, 10) : 0;
    default:
        return 0;
    }
}

QString DUZizizDataSet::cellText(const otb::AttributeTable::ColumnValue& cell)
{
    switch (cell.type)
    {
    case otb::AttributeTable::ATTYPE_INT:
        return QString::number(cell.ival);
    case otb::AttributeTable::ATTYPE_DOUBLE:
        return QString::number(cell.dval, 'g', 15);
    case otb::AttributeTable::ATTYPE_STRING:
        return cell.tval != nullptr ? QString::fromUtf8(cell.tval) : QString();
    default:
        return QString();
    }
}
