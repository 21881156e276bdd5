#ifndef nmStatementBlock_h
#define nmStatementBlock_h

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nmKernelScript.h"

namespace otb
{

namespace nmkernelscript
{

struct ScriptBinding;
struct StatementCodes;

/** The most pixels of a row that the statements run over at once. */
constexpr std::size_t kRunLength = 256;

/** What changes from pixel to pixel in a run of pixels along a row; the filter fills it for
 *  every run. */
struct RunInputs
{
    std::size_t n = 0;
    /** The xcoord of each pixel; the ycoord and zcoord of the row. */
    double x[kRunLength];
    double y = 0;
    double z = 0;
    /** The values of each of StatementBlockSetUp::laneSlots, in their order (only those the
     *  statements read need to be filled): the images of the kernel script's centre-pixel mode,
     *  the variables of band math. */
    std::vector<const double*> lanes;
    /** Kernel mode: fills \a out with the values of window \a image (the binding's order) at
     *  active position \a position for every pixel of the run. */
    std::function<void(std::size_t image, std::size_t position, double* out)> window;
};

/** The thread's state that a plan of its statements reads. */
struct StatementBlockSetUp
{
    const StatementList& list;
    const StatementCodes& codes;
    /** The thread's binding of its windows, which every window read checks, and the callback
     *  that reads a window, which runs as a gathering of the run's values; null without
     *  windows. */
    const ScriptBinding* binding;
    double (*kwinVal)(void*, const char*, double, double, double);
    /** The number of active window positions. */
    std::size_t windowSize;
    /** The thread's script variables, which only the statements (and an init script before
     *  them) assign. */
    const std::map<std::string, double>& variables;
    /** The coordinate slots that RunInputs gives for every run; null where there are none. */
    const double* xcoord;
    const double* ycoord;
    const double* zcoord;
    /** The variables whose values RunInputs::lanes gives for every pixel of a run. */
    std::vector<const double*> laneSlots;
    /** The variable written to the output pixel. */
    const double* outputSlot;
};

/** \brief One thread's kernel statements run over a run of pixels at a time, operation by
 *  operation over arrays of the run's values, so that the dispatch of each operation is paid
 *  once per run instead of once per pixel.
 *
 * Every statement still runs for every pixel and stores its value, in the statements' order,
 * with the results of the compiled statements (nmStatementCode.h), bit for bit. This is so
 * because every pixel of a run runs the same statements: the loops of a run take the same
 * turns at every pixel (a test that differs between the pixels of a run ends the planned
 * runs), and no statement reads a variable that the script assigns before the script has
 * assigned it at that pixel (such a value would be the previous pixel's). Windows are read as
 * the run's values at an active position, the same for every pixel (kwinVal with one kernel
 * index for the run); every other callback is called for every pixel. Whatever a run cannot do
 * so, it leaves to the statements run pixel by pixel, which also give a failing callback its
 * report: the variables keep the values from before the run until a run succeeds.
 */
class StatementBlock
{
public:
    /** What a run of pixels came to. */
    enum class Outcome
    {
        Done,
        /** Run these pixels one by one. */
        Refused,
        /** Run these and all further pixels one by one. */
        Off
    };

    /** Plans the thread's statements, each of which must be compiled; IsUsable() tells whether
     *  they can run over runs of pixels. */
    explicit StatementBlock(const StatementBlockSetUp& setUp);
    ~StatementBlock();
    StatementBlock(const StatementBlock&) = delete;
    StatementBlock& operator=(const StatementBlock&) = delete;

    bool IsUsable() const { return m_bUsable; }
    /** Whether the statements read lane slot \a i, and xcoord. */
    bool Reads(std::size_t i) const;
    bool ReadsXCoordinate() const;

    /** Runs the statements over the pixels of \a inputs; when Done, the variables hold the
     *  values the run's last pixel left and Output gives each pixel's output value. A loop ends
     *  at its next round when \a abortRequested or \a stop is set. */
    Outcome Run(const RunInputs& inputs, const bool& abortRequested, const std::atomic<bool>& stop);

    /** The output variable's value at every pixel of the last run that was Done. */
    const double* Outputs() const;

    struct Plan;

private:
    std::unique_ptr<Plan> m_Plan;
    bool m_bUsable;
};

/** \brief One expression (band math's) over runs of pixels, compiled from its parser after the
 *  parser's first evaluation; it owns what its statement is made of.
 *
 * The expression's variables are all lane slots: their values come for every pixel of a run.
 */
class ExpressionRuns
{
public:
    /** \a parser, evaluated once, gave \a first; IsUsable() tells whether the expression can run
     *  over runs of pixels. */
    ExpressionRuns(const MultiParser::Pointer& parser, double first, const std::vector<const double*>& laneSlots);
    ~ExpressionRuns();
    ExpressionRuns(const ExpressionRuns&) = delete;
    ExpressionRuns& operator=(const ExpressionRuns&) = delete;

    bool IsUsable() const { return m_Block != nullptr; }
    bool Reads(std::size_t i) const { return m_Block->Reads(i); }
    /** The expression for every pixel of \a inputs; false when the pixels are to be evaluated
     *  one by one. */
    bool Run(const RunInputs& inputs);
    const double* Outputs() const { return m_Block->Outputs(); }

private:
    std::vector<MultiParser::Pointer> m_Parsers;
    double m_Result;
    std::vector<double*> m_Targets;
    std::vector<int> m_BlockLen;
    std::unique_ptr<StatementCodes> m_Codes;
    std::map<std::string, double> m_NoVariables;
    std::unique_ptr<StatementBlock> m_Block;
};

} // namespace nmkernelscript

} // namespace otb

#endif
