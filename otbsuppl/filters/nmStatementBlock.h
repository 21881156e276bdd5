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
    /** Centre-pixel mode: each image's values, in the order of StatementBlockSetUp::imageSlots. */
    std::vector<const double*> images;
    /** Kernel mode: fills \a out with the values of window \a image (the binding's order) at
     *  active position \a position for every pixel of the run. */
    std::function<void(std::size_t image, std::size_t position, double* out)> window;
};

/** The thread's state that a plan of its statements reads. */
struct StatementBlockSetUp
{
    const StatementList& list;
    const StatementCodes& codes;
    const ScriptBinding& binding;
    /** The callback that reads a window, which runs as a gathering of the run's values. */
    double (*kwinVal)(void*, const char*, double, double, double);
    /** The thread's script variables, its coordinate slots and (centre-pixel mode) the slots of
     *  the image values in image order. */
    std::map<std::string, double>& variables;
    const double* xcoord;
    const double* ycoord;
    const double* zcoord;
    std::vector<const double*> imageSlots;
    /** The number of active window positions. */
    std::size_t windowSize;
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

    /** Runs the statements over the pixels of \a inputs; when Done, the variables hold the
     *  values the run's last pixel left and Output gives each pixel's output value. A loop ends
     *  at its next round when \a abortRequested or \a stop is set. */
    Outcome Run(const RunInputs& inputs, const bool& abortRequested, const std::atomic<bool>& stop);

    /** The output variable's value at pixel \a p of the last run that was Done. */
    double Output(std::size_t p) const;

    struct Plan;

private:
    std::unique_ptr<Plan> m_Plan;
    bool m_bUsable;
};

} // namespace nmkernelscript

} // namespace otb

#endif
