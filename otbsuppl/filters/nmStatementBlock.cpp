#include "nmStatementBlock.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nmScriptBinding.h"
#include "nmStatementCode.h"
#include "nmStatementOps.h"

namespace otb
{

namespace nmkernelscript
{

namespace
{

/** Where an operand's value comes from. */
enum class Source
{
    Fixed, // a constant or a variable no kernel statement assigns: the same for every pixel
    Var,   // a variable the kernel statements assign
    X,
    Y,
    Z,
    Lanes // a value the caller gives for every pixel
};

struct Operand
{
    Source source = Source::Fixed;
    const double* fixed = nullptr;
    std::size_t index = 0;
};

/** An operation of a compiled statement with its operands resolved. */
struct BlockOp
{
    const Op* op;
    Operand in[3];
    /** A window read: the image's place in the binding. */
    bool bWindow = false;
    std::size_t image = 0;
};

struct BlockStatement
{
    std::vector<BlockOp> ops;
    /** The variable that receives the statement's value. */
    std::size_t target;
};

/** The values of one operand or result over the run: \a v[p] for every pixel, or *\a v for all
 *  of them. */
struct Column
{
    const double* v;
    bool uniform;

    double at(std::size_t p) const { return uniform ? *v : v[p]; }
};

enum class State
{
    // not yet assigned at this pixel: its value would be the previous pixel's
    Carried,
    Uniform,
    Lanes
};

struct Variable
{
    double* slot;
    State state = State::Carried;
    double value = 0;
    double* lanes = nullptr;
};

/** The statements cannot run over this run (Refused) or over any run (Off). */
struct Unplanned
{
    StatementBlock::Outcome outcome;
};

} // namespace

struct StatementBlock::Plan
{
    std::vector<BlockStatement> statements;
    const std::vector<int>& blockLen;
    std::vector<Variable> variables;
    /** The output variable's place among the variables, or its fixed value. */
    bool bOutputIsVariable = false;
    std::size_t output = 0;
    const double* outputFixed = nullptr;
    /** The output of each pixel of the last run: the output variable's lanes, or its one value
     *  repeated. */
    const double* outputs = nullptr;
    std::vector<double> uniformOutputs;
    /** The binding's key and thread, which every window read checks. */
    double key;
    double thid;
    std::size_t windowSize = 0;
    /** Which lane slots the statements read, and whether they read xcoord. */
    std::vector<bool> reads;
    bool bReadsX = false;

    /** The run's values: the variables' lanes, then one row per stack level. */
    std::vector<double> storage;
    std::vector<double*> levels;
    std::vector<double> levelValues;
    std::vector<Column> stack;
    const RunInputs* inputs = nullptr;

    explicit Plan(const std::vector<int>& lengths) : blockLen(lengths), key(0), thid(0) {}

