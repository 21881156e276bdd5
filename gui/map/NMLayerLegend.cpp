#include "NMLayerLegend.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "vtkColorTransferFunction.h"
#include "vtkDelimitedTextReader.h"
#include "vtkDiscretizableColorTransferFunction.h"
#include "vtkShortArray.h"
#include "vtkStringArray.h"
#include "vtkTable.h"

#include "NMVtkLookupTable.h"
#include "NMvtkDelimitedTextWriter.h"

namespace nmlegend
{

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
        const double d = std::abs(e - s) / 7.0;
        const double k = invert ? -1 : 1;
        for (int i = 0; i < 8; ++i)
        {
            func->AddRGBPoint(s + i * d * k, colours[i][0] / 255.0, colours[i][1] / 255.0, colours[i][2] / 255.0);
        }
        break;
    }
    case NMLayer::NM_RAMP_MANUAL:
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
    func->Build();
    return func;
}

vtkSmartPointer<NMVtkLookupTable> rampTable(vtkColorTransferFunction* ramp, double lower, double upper,
                                            const QColor& below, const QColor& above, bool log10)
{
    auto lut = vtkSmartPointer<NMVtkLookupTable>::New();
    lut->SetNumberOfTableValues(RampColours);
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

double rampNodata(double requested, double lower, double upper, double current)
{
    if (requested < lower || requested > upper || std::isnan(requested))
    {
        return requested;
    }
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
        if (r == 0)
        {
            defaultColour = rgba;
        }
        // a later row of the same category wins
        colours.insert(QString::fromStdString(category->GetVariantValue(r).ToString()), rgba);
    }
    return true;
}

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
        channels[k]->SetValue(0, 255);
        table->AddColumn(channels[k]);
    }
    category->SetValue(0, "");

    vtkIdType row = 1;
    for (const auto& entry : indices)
    {
        category->SetValue(row, entry.first.toStdString());
        const double value = entry.second.isEmpty() ? 0 : entry.second.first();
        double rgba[4];
        lut->GetColor(value, rgba);
        rgba[3] = lut->GetOpacity(value);
        for (int k = 0; k < 4; ++k)
        {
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

UniqueValues::UniqueValues(vtkIdType features, bool indexMapped, Indices& indices)
    : mTable(vtkSmartPointer<NMVtkLookupTable>::New()), mFeatures(features), mIndexMapped(indexMapped),
      mIndices(indices)
{
    mTable->SetNumberOfTableValues(std::max<vtkIdType>(features, 1));
    mIndices.clear();
}

void UniqueValues::addHole(vtkIdType pos)
{
    double rgba[4] = {0, 0, 0, 1};
    if (pos > 0)
    {
        mTable->GetTableValue(pos - 1, rgba);
    }
    mTable->SetTableValue(pos, rgba[0], rgba[1], rgba[2], 1);
}

void UniqueValues::add(vtkIdType pos, const QString& key, double recorded)
{
    const std::string hashKey = key.toStdString();
    const auto found = mSeen.find(hashKey);
    if (found == mSeen.end())
    {
        const double rgba[4] = {std::rand() / 2147483647.0, std::rand() / 2147483647.0, std::rand() / 2147483647.0, 1};
        set(pos, recorded, rgba);
        mSeen.emplace(hashKey, mIndices.emplace(key, QVector<int>{static_cast<int>(pos)}).first);
        return;
    }
    double rgba[4];
    mTable->GetTableValue(found->second->second.first(), rgba);
    set(pos, recorded, rgba);
    found->second->second.append(static_cast<int>(pos));
}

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
