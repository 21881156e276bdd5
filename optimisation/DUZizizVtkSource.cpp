// The VTK data set behind DUZizizDataSet: the arrays of its cell data are the columns, their
// tuples the rows.
#include "DUZizizDataSources.h"

#include <cmath>

#include <vtkCellData.h>
#include <vtkDataSet.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkStringArray.h>
#include <vtkTable.h>
#include <vtkVariant.h>

using duzizizsource::isIntVariant;

namespace
{
// Rows count from 0, so an array of 5 tuples takes rows 0 to 4 and refuses -1 and 5. The array is
// dereferenced here, so a caller has to rule out null first, as cellDouble and cellText do by
// testing the pointer before the row.
bool inRange(vtkAbstractArray* a, int row)
{
    return row >= 0 && row < a->GetNumberOfTuples();
}

/*! A number, or a text that reads as one; 0 outside the array. */
double cellDouble(vtkAbstractArray* a, int row)
{
    if (a == nullptr || !inRange(a, row))
    {
        return 0.0;
    }
    // a text that reads as a number counts as one, as in the table databases
    vtkDataArray* da = vtkDataArray::SafeDownCast(a);
    // Numeric arrays answer their first component, converted to double whatever their own type;
    // other arrays go through a variant, so the text "12.5" gives 12.5.
    return da != nullptr ? da->GetComponent(row, 0) : a->GetVariantValue(row).ToDouble();
}

/*! The text of a string array; empty outside the array. */
QString cellText(vtkAbstractArray* a, int row)
{
    vtkStringArray* sa = vtkStringArray::SafeDownCast(a);
    // Numbers are not turned into text: a numeric array fails the cast and gives an empty QString,
    // the same answer as for a row out of range.
    return sa != nullptr && inRange(sa, row) ? QString::fromStdString(sa->GetValue(row)) : QString();
}
} // namespace

// The pointer is borrowed; the data set keeps owning it. It is fetched anew on each call, so both
// column methods look at the data set that mDs holds at that moment.
vtkFieldData* DUZizizVtkSource::cellData() const
{
    return mDs.mVtkDS->GetCellData();
}

// The name is compared as UTF-8, and columnName decodes it the same way, so non-ASCII names
// survive the round trip. Null means that there is no such array.
vtkAbstractArray* DUZizizVtkSource::column(const QString& name) const
{
    vtkFieldData* fd = cellData();
    return fd != nullptr ? fd->GetAbstractArray(name.toUtf8().constData()) : nullptr;
}

vtkAbstractArray* DUZizizVtkSource::column(int idx) const
{
    vtkFieldData* fd = cellData();
    return fd != nullptr ? fd->GetAbstractArray(idx) : nullptr;
}

// ====================================================================== values and columns

int DUZizizVtkSource::numRecs()
{
    vtkAbstractArray* first = column(0);
    // The first array speaks for the whole table, since cell data holds one tuple per cell in each
    // array.
    return first != nullptr ? static_cast<int>(first->GetNumberOfTuples()) : 0;
}

int DUZizizVtkSource::columnIndex(const QString& name)
{
    int idx = -1;
    // VTK writes the position into idx while it searches. columnType hands a -1 straight on to
    // column(int), where an index out of range gives null.
    return cellData()->GetAbstractArray(name.toUtf8().constData(), idx) != nullptr ? idx : -1;
}

QString DUZizizVtkSource::columnName(int idx)
{
    vtkAbstractArray* a = column(idx);
    return a != nullptr && a->GetName() != nullptr ? QString::fromUtf8(a->GetName()) : QString();
}

DUZizizDataSource::DataType DUZizizVtkSource::columnType(const QString& name)
{
    vtkAbstractArray* a = column(columnIndex(name));
    const int t = a != nullptr ? a->GetDataType() : -1;
    // Only VTK_INT and VTK_DOUBLE are told apart; an array of unsigned chars and a missing column,
    // with its -1, both fall through to the string type.
    return t == VTK_INT      ? DUZizizDataSet::NM_ROVEZ_DATATYPE_INT
           : t == VTK_DOUBLE ? DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE
                             : DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING;
}

double DUZizizVtkSource::dblValue(const QString& name, int row)
{
    return cellDouble(column(name), row);
}

// The cast cuts the fraction off towards zero, so 2.9 gives 2 and -2.9 gives -2.
int DUZizizVtkSource::intValue(const QString& name, int row)
{
    return static_cast<int>(cellDouble(column(name), row));
}

QString DUZizizVtkSource::strValue(const QString& name, int row)
{
    return cellText(column(name), row);
}

double DUZizizVtkSource::dblValue(int col, int row)
{
    return cellDouble(column(col), row);
}

int DUZizizVtkSource::intValue(int col, int row)
{
    return static_cast<int>(cellDouble(column(col), row));
}

QString DUZizizVtkSource::strValue(int col, int row)
{
    return cellText(column(col), row);
}

void DUZizizVtkSource::setIntValue(const QString& name, int row, int value)
{
    vtkIntArray* a = vtkIntArray::SafeDownCast(column(name));
    if (a != nullptr && inRange(a, row))
    {
        a->SetValue(row, value);
    }
}

// Writes to a vtkDoubleArray only. An unknown name, an array of another type or a row out of range
// changes nothing, and the caller gets no sign of it.
void DUZizizVtkSource::setDblValue(const QString& name, int row, double value)
{
    vtkDoubleArray* a = vtkDoubleArray::SafeDownCast(column(name));
    if (a != nullptr && inRange(a, row))
    {
        a->SetValue(row, value);
    }
}

