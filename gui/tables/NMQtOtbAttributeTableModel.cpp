/*
 * Puts Qt's item model interface over one otb::AttributeTable and keeps no copy of its cells: data
 * and headerData read the table when they are asked, and setData writes straight to it. Column
 * changes follow one course: the checks that can refuse the change come first, then the table
 * changes between Qt's begin and end calls, and a change that still fails ends in a model reset.
 * Besides the table, the key column index is the state that matters, and removeColumns moves it
 * along with the columns. Without a table the model is empty and refuses edits.
 */
#include "NMQtOtbAttributeTableModel.h"

#include <climits>
#include <string>

#include <QColor>
#include <QTime>

#include "NMGlobalHelper.h"
#include "NMLogger.h"

namespace
{

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // The size is passed along so that a text with an embedded NUL character keeps its full
    // length.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

/*! The column type that insertColumns' type code asks for; ATTYPE_UNKNOWN for codes that add
 *  no column. The 64-bit codes come from columns copied out of other models. */
otb::AttributeTable::TableColumnType columnTypeOfCode(int code)
{
    switch (code)
    {
    case QVariant::Int:
    case QVariant::LongLong:
    case QVariant::ULongLong:
        return otb::AttributeTable::ATTYPE_INT;
    case QVariant::Double:
        return otb::AttributeTable::ATTYPE_DOUBLE;
    case QVariant::String:
        return otb::AttributeTable::ATTYPE_STRING;
    default:
        return otb::AttributeTable::ATTYPE_UNKNOWN;
    }
}

} // namespace

// Starts with key column 0, so a table that setTable brings in later has its rows labelled by its
// first column until setKeyColumn picks another.
NMQtOtbAttributeTableModel::NMQtOtbAttributeTableModel(QObject* parent)
    : QAbstractTableModel(parent), mLogger(NMGlobalHelper::createLogger(this)), mKeyIdx(0)
{
}

// Starts without a key column (-1): setKeyColumn has to be called before the vertical header can
// show key values.
NMQtOtbAttributeTableModel::NMQtOtbAttributeTableModel(otb::AttributeTable::Pointer tab, QObject* parent)
    : QAbstractTableModel(parent), mTable(tab), mLogger(NMGlobalHelper::createLogger(this)), mKeyIdx(-1)
{
}

// The key column index is carried over from the previous table. Because setKeyColumn checks
// against the table in place, call it after this method, not before.
void NMQtOtbAttributeTableModel::setTable(otb::AttributeTable::Pointer table)
{
    beginResetModel();
    mTable = table;
    endResetModel();
}

void NMQtOtbAttributeTableModel::setKeyColumn(const QString& keyColumn)
{
    if (mTable.IsNull())
    {
        return;
    }
    const int idx = mTable->ColumnExists(utf8(keyColumn));
    if (idx >= 0)
    {
        mKeyIdx = idx;
    }
}

void NMQtOtbAttributeTableModel::setKeyColumn(int keyidx)
{
    if (!mTable.IsNull() && keyidx >= 0 && keyidx < mTable->GetNumCols())
    {
        mKeyIdx = keyidx;
    }
}

int NMQtOtbAttributeTableModel::rowCount(const QModelIndex& parent) const
{
    // a flat table: no row has children
    if (mTable.IsNull() || parent.isValid())
    {
        return 0;
    }
    const long long rows = mTable->GetNumRows();
    // Qt counts rows in int while the table counts in 64 bits: 3000000000 records are shown as
    // 2147483647 rows, not as a negative number.
    return rows > INT_MAX ? INT_MAX : static_cast<int>(rows);
}

int NMQtOtbAttributeTableModel::columnCount(const QModelIndex& parent) const
{
    if (mTable.IsNull() || parent.isValid())
    {
        return 0;
    }
    return mTable->GetNumCols();
}

QVariant NMQtOtbAttributeTableModel::data(const QModelIndex& index, int role) const
{
    if (mTable.IsNull() || !index.isValid())
    {
        return QVariant();
    }

    const int col = index.column();
    // The column's type picks the getter below and the alignment. Integer cells leave as
    // qlonglong, a type that setData accepts again.
    const otb::AttributeTable::TableColumnType type = mTable->GetColumnType(col);
    switch (role)
    {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (type)
        {
        case otb::AttributeTable::ATTYPE_INT:
            return QVariant(static_cast<qlonglong>(mTable->GetIntValue(col, index.row())));
        case otb::AttributeTable::ATTYPE_DOUBLE:
            return QVariant(mTable->GetDblValue(col, index.row()));
        case otb::AttributeTable::ATTYPE_STRING:
            return QVariant(QString::fromStdString(mTable->GetStrValue(col, index.row())));
        default:
            return QVariant();
        }
    case Qt::TextAlignmentRole:
        if (type == otb::AttributeTable::ATTYPE_INT || type == otb::AttributeTable::ATTYPE_DOUBLE)
        {
            return QVariant(static_cast<uint>(Qt::AlignRight | Qt::AlignVCenter));
        }
        return QVariant(static_cast<uint>(Qt::AlignLeft | Qt::AlignVCenter));
    case Qt::ForegroundRole:
        return QColor(0, 0, 0, 255);
    default:
        return QVariant();
    }
}

