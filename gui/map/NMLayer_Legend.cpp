// The layer's legend: its choice from the data, the lookup tables of each legend type, the
// statistics of the value field, the colour ramps, the legend rows with their icons, and the
// legend files of unique-values legends.
#include "NMLayer.h"

#include <QAbstractItemModel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vtkCellData.h"
#include "vtkColorTransferFunction.h"
#include "vtkDataArray.h"
#include "vtkDataSet.h"
#include "vtkDoubleArray.h"
#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkLookupTable.h"
#include "vtkMath.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkStringArray.h"
#include "vtkTable.h"

#include "NMLayerLegend.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableCalculator.h"
#include "NMVtkLookupTable.h"

namespace
{
const QString kPixelValues = QStringLiteral("Pixel Values");
const QString kColourTable = QStringLiteral("Colour Table");
const QString kRgb = QStringLiteral("RGB");
const QString kBand = QStringLiteral("Band #");

int nowMsec()
{
    return QTime::currentTime().msec();
}

/*! The column of \a layer that names a colour channel: 0 red, 1 green, 2 blue, 3 alpha, else -1. */
int colourChannel(const QString& name)
{
    static const QStringList channels = {"red", "green", "blue", "alpha"};
    const int idx = channels.indexOf(name.toLower());
    if (idx >= 0)
    {
        return idx;
    }
    return name.compare(QStringLiteral("opacity"), Qt::CaseInsensitive) == 0 ? 3 : -1;
}

void setEntry(vtkLookupTable* lut, vtkIdType idx, const QColor& clr)
{
    lut->SetTableValue(idx, clr.redF(), clr.greenF(), clr.blueF(), clr.alphaF());
}

bool isTextArray(vtkAbstractArray* array)
{
    return vtkStringArray::SafeDownCast(array) != nullptr;
}

/*! The statement reading the values of \a valueField (and of \a indexField, unless it is empty)
 *  of \a sqlModel's table in key order, identifiers escaped by its driver. */
QString valueQuery(const QSqlTableModel& sqlModel, const QString& valueField, const QString& indexField)
{
    QSqlDriver* drv = sqlModel.database().driver();
    const QString v = drv->escapeIdentifier(valueField, QSqlDriver::FieldName);
    const QString t = drv->escapeIdentifier(sqlModel.tableName(), QSqlDriver::TableName);
    // records in key order: an index on the value column must not reorder the colours
    QString key = QStringLiteral("rowid");
    if (auto* nmModel = qobject_cast<const NMSqlTableModel*>(&sqlModel))
    {
        const QString pk = nmModel->getNMPrimaryKey();
        if (!pk.isEmpty())
        {
            key = drv->escapeIdentifier(pk, QSqlDriver::FieldName);
        }
    }
    if (!indexField.isEmpty())
    {
        return QStringLiteral("SELECT %1, %2 from %3 order by %4")
            .arg(v, drv->escapeIdentifier(indexField, QSqlDriver::FieldName), t, key);
    }
    return QStringLiteral("SELECT %1 from %2 order by %3").arg(v, t, key);
}
} // namespace

bool CompNumStrings::operator()(const QString& a, const QString& b) const
{
    bool aNum = false;
    bool bNum = false;
    const qlonglong av = a.toLongLong(&aNum, 10);
    const qlonglong bv = b.toLongLong(&bNum, 10);
    if (aNum && bNum)
    {
        return av < bv;
    }
    // numbers go first, so that the order stays transitive over mixed keys
    if (aNum != bNum)
    {
        return aNum;
    }
    return QString::localeAwareCompare(a, b) < 0;
}

// ---------------------------------------------------------------- helpers over the data set

vtkDataArray* NMLayer::cellArray(const QString& name) const
{
    if (mDataSet == nullptr || name.isEmpty())
    {
        return nullptr;
    }
    return mDataSet->GetCellData()->GetArray(name.toUtf8().constData());
}

std::vector<bool> NMLayer::holeCells() const
{
    std::vector<bool> holes;
    vtkDataArray* hole = cellArray(QStringLiteral("nm_hole"));
    if (hole == nullptr || isImageLayer())
    {
        return holes;
    }
    holes.resize(static_cast<size_t>(hole->GetNumberOfTuples()));
    for (vtkIdType c = 0; c < hole->GetNumberOfTuples(); ++c)
    {
        holes[static_cast<size_t>(c)] = hole->GetTuple1(c) != 0;
    }
    return holes;
}

void NMLayer::takeStatistics(const std::vector<double>& stats)
{
    for (size_t i = 0; i < 7; ++i)
    {
        mStats[i] = i < stats.size() ? stats[i] : -9999;
    }
}

double NMLayer::getDefaultNodata()
{
    return std::numeric_limits<double>::lowest();
}

vtkLookupTable* NMLayer::getLookupTable() const
{
    return mLookupTable;
}

vtkColorTransferFunction* NMLayer::getColourFunction() const
{
    return mClrFunc;
}

// ---------------------------------------------------------------- choosing the legend

