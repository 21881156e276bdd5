/*
 * Cuts a kernel script into a flat statement list, runs that list for one thread and words the
 * failures of both. CutScript fills the block lengths that Run later follows, so a script must be
 * cut completely before it is run. A failing callback throws a muParser error without a position;
 * the statement runner catches it, lets Report complete the text and rethrows it through
 * MakeError. CutScript reports malformed scripts as std::invalid_argument instead. The functions
 * keep no state between calls: results go into the caller's vectors and strings.
 */
#include "nmKernelScript.h"

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <unistd.h>

#include "itkMacro.h"
#include "otbSQLiteTable.h"

namespace otb
{

namespace nmkernelscript
{

namespace
{

// Blanks between statements, and between a loop's ')' and its '{'. TrimBlanks strips spaces only.
const char* const kBlanks = " \t\r\n\v\f";

std::string NumberText(double value)
{
    // A default stream writes 3.0 as "3", where std::to_string would give "3.000000"; beyond six
    // significant digits it rounds, so 1234567 reads 1.23457e+06.
    std::ostringstream s;
    s << value;
    return s.str();
}

} // namespace

KernelScriptParserError MakeError(const std::string& msg)
{
    KernelScriptParserError e(__FILE__, __LINE__);
    e.SetLocation("unknown");
    e.SetDescription(msg);
    return e;
}

std::string Report(const mu::ParserError& e, const std::string& expr)
{
    // An error thrown by CallbackError carries no formula, so the statement's own text stands in.
    const std::string formula = e.GetExpr().empty() ? expr : e.GetExpr();
    int pos = e.GetPos();
    // callbacks cannot know where they were called from; their token tells it
    if (pos < 0 && !e.GetToken().empty())
    {
        // The first occurrence counts: token "foo" in "a=foo(1)+foo(2)" gives position 2,
        // whichever call failed.
        const std::size_t found = formula.find(e.GetToken());
        pos = found == std::string::npos ? -1 : static_cast<int>(found);
    }
    std::ostringstream report;
    report << "\nMessage:    " << e.GetMsg() << "\nFormula:    " << formula << "\nToken:      " << e.GetToken()
           << "\nPosition:   " << pos << "\n\n";
    return report.str();
}

void CallbackError(const std::string& msg, const std::string& token)
{
    // Position -1 makes Report search for the token, so the token should be text that occurs in
    // the statement.
    throw mu::ParserError(msg.c_str(), -1, token);
}

void KeyError(const char* function, double filterKey)
{
    CallbackError(std::string(function) + ": the filter key " + NumberText(filterKey) +
                      " is not the calling filter's (addr)!",
                  function);
}

void ThreadIdError(const char* function, double threadId)
{
    CallbackError(std::string(function) + ": thread id " + NumberText(threadId) +
                      " is not the calling thread's (thid)!",
                  function);
}

void NameError(const char* function, const char* what, const char* name)
{
    // The unknown name is the token here, not the function, so the reported position points at the
    // name within the statement.
    CallbackError(std::string(function) + ": unknown " + what + " '" + name + "'!", name);
}

void IndexError(const char* function, const char* what, double index, std::size_t size)
{
    CallbackError(std::string(function) + ": " + what + " " + NumberText(index) + " is out of range (0 to " +
                      std::to_string(size) + " - 1)!",
                  function);
}

std::string TrimBlanks(const std::string& s)
{
    const std::size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
    {
        return "";
    }
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

void CutScript(const std::string& script, const std::string& parenPrefix, std::vector<int>& blockLen,
               const std::function<void(const std::string&)>& setUp)
{
    enum
    {
        TOP,
        HEAD,
        BODY
    } state = TOP;
    std::size_t start = 0;
    std::vector<std::size_t> parens;
    std::vector<std::size_t> loops;
    std::size_t lastForPos = 0;
    // every statement ends with ';': text that no ';' ends would otherwise be dropped unseen
    const auto requireBlank = [&script](std::size_t from, std::size_t to) {
        // When only blanks follow, the search gives npos, which is never below the end passed in,
        // so one comparison covers both cases.
        const std::size_t text = script.find_first_not_of(kBlanks, from);
        if (text < to)
        {
            throw std::invalid_argument("Parsing error! Missing ';' after the statement near pos " +
                                        std::to_string(text) + "!");
        }
    };

    for (std::size_t pos = 0; pos < script.size(); ++pos)
    {
        const char c = script[pos];
        std::string statement;
        bool headEnded = false;
        if (c == ';')
        {
            statement = script.substr(start, pos - start);
            start = pos + 1;
        }
        else if (c == 'f' && (script.compare(pos, 4, "for(") == 0 || script.compare(pos, 4, "for ") == 0))
        {
            const std::size_t paren = script.find('(', pos + 3);
            if (paren == std::string::npos)
            {
                // specified: the one message with the script's name in front
                throw std::invalid_argument(parenPrefix + "Malformed for-loop near pos " + std::to_string(pos) +
                                            ". Missing '('.");
            }
            requireBlank(start, pos);
            lastForPos = pos;
            // The index the init statement will get, as nothing has been added for this loop yet.
            loops.push_back(blockLen.size());
            parens.push_back(paren);
            state = HEAD;
            start = paren + 1;
            // Resuming behind the parenthesis keeps it from being pushed a second time by the HEAD
            // branch below.
            pos = paren;
            continue;
        }
        else if (c == '(' && state == HEAD)
        {
            // Nested parentheses are tracked so that in "i<max(3,n)" the inner ')' does not end
            // the head.
            parens.push_back(pos);
        }
        else if (c == ')' && state == HEAD)
        {
            parens.pop_back();
            if (parens.empty())
            {
                statement = script.substr(start, pos - start);
                const std::size_t brace = script.find_first_not_of(kBlanks, pos + 1);
                if (brace == std::string::npos || script[brace] != '{')
                {
                    throw std::invalid_argument("Malformed for-loop near pos " + std::to_string(pos) + "!");
                }
                state = BODY;
                start = brace + 1;
                headEnded = true;
            }
        }
        else if (c == '}' && state == BODY)
        {
            if (loops.empty())
            {
                throw std::invalid_argument("Parsing error! For loop without head near pos " +
                                            std::to_string(pos) + "!");
            }
            requireBlank(start, pos);
            const std::size_t s = loops.back();
            loops.pop_back();
            // For "for(i=0;i<3;i=i+1){a=a+i;}b=a;" the loop starts at 0 and four statements are
            // listed at its '}', so the lengths end up as 4,1,1,1,1.
            blockLen[s] = static_cast<int>(blockLen.size() - s);
            state = loops.empty() ? TOP : BODY;
            start = pos + 1;
        }

        // Empty statements get no index: "a=1;;b=2;" yields two. An empty part of a loop head is
        // therefore missing from the count checked below.
        if (!statement.empty())
        {
            setUp(statement);
            blockLen.push_back(1);
        }
        // the loop runner takes the two statements after the init statement as test and
        // increment, so a head of any other length would run the wrong statements
        if (headEnded && blockLen.size() - loops.back() != 3)
        {
            throw std::invalid_argument("Malformed for-loop near pos " + std::to_string(pos) +
                                        "! The loop head needs three statements (init; test; increment).");
        }
    }
    if (!loops.empty())
    {
        throw std::invalid_argument("Malformed for-loop near pos " + std::to_string(lastForPos) +
                                    "! Missing '}'.");
    }
    requireBlank(start, script.size());
}

void LoopAborted()
{
    itk::ProcessAborted e(__FILE__, __LINE__);
    e.SetDescription("Kernel script loop aborted");
    throw e;
}

void Run(const StatementList& list, const bool& abortRequested, const std::atomic<bool>& stop)
{
    // Named because RunEach takes the callable by non-const reference, which a temporary could not
    // bind to.
    const auto value = [&list](std::size_t i) { return list.parsers[i]->Eval(); };
    RunEach(list, value, abortRequested, stop);
}

std::string ClaimAuxFile(const std::string& folder, std::string& msg)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = folder + "/aux_" + SQLiteTable::GetRandomString(5) + ".ovd";
        // O_EXCL makes the test for an existing file and the creation one step, so two processes
        // cannot claim the same name. The empty file stays behind to hold it.
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            return name;
        }
        // Only a taken name is worth another try; an error such as a missing folder would recur
        // with each new name.
        if (errno != EEXIST)
        {
            msg = "Failed creating '" + name + "': " + std::strerror(errno);
            return "";
        }
    }
    msg = "Found no unused aux table file name in '" + folder + "'!";
    return "";
}

bool AssignText(std::string& member, const char* value)
{
    // The copy is made before the member changes, so value may point into the member's own buffer.
    const std::string text = value == nullptr ? std::string() : std::string(value);
    if (text == member)
    {
        return false;
    }
    member = text;
    return true;
}

} // namespace nmkernelscript

} // namespace otb
