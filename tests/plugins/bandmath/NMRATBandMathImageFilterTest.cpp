/*
 * Runs the band-math filter on small images whose results can be worked out by hand, by a separate
 * parser or by NumPy, and compares pixels, counters, log events and error texts. A test sets
 * expression, inputs and, where needed, column tables, calls Update and reads the outputs back as
 * doubles in row order. Much of the set-up depends on order: input 0 starts a new set of inputs,
 * and attaching a table can change the cache flag. The table tests share a fixture that writes a
 * small SQLite database into the test's folder and feeds pixel values as row ids.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"
#include "nmGDALTestSupport.h"
#include "nmLogCollector.h"
#include "otbRAMTable.h"
#include "otbRATBandMathImageFilter.txx"
#include "otbSQLiteTable.h"

namespace
{
using FloatImage = otb::Image<float, 2>;
using FloatFilter = otb::RATBandMathImageFilter<FloatImage>;

// Values are given row by row, so the pixel at (x, y) is values[y * w + x]; pixelsOf gives results
// back in the same order.
FloatImage::Pointer floatImage(unsigned long w, unsigned long h, const std::vector<double>& values)
{
    return nmtest::makeImage2D<FloatImage>(w, h, values);
}

/** A database in the test's folder with the table "lu" (row ids 1 to 4): landuse (text), code
 *  (integer) and share (real). */
class NMBandMathTables : public nmtest::NMGDALTest
{
protected:
    // May be called repeatedly within one test, as run() does on each call. IF NOT EXISTS and OR
    // IGNORE leave a table and rows that are already there untouched, so a row changed by a test
    // in between keeps its change.
    otb::SQLiteTable::Pointer landUseTable()
    {
        const std::string file = path("lu.ovd");
        nmtest::execSql(file, "CREATE TABLE IF NOT EXISTS lu (rowidx INTEGER PRIMARY KEY, landuse TEXT, code "
                              "INTEGER, share REAL); INSERT OR IGNORE INTO lu VALUES (1, 'water', 10, 0.5), (2, '12ha', 20, 1.5),"
                              "(3, 'forest', 30, 2.5), (4, 'crop land', 40, 3.5);");
        otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
        table->SetUseSharedCache(false);
        // The SQL above has already made the table, so the call must report that it read an
        // existing one; any other result means the fixture is not looking at the four rows.
        EXPECT_EQ(table->CreateTable(file, ""), otb::SQLiteTable::ATCREATE_READ) << table->getLastLogMsg();
        return table;
    }

    /** Band math on \a values (2 x 2) named lu with the land-use table's \a columns. */
    std::vector<double> run(const std::string& expression, const std::vector<double>& values,
                            const std::vector<std::string>& columns, bool cache, unsigned int threads = 1)
    {
        FloatFilter::Pointer f = FloatFilter::New();
        f->SetNumberOfThreads(threads);
        f->SetExpression(expression);
        // The flag goes in before the table because attaching a table may switch it off again, as
        // the test with the in-memory table shows.
        f->SetUseTableColumnCache(cache);
        f->SetNthAttributeTable(0, landUseTable().GetPointer(), columns);
        // The input's name becomes the prefix of its column variables: column code of input lu is
        // written lu__code in an expression.
        f->SetNthInputName(0, "lu");
        f->SetNthInput(0, floatImage(2, 2, values));
        f->Update();
        return nmtest::pixelsOf(f->GetOutput());
    }
};

// ------------------------------------------------------------------ names and outputs

