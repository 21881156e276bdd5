// What the map tells of the point under the mouse and of a picked record.
#include "NMMapReadout.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>
#include <sstream>

#include "NMImageLayer.h"
#include "NMLayer.h"
#include "NMLayerModel.h"
#include "NMMapPicking.h"
#include "NMSqlTableModel.h"
#include "nmFeatureColumns.h"
#include "vtkAbstractArray.h"
#include "vtkCellData.h"
#include "vtkDataSet.h"
#include "vtkImageData.h"
#include "vtkPointData.h"
#include "vtkVariant.h"

NMMapReadout::NMMapReadout(QObject* context) : mContext(context) {}

NMMapReadout::~NMMapReadout() = default;

struct NMMapReadout::TableLookup
{
    explicit TableLookup(const QSqlDatabase& db) : valueQuery(db), recordQuery(db)
    {
        // one row is read once: nothing needs caching
        valueQuery.setForwardOnly(true);
        recordQuery.setForwardOnly(true);
    }
    ~TableLookup()
    {
        for (const QMetaObject::Connection& connection : qAsConst(connections))
        {
            QObject::disconnect(connection);
        }
    }
    Q_DISABLE_COPY(TableLookup)

    /*! Runs the statement \a sql for the record \a key; a statement that a reopened connection
     *  lost is prepared anew. */
    static bool run(QSqlQuery& query, const QString& sql, long long key)
    {
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            if ((attempt > 0 || query.lastQuery() != sql) && !query.prepare(sql))
            {
                return false;
            }
            query.bindValue(0, key);
            if (query.exec())
            {
                return true;
            }
        }
        return false;
    }

    // the table and its key column, escaped
    QString table;
    QString key;
    // the legend value field the value statement was made for; none when it is no column
    bool hasValueSql = false;
    QString valueField;
    QString valueSql;
    QString recordSql;
    QSqlQuery valueQuery;
    QSqlQuery recordQuery;
    // what drops the lookup with its model
    QList<QMetaObject::Connection> connections;
};

NMMapReadout::TableLookup& NMMapReadout::tableLookup(NMSqlTableModel* model)
{
    QSharedPointer<TableLookup>& lookup = mTableLookups[model];
    if (lookup.isNull())
    {
        lookup.reset(new TableLookup(model->database()));
        // the statements go before the model's connection does, and are made anew when the
        // table's columns change
        auto drop = [this, model]() { mTableLookups.remove(model); };
        lookup->connections << QObject::connect(model, &QObject::destroyed, mContext, drop)
                            << QObject::connect(model, &QAbstractItemModel::modelReset, mContext, drop)
                            << QObject::connect(model, &QAbstractItemModel::columnsInserted, mContext, drop)
                            << QObject::connect(model, &QAbstractItemModel::columnsRemoved, mContext, drop);
        const QSqlDriver* driver = model->database().driver();
        lookup->table = driver->escapeIdentifier(model->tableName(), QSqlDriver::TableName);
        lookup->key = driver->escapeIdentifier(model->getNMPrimaryKey(), QSqlDriver::FieldName);
        lookup->recordSql = QStringLiteral("SELECT * from ") + lookup->table + QStringLiteral(" where ") + lookup->key
                            + QStringLiteral(" = ?");
    }
    return *lookup;
}

