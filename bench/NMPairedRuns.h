#ifndef NMPAIREDRUNS_H
#define NMPAIREDRUNS_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

/** \brief Whole processes measured in pairs: a run of the system's command, then a run of the
 *  tool's, as often as asked, so that a drift of the machine's speed meets both alike; each pair
 *  gives one ratio, and the row reports the median ratio with the spread, the median seconds, the
 *  peak memory of each and the machine's load. The runs go through the small launcher
 *  nmbench_child (bench/NMRunChild.cpp), so that the peaks are the commands' own. */
namespace nmpairs
{

struct Run
{
    double seconds = 0;
    double peakMiB = 0;
    /** The command's exit status; -1 when the launcher failed. */
    int status = -1;
    bool ok = false;
};

struct Pairs
{
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> ratios;
    double oursPeakMiB = 0;
    double theirsPeakMiB = 0;
    double load = 0;
    bool ok = true;
    /** What failed: "engine exit 1", "tool exit 127". */
    std::string failure;
};

/** \a text quoted for the shell. */
inline std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
    {
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return q + "'";
}

/** Runs the command \a argv through the launcher \a launcher, its results in \a resultFile. */
inline Run run(const std::string& launcher, const std::string& resultFile, const std::vector<std::string>& argv)
{
    std::string cmd = quoted(launcher) + " " + quoted(resultFile);
    for (const std::string& a : argv)
    {
        cmd += " " + quoted(a);
    }
    Run r;
    std::remove(resultFile.c_str());
    if (std::system(cmd.c_str()) != 0)
    {
        return r;
    }
    std::ifstream result(resultFile);
    long peakKiB = 0;
    result >> r.seconds >> peakKiB >> r.status;
    r.peakMiB = static_cast<double>(peakKiB) / 1024.0;
    r.ok = result && r.status == 0;
    return r;
}

inline double median(std::vector<double> v)
{
    if (v.empty())
    {
        return 0;
    }
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

/** \a pairs runs of \a ours and \a theirs, alternating, ours first. */
inline Pairs measure(const std::string& launcher, const std::string& resultFile, const std::vector<std::string>& ours,
                     const std::vector<std::string>& theirs, int pairs)
{
    Pairs p;
    double loads = 0;
    for (int i = 0; i < pairs && p.ok; ++i)
    {
        double load = 0;
        if (getloadavg(&load, 1) == 1)
        {
            loads += load;
        }
        const Run a = run(launcher, resultFile, ours);
        const Run b = run(launcher, resultFile, theirs);
        p.ok = a.ok && b.ok;
        p.failure = !a.ok ? "ours exit " + std::to_string(a.status) : (!b.ok ? "tool exit " + std::to_string(b.status) : "");
        p.ours.push_back(a.seconds);
        p.theirs.push_back(b.seconds);
        p.ratios.push_back(b.seconds > 0 ? a.seconds / b.seconds : 0);
        p.oursPeakMiB = std::max(p.oursPeakMiB, a.peakMiB);
        p.theirsPeakMiB = std::max(p.theirsPeakMiB, b.peakMiB);
    }
    p.load = pairs > 0 ? loads / pairs : 0;
    return p;
}

/** One line: the row, the tool, the median seconds, the median ratio with its spread, the peaks
 *  and the mean load at the pairs' starts. */
inline void print(const std::string& row, const std::string& tool, const Pairs& p)
{
    if (!p.ok)
    {
        std::printf("%-44s vs %-16s failed: %s\n", row.c_str(), tool.c_str(), p.failure.c_str());
        std::fflush(stdout);
        return;
    }
    std::printf("%-44s vs %-16s %6.2f s / %6.2f s   ratio %.2f (%.2f-%.2f)   peak %4.0f / %4.0f MiB   load %.1f\n",
                row.c_str(), tool.c_str(), median(p.ours), median(p.theirs), median(p.ratios),
                *std::min_element(p.ratios.begin(), p.ratios.end()), *std::max_element(p.ratios.begin(), p.ratios.end()),
                p.oursPeakMiB, p.theirsPeakMiB, p.load);
    std::fflush(stdout);
}

} // namespace nmpairs

#endif
