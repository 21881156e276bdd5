// The layer's side of its legend: the legend it owns, made over the layer's settings and data,
// the statistics of the value field, the mapping handed to the actor or mapper, and the
// specified legend operations, which the legend carries out.
#include "NMLayer.h"

#include <QAbstractItemModel>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

#include "vtkCellData.h"
#include "vtkColorTransferFunction.h"
#include "vtkDataArray.h"
#include "vtkDataSet.h"
#include "vtkDoubleArray.h"
#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkLookupTable.h"
#include "vtkPolyData.h"
#include "vtkPolyDataMapper.h"
#include "vtkStringArray.h"
#include "vtkTable.h"

#include "NMLayerLegend.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableCalculator.h"

namespace
{
/*! The statement reading the values of \a valueField (and of \a indexField, unless it is empty)
 *  of \a sqlModel's table in key order, identifiers escaped by its driver. */
QString valueQuery(const QSqlTableModel& sqlModel, const QString& valueField, const QString& indexField)
{
    QSqlDriver* drv = sqlModel.database().driver();
    const QString v = drv->escapeIdentifier(valueField, QSqlDriver::FieldName);
    const QString t = drv->escapeIdentifier(sqlModel.tableName(), QSqlDriver::TableName);
    // records in key order: an index on the value column must not reorder the colours
    QString key = QStringLiteral("rowid");
    // Tables whose model is no NMSqlTableModel, or names no primary key, are sorted by rowid. That
    // name goes in unescaped, so the statement then relies on a database that has such a column,
    // as SQLite does.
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
        // The value is column 0 and the index column 1, the positions SqlRecords::next() reads.
        // The one arg() call fills all places in a single pass, so a field name that itself
        // contains "%1" is not substituted again.
        return QStringLiteral("SELECT %1, %2 from %3 order by %4")
            .arg(v, drv->escapeIdentifier(indexField, QSqlDriver::FieldName), t, key);
    }
    return QStringLiteral("SELECT %1 from %2 order by %3").arg(v, t, key);
}

/*! The records' values read by a forward-only statement; none without one. */
class SqlRecords : public NMLayerLegend::Records
{
public:
    // The query must have been executed already, and withIndex must agree with its columns: true
    // needs a statement that selects two.
    explicit SqlRecords(QSqlQuery query, bool withIndex) : mQuery(std::move(query)), mWithIndex(withIndex) {}
    // Finishing the select releases what the driver holds for it, even if the reader stopped
    // before the last record.
    ~SqlRecords() override { mQuery.finish(); }

    bool next(QVariant& value, QVariant& index, QString& error) override
    {
        // False means the end of the records as well as a failed fetch, so the caller has to look
        // at error to tell them apart. A default-constructed query is not active and ends here at
        // once.
        if (!mQuery.next())
        {
            error = mQuery.lastError().text();
            return false;
        }
        value = mQuery.value(0);
        if (mWithIndex)
        {
            // Without an index column the caller's index variant keeps the value it had.
            index = mQuery.value(1);
        }
        return true;
    }

private:
    QSqlQuery mQuery;
    bool mWithIndex;
};
} // namespace

// Orders keys by number where both are whole decimal numbers, so "2" comes before "10". Text such
// as "1.5", or a number too large for qlonglong, counts as text. "7" and "07" are equivalent here,
// so a sorted container using this order holds only one of them.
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
        // With text comparison for mixed pairs, "10" < "1a" and "1a" < "2" would hold while 2 < 10
        // as numbers, which is a circle. Here both numbers come before "1a".
        return aNum;
    }
    return QString::localeAwareCompare(a, b) < 0;
}

/*! What the legend reads of a layer: its table, its features' arrays and, for images, the
 *  records through the table window's SQL model and the pixels' statistics. */
class NMLayer::LegendSource : public NMLayerLegend::Source
{
public:
    explicit LegendSource(NMLayer& layer) : mLayer(layer) {}

