#include "nmStatementCode.h"

#include <cmath>
#include <cstring>

namespace otb
{

namespace nmkernelscript
{

namespace
{

// deeper expressions stay with their parser
constexpr std::size_t kMaxDepth = 32;

/** The stack depth after \a op, or -1 for an operation the compiled form does not run. */
int DepthAfter(const mu::SToken& op, int depth)
{
    switch (op.Cmd)
    {
    case mu::cmLE:
    case mu::cmGE:
    case mu::cmNEQ:
    case mu::cmEQ:
    case mu::cmLT:
    case mu::cmGT:
    case mu::cmADD:
    case mu::cmSUB:
    case mu::cmMUL:
    case mu::cmDIV:
    case mu::cmPOW:
    case mu::cmLAND:
    case mu::cmLOR:
        return depth >= 2 ? depth - 1 : -1;
    case mu::cmVAR:
    case mu::cmVAL:
    case mu::cmVARPOW2:
    case mu::cmVARPOW3:
    case mu::cmVARMUL:
        return depth + 1;
    case mu::cmFUNC:
        // rand draws anew at every call: running it once more to check would change its sequence
        if (op.Fun.cb._pRawFun == reinterpret_cast<mu::erased_fun_type>(&MultiParser::rnum))
        {
            return -1;
        }
        if (op.Fun.argc >= 0 && op.Fun.argc <= 3)
        {
            return depth - op.Fun.argc >= 0 ? depth - op.Fun.argc + 1 : -1;
        }
        return op.Fun.argc < 0 && depth + op.Fun.argc >= 0 ? depth + op.Fun.argc + 1 : -1;
    case mu::cmFUNC_STR:
        return op.Fun.argc >= 0 && op.Fun.argc <= 3 && depth - op.Fun.argc >= 0 ? depth - op.Fun.argc + 1 : -1;
    default:
        return -1;
    }
}

} // namespace

bool StatementCode::Translate(const mu::ParserByteCode& code, const std::vector<const char*>& names)
{
    std::size_t nextName = 0;
    int depth = 0;
    for (const mu::SToken* token = code.GetBase(); token->Cmd != mu::cmEND; ++token)
    {
        depth = DepthAfter(*token, depth);
        if (depth < 0 || static_cast<std::size_t>(depth) > kMaxDepth)
        {
            return false;
        }
        Op op{token->Cmd, 0, nullptr, 0, 0, {}, nullptr};
        switch (token->Cmd)
        {
        case mu::cmVAR:
        case mu::cmVAL:
        case mu::cmVARPOW2:
        case mu::cmVARPOW3:
        case mu::cmVARMUL:
            op.var = token->Val.ptr;
            op.mul = token->Val.data;
            op.add = token->Val.data2;
            break;
        case mu::cmFUNC:
            op.argc = token->Fun.argc;
            op.fun = token->Fun.cb;
            break;
        case mu::cmFUNC_STR:
            // the callbacks are called in bytecode order, each with its own name
            if (nextName >= names.size())
            {
                return false;
            }
            op.argc = token->Fun.argc;
            op.fun = token->Fun.cb;
            op.name = names[nextName++];
            break;
        default:
            break;
        }
        m_Ops.push_back(op);
    }
    // one result, and every traced name taken by a callback of this statement
    return depth == 1 && nextName == names.size();
}

void StatementCode::Compile(const MultiParser& parser, const std::vector<const char*>& names, double first)
{
    m_bTried = true;
    try
    {
        if (Translate(parser.GetByteCode(), names))
        {
            const double again = Run();
            if (std::memcmp(&again, &first, sizeof(double)) == 0)
            {
                return;
            }
        }
    }
    catch (...)
    {
        // the parser goes on evaluating this statement
    }
    m_Ops.clear();
}

double StatementCode::Run() const
{
    // as muParser's interpreter computes each operation, so that the results are the same bits
    double stack[kMaxDepth];
    double* top = stack - 1;
    for (const Op& op : m_Ops)
    {
        switch (op.cmd)
        {
        case mu::cmLE:
            --top;
            top[0] = top[0] <= top[1];
            break;
        case mu::cmGE:
            --top;
            top[0] = top[0] >= top[1];
            break;
        case mu::cmNEQ:
            --top;
            top[0] = top[0] != top[1];
            break;
        case mu::cmEQ:
            --top;
            top[0] = top[0] == top[1];
            break;
        case mu::cmLT:
            --top;
            top[0] = top[0] < top[1];
            break;
        case mu::cmGT:
            --top;
            top[0] = top[0] > top[1];
            break;
        case mu::cmADD:
            --top;
            top[0] += top[1];
            break;
        case mu::cmSUB:
            --top;
            top[0] -= top[1];
            break;
        case mu::cmMUL:
            --top;
            top[0] *= top[1];
            break;
        case mu::cmDIV:
            --top;
            top[0] /= top[1];
            break;
        case mu::cmPOW:
            --top;
            top[0] = std::pow(top[0], top[1]);
            break;
        case mu::cmLAND:
            --top;
            top[0] = top[0] && top[1];
            break;
        case mu::cmLOR:
            --top;
            top[0] = top[0] || top[1];
            break;
        case mu::cmVAR:
            *++top = *op.var;
            break;
        case mu::cmVAL:
            *++top = op.add;
            break;
        case mu::cmVARPOW2:
        {
            const double v = *op.var;
            *++top = v * v;
            break;
        }
        case mu::cmVARPOW3:
        {
            const double v = *op.var;
            *++top = v * v * v;
            break;
        }
        case mu::cmVARMUL:
            *++top = *op.var * op.mul + op.add;
            break;
        case mu::cmFUNC:
            switch (op.argc)
            {
            case 0:
                *++top = op.fun.call_fun<0>();
                break;
            case 1:
                top[0] = op.fun.call_fun<1>(top[0]);
                break;
            case 2:
                --top;
                top[0] = op.fun.call_fun<2>(top[0], top[1]);
                break;
            case 3:
                top -= 2;
                top[0] = op.fun.call_fun<3>(top[0], top[1], top[2]);
                break;
            default:
                top -= -op.argc - 1;
                top[0] = op.fun.call_multfun(top, -op.argc);
                break;
            }
            break;
        case mu::cmFUNC_STR:
            top -= op.argc - 1;
            switch (op.argc)
            {
            case 0:
                top[0] = op.fun.call_strfun<1>(op.name);
                break;
            case 1:
                top[0] = op.fun.call_strfun<2>(op.name, top[0]);
                break;
            case 2:
                top[0] = op.fun.call_strfun<3>(op.name, top[0], top[1]);
                break;
            default:
                top[0] = op.fun.call_strfun<4>(op.name, top[0], top[1], top[2]);
                break;
            }
            break;
        default:
            break;
        }
    }
    return *top;
}

} // namespace nmkernelscript

} // namespace otb
