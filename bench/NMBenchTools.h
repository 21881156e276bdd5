#ifndef NMBENCHTOOLS_H
#define NMBENCHTOOLS_H

#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

/** Counts \a megapixels per iteration as the rate "Mpixel/s". */
inline void reportMegapixels(benchmark::State& state, double megapixels)
{
    state.counters["Mpixel/s"] =
        benchmark::Counter(megapixels * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

/** Runs the shell command \a cmd once per iteration after \a setUp (run once, not timed), when
 *  the inputs are \a ready; a failing command ends the benchmark with an error. */
inline void runTool(benchmark::State& state, bool ready, double megapixels, const std::string& cmd,
                    const std::string& setUp = "")
{
    if (!ready)
    {
        state.SkipWithError("making the input failed");
        return;
    }
    if (!setUp.empty() && std::system(setUp.c_str()) != 0)
    {
        state.SkipWithError(setUp.c_str());
        return;
    }
    for (auto _ : state)
    {
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError(cmd.c_str());
            break;
        }
    }
    reportMegapixels(state, megapixels);
}

#endif
