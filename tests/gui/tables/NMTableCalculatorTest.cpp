// The field calculator's language, its runs into numeric and text columns, selection mode,
// the row filter and raw-to-source list, progress, cancel and failures, on small tables in
// memory behind the attribute table item model.
#include <cmath>
#include <vector>

#include <QRegularExpression>

#include "NMAttrTableTestSupport.h"
#include "NMCalcTestSupport.h"
#include "NMSelectableSortFilterProxyModel.h"

using nmattrtest::NMLogCollector;
using nmcalctest::errorOf;
using nmcalctest::NMCalcSqlTest;
using nmcalctest::NMCalcTest;
using nmcalctest::rangesOf;
using nmcalctest::repeated;
using nmcalctest::sequence;
using otb::AttributeTable;

namespace
{

using Ranges = std::vector<std::pair<int, int>>;

/*! The message of the parser error that \a use raises on a new parser. */
template <class TUse>
std::string parserError(TUse use)
{
    // A new parser for each call keeps variables and expressions of one check out of the next.
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    try
    {
        use(*parser);
    }
    catch (const mu::ParserError& e)
    {
        return e.GetMsg();
    }
    // An empty text means that nothing was raised. Callers check for it first, because an empty
    // expected message would make their comparison meaningless.
    return std::string();
}

// The values serve as column indexes of the model, so they must follow the order in which the
// fixture's SetUp lists its columns.
enum LanguageColumn
{
    ID = 0,
    X,
    RAINFALL,
    NAME,
    CODE,
    LABEL,
    OUT_D,
    OUT_S,
    OUT_I
};

/*! Six rows whose texts vary in case, accents, padding and words, and a number column named
 *  with an "in" inside. */
class NMCalcLanguageTest : public NMCalcTest
{
protected:
    void SetUp() override
    {
        // The output columns start with -1 or "-", so a cell that a run did not write can be told
        // from one that it did. The ids are 0 to 5, the same as the row numbers.
        open({{"id", AttributeTable::ATTYPE_INT, sequence(6)},
              {"x", AttributeTable::ATTYPE_DOUBLE, {5.0, 1.5, 0.25, 4.0, 3.0, -2.0}},
              {"rainfall", AttributeTable::ATTYPE_DOUBLE, {9.0, 1.0, 16.0, 4.0, 0.25, 25.0}},
              {"name", AttributeTable::ATTYPE_STRING, {"oak", "Oak", "birch", "oak", "ash", "\xc3\xa9lm"}},
              {"code", AttributeTable::ATTYPE_STRING, {"b", "AB", "ab cd", "x", "b x", ""}},
              {"label", AttributeTable::ATTYPE_STRING, {"North", "south", "Northeast", "east", "  north  ", "West"}},
              {"out_d", AttributeTable::ATTYPE_DOUBLE, repeated(6, -1.0)},
              {"out_s", AttributeTable::ATTYPE_STRING, repeated(6, "-")},
              {"out_i", AttributeTable::ATTYPE_INT, repeated(6, -1)}});
    }

    /*! The rows that \a function selects, with the count checked against them. */
    std::vector<int> select(const QString& function)
    {
        // Selection mode runs without a result column, so the table stays as it was and many
        // functions can be tried on the same rows.
        NMTableCalculator calc(mModel.get());
        calc.setFunction(function);
        calc.setSelectionMode(true);
        EXPECT_TRUE(calc.calculate());
        std::vector<int> rows;
        for (const auto& r : rangesOf(*calc.getSelection()))
        {
            // Both ends of a range belong to it; {3, 6} stands for four rows.
            for (int row = r.first; row <= r.second; ++row)
            {
                rows.push_back(row);
            }
        }
        EXPECT_EQ(calc.getSelectionCount(), static_cast<long>(rows.size()));
        return rows;
    }

    /*! \a function written into \a column over all rows. */
    QVariantList write(const QString& function, const QString& column)
    {
        // Cases write into the same few columns one after the other. That works because a run goes
        // over all six rows and so replaces what the previous case left there.
        NMTableCalculator calc(mModel.get());
        calc.setFunction(function);
        EXPECT_TRUE(calc.setResultColumn(column));
        EXPECT_TRUE(calc.calculate());
        return values(getColumn(column));
    }

