/*
 * Drives the expression parser through its public calls and compares results, thrown errors and
 * printed reports with known ones. Tables of expressions run through parameterised tests, where a
 * fresh parser gets an expression by SetExpr and works it out in Eval. Single tests cover bound
 * variables, several results from one expression, registered functions and refused definitions.
 * The last group looks at rand: its range, its handling of odd bounds, and the generator state
 * that outlives one parser.
 */
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "otbMultiParser.h"

namespace
{

struct ValueCase
{
    const char* expr;
    double expected;
};

// GoogleTest calls this to show a parameter. Without it the struct would be printed as raw bytes,
// which hold a pointer and tell the reader nothing.
void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.expr;
}

class MultiParserValues : public ::testing::TestWithParam<ValueCase>
{
};

TEST_P(MultiParserValues, EvaluatesToExactValue)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr(GetParam().expr);
    // The comparison is exact on purpose of the table: the constants are written with enough
    // digits to name one double, so a value that is off in its last bit fails.
    EXPECT_EQ(parser->Eval(), GetParam().expected) << GetParam().expr;
}

// fmod takes the sign of its first argument, so -7.5 over 2 leaves -1.5 while 7.5 over -2 leaves
// 1.5. rand(5.9,5.1) truncates both bounds to 5 and has one value to draw. In the comma list the
// last expression counts, 2^10 = 1024.
INSTANTIATE_TEST_SUITE_P(ConstantsAndFunctions, MultiParserValues,
                         ::testing::Values(ValueCase{"pi*2", 6.283185307179586},
                                           ValueCase{"e", 2.718281828459045},
                                           ValueCase{"log2e", 1.4426950408889634},
                                           ValueCase{"log10e", 0.4342944819032518},
                                           ValueCase{"ln2", 0.6931471805599453},
                                           ValueCase{"ln10", 2.302585092994046},
                                           ValueCase{"euler", 0.5772156649015329},
                                           ValueCase{"fmod(7.5,2)", 1.5},
                                           ValueCase{"fmod(-7.5,2)", -1.5},
                                           ValueCase{"fmod(7.5,-2)", 1.5},
                                           ValueCase{"rand(5,5)", 5.0},
                                           ValueCase{"rand(5.9,5.1)", 5.0},
                                           ValueCase{"sqrt(16)+abs(-1)", 5.0},
                                           ValueCase{"1+2, 3*4, 2^10", 1024.0}));

TEST(MultiParser, ZeroDenominatorOfFmodIsNaN)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr("fmod(3,0)");
    // NaN compares unequal to itself, so EXPECT_EQ could not check this.
    EXPECT_TRUE(std::isnan(parser->Eval()));
}

TEST(MultiParser, SeveralExpressionsGiveAllResultsFromBoundVariables)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    double a = 3;
    // The parser is given the address, not the value, so the variable must live as long as
    // expressions using it are evaluated.
    parser->DefineVar("a", &a);
    parser->SetExpr("a+1, a*2");
    EXPECT_EQ(parser->GetExpr(), "a+1, a*2");

    // Without a count argument Eval gives the value of the last expression, a*2 = 6; the overload
    // with n gives both.
    EXPECT_EQ(parser->Eval(), 6.0);
    int n = 0;
    const double* results = parser->Eval(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(results[0], 4.0);
    EXPECT_EQ(results[1], 6.0);
    EXPECT_EQ(parser->GetNumResults(), 2);

    // A new value behind the bound address is picked up without another SetExpr: 5+1 = 6 and 5*2 =
    // 10.
    a = 5;
    results = parser->Eval(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(results[0], 6.0);
    EXPECT_EQ(results[1], 10.0);

    ASSERT_EQ(parser->GetVar().count("a"), 1u);
    EXPECT_EQ(parser->GetVar().at("a"), &a);
    parser->ClearVar();
    EXPECT_TRUE(parser->GetVar().empty());
    // The expression text is still set after ClearVar, but its "a" no longer names anything, so
    // evaluation has to throw.
    EXPECT_THROW(parser->Eval(), mu::ParserError);
}

struct ErrorCase
{
    const char* expr;
    const char* message;
};

void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.expr;
}

class MultiParserErrors : public ::testing::TestWithParam<ErrorCase>
{
};