    Column Read(const Operand& in) const;
    Column Unary(std::size_t level, Column a, Kind kind, const Op& op);
    Column BinaryOf(std::size_t level, mu::ECmdCode cmd, Column a, Column b);
    Column Window(std::size_t level, const BlockOp& b, const Column* args);
    Column Calls(std::size_t level, const Op& op, const Column* args, int argc);
    Column Evaluate(const BlockStatement& statement);
    void Assign(std::size_t i);
    bool Test(std::size_t i);
};

namespace
{

template <class TFunction>
Column Map1(double* out, double& one, Column a, std::size_t n, const TFunction& f)
{
    if (a.uniform)
    {
        one = f(*a.v);
        return {&one, true};
    }
    for (std::size_t p = 0; p < n; ++p)
    {
        out[p] = f(a.v[p]);
    }
    return {out, false};
}

template <class TFunction>
Column Map2(double* out, double& one, Column a, Column b, std::size_t n, const TFunction& f)
{
    if (a.uniform && b.uniform)
    {
        one = f(*a.v, *b.v);
        return {&one, true};
    }
    if (a.uniform)
    {
        const double x = *a.v;
        for (std::size_t p = 0; p < n; ++p)
        {
            out[p] = f(x, b.v[p]);
        }
    }
    else if (b.uniform)
    {
        const double y = *b.v;
        for (std::size_t p = 0; p < n; ++p)
        {
            out[p] = f(a.v[p], y);
        }
    }
    else
    {
        for (std::size_t p = 0; p < n; ++p)
        {
            out[p] = f(a.v[p], b.v[p]);
        }
    }
    return {out, false};
}

/** muParser's binary operation \a VCmd over the pixels of a run. */
template <mu::ECmdCode VCmd>
Column LoopOf(double* out, double& one, Column a, Column b, std::size_t n)
{
    return Map2(out, one, a, b, n, [](double x, double y) { return Binary(VCmd, x, y); });
}

typedef Column (*BinaryLoop)(double* out, double& one, Column a, Column b, std::size_t n);

} // namespace

Column StatementBlock::Plan::Read(const Operand& in) const
{
    switch (in.source)
    {
    case Source::Fixed:
        return {in.fixed, true};
    case Source::Var:
    {
        const Variable& v = variables[in.index];
        if (v.state == State::Carried)
        {
            throw Unplanned{Outcome::Off};
        }
        return v.state == State::Uniform ? Column{&v.value, true} : Column{v.lanes, false};
    }
    case Source::X:
        return {inputs->x, false};
    case Source::Y:
        return {&inputs->y, true};
    case Source::Z:
        return {&inputs->z, true};
    default:
        return {inputs->lanes[in.index], false};
    }
}

Column StatementBlock::Plan::Unary(std::size_t level, Column a, Kind kind, const Op& op)
{
    double* out = levels[level];
    double& one = levelValues[level];
    const std::size_t n = inputs->n;
    if (kind == Kind::VarMul)
    {
        const double mul = op.mul;
        const double add = op.add;
        return Map1(out, one, a, n, [mul, add](double v) { return VarMul(v, mul, add); });
    }
    return Map1(out, one, a, n, [kind](double v) { return VarPow(kind, v); });
}

Column StatementBlock::Plan::BinaryOf(std::size_t level, mu::ECmdCode cmd, Column a, Column b)
{
    // one loop per operation, so that the operation is chosen once per run; indexed by the codes of
    // the binary operations, 0 to cmLOR
    static const BinaryLoop loops[] = {
        &LoopOf<mu::cmLE>,  &LoopOf<mu::cmGE>,  &LoopOf<mu::cmNEQ>, &LoopOf<mu::cmEQ>,  &LoopOf<mu::cmLT>,
        &LoopOf<mu::cmGT>,  &LoopOf<mu::cmADD>, &LoopOf<mu::cmSUB>, &LoopOf<mu::cmMUL>, &LoopOf<mu::cmDIV>,
        &LoopOf<mu::cmPOW>, &LoopOf<mu::cmLAND>, &LoopOf<mu::cmLOR>};
    return loops[cmd](levels[level], levelValues[level], a, b, inputs->n);
}

Column StatementBlock::Plan::Window(std::size_t level, const BlockOp& b, const Column* args)
{
    // one position, thread and filter for the whole run, as the callback itself would accept
    // them; anything else, failures included, the pixels run one by one
    if (!args[0].uniform || !args[1].uniform || !args[2].uniform)
    {
        throw Unplanned{Outcome::Off};
    }
    std::size_t k = 0;
    const double threadId = *args[1].v;
    if (*args[2].v != key || (threadId != thid && std::trunc(threadId) != thid) ||
        !IndexInRange(*args[0].v, windowSize, k))
    {
        throw Unplanned{Outcome::Refused};
    }
    inputs->window(b.image, k, levels[level]);
    return {levels[level], false};
}

Column StatementBlock::Plan::Calls(std::size_t level, const Op& op, const Column* args, int argc)
{
    double* out = levels[level];
    bool bUniform = true;
    for (int k = 0; k < argc; ++k)
    {
        bUniform = bUniform && args[k].uniform;
    }
    const std::size_t n = bUniform ? 1 : inputs->n;
    // every callback but the window's (and rand, which is never compiled) gives the same value
    // for the same arguments
    double a[kMaxDepth];
    for (std::size_t p = 0; p < n; ++p)
    {
        for (int k = 0; k < argc; ++k)
        {
            a[k] = args[k].at(p);
        }
        out[p] = op.kind == Kind::MultFun ? op.fun.call_multfun(a, argc) : Call(op, a);
    }
    if (bUniform)
    {
        levelValues[level] = out[0];
        return {&levelValues[level], true};
    }
    return {out, false};
}

Column StatementBlock::Plan::Evaluate(const BlockStatement& statement)
{
    std::size_t top = 0;
    Column* s = stack.data();
    for (const BlockOp& b : statement.ops)
    {
        const Op& op = *b.op;
        switch (op.kind)
        {
        case Kind::Push:
            s[top++] = Read(b.in[0]);
            break;
        case Kind::VarMul:
        case Kind::VarPow2:
        case Kind::VarPow3:
        case Kind::VarPow4:
            s[top] = Unary(top, Read(b.in[0]), op.kind, op);
            ++top;
            break;
        case Kind::Binary:
            --top;
            s[top - 1] = BinaryOf(top - 1, op.cmd, s[top - 1], s[top]);
            break;
        case Kind::BinaryIn:
            s[top - 1] = BinaryOf(top - 1, op.cmd, s[top - 1], Read(b.in[0]));
            break;
        case Kind::Fun:
        case Kind::StrFun:
        case Kind::MultFun:
        {
            const int argc = op.kind == Kind::MultFun ? -op.argc : op.argc;
            top -= static_cast<std::size_t>(argc);
            s[top] = b.bWindow ? Window(top, b, s + top) : Calls(top, op, s + top, argc);
            ++top;
            break;
        }
        default:
        {
            // FunIn, StrFunIn
            Column args[3];
            for (int k = 0; k < op.argc; ++k)
            {
                args[k] = Read(b.in[k]);
            }
            s[top] = b.bWindow ? Window(top, b, args) : Calls(top, op, args, op.argc);
            ++top;
            break;
        }
        }
    }
    return s[0];
}

void StatementBlock::Plan::Assign(std::size_t i)
{
    const BlockStatement& statement = statements[i];
    const Column result = Evaluate(statement);
    Variable& v = variables[statement.target];
    if (result.uniform)
    {
        v.value = *result.v;
        v.state = State::Uniform;
        return;
    }
    if (result.v != v.lanes)
    {
        std::memcpy(v.lanes, result.v, inputs->n * sizeof(double));
    }
    v.state = State::Lanes;
}

bool StatementBlock::Plan::Test(std::size_t i)
{
    Assign(i);
    const Variable& v = variables[statements[i].target];
    if (v.state == State::Uniform)
    {
        return v.value != 0.0;
    }
    // every pixel of the run must take the same turn
    const bool bTrue = v.lanes[0] != 0.0;
    for (std::size_t p = 1; p < inputs->n; ++p)
    {
        if ((v.lanes[p] != 0.0) != bTrue)
        {
            throw Unplanned{Outcome::Off};
        }
    }
    return bTrue;
}

namespace
{

/** Resolves the operand at \a in of a statement compiled as \a program; false for one whose
 *  source is unknown. */
bool Resolve(const double* in, const StatementCode::Program& program, const StatementBlockSetUp& setUp,
             const std::map<const double*, std::size_t>& targets, Operand& operand)
{
    if (in != nullptr && (in == setUp.xcoord || in == setUp.ycoord || in == setUp.zcoord))
    {
        operand.source = in == setUp.xcoord ? Source::X : (in == setUp.ycoord ? Source::Y : Source::Z);
        return true;
    }
    const auto target = targets.find(in);
    if (target != targets.end())
    {
        operand.source = Source::Var;
        operand.index = target->second;
        return true;
    }
    const auto lane = std::find(setUp.laneSlots.begin(), setUp.laneSlots.end(), in);
    if (lane != setUp.laneSlots.end())
    {
        operand.source = Source::Lanes;
        operand.index = static_cast<std::size_t>(lane - setUp.laneSlots.begin());
        return true;
    }
    // constants, and variables that only the init script assigns
    operand.source = Source::Fixed;
    operand.fixed = in;
    return program.HoldsConstant(in) ||
           std::any_of(setUp.variables.begin(), setUp.variables.end(),
                       [in](const std::pair<const std::string, double>& var) { return &var.second == in; });
}

/** The deepest stack that \a ops leave, in operations that push one value. */
std::size_t Depth(const std::vector<Op>& ops)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    for (const Op& op : ops)
    {
        switch (op.kind)
        {
        case Kind::Binary:
            --depth;
            break;
        case Kind::BinaryIn:
            break;
        case Kind::Fun:
        case Kind::StrFun:
            depth -= static_cast<std::size_t>(op.argc) - 1;
            break;
        case Kind::MultFun:
            depth -= static_cast<std::size_t>(-op.argc) - 1;
            break;
        default:
            ++depth;
            break;
        }
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

} // namespace

StatementBlock::StatementBlock(const StatementBlockSetUp& setUp)
    : m_Plan(new Plan(setUp.list.blockLen)), m_bUsable(false)
{
    Plan& plan = *m_Plan;
    plan.key = setUp.binding != nullptr ? setUp.binding->key : 0;
    plan.thid = setUp.binding != nullptr ? static_cast<double>(setUp.binding->thid) : 0;
    plan.windowSize = setUp.windowSize;
    plan.reads.assign(setUp.laneSlots.size(), false);

    std::map<const double*, std::size_t> targets;
    for (double* target : setUp.list.targets)
    {
        if (targets.emplace(target, plan.variables.size()).second)
        {
            Variable v;
            v.slot = target;
            plan.variables.push_back(v);
        }
    }

    std::size_t depth = 1;
    for (std::size_t i = 0; i < setUp.codes.codes.size(); ++i)
    {
        const StatementCode& code = setUp.codes.codes[i];
        if (!code.IsCompiled())
        {
            return;
        }
        const std::vector<Op>& ops = code.GetProgram().ops;
        depth = std::max(depth, Depth(ops));
        BlockStatement statement{{}, targets.at(setUp.list.targets[i])};
        for (const Op& op : ops)
        {
            BlockOp b{&op, {}, false, 0};
            const int operands = op.kind == Kind::Push || op.kind == Kind::VarMul || op.kind == Kind::VarPow2 ||
                                         op.kind == Kind::VarPow3 || op.kind == Kind::VarPow4 ||
                                         op.kind == Kind::BinaryIn
                                     ? 1
                                 : op.kind == Kind::FunIn || op.kind == Kind::StrFunIn ? op.argc
                                                                                       : 0;
            for (int k = 0; k < operands; ++k)
            {
                if (!Resolve(op.in[k], code.GetProgram(), setUp, targets, b.in[k]))
                {
                    return;
                }
                if (b.in[k].source == Source::Lanes)
                {
                    plan.reads[b.in[k].index] = true;
                }
                plan.bReadsX = plan.bReadsX || b.in[k].source == Source::X;
            }
            if ((op.kind == Kind::StrFun || op.kind == Kind::StrFunIn) && setUp.binding != nullptr &&
                op.fun._pRawFun == reinterpret_cast<mu::erased_fun_type>(setUp.kwinVal))
            {
                const std::vector<std::pair<std::string, const void*>>& windows = setUp.binding->images;
                const auto found =
                    std::find_if(windows.begin(), windows.end(), [&op](const std::pair<std::string, const void*>& w) {
                        return SameName(w.first, op.name);
                    });
                if (found == windows.end() || op.argc != 3)
                {
                    return;
                }
                b.bWindow = true;
                b.image = static_cast<std::size_t>(found - windows.begin());
            }
            statement.ops.push_back(b);
        }
        plan.statements.push_back(std::move(statement));
    }

    const auto output = targets.find(setUp.outputSlot);
    plan.bOutputIsVariable = output != targets.end();
    plan.output = plan.bOutputIsVariable ? output->second : 0;
    plan.outputFixed = setUp.outputSlot;

    plan.storage.assign((plan.variables.size() + depth) * kRunLength, 0.0);
    for (std::size_t v = 0; v < plan.variables.size(); ++v)
    {
        plan.variables[v].lanes = plan.storage.data() + v * kRunLength;
    }
    for (std::size_t l = 0; l < depth; ++l)
    {
        plan.levels.push_back(plan.storage.data() + (plan.variables.size() + l) * kRunLength);
    }
    plan.levelValues.assign(depth, 0.0);
    plan.uniformOutputs.assign(kRunLength, 0.0);
    plan.stack.assign(depth, Column{nullptr, true});
    m_bUsable = true;
}

StatementBlock::~StatementBlock() = default;

bool StatementBlock::Reads(std::size_t i) const
{
    return m_Plan->reads[i];
}

bool StatementBlock::ReadsXCoordinate() const
{
    return m_Plan->bReadsX;
}

StatementBlock::Outcome StatementBlock::Run(const RunInputs& inputs, const bool& abortRequested,
                                            const std::atomic<bool>& stop)
{
    Plan& plan = *m_Plan;
    plan.inputs = &inputs;
    for (Variable& v : plan.variables)
    {
        v.state = State::Carried;
    }
    try
    {
        const auto evaluate = [&plan](std::size_t i) { plan.Assign(i); };
        const auto test = [&plan](std::size_t i) { return plan.Test(i); };
        RunStatements(plan.blockLen, 0, plan.statements.size(), evaluate, test, abortRequested, stop);
        if (plan.bOutputIsVariable && plan.variables[plan.output].state == State::Carried)
        {
            throw Unplanned{Outcome::Off};
        }
    }
    catch (const Unplanned& u)
    {
        return u.outcome;
    }
    catch (const mu::ParserError&)
    {
        // the pixels run one by one give the failure its report
        return Outcome::Refused;
    }

    // what the run's last pixel leaves, as the pixels run one by one leave it
    for (Variable& v : plan.variables)
    {
        if (v.state != State::Carried)
        {
            *v.slot = v.state == State::Uniform ? v.value : v.lanes[inputs.n - 1];
        }
    }
    const Variable* output = plan.bOutputIsVariable ? &plan.variables[plan.output] : nullptr;
    if (output != nullptr && output->state == State::Lanes)
    {
        plan.outputs = output->lanes;
    }
    else
    {
        std::fill(plan.uniformOutputs.begin(), plan.uniformOutputs.begin() + static_cast<long>(inputs.n),
                  output != nullptr ? output->value : *plan.outputFixed);
        plan.outputs = plan.uniformOutputs.data();
    }
    return Outcome::Done;
}

ExpressionRuns::ExpressionRuns(const MultiParser::Pointer& parser, double first,
                               const std::vector<const double*>& laneSlots)
    : m_Parsers{parser}, m_Result(first), m_Targets{&m_Result}, m_BlockLen{1},
      m_Codes(new StatementCodes{std::vector<StatementCode>(1), nullptr})
{
    m_Codes->codes[0].Compile(*parser, {}, first);
    if (!m_Codes->codes[0].IsCompiled())
    {
        return;
    }
    const StatementList list{m_Parsers, m_Targets, m_BlockLen};
    m_Block.reset(new StatementBlock(
        {list, *m_Codes, nullptr, nullptr, 0, m_NoVariables, nullptr, nullptr, nullptr, laneSlots, &m_Result}));
    if (!m_Block->IsUsable())
    {
        m_Block.reset();
    }
}

ExpressionRuns::~ExpressionRuns() = default;

bool ExpressionRuns::Run(const RunInputs& inputs)
{
    // nothing to abort between the rounds of a loop: an expression has none
    static const bool bNoAbort = false;
    static const std::atomic<bool> bNoStop(false);
    return m_Block->Run(inputs, bNoAbort, bNoStop) == StatementBlock::Outcome::Done;
}

const double* StatementBlock::Outputs() const
{
    return m_Plan->outputs;
}

} // namespace nmkernelscript

} // namespace otb
