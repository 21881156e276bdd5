// The image layer's attribute values as scalars: the values of a table field mapped onto the
// pixels through their table keys, the buffer of those values, and legend files.
#include "NMImageLayer.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include "vtkDataSetAttributes.h"
#include "vtkDoubleArray.h"
#include "vtkImageData.h"
#include "vtkLongLongArray.h"
#include "vtkLookupTable.h"
#include "vtkPointData.h"

#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMQSQLiteDriver.h"
#include "NMSqlTableModel.h"
#include "ORVANEMainWin.h"

namespace
{
/*! Value \a i of \a keys as a table key: integers converted, reals truncated toward zero. */
long long keyAt(vtkDataArray* keys, vtkIdType i)
{
    // Both legend lookups in setScalars go through this conversion, so a key stored as 7.0 or 7.9
    // finds the record with key 7.
    switch (keys->GetDataType())
    {
    case VTK_FLOAT:
    case VTK_DOUBLE:
        return static_cast<long long>(std::trunc(keys->GetTuple1(i)));
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
    case VTK_UNSIGNED_CHAR:
    case VTK_SHORT:
    case VTK_UNSIGNED_SHORT:
    case VTK_INT:
    case VTK_UNSIGNED_INT:
    case VTK_LONG:
    case VTK_UNSIGNED_LONG:
    case VTK_LONG_LONG:
    case VTK_UNSIGNED_LONG_LONG:
    case VTK_ID_TYPE:
        return static_cast<long long>(keys->GetTuple1(i));
    default:
        return keys->GetVariantValue(i).ToLong();
    }
}

/*! \a value clamped into the signed 64-bit range before it is converted. */
long long clampToLongLong(double value)
{
    // NaN would fail both comparisons below and reach the cast, whose result is undefined for it.
    if (std::isnan(value))
    {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<long long>::min()))
    {
        return std::numeric_limits<long long>::min();
    }
    // The largest long long rounds up to 2^63 as a double, a value that no longer fits, so
    // equality has to be caught here too.
    if (value >= static_cast<double>(std::numeric_limits<long long>::max()))
    {
        return std::numeric_limits<long long>::max();
    }
    return static_cast<long long>(value);
}

// Decides between the two value maps. setScalars and readScalarBuffer both ask it, so the map that
// gets filled is the one that is looked up.
bool isIntegerColumn(QVariant::Type type)
{
    return type == QVariant::Int || type == QVariant::UInt || type == QVariant::LongLong || type == QVariant::ULongLong;
}
} // namespace

