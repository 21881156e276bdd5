// The three back ends behind DUZizizDataSet: a VTK data set's cell data, an attribute table and
// a Qt SQL table model.
#include "DUZizizDataSources.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlTableModel>

#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkFieldData.h>
#include <vtkIntArray.h>
#include <vtkStringArray.h>
#include <vtkVariant.h>

#include "otbSQLiteTable.h"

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

namespace duzizizvtk
{
bool inRange(vtkAbstractArray* a, int row)
{
    return row >= 0 && row < a->GetNumberOfTuples();
}

double cellDouble(vtkAbstractArray* a, int row)
{
    if (a == nullptr || !inRange(a, row))
    {
        return 0.0;
    }
    // a text that reads as a number counts as one, as in the table databases
    vtkDataArray* da = vtkDataArray::SafeDownCast(a);
    return da != nullptr ? da->GetComponent(row, 0) : a->GetVariantValue(row).ToDouble();
}

QString cellText(vtkAbstractArray* a, int row)
{
    vtkStringArray* sa = vtkStringArray::SafeDownCast(a);
    return sa != nullptr && inRange(sa, row) ? QString::fromStdString(sa->GetValue(row)) : QString();
}
} // namespace duzizizvtk

using namespace duzizizvtk;

// ====================================================================== VTK data set

int DUZizizVtkSource::numRecs()
{
    vtkAbstractArray* first = mDs.vtkColumn(0);
    return first != nullptr ? static_cast<int>(first->GetNumberOfTuples()) : 0;
}

int DUZizizVtkSource::columnIndex(const QString& name)
{
    int idx = -1;
    return mDs.cellData()->GetAbstractArray(name.toUtf8().constData(), idx) != nullptr ? idx : -1;
}

QString DUZizizVtkSource::columnName(int idx)
{
    vtkAbstractArray* a = mDs.vtkColumn(idx);
    return a != nullptr && a->GetName() != nullptr ? QString::fromUtf8(a->GetName()) : QString();
}

DUZizizDataSource::DataType DUZizizVtkSource::columnType(const QString& name)
{
    vtkAbstractArray* a = mDs.vtkColumn(columnIndex(name));
    const int t = a != nullptr ? a->GetDataType() : -1;
    return t == VTK_INT      ? DUZizizDataSet::NM_ROVEZ_DATATYPE_INT
           : t == VTK_DOUBLE ? DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE
                             : DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING;
}

double DUZizizVtkSource::dblValue(const QString& name, int row)
{
    return cellDouble(mDs.vtkColumn(name), row);
}

int DUZizizVtkSource::intValue(const QString& name, int row)
{
    return static_cast<int>(cellDouble(mDs.vtkColumn(name), row));
}

QString DUZizizVtkSource::strValue(const QString& name, int row)
{
    return cellText(mDs.vtkColumn(name), row);
}

double DUZizizVtkSource::dblValue(int col, int row)
{
    return cellDouble(mDs.vtkColumn(col), row);
}

int DUZizizVtkSource::intValue(int col, int row)
{
    return static_cast<int>(cellDouble(mDs.vtkColumn(col), row));
}

QString DUZizizVtkSource::strValue(int col, int row)
{
    return cellText(mDs.vtkColumn(col), row);
}

void DUZizizVtkSource::setIntValue(const QString& name, int row, int value)
{
    vtkIntArray* a = vtkIntArray::SafeDownCast(mDs.vtkColumn(name));
    if (a != nullptr && inRange(a, row))
    {
        a->SetValue(row, value);
    }
}

void DUZizizVtkSource::setDblValue(const QString& name, int row, double value)
{
    vtkDoubleArray* a = vtkDoubleArray::SafeDownCast(mDs.vtkColumn(name));
    if (a != nullptr && inRange(a, row))
    {
        a->SetValue(row, value);
    }
}

void DUZizizVtkSource::setStrValue(const QString& name, int row, const QString& value)
{
    vtkStringArray* a = vtkStringArray::SafeDownCast(mDs.vtkColumn(name));
    if (a != nullptr && inRange(a, row))
    {
        a->SetValue(row, value.toStdString());
        a->Modified();
    }
}