void NMLayer::initiateLegend()
{
    // point layers have no legend
    auto* poly = vtkPolyData::SafeDownCast(mDataSet);
    if (isVectorLayer() && poly != nullptr && poly->GetNumberOfVerts() > 0)
    {
        mNumLegendRows = 0;
        return;
    }

    updateAttributeTable();

    const unsigned int bands = getNumBands();
    if (isImageLayer() && ((mTableModel != nullptr && getNumTableRecords() > 25000) || bands == 3 || hasRealPixels()))
    {
        takeStatistics(getWindowStatistics());
        setNodata(getDefaultNodata());
        setLower(mStats[0]);
        setUpper(mStats[1]);
        if (mTableModel != nullptr && bands != 1 && bands != 3)
        {
            initiateTableLegend();
            return;
        }
        if (bands == 3)
        {
            mLegendType = NM_LEGEND_RGB;
            mLegendValueField = kRgb;
            mLegendDescrField = QStringLiteral("Band Number");
            mNumClasses = 3;
            mNumLegendRows = 4;
            mColourRamp = NM_RAMP_BLUE2RED_DIV;
            updateMapping();
            return;
        }
        initiatePixelValueRamp();
        return;
    }

    setNodata(-2147483647.0);
    if (mTableModel != nullptr)
    {
        initiateTableLegend();
    }
    else
    {
        if (isImageLayer())
        {
            // an integer image without a table ramps over its visible values like a real one does
            takeStatistics(getWindowStatistics());
            setLower(mStats[0]);
            setUpper(mStats[1]);
        }
        initiatePixelValueRamp();
    }
}

void NMLayer::initiateTableLegend()
{
    mLegendValueField.clear();
    mLegendDescrField.clear();
    mLegendIndexField.clear();
    mHasClrTab = false;
    std::fill(mClrTabIdx, mClrTabIdx + 4, -1);

    const long long records = isImageLayer() ? getNumTableRecords() : mTableModel->rowCount();
    mNumClasses = records;
    mNumLegendRows = records + 4;

    static const QStringList notValues = {"rowidx", "rowid", "nm_id", "nm_hole", "nm_sel"};
    int valueCol = -1;
    for (int col = 0; col < mTableModel->columnCount(); ++col)
    {
        const QVariant::Type type = getColumnType(col);
        if (type == QVariant::String)
        {
            continue;
        }
        const QString name = getColumnName(col);
        if (mLegendValueField.isEmpty() && !notValues.contains(name))
        {
            mLegendValueField = name;
            mLegendDescrField = name;
            valueCol = col;
        }
        if ((type == QVariant::Int || type == QVariant::LongLong) && mLegendIndexField.isEmpty())
        {
            mLegendIndexField = name;
        }
        const int channel = colourChannel(name);
        if (channel >= 0)
        {
            mClrTabIdx[channel] = col;
        }
    }

    if (!mLegendValueField.isEmpty())
    {
        const QVariant::Type type = getColumnType(valueCol);
        if (std::all_of(mClrTabIdx, mClrTabIdx + 4, [](int c) { return c >= 0; }))
        {
            mHasClrTab = true;
            mLegendType = NM_LEGEND_CLRTAB;
            mLegendDescrField = mLegendValueField;
            mNumLegendRows = mNumClasses + 2;
        }
        else if (type == QVariant::Int || type == QVariant::Double)
        {
            const std::vector<double> stats = getValueFieldStatistics();
            mLegendType = NM_LEGEND_RAMP;
            mColourRamp = NM_RAMP_BLUE2RED_DIV;
            if (stats.size() >= 2)
            {
                mLower = stats[0];
                mUpper = stats[1];
            }
        }
        else
        {
            mLegendType = NM_LEGEND_INDEXED;
            mLegendClassType = NM_CLASS_UNIQUE;
            mNumLegendRows = mNumClasses + 2;
        }
    }
    else
    {
        mLegendType = NM_LEGEND_SINGLESYMBOL;
        mNumClasses = 1;
        mNumLegendRows = 2;
        mLegendDescrField = isImageLayer() ? tr("All Pixel") : tr("All Features");
    }
    updateMapping();
}

void NMLayer::initiatePixelValueRamp()
{
    mLegendType = NM_LEGEND_RAMP;
    mLegendValueField = kPixelValues;
    mLegendDescrField = kPixelValues;
    mNumClasses = nmlegend::RampColours;
    mNumLegendRows = 4;
    mColourRamp = NM_RAMP_BLUE2RED_DIV;
    updateMapping();
}

void NMLayer::setLegendValueField(QString field)
{
    if (field == kColourTable)
    {
        updateMapping();
        return;
    }
    if (field.compare(mLegendValueField, Qt::CaseInsensitive) == 0)
    {
        return;
    }
    mLegendValueField = field;

    if (isImageLayer() && field == kPixelValues)
    {
        takeStatistics(getWindowStatistics());
        mLegendDescrField = field;
        setLower(mStats[0]);
        setUpper(mStats[1]);
    }
    else if (!isImageLayer() || getColumnIndex(field) != -1)
    {
        const std::vector<double> stats = getValueFieldStatistics();
        if (stats.size() >= 2)
        {
            setLower(stats[0]);
            setUpper(stats[1]);
        }
    }
    updateMapping();
}

