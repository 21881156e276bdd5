/*
 * Builds and edits the legend of a map layer: which field is shown, how values become colours, and
 * the name, colour and icon of each legend row. The helpers in nmlegend make ramps, colour tables
 * and colour files without touching a layer, and NMLayerLegend applies them to its mState, reading
 * layer data through mSource. initiate() or setValueField() choose what to show, then one of the
 * map functions fills mState.lookupTable and the row count. name(), colour(), setColour() and
 * icon() read those results, so they depend on the mapping having run for the current type. Row 0
 * is the title, and rows from 1 on translate to table entries by rules that the mapping and row
 * functions must share.
 */
#include "NMLayerLegend.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vtkColorTransferFunction.h"
#include "vtkDataArray.h"
#include "vtkDelimitedTextReader.h"
#include "vtkDiscretizableColorTransferFunction.h"
#include "vtkMath.h"
#include "vtkShortArray.h"
#include "vtkStringArray.h"
#include "vtkTable.h"

#include "NMVtkLookupTable.h"
#include "NMvtkDelimitedTextWriter.h"

namespace nmlegend
{

// Copies at most seven values and marks the rest as missing, so a short vector never leaves old
// numbers behind. With two values given, stats[2] to stats[6] become NotAvailable.
void takeStatistics(const std::vector<double>& from, double (&stats)[7])
{
    for (size_t i = 0; i < 7; ++i)
    {
        stats[i] = i < from.size() ? from[i] : NotAvailable;
    }
}

// Tells whether entries 0 and 1 can serve as lower and upper bound. An available sixth entry
// decides alone: zero or less rejects the bounds even if both are set. Otherwise both bounds must
// be present.
bool hasValueRange(const std::vector<double>& stats)
{
    if (stats.size() > 5 && stats[5] != NotAvailable)
    {
        return stats[5] > 0;
    }
    return stats.size() >= 2 && stats[0] != NotAvailable && stats[1] != NotAvailable;
}

QString columnName(const QAbstractItemModel* table, int col)
{
    return table == nullptr ? QString() : table->headerData(col, Qt::Horizontal).toString();
}

// Finds the first column whose header matches without regard to case. A null table counts as
// having no columns, so it gives -1 just as an unknown name does.
int columnIndex(const QAbstractItemModel* table, const QString& name)
{
    const int ncols = table == nullptr ? 0 : table->columnCount();
    for (int col = 0; col < ncols; ++col)
    {
        if (columnName(table, col).compare(name, Qt::CaseInsensitive) == 0)
        {
            return col;
        }
    }
    return -1;
}

// Judges a column by its cell in row 0 alone; later rows are not looked at. A null table or a
// column out of range, such as the -1 from columnIndex(), gives Invalid.
QVariant::Type columnType(const QAbstractItemModel* table, int col)
{
    if (table == nullptr || col < 0 || col >= table->columnCount())
    {
        return QVariant::Invalid;
    }
    return table->index(0, col).data().type();
}

// Makes a colour function over the first to the last node, or over 0 to 1 when fewer than two
// nodes are given. Inverting swaps the two ends before the points are placed; the manual ramp
// places its points at the nodes themselves and so does not follow the swap.
vtkSmartPointer<vtkColorTransferFunction> colourRamp(NMLayer::NMColourRamp ramp, const QList<double>& nodes,
                                                     const QList<QColor>& colours, bool invert)
{
    double s = 0;
    double e = 1;
    if (nodes.size() >= 2)
    {
        s = nodes.first();
        e = nodes.last();
    }
    if (invert)
    {
        std::swap(s, e);
    }

    // With discretizing on, the function answers from a fixed set of RampColours colours instead
    // of interpolating anew for each value.
    auto func = vtkSmartPointer<vtkDiscretizableColorTransferFunction>::New();
    func->SetNumberOfValues(RampColours);
    func->DiscretizeOn();

    // the ramps between two colours, from the start to the end of the ramp
    enum Space
    {
        DefaultSpace,
        RgbSpace,
        DivergingSpace
    };
    struct TwoColours
    {
        NMLayer::NMColourRamp ramp;
        QRgb from;
        QRgb to;
        Space space;
    };
    static const TwoColours twoColours[] = {
        {NMLayer::NM_RAMP_GREY, qRgb(0, 0, 0), qRgb(255, 255, 255), DefaultSpace},
        {NMLayer::NM_RAMP_RED, qRgb(255, 255, 255), qRgb(255, 0, 0), DefaultSpace},
        {NMLayer::NM_RAMP_BLUE, qRgb(255, 255, 255), qRgb(0, 0, 255), DefaultSpace},
        {NMLayer::NM_RAMP_GREEN, qRgb(255, 255, 255), qRgb(0, 255, 0), DefaultSpace},
        {NMLayer::NM_RAMP_RED2BLUE, qRgb(255, 0, 0), qRgb(0, 0, 255), RgbSpace},
        {NMLayer::NM_RAMP_BLUE2RED, qRgb(0, 0, 255), qRgb(255, 0, 0), RgbSpace},
        {NMLayer::NM_RAMP_BLUE2RED_DIV, qRgb(0, 0, 255), qRgb(255, 0, 0), DivergingSpace},
        {NMLayer::NM_RAMP_GREEN2RED_DIV, qRgb(0, 255, 0), qRgb(255, 0, 0), DivergingSpace},
    };
    auto twoPoints = [&](NMLayer::NMColourRamp which) {
        // The search starts from entry 0 and keeps it when nothing matches, so the grey ramp has
        // to stay first in the table for the fallback to hold.
        const TwoColours* entry = &twoColours[0];
        for (const TwoColours& c : twoColours)
        {
            entry = c.ramp == which ? &c : entry;
        }
        const QColor from(entry->from);
        const QColor to(entry->to);
        func->AddRGBPoint(s, from.redF(), from.greenF(), from.blueF());
        func->AddRGBPoint(e, to.redF(), to.greenF(), to.blueF());
        if (entry->space == RgbSpace)
        {
            func->SetColorSpaceToRGB();
        }
        else if (entry->space == DivergingSpace)
        {
            func->SetColorSpaceToDiverging();
        }
    };
    switch (ramp)
    {
    case NMLayer::NM_RAMP_RAINBOW:
    {
        // Six hues need five equal steps. After the swap s is the upper end, so an inverted ramp
        // walks downwards: for 0 to 10 it starts at 10 and places nodes at 10, 8, 6, 4, 2 and 0,
        // with hues falling from 300 to 0 degrees.
        const double d = std::abs(e - s) / 5.0;
        for (int i = 0; i <= 5; ++i)
        {
            const double x = invert ? s - i * d : s + i * d;
            func->AddHSVPoint(x, (300 - 60 * i) / 360.0, 1, 1);
        }
        func->SetColorSpaceToHSV();
        break;
    }
    case NMLayer::NM_RAMP_ALTITUDE:
    {
        static const int colours[8][3] = {{252, 255, 73}, {0, 111, 1},     {255, 153, 0},  {133, 76, 7},
                                          {57, 34, 4},    {255, 255, 255}, {74, 243, 255}, {255, 124, 235}};
        // Eight colours span seven intervals. Over 0 to 700 the nodes lie at 0, 100 and so on up
        // to 700; inverted, s is 700 and k makes the steps negative, so the first colour sits at
        // the upper end.
        const double d = std::abs(e - s) / 7.0;
        const double k = invert ? -1 : 1;
        for (int i = 0; i < 8; ++i)
        {
            func->AddRGBPoint(s + i * d * k, colours[i][0] / 255.0, colours[i][1] / 255.0, colours[i][2] / 255.0);
        }
        break;
    }
    case NMLayer::NM_RAMP_MANUAL:
        // Nodes and colours are paired by position, so lists of different length place no points.
        if (nodes.size() == colours.size())
        {
            for (int i = 0; i < nodes.size(); ++i)
            {
                const QColor& c = colours.at(i);
                func->AddRGBPoint(nodes.at(i), c.redF(), c.greenF(), c.blueF());
            }
        }
        break;
    default:
        // the grey ramp also stands for any other value
        twoPoints(ramp);
        break;
    }
    // Points and colour space have to be set by now, because the discrete colours are computed
    // from them here.
    func->Build();
    return func;
}

// Samples a colour function into a table with separate colours for values outside the range. The
// margin colours keep their alpha, while the entries between them are opaque.
vtkSmartPointer<NMVtkLookupTable> rampTable(vtkColorTransferFunction* ramp, double lower, double upper,
                                            const QColor& below, const QColor& above, bool log10)
{
    auto lut = vtkSmartPointer<NMVtkLookupTable>::New();
    lut->SetNumberOfTableValues(RampColours);
    // Dividing by one less than the number of entries puts the first sample on lower and the last
    // on upper, so both end colours appear in the table.
    const double step = (upper - lower) / (RampColours - 1);
    double rgb[3];
    for (int i = 0; i < RampColours; ++i)
    {
        ramp->GetColor(lower + i * step, rgb);
        lut->SetTableValue(i, rgb[0], rgb[1], rgb[2], 1);
    }
    lut->SetBelowRangeColor(below.redF(), below.greenF(), below.blueF(), below.alphaF());
    lut->UseBelowRangeColorOn();
    lut->SetAboveRangeColor(above.redF(), above.greenF(), above.blueF(), above.alphaF());
    lut->UseAboveRangeColorOn();
    // The scale changes how a value finds its entry, not the entries themselves, which are sampled
    // at even steps in both cases.
    if (log10)
    {
        lut->SetScaleToLog10();
    }
    else
    {
        lut->SetScaleToLinear();
    }
    lut->SetTableRange(lower, upper);
    lut->IndexedLookupOff();
    return lut;
}

// Decides which nodata value a ramp may use, so that nodata does not coincide with a bound. For
// bounds 0 and 100, a request of -5 or NaN is taken as it is, 0 becomes 0 - NodataOffset, 100
// becomes 100 + NodataOffset, and 50 leaves the current value in force.
double rampNodata(double requested, double lower, double upper, double current)
{
    if (requested < lower || requested > upper || std::isnan(requested))
    {
        return requested;
    }
    // With both bounds equal to the request either side would do, so nodata stays on the side
    // where it already lies. This test must precede the two single-bound tests, since the first of
    // them would otherwise push it below every time.
    if (requested == lower && requested == upper)
    {
        return current > upper ? upper + NodataOffset : lower - NodataOffset;
    }
    if (requested == lower)
    {
        return lower - NodataOffset;
    }
    if (requested == upper)
    {
        return upper + NodataOffset;
    }
    // a value strictly inside the range would hide valid values: refused
    return current;
}

// Reads category colours from a comma or tab separated file with a header row, in the layout
// writeFile() produces. Channels from 0 to 255 are scaled to 0 to 1, so 51 becomes 0.2. The alpha
// column may be absent; the other channels and the category may not.
bool readFile(const QString& fileName, QHash<QString, FileColour>& colours, FileColour& defaultColour)
{
    auto reader = vtkSmartPointer<vtkDelimitedTextReader>::New();
    reader->SetFileName(fileName.toUtf8().constData());
    reader->SetHaveHeaders(true);
    reader->DetectNumericColumnsOn();
    reader->TrimWhitespacePriorToNumericConversionOn();
    reader->SetFieldDelimiterCharacters(",\t");
    reader->SetStringDelimiter('"');
    reader->SetUseStringDelimiter(true);
    reader->Update();
    vtkTable* table = reader->GetOutput();

    vtkAbstractArray* category = table->GetColumnByName("Category");
    vtkAbstractArray* channels[4] = {table->GetColumnByName("red"), table->GetColumnByName("green"),
                                     table->GetColumnByName("blue"), table->GetColumnByName("alpha")};
    if (category == nullptr || channels[0] == nullptr || channels[1] == nullptr || channels[2] == nullptr ||
        table->GetNumberOfRows() < 1)
    {
        // Neither output has been changed at this point, so the caller keeps its former colours
        // when the file is rejected.
        return false;
    }
    colours.clear();
    for (vtkIdType r = 0; r < table->GetNumberOfRows(); ++r)
    {
        FileColour rgba;
        for (int k = 0; k < 4; ++k)
        {
            rgba[k] = channels[k] == nullptr ? 1.0 : channels[k]->GetVariantValue(r).ToDouble() / 255.0;
        }
        // The first data row supplies the colour for categories the file does not list. It is also
        // entered under its own category like the other rows.
        if (r == 0)
        {
            defaultColour = rgba;
        }
        // a later row of the same category wins
        colours.insert(QString::fromStdString(category->GetVariantValue(r).ToString()), rgba);
    }
    return true;
}

// Writes one row per key, in the order of the map's comparison, after a leading default row. That
// extra row is why the table has one row more than there are keys.
void writeFile(const QString& fileName, vtkLookupTable* lut, const std::map<QString, QVector<int>, CompNumStrings>& indices)
{
    const vtkIdType rows = static_cast<vtkIdType>(indices.size()) + 1;
    auto table = vtkSmartPointer<vtkTable>::New();
    auto category = vtkSmartPointer<vtkStringArray>::New();
    category->SetName("Category");
    category->SetNumberOfValues(rows);
    table->AddColumn(category);
    vtkSmartPointer<vtkShortArray> channels[4];
    const char* names[4] = {"red", "green", "blue", "alpha"};
    for (int k = 0; k < 4; ++k)
    {
        channels[k] = vtkSmartPointer<vtkShortArray>::New();
        channels[k]->SetName(names[k]);
        channels[k]->SetNumberOfValues(rows);
        // Row 0 is opaque white; readFile() takes it as the default colour.
        channels[k]->SetValue(0, 255);
        table->AddColumn(channels[k]);
    }
    category->SetValue(0, "");

    vtkIdType row = 1;
    for (const auto& entry : indices)
    {
        category->SetValue(row, entry.first.toStdString());
        const vtkIdType index = entry.second.isEmpty() ? 0 : entry.second.first();
        double rgba[4];
        // The key's colour is the entry of its first index. Colour by value equals it only over the
        // range [0, n - 1]: an index-mapped table keeps VTK's default range and would hand every
        // key past the first the last entry's colour.
        if (index >= 0 && index < lut->GetNumberOfTableValues())
        {
            lut->GetTableValue(index, rgba);
        }
        else
        {
            lut->GetColor(static_cast<double>(index), rgba);
            rgba[3] = lut->GetOpacity(static_cast<double>(index));
        }
        for (int k = 0; k < 4; ++k)
        {
            // Adding 0.5 before the cut to int rounds to the nearest step: 0.5 gives 128.0 and is
            // stored as 128, while 1.0 gives 255.5 and is stored as 255. The minimum holds larger
            // components at 255.
            channels[k]->SetValue(row, static_cast<short>(std::min(255, static_cast<int>(255 * rgba[k] + 0.5))));
        }
        ++row;
    }

    auto writer = vtkSmartPointer<NMvtkDelimitedTextWriter>::New();
    writer->SetFieldDelimiter(",");
    writer->SetUseStringDelimiter(true);
    writer->SetStringDelimiter("\"");
    writer->SetFileName(fileName.toUtf8().constData());
    writer->SetInputData(table);
    writer->Write();
}

// Collects the classes of a unique value legend, one table entry per position. The indices belong
// to the caller, are emptied here and are filled by add(), so they must outlive this object. The
// table has at least one entry even for zero features.
UniqueValues::UniqueValues(vtkIdType features, bool indexMapped, Indices& indices)
    : mTable(vtkSmartPointer<NMVtkLookupTable>::New()), mFeatures(features), mIndexMapped(indexMapped),
      mIndices(indices)
{
    mTable->SetNumberOfTableValues(std::max<vtkIdType>(features, 1));
    mIndices.clear();
}

// Gives a position without a valid feature the colour of the entry before it, or opaque black at
// position 0. Positions must therefore be handled in ascending order: with holes at 4 and 5, both
// end up with the colour of 3. A hole is not entered in the indices and so forms no class.
void UniqueValues::addHole(vtkIdType pos)
{
    double rgba[4] = {0, 0, 0, 1};
    if (pos > 0)
    {
        mTable->GetTableValue(pos - 1, rgba);
    }
    mTable->SetTableValue(pos, rgba[0], rgba[1], rgba[2], 1);
}

// The first position of a key draws a random opaque colour, and later ones copy it from that first
// position. Keys 7, 3, 7 at positions 0, 1, 2 give the indices 7 -> {0, 2} and 3 -> {1}, with
// entry 2 coloured like entry 0.
void UniqueValues::add(vtkIdType pos, const QString& key, double recorded)
{
    const std::string hashKey = key.toStdString();
    const auto found = mSeen.find(hashKey);
    if (found == mSeen.end())
    {
        const double rgba[4] = {std::rand() / 2147483647.0, std::rand() / 2147483647.0, std::rand() / 2147483647.0, 1};
        set(pos, recorded, rgba);
        // mSeen keeps the iterator of the map entry. Further insertions leave it valid, but
        // erasing from or clearing the indices while classes are being added would not.
        mSeen.emplace(hashKey, mIndices.emplace(key, QVector<int>{static_cast<int>(pos)}).first);
        return;
    }
    double rgba[4];
    mTable->GetTableValue(found->second->second.first(), rgba);
    set(pos, recorded, rgba);
    found->second->second.append(static_cast<int>(pos));
}

// The recorded value matters with index mapping only, where the entry is tied to it; otherwise the
// position itself serves as the lookup value.
void UniqueValues::set(vtkIdType pos, double recorded, const double* rgba)
{
    if (mIndexMapped)
    {
        mTable->SetMappedTableValue(pos, recorded, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    else
    {
        mTable->SetTableValue(pos, rgba);
    }
}

// Completes the table after the last position was added. Without index mapping the range 0 to n -
// 1 makes each position find its own entry; for one or no feature the range shrinks to 0 to 0.
vtkSmartPointer<NMVtkLookupTable> UniqueValues::table()
{
    if (mIndexMapped)
    {
        mTable->IndexedLookupOff();
        mTable->SetUseIndexMapping(true);
        mTable->SetNumberOfColors(std::max<vtkIdType>(mFeatures, 2));
    }
    else
    {
        mTable->SetTableRange(0, static_cast<double>(std::max<vtkIdType>(mFeatures - 1, 0)));
    }
    return mTable;
}

} // namespace nmlegend

// ---------------------------------------------------------------- the legend a layer owns

namespace
{
// the legend's texts are the layer's own, translated in its context
QString tr(const char* text)
{
    return QCoreApplication::translate("NMLayer", text);
}

// The millisecond part of the current second, 0 to 999, used as a seed for the random colours.
int nowMsec()
{
    return QTime::currentTime().msec();
}

/*! The colour channel a column \a name holds: 0 red, 1 green, 2 blue, 3 alpha, else -1. */
int colourChannel(const QString& name)
{
    static const QStringList channels = {"red", "green", "blue", "alpha"};
    const int idx = channels.indexOf(name.toLower());
    if (idx >= 0)
    {
        return idx;
    }
    // A column named opacity stands for alpha, in any case of letters.
    return name.compare(QStringLiteral("opacity"), Qt::CaseInsensitive) == 0 ? 3 : -1;
}

// A position beyond the flags is no hole, so an empty vector means that there are none. Callers
// rely on this where they have no flags to pass.
bool isHole(const std::vector<bool>& holes, vtkIdType pos)
{
    return static_cast<size_t>(pos) < holes.size() && holes[static_cast<size_t>(pos)];
}

bool isTextArray(vtkAbstractArray* array)
{
    return vtkStringArray::SafeDownCast(array) != nullptr;
}
} // namespace

// Takes over the source and works on its own copy of the state, so later changes do not show in
// the state passed in.
NMLayerLegend::NMLayerLegend(const State& state, std::unique_ptr<Source> source, LogError logError)
    : mState(state), mSource(std::move(source)), mLogError(std::move(logError))
{
}

// ---------------------------------------------------------------- choosing the legend

bool NMLayerLegend::hasNoLegend()
{
    if (!mSource->isPoints())
    {
        return false;
    }
    mState.numLegendRows = 0;
    return true;
}

// Picks the first legend from the kind of data. Three-band images get an RGB legend, images with
// real pixels or more than 25000 table records a ramp over pixel values, and other layers with a
// table are set up from its columns.
void NMLayerLegend::initiate()
{
    QAbstractItemModel* table = mSource->table();
    const unsigned int bands = mSource->bands();
    const bool image = mSource->isImage();
    if (image && ((table != nullptr && mSource->records() > 25000) || bands == 3 || mSource->realPixels()))
    {
        nmlegend::takeStatistics(mSource->windowStatistics(), mState.stats);
        setNodata(mSource->defaultNodata());
        // The lower bound goes first. From old bounds 0 and 10 to new ones -5 and -2, setLower()
        // gives -5 to 10 and setUpper() then -5 to -2. In the opposite order setUpper(-2) would
        // sort against the old 0 and leave 0 as the upper bound.
        setLower(mState.stats[0]);
        setUpper(mState.stats[1]);
        // In this branch a table counts only if the image has neither one nor three bands. A
        // single-band image with 30000 records thus gets the pixel value ramp although it has a
        // table.
        if (table != nullptr && bands != 1 && bands != 3)
        {
            initiateFromTable();
            return;
        }
        if (bands == 3)
        {
            mState.type = NMLayer::NM_LEGEND_RGB;
            mState.valueField = nmlegend::Rgb;
            mState.descrField = QStringLiteral("Band Number");
            mState.numClasses = 3;
            // The title row and one row for each of the three bands.
            mState.numLegendRows = 4;
            mState.ramp = NMLayer::NM_RAMP_BLUE2RED_DIV;
            return;
        }
        initiatePixelValueRamp();
        return;
    }

    setNodata(-2147483647.0);
    if (table != nullptr)
    {
        initiateFromTable();
        return;
    }
    if (image)
    {
        // an integer image without a table ramps over its visible values like a real one does
        nmlegend::takeStatistics(mSource->windowStatistics(), mState.stats);
        setLower(mState.stats[0]);
        setUpper(mState.stats[1]);
    }
    initiatePixelValueRamp();
}

// Derives value field, index field and legend type from the table's columns. All fields found by
// an earlier run are cleared first, because the scan below fills only those that are still empty.
void NMLayerLegend::initiateFromTable()
{
    QAbstractItemModel* table = mSource->table();
    mState.valueField.clear();
    mState.descrField.clear();
    mState.indexField.clear();
    mState.hasClrTab = false;
    std::fill(mState.clrTabIdx, mState.clrTabIdx + 4, -1);

    const long long records = mSource->isImage() ? mSource->records() : table->rowCount();
    mState.numClasses = records;
    mState.numLegendRows = records + 4;

    // Bookkeeping columns that must not become the value field. They can still become the index
    // field, which is the first integer column whatever its name: with rowidx, a text column and
    // an integer class, rowidx is the index field and class the value field.
    static const QStringList notValues = {"rowidx", "rowid", "nm_id", "nm_hole", "nm_sel"};
    int valueCol = -1;
    for (int col = 0; col < table->columnCount(); ++col)
    {
        const QVariant::Type type = nmlegend::columnType(table, col);
        if (type == QVariant::String)
        {
            continue;
        }
        const QString name = nmlegend::columnName(table, col);
        if (mState.valueField.isEmpty() && !notValues.contains(name))
        {
            mState.valueField = name;
            mState.descrField = name;
            valueCol = col;
        }
        if ((type == QVariant::Int || type == QVariant::LongLong) && mState.indexField.isEmpty())
        {
            mState.indexField = name;
        }
        const int channel = colourChannel(name);
        if (channel >= 0)
        {
            mState.clrTabIdx[channel] = col;
        }
    }

    // No usable column was found, for instance because all others hold text, so the whole layer is
    // drawn as one symbol with a title and one row.
    if (mState.valueField.isEmpty())
    {
        mState.type = NMLayer::NM_LEGEND_SINGLESYMBOL;
        mState.numClasses = 1;
        mState.numLegendRows = 2;
        mState.descrField = mSource->isImage() ? tr("All Pixel") : tr("All Features");
        return;
    }
    const QVariant::Type type = nmlegend::columnType(table, valueCol);
    // A complete set of colour columns outranks the value's type; if even one channel is missing,
    // the table is treated as plain values.
    if (std::all_of(mState.clrTabIdx, mState.clrTabIdx + 4, [](int c) { return c >= 0; }))
    {
        mState.hasClrTab = true;
        mState.type = NMLayer::NM_LEGEND_CLRTAB;
        mState.descrField = mState.valueField;
        mState.numLegendRows = mState.numClasses + 2;
    }
    else if (type == QVariant::Int || type == QVariant::Double)
    {
        const std::vector<double> stats = mSource->valueStatistics();
        mState.type = NMLayer::NM_LEGEND_RAMP;
        mState.ramp = NMLayer::NM_RAMP_BLUE2RED_DIV;
        // Without usable statistics the former bounds stay in place.
        if (nmlegend::hasValueRange(stats))
        {
            mState.lower = stats[0];
            mState.upper = stats[1];
        }
    }
    else
    {
        mState.type = NMLayer::NM_LEGEND_INDEXED;
        mState.classType = NMLayer::NM_CLASS_UNIQUE;
        mState.numLegendRows = mState.numClasses + 2;
    }
}

// Sets up the ramp over raw pixel values. The bounds are not touched, so the caller sets them
// beforehand. The four rows are the title, the upper margin, the ramp and the lower margin.
void NMLayerLegend::initiatePixelValueRamp()
{
    mState.type = NMLayer::NM_LEGEND_RAMP;
    mState.valueField = nmlegend::PixelValues;
    mState.descrField = nmlegend::PixelValues;
    mState.numClasses = nmlegend::RampColours;
    mState.numLegendRows = 4;
    mState.ramp = NMLayer::NM_RAMP_BLUE2RED_DIV;
}

// Switches the field shown and fetches new bounds for it. Returns false if the field, compared
// without case, is already the current one. The colour table entry is answered with true but
// changes nothing here, as mapColourTable() sets the field itself.
bool NMLayerLegend::setValueField(const QString& field)
{
    if (field == nmlegend::ColourTable)
    {
        return true;
    }
    if (field.compare(mState.valueField, Qt::CaseInsensitive) == 0)
    {
        return false;
    }
    mState.valueField = field;

    const bool image = mSource->isImage();
    if (image && field == nmlegend::PixelValues)
    {
        nmlegend::takeStatistics(mSource->windowStatistics(), mState.stats);
        mState.descrField = field;
        setLower(mState.stats[0]);
        setUpper(mState.stats[1]);
    }
    else if (!image || nmlegend::columnIndex(mSource->table(), field) != -1)
    {
        // statistics that were not computed (a text column's) are no bounds: every value would
        // lie above them
        const std::vector<double> stats = mSource->valueStatistics();
        if (nmlegend::hasValueRange(stats))
        {
            setLower(stats[0]);
            setUpper(stats[1]);
        }
    }
    return true;
}

// ---------------------------------------------------------------- bounds and nodata

void NMLayerLegend::setUpper(double upper)
{
    const double lower = mState.lower;
    mState.upper = std::max(upper, lower);
    mState.lower = std::min(upper, lower);
    setNodata(mState.nodata);
}

// Unlike setUpper() this does not swap. A value above the upper bound pulls that bound along: with
// 0 to 10, setLower(15) gives 15 to 15, and a following setUpper() widens the range again.
void NMLayerLegend::setLower(double lower)
{
    if (lower > mState.upper)
    {
        mState.upper = lower;
    }
    mState.lower = lower;
    setNodata(mState.nodata);
}

// A ramp alone restricts nodata with respect to its bounds; the other legend types take the value
// as given.
void NMLayerLegend::setNodata(double nodata)
{
    mState.nodata = mState.type == NMLayer::NM_LEGEND_RAMP
                        ? nmlegend::rampNodata(nodata, mState.lower, mState.upper, mState.nodata)
                        : nodata;
}

// ---------------------------------------------------------------- mapping

vtkScalarsToColors* NMLayerLegend::colours() const
{
    if (mState.lookupTable != nullptr)
    {
        return mState.lookupTable;
    }
    return mState.colourFunction;
}

// Draws the layer in one random colour. For images the table range runs between nodata and the
// nearer bound, so lookups clamp values on the far side to the valid end.
void NMLayerLegend::mapSingleSymbol()
{
    const double nodata = mState.nodata;
    // With bounds 1 to 9 and nodata 0 the range is 0 to 1: entry 0 is nodata and values from 1 up
    // take the last entry. With nodata 10 it is 9 to 10, which makes the last entry nodata and
    // entry 0 the valid one.
    double lo = nodata;
    double hi = mState.lower;
    if (nodata > mState.upper)
    {
        lo = mState.upper;
        hi = nodata;
    }
    else if (std::isnan(nodata))
    {
        // NaN fails the comparison above, and since it is unequal even to itself it also fails the
        // lo == nodata test below. Entry 0 then stays opaque and the later entries get alpha 0.
        hi = nodata;
    }

    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    mState.lookupTable = lut;

    const bool image = mSource->isImage();
    vtkIdType n = 2;
    if (mSource->table() == nullptr)
    {
        mState.descrField = tr("All Pixel");
        mState.numLegendRows = 3;
    }
    else if (image)
    {
        mState.descrField = tr("All Pixel");
        mState.numLegendRows = 3;
        n = mSource->records() + 1;
    }
    else
    {
        vtkAbstractArray* ids = mSource->featureArray(QStringLiteral("nm_id"));
        // Feature layers have no nodata entry: they get one entry per feature, at least one, over
        // the range 0 to n - 1, and all of them are opaque.
        n = std::max<vtkIdType>(ids != nullptr ? ids->GetNumberOfTuples() : mSource->features(), 1);
        mState.descrField = tr("All Features");
        mState.numLegendRows = 2;
        lo = 0;
        hi = static_cast<double>(n - 1);
    }
    lut->SetNumberOfTableValues(n);
    lut->SetTableRange(lo, hi);

    vtkMath::RandomSeed(nowMsec());
    const double r = vtkMath::Random();
    const double g = vtkMath::Random();
    const double b = vtkMath::Random();

    const double firstAlpha = image && lo == nodata ? 0 : 1;
    const double restAlpha = !image ? 1 : (lo == hi ? 0 : 1 - firstAlpha);
    for (vtkIdType i = 0; i < n; ++i)
    {
        lut->SetTableValue(i, r, g, b, i == 0 ? firstAlpha : restAlpha);
    }
}

// Forms the text under which a value is filed in valueIndices. Numbers are written as whole
// numbers and also returned in recorded; for text recorded keeps what the caller put there.
QString NMLayerLegend::key(const QVariant& value, bool text, double& recorded)
{
    if (text)
    {
        return value.toString();
    }
    const long long v = value.toLongLong();
    recorded = static_cast<double>(v);
    return QString("%1").arg(v);
}

// Gives each distinct value of the value field its own random colour. Images read the values
// record by record from the source, other layers from the feature array. Text and integers are
// accepted, doubles are refused.
void NMLayerLegend::mapUniqueValues()
{
    QAbstractItemModel* table = mSource->table();
    if (table == nullptr)
    {
        return;
    }
    const int idxCol = mState.indexField.isEmpty() ? -1 : nmlegend::columnIndex(table, mState.indexField);
    const int valCol = nmlegend::columnIndex(table, mState.valueField);
    mState.descrField = mState.valueField;
    if (valCol < 0)
    {
        mLogError(QStringLiteral(": Value field not specified!"));
        return;
    }
    const QVariant::Type valType = nmlegend::columnType(table, valCol);
    if (valType == QVariant::Double)
    {
        mLogError(QStringLiteral(": Continuous data types are not supported!"));
        return;
    }

    const bool image = mSource->isImage();
    vtkAbstractArray* valArray = nullptr;
    vtkIdType n = 0;
    if (image)
    {
        n = mSource->records();
    }
    else
    {
        valArray = mSource->featureArray(mState.valueField);
        if (valArray == nullptr)
        {
            mLogError(QStringLiteral(": Value field not specified!"));
            return;
        }
        n = valArray->GetNumberOfTuples();
    }
    const std::vector<bool> holes = image ? std::vector<bool>() : mSource->holes();

    const QModelIndex lastIdx = idxCol < 0 ? QModelIndex() : table->index(static_cast<int>(n - 1), idxCol);
    const long long lastKey = lastIdx.isValid() ? lastIdx.data().toLongLong() : -1;
    // The position can stand for the key only if the keys run from 0 to n - 1. Five records ending
    // in key 12 need index mapping, five ending in key 4 do not. Only the last row is checked, so
    // this relies on ascending keys. An invalid last index counts as -1 and leaves the mapping
    // off.
    mState.useIdxMap = lastKey >= n;

    const bool textValues = image ? valType == QVariant::String : isTextArray(valArray);
    std::unique_ptr<Records> records;
    if (image)
    {
        records = mSource->recordValues(mState.valueField, mState.useIdxMap ? mState.indexField : QString());
        if (records == nullptr)
        {
            mLogError(QStringLiteral(": Value query failed!"));
            return;
        }
    }

    // The constructor empties valueIndices, so the checks and the query that may give up have to
    // come before it; until here the former classes remain.
    nmlegend::UniqueValues classes(n, mState.useIdxMap, mState.valueIndices);
    std::srand(static_cast<unsigned int>(nowMsec()));
    for (vtkIdType pos = 0; pos < n; ++pos)
    {
        if (isHole(holes, pos))
        {
            classes.addHole(pos);
            continue;
        }
        // Starts as the position; key() replaces it by the value itself for numbers, and for text
        // under index mapping it becomes the record's index.
        double recorded = static_cast<double>(pos);
        QString k;
        if (image)
        {
            QVariant value;
            QVariant index;
            QString error;
            // Each call moves on by one record, so it must run exactly once per position to stay
            // in step with pos. After a failure the classes gathered so far still become the
            // legend.
            if (!records->next(value, index, error))
            {
                mLogError(QStringLiteral(": Error fetching value: ") + error);
                break;
            }
            k = key(value, textValues, recorded);
            if (textValues && mState.useIdxMap)
            {
                recorded = index.toDouble();
            }
        }
        else
        {
            const vtkVariant v = valArray->GetVariantValue(pos);
            k = key(textValues ? QVariant(QString::fromStdString(v.ToString())) : QVariant(v.ToLongLong()), textValues,
                    recorded);
        }
        classes.add(pos, k, recorded);
    }
    records.reset();
    mState.lookupTable = classes.table();
    mState.numClasses = static_cast<long long>(mState.valueIndices.size());
    // One row per distinct value plus the title.
    mState.numLegendRows = mState.numClasses + 1;
}

// Looks up the four colour columns again and stores their positions in clrTabIdx, where
// mapColourTable() reads them. If two columns name the same channel, such as alpha and opacity,
// the later one wins. Without a table the stored state stays unchanged.
bool NMLayerLegend::hasColourTable()
{
    QAbstractItemModel* table = mSource->table();
    if (table == nullptr)
    {
        return false;
    }
    mState.hasClrTab = false;
    std::fill(mState.clrTabIdx, mState.clrTabIdx + 4, -1);
    for (int col = 0; col < table->columnCount(); ++col)
    {
        if (nmlegend::columnType(table, col) == QVariant::String)
        {
            continue;
        }
        const int channel = colourChannel(nmlegend::columnName(table, col));
        if (channel >= 0)
        {
            mState.clrTabIdx[channel] = col;
        }
    }
    mState.hasClrTab = std::all_of(mState.clrTabIdx, mState.clrTabIdx + 4, [](int c) { return c >= 0; });
    return mState.hasClrTab;
}

// Takes the colours from the red, green, blue and alpha columns instead of generating them. Image
// colours are filed by record, feature colours by feature position.
void NMLayerLegend::mapColourTable()
{
    QAbstractItemModel* table = mSource->table();
    if (table == nullptr || !hasColourTable())
    {
        mLogError(QStringLiteral(": Invalid attribute table"));
        return;
    }
    const int* idx = mState.clrTabIdx;
    if (mSource->isImage())
    {
        // the records themselves, in key order: the table window may show the selected ones only
        std::unique_ptr<Records> channels[4];
        for (int k = 0; k < 4; ++k)
        {
            channels[k] = mSource->recordValues(nmlegend::columnName(table, idx[k]), QString());
            if (channels[k] == nullptr)
            {
                mLogError(QStringLiteral(": Invalid attribute table"));
                return;
            }
        }
        mState.valueField = tr("Colour Table");
        auto lut = vtkSmartPointer<vtkLookupTable>::New();
        mState.lookupTable = lut;
        // The record names are read again on next use, since the records may have changed along
        // with the colours.
        mNamesField.reset();
        const long long records = mSource->records();
        // One entry is added at each end, both transparent, for values outside the records. With 3
        // records the range is -1 to 3 over 5 entries, so record 2 finds entry 3, that is r + 1.
        lut->SetNumberOfTableValues(records + 2);
        for (long long r = 0; r < records; ++r)
        {
            QVariant cell[4];
            QVariant unused;
            QString error;
            bool read = true;
            for (int k = 0; k < 4 && read; ++k)
            {
                read = channels[k]->next(cell[k], unused, error);
            }
            double c[4] = {0, 0, 0, 0};
            for (int k = 0; k < 4 && read; ++k)
            {
                // The type of the red cell decides for all four channels: doubles are taken as 0
                // to 1 already, anything else is divided by 255. If one channel could not be read,
                // the entry stays transparent black.
                c[k] = cell[k].toDouble() / (cell[0].type() != QVariant::Double ? 255.0 : 1.0);
            }
            lut->SetTableValue(r + 1, c);
        }
        lut->SetTableValue(0, 0, 0, 0, 0);
        lut->SetTableValue(records + 1, 0, 0, 0, 0);
        lut->SetTableRange(-1, static_cast<double>(records));
        mState.numLegendRows = records + 2;
        return;
    }

    mState.valueField = tr("Colour Table");
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    mState.lookupTable = lut;

    vtkDataArray* arrays[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < 4; ++k)
    {
        arrays[k] = vtkDataArray::SafeDownCast(mSource->featureArray(nmlegend::columnName(table, idx[k])));
    }
    if (std::any_of(arrays, arrays + 4, [](vtkDataArray* a) { return a == nullptr; }))
    {
        mLogError(QStringLiteral(": Invalid attribute table"));
        return;
    }
    const int redType = arrays[0]->GetDataType();
    const double scale = redType == VTK_DOUBLE || redType == VTK_FLOAT ? 1.0 : 255.0;
    const vtkIdType n = arrays[3]->GetNumberOfTuples();
    const std::vector<bool> holes = mSource->holes();
    lut->SetNumberOfTableValues(std::max<vtkIdType>(n, 1));
    double rgba[4] = {0, 0, 0, 1};
    for (vtkIdType r = 0; r < n; ++r)
    {
        // A hole repeats the entry before it, as in the unique value legend. A hole at position 0
        // has none before it and uses its own channel values.
        if (isHole(holes, r) && r > 0)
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
    mState.numLegendRows = n + 1;
}

// Colours by position between the two bounds. Images and layers without a table get a table that
// is looked up by value; feature layers get one entry per table row, coloured in advance from that
// row's value.
void NMLayerLegend::mapValueRamp()
{
    mState.numClasses = nmlegend::RampColours;
    mState.numLegendRows = 4;
    mState.colourFunction = nmlegend::colourRamp(mState.ramp, {mState.lower, mState.upper}, {}, mState.invertRamp);
    mState.lookupTable = nullptr;

    QAbstractItemModel* table = mSource->table();
    if (mSource->isImage() || table == nullptr)
    {
        mState.lookupTable = nmlegend::rampTable(mState.colourFunction, mState.lower, mState.upper, mState.lowerMargin,
                                                 mState.upperMargin, mState.logRamp);
        return;
    }

    const int n = table->rowCount();
    const int valCol = nmlegend::columnIndex(table, mState.valueField);
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(std::max(n, 1));
    lut->SetTableRange(0, std::max(n - 1, 0));
    const std::vector<bool> holes = mSource->holes();
    double rgb[3] = {0, 0, 0};
    // Holds the last colour written, so that a run of holes continues it; holes before the first
    // valid row are opaque black.
    double prev[4] = {0, 0, 0, 1};
    for (int r = 0; r < n; ++r)
    {
        if (isHole(holes, r))
        {
            lut->SetTableValue(r, prev[0], prev[1], prev[2], 1);
            continue;
        }
        const double v = table->index(r, valCol).data().toDouble();
        // the margin colours, opaque
        const QColor* margin = v < mState.lower ? &mState.lowerMargin : v > mState.upper ? &mState.upperMargin : nullptr;
        if (margin != nullptr)
        {
            lut->SetTableValue(r, margin->redF(), margin->greenF(), margin->blueF(), 1);
        }
        else
        {
            mState.colourFunction->GetColor(v, rgb);
            lut->SetTableValue(r, rgb[0], rgb[1], rgb[2], 1);
        }
        // Reads the entry back whichever way it was set, so a hole after a margin value takes the
        // margin colour too.
        lut->GetTableValue(r, prev);
    }
    mState.lookupTable = lut;
}

// Looks up the colour for one data value. Returns false only when there is no table. A value
// without a class still returns true and leaves rgba untouched, so the caller should fill it
// beforehand.
bool NMLayerLegend::valueColour(double value, double* rgba) const
{
    vtkLookupTable* lut = mState.lookupTable;
    if (lut == nullptr)
    {
        return false;
    }
    if (mState.type == NMLayer::NM_LEGEND_RAMP)
    {
        const unsigned char* c = lut->MapValue(value);
        for (int k = 0; k < 4; ++k)
        {
            rgba[k] = c[k] / 255.0;
        }
        return true;
    }
    // The number is turned into the text that key() files it under: 7.0 becomes 7 and finds the
    // class of the integer 7.
    const auto it = mState.valueIndices.find(QString("%1").arg(value, 0, 'g', -1));
    if (it != mState.valueIndices.end() && !it->second.isEmpty())
    {
        lut->GetTableValue(it->second.first(), rgba);
    }
    return true;
}

// Recolours the existing table from colours read by readFile(), and does nothing if the feature
// array or the table is missing. Categories the file does not list get the default colour. All
// features of one category receive the same colour, so a class can still be represented by its
// first index.
void NMLayerLegend::applyFile(const QHash<QString, nmlegend::FileColour>& colours,
                              const nmlegend::FileColour& defaultColour)
{
    vtkLookupTable* lut = mState.lookupTable;
    vtkAbstractArray* values = mSource->featureArray(mState.valueField);
    if (values == nullptr || lut == nullptr)
    {
        return;
    }
    const bool text = isTextArray(values);
    const std::vector<bool> holes = mSource->holes();
    // The array and the table can differ in length, for example when an empty layer still has one
    // table entry, so the shorter one limits the loop.
    const vtkIdType n = std::min(values->GetNumberOfTuples(), lut->GetNumberOfTableValues());
    double rgba[4] = {0, 0, 0, 1};
    for (vtkIdType t = 0; t < n; ++t)
    {
        if (isHole(holes, t))
        {
            if (t > 0)
            {
                lut->GetTableValue(t - 1, rgba);
            }
            rgba[3] = 1;
            lut->SetTableValue(t, rgba);
            continue;
        }
        const vtkVariant v = values->GetVariantValue(t);
        // Must produce the same text as key(), or a numeric category from the file would not be
        // found.
        const QString category = text ? QString::fromStdString(v.ToString()) : QString("%1").arg(v.ToLongLong());
        const nmlegend::FileColour c = colours.value(category, defaultColour);
        std::copy(c.begin(), c.end(), rgba);
        lut->SetTableValue(t, rgba);
    }
}

// ---------------------------------------------------------------- legend rows

QString NMLayerLegend::recordName(int record) const
{
    if (mNamesField != mState.descrField)
    {
        // the names are read once per description column, from the records in key order as
        // the colour table's colours are, whatever rows the table window shows
        mNames.clear();
        // Recorded before the query runs, so a query that fails leaves an empty list and is not
        // repeated for every row.
        mNamesField = mState.descrField;
        std::unique_ptr<Records> names = mSource->recordValues(mState.descrField, QString());
        QVariant name;
        QVariant unused;
        QString error;
        while (names != nullptr && names->next(name, unused, error))
        {
            mNames << name.toString();
        }
    }
    // A record outside the list gives an empty name.
    return mNames.value(record);
}

// Call this when the records change while the description column stays the same; recordName()
// notices a change of column by itself.
void NMLayerLegend::forgetRecordNames()
{
    mNamesField.reset();
}

// Tells at which end mapSingleSymbol() placed nodata by comparing the table's upper limit with it.
// True means that entry 0 holds the valid values and the entries after it nodata.
bool NMLayerLegend::nodataAtUpperEnd() const
{
    return mState.lookupTable != nullptr && mState.lookupTable->GetTableRange()[1] == mState.nodata;
}

QString NMLayerLegend::name(int row) const
{
    if (row < 0 || row >= mState.numLegendRows)
    {
        return tr("");
    }
    if (row == 0)
    {
        return mState.descrField;
    }
    const bool image = mSource->isImage();
    switch (mState.type)
    {
    case NMLayer::NM_LEGEND_SINGLESYMBOL:
        return image && row == 1 ? tr("Nodata") : tr("Valid Values");
    case NMLayer::NM_LEGEND_INDEXED:
        if (mState.classType != NMLayer::NM_CLASS_UNIQUE)
        {
            return QString();
        }
        if (row - 1 >= static_cast<int>(mState.valueIndices.size()))
        {
            return QString("");
        }
        // Rows follow the map's key order, so row 1 is its first key. colour() and setColour() use
        // the same step of row - 1, which keeps name and colour of a class together.
        return std::next(mState.valueIndices.begin(), row - 1)->first;
    case NMLayer::NM_LEGEND_CLRTAB:
    {
        QAbstractItemModel* table = mSource->table();
        if (table == nullptr)
        {
            return QString("");
        }
        const int c = nmlegend::columnIndex(table, mState.descrField);
        if (image)
        {
            // Row 1 belongs to the extra first entry of the image's colour table, so the records
            // start at row 2.
            return row == 1 ? tr("other") : recordName(row - 2);
        }
        return table->index(row - 1, c).data().toString();
    }
    case NMLayer::NM_LEGEND_RAMP:
    case NMLayer::NM_LEGEND_RGB:
        if (mState.valueField != nmlegend::Rgb)
        {
            // The upper margin stands above the ramp and the lower one below it. Row 2 has no
            // text, as icon() draws the ramp there.
            return row == 1 ? tr("> Upper") : row == 3 ? tr("< Lower") : tr("");
        }
        if (row <= 3)
        {
            const std::vector<int> map = image ? mSource->bandMap() : std::vector<int>();
            const size_t pos = static_cast<size_t>(row - 1);
            // The row number itself serves where the map has no entry. A map of 4, 3, 2 names row
            // 1 as band 4; with an empty map row 2 is band 2.
            const int band = pos < map.size() ? map[pos] : row;
            return tr("Band #%1").arg(band);
        }
        return tr("");
    default:
        return tr("");
    }
}

// Fills rgba with the colour of a row. False stands for the title, a row out of range, or a
// missing table where one is needed. True does not promise a colour: the ramp's middle row, for
// one, leaves rgba as it was.
bool NMLayerLegend::colour(int row, double* rgba) const
{
    if (row <= 0 || row >= mState.numLegendRows)
    {
        return false;
    }
    vtkLookupTable* lut = mState.lookupTable;
    switch (mState.type)
    {
    case NMLayer::NM_LEGEND_SINGLESYMBOL:
        if (lut == nullptr)
        {
            return false;
        }
        if (!mSource->isImage())
        {
            lut->GetTableValue(row - 1, rgba);
        }
        else
        {
            // Two entries suffice, because entries 1 to n - 1 share one colour. With nodata at the
            // upper end row 1 reads entry 1 and row 2 entry 0; otherwise it is the reverse.
            const vtkIdType nodataEntry = nodataAtUpperEnd() ? 1 : 0;
            lut->GetTableValue(row == 1 ? nodataEntry : 1 - nodataEntry, rgba);
        }
        break;
    case NMLayer::NM_LEGEND_INDEXED:
    {
        if (mState.classType != NMLayer::NM_CLASS_UNIQUE || row - 1 >= static_cast<int>(mState.valueIndices.size()))
        {
            break;
        }
        const QVector<int>& idx = std::next(mState.valueIndices.begin(), row - 1)->second;
        const int first = idx.isEmpty() ? -1 : idx.first();
        if (lut != nullptr && first >= 0 && first < lut->GetNumberOfTableValues())
        {
            lut->GetTableValue(first, rgba);
        }
        else
        {
            std::fill(rgba, rgba + 4, 0.0);
        }
        break;
    }
    case NMLayer::NM_LEGEND_CLRTAB:
        if (lut == nullptr)
        {
            return false;
        }
        lut->GetTableValue(row - 1, rgba);
        break;
    case NMLayer::NM_LEGEND_RAMP:
    case NMLayer::NM_LEGEND_RGB:
        if (mState.valueField != nmlegend::Rgb)
        {
            const QColor* clr = row == 1 ? &mState.upperMargin : row == 3 ? &mState.lowerMargin : nullptr;
            if (clr != nullptr)
            {
                clr->getRgbF(&rgba[0], &rgba[1], &rgba[2], &rgba[3]);
            }
        }
        else if (row <= 3)
        {
            std::fill(rgba, rgba + 4, 0.0);
            // Rows 1, 2 and 3 show pure red, green and blue, the channels their bands are assigned
            // to.
            rgba[row - 1] = 1;
            rgba[3] = 1;
        }
        break;
    default:
        // a legend type beyond the known ones has no colours
        break;
    }
    return true;
}

// Changes the colour of one row in the same places colour() reads it from. The result tells the
// caller how much to update.
NMLayerLegend::ColourChange NMLayerLegend::setColour(int row, const double* rgba)
{
    if (row < 1 || row >= mState.numLegendRows)
    {
        return NoChange;
    }
    vtkLookupTable* lut = mState.lookupTable;
    switch (mState.type)
    {
    case NMLayer::NM_LEGEND_INDEXED:
    {
        if (mState.classType != NMLayer::NM_CLASS_UNIQUE || lut == nullptr ||
            row - 1 >= static_cast<int>(mState.valueIndices.size()))
        {
            break;
        }
        const std::vector<bool> holes = mSource->holes();
        const vtkIdType n = lut->GetNumberOfTableValues();
        for (int idx : std::next(mState.valueIndices.begin(), row - 1)->second)
        {
            lut->SetTableValue(idx, rgba);
            // Holes after a member repeat its colour, so they have to follow the change. For a
            // class at 2 and 6 with holes at 3 and 4, entries 2, 3, 4 and 6 are written.
            for (vtkIdType t = idx + 1; t < n && isHole(holes, t); ++t)
            {
                lut->SetTableValue(t, rgba);
            }
        }
        break;
    }
    case NMLayer::NM_LEGEND_SINGLESYMBOL:
    {
        if (lut == nullptr)
        {
            break;
        }
        const vtkIdType n = lut->GetNumberOfTableValues();
        if (!mSource->isImage())
        {
            for (vtkIdType t = 0; t < n; ++t)
            {
                lut->SetTableValue(t, rgba);
            }
            break;
        }
        // entry 0 and entries 1 .. n - 1 form the two groups; row 1 sets the nodata group
        const bool firstGroup = (row == 1) != nodataAtUpperEnd();
        for (vtkIdType t = firstGroup ? 0 : 1; t < (firstGroup ? 1 : n); ++t)
        {
            lut->SetTableValue(t, rgba);
        }
        break;
    }
    case NMLayer::NM_LEGEND_CLRTAB:
        if (lut != nullptr)
        {
            lut->SetTableValue(row - 1, rgba);
        }
        break;
    case NMLayer::NM_LEGEND_RAMP:
        if (row == 1)
        {
            mState.upperMargin.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        else if (row == 3)
        {
            mState.lowerMargin.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
        }
        // Only the stored margin colours have changed here. The table was built with the old ones,
        // so it takes mapValueRamp() to bring the new ones into it.
        return RampChanged;
    default:
        break;
    }
    return ColoursChanged;
}

QIcon NMLayerLegend::icon(int row) const
{
    if (mState.type == NMLayer::NM_LEGEND_RAMP && row == 2)
    {
        return rampIcon();
    }
    // Starts out transparent, since colour() may leave the values untouched.
    double rgba[4] = {0, 0, 0, 0};
    colour(row, rgba);
    QColor clr;
    clr.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
    QPixmap pix(32, 32);
    const QColor outline = mSource->outline();
    if (outline.isValid())
    {
        pix.fill(outline);
        QPainter painter(&pix);
        // Source mode replaces the pixels instead of blending, so a translucent colour does not
        // let the outline's fill show through. The inset of one pixel leaves the outline as a
        // border.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(1, 1, 30, 30, clr);
    }
    else
    {
        pix.fill(clr);
    }
    return QIcon(pix);
}

// Paints a ramp as a gradient over the current bounds. The current ramp reuses the existing colour
// function, including its inversion; any other ramp is built for this picture and is not inverted.
QPixmap NMLayerLegend::rampPix(int width, int height, bool topDown, NMLayer::NMColourRamp ramp) const
{
    QPixmap pix(width, height);
    // Position 0, the lower bound, lies at the bottom of an upright picture and at the right of a
    // level one. The coordinates are fractions of the painted area, so they hold for any size.
    QLinearGradient gradient = topDown ? QLinearGradient(0.5, 1, 0.5, 0) : QLinearGradient(1, 0.5, 0, 0.5);
    gradient.setCoordinateMode(QGradient::ObjectBoundingMode);

    const double lower = mState.lower;
    const double upper = mState.upper;
    vtkSmartPointer<vtkColorTransferFunction> func = mState.colourFunction;
    if (ramp != NMLayer::NM_RAMP_CURRENT || func == nullptr)
    {
        func = nmlegend::colourRamp(ramp == NMLayer::NM_RAMP_CURRENT ? mState.ramp : ramp, {lower, upper}, {}, false);
    }
    const double range = upper - lower;
    const double d = range / 255.0;
    double rgb[3];
    for (int i = 0; i < nmlegend::RampColours; ++i)
    {
        // The range cancels out, leaving i / 255. For 0 to 510 and i = 51 the colour is taken at
        // 102 and placed at 0.2.
        const double p = std::abs(i * d / range);
        // equal or unbounded limits give no position to place a colour at
        if (!std::isfinite(p) || p > 1)
        {
            continue;
        }
        func->GetColor(lower + i * d, rgb);
        gradient.setColorAt(p, QColor::fromRgbF(rgb[0], rgb[1], rgb[2]));
    }
    QPainter painter(&pix);
    painter.fillRect(0, 0, width, height, QBrush(gradient));
    return pix;
}

// Upright, with the upper bound on top, to match the order of the margin rows above and below it.
QIcon NMLayerLegend::rampIcon() const
{
    return QIcon(rampPix(18, 60, true, NMLayer::NM_RAMP_CURRENT));
}
