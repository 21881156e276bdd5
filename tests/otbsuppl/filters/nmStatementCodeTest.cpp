#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "muParserError.h"
#include "nmKernelScriptRun.h"
#include "nmStatementBlock.h"
#include "nmStatementCode.h"
#include "otbMultiParser.h"

namespace
{

using otb::nmkernelscript::StatementBlock;
using otb::nmkernelscript::StatementCode;

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

/** The pixel a window read by the parsers is for. */
std::size_t currentPixel = 0;

/** The window callback's stand-in for a window of 9 positions whose position k holds
 *  1000 k + p at pixel p of a run. */
double Window(void*, const char*, double kernelIndex, double threadId, double filterKey)
{
    std::size_t k = 0;
    if (!otb::nmkernelscript::IndexInRange(kernelIndex, 9, k) || threadId != 0 || filterKey != 7)
    {
        throw mu::ParserError("window out of range", -1, "kwinVal");
    }
    return 1000.0 * static_cast<double>(k) + static_cast<double>(currentPixel);
}

/** A table callback that knows rows 0 to 9. */
double Table(void*, const char*, double column, double row, double)
{
    if (row < 0 || row > 9)
    {
        throw mu::ParserError("row out of range", -1, "tab");
    }
    return column * 100 + row;
}

/** A thread's statements over the variables a, b (the image values of a run), s (set by no
 *  kernel statement) and those the statements name, with the callbacks kwinVal and tab. */
class Statements
{
public:
    explicit Statements(const std::vector<std::string>& statements, std::vector<int> blockLen = {})
        : mBlockLen(std::move(blockLen))
    {
        mVariables["s"] = 3;
        for (const std::string& statement : statements)
        {
            const std::size_t eq = statement.find('=');
            mNames.push_back(statement.substr(0, eq - 1));
            mVariables.emplace(mNames.back(), 0.0);
        }
        for (std::size_t i = 0; i < statements.size(); ++i)
        {
            otb::MultiParser::Pointer p = otb::MultiParser::New();
            p->DefineVar("a", &mA);
            p->DefineVar("b", &mB);
            p->DefineVar("xcoord", &mX);
            p->DefineVar("ycoord", &mY);
            for (auto& var : mVariables)
            {
                p->DefineVar(var.first, &var.second);
            }
            p->DefineStrConst("img", "img");
            p->DefineConst("thid", 0);
            p->DefineConst("addr", 7);
            p->DefineFunUserData("kwinVal", &Window, &mBinding);
            p->DefineFunUserData("tab", &Table, &mBinding);
            p->SetExpr(statements[i].substr(statements[i].find('=') + 1));
            mParsers.push_back(p);
            mTargets.push_back(&mVariables.at(mNames[i]));
        }
        if (mBlockLen.empty())
        {
            mBlockLen.assign(statements.size(), 1);
        }
        mCodes.codes.resize(statements.size());
        mCodes.trace = nullptr;
    }

    /** Evaluates every statement once at a = 1, b = 2 and compiles it, with "img" as the name
     *  each window callback takes. */
    void Compile()
    {
        mA = 1;
        mB = 2;
        currentPixel = 0;
        for (std::size_t i = 0; i < mParsers.size(); ++i)
        {
            // compiled, as by the filter, before the value is stored
            const double first = mParsers[i]->Eval();
            std::vector<const char*> names;
            const std::string expr = mParsers[i]->GetExpr();
            for (std::size_t at = expr.find("img"); at != std::string::npos; at = expr.find("img", at + 1))
            {
                names.push_back("img");
            }
            mCodes.codes[i].Compile(*mParsers[i], names, first);
            *mTargets[i] = first;
        }
    }

    /** The statements planned over runs, the output variable being \a output. */
    std::unique_ptr<StatementBlock> Block(const std::string& output)
    {
        Compile();
        const otb::nmkernelscript::StatementList list{mParsers, mTargets, mBlockLen};
        return std::unique_ptr<StatementBlock>(new StatementBlock(
            {list, mCodes, &mBinding, &Window, 9, mVariables, &mX, &mY, mZ, {&mA, &mB}, &mVariables.at(output)}));
    }