// ---------------------------------------------------------------- bounds and nodata

void NMLayer::setUpper(double upper)
{
    const double lower = mLower;
    mUpper = std::max(upper, lower);
    mLower = std::min(upper, lower);
    setNodata(mNodata);
}

void NMLayer::setLower(double lower)
{
    if (lower > mUpper)
    {
        mUpper = lower;
    }
    mLower = lower;
    setNodata(mNodata);
}

void NMLayer::setNodata(double nodata)
{
    mNodata = mLegendType == NM_LEGEND_RAMP ? nmlegend::rampNodata(nodata, mLower, mUpper, mNodata) : nodata;
}

// ---------------------------------------------------------------- statistics

std::vector<double> NMLayer::getValueFieldStatistics()
{
    std::vector<double> result(7, -9999);
    auto* sqlModel = qobject_cast<NMSqlTableModel*>(mTableModel);
    if (isImageLayer() && sqlModel != nullptr && mLegendValueField != kPixelValues)
    {
        const QVariant::Type type = getColumnType(getColumnIndex(mLegendValueField));
        if (type != QVariant::Int && type != QVariant::LongLong && type != QVariant::Double)
        {
            return result;
        }
        QSqlDatabase db = sqlModel->database();
        QSqlDriver* drv = db.driver();
        const QString f = drv->escapeIdentifier(mLegendValueField, QSqlDriver::FieldName);
        const QString t = drv->escapeIdentifier(sqlModel->tableName(), QSqlDriver::TableName);
        // the population variance as the mean of squares less the squared mean: the quotient of
        // an integer sum by an integer count would truncate
        const QString sql = QStringLiteral("select count(%1) as count, min(%1) as minimum, max(%1) as maximum, "
                                           "avg(%1) as mean, (avg(%1 * %1) - (avg(%1) * avg(%1))) as stddev, "
                                           "sum(%1) as sum  from %2")
                                .arg(f, t);
        db.transaction();
        QSqlQuery query(db);
        if (query.exec(sql) && query.next())
        {
            result[0] = query.value(1).toDouble();
            result[1] = query.value(2).toDouble();
            result[2] = query.value(3).toDouble();
            result[4] = std::sqrt(std::max(0.0, query.value(4).toDouble()));
            result[5] = query.value(0).toDouble();
            result[6] = query.value(5).toDouble();
        }
        query.finish();
        db.commit();
        return result;
    }
    if (isImageLayer())
    {
        const std::vector<double> stats = getWindowStatistics();
        std::copy_n(stats.begin(), std::min<size_t>(stats.size(), 7), result.begin());
        return result;
    }
    if (mTableModel == nullptr)
    {
        return result;
    }

    NMTableCalculator calc(mTableModel, this);
    QList<int> raw2source;
    const std::vector<bool> holes = holeCells();
    for (size_t r = 0; r < holes.size(); ++r)
    {
        raw2source << (holes[r] ? -1 : static_cast<int>(r));
    }
    if (!raw2source.isEmpty())
    {
        calc.setRaw2Source(&raw2source);
    }
    const std::vector<double> stats = calc.calcColumnStats(mLegendValueField);
    std::copy_n(stats.begin(), std::min<size_t>(stats.size(), 7), result.begin());
    takeStatistics(stats.empty() ? result : stats);
    return result;
}

// ---------------------------------------------------------------- mapping

void NMLayer::updateMapping()
{
    resetLegendInfo();
    mUseIdxMap = false;

    switch (mLegendType)
    {
    case NM_LEGEND_RAMP:
        if (mLegendValueField.startsWith(kBand))
        {
            mapRGBImage();
        }
        mapValueRamp();
        break;
    case NM_LEGEND_INDEXED:
        if (mLegendClassType == NM_CLASS_UNIQUE)
        {
            mapUniqueValues();
        }
        else
        {
            mapValueClasses();
        }
        break;
    case NM_LEGEND_CLRTAB:
        mapColourTable();
        break;
    case NM_LEGEND_RGB:
        mapRGBImage();
        break;
    default:
        mapSingleSymbol();
        break;
    }

    if (isImageLayer() && mLegendValueField != kRgb)
    {
        if (auto* slice = vtkImageSlice::SafeDownCast(mActor))
        {
            slice->GetProperty()->SetUseLookupTableScalarRange(1);
            if (mLookupTable != nullptr)
            {
                slice->GetProperty()->SetLookupTable(mLookupTable);
            }
            else if (mClrFunc != nullptr)
            {
                slice->GetProperty()->SetLookupTable(mClrFunc);
            }
        }
    }
    else if (auto* mapper = vtkPolyDataMapper::SafeDownCast(mMapper))
    {
        if (mLookupTable != nullptr)
        {
            mapper->SetLookupTable(mLookupTable);
            mapper->UseLookupTableScalarRangeOn();
        }
    }

    if (!mLegendFileName.isEmpty())
    {
        if (mLegendType == mLegendFileLegendType && mLegendClassType == mLegendFileLegendClassType)
        {
            loadLegend(mLegendFileName);
        }
        else
        {
            mLegendFileName.clear();
        }
    }

    emit legendChanged(this);
    emit visibilityChanged(this);
}

