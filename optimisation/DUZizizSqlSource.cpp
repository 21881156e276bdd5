// The Qt SQL table model behind DUZizizDataSet: its header texts are the columns, the values of
// its primary key the rows; values are read and written by statements of their own on the
// model's database.
#include "DUZizizDataSources.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <vtkTable.h>

using duzizizsource::newColumn;
using duzizizsource::setCell;

namespace
{
/*! The column name of one definition of a creation statement, without the quotes a quoted
 *  name carries there. */
QString definedName(const QString& def)
{
    QString name = def.section(QLatin1Char(' '), 0, 0);
    if (name.size() >= 2 && ((name.startsWith('"') && name.endsWith('"')) ||
                             (name.startsWith('`') && name.endsWith('`')) ||
                             (name.startsWith('[') && name.endsWith(']'))))
    {
        // A quote character doubled inside the name is undone, so "a""b" as written in the
        // statement becomes a"b. A name in brackets has no such doubling, so only its outer pair
        // is dropped.
        const QChar quote = name.at(0);
        name = name.mid(1, name.size() - 2);
        if (quote != '[')
        {
            name.replace(QString(2, quote), QString(quote));
        }
    }
    return name;
}
} // namespace

// Runs one statement with its values bound by position, the first of them at 0. A failed prepare
// skips both the binding and the execution. Nothing is logged here: the caller gets false and
// writes the message that fits its own task.
bool DUZizizSqlSource::execSql(const QString& sql, const QVariantList& params)
{
    QSqlQuery q(mDs.mSqlMod->database());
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

int DUZizizSqlSource::numRecs()
{
    QSqlQuery q(mDs.mSqlMod->database());
    int n = 0;
    if (q.exec(QStringLiteral("SELECT count(*) from %1").arg(mDs.sqlTable())))
    {
        // An empty table and a failed query both end in 0; only the log tells them apart.
        n = q.next() ? q.value(0).toInt() : 0;
    }
    else
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("Failed retrieving the number of records in '%1'!").arg(mDs.mTableName));
    }
    q.finish();
    return n;
}

// The first header that matches wins, whatever its case, and -1 means no such column. The headers
// are those of the model, so between beginTransaction, which clears it, and endTransaction, which
// loads it again, no name is found.
int DUZizizSqlSource::columnIndex(const QString& name)
{
    for (int c = 0; c < mDs.mSqlMod->columnCount(); ++c)
    {
        if (mDs.mSqlMod->headerData(c, Qt::Horizontal).toString().compare(name, Qt::CaseInsensitive) == 0)
        {
            return c;
        }
    }
    return -1;
}

QString DUZizizSqlSource::columnName(int idx)
{
    return idx >= 0 && idx < mDs.mSqlMod->columnCount() ? mDs.mSqlMod->headerData(idx, Qt::Horizontal).toString()
                                                         : QString();
}

// The types are read once, on the first call that finds the cache empty, and then served from it.
// If reading fails, the answer is the string type and nothing is cached, so the next call tries
// again. A column the creation statement gave no type for is entered as an integer.
DUZizizDataSource::DataType DUZizizSqlSource::columnType(const QString& colname)
{
    if (mDs.mColTypes.isEmpty() && !readColumnTypes(colname))
    {
        return DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING;
    }
    if (!mDs.mColTypes.contains(colname))
    {
        mDs.mColTypes.insert(colname, DUZizizDataSet::NM_ROVEZ_DATATYPE_INT);
    }
    return mDs.mColTypes.value(colname);
}

