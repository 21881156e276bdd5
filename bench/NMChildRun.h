#ifndef NMCHILDRUN_H
#define NMCHILDRUN_H

#include <chrono>
#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

/** \brief The wall time, peak resident memory and outcome of one child process run by
 *  runInChild. A forked child starts with the parent's resident pages, so its peak is never
 *  below the parent's: benchmarks that measure children keep their own process small. */
struct NMChildRun
{
    double seconds = 0;
    double peakMiB = 0;
    bool ok = false;
};

/** Runs \a work in a child process; \a work ends the child (exec or _exit), or the child exits
 *  with 0 when it returns. */
inline NMChildRun runInChild(const std::function<void()>& work)
{
    NMChildRun run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        work();
        _exit(0);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
    {
        return run;
    }
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMiB = usage.ru_maxrss / 1024.0;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

#endif
