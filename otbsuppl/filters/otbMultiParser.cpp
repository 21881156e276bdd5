/*
 * Wraps one muParser instance, which the constructor stocks with constants and the callbacks rand
 * and fmod. Setting an expression evaluates nothing; Eval and CheckExpr do, reading variables
 * through the addresses given to DefineVar. The instance belongs to its object, while rand passes
 * its bounds through toInt64 and draws from a generator that the whole process shares under a
 * mutex.
 */
#include "otbMultiParser.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <mutex>
#include <random>
#include <sstream>
#include <utility>

#include "nmlog.h"

namespace otb
{

namespace
{

// One generator for all parsers, seeded once (reseeding per parser repeats draws within a
// second); the C library generator stays untouched for its other users.
struct NMRandomSource
{
    std::mutex mMutex;
    std::mt19937_64 mEngine{std::random_device{}()};
};

NMRandomSource& randomSource()
{
    static NMRandomSource source;
    return source;
}

// Cut toward zero; bounds beyond the 64-bit range are clamped to it.
std::int64_t toInt64(MultiParser::ValueType v)
{
    // A double holds 2^63 exactly but not 2^63 - 1, so the test is >= against 2^63; casting a
    // value out of range would be undefined.
    constexpr MultiParser::ValueType limit = 9223372036854775808.0; // 2^63
    if (v >= limit)
    {
        return std::numeric_limits<std::int64_t>::max();
    }
    if (v <= -limit)
    {
        return std::numeric_limits<std::int64_t>::min();
    }
    // 2.9 gives 2 and -2.9 gives -2. NaN passes both tests above, so callers must sort it out
    // first, as rnum does.
    return static_cast<std::int64_t>(v);
}

} // namespace

MultiParser::MultiParser()
{
    m_InternalMultiParser.DefineConst("e", 2.718281828459045);
    m_InternalMultiParser.DefineConst("log2e", 1.4426950408889634);
    m_InternalMultiParser.DefineConst("log10e", 0.4342944819032518);
    m_InternalMultiParser.DefineConst("ln2", 0.6931471805599453);
    m_InternalMultiParser.DefineConst("ln10", 2.302585092994046);
    m_InternalMultiParser.DefineConst("pi", 3.141592653589793);
    m_InternalMultiParser.DefineConst("euler", 0.5772156649015329);

    // rand must not be folded into a constant: each evaluation draws anew
    m_InternalMultiParser.DefineFun("rand", &MultiParser::rnum, false);
    m_InternalMultiParser.DefineFun("fmod", &MultiParser::calcMod, true);
}

void MultiParser::SetExpr(const std::string& expression)
{
    // Comes first so that m_Expression keeps the earlier text if muParser throws.
    m_InternalMultiParser.SetExpr(expression);
    m_Expression = expression;
}

const std::string& MultiParser::GetExpr() const
{
    return m_Expression;
}

MultiParser::ValueType MultiParser::Eval() const
{
    return m_InternalMultiParser.Eval();
}

MultiParser::ValueType* MultiParser::Eval(int& numResults) const
{
    return m_InternalMultiParser.Eval(numResults);
}

int MultiParser::GetNumResults() const
{
    return m_InternalMultiParser.GetNumResults();
}

bool MultiParser::CheckExpr() const
{
    try
    {
        // The value is dropped, but callbacks do run: checking an expression with rand advances
        // the shared generator.
        m_InternalMultiParser.Eval();
    }
    catch (const mu::ParserError& e)
    {
        std::ostringstream report;
        report << std::endl << "Message:    " << e.GetMsg() << std::endl
               << "Formula:    " << e.GetExpr() << std::endl
               << "Token:      " << e.GetToken() << std::endl
               << "Position:   " << e.GetPos() << std::endl;
        NMErr(GetNameOfClass(), << report.str());
        return false;
    }
    return true;
}

void MultiParser::DefineVar(const StringType& name, ValueType* var)
{
    m_InternalMultiParser.DefineVar(name, var);
}

void MultiParser::DefineConst(const StringType& name, const ValueType& value)
{
    m_InternalMultiParser.DefineConst(name, value);
}

void MultiParser::DefineStrConst(const StringType& name, const StringType& value)
{
    m_InternalMultiParser.DefineStrConst(name, value);
}

void MultiParser::ClearVar()
{
    m_InternalMultiParser.ClearVar();
}

const MultiParser::VariableMapType& MultiParser::GetVar() const
{
    return m_InternalMultiParser.GetVar();
}

const MultiParser::CharType* MultiParser::ValidNameChars() const
{
    return m_InternalMultiParser.ValidNameChars();
}

MultiParser::ValueType MultiParser::rnum(ValueType lower, ValueType upper)
{
    if (std::isnan(lower) || std::isnan(upper))
    {
        return std::numeric_limits<ValueType>::quiet_NaN();
    }
    std::int64_t lo = toInt64(lower);
    std::int64_t hi = toInt64(upper);
    // The distribution requires lo <= hi and includes both ends: rand(5.9, -2.9) cuts to 5 and -2,
    // swaps them and draws from -2 to 5.
    if (hi < lo)
    {
        std::swap(lo, hi);
    }
    std::uniform_int_distribution<std::int64_t> draw(lo, hi);
    NMRandomSource& source = randomSource();
    // Each draw changes the engine's state, so the lock is held until the value is computed; the
    // distribution is local and needs none.
    std::lock_guard<std::mutex> lock(source.mMutex);
    return static_cast<ValueType>(draw(source.mEngine));
}

MultiParser::ValueType MultiParser::calcMod(ValueType numer, ValueType denom)
{
    // calcMod(-7, 3) gives -1; a zero denom gives NaN, not a parser error.
    return std::fmod(numer, denom);
}

} // namespace otb