    // The comparison respects case, unlike the calculator's own lookup, and -1 stands for a name
    // that is not found.
    int getColumn(const QString& name) const
    {
        for (int c = 0; c < mModel->columnCount(); ++c)
        {
            if (mModel->headerData(c, Qt::Horizontal).toString() == name)
            {
                return c;
            }
        }
        return -1;
    }
};

struct SelectCase
{
    const char* function;
    std::vector<int> rows;
};

TEST_F(NMCalcLanguageTest, FunctionsSelectTheRowsTheyHoldFor)
{
    // The operator !in is not the opposite of in, because both look for one word that fits. The
    // code "b x" is selected by in through b and by !in through x, while the empty code has no
    // word and is selected by neither. "Oak" is not equal to "oak" but sorts after it, so >= takes
    // it in. For the conditional, rows 0 and 3 pass x > 3 and are named oak; of the others, row 5
    // has a label starting with w.
    const SelectCase cases[] = {
        // locale-aware comparison: case counts, accents sort with their letter
        {"name == 'oak'", {0, 3}},
        {"NAME == 'oak'", {0, 3}},
        {"'oak' == name", {0, 3}},
        {"name != 'oak'", {1, 2, 4, 5}},
        {"name < 'f'", {2, 4, 5}},
        {"name >= 'oak'", {0, 1, 3}},
        // word operators ignore case; a word occurs as a substring; an empty text has no words
        {"code in 'ab cd'", {0, 1, 2, 4}},
        {"code !in 'ab cd'", {3, 4}},
        {"code contains 'B'", {0, 1, 2, 4}},
        {"label startsWith 'n'", {0, 2, 4}},
        {"label endsWith 'TH'", {0, 1, 4}},
        // numbers, found in any case and bound under the name as written
        {"x > 3", {0, 3}},
        {"X * 2 >= 8", {0, 3}},
        {"x * 2 + rainfall > 10", {0, 2, 3, 5}},
        {"sqrt(rainfall) == 3 || sqrt(rainfall) == 5", {0, 5}},
        {"min(x, rainfall) < 1", {2, 4, 5}},
        // string terms inside the parser's logic
        {"name == 'oak' && x > 4.5", {0}},
        {"(name == 'oak') || (code in 'x')", {0, 3, 4}},
        {"x > 3 ? name == 'oak' : label startsWith 'w'", {0, 3, 5}},
        {"1", {0, 1, 2, 3, 4, 5}},
        {"0", {}},
    };
    for (const SelectCase& c : cases)
    {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(select(QString::fromUtf8(c.function)), c.rows);
    }
}

struct WriteCase
{
    const char* function;
    const char* column;
    QVariantList expected;
};

TEST_F(NMCalcLanguageTest, RunsWriteNumbersIntoNumericColumnsAndTextIntoTextColumns)
{
    // The type of the result column decides what a function yields. For x = 5, "x > 3" is 1 in
    // out_d but the text "5 > 3" in out_s. A text comparison counts as 1 or 0 in arithmetic, so
    // row 0 gives 1 * 10 + 5 = 15 and row 1, whose "Oak" does not match, stays at 1.5. In a text
    // column a text comparison leaves its left operand: the row's name, or oak where the literal
    // stands first.
    const WriteCase cases[] = {
        {"x * 2 + rainfall", "out_d", {19.0, 4.0, 16.5, 12.0, 6.25, 21.0}},
        {"min(x, rainfall)", "out_d", {5.0, 1.0, 0.25, 4.0, 0.25, -2.0}},
        {"x > 3 ? rainfall : -rainfall", "out_d", {9.0, -1.0, -16.0, 4.0, -0.25, -25.0}},
        {"(name == 'oak') * 10 + x", "out_d", {15.0, 1.5, 0.25, 14.0, 3.0, -2.0}},
        {"x > 3", "out_d", {1.0, 0.0, 0.0, 1.0, 0.0, 0.0}},
        {"1 + 2", "out_d", repeated(6, 3.0)},
        {"id * 3", "out_i", {0LL, 3LL, 6LL, 9LL, 12LL, 15LL}},
        // into a text column the values are put into the function's text
        {"x > 3", "out_s", {"5 > 3", "1.5 > 3", "0.25 > 3", "4 > 3", "3 > 3", "-2 > 3"}},
        {"X * 2", "out_s", {"5 * 2", "1.5 * 2", "0.25 * 2", "4 * 2", "3 * 2", "-2 * 2"}},
        {"1 + 2", "out_s", repeated(6, "1 + 2")},
        {"name == 'oak'", "out_s", {"oak", "Oak", "birch", "oak", "ash", "\xc3\xa9lm"}},
        {"'oak' == name", "out_s", repeated(6, "oak")},
    };
    for (const WriteCase& c : cases)
    {
        SCOPED_TRACE(c.function);
        EXPECT_EQ(write(QString::fromUtf8(c.function), QString::fromUtf8(c.column)), c.expected);
    }
}

TEST_F(NMCalcLanguageTest, StartsWithInCapitalsIsNoOperatorAndEndsInTheCalculatorsException)
{
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    // getStrOperator knows this operator in any case, but within a function the mixed spelling is
    // not picked out as a text comparison. It reaches the parser as it stands, and the parser
    // refuses it.
    calc.setFunction(QStringLiteral("label StartsWith 'n'"));
    calc.setSelectionMode(true);
    const itk::ExceptionObject e = errorOf([&] { calc.calculate(); });
    EXPECT_STREQ(e.GetLocation(), "NMTableCalculator");

    // the description is the parser's own message on the function as written
    const std::string parserMsg = parserError([](otb::MultiParser& p) {
        p.SetExpr("label StartsWith 'n'");
        // Setting and evaluating both happen inside parserError's try block, so it does not matter
        // which of the two raises the error.
        p.Eval();
    });
    EXPECT_FALSE(parserMsg.empty());
    EXPECT_EQ(e.GetDescription(), parserMsg);
    ASSERT_EQ(log.mMsgs.size(), 1);
    EXPECT_TRUE(log.mMsgs[0].contains(QLatin1String("NMTableCalculator: Invalid expression detected!")));
    EXPECT_EQ(calc.getSelectionCount(), 0);
}

TEST_F(NMCalcLanguageTest, AParserErrorEndsTheRunWithTheParsersMessageAndWritesNothing)
{
    NMTableCalculator calc(mModel.get());
    calc.setFunction(QStringLiteral("x +* 2"));
    ASSERT_TRUE(calc.setResultColumn(QStringLiteral("out_d")));
    // A successful run prints its time to standard output, so an empty capture shows that the
    // exception left calculate before that line. The capture must be ended by GetCapturedStdout
    // before another one can start.
    testing::internal::CaptureStdout();
    const itk::ExceptionObject e = errorOf([&] { calc.calculate(); });
    // no timing line after a failed run
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_STREQ(e.GetLocation(), "NMTableCalculator");
    // The position counts from 0: in "x +* 2" the x is at 0, the plus at 2 and the star at 3.
    EXPECT_EQ(std::string(e.GetDescription()), "Unexpected operator \"*\" found at position 3");
    EXPECT_EQ(values(OUT_D), repeated(6, -1.0));
}

TEST_F(NMCalcLanguageTest, AColumnNameThatTheParserRefusesEndsTheRun)
{
    // The header is renamed after opening, because a name with a space is what the parser will not
    // take as a variable.
    ASSERT_TRUE(mModel->setHeaderData(RAINFALL, Qt::Horizontal, QStringLiteral("rain fall"), Qt::DisplayRole));
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    calc.setFunction(QStringLiteral("sqrt(rain fall)"));
    ASSERT_TRUE(calc.setResultColumn(QStringLiteral("out_d")));
    const itk::ExceptionObject e = errorOf([&] { calc.calculate(); });
    EXPECT_STREQ(e.GetLocation(), "NMTableCalculator");
    double value = 0;
    // The expected message comes from defining the same name on a bare parser; the variable needs
    // an address, but its value plays no part.
    const std::string parserMsg = parserError([&](otb::MultiParser& p) { p.DefineVar("rain fall", &value); });
    EXPECT_FALSE(parserMsg.empty());
    EXPECT_EQ(e.GetDescription(), parserMsg);
    // An error while binding a column is passed on without a log entry, whereas the refused
    // expression in the StartsWith test is logged as well as thrown.
    EXPECT_TRUE(log.mMsgs.isEmpty());
    EXPECT_EQ(values(OUT_D), repeated(6, -1.0));
}

TEST_F(NMCalcLanguageTest, WithoutFunctionOrResultColumnNothingRuns)
{
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    // An unknown name leaves the calculator without a result column, which is why the next
    // calculate fails although a function is set. These failures come back as false with a log
    // message and not as an exception.
    EXPECT_FALSE(calc.setResultColumn(QStringLiteral("nope")));
    calc.setFunction(QStringLiteral("x * 2"));
    EXPECT_FALSE(calc.calculate());
    calc.setFunction(QString());
    calc.setSelectionMode(true);
    // Selection mode lifts the need for a result column, but not the need for a function.
    EXPECT_FALSE(calc.calculate());
    EXPECT_EQ(log.mMsgs.size(), 3);
    EXPECT_TRUE(log.mMsgs.value(0).contains(QLatin1String("NMTableCalculator: Specified Column couldn't be found")));
    EXPECT_TRUE(log.mMsgs.value(1).contains(QLatin1String("NMTableCalculator: Function or result column has not been set!")));

    // selection mode needs no result column; an empty row filter is turned off (a debug line)
    calc.setFunction(QStringLiteral("x > 3"));
    // The return value false says that no filter is in force, not that the next run will fail: it
    // covers the whole table and finds 5 and 4 in rows 0 and 3.
    EXPECT_FALSE(calc.setRowFilter(QItemSelection()));
    EXPECT_TRUE(calc.calculate());
    EXPECT_EQ(calc.getSelectionCount(), 2);
    EXPECT_EQ(log.mMsgs.size(), 3);
    EXPECT_EQ(values(OUT_D), repeated(6, -1.0));
}

TEST_F(NMCalcLanguageTest, StringOperatorTextsMapToTheirCodes)
{
    NMTableCalculator calc(mModel.get());
    // Operators match in any case, and a text that is none of them gives NM_STR_UNKNOWN without an
    // error. A single = is among those; equality needs two.
    const std::pair<const char*, NMTableCalculator::NMStrOperator> cases[] = {
        {">", NMTableCalculator::NM_STR_GT},          {">=", NMTableCalculator::NM_STR_GTEQ},
        {"<", NMTableCalculator::NM_STR_LT},          {"<=", NMTableCalculator::NM_STR_LTEQ},
        {"==", NMTableCalculator::NM_STR_EQ},         {"!=", NMTableCalculator::NM_STR_NEQ},
        {"in", NMTableCalculator::NM_STR_IN},         {"!IN", NMTableCalculator::NM_STR_NOTIN},
        {"Contains", NMTableCalculator::NM_STR_CONTAINS}, {"startswith", NMTableCalculator::NM_STR_STARTSWITH},
        {"ENDSWITH", NMTableCalculator::NM_STR_ENDSWITH}, {"=", NMTableCalculator::NM_STR_UNKNOWN},
        {"+", NMTableCalculator::NM_STR_UNKNOWN},     {"^", NMTableCalculator::NM_STR_UNKNOWN},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(calc.getStrOperator(QString::fromLatin1(c.first)), c.second) << c.first;
    }
}

/*! A text column holding numbers, beside a real column whose name contains the text column's. */
class NMCalcTextNumberTest : public NMCalcTest
{
protected:
    void SetUp() override
    {
        // 1234567.25 has nine significant digits, so passing it through a text of six digits would
        // change it. The padded " 1e3 " must still convert, to 1000.
        open({{"id", AttributeTable::ATTYPE_STRING, {"1234567.25", "-2", " 1e3 "}},
              {"width", AttributeTable::ATTYPE_DOUBLE, {1.0, 2.0, 3.0}},
              {"out", AttributeTable::ATTYPE_DOUBLE, repeated(3, -1.0)}});
    }