QString NMMapReadout::legendValueText(NMLayer* layer, const QString& valueText)
{
    bool isRecord = false;
    const long long record = valueText.trimmed().toLongLong(&isRecord);
    // a value that names no record (nodata, a real value) stays as it is
    if (!isRecord || record < 0)
    {
        return valueText;
    }
    QAbstractItemModel* table = layer->getTable();
    const QString field = layer->getLegendValueField();
    if (auto* sqlModel = qobject_cast<NMSqlTableModel*>(table))
    {
        TableLookup& lookup = tableLookup(sqlModel);
        if (!lookup.hasValueSql || lookup.valueField != field)
        {
            lookup.hasValueSql = true;
            lookup.valueField = field;
            lookup.valueQuery.clear();
            // SQLite reads a quoted name that is no column as text: such a field looks nothing up
            lookup.valueSql = sqlModel->record().indexOf(field) < 0
                                  ? QString()
                                  : QStringLiteral("SELECT ")
                                        + sqlModel->database().driver()->escapeIdentifier(field, QSqlDriver::FieldName)
                                        + QStringLiteral(" from ") + lookup.table + QStringLiteral(" where ")
                                        + lookup.key + QStringLiteral(" = ?");
        }
        QString text = valueText;
        if (!lookup.valueSql.isEmpty() && TableLookup::run(lookup.valueQuery, lookup.valueSql, record)
            && lookup.valueQuery.next())
        {
            text = lookup.valueQuery.value(0).toString();
        }
        lookup.valueQuery.finish();
        return text;
    }
    int column = 0;
    for (int c = 0; c < table->columnCount(); ++c)
    {
        if (table->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
        {
            column = c;
            break;
        }
    }
    const QModelIndex index =
        record <= std::numeric_limits<int>::max() ? table->index(static_cast<int>(record), column) : QModelIndex();
    return index.isValid() ? index.data().toString() : valueText;
}

QString NMMapReadout::pixelReadout(NMLayerModel* model, double* world)
{
    // at most the ten topmost visible image layers take part
    const int maxLayers = 10;
    int visible = 0;
    for (int i = model->getItemLayerCount() - 1; i >= 0 && visible < maxLayers; --i)
    {
        NMLayer* layer = model->getItemLayer(i);
        visible += layer->isImageLayer() && layer->isVisible() ? 1 : 0;
    }

    QString pixText;
    QString lprText;
    QString zText;
    QStringList values;
    for (int i = model->getItemLayerCount() - 1; i >= 0 && values.size() < visible; --i)
    {
        auto* layer = qobject_cast<NMImageLayer*>(model->getItemLayer(i));
        vtkImageData* img =
            layer != nullptr && layer->isVisible() ? vtkImageData::SafeDownCast(layer->getDataSet()) : nullptr;
        if (img == nullptr)
        {
            continue;
        }
        int pix[3] = {-1, -1, -1};
        int lpr[3] = {-1, -1, -1};
        layer->world2pixel(world, pix, false, false);
        layer->world2pixel(world, lpr, true, false);
        const bool is3D = layer->getNumDimensions() == 3;
        if (values.isEmpty())
        {
            pixText = QStringLiteral("%1, %2").arg(pix[0]).arg(pix[1]);
            lprText = QStringLiteral("%1, %2").arg(lpr[0]).arg(lpr[1]);
            if (is3D)
            {
                pixText += QStringLiteral(", %1").arg(pix[2]);
                lprText += QStringLiteral(", %1").arg(lpr[2]);
                zText = QString::number(pix[2] * img->GetSpacing()[2] + img->GetOrigin()[2], 'f', 3);
            }
        }

        std::stringstream text;
        text.precision(10);
        if (!nmmappicking::inExtent(img, pix) || img->GetPointData()->GetScalars() == nullptr)
        {
            text << "nodata ";
        }
        else
        {
            for (int c = 0; c < img->GetNumberOfScalarComponents(); ++c)
            {
                text << img->GetScalarComponentAsDouble(pix[0], pix[1], pix[2], c) << " ";
            }
        }
        QString value = QString::fromStdString(text.str());
        if (layer->getLegendType() == NMLayer::NM_LEGEND_INDEXED && !layer->useIdxMap() &&
            layer->getTable() != nullptr)
        {
            value = legendValueText(layer, value);
        }
        values << value;
    }

    const QString joined = values.join(QStringLiteral(", "));
    if (joined.isEmpty() || pixText.isEmpty() || lprText.isEmpty())
    {
        return QString();
    }
    const QString text = QStringLiteral("| Pixel: %1 | LPRPixel: %2 | Values: %3 ").arg(pixText, lprText, joined);
    return zText.isEmpty() ? text : QStringLiteral("Z: %1 ").arg(zText) + text;
}


QList<QPair<QString, QString>> NMMapReadout::recordRows(NMLayer* layer, long long cellId)
{
    QList<QPair<QString, QString>> rows;
    vtkDataSet* ds = layer->getDataSet();
    if (layer->isVectorLayer() && ds != nullptr)
    {
        vtkCellData* cd = ds->GetCellData();
        for (int a = 0; a < cd->GetNumberOfArrays(); ++a)
        {
            vtkAbstractArray* array = cd->GetAbstractArray(a);
            const QString name = QString::fromUtf8(array->GetName() != nullptr ? array->GetName() : "");
            if (name == QLatin1String(nmSelColumn) || name == QLatin1String(nmHoleColumn))
            {
                continue;
            }
            rows << qMakePair(name, cellId < array->GetNumberOfTuples()
                                        ? QString::fromStdString(array->GetVariantValue(cellId).ToString())
                                        : QStringLiteral("CellID invalid!"));
        }
    }
    else if (auto* sqlModel = layer->isImageLayer() ? qobject_cast<NMSqlTableModel*>(layer->getTable()) : nullptr)
    {
        TableLookup& lookup = tableLookup(sqlModel);
        QSqlDatabase db = sqlModel->database();
        db.transaction();
        QSqlRecord record;
        if (TableLookup::run(lookup.recordQuery, lookup.recordSql, cellId) && lookup.recordQuery.next())
        {
            record = lookup.recordQuery.record();
        }
        lookup.recordQuery.finish();
        db.commit();
        for (int f = 0; f < record.count(); ++f)
        {
            rows << qMakePair(record.fieldName(f), record.value(f).isValid() ? record.value(f).toString()
                                                                             : QStringLiteral("CellID invalid!"));
        }
    }
    // without a record the pixel's value stands for it
    if (rows.isEmpty() && !(layer->isVectorLayer() && ds != nullptr))
    {
        rows << qMakePair(QStringLiteral("Value"), QString::number(cellId));
    }
    return rows;
}

void NMMapReadout::forget(const QObject* model)
{
    mTableLookups.remove(model);
}
