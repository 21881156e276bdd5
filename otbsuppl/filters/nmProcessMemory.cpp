/*
 * Measures the process's memory use through /proc, getrlimit and the allocator, and polls it from
 * a thread. Headroom() combines the system's available memory with the address space left under a
 * limit. A Watch compares repeated readings with one taken as its thread starts, and its
 * destructor stops and joins that thread.
 */
#include "nmProcessMemory.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <limits>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer's allocator serves every allocation of a sanitizer build and counts them
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace otb
{

namespace nmprocessmemory
{

namespace
{

struct Usage
{
    std::uint64_t resident = 0;
    std::uint64_t addressSpace = 0;
};

// Both figures stay 0 when statm cannot be opened or parsed; its fields count pages, hence the
// multiplication.
Usage Current()
{
    Usage usage;
    unsigned long long pages = 0;
    unsigned long long resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r"))
    {
        if (std::fscanf(statm, "%llu %llu", &pages, &resident) == 2)
        {
            const std::uint64_t pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
            usage.addressSpace = pages * pageSize;
            usage.resident = resident * pageSize;
        }
        std::fclose(statm);
    }
    return usage;
}

/** The address-space limit, or the largest number when there is none. */
std::uint64_t AddressSpaceLimit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
    {
        return std::numeric_limits<std::uint64_t>::max();
    }
    return static_cast<std::uint64_t>(limit.rlim_cur);
}

// Without a MemAvailable line the result is the largest number, which leaves the decision in
// Headroom() to the address-space limit.
std::uint64_t Available()
{
    std::uint64_t available = std::numeric_limits<std::uint64_t>::max();
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r"))
    {
        char line[256];
        unsigned long long kB = 0;
        while (std::fgets(line, sizeof line, meminfo) != nullptr)
        {
            if (std::sscanf(line, "MemAvailable: %llu kB", &kB) == 1)
            {
                available = kB * 1024;
                break;
            }
        }
        std::fclose(meminfo);
    }
    return available;
}

} // namespace

std::uint64_t Headroom()
{
    const std::uint64_t limit = AddressSpaceLimit();
    const std::uint64_t used = Current().addressSpace;
    // The comparison keeps the unsigned difference from wrapping. With 6 GiB available and 3 GiB
    // used of a limit of 8 GiB, the result is 5 GiB.
    return std::min(Available(), limit > used ? limit - used : 0);
}

std::uint64_t Allocated()
{
#if defined(__SANITIZE_ADDRESS__)
    // glibc's allocator serves nothing there: its figures stay empty, and its first use sets it
    // up without a lock, which two threads asking at once crash
    return static_cast<std::uint64_t>(__sanitizer_get_current_allocated_bytes());
#else
    const struct mallinfo2 info = mallinfo2();
    // uordblks leaves out the blocks that malloc maps separately; hblkhd adds them.
    return static_cast<std::uint64_t>(info.uordblks) + static_cast<std::uint64_t>(info.hblkhd);
#endif
}

// Observe() may run before the constructor returns, so m_Thread must stay the last member
// declared.
Watch::Watch(std::uint64_t budget, std::function<void()> onExceeded)
    : m_Budget(budget), m_OnExceeded(std::move(onExceeded)), m_Exceeded(false), m_Stop(false),
      m_Thread(&Watch::Observe, this)
{
}

Watch::~Watch()
{
    {
        // Under the mutex, the flag cannot change between Observe()'s test of it and its wait,
        // which would lose the wake-up.
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stop = true;
    }
    m_Wake.notify_one();
    m_Thread.join();
}

void Watch::Observe()
{
    const Usage start = Current();
    const bool bLimited = AddressSpaceLimit() != std::numeric_limits<std::uint64_t>::max();
    std::unique_lock<std::mutex> lock(m_Mutex);
    // a script allocates some hundred megabytes in a tenth of a second at most
    while (!m_Wake.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_Stop; }))
    {
        const Usage now = Current();
        // Address space counts only under a limit: with a budget of 100 MB, 60 MB more resident
        // and 120 MB more address space exceed it only then.
        const std::uint64_t grown = std::max(now.resident > start.resident ? now.resident - start.resident : 0,
                                             bLimited && now.addressSpace > start.addressSpace
                                                 ? now.addressSpace - start.addressSpace
                                                 : 0);
        if (grown > m_Budget)
        {
            m_Exceeded = true;
            // The destructor can then take the mutex during the callback, though its join still
            // waits for the callback to return.
            lock.unlock();
            m_OnExceeded();
            return;
        }
    }
}

} // namespace nmprocessmemory

} // namespace otb