TEST(NMRATBandMathImageFilter, InputsAreNamedByPositionUntilARunUsesTheirNames)
{
    FloatFilter::Pointer f = FloatFilter::New();
    for (unsigned int i = 0; i < 3; ++i)
    {
        f->SetNthInput(i, floatImage(2, 1, {1, 2}));
    }
    EXPECT_EQ(f->GetNthInputName(0), "b1");
    EXPECT_EQ(f->GetNthInputName(2), "b3");
    // The coordinate variables follow directly after the inputs in the list of names, so with
    // three inputs index 3 is already idxX.
    EXPECT_EQ(f->GetNthInputName(3), "idxX");
    f->SetNthInputName(1, "dem");
    // A name given by the caller is kept aside until a run. Until then the getter still answers
    // with the positional name, although the expression set next may already use dem.
    EXPECT_EQ(f->GetNthInputName(1), "b2");
    f->SetExpression("b1 + dem + b3");
    f->Update();
    EXPECT_EQ(f->GetNthInputName(1), "dem");
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()), (std::vector<double>{3, 6}));

    // Setting input 0 starts afresh: the other two inputs and the name dem are gone, and the
    // coordinate names move up to index 1. Callers therefore have to set input 0 first and the
    // others after it.
    f->SetNthInput(0, floatImage(2, 1, {1, 2}));
    EXPECT_EQ(f->GetNumberOfIndexedInputs(), 1u);
    const char* names[] = {"b1", "idxX", "idxY", "idxPhyX", "idxPhyY"};
    for (unsigned int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(f->GetNthInputName(i), names[i]);
    }
    // An index behind the last coordinate name gives an empty string rather than an error.
    EXPECT_EQ(f->GetNthInputName(5), "");
}

TEST(NMRATBandMathImageFilter, EachSubExpressionFillsItsOutput)
{
    FloatFilter::Pointer f = FloatFilter::New();
    f->SetNbExpr(3);
    // Asking for fewer outputs than there are changes nothing: after 3 and then 1, the filter
    // still has three outputs and reports three expressions.
    f->SetNbExpr(1);
    EXPECT_EQ(f->GetNumberOfIndexedOutputs(), 3u);
    EXPECT_EQ(f->GetNbExpr(), 3);

    FloatFilter::Pointer two = FloatFilter::New();
    two->SetOutputNames({"double", "sum"});
    two->SetExpression("b1 * 2, min(b1, b2) + b2");
    two->SetNbExpr(2);
    two->SetNthInput(0, floatImage(3, 1, {1, 2, 3}));
    two->SetNthInput(1, floatImage(3, 1, {10, 1, 5}));
    two->Update();
    EXPECT_EQ(nmtest::pixelsOf(two->GetOutput(0)), (std::vector<double>{2, 4, 6}));
    // The comma inside min separates arguments, not results. The second output is min(1, 10) + 10
    // = 11, min(2, 1) + 1 = 2 and min(3, 5) + 5 = 8.
    EXPECT_EQ(nmtest::pixelsOf(two->GetOutput(1)), (std::vector<double>{11, 2, 8}));
    EXPECT_EQ(two->GetOutputByName("sum"), two->GetOutput(1));
    // Output names are matched with their case; an unknown name gives a null pointer.
    EXPECT_EQ(two->GetOutputByName("Sum"), nullptr);
    EXPECT_EQ(two->GetNbExpr(), 2);
}

// the process counts every comma, so min(b1, b2) asks for two outputs: the one without a result
// of its own holds 0, and a warning says so
TEST(NMRATBandMathImageFilter, OutputsBeyondTheResultsHoldZero)
{
    FloatFilter::Pointer f = FloatFilter::New();
    f->SetExpression("min(b1, 2) * 3");
    f->SetNbExpr(2);
    f->SetNthInput(0, floatImage(2, 1, {1, 5}));
    nmtest::LogCollector log(f);
    f->Update();
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput(0)), (std::vector<double>{3, 6}));
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput(1)), (std::vector<double>{0, 0}));
    // The run replaces the requested number by the number of results the parser found, so the
    // getter drops from 2 to 1 while the second output still exists and is filled.
    EXPECT_EQ(f->GetNbExpr(), 1);
    // The warning numbers outputs from 0, so "1 to 1" is the second output alone.
    EXPECT_TRUE(log.has("The expression 'min(b1, 2) * 3' gives 1 result(s) for 2 outputs: outputs 1 to 1 hold 0!",
                        itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_EQ(log.count(itk::NMLogEvent::NM_LOG_ERROR), 0u);
}

// ------------------------------------------------------------------ coordinates

TEST(NMRATBandMathImageFilter, CoordinatesFollowTheAxesOfAFlippedImage)
{
    // as the reader delivers a north-up image: positive spacing, the second axis flipped
    FloatImage::Pointer image = floatImage(5, 4, std::vector<double>(20, 0));
    nmtest::setNorthUpGrid(image.GetPointer());

    FloatFilter::Pointer f = FloatFilter::New();
    f->SetExpression("idxX, idxY, idxPhyX, idxPhyY");
    f->SetNbExpr(4);
    f->SetNthInput(0, image);
    f->Update();
    // Pixel (3, 2) of an image five columns wide lies at 2 * 5 + 3 = 13 in row order.
    const std::size_t at = 2 * 5 + 3;
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput(0)).at(at), 3);
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput(1)).at(at), 2);
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput(2)).at(at), 130);
    // The physical position has to take the image's direction into account. Origin plus index
    // times spacing alone would walk the wrong way along the flipped second axis.
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput(3)).at(at), 480);
}