void NMLayer::mapSingleSymbol()
{
    double lo = mNodata;
    double hi = mLower;
    if (mNodata > mUpper)
    {
        lo = mUpper;
        hi = mNodata;
    }
    else if (std::isnan(mNodata))
    {
        hi = mNodata;
    }

    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    mLookupTable = lut;

    vtkIdType n = 2;
    if (mTableModel == nullptr)
    {
        mLegendDescrField = tr("All Pixel");
        mNumLegendRows = 3;
    }
    else if (isImageLayer())
    {
        mLegendDescrField = tr("All Pixel");
        mNumLegendRows = 3;
        n = getNumTableRecords() + 1;
    }
    else
    {
        vtkDataArray* ids = cellArray(QStringLiteral("nm_id"));
        n = ids != nullptr ? ids->GetNumberOfTuples() : (mDataSet != nullptr ? mDataSet->GetNumberOfCells() : 1);
        n = std::max<vtkIdType>(n, 1);
        mLegendDescrField = tr("All Features");
        mNumLegendRows = 2;
        lo = 0;
        hi = static_cast<double>(n - 1);
    }
    lut->SetNumberOfTableValues(n);
    lut->SetTableRange(lo, hi);

    vtkMath::RandomSeed(nowMsec());
    const double r = vtkMath::Random();
    const double g = vtkMath::Random();
    const double b = vtkMath::Random();

    const bool image = isImageLayer();
    const double firstAlpha = image && lo == mNodata ? 0 : 1;
    const double restAlpha = !image ? 1 : (lo == hi ? 0 : 1 - firstAlpha);
    for (vtkIdType i = 0; i < n; ++i)
    {
        lut->SetTableValue(i, r, g, b, i == 0 ? firstAlpha : restAlpha);
    }
}

void NMLayer::mapUniqueValues()
{
    if (mTableModel == nullptr)
    {
        return;
    }
    const int idxCol = mLegendIndexField.isEmpty() ? -1 : getColumnIndex(mLegendIndexField);
    const int valCol = getColumnIndex(mLegendValueField);
    mLegendDescrField = mLegendValueField;
    if (valCol < 0)
    {
        logError(QStringLiteral(": Value field not specified!"));
        return;
    }
    const QVariant::Type valType = getColumnType(valCol);
    if (valType == QVariant::Double)
    {
        logError(QStringLiteral(": Continuous data types are not supported!"));
        return;
    }

    const bool image = isImageLayer();
    vtkAbstractArray* valArray = nullptr;
    vtkIdType n = 0;
    if (image)
    {
        n = getNumTableRecords();
    }
    else
    {
        valArray = mDataSet == nullptr ? nullptr
                                       : mDataSet->GetCellData()->GetAbstractArray(mLegendValueField.toUtf8().constData());
        if (valArray == nullptr)
        {
            logError(QStringLiteral(": Value field not specified!"));
            return;
        }
        n = valArray->GetNumberOfTuples();
    }
    const std::vector<bool> holes = image ? std::vector<bool>() : holeCells();

    const QModelIndex lastIdx = idxCol < 0 ? QModelIndex() : mTableModel->index(static_cast<int>(n - 1), idxCol);
    const long long lastKey = lastIdx.isValid() ? lastIdx.data().toLongLong() : -1;
    mUseIdxMap = lastKey >= n;

    QSqlQuery query;
    const bool textValues = image ? valType == QVariant::String : isTextArray(valArray);
    if (image)
    {
        NMSqlTableView* view = getSqlTableView();
        QSqlTableModel* sqlModel = view != nullptr ? view->getModel() : qobject_cast<QSqlTableModel*>(mTableModel);
        if (sqlModel != nullptr)
        {
            query = QSqlQuery(sqlModel->database());
            query.setForwardOnly(true);
            if (!query.exec(valueQuery(*sqlModel, mLegendValueField, mUseIdxMap ? mLegendIndexField : QString())))
            {
                logError(QStringLiteral(": Value query failed!"));
                return;
            }
        }
    }

    nmlegend::UniqueValues classes(n, mUseIdxMap, mMapValueIndices);
    std::srand(static_cast<unsigned int>(nowMsec()));
    for (vtkIdType pos = 0; pos < n; ++pos)
    {
        if (!holes.empty() && static_cast<size_t>(pos) < holes.size() && holes[static_cast<size_t>(pos)])
        {
            classes.addHole(pos);
            continue;
        }
        QString key;
        double recorded = static_cast<double>(pos);
        if (image)
        {
            if (!query.next())
            {
                logError(QStringLiteral(": Error fetching value: ") + query.lastError().text());
                break;
            }
            if (textValues)
            {
                key = query.value(0).toString();
                if (mUseIdxMap)
                {
                    recorded = query.value(1).toDouble();
                }
            }
            else
            {
                const long long v = query.value(0).toLongLong();
                key = QString("%1").arg(v);
                recorded = static_cast<double>(v);
            }
        }
        else if (textValues)
        {
            key = QString::fromStdString(valArray->GetVariantValue(pos).ToString());
        }
        else
        {
            const long long v = valArray->GetVariantValue(pos).ToLongLong();
            key = QString("%1").arg(v);
            recorded = static_cast<double>(v);
        }

        classes.add(pos, key, recorded);
    }
    query.finish();
    mLookupTable = classes.table();
    mNumClasses = static_cast<long long>(mMapValueIndices.size());
    mNumLegendRows = mNumClasses + 1;
}

