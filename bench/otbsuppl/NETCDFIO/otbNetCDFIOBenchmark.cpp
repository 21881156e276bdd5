// Streams a 4000 x 4000 x 10 float32 cube through the NetCDF IO in row strips (each strip
// spans every z-slice) and reads it back in the same strips. Time per megabyte should not
// depend on the number of strips.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "otbNetCDFIO.h"

namespace
{

constexpr unsigned long kNx = 4000;
constexpr unsigned long kNy = 4000;
constexpr unsigned long kNz = 10;
// 4000 * 4000 * 10 values of 4 bytes make 640,000,000 bytes, the amount one pass moves whatever
// the number of strips.
constexpr size_t kBytes = kNx * kNy * kNz * sizeof(float);

// Built on the first call and kept for the whole run. x varies fastest, then y, then z, which is
// the layout gather relies on.
const std::vector<float>& cube()
{
    static const std::vector<float> values = [] {
        std::vector<float> v(kNx * kNy * kNz);
        for (unsigned long z = 0; z < kNz; ++z)
            for (unsigned long y = 0; y < kNy; ++y)
                for (unsigned long x = 0; x < kNx; ++x)
                    v[(z * kNy + y) * kNx + x] =
                        static_cast<float>(100.0 * std::sin(x * 0.01) * std::cos(y * 0.013) + z + (x * 7 + y * 3) % 11);
        return v;
    }();
    return values;
}

// The strip count is part of the name, so a read benchmark finds the file written with the same
// argument.
std::string cubeFile(long strips) { return "/tmp/orvane_bench_cube_" + std::to_string(strips) + ".nc"; }

// Rows r0 up to but not including r1, at full width and through every slice.
itk::ImageIORegion strip(unsigned long r0, unsigned long r1)
{
    itk::ImageIORegion region(3);
    region.SetIndex(0, 0);
    region.SetIndex(1, static_cast<long>(r0));
    region.SetIndex(2, 0);
    region.SetSize(0, kNx);
    region.SetSize(1, r1 - r0);
    region.SetSize(2, kNz);
    return region;
}

// A strip's rows are contiguous only within one slice, so each slice is one copy, packed without
// gaps. With r0 = 250, r1 = 500 and z = 2, the copy starts at value (2 * 4000 + 250) * 4000 =
// 33,000,000 of the cube and lands at 2 * 250 * 4000 = 2,000,000 in out.
void gather(std::vector<float>& out, unsigned long r0, unsigned long r1)
{
    out.resize((r1 - r0) * kNx * kNz);
    for (unsigned long z = 0; z < kNz; ++z)
    {
        std::memcpy(out.data() + z * (r1 - r0) * kNx, cube().data() + (z * kNy + r0) * kNx,
                    (r1 - r0) * kNx * sizeof(float));
    }
}

void writeCube(benchmark::State& state, long strips)
{
    auto io = otb::NetCDFIO::New();
    io->SetFileName(cubeFile(strips) + ":/cube");
    io->SetNumberOfDimensions(3);
    const unsigned long size[] = {kNx, kNy, kNz};
    // Row 0 lies at y = 3999.5 and, with the spacing of -1, row 3999 at 0.5.
    const double origin[] = {0.5, kNy - 0.5, 0};
    const double spacing[] = {1, -1, 1};
    for (unsigned int a = 0; a < 3; ++a)
    {
        io->SetDimensions(a, static_cast<unsigned int>(size[a]));
        io->SetOrigin(a, origin[a]);
        io->SetSpacing(a, spacing[a]);
    }
    io->SetComponentType(otb::ImageIOBase::FLOAT);
    std::vector<float> buffer;
    for (long s = 0; s < strips; ++s)
    {
        // Multiplying before dividing spreads the remainder: 256 strips get 15 or 16 rows (0 to
        // 15, 15 to 31, ...), without gaps or overlap, and the last ends at 4000.
        const unsigned long r0 = kNy * s / strips;
        const unsigned long r1 = kNy * (s + 1) / strips;
        // Collecting the strip is memory copying, not IO, so it stays off the clock.
        state.PauseTiming();
        gather(buffer, r0, r1);
        state.ResumeTiming();
        io->SetIORegion(strip(r0, r1));
        io->Write(buffer.data());
    }
}

void BM_WriteCube(benchmark::State& state)
{
    // Fills the cube before the timed loop; otherwise the first gather would do it.
    cube();
    for (auto _ : state)
    {
        state.PauseTiming();
        std::remove(cubeFile(state.range(0)).c_str());
        state.ResumeTiming();
        writeCube(state, state.range(0));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// Needs the file that BM_WriteCube leaves for the same argument. Opening it and reading its header
// are timed too.
void BM_ReadCube(benchmark::State& state)
{
    const long strips = state.range(0);
    std::vector<float> buffer;
    for (auto _ : state)
    {
        auto io = otb::NetCDFIO::New();
        io->SetFileName(cubeFile(strips) + ":/cube");
        io->ReadImageInformation();
        for (long s = 0; s < strips; ++s)
        {
            const unsigned long r0 = kNy * s / strips;
            const unsigned long r1 = kNy * (s + 1) / strips;
            buffer.resize((r1 - r0) * kNx * kNz);
            io->SetIORegion(strip(r0, r1));
            io->Read(buffer.data());
            benchmark::DoNotOptimize(buffer.data());
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}

// Writes are registered before reads because benchmarks run in that order by default. Wall time
// makes the byte rate include waiting for the disk.
BENCHMARK(BM_WriteCube)->Arg(16)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReadCube)->Arg(16)->Arg(256)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