// The twelve pixels are two slices of 3 x 2. There is no variable for the third axis, so the
// second slice has to repeat the first one's values 0, 1, 2, 10, 11, 12.
TEST(NMRATBandMathImageFilter, CoordinatesOfAVolumeAreThoseWithinItsSlice)
{
    using Volume = otb::Image<short, 3>;
    Volume::SizeType size = {{3, 2, 2}};
    Volume::Pointer image = nmtest::makeImage<Volume>(size, [](const Volume::IndexType&) { return 0.0; });
    otb::RATBandMathImageFilter<Volume>::Pointer f = otb::RATBandMathImageFilter<Volume>::New();
    f->SetExpression("idxX + 10 * idxY");
    f->SetNthInput(0, image);
    f->Update();
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()), (std::vector<double>{0, 1, 2, 10, 11, 12, 0, 1, 2, 10, 11, 12}));
}

// The parameter is the expression, which goes unchanged both to the filter and to the reference
// parser.
class BandMathRuns : public ::testing::TestWithParam<const char*>
{
};

// a run of pixels along a row goes through muParser's bulk evaluation: every pixel keeps the
// bits the parser gives it alone, on rows longer than a run, with NaNs of both signs, in threads
// of several rows; several results and if-then-else stay with the pixel-by-pixel evaluation
TEST_P(BandMathRuns, GiveEveryPixelTheParsersBits)
{
    using DoubleImage = otb::Image<double, 2>;
    const unsigned long w = 600;
    const unsigned long h = 7;
    // Both images have their NaNs at the same pixels, for instance x = 13 in row 0 and x = 10 in
    // row 1, but with opposite signs. An operation on b1 and b2 there shows which operand's NaN
    // survives, which depends on the order of evaluation.
    const auto value = [](unsigned long x, unsigned long y, int image) {
        if ((x + 3 * y) % 97 == 13)
        {
            return std::copysign(std::numeric_limits<double>::quiet_NaN(), image == 0 ? 1.0 : -1.0);
        }
        return image == 0 ? static_cast<double>((x * 7 + y * 13) % 23) / 3.0 : static_cast<double>(x) * 0.37 - 3.0 * y;
    };
    otb::RATBandMathImageFilter<DoubleImage>::Pointer f = otb::RATBandMathImageFilter<DoubleImage>::New();
    f->SetNumberOfThreads(3);
    f->SetExpression(GetParam());
    for (int i = 0; i < 2; ++i)
    {
        std::vector<double> values;
        for (unsigned long y = 0; y < h; ++y)
        {
            for (unsigned long x = 0; x < w; ++x)
            {
                values.push_back(value(x, y, i));
            }
        }
        DoubleImage::Pointer image = nmtest::makeImage2D<DoubleImage>(w, h, values);
        const double origin[2] = {100.5, -7};
        // An origin away from zero keeps idxPhyX and idxPhyY different from idxX and idxY, so
        // mixing them up changes the result.
        image->SetOrigin(origin);
        f->SetNthInput(static_cast<unsigned int>(i), image);
    }
    f->Update();
    const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());

    // b1, b2, idxX, idxY, idxPhyX, idxPhyY
    double vars[6] = {};
    const char* names[6] = {"b1", "b2", "idxX", "idxY", "idxPhyX", "idxPhyY"};
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    for (int i = 0; i < 6; ++i)
    {
        // The parser is bound to the addresses in vars, not to their values. Writing the next
        // pixel into the same array is therefore enough before each Eval, and vars has to keep the
        // order of names.
        parser->DefineVar(names[i], &vars[i]);
    }
    parser->SetExpr(GetParam());
    for (unsigned long y = 0; y < h; ++y)
    {
        for (unsigned long x = 0; x < w; ++x)
        {
            const double pixel[6] = {value(x, y, 0), value(x, y, 1), static_cast<double>(x), static_cast<double>(y),
                                     100.5 + static_cast<double>(x), -7 + static_cast<double>(y)};
            std::copy(pixel, pixel + 6, vars);
            int n = 0;
            // Only the first result is compared. For the expression with two results that is b1 -
            // b2, which belongs to output 0.
            const double expected = parser->Eval(n)[0];
            const double got = out[y * w + x];
            // The bytes are compared because == would reject two equal NaNs and would accept 0 for
            // -0.
            ASSERT_EQ(std::memcmp(&got, &expected, sizeof(double)), 0) << x << "," << y << ": " << got << " " << expected;
        }
    }
}