    /** The outcome of a run of \a n pixels with a = p, b = 2 p - 7, the row's ycoord 9 (2 when
     *  the statements compile) and the window at position k holding 1000 k + p. */
    StatementBlock::Outcome Run(StatementBlock& block, std::size_t n)
    {
        mRunA.resize(n);
        mRunB.resize(n);
        for (std::size_t p = 0; p < n; ++p)
        {
            mRunA[p] = static_cast<double>(p);
            mRunB[p] = 2.0 * static_cast<double>(p) - 7;
            mInputs.x[p] = 0.5 + static_cast<double>(p);
        }
        mInputs.n = n;
        mInputs.y = 9;
        mInputs.lanes = {mRunA.data(), mRunB.data()};
        mInputs.window = [n](std::size_t, std::size_t k, double* out) {
            for (std::size_t p = 0; p < n; ++p)
            {
                out[p] = 1000.0 * static_cast<double>(k) + static_cast<double>(p);
            }
        };
        return block.Run(mInputs, mAbort, mStop);
    }

    /** The value the parsers give the output variable \a output at pixel p of such a run. */
    double Expected(const std::string& output, std::size_t p)
    {
        mA = mRunA[p];
        mB = mRunB[p];
        mX = mInputs.x[p];
        mY = mInputs.y;
        currentPixel = p;
        otb::nmkernelscript::Run({mParsers, mTargets, mBlockLen}, mAbort, mStop);
        return mVariables.at(output);
    }