    QVariantList write(const QString& function)
    {
        NMTableCalculator calc(mModel.get());
        calc.setFunction(function);
        EXPECT_TRUE(calc.setResultColumn(QStringLiteral("out")));
        EXPECT_TRUE(calc.calculate());
        return values(2);
    }
};

TEST_F(NMCalcTextNumberTest, ATextColumnUsedAsANumberKeepsFullPrecisionAndOnlyItsOwnName)
{
    // The same column is used bare, in brackets, inside a product and in capitals, because the
    // function's text has to be matched in each of these forms. In "width + (id)" the letters id
    // also occur inside width; replacing them there would damage that name. Row 0 gives 1 +
    // 1234567.25.
    EXPECT_EQ(write(QStringLiteral("id")), QVariantList({1234567.25, -2.0, 1000.0}));
    EXPECT_EQ(write(QStringLiteral("(id) * 2")), QVariantList({2469134.5, -4.0, 2000.0}));
    EXPECT_EQ(write(QStringLiteral("id * 2")), QVariantList({2469134.5, -4.0, 2000.0}));
    EXPECT_EQ(write(QStringLiteral("ID^2")), QVariantList({1234567.25 * 1234567.25, 4.0, 1.0e6}));
    // width stays width
    EXPECT_EQ(write(QStringLiteral("width + (id)")), QVariantList({1234568.25, 0.0, 1003.0}));
}

TEST_F(NMCalcTextNumberTest, ATextThatIsNoNumberEndsTheRunAndTheRowsBeforeKeepTheirValues)
{
    // SetValue takes the column first and then the row, so this changes the id of row 1.
    mTable->SetValue(0, 1, std::string("abc"));
    NMTableCalculator calc(mModel.get());
    calc.setFunction(QStringLiteral("(id) * 2"));
    ASSERT_TRUE(calc.setResultColumn(QStringLiteral("out")));
    const itk::ExceptionObject e = errorOf([&] { calc.calculate(); });
    EXPECT_STREQ(e.GetLocation(), "NMTableCalculator");
    // A text column used as a number is strict: the first text that does not convert ends the run.
    // A numeric column with an unusable cell merely loses that row, as the SQL test at the end
    // shows.
    EXPECT_STREQ(e.GetDescription(), "Failed converting 'id' into numeric value!");
    // Row 0 was written before the failure and is not rolled back; row 1 failed and row 2 was not
    // reached, so both keep -1.
    EXPECT_EQ(values(2), QVariantList({2469134.5, -1.0, -1.0}));
}

/*! Ten rows x = 0 .. 9 and a result column, with rows 2 and 7 hidden by the sort-filter proxy. */
class NMCalcRowsTest : public NMCalcTest
{
protected:
    void SetUp() override
    {
        open({{"x", AttributeTable::ATTYPE_DOUBLE, sequence(10)},
              {"out", AttributeTable::ATTYPE_DOUBLE, repeated(10, -1.0)}});
        // The proxy needs its source model before rows are hidden, since hideSource names rows of
        // that source.
        mProxy.setSourceModel(mModel.get());
        mProxy.hideSource({2, 7});
    }

