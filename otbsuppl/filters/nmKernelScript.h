#ifndef nmKernelScript_h
#define nmKernelScript_h

#include <atomic>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "otbKernelScriptParserError.h"
#include "otbMultiParser.h"

namespace otb
{

/** The kernel script language, apart from the pixel types: cutting a script into statements and
 *  for-loops, running one thread's statements, the error reports and the aux table's file. The
 *  kernel script filter (otbNMScriptableKernelFilter2) uses it for every pixel type. */
namespace nmkernelscript
{

constexpr double kLowest = -std::numeric_limits<double>::max();
constexpr double kHighest = std::numeric_limits<double>::max();

/** The exception for an error in a user's script, described by \a msg. */
KernelScriptParserError MakeError(const std::string& msg);

/** muParser's report of an error in the statement \a expr. */
std::string Report(const mu::ParserError& e, const std::string& expr);

/** Raised by the script callbacks; the evaluation turns it into the report above. */
[[noreturn]] void CallbackError(const std::string& msg, const std::string& token);

// The callbacks run several times per pixel: their failures are built out of line.
[[noreturn]] [[gnu::cold]] void KeyError(const char* function, double filterKey);
[[noreturn]] [[gnu::cold]] void ThreadIdError(const char* function, double threadId);
[[noreturn]] [[gnu::cold]] void NameError(const char* function, const char* what, const char* name);
[[noreturn]] [[gnu::cold]] void IndexError(const char* function, const char* what, double index, std::size_t size);

/** \a value cut toward zero, when that lies in [0, size): \a value lies in (-1, size). */
inline bool IndexInRange(double value, std::size_t size, std::size_t& index)
{
    if (!(value > -1.0 && value < static_cast<double>(size)))
    {
        return false;
    }
    index = value > 0.0 ? static_cast<std::size_t>(value) : 0;
    return true;
}

/** Compared here rather than by strcmp: callbacks look up short names several times per pixel. */
inline bool SameName(const std::string& known, const char* name)
{
    const char* k = known.c_str();
    while (*k != '\0' && *k == *name)
    {
        ++k;
        ++name;
    }
    return *k == *name;
}

template <class T>
const T* FindByName(const std::vector<std::pair<std::string, const T*>>& list, const char* name)
{
    for (const auto& entry : list)
    {
        if (SameName(entry.first, name))
        {
            return entry.second;
        }
    }
    return nullptr;
}

std::string TrimBlanks(const std::string& s);

/** Cuts \a script into statements in order, hands each one to \a setUp and records its block
 *  length: 1, or for the init statement of a for-loop the number of statements of the whole
 *  loop. Malformed loops, and text that no ';' ends, throw std::invalid_argument with the
 *  message for the user; \a parenPrefix goes in front of the one for a loop without '('. */
void CutScript(const std::string& script, const std::string& parenPrefix, std::vector<int>& blockLen,
               const std::function<void(const std::string&)>& setUp);

/** One thread's statements of a script with the variables receiving their values. */
struct StatementList
{
    const std::vector<MultiParser::Pointer>& parsers;
    // not "slots", which Qt takes for a keyword of its own
    const std::vector<double*>& targets;
    const std::vector<int>& blockLen;
};

/** Throws itk::ProcessAborted for a loop that an abort request or another thread's failure
 *  ends. */
[[noreturn]] void LoopAborted();

/** Runs the statements \a begin to \a end of a script with the block lengths \a blockLen:
 *  \a evaluate(i) evaluates statement i and stores its value, \a test(i) does so for a loop's
 *  test and tells whether the loop goes on (a test that is NaN counts as true). A loop ends at
 *  the next round when \a abortRequested (the filter's own flag, GetAbortGenerateData) or
 *  \a stop (a failure in another thread) is set. */
template <class TEvaluate, class TTest>
void RunStatements(const std::vector<int>& blockLen, std::size_t begin, std::size_t end, TEvaluate& evaluate,
                   TTest& test, const bool& abortRequested, const std::atomic<bool>& stop)
{
    std::size_t i = begin;
    while (i < end)
    {
        evaluate(i);
        const std::size_t length = static_cast<std::size_t>(blockLen[i]);
        if (length > 1)
        {
            // the loop whose init statement i has just been evaluated
            while (test(i + 1))
            {
                if (abortRequested || stop.load(std::memory_order_relaxed))
                {
                    LoopAborted();
                }
                RunStatements(blockLen, i + 3, i + length, evaluate, test, abortRequested, stop);
                evaluate(i + 2);
            }
            i += length;
        }
        else
        {
            ++i;
        }
    }
}

/** Runs the statements of \a list once, loops included (RunStatements), each statement i storing
 *  the value \a value(i) gives (its parser's, or its compiled form's). A failed statement throws
 *  KernelScriptParserError with muParser's report. Runs for every statement of every pixel: a
 *  template, so that \a value is inlined into the runner, as when the runners were part of the
 *  filter's source. */
template <class TValue>
void RunEach(const StatementList& list, TValue& value, const bool& abortRequested, const std::atomic<bool>& stop)
{
    const auto evaluate = [&list, &value](std::size_t i) -> double {
        try
        {
            return *list.targets[i] = value(i);
        }
        catch (const mu::ParserError& e)
        {
            throw MakeError(Report(e, list.parsers[i]->GetExpr()));
        }
    };
    const auto test = [&evaluate](std::size_t i) { return evaluate(i) != 0.0; };
    RunStatements(list.blockLen, 0, list.parsers.size(), evaluate, test, abortRequested, stop);
}

/** Runs the statements once by their parsers (RunEach). */
void Run(const StatementList& list, const bool& abortRequested, const std::atomic<bool>& stop);

/** Claims a new "aux_XXXXX.ovd" in \a folder with exclusive creation; empty on failure, with
 *  the reason in \a msg. */
std::string ClaimAuxFile(const std::string& folder, std::string& msg);

/** The string-setter rule of both kernel filters: a null \a value counts as empty; true when
 *  \a member changed. */
bool AssignText(std::string& member, const char* value);

} // namespace nmkernelscript

} // namespace otb

#endif
