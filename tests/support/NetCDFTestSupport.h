#ifndef NetCDFTestSupport_h
#define NetCDFTestSupport_h

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "nmLogCollector.h"
#include "otbNetCDFIO.h"

namespace nctest
{

/** A fresh folder under the test temp dir for one test. */
inline std::string freshDir()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
    {
        if (c == '/')
        {
            c = '_';
        }
    }
    const std::string dir = ::testing::TempDir() + "nctest_" + name;
    std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str());
    return dir;
}

/** Output of a shell command (stdout only). */
inline std::string run(const std::string& cmd)
{
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
    {
        return out;
    }
    std::array<char, 4096> buf{};
    size_t n = 0;
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
    {
        out.append(buf.data(), n);
    }
    pclose(p);
    return out;
}

/** Writes a file from CDL text with ncgen, NetCDF-4 unless \a kind names another
 *  ("classic", "64-bit offset"). */
inline void ncgen(const std::string& path, const std::string& cdl, const std::string& kind = "nc4")
{
    const std::string cdlPath = path + ".cdl";
    std::ofstream(cdlPath) << cdl;
    ASSERT_EQ(0, std::system(("ncgen -k '" + kind + "' -o '" + path + "' '" + cdlPath + "'").c_str())) << cdl;
}

/** Geometry of an image as the writer hands it to the IO. */
struct Geometry
{
    std::vector<unsigned long> size;
    std::vector<double> origin;
    std::vector<double> spacing;
};

inline itk::ImageIORegion region(const std::vector<long>& index, const std::vector<unsigned long>& size)
{
    itk::ImageIORegion r(static_cast<unsigned int>(size.size()));
    for (unsigned int a = 0; a < size.size(); ++a)
    {
        r.SetIndex(a, index[a]);
        r.SetSize(a, size[a]);
    }
    return r;
}

/** Sets the image information as the streaming writer does. */
inline void describe(otb::NetCDFIO* io, const Geometry& g, otb::ImageIOBase::IOComponentType type)
{
    io->SetNumberOfDimensions(static_cast<unsigned int>(g.size.size()));
    for (unsigned int a = 0; a < g.size.size(); ++a)
    {
        io->SetDimensions(a, static_cast<unsigned int>(g.size[a]));
        io->SetOrigin(a, g.origin[a]);
        io->SetSpacing(a, g.spacing[a]);
    }
    io->SetNumberOfComponents(1);
    io->SetComponentType(type);
}

/** Writes a whole image through \a io, in \a strips row bands. */
template <class T>
void writeWith(otb::NetCDFIO* io, const std::string& spec, const Geometry& g, const std::vector<T>& pixels,
               otb::ImageIOBase::IOComponentType type, unsigned int strips = 1)
{
    io->SetFileName(spec);
    describe(io, g, type);
    const unsigned int n = static_cast<unsigned int>(g.size.size());
    const unsigned int splitAxis = n > 1 ? 1 : 0;
    const unsigned long rows = g.size[splitAxis];
    size_t rowPixels = 1;
    for (unsigned int a = 0; a < splitAxis; ++a)
    {
        rowPixels *= g.size[a];
    }
    for (unsigned int s = 0; s < strips; ++s)
    {
        const unsigned long r0 = rows * s / strips;
        const unsigned long r1 = rows * (s + 1) / strips;
        std::vector<long> index(n, 0);
        std::vector<unsigned long> size = g.size;
        index[splitAxis] = static_cast<long>(r0);
        size[splitAxis] = r1 - r0;
        io->SetIORegion(region(index, size));
        // the strip's pixels, gathered per outer slice
        std::vector<T> strip;
        size_t outer = 1;
        for (unsigned int a = splitAxis + 1; a < n; ++a)
        {
            outer *= g.size[a];
        }
        for (size_t o = 0; o < outer; ++o)
        {
            const size_t base = o * rows * rowPixels;
            strip.insert(strip.end(), pixels.begin() + base + r0 * rowPixels, pixels.begin() + base + r1 * rowPixels);
        }
        io->Write(strip.data());
    }
}

template <class T>
void writeImage(const std::string& spec, const Geometry& g, const std::vector<T>& pixels,
                otb::ImageIOBase::IOComponentType type, unsigned int strips = 1)
{
    auto io = otb::NetCDFIO::New();
    writeWith(io.GetPointer(), spec, g, pixels, type, strips);
}

/** Reads a region through \a io (information read before). */
template <class T>
std::vector<T> readRegion(otb::NetCDFIO* io, const itk::ImageIORegion& r)
{
    size_t n = 1;
    for (unsigned int a = 0; a < r.GetImageDimension(); ++a)
    {
        n *= r.GetSize(a);
    }
    std::vector<T> out(n);
    io->SetIORegion(r);
    io->Read(out.data());
    return out;
}

/** The largest possible region as the IO reports it. */
inline itk::ImageIORegion wholeRegion(otb::NetCDFIO* io)
{
    std::vector<long> index(io->GetNumberOfDimensions(), 0);
    std::vector<unsigned long> size;
    for (unsigned int a = 0; a < io->GetNumberOfDimensions(); ++a)
    {
        size.push_back(io->GetDimensions(a));
    }
    return region(index, size);
}

} // namespace nctest

#endif