bool NMLayer::hasColourTable()
{
    if (mTableModel == nullptr)
    {
        return false;
    }
    mHasClrTab = false;
    std::fill(mClrTabIdx, mClrTabIdx + 4, -1);
    for (int col = 0; col < mTableModel->columnCount(); ++col)
    {
        if (getColumnType(col) == QVariant::String)
        {
            continue;
        }
        const int channel = colourChannel(getColumnName(col));
        if (channel >= 0)
        {
            mClrTabIdx[channel] = col;
        }
    }
    mHasClrTab = std::all_of(mClrTabIdx, mClrTabIdx + 4, [](int c) { return c >= 0; });
    return mHasClrTab;
}

void NMLayer::mapColourTable()
{
    if (mTableModel == nullptr || !hasColourTable())
    {
        logError(QStringLiteral(": Invalid attribute table"));
        return;
    }
    mLegendValueField = tr("Colour Table");
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    mLookupTable = lut;

    if (isImageLayer())
    {
        const long long records = getNumTableRecords();
        lut->SetNumberOfTableValues(records + 2);
        for (long long r = 0; r < records; ++r)
        {
            const int row = static_cast<int>(r);
            const QVariant red = mTableModel->index(row, mClrTabIdx[0]).data();
            double c[4];
            for (int k = 0; k < 4; ++k)
            {
                c[k] = mTableModel->index(row, mClrTabIdx[k]).data().toDouble();
            }
            if (red.type() != QVariant::Double)
            {
                for (double& v : c)
                {
                    v /= 255.0;
                }
            }
            lut->SetTableValue(r + 1, c);
        }
        lut->SetTableValue(0, 0, 0, 0, 0);
        lut->SetTableValue(records + 1, 0, 0, 0, 0);
        lut->SetTableRange(-1, static_cast<double>(records));
        mNumLegendRows = records + 2;
        return;
    }

    vtkDataArray* arrays[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < 4; ++k)
    {
        arrays[k] = cellArray(getColumnName(mClrTabIdx[k]));
    }
    if (std::any_of(arrays, arrays + 4, [](vtkDataArray* a) { return a == nullptr; }))
    {
        logError(QStringLiteral(": Invalid attribute table"));
        return;
    }
    const int redType = arrays[0]->GetDataType();
    const double scale = redType == VTK_DOUBLE || redType == VTK_FLOAT ? 1.0 : 255.0;
    const vtkIdType n = arrays[3]->GetNumberOfTuples();
    const std::vector<bool> holes = holeCells();
    lut->SetNumberOfTableValues(std::max<vtkIdType>(n, 1));
    double rgba[4] = {0, 0, 0, 1};
    for (vtkIdType r = 0; r < n; ++r)
    {
        if (static_cast<size_t>(r) < holes.size() && holes[static_cast<size_t>(r)] && r > 0)
        {
            lut->GetTableValue(r - 1, rgba);
        }
        else
        {
            for (int k = 0; k < 4; ++k)
            {
                rgba[k] = arrays[k]->GetTuple1(r) / scale;
            }
        }
        lut->SetTableValue(r, rgba);
    }
    lut->SetTableRange(0, static_cast<double>(std::max<vtkIdType>(n - 1, 0)));
    mNumLegendRows = n + 1;
}

vtkSmartPointer<vtkColorTransferFunction> NMLayer::getColorTransferFunc(const NMColourRamp& ramp,
                                                                        const QList<double>& userNodes,
                                                                        const QList<QColor>& userColours,
                                                                        bool invertRamp)
{
    return nmlegend::colourRamp(ramp, userNodes, userColours, invertRamp);
}

