#ifndef nmStatementOps_h
#define nmStatementOps_h

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "nmStatementCode.h"

namespace otb
{

namespace nmkernelscript
{

/** The deepest stack of a compiled statement; deeper expressions stay with their parser. */
constexpr int kMaxDepth = 32;

/** What an operation of a compiled statement does. Besides muParser's own operations, an
 *  operand pushed just before the binary operation or the call that takes it is read by that
 *  operation directly: the same values in the same order, with fewer steps. */
enum class Kind
{
    Push,     // *in[0]: a variable or a constant
    VarMul,   // *in[0] * mul + add
    VarPow2,
    VarPow3,
    VarPow4,
    Binary,   // top = top <cmd> top + 1
    BinaryIn, // top = top <cmd> *in[0]
    Fun,      // argc numbers from the stack
    FunIn,    // argc numbers from in
    StrFun,   // a name and argc numbers from the stack
    StrFunIn, // a name and argc numbers from in
    MultFun   // -argc numbers from the stack
};

struct Op
{
    Kind kind;
    mu::ECmdCode cmd;
    int argc;
    const double* in[3];
    double mul;
    double add;
    mu::generic_callable_type fun;
    const char* name;
};

/** A compiled statement's operations and the constants they read. */
struct StatementCode::Program
{
    std::vector<Op> ops;
    // the constants that Push reads; a deque keeps their addresses while it grows
    std::deque<double> constants;

    bool HoldsConstant(const double* value) const
    {
        return std::any_of(constants.begin(), constants.end(), [value](const double& c) { return &c == value; });
    }
};

/** \a v with its quiet bit set, as the processor passes a NaN operand on. */
inline double QuietNaN(double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits |= 0x0008000000000000ull;
    std::memcpy(&v, &bits, sizeof bits);
    return v;
}

/** The result \a r of an arithmetic operation on \a a and another operand as muParser's
 *  interpreter gives it: the processor's NaN rule for the operands in the interpreter's order,
 *  whatever order the compiler chose for the operands of + and *. The first operand's NaN when
 *  it has one; otherwise the processor's result, which is the other operand's NaN when that has
 *  one (a NaN meets a number in either order alike). Free of branches, so that it runs over the
 *  pixels of a run at once. */
inline double InOperandOrder(double r, double a)
{
    return a != a ? QuietNaN(a) : r;
}

/** muParser's binary operations, computed as its interpreter computes them. */
inline double Binary(mu::ECmdCode cmd, double a, double b)
{
    switch (cmd)
    {
    case mu::cmLE:
        return a <= b;
    case mu::cmGE:
        return a >= b;
    case mu::cmNEQ:
        return a != b;
    case mu::cmEQ:
        return a == b;
    case mu::cmLT:
        return a < b;
    case mu::cmGT:
        return a > b;
    case mu::cmADD:
        return InOperandOrder(a + b, a);
    case mu::cmSUB:
        return InOperandOrder(a - b, a);
    case mu::cmMUL:
        return InOperandOrder(a * b, a);
    case mu::cmDIV:
        return InOperandOrder(a / b, a);
    case mu::cmPOW:
        return std::pow(a, b);
    case mu::cmLAND:
        return a && b;
    default:
        return a || b;
    }
}



/** muParser's "variable times factor plus offset": the product first, then the sum. */
inline double VarMul(double v, double mul, double add)
{
    const double product = InOperandOrder(v * mul, v);
    return InOperandOrder(product + add, product);
}

/** muParser's powers of a variable, its products from the left. */
inline double VarPow(Kind kind, double v)
{
    const double v2 = v * v;
    return kind == Kind::VarPow2 ? v2 : (kind == Kind::VarPow3 ? v2 * v : v2 * v * v);
}

inline double CallFun(const Op& op, const double* a)
{
    switch (op.argc)
    {
    case 0:
        return op.fun.call_fun<0>();
    case 1:
        return op.fun.call_fun<1>(a[0]);
    case 2:
        return op.fun.call_fun<2>(a[0], a[1]);
    default:
        return op.fun.call_fun<3>(a[0], a[1], a[2]);
    }
}

inline double CallStrFun(const Op& op, const double* a)
{
    switch (op.argc)
    {
    case 0:
        return op.fun.call_strfun<1>(op.name);
    case 1:
        return op.fun.call_strfun<2>(op.name, a[0]);
    case 2:
        return op.fun.call_strfun<3>(op.name, a[0], a[1]);
    default:
        return op.fun.call_strfun<4>(op.name, a[0], a[1], a[2]);
    }
}

/** A callback with a name (kwinVal, tabVal) or one of numbers only. */
inline double Call(const Op& op, const double* a)
{
    return op.name != nullptr ? CallStrFun(op, a) : CallFun(op, a);
}

} // namespace nmkernelscript

} // namespace otb

#endif