// The term b1 != b1 holds only for NaN, and idxY + 1 keeps the division defined in row 0. The last
// two expressions are the conditional and the pair of results, which take the pixel-by-pixel
// route.
INSTANTIATE_TEST_SUITE_P(Expressions, BandMathRuns,
                         ::testing::Values("b1 * 2 + 1", "b1 * b2 + b2 * b1 - idxX / (idxY + 1) + idxPhyX - idxPhyY",
                                           "min(b1, b2) ^ 2 + sqrt(b1)", "b1 > 3 && b2 < 1 || b1 != b1",
                                           "b1 > 3 ? b1 : b2", "b1 - b2, b2 * 3"));

// ------------------------------------------------------------------ range of the pixel type

TEST(NMRATBandMathImageFilter, ResultsOutsideThePixelTypeAreClampedCountedAndReported)
{
    using ByteImage = otb::Image<unsigned char, 2>;
    using ByteFilter = otb::RATBandMathImageFilter<ByteImage>;
    ByteFilter::Pointer f = ByteFilter::New();
    f->SetNumberOfThreads(2);
    nmtest::LogCollector log(f);
    // the pixel's index picks the value: 255, 255.5, -0.2, 3.9
    f->SetExpression("idxX == 0 ? 255 : (idxX == 1 ? 255.5 : (idxX == 2 ? -0.2 : 3.9))");
    f->SetNthInput(0, nmtest::makeImage2D<ByteImage>(4, 2, std::vector<double>(8, 0)));
    f->Update();
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()), (std::vector<double>{255, 255, 0, 3, 255, 255, 0, 3}));
    // Each of the two rows has one value too large (255.5) and one too small (-0.2), so the counts
    // have to be summed over the threads. The exact limit 255 is not counted, and 3.9 is merely
    // cut to 3.
    EXPECT_EQ(f->GetOverflowCount(), 2);
    EXPECT_EQ(f->GetUnderflowCount(), 2);
    // There is one warning for the whole run, not one for each pixel or thread.
    ASSERT_EQ(log.count(itk::NMLogEvent::NM_LOG_WARN), 1u);
    EXPECT_TRUE(log.has("The Following Parsed Expression  :  idxX == 0 ? 255 : (idxX == 1 ? 255.5 : (idxX == 2 ? "
                        "-0.2 : 3.9))\nGenerated 2 Underflow(s) And 2 Overflow(s) \nThe Parsed Expression, The "
                        "Inputs And The Output Type May Be Incompatible !",
                        itk::NMLogEvent::NM_LOG_WARN));

    std::ostringstream printed;
    f->Print(printed);
    EXPECT_NE(printed.str().find("UnderflowCount: 2"), std::string::npos);

    ByteFilter::Pointer inRange = ByteFilter::New();
    nmtest::LogCollector quiet(inRange);
    inRange->SetExpression("b1 + 1");
    // 254 + 1 = 255 reaches the upper limit without passing it, so the run has to stay silent.
    inRange->SetNthInput(0, nmtest::makeImage2D<ByteImage>(2, 1, {0, 254}));
    inRange->Update();
    EXPECT_EQ(quiet.count(itk::NMLogEvent::NM_LOG_WARN), 0u);
}