    // A member and not a local, because calculators are handed the address of its raw-to-source
    // list and read it during their runs.
    NMSelectableSortFilterProxyModel mProxy;
};

TEST_F(NMCalcRowsTest, SelectionRangesBreakAtSkippedRowsAndAtTheEndsOfFilterRanges)
{
    struct Case
    {
        std::vector<std::pair<int, int>> filter;
        Ranges expected;
        long count;
    };
    // The function holds for all ten rows, so the gaps come from the hidden rows 2 and 7 and from
    // the filter. In the second case rows 3 and 4 are neighbours and both selected, yet they end
    // up in separate ranges because one filter range ends between them. The third case keeps the
    // filter's order, with 8 and 9 ahead of the lower rows, and counts 2 + 2 + 1 = 5.
    const Case cases[] = {
        {{}, {{0, 1}, {3, 6}, {8, 9}}, 8},
        {{{0, 3}, {4, 6}, {8, 9}}, {{0, 1}, {3, 3}, {4, 6}, {8, 9}}, 8},
        // filter ranges are visited in their order
        {{{8, 9}, {0, 3}}, {{8, 9}, {0, 1}, {3, 3}}, 5},
    };
    for (const Case& c : cases)
    {
        NMTableCalculator calc(mModel.get());
        calc.setFunction(QStringLiteral("x >= 0"));
        calc.setSelectionMode(true);
        calc.setRaw2Source(&mProxy.getRaw2Source());
        QItemSelection filter;
        for (const auto& r : c.filter)
        {
            filter.append(rows(r.first, r.second));
        }
        // For the first case this passes an empty selection, which turns the filter off and lets
        // the run cover the whole table.
        calc.setRowFilter(filter);
        EXPECT_TRUE(calc.calculate());
        EXPECT_EQ(rangesOf(*calc.getSelection()), c.expected);
        EXPECT_EQ(calc.getSelectionCount(), c.count);
    }
}

TEST_F(NMCalcRowsTest, RowsThatTheRawToSourceListExcludesAreNeitherWrittenNorSelected)
{
    NMTableCalculator calc(mModel.get());
    calc.setFunction(QStringLiteral("x * 10"));
    ASSERT_TRUE(calc.setResultColumn(QStringLiteral("out")));
    calc.setRaw2Source(&mProxy.getRaw2Source());
    // Filter and list work together: rows 1 to 8 without 2 and 7 are written, the other four keep
    // -1.
    calc.setRowFilter(QItemSelection(mModel->index(1, 0), mModel->index(8, 0)));
    EXPECT_TRUE(calc.calculate());
    EXPECT_EQ(values(1), QVariantList({-1.0, 10.0, -1.0, 30.0, 40.0, 50.0, 60.0, -1.0, 80.0, -1.0}));

    NMTableCalculator sel(mModel.get());
    // The function holds for the hidden rows 2 and 7 as well, so a run that missed the list would
    // select three rows instead of one.
    sel.setFunction(QStringLiteral("x == 2 || x == 7 || x == 8"));
    sel.setSelectionMode(true);
    sel.setRaw2Source(&mProxy.getRaw2Source());
    EXPECT_TRUE(sel.calculate());
    EXPECT_EQ(rangesOf(*sel.getSelection()), Ranges({{8, 8}}));
}

class NMCalcProgressTest : public NMCalcTest
{
protected:
    void SetUp() override
    {
        // 2500 rows give two full thousands and a remainder, which shows whether the remainder is
        // reported too.
        open({{"x", AttributeTable::ATTYPE_DOUBLE, sequence(2500)},
              {"out", AttributeTable::ATTYPE_DOUBLE, repeated(2500, -1.0)}});
    }
};

TEST_F(NMCalcProgressTest, RunsReportEveryThousandRowsAndACancelKeepsTheRowsDone)
{
    {
        NMTableCalculator calc(mModel.get());
        std::vector<int> progress;
        QObject::connect(&calc, &NMTableCalculator::signalProgress, [&](int n) { progress.push_back(n); });
        calc.setFunction(QStringLiteral("x >= 0"));
        calc.setSelectionMode(true);
        testing::internal::CaptureStdout();
        EXPECT_TRUE(calc.calculate());
        const std::string out = testing::internal::GetCapturedStdout();
        // The seconds may come out in exponent form on a quick run, so the pattern admits e and a
        // minus sign besides digits and the point.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Table calculation took \\(min:sec\\): 0:[0-9.e-]+\n\n$"))
                        .match(QString::fromStdString(out))
                        .hasMatch())
            << out;
        // Reports come at full thousands; the last 500 rows end without one, so a listener cannot
        // take the final signal for the end of the run.
        EXPECT_EQ(progress, std::vector<int>({1000, 2000}));
        EXPECT_EQ(rangesOf(*calc.getSelection()), Ranges({{0, 2499}}));
    }