void NMLayer::mapValueRamp()
{
    mNumClasses = nmlegend::RampColours;
    mNumLegendRows = 4;
    mClrFunc = getColorTransferFunc(mColourRamp, {mLower, mUpper}, {}, mInvertClrRamp);
    mLookupTable = nullptr;

    if (isImageLayer() || mTableModel == nullptr)
    {
        mLookupTable = nmlegend::rampTable(mClrFunc, mLower, mUpper, mClrLowerMar, mClrUpperMar, mLogClrRamp);
        return;
    }

    const int n = mTableModel->rowCount();
    const int valCol = getColumnIndex(mLegendValueField);
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(std::max(n, 1));
    lut->SetTableRange(0, std::max(n - 1, 0));
    const std::vector<bool> holes = holeCells();
    double rgb[3] = {0, 0, 0};
    double prev[4] = {0, 0, 0, 1};
    for (int r = 0; r < n; ++r)
    {
        if (static_cast<size_t>(r) < holes.size() && holes[static_cast<size_t>(r)])
        {
            lut->SetTableValue(r, prev[0], prev[1], prev[2], 1);
            continue;
        }
        const double v = mTableModel->index(r, valCol).data().toDouble();
        if (v < mLower)
        {
            setEntry(lut, r, QColor(mClrLowerMar.red(), mClrLowerMar.green(), mClrLowerMar.blue()));
        }
        else if (v > mUpper)
        {
            setEntry(lut, r, QColor(mClrUpperMar.red(), mClrUpperMar.green(), mClrUpperMar.blue()));
        }
        else
        {
            mClrFunc->GetColor(v, rgb);
            lut->SetTableValue(r, rgb[0], rgb[1], rgb[2], 1);
        }
        lut->GetTableValue(r, prev);
    }
    mLookupTable = lut;
}

// ---------------------------------------------------------------- ramps and values

NMLayer::NMColourRamp NMLayer::getColourRampFromStr(const QString& name) const
{
    const int idx = mColourRampStr.indexOf(name);
    return idx >= 0 && idx <= NM_RAMP_MANUAL ? static_cast<NMColourRamp>(idx) : NM_RAMP_GREY;
}

QList<NMLayer::NMColourRamp> NMLayer::getColourRampEnums() const
{
    return {NM_RAMP_RAINBOW,  NM_RAMP_GREY,     NM_RAMP_RED,          NM_RAMP_BLUE,
            NM_RAMP_GREEN,    NM_RAMP_RED2BLUE, NM_RAMP_BLUE2RED,     NM_RAMP_ALTITUDE,
            NM_RAMP_BLUE2RED_DIV, NM_RAMP_GREEN2RED_DIV};
}

bool NMLayer::getValueColour(double value, double*& rgba)
{
    if (mLookupTable == nullptr)
    {
        return false;
    }
    if (mLegendType == NM_LEGEND_RAMP)
    {
        const unsigned char* c = mLookupTable->MapValue(value);
        for (int k = 0; k < 4; ++k)
        {
            rgba[k] = c[k] / 255.0;
        }
        return true;
    }
    const auto it = mMapValueIndices.find(QString("%1").arg(value, 0, 'g', -1));
    if (it != mMapValueIndices.end() && !it->second.isEmpty())
    {
        mLookupTable->GetTableValue(it->second.first(), rgba);
    }
    return true;
}

// ---------------------------------------------------------------- legend rows

bool NMLayer::nodataAtUpperEnd() const
{
    return mLookupTable != nullptr && mLookupTable->GetTableRange()[1] == mNodata;
}

QString NMLayer::getLegendName(int legendRow)
{
    if (legendRow < 0 || legendRow >= mNumLegendRows)
    {
        return tr("");
    }
    if (legendRow == 0)
    {
        return mLegendDescrField;
    }
    switch (mLegendType)
    {
    case NM_LEGEND_SINGLESYMBOL:
        return isImageLayer() && legendRow == 1 ? tr("Nodata") : tr("Valid Values");
    case NM_LEGEND_INDEXED:
    {
        if (mLegendClassType != NM_CLASS_UNIQUE)
        {
            return QString();
        }
        if (legendRow - 1 >= static_cast<int>(mMapValueIndices.size()))
        {
            return QString("");
        }
        return std::next(mMapValueIndices.begin(), legendRow - 1)->first;
    }
    case NM_LEGEND_CLRTAB:
    {
        const int c = getColumnIndex(mLegendDescrField);
        if (mTableModel == nullptr)
        {
            return QString("");
        }
        if (isImageLayer())
        {
            return legendRow == 1 ? tr("other") : mTableModel->index(legendRow - 2, c).data().toString();
        }
        return mTableModel->index(legendRow - 1, c).data().toString();
    }
    case NM_LEGEND_RAMP:
    case NM_LEGEND_RGB:
        if (mLegendValueField != kRgb)
        {
            return legendRow == 1 ? tr("> Upper") : legendRow == 3 ? tr("< Lower") : tr("");
        }
        if (legendRow <= 3)
        {
            const std::vector<int> map = isImageLayer() ? getBandMap() : std::vector<int>();
            const size_t pos = static_cast<size_t>(legendRow - 1);
            const int band = pos < map.size() ? map[pos] : legendRow;
            return tr("Band #%1").arg(band);
        }
        return tr("");
    default:
        return tr("");
    }
}

