/*
 * Serves the cells of a vtkTable to Qt item views and writes edits straight back into it, holding
 * no copy of the values. Reads and changes fetch the table through currentTable() and give up with
 * an empty value or false when there is none. Values leave as numbers or text by the cell's type
 * and come back converted for the column's storage. Changes of the column set run between Qt's
 * begin and end calls, which attached views need to stay in step with the table.
 */
#include "vtkQtEditableTableModelAdapter.h"

#include <iostream>

#include "vtkAbstractArray.h"
#include "vtkDataArray.h"
#include "vtkSmartPointer.h"
#include "vtkTable.h"
#include "vtkVariant.h"

namespace
{
// The id, signed char and long long codes lie outside the contiguous range and are tested by
// themselves.
bool isIntegerType(int t)
{
    return (t >= VTK_CHAR && t <= VTK_UNSIGNED_LONG) || t == VTK_ID_TYPE || t == VTK_SIGNED_CHAR
           || t == VTK_LONG_LONG;
}
} // namespace

vtkQtEditableTableModelAdapter::vtkQtEditableTableModelAdapter(QObject* parent) : vtkQtTableModelAdapter(parent)
{
}

vtkQtEditableTableModelAdapter::vtkQtEditableTableModelAdapter(vtkTable* table, QObject* parent)
    : vtkQtTableModelAdapter(table, parent)
{
}

// SafeDownCast yields null both when no data object is set and when it is not a table, so one test
// in the callers covers both.
vtkTable* vtkQtEditableTableModelAdapter::currentTable() const
{
    return vtkTable::SafeDownCast(GetVTKDataObject());
}

Qt::ItemFlags vtkQtEditableTableModelAdapter::flags(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

QVariant vtkQtEditableTableModelAdapter::data(const QModelIndex& index, int role) const
{
    vtkTable* table = currentTable();
    if (!index.isValid() || table == nullptr)
    {
        return QVariant();
    }
    const vtkVariant v = table->GetValue(index.row(), index.column());
    const int t = v.GetType();
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // Both roles give integers and reals as numbers rather than text, so that sorting on them
        // puts 9 before 10.
        if (isIntegerType(t))
        {
            return QVariant(static_cast<qlonglong>(v.ToLongLong()));
        }
        if (t == VTK_FLOAT || t == VTK_DOUBLE)
        {
            return QVariant(v.ToDouble());
        }
        return QVariant(QString::fromStdString(v.ToString()));
    case Qt::TextAlignmentRole:
        return QVariant(int(t == VTK_STRING ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter));
    default:
        return QVariant();
    }
}

// Converts by the column's type first and writes only if that succeeded: "abc" entered in a double
// column clears ok and leaves the cell as it was, while "2.5" is stored and announced.
bool vtkQtEditableTableModelAdapter::setData(const QModelIndex& index, const QVariant& value, int role)
{
    vtkTable* table = currentTable();
    if (table == nullptr || !index.isValid())
    {
        return false;
    }
    if (role == Qt::DecorationRole)
    {
        return vtkQtTableModelAdapter::setData(index, value, role);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
    {
        std::cerr << "WARNING - vtkQtEditableTableModelAdapter::setData, l. " << __LINE__ << ": "
                  << "can't edit this role " << role << "\n"
                  << std::endl;
        return false;
    }

    vtkAbstractArray* column = table->GetColumn(index.column());
    if (column == nullptr)
    {
        return false;
    }
    const int t = column->GetDataType();
    bool ok = true;
    vtkVariant stored;
    if (t == VTK_DOUBLE)
    {
        stored = vtkVariant(value.toDouble(&ok));
    }
    else if (t == VTK_BIT || (t >= VTK_CHAR && t <= VTK_UNSIGNED_LONG) || t == VTK_ID_TYPE || t == VTK_SIGNED_CHAR)
    {
        stored = vtkVariant(static_cast<long long>(value.toInt(&ok)));
    }
    else
    {
        stored = vtkVariant(value.toString().toUtf8().constData());
    }
    if (!ok)
    {
        return false;
    }
    table->SetValue(index.row(), index.column(), stored);
    emit dataChanged(index, index);
    return true;
}

// Orientation is ignored, section being a table column. Only DisplayRole is accepted, so callers
// have to pass it: the declared default is EditRole.
bool vtkQtEditableTableModelAdapter::setHeaderData(int section, Qt::Orientation /*orientation*/,
                                                   const QVariant& value, int role)
{
    vtkTable* table = currentTable();
    if (table == nullptr || section < 0 || section >= table->GetNumberOfColumns() || role != Qt::DisplayRole
        || value.type() != QVariant::String)
    {
        return false;
    }
    table->GetColumn(section)->SetName(value.toString().toUtf8().constData());
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

// Appends exactly one column, whatever position is asked for. Code 6 on a table of three columns
// gives a double column named Col_4; a code without a case changes nothing.
bool vtkQtEditableTableModelAdapter::insertColumns(int /*column*/, int count, const QModelIndex& /*parent*/)
{
    vtkTable* table = currentTable();
    if (table == nullptr || count == 0)
    {
        return false;
    }
    int vtkType = VTK_LONG;
    switch (count)
    {
    case QVariant::Double:
        vtkType = VTK_DOUBLE;
        break;
    case QVariant::String:
        vtkType = VTK_STRING;
        break;
    case QVariant::Int:
        vtkType = VTK_LONG;
        break;
    default:
        return false;
    }

    const int c = static_cast<int>(table->GetNumberOfColumns());
    // One model column per array keeps index.column() equal to the table's column number, as
    // data() and setData() assume.
    SetSplitMultiComponentColumns(false);
    beginInsertColumns(QModelIndex(), c, c);
    vtkSmartPointer<vtkAbstractArray> array;
    // CreateArray hands over a reference, which is taken without adding another; otherwise the
    // array would never be freed.
    array.TakeReference(vtkAbstractArray::CreateArray(vtkType));
    array->SetNumberOfComponents(1);
    array->SetNumberOfTuples(table->GetNumberOfRows());
    array->SetName(QStringLiteral("Col_%1").arg(c + 1).toUtf8().constData());
    // New numeric memory is uninitialised, hence the zeros; a string array fails the cast and
    // keeps its empty strings.
    if (auto* numeric = vtkDataArray::SafeDownCast(array))
    {
        numeric->FillComponent(0, 0);
    }
    table->AddColumn(array);
    endInsertColumns();
    return true;
}

// Removes a single column, whatever count says; an index outside the table returns before any view
// is told.
bool vtkQtEditableTableModelAdapter::removeColumns(int column, int /*count*/, const QModelIndex& parent)
{
    vtkTable* table = currentTable();
    if (table == nullptr || column < 0 || column >= table->GetNumberOfColumns())
    {
        return false;
    }
    SetSplitMultiComponentColumns(false);
    beginRemoveColumns(parent, column, column);
    table->RemoveColumn(column);
    endRemoveColumns();
    return true;
}
