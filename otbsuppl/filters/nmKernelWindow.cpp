/*
 * Counts the positions of a kernel window, checks that its values fit into memory and words the
 * errors for both. WindowPositions returns 0 for a single pixel as well as for a window that is
 * too large; only the second sets the error text. Its count then feeds CheckWindowMemory, which
 * throws.
 */
#include "nmKernelWindow.h"

#include <iomanip>
#include <sstream>

#include "nmProcessMemory.h"

namespace otb
{

namespace nmkernelwindow
{

std::string WindowText(const WindowRadius& radius)
{
    std::string text = "Kernel window of ";
    long double positions = 1;
    for (unsigned int d = 0; d < radius.dimension; ++d)
    {
        const long double width = 2.0L * static_cast<long double>(radius.radius[d]) + 1;
        positions *= width;
        text += (d > 0 ? " x " : "") + std::to_string(static_cast<unsigned long long>(width));
    }
    std::ostringstream count;
    // The default six digits would print 1002001 as 1.002e+06.
    count << std::setprecision(20) << positions;
    return text + " pixels (" + count.str() + " positions)";
}

int WindowPositions(const WindowRadius& radius, std::string& error)
{
    long long windowSize = 1;
    for (unsigned int d = 0; d < radius.dimension; ++d)
    {
        // A huge radius is given the largest width instead of overflowing in 2 * r + 1, and the
        // test below then refuses it.
        const long long width = radius.radius[d] < static_cast<unsigned long>(std::numeric_limits<int>::max() / 2)
                                    ? 2 * static_cast<long long>(radius.radius[d]) + 1
                                    : std::numeric_limits<long long>::max();
        if (__builtin_mul_overflow(windowSize, width, &windowSize) || windowSize > std::numeric_limits<int>::max())
        {
            error = WindowText(radius) + " is larger than the " + std::to_string(std::numeric_limits<int>::max()) +
                    " positions a kernel window may have!";
            return 0;
        }
    }
    // Radius 1 in two dimensions gives 9; radius 0 gives 1, reported as 0.
    return windowSize == 1 ? 0 : static_cast<int>(windowSize);
}

std::string WindowMemoryText(const WindowRadius& radius, std::size_t threads, std::size_t images)
{
    return WindowText(radius) + " needs more memory than the process may have, for " + std::to_string(threads) +
           " threads and " + std::to_string(images) + " image(s)!";
}

void CheckWindowMemory(const WindowRadius& radius, int positions, std::size_t threads, std::size_t images,
                       std::uint64_t bytesPerPosition)
{
    // No images count as one. 9 positions, 4 threads, 2 images and 8 bytes need 576 bytes.
    const long double need = static_cast<long double>(positions) * static_cast<long double>(threads) *
                             static_cast<long double>(std::max<std::size_t>(images, 1)) *
                             static_cast<long double>(bytesPerPosition);
    if (need > static_cast<long double>(nmprocessmemory::Headroom()))
    {
        throw nmkernelscript::MakeError(WindowMemoryText(radius, threads, std::max<std::size_t>(images, 1)));
    }
}

} // namespace nmkernelwindow

} // namespace otb