// Checks the conversion to a 64-bit integer, where the limits of the type cannot all be
// represented as doubles.
TEST(NMRATBandMathImageFilter, ExtremeResultsOfWideTypesStayInTheirRange)
{
    using LongImage = otb::Image<long, 2>;
    otb::RATBandMathImageFilter<LongImage>::Pointer f = otb::RATBandMathImageFilter<LongImage>::New();
    // 2^63 passes the range test as a double but fits no long; 0/0 is no number
    f->SetExpression("idxX == 0 ? 2^63 : (idxX == 1 ? 0/0 : 0 - 2^70)");
    f->SetNthInput(0, nmtest::makeImage2D<LongImage>(3, 1, {0, 0, 0}));
    f->Update();
    // Pixels are read directly here: pixelsOf goes through double, where the largest long, 2^63 -
    // 1, is rounded to 2^63 and could not be told from its neighbours.
    const LongImage* out = f->GetOutput();
    EXPECT_EQ(out->GetPixel({{0, 0}}), std::numeric_limits<long>::max());
    EXPECT_EQ(out->GetPixel({{1, 0}}), 0);
    EXPECT_EQ(out->GetPixel({{2, 0}}), std::numeric_limits<long>::min());
    // Only 0 - 2^70 counts as an underflow; the NaN becomes 0 without being counted there.
    EXPECT_EQ(f->GetUnderflowCount(), 1);
}

// ------------------------------------------------------------------ failures

TEST(NMRATBandMathImageFilter, InputsOfAnotherSizeFailNamingTheFirstOne)
{
    FloatFilter::Pointer f = FloatFilter::New();
    f->SetExpression("b1 + b2 + b3");
    f->SetNthInput(0, floatImage(3, 2, std::vector<double>(6, 1)));
    f->SetNthInput(1, floatImage(3, 2, std::vector<double>(6, 1)));
    // This image also has six pixels, so a comparison of pixel counts would let it pass. The error
    // has to come from the single axes, and it names the first band and the one that differs,
    // counted from 1.
    f->SetNthInput(2, floatImage(2, 3, std::vector<double>(6, 1)));
    nmtest::expectFailure([&]() { f->Update(); },
                          "): Input images must have the same dimensions.\nband #1 is [3;2]\nband #3 is [2;3]");
}

// A broken expression has to be reported in three ways: as an exception for the caller of Update,
// as a line on standard error and as an error event in the log.
TEST(NMRATBandMathImageFilter, ExpressionErrorsFailTheRunWithTheParsersMessage)
{
    struct Case
    {
        const char* expression;
        const char* part;
    };
    // The first expression ends too early, the second uses a name that is neither an input nor a
    // column; for the latter the message has to contain the name.
    const Case cases[] = {{"b1 +", "Map Algebra: "}, {"nosuchname * 2", "nosuchname"}};
    for (const Case& c : cases)
    {
        FloatFilter::Pointer f = FloatFilter::New();
        f->SetNumberOfThreads(2);
        nmtest::LogCollector log(f);
        f->SetExpression(c.expression);
        f->SetNthInput(0, floatImage(2, 2, {1, 2, 3, 4}));
        ::testing::internal::CaptureStderr();
        nmtest::expectFailure([&]() { f->Update(); }, c.part);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("ERROR - Map Algebra::ThreadedGenerateData"),
                  std::string::npos);
        EXPECT_TRUE(log.has("Map Algebra: ", itk::NMLogEvent::NM_LOG_ERROR)) << c.expression;
    }
}

// ------------------------------------------------------------------ attribute tables

TEST_F(NMBandMathTables, ColumnsAreReadByThePixelsRowIdWithAndWithoutCache)
{
    for (const bool cache : {false, true})
    {
        for (const unsigned int threads : {1u, 3u})
        {
            // Row 1 gives 10 + 0.5 = 10.5 and row 4 gives 40 + 3.5 = 43.5. A requested column the
            // table lacks does no harm as long as the expression does not use it. Three threads
            // are more than the image has rows.
            EXPECT_EQ(run("lu__code + lu__share", {1, 2, 3, 4}, {"code", "share", "nosuchcolumn"}, cache, threads),
                      (std::vector<double>{10.5, 21.5, 32.5, 43.5}))
                << "cache " << cache << ", threads " << threads;
            // float pixels are cut toward zero: 2.7 reads row 2, -0.5 row 0 (which the table lacks)
            const std::vector<double> cut = run("lu__code", {2.7, -0.5, 4, 4}, {"code"}, cache, threads);
            EXPECT_EQ(cut[0], 20);
            EXPECT_EQ(cut[2], 40);
            // A row id without a row reads as 0 from the cache, but as the table's nodata value
            // without it. That value is passed through float first because the output pixel is a
            // float, which may round a large integer.
            EXPECT_EQ(cut[1], cache ? 0.0 : static_cast<double>(static_cast<float>(landUseTable()->GetIntNodata())));
        }
    }
}