bool NMQtOtbAttributeTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (mTable.IsNull() || !index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
    {
        return false;
    }

    // The value's own type picks the setter; the table converts it to the column's type.
    const int col = index.column();
    const long long row = index.row();
    switch (value.type())
    {
    case QVariant::Int:
    case QVariant::Char:
    case QVariant::UInt:
    case QVariant::LongLong:
        mTable->SetValue(col, row, static_cast<long long>(value.toLongLong()));
        break;
    case QVariant::ULongLong:
        // beyond the signed range no integer cell can hold the value
        if (value.toULongLong() > static_cast<qulonglong>(LLONG_MAX))
        {
            return false;
        }
        // 9223372036854775807 passes the check above and keeps its value here; one more would have
        // been refused.
        mTable->SetValue(col, row, static_cast<long long>(value.toLongLong()));
        break;
    case QVariant::Double:
        mTable->SetValue(col, row, value.toDouble());
        break;
    case QVariant::String:
    // Dates, times and URLs are stored as the text that QVariant makes of them, which is ISO
    // format for dates and times.
    case QVariant::Date:
    case QVariant::Time:
    case QVariant::DateTime:
    case QVariant::Url:
        mTable->SetValue(col, row, utf8(value.toString()));
        break;
    default:
        return false;
    }

    // Views redraw the cell on this signal. A value written to the table directly, past setData,
    // does not show up by itself.
    emit dataChanged(index, index);
    return true;
}

QVariant NMQtOtbAttributeTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (mTable.IsNull() || role != Qt::DisplayRole)
    {
        return QVariant();
    }
    if (orientation == Qt::Horizontal)
    {
        return QString::fromStdString(mTable->GetColumnName(section));
    }
    // before a key column is set (-1) this is the table's text nodata value
    return QString::fromStdString(mTable->GetStrValue(mKeyIdx, section));
}

bool NMQtOtbAttributeTableModel::setHeaderData(int section, Qt::Orientation, const QVariant& value, int role)
{
    // Callers have to pass Qt::DisplayRole explicitly, since the role that the declaration fills
    // in by default is Qt::EditRole. The orientation is not looked at: a name always goes to a
    // column.
    if (mTable.IsNull() || section < 0 || section >= mTable->GetNumCols() || role != Qt::DisplayRole ||
        value.type() != QVariant::String)
    {
        return false;
    }

    // Tables that cannot rename (SQLite) or refuse the name (an empty one) keep the old name
    // without saying so; callers that name new columns must learn of it.
    const std::string name = utf8(value.toString());
    mTable->SetColumnName(section, name);
    if (mTable->GetColumnName(section) != name)
    {
        return false;
    }
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

bool NMQtOtbAttributeTableModel::insertColumns(int, int count, const QModelIndex& parent)
{
    if (mTable.IsNull() || parent.isValid())
    {
        return false;
    }
    // Code 0 is the one that gets logged. Other codes without a column type, such as 1 for a
    // boolean, are turned down silently further below.
    if (count == QVariant::Invalid)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("NMQtOtbAttributeTableModel: Invalid column type!"));
        return false;
    }

    // The column always comes last; it is announced only once the table is sure to take it.
    const otb::AttributeTable::TableColumnType type = columnTypeOfCode(count);
    const int n = mTable->GetNumCols();
    // The name follows the column count: a table with 3 columns gets Col_4. If a column of that
    // name is already there, for instance after an earlier column was removed, nothing is added.
    const std::string name = utf8(QStringLiteral("Col_%1").arg(n + 1));
    if (type == otb::AttributeTable::ATTYPE_UNKNOWN || mTable->ColumnExists(name) >= 0)
    {
        return false;
    }

    // Qt wants the announcement before the table changes, and the end call is due even when
    // AddColumn fails, or the views would stay in the middle of an insertion.
    beginInsertColumns(QModelIndex(), n, n);
    const bool added = mTable->AddColumn(name, type) && mTable->GetNumCols() == n + 1;
    endInsertColumns();
    if (!added)
    {
        // The views have been told of one more column by now, whether or not the table has it, so
        // they must count again.
        resetAfterFailedChange();
    }
    return added;
}

bool NMQtOtbAttributeTableModel::removeColumns(int column, int, const QModelIndex& parent)
{
    if (mTable.IsNull() || parent.isValid() || column < 0 || column >= mTable->GetNumCols())
    {
        return false;
    }
    // an SQLite table addresses its rows through this column and never gives it up
    if (mTable->GetTableType() == otb::AttributeTable::ATTABLE_TYPE_SQLITE &&
        mTable->GetColumnName(column) == mTable->GetPrimaryKey())
    {
        return false;
    }

    // Taken before the removal to confirm it afterwards: a table of 5 columns must be left with 4.
    const int n = mTable->GetNumCols();
    beginRemoveColumns(QModelIndex(), column, column);
    const bool removed = mTable->RemoveColumn(column) && mTable->GetNumCols() == n - 1;
    endRemoveColumns();
    if (!removed)
    {
        resetAfterFailedChange();
        return false;
    }

    // the key column keeps labelling the rows; once it is gone they show the nodata text
    if (mKeyIdx == column)
    {
        mKeyIdx = -1;
    }
    else if (mKeyIdx > column)
    {
        // With key column 3, removing column 1 moves the key values to column 2. An unset key (-1)
        // is below any column and stays as it is.
        --mKeyIdx;
    }
    return true;
}

void NMQtOtbAttributeTableModel::resetAfterFailedChange()
{
    // The reset changes no data. It makes the views drop what they know of rows and columns, and
    // persistent indexes into the model become invalid with it.
    beginResetModel();
    endResetModel();
}

Qt::ItemFlags NMQtOtbAttributeTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}