    // the progress dialog's cancel arrives while it shows a value
    for (const bool selection : {false, true})
    {
        NMTableCalculator calc(mModel.get());
        QObject::connect(&calc, &NMTableCalculator::signalProgress, &calc, &NMTableCalculator::cancelRequested);
        // This is above 0 for every x from 0 to 2499, so in selection mode each visited row is
        // selected and the range shows exactly how far the run came.
        calc.setFunction(QStringLiteral("x + 1"));
        calc.setSelectionMode(selection);
        ASSERT_TRUE(calc.setResultColumn(QStringLiteral("out")));
        testing::internal::CaptureStdout();
        // A cancelled run still returns true and prints its time, so the return value does not
        // tell a caller that rows are missing.
        EXPECT_TRUE(calc.calculate());
        EXPECT_FALSE(testing::internal::GetCapturedStdout().empty());
        if (selection)
        {
            // The signal follows the 1000th row, whose index is 999, and the cancel takes effect
            // before row 1000.
            EXPECT_EQ(rangesOf(*calc.getSelection()), Ranges({{0, 999}}));
            continue;
        }
        const QVariantList out = values(1);
        for (int r = 0; r < 2500; ++r)
        {
            // Row 999 holds 1000 as its result, and from row 1000 on the initial -1 remains.
            ASSERT_EQ(out[r].toDouble(), r < 1000 ? r + 1.0 : -1.0) << r;
        }
    }
}