    bool isImage() const override { return mLayer.isImageLayer(); }
    bool isPoints() const override
    {
        auto* poly = vtkPolyData::SafeDownCast(mLayer.mDataSet);
        // One vertex cell is enough to count as points, whatever other cells the poly data holds.
        // A missing data set or one of another type gives a null poly and so false.
        return mLayer.isVectorLayer() && poly != nullptr && poly->GetNumberOfVerts() > 0;
    }
    QAbstractItemModel* table() const override { return mLayer.mTableModel; }
    long long records() override { return mLayer.getNumTableRecords(); }
    long long features() const override
    {
        // Hole polygons are counted too, since each is a cell of its own. Without a data set the
        // answer is 1, not 0.
        return mLayer.mDataSet != nullptr ? mLayer.mDataSet->GetNumberOfCells() : 1;
    }
    vtkAbstractArray* featureArray(const QString& name) const override
    {
        if (mLayer.mDataSet == nullptr || name.isEmpty())
        {
            return nullptr;
        }
        // GetAbstractArray() also finds string columns, for which cellArray() with its GetArray()
        // returns null.
        return mLayer.mDataSet->GetCellData()->GetAbstractArray(name.toUtf8().constData());
    }
    std::vector<bool> holes() const override { return mLayer.holeCells(); }
    // There are three outcomes: null when the statement fails, a reader without records when the
    // layer has no SQL model, and otherwise a reader placed before the first record.
    std::unique_ptr<NMLayerLegend::Records> recordValues(const QString& field, const QString& index) override
    {
        NMSqlTableView* view = mLayer.getSqlTableView();
        // The model of the table window goes first; the layer's own table is used only if there is
        // no window and it is an SQL model itself.
        QSqlTableModel* sqlModel =
            view != nullptr ? view->getModel() : qobject_cast<QSqlTableModel*>(mLayer.mTableModel);
        if (sqlModel == nullptr)
        {
            return std::make_unique<SqlRecords>(QSqlQuery(), false);
        }
        QSqlQuery query(sqlModel->database());
        // Has to be set before exec() to take effect. The records are read once from front to
        // back, so the driver need not cache them.
        query.setForwardOnly(true);
        if (!query.exec(valueQuery(*sqlModel, field, index)))
        {
            return nullptr;
        }
        // The same test on index decides in valueQuery() whether a second column is selected, so
        // reader and statement agree.
        return std::make_unique<SqlRecords>(std::move(query), !index.isEmpty());
    }
    std::vector<double> valueStatistics() override { return mLayer.getValueFieldStatistics(); }
    std::vector<double> windowStatistics() override { return mLayer.getWindowStatistics(); }
    double defaultNodata() override { return mLayer.getDefaultNodata(); }
    unsigned int bands() override { return mLayer.getNumBands(); }
    bool realPixels() override { return mLayer.hasRealPixels(); }
    std::vector<int> bandMap() override { return mLayer.getBandMap(); }
    QColor outline() override { return mLayer.isVectorLayer() ? mLayer.getContourColour() : QColor(); }

private:
    // Tables, data set and settings are looked up through this reference at each call, so a
    // replaced table is seen without a new source. The layer must outlive the source.
    NMLayer& mLayer;
};

