#ifndef nmStatementCode_h
#define nmStatementCode_h

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nmKernelScript.h"

namespace otb
{

namespace nmkernelscript
{

/** The names that the callbacks taking a name (kwinVal, tabVal) received, in call order, while
 *  \a on is set: a statement's first evaluation tells its compiled form which names it passes. */
struct NameTrace
{
    bool on = false;
    std::vector<const char*> names;

    void Record(const char* name)
    {
        if (on)
        {
            names.push_back(name);
        }
    }
};

/** The muParser version whose bytecode the compiled statements read. */
constexpr const char* kBytecodeVersion = "2.3.3";

/** Whether the headers' version \a headerVersion and the library's \a libraryVersion (muParser's
 *  texts, "2.3.3 (Release)" or "2.3.3") are both kBytecodeVersion. */
bool BytecodeVersionKnown(const std::string& headerVersion, const std::string& libraryVersion);

/** One statement as its thread runs it after its first evaluation: the bytecode that muParser
 *  made of it, run operation by operation as muParser runs it (the same operands, callbacks,
 *  arguments and order, a NaN result included), without the parser's general interpreter around
 *  each evaluation. A statement with an operation outside the common ones (if-then-else, an
 *  assignment inside the expression, several results, rand, bulk callbacks) stays with its
 *  parser, and so does every statement when muParser is not of kBytecodeVersion. */
class StatementCode
{
public:
    StatementCode();
    ~StatementCode();
    StatementCode(StatementCode&& other) noexcept;
    StatementCode& operator=(StatementCode&& other) noexcept;

    /** Takes \a parser's bytecode after its first evaluation, which gave \a first and handed
     *  \a names to the name callbacks; keeps it only when running it once gives \a first bit
     *  for bit. */
    void Compile(const MultiParser& parser, const std::vector<const char*>& names, double first);
    bool IsTried() const { return m_bTried; }
    bool IsCompiled() const { return m_Run != nullptr; }
    /** Callback failures come as muParser's errors, as from the parser. */
    double Run() const { return m_Run(*m_Program); }

    /** The operations and constants (nmStatementOps.h), which the runners of single statements
     *  and of runs of pixels (nmStatementBlock.h) read. */
    struct Program;
    const Program& GetProgram() const { return *m_Program; }

private:
    std::unique_ptr<Program> m_Program;
    /** The runner for the statement's form: a few common forms have one of their own. */
    double (*m_Run)(const Program&);
    bool m_bTried;
};

/** One thread's compiled statements, one per statement of its StatementList, and the trace of
 *  its callbacks. */
struct StatementCodes
{
    std::vector<StatementCode> codes;
    NameTrace* trace;
};

/** Run (nmKernelScript.h) with each statement after its first evaluation run from \a codes. */
void Run(const StatementList& list, StatementCodes& codes, const bool& abortRequested, const std::atomic<bool>& stop);

} // namespace nmkernelscript

} // namespace otb

#endif