// Makes the array that the legend colours the active scalars of img. Array 0 of the point data
// holds the table keys; for a legend that maps values, each key is looked up in the buffered
// column and the result is added as an array named after the field. Otherwise the keys themselves
// are coloured.
void NMImageLayer::setScalars(vtkImageData* img)
{
    if (img == nullptr)
    {
        return;
    }
    vtkPointData* pd = img->GetPointData();
    // a legend that maps no values colours the keys: an earlier legend's value array would stay
    // the coloured one otherwise; keys that are coloured already leave the image unchanged, so
    // that the next render draws it without a new texture
    const auto colourKeys = [pd] {
        if (pd->GetNumberOfArrays() > 0 && pd->GetScalars() != pd->GetArray(0))
        {
            pd->SetActiveAttribute(0, vtkDataSetAttributes::SCALARS);
        }
    };
    const int colidx = getColumnIndex(mLegendValueField);
    const QVariant::Type coltype = getColumnType(colidx);
    // An indexed legend depends on mUseIdxMap alone; other legends need an existing column that
    // isn't text, and a table model.
    const bool mapsValues = mLegendType == NM_LEGEND_INDEXED
                                ? mUseIdxMap
                                : colidx >= 0 && coltype != QVariant::String && mTableModel != nullptr;
    if (!mapsValues)
    {
        colourKeys();
        return;
    }

    // The buffer is read again only when the column changes. mScalarColIdx must be set before the
    // read, because readScalarBuffer takes the value type from it, and the maps must be emptied
    // first, because emplace doesn't overwrite entries of the previous column.
    if (colidx != mScalarColIdx)
    {
        mScalarColIdx = colidx;
        mScalarLongLongMap.clear();
        mScalarDoubleMap.clear();
        updateScalarBuffer();
    }

    vtkDataArray* keys = pd->GetNumberOfArrays() > 0 ? pd->GetArray(0) : nullptr;
    if (keys == nullptr)
    {
        return;
    }
    // The count is per tuple, so the new array gets one value for each pixel.
    const vtkIdType n = keys->GetNumberOfValues() / std::max(1, keys->GetNumberOfComponents());
    const QVariant::Type scalarType = getColumnType(mScalarColIdx);
    const QByteArray name = mLegendValueField.toUtf8();
    vtkSmartPointer<vtkDataArray> values;
    if (scalarType == QVariant::Double)
    {
        auto arr = vtkSmartPointer<vtkDoubleArray>::New();
        arr->SetNumberOfComponents(1);
        arr->SetNumberOfTuples(n);
        for (vtkIdType i = 0; i < n; ++i)
        {
            const auto it = mScalarDoubleMap.find(keyAt(keys, i));
            // A pixel whose key has no buffered record gets mNodata.
            arr->SetValue(i, it != mScalarDoubleMap.end() ? it->second : mNodata);
        }
        values = arr;
    }
    else if (isIntegerColumn(scalarType))
    {
        auto arr = vtkSmartPointer<vtkLongLongArray>::New();
        arr->SetNumberOfComponents(1);
        arr->SetNumberOfTuples(n);
        // mNodata is a double and may lie beyond the integer range: 1e30 becomes the largest long
        // long. Converting once before the loop spares doing it for each pixel.
        const long long nodata = clampToLongLong(mNodata);
        for (vtkIdType i = 0; i < n; ++i)
        {
            const auto it = mScalarLongLongMap.find(keyAt(keys, i));
            arr->SetValue(i, it != mScalarLongLongMap.end() ? it->second : nodata);
        }
        values = arr;
    }
    else
    {
        // Column types that are neither double nor integer, such as dates, have no buffer, so the
        // keys are coloured instead.
        colourKeys();
        return;
    }
    values->SetName(name.constData());
    // Values of an earlier call for the same field are dropped before the new ones are appended.
    // The keys remain array 0, which the next call relies on, as long as the field isn't named
    // like the key array.
    pd->RemoveArray(name.constData());
    pd->AddArray(values);
    // The lookup goes by name, so the array must have been named and added by now.
    pd->SetActiveAttribute(name.constData(), vtkDataSetAttributes::SCALARS);
}

// Opens a connection for a single read and lets readScalarBuffer fill the map for the current
// column. Without an SQL table model or a main window the maps stay as they are.
void NMImageLayer::updateScalarBuffer()
{
    auto* model = qobject_cast<NMSqlTableModel*>(mTableModel);
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (model == nullptr || mainWin == nullptr)
    {
        return;
    }
    const QString suffix = QStringLiteral("updateBuffer_%1").arg(NMGlobalHelper::getRandomString(4));
    const QString conName = mainWin->getDbConnection(model->getDatabaseName(), false, suffix);
    // the connection is removed after its last handle is gone, so that it is no longer in use
    if (readScalarBuffer(QSqlDatabase::database(conName, true)))
    {
        mainWin->removeDbConnection(model->getDatabaseName(), conName);
    }
}