TEST_P(MultiParserErrors, EvalThrowsMuParserMessage)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr(GetParam().expr);
    try
    {
        parser->Eval();
        // FAIL leaves the test at once, so an expression that evaluates without an error is
        // reported here and not passed over.
        FAIL() << "no error for " << GetParam().expr;
    }
    catch (const mu::ParserError& e)
    {
        EXPECT_EQ(e.GetMsg(), GetParam().message);
    }
}

// Positions count from 0. In "1 +* 2" the star is character 3, and in "rand(1)" the closing
// bracket, where the missing argument is noticed, is character 6. "1+" ends at 3, not 2, because
// of the blank that muParser appends.
INSTANTIATE_TEST_SUITE_P(
    Syntax, MultiParserErrors,
    ::testing::Values(ErrorCase{"1+", "Unexpected end of expression at position 3"},
                      ErrorCase{"1 +* 2", "Unexpected operator \"*\" found at position 3"},
                      ErrorCase{"a+1", "Unexpected token \"a\" found at position 0."},
                      ErrorCase{"rand(1)", "Too few parameters for function \"rand\" at expression position 6"},
                      ErrorCase{"fmod(1,2,3)", "Too many parameters for function \"fmod\" at expression position 10"}));

TEST(MultiParser, CheckExprReportsParserErrorOnStandardError)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr("1+");
    ::testing::internal::CaptureStderr();
    const bool ok = parser->CheckExpr();
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(ok);
    // the diagnostic names its own source line, whichever it is; muParser keeps the formula with
    // a blank appended
    const std::string head = "ERROR - MultiParser::CheckExpr, l. ";
    ASSERT_EQ(report.compare(0, head.size(), head), 0) << report;
    // The search starts behind the head, so the colon cannot lie before it and the length computed
    // for the number below cannot wrap around.
    const std::size_t colon = report.find(": \n", head.size());
    ASSERT_NE(colon, std::string::npos) << report;
    const std::string line = report.substr(head.size(), colon - head.size());
    EXPECT_TRUE(!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) << report;
    EXPECT_EQ(report.substr(colon), ": \n"
                                    "Message:    Unexpected end of expression at position 3\n"
                                    "Formula:    1+ \n"
                                    "Token:      \n"
                                    "Position:   3\n"
                                    "\n");

    // The same parser gets a correct expression after the failed check: the error must not stick,
    // and a good expression must print nothing.
    parser->SetExpr("1+2");
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(parser->CheckExpr());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

TEST(MultiParser, RefusesInvalidDefinitions)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    double v = 0;
    // Four kinds of refusal: a null address, a name already taken by a constant, a name that
    // starts with a digit, and a name with a blank in it.
    EXPECT_THROW(parser->DefineVar("x", nullptr), mu::ParserError);
    EXPECT_THROW(parser->DefineVar("pi", &v), mu::ParserError);
    EXPECT_THROW(parser->DefineVar("1x", &v), mu::ParserError);
    EXPECT_THROW(parser->DefineConst("a b", 1.0), mu::ParserError);
    EXPECT_STREQ(parser->ValidNameChars(),
                 "0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

// The arguments land in different decimal places, so a swapped pair changes the result. Another
// table name gives -1, which shows whether the string arrived.
double lookUp(const char* table, double col, double row, double key)
{
    return std::string(table) == "landuse" ? col * 100 + row * 10 + key : -1;
}

double weighted(double a, double b)
{
    return 2 * a + b;
}

TEST(MultiParser, CallsRegisteredFunctionsWithStringConstants)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->DefineStrConst("lu", "landuse");
    parser->DefineConst("k", 7.0);
    parser->DefineFun("tabVal", &lookUp, false);
    parser->DefineFun("weighted", &weighted);
    // With k = 7 the first call gives 1*100 + 2*10 + 7 = 127 and the second 2*7 + 1 = 15.
    parser->SetExpr("tabVal(lu, 1, 2, k), weighted(k, 1)");
    int n = 0;
    const double* results = parser->Eval(n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(results[0], 127.0);
    EXPECT_EQ(results[1], 15.0);
}

TEST(MultiParser, IsALightObject)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    EXPECT_STREQ(parser->GetNameOfClass(), "MultiParser");
    itk::LightObject::Pointer other = parser->CreateAnother();
    // CreateAnother returns a base class pointer; the cast proves that the object behind it is
    // again a MultiParser.
    ASSERT_NE(dynamic_cast<otb::MultiParser*>(other.GetPointer()), nullptr);
}

// ---- rand ----