bool NMLayer::getLegendColour(int legendRow, double* rgba)
{
    if (legendRow <= 0 || legendRow >= mNumLegendRows)
    {
        return false;
    }
    if (mLegendType > NM_LEGEND_RGB)
    {
        return true;
    }
    switch (mLegendType)
    {
    case NM_LEGEND_SINGLESYMBOL:
        if (mLookupTable == nullptr)
        {
            return false;
        }
        if (!isImageLayer())
        {
            mLookupTable->GetTableValue(legendRow - 1, rgba);
        }
        else
        {
            const bool upper = nodataAtUpperEnd();
            const vtkIdType nodataEntry = upper ? 1 : 0;
            mLookupTable->GetTableValue(legendRow == 1 ? nodataEntry : 1 - nodataEntry, rgba);
        }
        break;
    case NM_LEGEND_INDEXED:
    {
        if (mLegendClassType != NM_CLASS_UNIQUE || legendRow - 1 >= static_cast<int>(mMapValueIndices.size()))
        {
            break;
        }
        const QVector<int>& idx = std::next(mMapValueIndices.begin(), legendRow - 1)->second;
        const int first = idx.isEmpty() ? -1 : idx.first();
        if (mLookupTable != nullptr && first >= 0 && first < mLookupTable->GetNumberOfTableValues())
        {
            mLookupTable->GetTableValue(first, rgba);
        }
        else
        {
            std::fill(rgba, rgba + 4, 0.0);
        }
        break;
    }
    case NM_LEGEND_CLRTAB:
        if (mLookupTable == nullptr)
        {
            return false;
        }
        mLookupTable->GetTableValue(legendRow - 1, rgba);
        break;
    default:
        if (mLegendValueField != kRgb)
        {
            const QColor* clr = legendRow == 1 ? &mClrUpperMar : legendRow == 3 ? &mClrLowerMar : nullptr;
            if (clr != nullptr)
            {
                clr->getRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
            }
        }
        else if (legendRow <= 3)
        {
            std::fill(rgba, rgba + 4, 0.0);
            rgba[legendRow - 1] = 1;
            rgba[3] = 1;
        }
        break;
    }
    return true;
}