// Reads key and value pairs of the legend field into the map that matches the column type. Returns
// true only once the rows have been read; a closed connection, a refused transaction or a failed
// query gives false.
bool NMImageLayer::readScalarBuffer(QSqlDatabase db)
{
    auto* model = qobject_cast<NMSqlTableModel*>(mTableModel);
    if (!db.isOpen())
    {
        return false;
    }
    QSqlDriver* drv = db.driver();
    // Escaping the identifiers lets field and table names contain spaces or SQL keywords.
    const QString stmt = QStringLiteral("SELECT %1,%2 from %3")
                             .arg(drv->escapeIdentifier(model->getNMPrimaryKey(), QSqlDriver::FieldName),
                                  drv->escapeIdentifier(mLegendValueField, QSqlDriver::FieldName),
                                  drv->escapeIdentifier(model->tableName(), QSqlDriver::TableName));
    if (!db.transaction())
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral(": Couldn't fetch scalar values from database: ") + db.lastError().text() + "\n");
        return false;
    }
    {
        // The block ends the query before the commit, so no select is still active on the
        // connection at that point.
        QSqlQuery query(db);
        // Rows are visited once and in order, so Qt needn't cache the result.
        query.setForwardOnly(true);
        if (!query.exec(stmt))
        {
            logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral(": Couldn't fetch scalar values from database: ") + query.lastError().text());
            return false;
        }
        const QVariant::Type type = getColumnType(mScalarColIdx);
        // The record limit is tested first, so no row is fetched beyond mNumRecords.
        for (unsigned int row = 0; row < mNumRecords && query.next(); ++row)
        {
            const long long key = query.value(0).toLongLong();
            if (isIntegerColumn(type))
            {
                // With duplicate keys the first row wins, as emplace keeps an existing entry. An
                // SQL NULL converts to 0.
                mScalarLongLongMap.emplace(key, query.value(1).toLongLong());
            }
            else if (type == QVariant::Double)
            {
                mScalarDoubleMap.emplace(key, query.value(1).toDouble());
            }
        }
        query.finish();
    }
    db.commit();
    return true;
}

// Colours the lookup table from a legend file: the file gives colours by value, the database gives
// the value of each record, and table entry t gets the colour for record t. Without an SQL table
// model or a readable file nothing changes.
void NMImageLayer::loadLegend(const QString& filename)
{
    auto* model = qobject_cast<NMSqlTableModel*>(mTableModel);
    QHash<QString, LegendFileColour> colours;
    LegendFileColour defaultColour;
    if (model == nullptr || !readLegendFile(filename, colours, defaultColour))
    {
        return;
    }

    const QString dbName = model->getDatabaseName();
    // the values are read on a read-only connection of the layer's own, removed again at the end
    const QString conName = QStringLiteral("NMImageLayer_%1").arg(NMGlobalHelper::getRandomString(4));
    // Qt takes ownership of the driver, which is deleted along with the connection.
    QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(), conName);
    // Connect options take effect on opening, so they must be set before open().
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(dbName);
    // A failed open is only logged here: the query below then fails as well, applied stays false,
    // and the connection is still removed at the end.
    if (!db.open())
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("NMImageLayer::loadLegend() - Access to '") + dbName + QStringLiteral("' failed: ")
                     + db.lastError().text());
    }
    bool applied = false;
    {
        // The query lives in its own block because it must be gone before the connection is closed
        // and removed.
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // row t of the result colours entry t, so the rows must come in record order
        QSqlDriver* drv = db.driver();
        const QString stmt = QStringLiteral("SELECT %1 from %2 ORDER BY %3")
                                 .arg(drv->escapeIdentifier(mLegendValueField, QSqlDriver::FieldName),
                                      drv->escapeIdentifier(model->tableName(), QSqlDriver::TableName),
                                      drv->escapeIdentifier(model->getNMPrimaryKey(), QSqlDriver::FieldName));
        if (!query.exec(stmt))
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer::loadLegend() - Value query failed: ") + query.lastError().text());
        }
        else
        {
            // The shorter of the two sets the limit: 300 records and 256 table entries colour 256
            // entries.
            const long long n = std::min<long long>(getNumTableRecords(), mLookupTable->GetNumberOfTableValues());
            for (long long t = 0; t < n && query.next(); ++t)
            {
                // Values are compared as text, so an integer 5 matches the entry "5" of the file;
                // values the file doesn't list get the default colour.
                const LegendFileColour c = colours.value(query.value(0).toString(), defaultColour);
                mLookupTable->SetTableValue(t, c.data());
            }
            query.finish();
            applied = true;
        }
    }
    db.close();
    // the connection can go once no handle refers to it
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(conName);
    if (applied)
    {
        legendFileApplied(filename);
    }
}