struct RandCase
{
    const char* lower;
    const char* upper;
    double min;
    double max;
};

void PrintTo(const RandCase& c, std::ostream* os)
{
    *os << "rand(" << c.lower << "," << c.upper << ")";
}

class MultiParserRand : public ::testing::TestWithParam<RandCase>
{
};

TEST_P(MultiParserRand, DrawsIntegersWithinTruncatedBounds)
{
    const RandCase& c = GetParam();
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr(std::string("rand(") + c.lower + "," + c.upper + ")");
    std::set<double> seen;
    // With six equally likely values, the chance that 2000 draws miss one of them is far below
    // anything that could make the test fail by accident.
    for (int i = 0; i < 2000; ++i)
    {
        const double v = parser->Eval();
        // A fatal assertion stops at the first bad draw, which avoids up to 2000 copies of the
        // same failure.
        ASSERT_EQ(v, std::trunc(v));
        ASSERT_GE(v, c.min);
        ASSERT_LE(v, c.max);
        seen.insert(v);
    }
    // small ranges are covered whole; wide ones at least are not folded into one value
    const double span = c.max - c.min + 1;
    if (span <= 6)
    {
        EXPECT_EQ(seen.size(), static_cast<std::size_t>(span));
    }
    else
    {
        EXPECT_GT(seen.size(), 1u);
    }
}

// Bounds may come in either order and are truncated toward zero, so -2.7 and -0.9 allow -2, -1 and
// 0. Bounds of 1e30 in size are held to the range of a 64 bit integer.
INSTANTIATE_TEST_SUITE_P(
    Bounds, MultiParserRand,
    ::testing::Values(RandCase{"1", "6", 1, 6}, RandCase{"6", "1", 1, 6}, RandCase{"1", "0", 0, 1},
                      RandCase{"0.9", "2.7", 0, 2}, RandCase{"-2.7", "-0.9", -2, 0},
                      RandCase{"-2147483648", "2147483647", -2147483648.0, 2147483647.0},
                      RandCase{"0", "1e15", 0, 1e15}, RandCase{"1e15", "0", 0, 1e15},
                      RandCase{"-1e30", "1e30", -9223372036854775808.0, 9223372036854775807.0}));

TEST(MultiParserRandRange, ReachesBeyondThirtyTwoBits)
{
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr("rand(0, 1e12)");
    double largest = 0;
    for (int i = 0; i < 200; ++i)
    {
        // About 0.2 percent of the range lies below 2^31, so 200 draws that all stay there would
        // mean that the generator yields too few bits.
        largest = std::max(largest, parser->Eval());
    }
    EXPECT_GT(largest, 2147483647.0);
}

TEST(MultiParserRandRange, NaNBoundGivesNaN)
{
    // rnum is called directly, without a parser, to hand it a NaN in either place.
    EXPECT_TRUE(std::isnan(otb::MultiParser::rnum(std::nan(""), 3)));
    EXPECT_TRUE(std::isnan(otb::MultiParser::rnum(1, std::nan(""))));
}

std::vector<double> draws(const otb::MultiParser::Pointer& parser)
{
    std::vector<double> v;
    for (int i = 0; i < 4; ++i)
    {
        v.push_back(parser->Eval());
    }
    return v;
}

TEST(MultiParserRandSeeding, NewParserContinuesTheSequence)
{
    otb::MultiParser::Pointer first = otb::MultiParser::New();
    first->SetExpr("rand(0, 1e15)");
    const std::vector<double> firstDraws = draws(first);

    otb::MultiParser::Pointer second = otb::MultiParser::New();
    second->SetExpr("rand(0, 1e15)");
    // If each new parser seeded the generator afresh, both would draw the same four numbers. Over
    // a range of 1e15 an accidental match of all four is out of the question.
    EXPECT_NE(draws(second), firstDraws);
}

TEST(MultiParserRandSeeding, LeavesTheCLibraryGeneratorAlone)
{
    std::srand(7);
    std::rand();
    // The second number after seeding is the reference. The run below repeats the seed and the
    // first draw, then uses a parser before the second; a call to std::rand or std::srand inside
    // the parser would shift the sequence.
    const int expected = std::rand();

    std::srand(7);
    std::rand();
    otb::MultiParser::Pointer parser = otb::MultiParser::New();
    parser->SetExpr("rand(1, 100)");
    parser->Eval();
    EXPECT_EQ(std::rand(), expected);
}

} // namespace
