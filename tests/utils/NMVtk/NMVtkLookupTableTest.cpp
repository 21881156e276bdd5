/*
 * Checks NMVtkLookupTable by mapping values to colour bytes and comparing them with the table's
 * own entries or with a plain vtkLookupTable. exactTable builds a table whose recorded pairs tie a
 * value to an entry, makeTable builds one looked up by range, and mapArray and mapValue run the
 * actual mapping. With index mapping on and indexed lookup off, a value equal to a pair's takes
 * that pair's entry whatever the range, and an unmatched one takes the NaN colour. With indexed
 * lookup on, annotations decide; with index mapping off, the bytes must match VTK's.
 */
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "NMVtkLookupTable.h"
#include "NMVtkTestSupport.h"
#include "vtkBitArray.h"
#include "vtkDataArray.h"
#include "vtkDoubleArray.h"
#include "vtkSetGet.h"
#include "vtkSmartPointer.h"
#include "vtkStdString.h"
#include "vtkVariant.h"

namespace
{
using Rgba = std::array<unsigned char, 4>;

/*! Entry i of an n-entry table: a colour of its own, partly transparent. */
std::array<double, 4> entryColour(int i)
{
    // Red grows with i, so entries never repeat, and alpha stays between 0.2 and 0.6, so a skipped
    // blend shows. Components stay within 0 to 1 up to i = 9; the largest table here has 7
    // entries.
    return {0.1 * (i + 1), 0.05 * (i % 7), 1.0 - 0.08 * i, 0.2 + 0.1 * (i % 5)};
}

template <class TTable>
vtkSmartPointer<TTable> makeTable(int n, double lo, double hi)
{
    auto lut = vtkSmartPointer<TTable>::New();
    lut->SetNumberOfTableValues(n);
    for (int i = 0; i < n; ++i)
    {
        lut->SetTableValue(i, entryColour(i).data());
    }
    lut->SetTableRange(lo, hi);
    return lut;
}

/*! A table with the layer's calling order: size, pairs, indexed lookup off, mapping on. */
vtkSmartPointer<NMVtkLookupTable> exactTable(int n, const std::vector<std::pair<double, int>>& pairs, double lo,
                                             double hi)
{
    auto lut = vtkSmartPointer<NMVtkLookupTable>::New();
    lut->SetNumberOfTableValues(n);
    for (const auto& [value, index] : pairs)
    {
        const std::array<double, 4> c = entryColour(index);
        // Records the pair and also writes the colour into entry index, so no separate
        // SetTableValue is needed.
        lut->SetMappedTableValue(index, value, c[0], c[1], c[2], c[3]);
    }
    lut->IndexedLookupOff();
    lut->SetUseIndexMapping(true);
    lut->SetNumberOfColors(n);
    lut->SetTableRange(lo, hi);
    return lut;
}

std::vector<unsigned char> mapArray(vtkScalarsToColors* lut, vtkDataArray* values, int format)
{
    // The format constants equal the bytes per output pixel, from VTK_LUMINANCE at 1 to VTK_RGBA
    // at 4, so format sizes the buffer too.
    std::vector<unsigned char> out(static_cast<std::size_t>(values->GetNumberOfTuples()) * format);
    lut->MapScalarsThroughTable2(values->GetVoidPointer(0), out.data(), values->GetDataType(),
                                 static_cast<int>(values->GetNumberOfTuples()), 1, format);
    return out;
}

Rgba mapValue(vtkScalarsToColors* lut, double value, int type)
{
    // CreateDataArray returns an owned reference, which TakeSmartPointer adopts without adding
    // another. InsertNextTuple1 converts the value to the array's type: 0.1 stored as a float is
    // no longer the double 0.1.
    auto values = vtk::TakeSmartPointer(vtkDataArray::CreateDataArray(type));
    values->InsertNextTuple1(value);
    const std::vector<unsigned char> out = mapArray(lut, values, VTK_RGBA);
    return {out[0], out[1], out[2], out[3]};
}

Rgba entryBytes(vtkLookupTable* lut, vtkIdType i)
{
    const unsigned char* p = lut->GetPointer(i);
    return {p[0], p[1], p[2], p[3]};
}

Rgba nanBytes(vtkLookupTable* lut)
{
    const unsigned char* p = lut->GetNanColorAsUnsignedChars();
    return {p[0], p[1], p[2], p[3]};
}

struct PairCase
{
    const char* name;
    std::vector<std::pair<double, int>> pairs;
    double range[2];
    double value;
    int type;
    int entry; // -1: the NaN colour
    bool logScale = false;
};

void PrintTo(const PairCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMVtkLookupTablePairs : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(NMVtkLookupTablePairs, ExactValuesTakeTheirRecordedEntry)
{
    const PairCase& c = GetParam();
    auto lut = exactTable(6, c.pairs, c.range[0], c.range[1]);
    // With both range colours on, a lookup that went by the range would show up: 12 in a table set
    // to 100 to 200 would take the below-range colour instead of entry 1.
    lut->UseBelowRangeColorOn();
    lut->UseAboveRangeColorOn();
    if (c.logScale)
    {
        // On a log scale the logarithm is compared with the pairs, not the value: 100 becomes 2,
        // which matches the pair {2.0, 1}.
        lut->SetScaleToLog10();
    }
    const Rgba expected = c.entry < 0 ? nanBytes(lut) : entryBytes(lut, c.entry);
    EXPECT_EQ(expected, mapValue(lut, c.value, c.type));
}

// The values are not sorted by entry, so an entry chosen by rank would be wrong: 3, the smallest,
// belongs to entry 2.
const std::vector<std::pair<double, int>> legend{{7.0, 0}, {12.0, 1}, {3.0, 2}};
// NaN equals nothing, itself included, so it can match no pair.
const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Pairs, NMVtkLookupTablePairs,
    ::testing::Values(PairCase{"InsideTheRange", legend, {0, 20}, 12.0, VTK_DOUBLE, 1},
                      PairCase{"RangeBelowTheValue", legend, {0, 1}, 12.0, VTK_DOUBLE, 1},
                      PairCase{"RangeAboveTheValue", legend, {100, 200}, 12.0, VTK_DOUBLE, 1},
                      PairCase{"NegativeRange", legend, {-50, -40}, 3.0, VTK_DOUBLE, 2},
                      PairCase{"IntegerInput", legend, {0, 1}, 7.0, VTK_INT, 0},
                      PairCase{"UnsignedCharInput", legend, {0, 1}, 3.0, VTK_UNSIGNED_CHAR, 2},
                      PairCase{"LongLongInput", legend, {0, 1}, 12.0, VTK_LONG_LONG, 1},
                      PairCase{"FirstPairOfAValueWins", {{4.0, 5}, {4.0, 2}}, {0, 10}, 4.0, VTK_DOUBLE, 5},
                      PairCase{"UnmatchedValue", legend, {0, 20}, 8.0, VTK_DOUBLE, -1},
                      PairCase{"NaN", legend, {0, 20}, nan, VTK_DOUBLE, -1},
                      PairCase{"FloatAgainstDouble", {{0.1, 3}}, {0, 1}, 0.1, VTK_FLOAT, -1},
                      PairCase{"DoubleAgainstDouble", {{0.1, 3}}, {0, 1}, 0.1, VTK_DOUBLE, 3},
                      PairCase{"NoPairsAtAll", {}, {0, 20}, 7.0, VTK_DOUBLE, -1},
                      PairCase{"FarAboveTheRange", {{1e6, 4}}, {0, 10}, 1e6, VTK_DOUBLE, 4},
                      PairCase{"FarBelowTheRange", {{-1e6, 4}}, {0, 10}, -1e6, VTK_DOUBLE, 4},
                      PairCase{"LogScaleLooksUpTheLogarithm", {{2.0, 1}}, {1, 1000}, 100.0, VTK_DOUBLE, 1, true}),
    [](const ::testing::TestParamInfo<PairCase>& info) { return std::string(info.param.name); });

// One legend row: VTK keeps two colours over one value, and the NaN colour must still come
// from the table's own storage (run the suite under AddressSanitizer to see reads past it).
TEST(NMVtkLookupTable, OneRowLegendNeverReadsPastTheTable)
{
    auto lut = exactTable(1, {{5.0, 0}}, 0, 1);
    // VTK holds the colour count at 2 or more, so here it exceeds the single stored entry and
    // cannot serve as the table's size.
    ASSERT_EQ(2, lut->GetNumberOfColors());
    EXPECT_EQ(entryBytes(lut, 0), mapValue(lut, 5.0, VTK_DOUBLE));
    EXPECT_EQ(nanBytes(lut), mapValue(lut, 6.0, VTK_DOUBLE));
}

TEST(NMVtkLookupTable, IndexedLookupLetsAnnotationsDecide)
{
    // Below, 12 becomes annotation 0 and 3 becomes annotation 1, while the pairs tie them to
    // entries 1 and 2, so the two ways of lookup give different answers.
    auto lut = exactTable(6, legend, 0, 20);
    lut->SetAnnotation(vtkVariant(12.0), "twelve");
    lut->SetAnnotation(vtkVariant(3.0), "three");
    lut->IndexedLookupOn();
    // annotation k takes entry k, whatever the pairs say
    EXPECT_EQ(entryBytes(lut, 0), mapValue(lut, 12.0, VTK_DOUBLE));
    EXPECT_EQ(entryBytes(lut, 1), mapValue(lut, 3.0, VTK_DOUBLE));
}

TEST(NMVtkLookupTable, StringsWithoutIndexedLookupAreRefused)
{
    NMVtkMessageCapture messages;
    auto lut = exactTable(6, legend, 0, 20);
    vtkStdString text[1] = {"12"};
    // Prefilled so that a write by the refused call is noticed.
    std::vector<unsigned char> out(4, 77);
    lut->MapScalarsThroughTable2(text, out.data(), VTK_STRING, 1, 1, VTK_RGBA);
    EXPECT_EQ(1, messages->count("MapScalarsThroughTable2: Unknown input ScalarType"));
    EXPECT_EQ(std::vector<unsigned char>(4, 77), out) << "the output stays untouched";
}

// Entries found through the pairs are written in every output format, with alpha blended, as
// VTK writes the same entries found through the range.
TEST(NMVtkLookupTable, PairsWriteEveryOutputFormatAsVtk)
{
    std::vector<std::pair<double, int>> centres;
    vtkNew<vtkDoubleArray> values;
    for (int i = 0; i < 6; ++i)
    {
        // Six entries over 0 to 6 are one unit wide, so 2.5 is the middle of entry 2, and pair and
        // range agree.
        centres.emplace_back(i + 0.5, i);
        values->InsertNextValue(i + 0.5);
    }
    for (const double alpha : {1.0, 0.5})
    {
        auto exact = exactTable(6, centres, 0, 6);
        auto stock = makeTable<vtkLookupTable>(6, 0, 6);
        exact->SetAlpha(alpha);
        stock->SetAlpha(alpha);
        for (const int format : {VTK_RGBA, VTK_RGB, VTK_LUMINANCE_ALPHA, VTK_LUMINANCE})
        {
            EXPECT_EQ(mapArray(stock, values, format), mapArray(exact, values, format))
                << "format " << format << ", alpha " << alpha;
        }
    }
}

// With index mapping off the table is VTK's, byte for byte, for every input type, scale,
// output format and alpha.
class NMVtkLookupTableAsVtk : public ::testing::TestWithParam<int>
{
};

TEST_P(NMVtkLookupTableAsVtk, SameBytesWithIndexMappingOff)
{
    const int type = GetParam();
    auto values = vtk::TakeSmartPointer(vtkDataArray::CreateDataArray(type));
    // The table range is 1 to 15, so the values fall below, inside and above it; a bit array can
    // hold just 0 and 1.
    for (int v = 0; v <= 20; ++v)
    {
        values->InsertNextTuple1(type == VTK_BIT ? v % 2 : v);
    }
    for (const bool logScale : {false, true})
    {
        for (const double alpha : {1.0, 0.4})
        {
            // Seven entries over 1 to 15 are 2 wide: on the linear scale 9 lands on (9 - 1) / 2 =
            // 4 by range but on 2 by the pair below, so a pair still in use would change the
            // bytes.
            auto exact = makeTable<NMVtkLookupTable>(7, 1, 15);
            auto stock = makeTable<vtkLookupTable>(7, 1, 15);
            exact->SetMappedTableValue(2, 9.0, 1, 1, 1, 1); // a pair that must play no part
            // Keeps entry 2 alike in both tables, as the pair's colour was written there.
            stock->SetTableValue(2, 1, 1, 1, 1);
            for (vtkLookupTable* lut : {static_cast<vtkLookupTable*>(exact), stock.GetPointer()})
            {
                lut->SetScale(logScale ? VTK_SCALE_LOG10 : VTK_SCALE_LINEAR);
                lut->SetAlpha(alpha);
                lut->UseBelowRangeColorOn();
                lut->UseAboveRangeColorOn();
            }
            for (const int format : {VTK_RGBA, VTK_RGB, VTK_LUMINANCE_ALPHA, VTK_LUMINANCE})
            {
                EXPECT_EQ(mapArray(stock, values, format), mapArray(exact, values, format))
                    << "log " << logScale << ", alpha " << alpha << ", format " << format;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(InputTypes, NMVtkLookupTableAsVtk,
                         ::testing::Values(VTK_BIT, VTK_CHAR, VTK_SIGNED_CHAR, VTK_UNSIGNED_CHAR, VTK_SHORT,
                                           VTK_UNSIGNED_SHORT, VTK_INT, VTK_UNSIGNED_INT, VTK_LONG, VTK_UNSIGNED_LONG,
                                           VTK_LONG_LONG, VTK_UNSIGNED_LONG_LONG, VTK_ID_TYPE, VTK_FLOAT, VTK_DOUBLE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             std::string name = vtkImageScalarTypeNameMacro(info.param);
                             for (char& ch : name)
                             {
                                 // Test names may hold only letters, digits and underscores, while
                                 // type names such as unsigned char contain spaces.
                                 ch = ch == ' ' ? '_' : ch;
                             }
                             return name;
                         });
}