std::unique_ptr<NMLayerLegend> NMLayer::makeLegend()
{
    // The settings are passed by position, so a member added to or moved within State needs the
    // same change in this list.
    const NMLayerLegend::State state{mLegendType,     mLegendClassType, mColourRamp,    mLegendValueField,
                                     mLegendDescrField, mLegendIndexField, mLower,        mUpper,
                                     mNodata,         mStats,           mNumClasses,    mNumLegendRows,
                                     mHasClrTab,      mClrTabIdx,       mMapValueIndices, mUseIdxMap,
                                     mInvertClrRamp,  mLogClrRamp,      mClrFunc,       mLookupTable,
                                     mClrLowerMar,    mClrUpperMar};
    // Both the source and the logging callback refer back to this layer, so the legend must not be
    // used after the layer is gone.
    return std::make_unique<NMLayerLegend>(state, std::make_unique<LegendSource>(*this),
                                           [this](const QString& msg) { logError(msg); });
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
    // An empty result means that there is no hole information, not that there are no cells;
    // callers must check the size before they index it by cell.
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

double NMLayer::getDefaultNodata()
{
    // lowest() is the most negative finite double; min() would be the smallest positive normal
    // one.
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
    if (mLegend->hasNoLegend())
    {
        return;
    }
    // the table is made before the legend is chosen from its columns
    updateAttributeTable();
    mLegend->initiate();
    // The mapping has to follow initiate(), because it branches on the legend type and value field
    // in force at that moment.
    updateMapping();
}

void NMLayer::setLegendValueField(QString field)
{
    // When the legend reports false, nothing is remapped and no signal is sent.
    if (mLegend->setValueField(field))
    {
        updateMapping();
    }
}

void NMLayer::setUpper(double upper)
{
    // Unlike setLegendValueField(), this setter and the next two do not call updateMapping() or
    // emit legendChanged(), so several values can be set before one remapping.
    mLegend->setUpper(upper);
}

void NMLayer::setLower(double lower)
{
    mLegend->setLower(lower);
}

void NMLayer::setNodata(double nodata)
{
    mLegend->setNodata(nodata);
}

// ---------------------------------------------------------------- statistics

std::vector<double> NMLayer::getValueFieldStatistics()
{
    // The entries are minimum, maximum, mean, one the SQL branch leaves alone, standard deviation,
    // count and sum. Whatever a branch does not fill stays NotAvailable.
    std::vector<double> result(7, nmlegend::NotAvailable);
    auto* sqlModel = qobject_cast<NMSqlTableModel*>(mTableModel);
    // The figures come from one of three places: the database for an image's table field, the
    // window statistics for other images, and the table calculator for the remaining layers. Only
    // the last one also updates mStats.
    if (isImageLayer() && sqlModel != nullptr && mLegendValueField != nmlegend::PixelValues)
    {
        const QVariant::Type type = getColumnType(getColumnIndex(mLegendValueField));
        // Columns of other types, text for instance, return with all seven entries NotAvailable.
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
            // The select list has the count first, the result has it at 5, hence the shifted
            // positions. Over a column without values the aggregates are null and read as 0, so a
            // count of 0 tells that the other entries mean nothing.
            result[0] = query.value(1).toDouble();
            result[1] = query.value(2).toDouble();
            result[2] = query.value(3).toDouble();
            // The column called stddev holds the variance, so the root is taken here. For the
            // values 2 and 4 it is 10 - 3 * 3 = 1, root 1. Rounding can push the variance of equal
            // values just below zero, and the bound at 0 keeps the root from becoming NaN.
            result[4] = std::sqrt(std::max(0.0, query.value(4).toDouble()));
            result[5] = query.value(0).toDouble();
            result[6] = query.value(5).toDouble();
        }
        // The select is closed before the commit, so no open read is left on the connection when
        // the transaction ends.
        query.finish();
        db.commit();
        return result;
    }
    if (isImageLayer())
    {
        const std::vector<double> stats = getWindowStatistics();
        // At most seven entries are copied; a shorter list leaves the tail NotAvailable.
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
        // Each cell maps to its own row and a hole to -1: holes {false, true, false} give 0, -1,
        // 2. Without hole information the list stays empty and is not handed to the calculator.
        raw2source << (holes[r] ? -1 : static_cast<int>(r));
    }
    if (!raw2source.isEmpty())
    {
        calc.setRaw2Source(&raw2source);
    }
    const std::vector<double> stats = calc.calcColumnStats(mLegendValueField);
    std::copy_n(stats.begin(), std::min<size_t>(stats.size(), 7), result.begin());
    // When the calculator returns nothing, the NotAvailable entries are passed on instead, so
    // takeStatistics() gets seven values rather than an empty list.
    nmlegend::takeStatistics(stats.empty() ? result : stats, mStats);
    return result;
}

