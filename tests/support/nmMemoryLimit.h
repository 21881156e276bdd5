#ifndef NMMEMORYLIMIT_H
#define NMMEMORYLIMIT_H

#include <fstream>
#include <string>

#include <sys/resource.h>

#if defined(__SANITIZE_ADDRESS__)
#define NM_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NM_ADDRESS_SANITIZER 1
#endif
#endif

namespace nmtest
{

/** Lets the process grow by \a bytes of address space from here on, for the rest of its life:
 *  for death tests, whose child ends with its test. AddressSanitizer's shadow memory does not
 *  fit under such a limit (NM_ADDRESS_SANITIZER). */
inline void limitAddressSpaceGrowth(rlim_t bytes)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    rlim_t used = 0;
    while (std::getline(status, line))
    {
        if (line.rfind("VmSize:", 0) == 0)
        {
            used = std::stoull(line.substr(7)) * 1024;
        }
    }
    const rlimit limit{used + bytes, used + bytes};
    setrlimit(RLIMIT_AS, &limit);
}

} // namespace nmtest

#endif