// The key column can be asked for like any other column, although it is what the rows are looked
// up by.
TEST_F(NMBandMathTables, TheRowIdColumnHoldsThePixelsRowId)
{
    EXPECT_EQ(run("lu__rowidx * 100", {1, 2, 3, 4}, {"rowidx"}, true), (std::vector<double>{100, 200, 300, 400}));
}

// Each text becomes a constant holding its row id, and the text column yields the row id too. So
// lu__landuse == forest compares with 3 and holds for the pixels with value 3.
TEST_F(NMBandMathTables, TextsOfATextColumnAreConstantsOfTheirRowIds)
{
    for (const bool cache : {false, true})
    {
        EXPECT_EQ(run("lu__landuse == forest", {1, 3, 4, 3}, {"landuse"}, cache), (std::vector<double>{0, 1, 0, 1}));
        // "crop land" names the constant crop; "12ha", read as a number, names none (it would
        // refuse the set-up, being no name)
        EXPECT_EQ(run("lu__landuse == crop", {4, 3, 4, 2}, {"landuse"}, cache), (std::vector<double>{1, 0, 1, 0}));
        EXPECT_EQ(run("lu__landuse == water", {1, 2, 2, 1}, {"landuse"}, cache), (std::vector<double>{1, 0, 0, 1}));
    }
}

// The texts are turned into names when the table is set up, so one unusable text stops the run
// even though the expression compares with a plain 3 and never mentions it.
TEST_F(NMBandMathTables, ATextThatStartsWithNoNameCharacterFailsTheSetUp)
{
    // The first call creates the table so that the UPDATE finds row 3; run() opens it again
    // without restoring the old text.
    landUseTable();
    nmtest::execSql(path("lu.ovd"), "UPDATE lu SET landuse = ' forest' WHERE rowidx = 3;");
    nmtest::expectFailure([&]() { run("lu__landuse == 3", {3, 3, 3, 3}, {"landuse"}, false); }, "Map Algebra: ");
}

// Rows of this table are counted from 0 and hold 0, 1.5 and 3, so the pixels 2, 0, 1 read 3, 0 and
// 1.5.
TEST_F(NMBandMathTables, AnInMemoryTableSwitchesTheCacheOff)
{
    otb::RAMTable::Pointer table = otb::RAMTable::New();
    table->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE);
    table->AddRows(3);
    for (long long r = 0; r < 3; ++r)
    {
        table->SetValue("area", r, 1.5 * static_cast<double>(r));
    }
    FloatFilter::Pointer f = FloatFilter::New();
    f->SetNumberOfThreads(2);
    f->SetExpression("b1__area");
    f->UseTableColumnCacheOn();
    f->SetNthAttributeTable(0, table.GetPointer(), {"area"});
    // The flag is already off once the table is attached, before any run.
    EXPECT_FALSE(f->GetUseTableColumnCache());
    f->SetNthInput(0, floatImage(3, 1, {2, 0, 1}));
    f->Update();
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()), (std::vector<double>{3, 0, 1.5}));
}

// Both failures come from attaching the table, so a caller learns of them before Update.
TEST_F(NMBandMathTables, ATableNeedsColumnsAndADatabaseThatOpens)
{
    FloatFilter::Pointer f = FloatFilter::New();
    nmtest::expectFailure([&]() { f->SetNthAttributeTable(0, landUseTable().GetPointer(), {}); },
                          "No attributes/columns specified for 's raster attribute table!");

    otb::SQLiteTable::Pointer missing = otb::SQLiteTable::New();
    // SQLite does not create a file that is opened read-only, so the missing database is an error
    // instead of a new empty one.
    missing->SetOpenReadOnly(true);
    missing->SetDbFileName(path("nowhere/none.ovd"));
    nmtest::expectFailure([&]() { f->SetNthAttributeTable(0, missing.GetPointer(), {"code"}); },
                          "Failed connecting to " + path("nowhere/none.ovd") + ": SQLite3 ERROR #");
}

// ------------------------------------------------------------------ against NumPy