// ---------------------------------------------------------------- mapping

void NMLayer::updateMapping()
{
    // The legend information starts again without rows at every remapping, so ranges from the
    // former mapping can no longer be read.
    resetLegendInfo();
    mUseIdxMap = false;

    switch (mLegendType)
    {
    case NM_LEGEND_RAMP:
        // For a band the RGB mapping runs first and control then goes on to the ramp, so the ramp
        // has the last word.
        if (mLegendValueField.startsWith(nmlegend::BandPrefix))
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
            // Every class type other than unique values ends up here.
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

    // An image showing Rgb goes to the else branch, where the cast to a poly data mapper decides
    // whether anything is set.
    if (isImageLayer() && mLegendValueField != nmlegend::Rgb)
    {
        if (auto* slice = vtkImageSlice::SafeDownCast(mActor))
        {
            // Makes the slice take its value range from the lookup table instead of from the
            // colour window and level.
            slice->GetProperty()->SetUseLookupTableScalarRange(1);
            // Without colours the property keeps the table it had before.
            if (vtkScalarsToColors* colours = mLegend->colours())
            {
                slice->GetProperty()->SetLookupTable(colours);
            }
        }
    }
    else if (auto* mapper = vtkPolyDataMapper::SafeDownCast(mMapper))
    {
        if (mLookupTable != nullptr)
        {
            mapper->SetLookupTable(mLookupTable);
            // Otherwise the mapper would put its own scalar range over the one the table was built
            // for, and values would get the wrong colours.
            mapper->UseLookupTableScalarRangeOn();
        }
    }

    // This comes after the mapping because the file's colours go over the freshly built ones. If
    // the legend type or class type has changed, the file is forgotten, and changing back does not
    // bring it back.
    if (!mLegendFileName.isEmpty())
    {
        if (mLegendType == mLegendFileLegendType && mLegendClassType == mLegendFileLegendClassType)
        {
            // The member itself is passed by reference, so it must not be cleared before the file
            // has been read.
            loadLegend(mLegendFileName);
        }
        else
        {
            mLegendFileName.clear();
        }
    }

    // A slot on these signals must not call updateMapping() directly, or the two would call each
    // other without end. After a legend file was applied, the signals arrive a second time here.
    emit legendChanged(this);
    emit visibilityChanged(this);
}

void NMLayer::mapSingleSymbol()
{
    mLegend->mapSingleSymbol();
}

void NMLayer::mapUniqueValues()
{
    mLegend->mapUniqueValues();
}

bool NMLayer::hasColourTable()
{
    return mLegend->hasColourTable();
}

void NMLayer::mapColourTable()
{
    mLegend->mapColourTable();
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
    mLegend->mapValueRamp();
}

// ---------------------------------------------------------------- ramps and values

NMLayer::NMColourRamp NMLayer::getColourRampFromStr(const QString& name) const
{
    const int idx = mColourRampStr.indexOf(name);
    // The position in mColourRampStr is cast to the enum, so the names must stand in the enum's
    // order. An unknown name gives -1 and therefore the grey ramp, as does a position past
    // NM_RAMP_MANUAL.
    return idx >= 0 && idx <= NM_RAMP_MANUAL ? static_cast<NMColourRamp>(idx) : NM_RAMP_GREY;
}

QList<NMLayer::NMColourRamp> NMLayer::getColourRampEnums() const
{
    // NM_RAMP_MANUAL is left out of this list, although getColourRampFromStr() can return it.
    return {NM_RAMP_RAINBOW,  NM_RAMP_GREY,     NM_RAMP_RED,          NM_RAMP_BLUE,
            NM_RAMP_GREEN,    NM_RAMP_RED2BLUE, NM_RAMP_BLUE2RED,     NM_RAMP_ALTITUDE,
            NM_RAMP_BLUE2RED_DIV, NM_RAMP_GREEN2RED_DIV};
}

bool NMLayer::getValueColour(double value, double*& rgba)
{
    return mLegend->valueColour(value, rgba);
}

// ---------------------------------------------------------------- legend rows

QString NMLayer::getLegendName(int legendRow)
{
    return mLegend->name(legendRow);
}

bool NMLayer::getLegendColour(int legendRow, double* rgba)
{
    return mLegend->colour(legendRow, rgba);
}

void NMLayer::setLegendColour(int legendRow, double* rgba)
{
    const NMLayerLegend::ColourChange change = mLegend->setColour(legendRow, rgba);
    // A changed ramp affects more than one row, so everything is mapped anew; other changes only
    // need the signals below. NoChange does neither.
    if (change == NMLayerLegend::RampChanged)
    {
        updateMapping();
    }
    if (change != NMLayerLegend::NoChange)
    {
        emit legendChanged(this);
        emit visibilityChanged(this);
    }
}

QIcon NMLayer::getLegendIcon(int legendRow)
{
    return mLegend->icon(legendRow);
}

QPixmap NMLayer::getColourRampPix(int width, int height, bool bTopDown, NMColourRamp clrRamp)
{
    return mLegend->rampPix(width, height, bTopDown, clrRamp);
}

QIcon NMLayer::getColourRampIcon()
{
    return mLegend->rampIcon();
}

// ---------------------------------------------------------------- legend information

void NMLayer::resetLegendInfo()
{
    mLegendInfo = vtkSmartPointer<vtkTable>::New();
    auto range = vtkSmartPointer<vtkDoubleArray>::New();
    range->SetName("range");
    // The two components are the lower and upper value of a row. getLegendItemRange() finds the
    // column by its name, so the name must stay the same in both places.
    range->SetNumberOfComponents(2);
    auto name = vtkSmartPointer<vtkStringArray>::New();
    name->SetName("name");
    mLegendInfo->AddColumn(range);
    mLegendInfo->AddColumn(name);
}

bool NMLayer::getLegendItemRange(int legendRow, double* range) const
{
    // For a row outside the table the caller's range is left untouched, so it must not be read
    // after false.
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
    // -9 stands for a missing row but may also be a real bound; a caller that must tell them apart
    // uses getLegendItemRange().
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
    // Without a lookup table or mapped values no file is written, and the caller is not told.
    if (mLookupTable == nullptr || mMapValueIndices.empty())
    {
        return;
    }
    nmlegend::writeFile(filename, mLookupTable, mMapValueIndices);
}

bool NMLayer::readLegendFile(const QString& filename, QHash<QString, LegendFileColour>& colours,
                             LegendFileColour& defaultColour) const
{
    // Files are read only for an indexed legend of unique values that has a table and has been
    // mapped. In other cases false is returned before the output arguments are touched.
    if (mTableModel == nullptr || mLegendType != NM_LEGEND_INDEXED || mLegendClassType != NM_CLASS_UNIQUE ||
        mLookupTable == nullptr)
    {
        return false;
    }
    return nmlegend::readFile(filename, colours, defaultColour);
}

void NMLayer::loadLegend(const QString& filename)
{
    QHash<QString, LegendFileColour> colours;
    LegendFileColour defaultColour;
    // If reading fails, the legend keeps its colours and the previously remembered file name
    // stays.
    if (!readLegendFile(filename, colours, defaultColour))
    {
        return;
    }
    mLegend->applyFile(colours, defaultColour);
    legendFileApplied(filename);
}

void NMLayer::legendFileApplied(const QString& filename)
{
    // remembered with the legend it fits, so a remapping of the same legend applies it again
    mLegendFileName = filename;
    // updateMapping() compares this pair with the current types to decide whether the file still
    // fits, so name and types must be set together, before the signals go out.
    mLegendFileLegendType = mLegendType;
    mLegendFileLegendClassType = mLegendClassType;
    emit legendChanged(this);
    emit visibilityChanged(this);
}