TEST_F(NMCalcTest, AComparisonHoldsAlikeForRepeatedAndForThousandsOfDistinctTexts)
{
    // 5000 distinct names, then each of them again
    QVariantList names;
    for (int r = 0; r < 10000; ++r)
    {
        // Rows r and r + 5000 hold the same text, so whatever the first half selects must appear
        // again 5000 rows further on.
        names << QStringLiteral("n%1").arg(r % 5000);
    }
    open({{"name", AttributeTable::ATTYPE_STRING, names}});
    NMTableCalculator calc(mModel.get());
    // n4999 also starts with n49, so the second comparison adds no row. It does put two text
    // comparisons, one with the literal first, into the same function.
    calc.setFunction(QStringLiteral("name startsWith 'N49' || 'n4999' == name"));
    calc.setSelectionMode(true);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(calc.calculate());
    testing::internal::GetCapturedStdout();
    // n49, n490 to n499 and n4900 to n4999, twice
    EXPECT_EQ(rangesOf(*calc.getSelection()),
              Ranges({{49, 49}, {490, 499}, {4900, 4999}, {5049, 5049}, {5490, 5499}, {9900, 9999}}));
    // 1 + 10 + 100 = 111 names, twice over.
    EXPECT_EQ(calc.getSelectionCount(), 222);
}

