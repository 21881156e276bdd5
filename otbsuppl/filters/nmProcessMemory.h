#ifndef nmProcessMemory_h
#define nmProcessMemory_h

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

namespace otb
{

/** What the process may still take from the machine, and a watch over its growth: the kernel
 *  filters refuse a window before they allocate it, and stop script engines that grow without
 *  end before the system ends the process. */
namespace nmprocessmemory
{

/** Bytes the process may still take: the smaller of the memory the system has available and
 *  what an address-space limit leaves. */
std::uint64_t Headroom();

/** Bytes the process's allocator has handed out and not taken back. */
std::uint64_t Allocated();

/** Watches the process from a thread of its own while it lives: once the process has grown by
 *  more than \a budget bytes (resident memory, and address space under a limit),
 *  \a onExceeded runs once, in the watching thread; it must not wait for a lock that the
 *  watch's owner holds while it ends the watch. */
class Watch
{
public:
    Watch(std::uint64_t budget, std::function<void()> onExceeded);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

    bool Exceeded() const { return m_Exceeded.load(); }
    std::uint64_t Budget() const { return m_Budget; }

private:
    void Observe();

    std::uint64_t m_Budget;
    std::function<void()> m_OnExceeded;
    std::atomic<bool> m_Exceeded;
    bool m_Stop;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::thread m_Thread;
};

} // namespace nmprocessmemory

} // namespace otb

#endif
