#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkNMCostDistanceBufferImageFilter.h"
#include "nmFilterTestSupport.h"
#include "nmRadixHeap.h"
#include "otbImage.h"

namespace
{

using IntImage = otb::Image<int, 2>;
using FloatImage = otb::Image<float, 2>;
using CostFilter = itk::NMCostDistanceBufferImageFilter<IntImage, FloatImage>;

constexpr float unreached = 4.1e10f;

struct Settings
{
    std::vector<double> categories;
    double maxDistance = 0;
    bool buffer = false;
    int indicator = 0;
    bool spacing = false;
    double cell[2] = {1, 1};
};

template <class TImage = IntImage>
std::vector<double> run(const Settings& s, unsigned long w, unsigned long h, const std::vector<double>& sources,
                        const std::vector<double>& cost = {})
{
    typename TImage::Pointer in = nmtest::makeImage2D<TImage>(w, h, sources);
    in->SetSpacing(s.cell);
    auto f = itk::NMCostDistanceBufferImageFilter<TImage, FloatImage>::New();
    f->SetCategories(s.categories);
    f->SetMaxDistance(s.maxDistance);
    f->SetCreateBuffer(s.buffer);
    f->SetBufferZoneIndicator(s.indicator);
    f->SetUseImageSpacing(s.spacing);
    f->SetInput(0, in);
    if (!cost.empty())
    {
        typename TImage::Pointer c = nmtest::makeImage2D<TImage>(w, h, cost);
        c->SetSpacing(s.cell);
        f->SetInput(1, c);
    }
    f->Update();
    return nmtest::pixelsOf(f->GetOutput());
}

/** A w x h grid with the sources \a at (index) set to \a value. */
std::vector<double> grid(unsigned long w, unsigned long h, const std::vector<unsigned long>& at, double value = 1)
{
    std::vector<double> g(w * h, 0);
    for (unsigned long i : at)
    {
        g[i] = value;
    }
    return g;
}

/** The exact distance of every cell to the nearest of \a sources, in units of \a sx, \a sy. */
std::vector<double> exactDistances(unsigned long w, unsigned long h, const std::vector<unsigned long>& sources,
                                   double sx = 1, double sy = 1)
{
    std::vector<double> d(w * h, unreached);
    for (unsigned long i = 0; i < w * h; ++i)
    {
        for (unsigned long s : sources)
        {
            const double dx = (double(i % w) - double(s % w)) * sx;
            const double dy = (double(i / w) - double(s / w)) * sy;
            d[i] = std::min(d[i], std::sqrt(dx * dx + dy * dy));
        }
    }
    return d;
}

TEST(NMCostDistanceBufferImageFilter, WithoutSourcesNothingIsReached)
{
    EXPECT_EQ(run(Settings(), 6, 4, std::vector<double>(24, 0)), std::vector<double>(24, unreached));
    // a value below 0 is no source either
    EXPECT_EQ(run(Settings(), 6, 4, std::vector<double>(24, -1)), std::vector<double>(24, unreached));
}

TEST(NMCostDistanceBufferImageFilter, EuclideanDistancesInCellsAndMapUnits)
{
    const unsigned long w = 9;
    const unsigned long h = 7;
    const std::vector<double> out = run(Settings(), w, h, grid(w, h, {3 * w + 4}));
    EXPECT_EQ(out[3 * w + 4], 0.0f);
    EXPECT_EQ(out[3 * w + 5], 1.0f);
    EXPECT_EQ(out[4 * w + 5], static_cast<float>(std::sqrt(2.0)));

    Settings s;
    s.spacing = true;
    s.cell[0] = 25;
    s.cell[1] = -25;
    const std::vector<double> units = run(s, w, h, grid(w, h, {3 * w + 4}));
    EXPECT_EQ(units[3 * w + 6], 50.0f);
    EXPECT_EQ(units[4 * w + 4], 25.0f);

    // a single source: every cell holds its exact distance
    const std::vector<double> exact = exactDistances(w, h, {3 * w + 4}, 25, 25);
    for (unsigned long i = 0; i < w * h; ++i)
    {
        EXPECT_FLOAT_EQ(units[i], exact[i]) << i;
    }
}

TEST(NMCostDistanceBufferImageFilter, SeveralSourcesGiveTheNearestOnesDistance)
{
    const unsigned long w = 41;
    const unsigned long h = 33;
    std::mt19937 gen(5);
    std::vector<unsigned long> sources;
    for (int k = 0; k < 6; ++k)
    {
        sources.push_back(gen() % (w * h));
    }
    const std::vector<double> out = run(Settings(), w, h, grid(w, h, sources));
    const std::vector<double> exact = exactDistances(w, h, sources);
    double worst = 0;
    for (unsigned long i = 0; i < w * h; ++i)
    {
        // the value is the length of an offset to a source: never below the nearest one's
        EXPECT_GE(out[i], exact[i] - 1e-4) << i;
        worst = std::max(worst, out[i] - exact[i]);
    }
    EXPECT_LT(worst, 0.1);
}

TEST(NMCostDistanceBufferImageFilter, CategoriesChooseTheSources)
{
    const unsigned long w = 5;
    std::vector<double> g = grid(w, 1, {1}, 2);
    g[3] = 3;
    Settings s;
    s.categories = {3};
    EXPECT_EQ(run(s, w, 1, g), (std::vector<double>{3, 2, 1, 0, 1}));
    // 3.5 never matches a whole number
    s.categories = {3.5};
    EXPECT_EQ(run(s, w, 1, g), std::vector<double>(5, unreached));
}

TEST(NMCostDistanceBufferImageFilter, BufferZonesWithinTheMaximumDistance)
{
    const unsigned long w = 15;
    const unsigned long h = 11;
    const std::vector<unsigned long> sources = {5 * w + 7, 2 * w + 2};
    const std::vector<double> exact = exactDistances(w, h, sources);
    for (int indicator : {1, 0, 200})
    {
        Settings s;
        s.buffer = true;
        s.indicator = indicator;
        s.maxDistance = 3;
        const std::vector<double> out = run(s, w, h, grid(w, h, sources));
        for (unsigned long i = 0; i < w * h; ++i)
        {
            const double expected = exact[i] == 0 ? 0.0 : (exact[i] <= 3 ? indicator : unreached);
            EXPECT_EQ(out[i], expected) << "indicator " << indicator << " at " << i % w << ", " << i / w;
        }
    }
    // without a buffer, cells beyond the maximum distance are unreached
    Settings limited;
    limited.maxDistance = 2;
    const std::vector<double> out = run(limited, w, h, grid(w, h, sources));
    for (unsigned long i = 0; i < w * h; ++i)
    {
        EXPECT_EQ(out[i], exact[i] <= 2 ? static_cast<float>(exact[i]) : unreached) << i;
    }
    // 0 or below: no limit
    limited.maxDistance = -1;
    EXPECT_EQ(run(limited, w, h, grid(w, h, sources))[w * h - 1], static_cast<float>(exact[w * h - 1]));
}

/** The least accumulated cost of reaching each cell from a source, by Dijkstra's method over
 *  the eight neighbours: entering a cell costs its value times the step's length on cells of
 *  \a sx by \a sy; each sum is taken as a float, as the filter stores it. */
std::vector<double> leastCosts(unsigned long w, unsigned long h, const std::vector<double>& sources,
                               const std::vector<double>& cost, double sx = 1, double sy = 1)
{
    const double diagonal = std::sqrt(sx * sx + sy * sy);
    std::vector<float> d(w * h, unreached);
    using Entry = std::pair<float, unsigned long>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
    for (unsigned long i = 0; i < w * h; ++i)
    {
        if (sources[i] > 0)
        {
            d[i] = 0;
            queue.push({0.0f, i});
        }
    }
    while (!queue.empty())
    {
        const auto [dist, i] = queue.top();
        queue.pop();
        if (dist > d[i])
        {
            continue;
        }
        for (int dy = -1; dy <= 1; ++dy)
        {
            for (int dx = -1; dx <= 1; ++dx)
            {
                const long x = long(i % w) + dx;
                const long y = long(i / w) + dy;
                if ((dx == 0 && dy == 0) || x < 0 || y < 0 || x >= long(w) || y >= long(h))
                {
                    continue;
                }
                const unsigned long n = static_cast<unsigned long>(y) * w + static_cast<unsigned long>(x);
                if (sources[n] > 0 || !(cost[n] >= 0))
                {
                    continue;
                }
                const double step = cost[n] * (dx != 0 && dy != 0 ? diagonal : (dx != 0 ? sx : sy));
                const float candidate = static_cast<float>(static_cast<double>(d[i]) + step);
                if (candidate < d[n])
                {
                    d[n] = candidate;
                    queue.push({candidate, n});
                }
            }
        }
    }
    return std::vector<double>(d.begin(), d.end());
}

TEST(NMCostDistanceBufferImageFilter, ConstantCostsCountSteps)
{
    const unsigned long w = 7;
    const unsigned long h = 5;
    const std::vector<double> sources = grid(w, h, {2 * w + 2});
    const std::vector<double> out = run(Settings(), w, h, sources, std::vector<double>(w * h, 1));
    EXPECT_EQ(out[2 * w + 3], 1.0f);
    EXPECT_EQ(out[2 * w + 4], 2.0f);
    EXPECT_EQ(out[3 * w + 3], static_cast<float>(std::sqrt(2.0)));

    // with the spacing, every step costs the cell's value times the step's length in map units:
    // the column spacing to the right, the row spacing down, the diagonal's length diagonally
    const struct
    {
        double sx, sy;
        float right, twoRight, below, diagonal;
    } cases[] = {{0.3, -0.4, 0.3f, 0.6f, 0.4f, 0.5f}, {3, -4, 3, 6, 4, 5}, {10, 10, 10, 20, 10, 14.142136f}};
    for (const auto& c : cases)
    {
        Settings s;
        s.spacing = true;
        s.cell[0] = c.sx;
        s.cell[1] = c.sy;
        const std::vector<double> units = run(s, w, h, sources, std::vector<double>(w * h, 1));
        EXPECT_FLOAT_EQ(units[2 * w + 3], c.right) << c.sx;
        EXPECT_FLOAT_EQ(units[2 * w + 4], c.twoRight) << c.sx;
        EXPECT_FLOAT_EQ(units[3 * w + 2], c.below) << c.sx;
        EXPECT_FLOAT_EQ(units[3 * w + 3], c.diagonal) << c.sx;
    }
}

TEST(NMCostDistanceBufferImageFilter, CostModeGivesTheLeastCostWhicheverWayTheGridLies)
{
    const unsigned long w = 37;
    const unsigned long h = 29;
    std::mt19937 gen(11);
    std::vector<double> cost(w * h);
    for (double& c : cost)
    {
        c = 1 + gen() % 9;
    }
    // a wall with one gap near the bottom: paths to the right must wind around it
    for (unsigned long y = 0; y + 3 < h; ++y)
    {
        cost[y * w + 20] = 1000;
    }
    const std::vector<double> sources = grid(w, h, {3 * w + 5, 20 * w + 12});
    const std::vector<double> out = run(Settings(), w, h, sources, cost);
    const std::vector<double> expected = leastCosts(w, h, sources, cost);
    for (unsigned long i = 0; i < w * h; ++i)
    {
        EXPECT_EQ(out[i], expected[i]) << i % w << ", " << i / w;
    }

    // the grid turned upside down and mirrored gives the same costs turned likewise
    std::vector<double> turnedSources(w * h);
    std::vector<double> turnedCost(w * h);
    for (unsigned long i = 0; i < w * h; ++i)
    {
        turnedSources[w * h - 1 - i] = sources[i];
        turnedCost[w * h - 1 - i] = cost[i];
    }
    const std::vector<double> turned = run(Settings(), w, h, turnedSources, turnedCost);
    for (unsigned long i = 0; i < w * h; ++i)
    {
        EXPECT_EQ(turned[w * h - 1 - i], out[i]) << i % w << ", " << i / w;
    }
}

TEST(NMCostDistanceBufferImageFilter, FractionalCostsAndCellsThatCannotBeEnteredGiveTheLeastCostsExactly)
{
    // float costs between 0.1 and 3 with cells of negative and NaN cost, which cannot be entered,
    // on cells of 0.3 by 0.4 map units; every sum is rounded to a float as it is stored
    const unsigned long w = 41;
    const unsigned long h = 33;
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> uniform(0.1, 3.0);
    std::vector<double> cost(w * h);
    for (unsigned long i = 0; i < cost.size(); ++i)
    {
        cost[i] = static_cast<float>(uniform(gen));
        cost[i] = i % 23 == 7 ? -2.0 : (i % 29 == 3 ? std::nan("") : cost[i]);
    }
    const std::vector<double> sources = grid(w, h, {2 * w + 3, 30 * w + 37, 16 * w + 20});
    Settings s;
    s.spacing = true;
    s.cell[0] = 0.3;
    s.cell[1] = -0.4;
    const std::vector<double> out = run<FloatImage>(s, w, h, sources, cost);
    const std::vector<double> expected = leastCosts(w, h, sources, cost, 0.3, 0.4);
    for (unsigned long i = 0; i < w * h; ++i)
    {
        EXPECT_EQ(out[i], expected[i]) << i % w << ", " << i / w;
    }
}

TEST(NMRadixHeap, HandsOutTheLeastKeyFirstWhileKeysNeverFallBelowTheLastTaken)
{
    // as Dijkstra's method uses it: each key taken out pushes keys at or above it
    std::mt19937 gen(3);
    NMRadixHeap queue;
    std::multiset<std::uint32_t> held;
    for (std::uint32_t v = 0; v < 50; ++v)
    {
        const std::uint32_t key = gen() % 100000;
        queue.push(key, v);
        held.insert(key);
    }
    std::uint32_t last = 0;
    std::uint32_t next = 50;
    while (!queue.empty())
    {
        const NMRadixHeap::Entry e = queue.pop();
        ASSERT_FALSE(held.empty());
        EXPECT_EQ(e.key, *held.begin());
        held.erase(held.begin());
        EXPECT_GE(e.key, last);
        last = e.key;
        for (int k = 0; k < 2 && next < 5000; ++k, ++next)
        {
            // equal keys, keys one above and keys far above, up to the top bit
            const std::uint32_t key = k == 0 ? e.key + gen() % 3 : e.key + (gen() >> (gen() % 32));
            queue.push(key < e.key ? e.key : key, next);
            held.insert(key < e.key ? e.key : key);
        }
    }
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(next, 5000u);
}

TEST(NMCostDistanceBufferImageFilter, AnAbortStopsTheRunQuietlyWithTheRowsProcessedSoFar)
{
    // a source in the upper left corner: the downward pass alone finds every distance; an abort
    // at 30 % (of both passes) stops it near row 180
    const unsigned long n = 300;
    IntImage::Pointer in = nmtest::makeImage2D<IntImage>(n, n, grid(n, n, {0}));
    CostFilter::Pointer f = CostFilter::New();
    f->SetInput(0, in);
    nmtest::abortAtProgress(f, 0.3f);
    EXPECT_NO_THROW(f->Update());
    const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_FLOAT_EQ(out[100 * n + 100], 100 * std::sqrt(2.0f));
    EXPECT_EQ(out[(n - 1) * n + 5], unreached) << "a row the run did not reach";
}

} // namespace
