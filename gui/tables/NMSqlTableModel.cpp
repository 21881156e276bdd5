/*
 * Adapts a database table for display: blobs appear as a short text or an icon, and numbers are
 * aligned to the right. The data method classifies each cell by the type of the value that the
 * base class delivers, and tells geometry columns by their header text. The constructor registers
 * the resources from which the icon is loaded.
 */
#include "NMSqlTableModel.h"

#include <QIcon>
#include <QSqlIndex>

// the program's resources live in a static library, so they are registered by hand (and outside
// any namespace, where the registration function is defined)
static void initOrvaneGuiResources()
{
    Q_INIT_RESOURCE(orvanegui);
}

NMSqlTableModel::NMSqlTableModel(QObject* parent, QSqlDatabase db) : QSqlTableModel(parent, db), mDatabaseName("")
{
    // The static initializer runs once, with the first model created; the comma expression only
    // turns the void call into a value to store.
    static const bool resourcesLoaded = (initOrvaneGuiResources(), true);
    Q_UNUSED(resourcesLoaded)
}

QString NMSqlTableModel::getNMPrimaryKey() const
{
    // Of a key with several fields only the first is named. Without a key the header of column 0
    // stands in, and a model without columns gives an empty string.
    const QSqlIndex key = primaryKey();
    if (key.count() > 0 && !key.fieldName(0).isEmpty())
    {
        return key.fieldName(0);
    }
    return columnCount() > 0 ? headerData(0, Qt::Horizontal, Qt::DisplayRole).toString() : QString();
}

bool NMSqlTableModel::isGeometryColumn(int column) const
{
    // The whole header text must match apart from case, so GEOMETRY counts and geometry_1 does
    // not.
    return headerData(column, Qt::Horizontal, Qt::DisplayRole).toString().compare(QLatin1String("Geometry"),
                                                                                 Qt::CaseInsensitive) == 0;
}

QVariant NMSqlTableModel::data(const QModelIndex& index, int role) const
{
    if (index.row() < 0 || index.column() < 0 || index.model() == nullptr)
    {
        return QSqlTableModel::data(index, role);
    }
    switch (role)
    {
    case Qt::DecorationRole:
        if (QSqlTableModel::data(index, Qt::DisplayRole).userType() == QMetaType::QByteArray &&
            isGeometryColumn(index.column()))
        {
            // Built when the first such cell is painted and then shared by all cells, so the image
            // is not looked up for each one.
            static const QIcon vectorIcon(QStringLiteral(":vector_layer.png"));
            return vectorIcon;
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        // the driver delivers integers as 64-bit integers and reals as doubles
        switch (QSqlTableModel::data(index, Qt::DisplayRole).userType())
        {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
            return uint(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return uint(Qt::AlignLeft | Qt::AlignVCenter);
        }
    case Qt::DisplayRole:
    {
        const QVariant value = QSqlTableModel::data(index, role);
        if (value.userType() == QMetaType::QByteArray && !isGeometryColumn(index.column()))
        {
            // Only the displayed text is replaced; the other roles, such as Qt::EditRole, still
            // deliver the bytes through the default branch.
            return QStringLiteral("BLOB");
        }
        return value;
    }
    default:
        return QSqlTableModel::data(index, role);
    }
}
