// What the three back ends behind DUZizizDataSet share: the element types of row-wise values and
// the columns of the exported table.
#include "DUZizizDataSources.h"

#include <vtkDoubleArray.h>
#include <vtkLongArray.h>
#include <vtkStringArray.h>

namespace duzizizsource
{
bool isIntVariant(const QVariant& v)
{
    // Only the signed 32 and 64 bit types count; a double, a text or an invalid variant does not.
    return v.type() == QVariant::Int || v.type() == QVariant::LongLong;
}

vtkSmartPointer<vtkAbstractArray> newColumn(DUZizizDataSource::DataType type, const QString& name, vtkIdType rows)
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
    // Sized in full now, because setCell() writes with SetValue(), which does not grow the array.
    a->SetNumberOfTuples(rows);
    if (vtkDataArray* da = vtkDataArray::SafeDownCast(a))
    {
        // New numeric storage is uninitialised, and setCell() skips nulls, so without this an
        // empty cell would export as garbage. A string array is no vtkDataArray and keeps its
        // empty strings.
        da->Fill(0);
    }
    return a;
}

void setCell(vtkAbstractArray* a, vtkIdType row, const QVariant& v)
{
    // SetValue() checks no bounds, so rows past the end are dropped here; row must not be
    // negative.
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
} // namespace duzizizsource