/** Three bands of a GeoTIFF written by GDAL, read back band by band, computed by the filter and
 *  by NumPy from the same values. */
TEST_F(NMBandMathTables, MultiBandImageAgreesWithNumPy)
{
    // Unequal side lengths make a swap of rows and columns visible, and 47 rows do not divide
    // evenly among four threads.
    const int cols = 61;
    const int rows = 47;
    {
        // The inner block closes the dataset, which writes it out completely before the file is
        // opened again below.
        nmtest::DatasetPtr ds = nmtest::create(path("bands.tif"), "GTiff", cols, rows, 3, GDT_Float32);
        for (int b = 1; b <= 3; ++b)
        {
            std::vector<double> v;
            for (int i = 0; i < cols * rows; ++i)
            {
                // The values run from -3 to just below 14, so b3 takes both signs and both
                // branches of the conditional are used.
                v.push_back(std::fmod(0.37 * i * b + 1.25 * b, 17.0) - 3.0);
            }
            nmtest::fill(ds.get(), b, v);
        }
    }
    nmtest::DatasetPtr ds = nmtest::open(path("bands.tif"));
    FloatFilter::Pointer f = FloatFilter::New();
    f->SetNumberOfThreads(4);
    f->SetExpression("b1 * 2 + b2, b3 > 0 ? sqrt(b3) : b1 - b2 * b3, min(b1, b2, b3) + idxX * idxY");
    // The number of results is given by hand. Counting commas would give five, because min(b1, b2,
    // b3) contains two more.
    f->SetNbExpr(3);
    for (int b = 1; b <= 3; ++b)
    {
        const std::vector<double> band = nmtest::pixels(ds.get(), b);
        f->SetNthInput(static_cast<unsigned int>(b - 1), floatImage(cols, rows, band));
        // The raw 8-byte doubles match the default type of np.fromfile. The temporary stream
        // closes at the end of the statement, so the file is complete before Python reads it.
        std::ofstream(path("b" + std::to_string(b) + ".bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(band.data()), static_cast<std::streamsize>(band.size() * 8));
    }
    f->Update();

    std::ostringstream script;
    script << "import numpy as np\n";
    for (int b = 1; b <= 3; ++b)
    {
        // The step through float32 gives NumPy the filter's float pixels, and the return to
        // float64 lets it calculate in double as the parser does.
        script << "b" << b << " = np.fromfile('" << path("b" + std::to_string(b) + ".bin") << "').reshape(" << rows
               << ", " << cols << ").astype(np.float32).astype(np.float64)\n";
    }
    // np.indices returns the row index first, hence y before x. np.where works out both branches
    // for every pixel, so the root is taken of the absolute value; where b3 is not positive that
    // result is discarded.
    script << "y, x = np.indices(b1.shape)\n"
           << "with np.errstate(invalid='ignore'):\n"
           << "    r = [b1 * 2 + b2, np.where(b3 > 0, np.sqrt(np.abs(b3)), b1 - b2 * b3),"
              " np.minimum(np.minimum(b1, b2), b3) + x * y]\n"
           << "np.stack(r).astype(np.float32).astype(np.float64).tofile('" << path("numpy.bin") << "')\n";
    std::ofstream(path("bandmath.py")) << script.str();
    // Stops the test here if the script fails, since the result file might then be absent and the
    // comparison would run against zeros.
    ASSERT_EQ(std::system((std::string(NM_PYTHON) + " '" + path("bandmath.py") + "'").c_str()), 0);
    std::vector<double> expected(static_cast<std::size_t>(3 * cols * rows));
    std::ifstream(path("numpy.bin"), std::ios::binary)
        .read(reinterpret_cast<char*>(expected.data()), static_cast<std::streamsize>(expected.size() * 8));

    for (unsigned int r = 0; r < 3; ++r)
    {
        const std::vector<double> got = nmtest::pixelsOf(f->GetOutput(r));
        ASSERT_EQ(got.size(), static_cast<std::size_t>(cols * rows));
        for (std::size_t i = 0; i < got.size(); ++i)
        {
            // The three result planes follow one another in the file, 61 * 47 = 2867 values each.
            // Exact equality is expected because both sides calculate in double and round to float
            // once at the end.
            ASSERT_EQ(got[i], expected[r * got.size() + i]) << "output " << r << ", pixel " << i;
        }
    }
}

} // namespace