void DUZizizVtkSource::setStrValue(const QString& name, int row, const QString& value)
{
    vtkStringArray* a = vtkStringArray::SafeDownCast(column(name));
    if (a != nullptr && inRange(a, row))
    {
        a->SetValue(row, value.toStdString());
        // Raises the array's modification time, by which VTK filters decide whether to run again.
        a->Modified();
    }
}

void DUZizizVtkSource::addColumn(const QString& name, DataType type)
{
    vtkDataArray* first = vtkDataArray::SafeDownCast(column(0));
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
    // The first array gives the new column its length, so without a numeric first array nothing is
    // added.
    if (first == nullptr || a == nullptr)
    {
        return;
    }
    a->SetName(name.toUtf8().constData());
    a->SetNumberOfComponents(1);
    a->SetNumberOfTuples(first->GetNumberOfTuples());
    if (vtkDataArray* da = vtkDataArray::SafeDownCast(a))
    {
        // SetNumberOfTuples leaves numeric memory uninitialised, hence the fill. A string array
        // fails the cast and needs none, as its elements start out empty.
        da->Fill(0);
    }
    // The field data takes its own reference, so the array outlives the smart pointer. An array
    // already stored under this name is replaced.
    cellData()->AddArray(a);
}

// ====================================================================== row-wise access

bool DUZizizVtkSource::prepareRowGet(const QStringList& colnames)
{
    // The names are only stored; an unknown one shows up when getRowValues looks it up. That
    // method pairs them with its values by position, so this call has to come first.
    mDs.mRowGetColumns = colnames;
    return true;
}

// The list is both request and result: the type each variant has on entry picks the conversion,
// and the value read then replaces it. On a failure the values before the failing one have already
// been overwritten.
bool DUZizizVtkSource::getRowValues(QVariantList& values, int row)
{
    if (cellData() == nullptr || values.isEmpty())
    {
        return true;
    }
    bool ok = true;
    for (int i = 0; i < values.size(); ++i)
    {
        const QString name = mDs.mRowGetColumns.value(i);
        vtkAbstractArray* a = column(name);
        QVariant& v = values[i];
        const bool known = v.type() == QVariant::Double || v.type() == QVariant::String || isIntVariant(v);
        if (!known)
        {
            // An unsupported variant type spoils the answer but not the rest of the row, whereas a
            // column that does not fit ends the loop.
            ok = false;
            continue;
        }
        vtkDataArray* da = vtkDataArray::SafeDownCast(a);
        // numbers come in whatever numeric array the layer made: areas and zone fields of
        // integers, flags such as "nm_hole" of unsigned chars
        const bool fits = a != nullptr && inRange(a, row) &&
                          (v.type() == QVariant::Double   ? da != nullptr
                           : v.type() == QVariant::String ? vtkStringArray::SafeDownCast(a) != nullptr
                                                          : true);
        if (!fits)
        {
            mDs.logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed fetching row value for column '%1'!").arg(name));
            return false;
        }
        if (v.type() == QVariant::Double)
        {
            v = cellDouble(a, row);
        }
        else if (v.type() == QVariant::String)
        {
            v = cellText(a, row);
        }
        else if (da != nullptr)
        {
            const double d = da->GetComponent(row, 0);
            // Only a VTK_INT array gives a plain int; other numeric arrays give a 64-bit integer,
            // so an unsigned char 1 comes back as qlonglong 1. Fractions are cut off here too.
            v = a->GetDataType() == VTK_INT ? QVariant(static_cast<int>(d)) : QVariant(static_cast<qlonglong>(d));
        }
    }
    return ok;
}

bool DUZizizVtkSource::prepareRowUpdate(const QStringList& colnames, bool /*bInsert*/)
{
    // Kept apart from the names for reading, so a prepared read and a prepared update do not
    // disturb each other.
    mDs.mRowUpdateColumns = colnames;
    return true;
}

bool DUZizizVtkSource::updateRow(const QVariantList& values, int row)
{
    // Nothing is converted between types: an integer variant meant for a double array is not
    // written and turns the answer to false, while the columns after it are still tried. Values
    // already written stay, so false can mean a row updated in part.
    bool ok = true;
    for (int i = 0; i < values.size(); ++i)
    {
        vtkAbstractArray* a = column(mDs.mRowUpdateColumns.value(i));
        const QVariant& v = values.at(i);
        if (a == nullptr || !inRange(a, row))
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

// ====================================================================== the whole table

vtkSmartPointer<vtkTable> DUZizizVtkSource::asVtkTable()
{
    vtkSmartPointer<vtkTable> table = vtkSmartPointer<vtkTable>::New();
    // The table refers to the data set's own cell data instead of copying it, so a change to an
    // array through either one shows in both.
    table->SetRowData(mDs.mVtkDS->GetCellData());
    return table;
}

// Gathers cells by row in ascending order. In a non-numeric column every cell is listed with its
// text; in a numeric one only the NaN cells are, with an empty text. For the numbers 1, NaN, 3 the
// result is the single cell of row 1.
QVector<DUZizizDataSource::Cell> DUZizizVtkSource::cellsToCheck(const QString& name)
{
    QVector<Cell> cells;
    vtkAbstractArray* a = column(name);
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