// Fills the cache for all columns at once from the table's creation statement; colname serves only
// the error message. For a table t (ID INTEGER PRIMARY KEY, A REAL, B TEXT) the definitions are
// split at the commas, and ID becomes integer, A double and B string.
bool DUZizizSqlSource::readColumnTypes(const QString& colname)
{
    QSqlQuery q(mDs.mSqlMod->database());
    bool ok = q.prepare(QStringLiteral("SELECT sql FROM sqlite_master WHERE tbl_name = ?"));
    if (ok)
    {
        q.bindValue(0, mDs.mTableName);
        ok = q.exec();
    }
    if (!ok)
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed retreiving data type of column '%1'!").arg(colname));
        q.finish();
        return false;
    }
    // Without an entry for the table the text is empty, no definitions result and the method still
    // returns true; columnType then supplies its default.
    const QString create = q.next() ? q.value(0).toString() : QString();
    q.finish();
    const int open = create.indexOf('(');
    const int close = open >= 0 ? create.indexOf(')', open) : -1;
    const QStringList defs = close > open ? create.mid(open + 1, close - open - 1).split(',') : QStringList();
    for (const QString& rawDef : defs)
    {
        // Line breaks and runs of blanks in the statement become single blanks, so the first blank
        // ends the name and the type follows it directly.
        const QString def = rawDef.simplified();
        const int blank = def.indexOf(' ');
        if (blank < 0)
        {
            // A definition of a single word has no declared type. It stays out of the cache here,
            // and columnType enters it as an integer when asked.
            continue;
        }
        QString type = def.mid(blank + 1);
        const int pk = type.indexOf(QLatin1String("primary key"), 0, Qt::CaseInsensitive);
        // What follows the name may carry the key clause: "INTEGER PRIMARY KEY" is cut to
        // "INTEGER" before the comparison.
        type = (pk >= 0 ? type.left(pk) : type).trimmed();
        DataType dt = DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING;
        if (type.compare("INT", Qt::CaseInsensitive) == 0 || type.compare("INTEGER", Qt::CaseInsensitive) == 0)
        {
            dt = DUZizizDataSet::NM_ROVEZ_DATATYPE_INT;
        }
        else if (type.compare("REAL", Qt::CaseInsensitive) == 0)
        {
            dt = DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE;
        }
        mDs.mColTypes.insert(definedName(def), dt);
    }
    return true;
}

double DUZizizSqlSource::dblValue(const QString& name, int row)
{
    const QVariant v = mDs.getQSqlTableValue(name, row);
    return v.isValid() ? v.toDouble() : 0.0;
}

int DUZizizSqlSource::intValue(const QString& name, int row)
{
    // truncated toward zero, as on the other back ends (QVariant would round)
    const QVariant v = mDs.getQSqlTableValue(name, row);
    return v.isValid() ? static_cast<int>(v.toDouble()) : 0;
}

QString DUZizizSqlSource::strValue(const QString& name, int row)
{
    return mDs.getQSqlTableValue(name, row).toString();
}

// The variants by position look up the header text and go on by name; a position out of range
// passes on an empty name.
double DUZizizSqlSource::dblValue(int col, int row)
{
    return dblValue(columnName(col), row);
}

int DUZizizSqlSource::intValue(int col, int row)
{
    return intValue(columnName(col), row);
}

QString DUZizizSqlSource::strValue(int col, int row)
{
    return strValue(columnName(col), row);
}

void DUZizizSqlSource::setIntValue(const QString& name, int row, int value)
{
    updateCell(name, row, value, QString::number(value));
}

void DUZizizSqlSource::setDblValue(const QString& name, int row, double value)
{
    // the SQL model keeps six significant digits
    const QString text = QString::number(value, 'g', 6);
    // The number is stored as its rounded text reads back, so the table and a logged message
    // agree: 1234567.8 becomes "1.23457e+06" and is written as 1234570.
    updateCell(name, row, text.toDouble(), text);
}

void DUZizizSqlSource::setStrValue(const QString& name, int row, const QString& value)
{
    updateCell(name, row, value, value);
}

// The row is a value of the primary key, not a position in the model. Names cannot be bound in
// SQL, so they are quoted into the text, while the value is bound. An update that matches no
// record is no error and logs nothing.
void DUZizizSqlSource::updateCell(const QString& colname, int row, const QVariant& value, const QString& valueText)
{
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = %4")
                            .arg(mDs.sqlTable(), DUZizizDataSet::quoteIdentifier(colname),
                                 DUZizizDataSet::quoteIdentifier(mDs.mPrimaryKey))
                            .arg(row);
    if (!execSql(sql, {value}))
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed to set value='%1' for column '%2' in row=%3!")
                                               .arg(valueText, colname)
                                               .arg(row));
    }
}