void DUZizizVtkSource::addColumn(const QString& name, DataType type)
{
    vtkDataArray* first = vtkDataArray::SafeDownCast(mDs.vtkColumn(0));
    vtkSmartPointer<vtkAbstractArray> a;
    switch (type)
    {
    case DUZizizDataSet::NM_ROVEZ_DATATYPE_INT:
        a = vtkSmartPointer<vtkIntArray>::New();
        break;
    case DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE:
        a = vtkSmartPointer<vtkDoubleArray>::New();
        break;
    case DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING:
        a = vtkSmartPointer<vtkStringArray>::New();
        break;
    }
    if (first == nullptr || a == nullptr)
    {
        return;
    }
    a->SetName(name.toUtf8().constData());
    a->SetNumberOfComponents(1);
    a->SetNumberOfTuples(first->GetNumberOfTuples());
    if (vtkDataArray* da = vtkDataArray::SafeDownCast(a))
    {
        da->Fill(0);
    }
    mDs.cellData()->AddArray(a);
}

// ====================================================================== attribute table

int DUZizizOtbSource::numRecs()
{
    return static_cast<int>(mDs.mOtbTab->GetNumRows());
}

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
    const otb::AttributeTable::TableColumnType t = type == DUZizizDataSet::NM_ROVEZ_DATATYPE_INT
                                                       ? otb::AttributeTable::ATTYPE_INT
                                                   : type == DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE
                                                       ? otb::AttributeTable::ATTYPE_DOUBLE
                                                       : otb::AttributeTable::ATTYPE_STRING;
    mDs.mOtbTab->AddColumn(name.toStdString(), t);
}

bool DUZizizOtbSource::beginTransaction()
{
    otb::SQLiteTable* tab = mDs.sqliteTable();
    return tab != nullptr && tab->BeginTransaction();
}

bool DUZizizOtbSource::endTransaction()
{
    otb::SQLiteTable* tab = mDs.sqliteTable();
    return tab != nullptr && tab->EndTransaction();
}

// ====================================================================== Qt SQL table model

int DUZizizSqlSource::numRecs()
{
    QSqlQuery q(mDs.mSqlMod->database());
    int n = 0;
    if (q.exec(QStringLiteral("SELECT count(*) from %1").arg(mDs.sqlTable())))
    {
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
    const QString create = q.next() ? q.value(0).toString() : QString();
    q.finish();
    const int open = create.indexOf('(');
    const int close = open >= 0 ? create.indexOf(')', open) : -1;
    const QStringList defs = close > open ? create.mid(open + 1, close - open - 1).split(',') : QStringList();
    for (const QString& rawDef : defs)
    {
        const QString def = rawDef.simplified();
        const int blank = def.indexOf(' ');
        if (blank < 0)
        {
            continue;
        }
        QString type = def.mid(blank + 1);
        const int pk = type.indexOf(QLatin1String("primary key"), 0, Qt::CaseInsensitive);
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
    updateCell(name, row, text.toDouble(), text);
}

void DUZizizSqlSource::setStrValue(const QString& name, int row, const QString& value)
{
    updateCell(name, row, value, value);
}

void DUZizizSqlSource::updateCell(const QString& colname, int row, const QVariant& value, const QString& valueText)
{
    const QString sql = QStringLiteral("UPDATE %1 SET %2 = ? WHERE %3 = %4")
                            .arg(mDs.sqlTable(), DUZizizDataSet::quoteIdentifier(colname),
                                 DUZizizDataSet::quoteIdentifier(mDs.mPrimaryKey))
                            .arg(row);
    if (!mDs.execSql(sql, {value}))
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
    if (!mDs.execSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                         .arg(mDs.sqlTable(), DUZizizDataSet::quoteIdentifier(name), declared)))
    {
        mDs.logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed adding column '%1'!").arg(name));
    }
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
    mDs.mSqlMod->clear();
    return db.transaction();
}

bool DUZizizSqlSource::endTransaction()
{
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
