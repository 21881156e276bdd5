// Runs a command as a child of this small process and writes its wall seconds, its peak resident
// memory in KiB and its exit status to a file: "nmbench_child <result file> <program> [args...]".
// A child's peak counts the pages of the process it was forked from until it execs, so a
// benchmark that holds images measures its commands through this program, whose own pages are
// few. The command's standard output and error are discarded.
#include <chrono>
#include <cstdio>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3)
    {
        std::fprintf(stderr, "usage: %s <result file> <program> [args...]\n", argv[0]);
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0)
    {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    struct rusage usage;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
    {
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    FILE* result = std::fopen(argv[1], "w");
    if (result == nullptr)
    {
        return 1;
    }
    std::fprintf(result, "%.6f %ld %d\n", seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128);
    std::fclose(result);
    return 0;
}