void NMLayer::setLegendColour(int legendRow, double* rgba)
{
    if (legendRow < 1 || legendRow >= mNumLegendRows)
    {
        return;
    }
    switch (mLegendType)
    {
    case NM_LEGEND_INDEXED:
    {
        if (mLegendClassType != NM_CLASS_UNIQUE || mLookupTable == nullptr ||
            legendRow - 1 >= static_cast<int>(mMapValueIndices.size()))
        {
            break;
        }
        const std::vector<bool> holes = holeCells();
        const vtkIdType n = mLookupTable->GetNumberOfTableValues();
        for (int idx : std::next(mMapValueIndices.begin(), legendRow - 1)->second)
        {
            mLookupTable->SetTableValue(idx, rgba);
            for (vtkIdType t = idx + 1; t < n && static_cast<size_t>(t) < holes.size() && holes[static_cast<size_t>(t)];
                 ++t)
            {
                mLookupTable->SetTableValue(t, rgba);
            }
        }
        break;
    }
    case NM_LEGEND_SINGLESYMBOL:
    {
        if (mLookupTable == nullptr)
        {
            break;
        }
        const vtkIdType n = mLookupTable->GetNumberOfTableValues();
        if (!isImageLayer())
        {
            for (vtkIdType t = 0; t < n; ++t)
            {
                mLookupTable->SetTableValue(t, rgba);
            }
            break;
        }
        // entry 0 and entries 1 .. n - 1 form the two groups; row 1 sets the nodata group
        const bool firstGroup = (legendRow == 1) != nodataAtUpperEnd();
        for (vtkIdType t = firstGroup ? 0 : 1; t < (firstGroup ? 1 : n); ++t)
        {
            mLookupTable->SetTableValue(t, rgba);
        }
        break;
    }
    case NM_LEGEND_CLRTAB:
        if (mLookupTable != nullptr)
        {
            mLookupTable->SetTableValue(legendRow - 1, rgba);
        }
        break;
    case NM_LEGEND_RAMP:
        if (legendRow == 1)
        {
            mClrUpperMar.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        else if (legendRow == 3)
        {
            mClrLowerMar.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        updateMapping();
        break;
    default:
        break;
    }
    emit legendChanged(this);
    emit visibilityChanged(this);
}

QIcon NMLayer::getLegendIcon(int legendRow)
{
    if (mLegendType == NM_LEGEND_RAMP && legendRow == 2)
    {
        return getColourRampIcon();
    }
    double rgba[4] = {0, 0, 0, 0};
    getLegendColour(legendRow, rgba);
    QColor clr;
    clr.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
    QPixmap pix(32, 32);
    if (isVectorLayer())
    {
        pix.fill(getContourColour());
        QPainter painter(&pix);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(1, 1, 30, 30, clr);
    }
    else
    {
        pix.fill(clr);
    }
    return QIcon(pix);
}

QPixmap NMLayer::getColourRampPix(int width, int height, bool bTopDown, NMColourRamp clrRamp)
{
    QPixmap pix(width, height);
    QLinearGradient gradient = bTopDown ? QLinearGradient(0.5, 1, 0.5, 0) : QLinearGradient(1, 0.5, 0, 0.5);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);

    vtkSmartPointer<vtkColorTransferFunction> func = mClrFunc;
    if (clrRamp != NM_RAMP_CURRENT || func == nullptr)
    {
        func = getColorTransferFunc(clrRamp == NM_RAMP_CURRENT ? mColourRamp : clrRamp, {mLower, mUpper}, {}, false);
    }
    const double range = mUpper - mLower;
    const double d = range / 255.0;
    double rgb[3];
    for (int i = 0; i < nmlegend::RampColours; ++i)
    {
        const double p = std::abs(i * d / range);
        // equal or unbounded limits give no position to place a colour at
        if (!std::isfinite(p) || p > 1)
        {
            continue;
        }
        func->GetColor(mLower + i * d, rgb);
        gradient.setColorAt(p, QColor::fromRgbF(rgb[0], rgb[1], rgb[2]));
    }
    QPainter painter(&pix);
    painter.fillRect(0, 0, width, height, QBrush(gradient));
    return pix;
}

QIcon NMLayer::getColourRampIcon()
{
    return QIcon(getColourRampPix(18, 60, true, NM_RAMP_CURRENT));
}

// ---------------------------------------------------------------- legend information

void NMLayer::resetLegendInfo()
{
    mLegendInfo = vtkSmartPointer<vtkTable>::New();
    auto range = vtkSmartPointer<vtkDoubleArray>::New();
    range->SetName("range");
    range->SetNumberOfComponents(2);
    auto name = vtkSmartPointer<vtkStringArray>::New();
    name->SetName("name");
    mLegendInfo->AddColumn(range);
    mLegendInfo->AddColumn(name);
}

bool NMLayer::getLegendItemRange(int legendRow, double* range) const
{
    if (mLegendInfo == nullptr || legendRow < 0 || legendRow >= mLegendInfo->GetNumberOfRows())
    {
        logError(QStringLiteral(": legend row outside bounds!"));
        return false;
    }
    vtkDataArray* col = vtkDataArray::SafeDownCast(mLegendInfo->GetColumnByName("range"));
    col->GetTuple(legendRow, range);
    return true;
}

double NMLayer::getLegendItemLowerValue(int legendRow) const
{
    double range[2];
    return getLegendItemRange(legendRow, range) ? range[0] : -9;
}

double NMLayer::getLegendItemUpperValue(int legendRow) const
{
    double range[2];
    return getLegendItemRange(legendRow, range) ? range[1] : -9;
}

// ---------------------------------------------------------------- legend files

void NMLayer::saveLegend(const QString& filename)
{
    if (mLookupTable == nullptr || mMapValueIndices.empty())
    {
        return;
    }
    nmlegend::writeFile(filename, mLookupTable, mMapValueIndices);
}

bool NMLayer::readLegendFile(const QString& filename, QHash<QString, LegendFileColour>& colours,
                             LegendFileColour& defaultColour)
{
    return nmlegend::readFile(filename, colours, defaultColour);
}

void NMLayer::loadLegend(const QString& filename)
{
    if (mTableModel == nullptr || mLegendType != NM_LEGEND_INDEXED || mLegendClassType != NM_CLASS_UNIQUE ||
        mLookupTable == nullptr)
    {
        return;
    }
    QHash<QString, LegendFileColour> colours;
    LegendFileColour defaultColour;
    if (!readLegendFile(filename, colours, defaultColour))
    {
        return;
    }

    vtkAbstractArray* values =
        mDataSet == nullptr ? nullptr : mDataSet->GetCellData()->GetAbstractArray(mLegendValueField.toUtf8().constData());
    if (values != nullptr)
    {
        const bool text = isTextArray(values);
        const std::vector<bool> holes = holeCells();
        const vtkIdType n = std::min(values->GetNumberOfTuples(), mLookupTable->GetNumberOfTableValues());
        double rgba[4] = {0, 0, 0, 1};
        for (vtkIdType t = 0; t < n; ++t)
        {
            if (static_cast<size_t>(t) < holes.size() && holes[static_cast<size_t>(t)])
            {
                if (t > 0)
                {
                    mLookupTable->GetTableValue(t - 1, rgba);
                }
                rgba[3] = 1;
                mLookupTable->SetTableValue(t, rgba);
                continue;
            }
            const vtkVariant v = values->GetVariantValue(t);
            const QString key = text ? QString::fromStdString(v.ToString()) : QString("%1").arg(v.ToLongLong());
            const LegendFileColour c = colours.value(key, defaultColour);
            std::copy(c.begin(), c.end(), rgba);
            mLookupTable->SetTableValue(t, rgba);
        }
    }

    legendFileApplied(filename);
}

void NMLayer::legendFileApplied(const QString& filename)
{
    // remembered with the legend it fits, so a remapping of the same legend applies it again
    mLegendFileName = filename;
    mLegendFileLegendType = mLegendType;
    mLegendFileLegendClassType = mLegendClassType;
    emit legendChanged(this);
    emit visibilityChanged(this);
}