void DUZizizSqlSource::addColumn(const QString& name, DataType type)
{
    const QString declared = type == DUZizizDataSet::NM_ROVEZ_DATATYPE_INT      ? QStringLiteral("INTEGER")
                             : type == DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE ? QStringLiteral("REAL")
                                                                                : QStringLiteral("TEXT");
    if (!execSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                         .arg(mDs.sqlTable(), DUZizizDataSet::quoteIdentifier(name), declared)))
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed adding column '%1'!").arg(name));
    }
    // A filled cache only needs the new entry. An empty one must not get it alone: columnType
    // would then take the cache for complete and never read the other columns. So it is filled
    // from the creation statement, which by now includes the added column.
    if (!mDs.mColTypes.isEmpty())
    {
        mDs.mColTypes.insert(name, type);
    }
    else
    {
        columnType(name);
    }
}

bool DUZizizSqlSource::beginTransaction()
{
    // the model's own query would hold the database while the transaction writes
    QSqlDatabase db = mDs.mSqlMod->database();
    // The handle is fetched first and the model cleared before the transaction starts. From here
    // until endTransaction the model has no columns.
    mDs.mSqlMod->clear();
    return db.transaction();
}

bool DUZizizSqlSource::endTransaction()
{
    // The commit comes before the model selects again, so that it shows the written values. The
    // model is reloaded even if the commit fails, and the result tells of the commit alone.
    const bool ok = mDs.mSqlMod->database().commit();
    // the model escapes the table name itself when it selects
    mDs.mSqlMod->setTable(mDs.mTableName);
    mDs.mSqlMod->select();
    return ok;
}

void DUZizizSqlSource::rollBack()
{
    mDs.mSqlMod->database().rollback();
}

// ====================================================================== row-wise access

bool DUZizizSqlSource::prepareRow(QSqlQuery& q, const QString& sql, const QString& prepared, const QString& failed)
{
    // The query passed in is a member kept between calls; assigning a new one drops the statement
    // prepared before. The caller can then bind and run it once per record without parsing the SQL
    // again.
    q = QSqlQuery(mDs.mSqlMod->database());
    if (!q.prepare(sql))
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR, failed + sql + QStringLiteral("\nERROR: ") + q.lastError().text());
        return false;
    }
    mDs.logMsg(NMLogger::NM_LOG_DEBUG, prepared + sql);
    return true;
}

// Must succeed before getRowValues is called. The order of the names given here is the order in
// which the values come back.
bool DUZizizSqlSource::prepareRowGet(const QStringList& colnames)
{
    if (colnames.isEmpty())
    {
        return false;
    }
    QStringList cols;
    for (const QString& c : colnames)
    {
        cols << DUZizizDataSet::quoteIdentifier(c);
    }
    const QString sql = QStringLiteral("SELECT %1 from %2 WHERE %3 == ?")
                            .arg(cols.join(','), mDs.sqlTable(), DUZizizDataSet::quoteIdentifier(mDs.mPrimaryKey));
    return prepareRow(mDs.mRowGetQuery, sql, QStringLiteral("GetRow query: "),
                      QStringLiteral("Failed preparing 'get row' query: "));
}

// The caller sizes the list, and its size decides how many fields are copied, so it should match
// the columns prepared. A missing record counts as a failure just like a failed query, and the
// list then keeps its former contents.
bool DUZizizSqlSource::getRowValues(QVariantList& values, int row)
{
    QSqlQuery& q = mDs.mRowGetQuery;
    q.bindValue(0, row);
    const bool ok = q.exec() && q.next();
    if (ok)
    {
        for (int i = 0; i < values.size(); ++i)
        {
            values[i] = q.value(i);
        }
    }
    else
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("Failed getting row values: %1\nERROR: %2").arg(q.lastQuery(), q.lastError().text()));
    }
    // Ends the current result but keeps the statement prepared for the next record.
    q.finish();
    return ok;
}

// Both statements put the key's placeholder last, so updateRow can bind either in the same way.
// For columns A and B with key ID they read, quoting aside, INSERT OR REPLACE INTO t (A,B,ID)
// VALUES (?, ?, ?) and UPDATE t SET A = ?, B = ? WHERE ID == ?.
bool DUZizizSqlSource::prepareRowUpdate(const QStringList& colnames, bool bInsert)
{
    QStringList cols;
    QStringList marks;
    for (const QString& c : colnames)
    {
        cols << DUZizizDataSet::quoteIdentifier(c);
        marks << QStringLiteral("?");
    }
    const QString key = DUZizizDataSet::quoteIdentifier(mDs.mPrimaryKey);
    QString sql;
    if (bInsert)
    {
        // the row id is bound after the values, as for an update
        sql = QStringLiteral("INSERT OR REPLACE INTO %1 (%2,%3) VALUES (%4, ?)")
                  .arg(mDs.sqlTable(), cols.join(','), key, marks.join(QLatin1String(", ")));
    }
    else
    {
        // The join sets " = ?, " between the names, and the last name gets its own " = ?".
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 == ? ;")
                  .arg(mDs.sqlTable(), cols.join(QLatin1String(" = ?, ")) + QLatin1String(" = ?"), key);
    }
    return prepareRow(mDs.mRowUpdateQuery, sql, QStringLiteral("UpdateRow query: "),
                      QStringLiteral("Failed to prepare update query: "));
}