    std::map<std::string, double> mVariables;

private:
    double mA = 0;
    double mB = 0;
    // xcoord, ycoord, zcoord
    double mX = 0;
    double mY = 2;
    double mZ[1] = {0};
    otb::nmkernelscript::ScriptBinding mBinding{7, 0, true, {{"img", nullptr}}, {}, nullptr, nullptr};
    std::vector<std::string> mNames;
    std::vector<otb::MultiParser::Pointer> mParsers;
    std::vector<double*> mTargets;
    std::vector<int> mBlockLen;
    otb::nmkernelscript::StatementCodes mCodes;
    otb::nmkernelscript::RunInputs mInputs;
    std::vector<double> mRunA;
    std::vector<double> mRunB;
    const bool mAbort = false;
    const std::atomic<bool> mStop{false};
};

TEST(NMStatementCode, KnowsTheBytecodeOfOneMuParserVersion)
{
    EXPECT_TRUE(otb::nmkernelscript::BytecodeVersionKnown("2.3.3 (Release)", "2.3.3"));
    EXPECT_FALSE(otb::nmkernelscript::BytecodeVersionKnown("2.3.4 (Release)", "2.3.3"));
    EXPECT_FALSE(otb::nmkernelscript::BytecodeVersionKnown("2.3.3 (Release)", "2.3.2"));
    EXPECT_FALSE(otb::nmkernelscript::BytecodeVersionKnown("2.3.33", "2.3.3"));
    // the muParser this build runs with is that one: otherwise nothing below compiles
    EXPECT_TRUE(otb::nmkernelscript::BytecodeVersionKnown(mu::ParserVersion, otb::MultiParser::New()->GetLibraryVersion()))
        << mu::ParserVersion;
}

struct FormCase
{
    const char* statement;
    bool compiles;
};

class CompiledForms : public ::testing::TestWithParam<FormCase>
{
};

// a silent fall-back to the parser would only cost speed: the common forms must compile
TEST_P(CompiledForms, CompileOrStayWithTheirParser)
{
    Statements statements({GetParam().statement});
    const std::unique_ptr<StatementBlock> block = statements.Block("v");
    EXPECT_EQ(block->IsUsable(), GetParam().compiles) << GetParam().statement;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, CompiledForms,
    ::testing::Values(FormCase{"v = a", true}, FormCase{"v = 3", true}, FormCase{"v = a * 2 + 1", true},
                      FormCase{"v = a + b", true}, FormCase{"v = a - b * s", true}, FormCase{"v = a / 3 - 1", true},
                      FormCase{"v = a ^ 2 + b ^ 3 + s ^ 4", true}, FormCase{"v = a ^ 0.5", true},
                      FormCase{"v = a < b", true}, FormCase{"v = a <= 3 && b > -1 || s != 2", true},
                      FormCase{"v = -a + sin(b) * cos(s)", true}, FormCase{"v = fmod(a, 3) + sqrt(b)", true},
                      FormCase{"v = min(a, b, s) + sum(a, b) + avg(a, 2, b, 3)", true},
                      FormCase{"v = kwinVal(img, 4, thid, addr) + kwinVal(img, 0, thid, addr)", true},
                      FormCase{"v = s + kwinVal(img, a, thid, addr) * tab(img, 1, b, addr)", true},
                      FormCase{"v = xcoord * 1.5 + pi", true},
                      // the parser's own: if-then-else, several results, assignments, rand
                      FormCase{"v = a > 1 ? a : b", false}, FormCase{"v = a, b", false},
                      FormCase{"v = s = a", false}, FormCase{"v = rand(1, 5)", false}));

// ------------------------------------------------------------------ runs of pixels

struct StatementRunCase
{
    std::vector<std::string> statements;
    std::vector<int> blockLen;
    StatementBlock::Outcome outcome;
};

class StatementRuns : public ::testing::TestWithParam<StatementRunCase>
{
};

// a run computes every pixel's statements as the parser does, or leaves them to the pixels run
// one by one
TEST_P(StatementRuns, GiveTheParsersBitsOrLeaveThePixels)
{
    const StatementRunCase& c = GetParam();
    Statements statements(c.statements, c.blockLen);
    const std::unique_ptr<StatementBlock> block = statements.Block("out");
    ASSERT_TRUE(block->IsUsable());
    const std::map<std::string, double> before = statements.mVariables;
    const std::size_t n = otb::nmkernelscript::kRunLength;
    ASSERT_EQ(statements.Run(*block, n), c.outcome);
    if (c.outcome != StatementBlock::Outcome::Done)
    {
        // a run that gives way leaves the variables as they were
        EXPECT_EQ(statements.mVariables, before);
        return;
    }
    const std::map<std::string, double> after = statements.mVariables;
    for (std::size_t p = 0; p < n; ++p)
    {
        const double output = block->Outputs()[p];
        const double expected = statements.Expected("out", p);
        EXPECT_TRUE(SameBits(output, expected)) << p << ": " << output << " " << expected;
    }
    // the variables hold what the last pixel left
    EXPECT_EQ(after, statements.mVariables);
}

INSTANTIATE_TEST_SUITE_P(
    Statements, StatementRuns,
    ::testing::Values(
        StatementRunCase{{"out = a * 2 + 1"}, {}, StatementBlock::Outcome::Done},
        StatementRunCase{{"t = a / 7 - b", "out = t * t + s - xcoord"}, {}, StatementBlock::Outcome::Done},
        StatementRunCase{{"t = (a > 100) + (b < 0) * 2", "out = t == 2 || a == 3"}, {}, StatementBlock::Outcome::Done},
        StatementRunCase{{"out = max(a, b, 40) + sqrt(a) - fmod(b, 3)"}, {}, StatementBlock::Outcome::Done},
        StatementRunCase{{"out = tab(img, 2, s, addr) + a"}, {}, StatementBlock::Outcome::Done},
        // a loop over the window: the same turns at every pixel
        StatementRunCase{{"w = 0", "i = 0", "c = i < 9", "i = i + 1", "w = w + kwinVal(img, i, thid, addr)", "out = w / 9"},
                {1, 4, 1, 1, 1, 1},
                StatementBlock::Outcome::Done},
        // the previous pixel's value of a variable the script assigns
        StatementRunCase{{"out = out + a"}, {}, StatementBlock::Outcome::Off},
        StatementRunCase{{"t = u + 1", "u = a", "out = t"}, {}, StatementBlock::Outcome::Off},
        // a loop whose turns differ between the pixels
        StatementRunCase{{"n = 0", "i = 0", "c = i < a", "i = i + 1", "n = n + 1", "out = n"},
                {1, 4, 1, 1, 1, 1},
                StatementBlock::Outcome::Off},
        // a window position that differs between the pixels
        StatementRunCase{{"out = kwinVal(img, a, thid, addr)"}, {}, StatementBlock::Outcome::Off},
        // a callback failing at a pixel of the run: its report comes from that pixel's statements
        StatementRunCase{{"out = tab(img, 1, a, addr)"}, {}, StatementBlock::Outcome::Refused},
        StatementRunCase{{"out = kwinVal(img, ycoord, thid, addr)"}, {}, StatementBlock::Outcome::Refused},
        StatementRunCase{{"out = kwinVal(img, 0, ycoord - 2, addr)"}, {}, StatementBlock::Outcome::Refused}));

// windows are the run's values at one active position
TEST(NMStatementBlock, ReadsAWindowPositionForTheWholeRun)
{
    Statements statements({"out = kwinVal(img, 4, thid, addr) - kwinVal(img, 0, thid, addr) * 2"});
    const std::unique_ptr<StatementBlock> block = statements.Block("out");
    ASSERT_TRUE(block->IsUsable());
    ASSERT_EQ(statements.Run(*block, 100), StatementBlock::Outcome::Done);
    for (std::size_t p = 0; p < 100; ++p)
    {
        EXPECT_EQ(block->Outputs()[p], (4000.0 + static_cast<double>(p)) - static_cast<double>(p) * 2) << p;
    }
    EXPECT_EQ(statements.mVariables.at("out"), 4000.0 + 99 - 99 * 2);
}

} // namespace
