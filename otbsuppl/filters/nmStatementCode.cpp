/*
 * Turns the bytecode muParser made of a statement into a list of operations and runs that list in
 * place of the parser. Run evaluates a statement with its parser the first time, while the trace
 * records the names passed to callbacks; Compile then translates the bytecode with those names and
 * keeps the result if a trial run repeats the first value. Later evaluations go through the runner
 * that Compile chose, or back to the parser if it chose none. The operations hold addresses of
 * variables, so a compiled statement reads their current values at each run.
 */
#include "nmStatementCode.h"

#include <cstring>

#include "nmStatementOps.h"

namespace otb
{

namespace nmkernelscript
{

namespace
{

bool IsBinary(mu::ECmdCode cmd)
{
    // Relies on the order of muParser's command codes, which begin with the binary operators and
    // end them at cmLOR; assignment comes after it and so is not counted here.
    return cmd <= mu::cmLOR;
}

/** The operands that \a op reads itself. */
inline void Gather(const Op& op, double* a)
{
    for (int k = 0; k < op.argc; ++k)
    {
        a[k] = *op.in[k];
    }
}

typedef StatementCode::Program Program;

// Evaluates the operations on a small stack whose newest value is *top. There are no bounds checks
// here: Translate has already refused programs that would underflow the stack or go beyond
// kMaxDepth.
double RunOps(const Program& program)
{
    double stack[kMaxDepth];
    double* top = stack - 1;
    for (const Op& op : program.ops)
    {
        switch (op.kind)
        {
        case Kind::Push:
            *++top = *op.in[0];
            break;
        case Kind::VarMul:
            *++top = VarMul(*op.in[0], op.mul, op.add);
            break;
        case Kind::VarPow2:
        case Kind::VarPow3:
        case Kind::VarPow4:
            *++top = VarPow(op.kind, *op.in[0]);
            break;
        case Kind::Binary:
            // The left operand lies deeper. For 5 - 3 the stack ends in 5, 3: top steps down to
            // the 5, top[1] is still the 3, and the 2 replaces the 5.
            --top;
            top[0] = Binary(op.cmd, top[0], top[1]);
            break;
        case Kind::BinaryIn:
            top[0] = Binary(op.cmd, top[0], *op.in[0]);
            break;
        case Kind::Fun:
        case Kind::StrFun:
            // Moves to the first argument, where the result also goes: with two arguments top goes
            // back one place. Calls without arguments never come here, as Translate makes them
            // FunIn or StrFunIn.
            top -= op.argc - 1;
            top[0] = Call(op, top);
            break;
        case Kind::FunIn:
        case Kind::StrFunIn:
        {
            double a[3];
            Gather(op, a);
            *++top = Call(op, a);
            break;
        }
        case Kind::MultFun:
            // A negative argc is muParser's mark for a variable number of arguments. With argc -3,
            // top goes back two places and the callback gets three values.
            top -= -op.argc - 1;
            top[0] = op.fun.call_multfun(top, -op.argc);
            break;
        }
    }
    // Translate accepts a program only when it ends at depth 1, so this is the single value left.
    return *top;
}

// the forms of most statements of a script: a value, a counter step, a test or an operation
// on two operands, and a sum that grows by a call
double RunPush(const Program& program)
{
    return *program.ops[0].in[0];
}

double RunVarMul(const Program& program)
{
    const Op& op = program.ops[0];
    return VarMul(*op.in[0], op.mul, op.add);
}

double RunBinaryIn(const Program& program)
{
    return Binary(program.ops[1].cmd, *program.ops[0].in[0], *program.ops[1].in[0]);
}

double RunPushStrFunBinary(const Program& program)
{
    // Read before the callback runs, in the order in which RunOps would push it.
    const double a = *program.ops[0].in[0];
    const Op& call = program.ops[1];
    double in[3];
    Gather(call, in);
    return Binary(program.ops[2].cmd, a, CallStrFun(call, in));
}

/** The stack depth after \a token, or -1 for an operation the compiled form does not run. */
int DepthAfter(const mu::SToken& token, int depth)
{
    if (IsBinary(token.Cmd))
    {
        // Two operands become one result, so depth 3 gives 2; with fewer than two operands the
        // statement is refused.
        return depth >= 2 ? depth - 1 : -1;
    }
    switch (token.Cmd)
    {
    case mu::cmVAR:
    case mu::cmVAL:
    case mu::cmVARPOW2:
    case mu::cmVARPOW3:
    case mu::cmVARPOW4:
    case mu::cmVARMUL:
        return depth + 1;
    case mu::cmFUNC:
        // rand draws anew at every call: running it once more to check would change its sequence
        if (token.Fun.cb._pRawFun == reinterpret_cast<mu::erased_fun_type>(&MultiParser::rnum))
        {
            return -1;
        }
        // Three is the limit because Op::in has three places and CallFun has no form for more.
        if (token.Fun.argc >= 0 && token.Fun.argc <= 3)
        {
            return depth - token.Fun.argc >= 0 ? depth - token.Fun.argc + 1 : -1;
        }
        // With argc -3, depth 4 becomes 2. A fixed count above three also ends here and gives -1.
        return token.Fun.argc < 0 && depth + token.Fun.argc >= 0 ? depth + token.Fun.argc + 1 : -1;
    case mu::cmFUNC_STR:
        return token.Fun.argc >= 0 && token.Fun.argc <= 3 && depth - token.Fun.argc >= 0
                   ? depth - token.Fun.argc + 1
                   : -1;
    default:
        return -1;
    }
}

/** Whether the last \a count operations of \a ops push operands that nothing has taken yet. */
bool EndsWithPushes(const std::vector<Op>& ops, int count)
{
    // A count of 0 gives false, so the callers choose the kind of a call without arguments
    // themselves.
    if (count < 1 || ops.size() < static_cast<std::size_t>(count))
    {
        return false;
    }
    for (std::size_t k = ops.size() - static_cast<std::size_t>(count); k < ops.size(); ++k)
    {
        if (ops[k].kind != Kind::Push)
        {
            return false;
        }
    }
    return true;
}

/** Replaces the last \a count pushes of \a ops by \a call reading their operands. */
void TakePushes(std::vector<Op>& ops, Op call, int count)
{
    const std::size_t first = ops.size() - static_cast<std::size_t>(count);
    for (int k = 0; k < count; ++k)
    {
        // The earliest push becomes in[0], which keeps the arguments in order. The addresses are
        // copied before the resize drops the pushes.
        call.in[k] = ops[first + static_cast<std::size_t>(k)].in[0];
    }
    ops.resize(first);
    ops.push_back(call);
}

/** muParser's bytecode as operations; false for one that the compiled form does not run. */
bool Translate(const mu::ParserByteCode& code, const std::vector<const char*>& names, Program& program)
{
    std::size_t nextName = 0;
    int depth = 0;
    std::vector<Op>& ops = program.ops;
    for (const mu::SToken* token = code.GetBase(); token->Cmd != mu::cmEND; ++token)
    {
        depth = DepthAfter(*token, depth);
        // Depth 32 still fits the array in RunOps; 33 is refused. The depth is counted per token,
        // before pushes are folded away, so the real stack never gets deeper than this count.
        if (depth < 0 || depth > kMaxDepth)
        {
            return false;
        }
        Op op{Kind::Push, token->Cmd, 0, {nullptr, nullptr, nullptr}, 0, 0, {}, nullptr};
        if (IsBinary(token->Cmd))
        {
            // Only the right operand can be folded: a / b first gives Push a, Push b, and the
            // division turns them into Push a, BinaryIn b. Nothing runs between the push and its
            // use, so reading b later gives the same value.
            if (!ops.empty() && ops.back().kind == Kind::Push)
            {
                op.kind = Kind::BinaryIn;
                TakePushes(ops, op, 1);
            }
            else
            {
                op.kind = Kind::Binary;
                ops.push_back(op);
            }
            continue;
        }
        switch (token->Cmd)
        {
        case mu::cmVAR:
            op.in[0] = token->Val.ptr;
            break;
        case mu::cmVAL:
            program.constants.push_back(token->Val.data2);
            op.in[0] = &program.constants.back();
            break;
        case mu::cmVARPOW2:
        case mu::cmVARPOW3:
        case mu::cmVARPOW4:
        case mu::cmVARMUL:
            op.kind = token->Cmd == mu::cmVARMUL    ? Kind::VarMul
                      : token->Cmd == mu::cmVARPOW2 ? Kind::VarPow2
                      : token->Cmd == mu::cmVARPOW3 ? Kind::VarPow3
                                                    : Kind::VarPow4;
            op.in[0] = token->Val.ptr;
            // For 2 * x + 3, mul is 2 and add is 3, so x = 4 gives 11. The power kinds do not use
            // these two.
            op.mul = token->Val.data;
            op.add = token->Val.data2;
            break;
        case mu::cmFUNC:
            op.argc = token->Fun.argc;
            op.fun = token->Fun.cb;
            if (op.argc < 0)
            {
                op.kind = Kind::MultFun;
            }
            else if (EndsWithPushes(ops, op.argc))
            {
                op.kind = Kind::FunIn;
                TakePushes(ops, op, op.argc);
                // TakePushes has already appended the call; going on to the push_back below would
                // add it twice.
                continue;
            }
            else
            {
                op.kind = op.argc == 0 ? Kind::FunIn : Kind::Fun;
            }
            break;
        default:
            // a name callback: called in bytecode order, each with its own name
            if (nextName >= names.size())
            {
                return false;
            }
            op.argc = token->Fun.argc;
            op.fun = token->Fun.cb;
            // Keeps the pointer, not a copy of the text, so the text must live as long as the
            // program.
            op.name = names[nextName++];
            if (EndsWithPushes(ops, op.argc))
            {
                op.kind = Kind::StrFunIn;
                TakePushes(ops, op, op.argc);
                continue;
            }
            op.kind = op.argc == 0 ? Kind::StrFunIn : Kind::StrFun;
            break;
        }
        ops.push_back(op);
    }
    // one result, and every traced name taken by a callback of this statement
    return depth == 1 && nextName == names.size();
}

} // namespace

StatementCode::StatementCode() : m_Run(nullptr), m_bTried(false) {}

// Defined here because the unique_ptr needs the complete Program to delete it, and
// nmStatementCode.h only declares that type.
StatementCode::~StatementCode() = default;

StatementCode::StatementCode(StatementCode&& other) noexcept = default;

StatementCode& StatementCode::operator=(StatementCode&& other) noexcept = default;

bool BytecodeVersionKnown(const std::string& headerVersion, const std::string& libraryVersion)
{
    const auto is = [](const std::string& version) {
        // The version must be followed by the end of the text or a space: "2.3.3 (Release)"
        // matches, while "2.3.30" and "2.3" do not.
        return version.compare(0, std::strlen(kBytecodeVersion), kBytecodeVersion) == 0 &&
               (version.size() == std::strlen(kBytecodeVersion) || version[std::strlen(kBytecodeVersion)] == ' ');
    };
    return is(headerVersion) && is(libraryVersion);
}

void StatementCode::Compile(const MultiParser& parser, const std::vector<const char*>& names, double first)
{
    // Set before anything can fail, so a statement that cannot be compiled is not tried again at
    // each pixel.
    m_bTried = true;
    // the bytecode's layout is the headers', its meaning the library's: both must be the version
    // the translation was written for
    static const bool bKnown = BytecodeVersionKnown(mu::ParserVersion, parser.GetLibraryVersion());
    if (!bKnown)
    {
        return;
    }
    m_Program.reset(new Program());
    try
    {
        if (Translate(parser.GetByteCode(), names, *m_Program))
        {
            const std::vector<Op>& ops = m_Program->ops;
            const auto is = [&ops](std::size_t k, Kind kind) { return ops[k].kind == kind; };
            // RunOps can run any translated program; the forms tested below replace it with a
            // shorter runner that gives the same value.
            m_Run = &RunOps;
            if (ops.size() == 1 && is(0, Kind::Push))
            {
                m_Run = &RunPush;
            }
            else if (ops.size() == 1 && is(0, Kind::VarMul))
            {
                m_Run = &RunVarMul;
            }
            else if (ops.size() == 2 && is(0, Kind::Push) && is(1, Kind::BinaryIn))
            {
                m_Run = &RunBinaryIn;
            }
            else if (ops.size() == 3 && is(0, Kind::Push) && is(1, Kind::StrFunIn) && is(2, Kind::Binary))
            {
                // A sum such as s + tabVal(name, i) has this form: i is folded into the call, but
                // the call itself is no Push, so the addition stays Binary.
                m_Run = &RunPushStrFunBinary;
            }
            // Calls the statement's callbacks a second time, so the variables must still hold what
            // the first evaluation read.
            const double again = Run();
            // Comparing bytes lets a NaN match itself and tells 0.0 from -0.0, which == would not.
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
    // Reached after a refused translation, a different value or an exception. The null runner
    // makes IsCompiled false, which sends the statement back to its parser.
    m_Run = nullptr;
    m_Program.reset();
}

namespace
{

/** A statement's first evaluation, by its parser, with the names its callbacks receive traced
 *  for its compiled form. */
double FirstEvaluation(const MultiParser& parser, StatementCode& code, NameTrace& trace)
{
    trace.names.clear();
    trace.on = true;
    double value = 0;
    try
    {
        value = parser.Eval();
    }
    catch (...)
    {
        // Compile has not run yet, so the statement remains untried and its next evaluation is
        // traced afresh.
        trace.on = false;
        throw;
    }
    // Must come before Compile, whose trial run calls the name callbacks again and would otherwise
    // append to the very names being translated.
    trace.on = false;
    code.Compile(parser, trace.names, value);
    return value;
}

} // namespace

void Run(const StatementList& list, StatementCodes& codes, const bool& abortRequested, const std::atomic<bool>& stop)
{
    // Entry i of codes belongs to parser i of the list. A statement that was tried but not
    // compiled falls through to a plain Eval.
    const auto value = [&list, &codes](std::size_t i) {
        StatementCode& code = codes.codes[i];
        if (code.IsCompiled())
        {
            return code.Run();
        }
        if (!code.IsTried())
        {
            return FirstEvaluation(*list.parsers[i], code, *codes.trace);
        }
        return list.parsers[i]->Eval();
    };
    RunEach(list, value, abortRequested, stop);
}

} // namespace nmkernelscript

} // namespace otb