bool DUZizizSqlSource::updateRow(const QVariantList& values, int row)
{
    QSqlQuery& q = mDs.mRowUpdateQuery;
    for (int i = 0; i < values.size(); ++i)
    {
        q.bindValue(i, values.at(i));
    }
    // The key follows the values: with two values at positions 0 and 1, it goes to 2. The values
    // must therefore be as many as the columns prepared, and in their order.
    q.bindValue(values.size(), row);
    const bool ok = q.exec();
    if (!ok)
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("Failed updating table record: %1\n%2").arg(q.lastQuery(), q.lastError().text()));
    }
    q.finish();
    return ok;
}

// ====================================================================== the whole table

vtkSmartPointer<vtkTable> DUZizizSqlSource::asVtkTable()
{
    // The count is taken first because the columns are created with their full number of rows and
    // then filled by index.
    const int n = numRecs();
    const int ncols = mDs.mSqlMod->columnCount();
    vtkSmartPointer<vtkTable> table = vtkSmartPointer<vtkTable>::New();
    for (int c = 0; c < ncols; ++c)
    {
        const QString name = columnName(c);
        table->AddColumn(newColumn(columnType(name), name, n));
    }
    QSqlQuery q(mDs.mSqlMod->database());
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(mDs.sqlTable())))
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed to fecth records for '%1'!").arg(mDs.mTableName));
    }
    // After a failed query the loop does not start, and the table is returned with its columns but
    // no values copied.
    for (vtkIdType r = 0; q.isActive() && q.next(); ++r)
    {
        for (int c = 0; c < ncols; ++c)
        {
            // Fields are matched to columns by position, which relies on SELECT * giving them in
            // the order of the model's headers.
            setCell(table->GetColumn(c), r, q.value(c));
        }
    }
    q.finish();
    return table;
}

// ====================================================================== checks of the table

QVector<DUZizizDataSource::Cell> DUZizizSqlSource::cellsToCheck(const QString& column)
{
    // SQLite stores any value in any column: texts and empty cells are what a number column
    // may hold besides numbers
    QVector<Cell> cells;
    QSqlQuery q(mDs.mSqlMod->database());
    const QString col = DUZizizDataSet::quoteIdentifier(column);
    const QString key = DUZizizDataSet::quoteIdentifier(mDs.mPrimaryKey);
    // The type is asked of each stored value, not of the column: 5 and 2.5 are passed over, while
    // 'abc', an empty text and NULL are returned with their keys, in key order.
    if (q.exec(QStringLiteral("SELECT %1, %2 FROM %3 WHERE %2 IS NULL OR typeof(%2) NOT IN ('integer', 'real') "
                              "ORDER BY %1")
                   .arg(key, col, mDs.sqlTable())))
    {
        while (q.next())
        {
            cells.append({q.value(0).toInt(), q.value(1).isNull() ? QString() : q.value(1).toString()});
        }
    }
    q.finish();
    return cells;
}

QString DUZizizSqlSource::keyColumn()
{
    return mDs.mPrimaryKey;
}

// The tail is SQL text placed between the table name and the LIMIT, such as a WHERE or ORDER BY
// clause, so it must not bring a LIMIT of its own. False means no match or a failed query, and the
// key is then emptied.
bool DUZizizSqlSource::firstKey(const QString& tail, QString& key)
{
    QSqlQuery q(mDs.mSqlMod->database());
    const bool found = q.exec(QStringLiteral("SELECT %1 FROM %2 ")
                                  .arg(DUZizizDataSet::quoteIdentifier(keyColumn()), mDs.sqlTable()) +
                              tail + QStringLiteral(" LIMIT 1")) &&
                       q.next();
    key = found ? q.value(0).toString() : QString();
    q.finish();
    return found;
}