TEST_F(NMCalcSqlTest, ARowWhoseNumberDoesNotConvertIsLoggedAndNeitherSelectedNorWritten)
{
    // the first cell is NULL, the third a text that SQLite keeps in the real column
    open("CREATE TABLE t (v REAL, w INTEGER);"
         "INSERT INTO t VALUES (NULL, 1), (5, 2), ('abc', 3), (1, 4), (3, 5);");
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    // Row 0 meets w == 1, but its v is NULL. It is left out all the same: a cell that does not
    // convert drops the whole row, even when another part of the function would hold.
    calc.setFunction(QStringLiteral("v > 2 || w == 1"));
    calc.setSelectionMode(true);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(calc.calculate());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(rangesOf(*calc.getSelection()), Ranges({{1, 1}, {4, 4}}));
    EXPECT_EQ(calc.getSelectionCount(), 2);
    // A calculation goes over the rows once, so the two bad cells give two messages, where the
    // column statistics with their two passes give four.
    ASSERT_EQ(log.mMsgs.size(), 2);
    EXPECT_TRUE(log.mMsgs[0].contains(QLatin1String("NMTableCalculator: Encountered invalid numeric value in column 0 at row 0!")));
    EXPECT_TRUE(log.mMsgs[1].contains(QLatin1String("NMTableCalculator: Encountered invalid numeric value in column 0 at row 2!")));
}

} // namespace
