/*
 * Checks that running statistics gathered in two parts and then merged equal those gathered in one
 * pass. Each list of values is cut at every position, both ends included, so an empty part is
 * merged from either side.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmZoneSummary.h"

namespace
{

using otb::nmzonesummary::ZoneStats;

ZoneStats summed(const std::vector<double>& values, std::size_t from, std::size_t to)
{
    ZoneStats s;
    // The position follows the index in the whole list, not in the part, so index 4 lies at (1, 1)
    // wherever the cut is. With from equal to to nothing is added.
    for (std::size_t i = from; i < to; ++i)
    {
        // the pixels run along a 3-column grid
        s.Add(values[i], static_cast<long long>(i % 3), static_cast<long long>(i / 3));
    }
    return s;
}

TEST(ZoneSummaryStats, MergedPartsGiveTheStatisticsOfTheWhole)
{
    // The values near 1e9 have squares near 1e18, where neighbouring doubles are 128 apart. -3.5
    // stands at indexes 0 and 3, so some cuts leave equal minima in both parts.
    const std::vector<std::vector<double>> cases = {
        {5},
        {1, 2, 3, 4, 5, 6, 7},
        {1e9 + 1, 1e9 + 2, 1e9 + 3, 1e9 + 4},
        {-3.5, 0, 2.25, -3.5, 8, 1},
    };
    for (const auto& values : cases)
    {
        const ZoneStats whole = summed(values, 0, values.size());
        for (std::size_t cut = 0; cut <= values.size(); ++cut)
        {
            ZoneStats merged = summed(values, 0, cut);
            merged.Merge(summed(values, cut, values.size()));
            SCOPED_TRACE(::testing::Message() << values.size() << " values cut at " << cut);
            EXPECT_EQ(merged.count, whole.count);
            EXPECT_EQ(merged.min, whole.min);
            EXPECT_EQ(merged.max, whole.max);
            EXPECT_DOUBLE_EQ(merged.sum, whole.sum);
            EXPECT_DOUBLE_EQ(merged.mean, whole.mean);
            // The added 1 keeps the tolerance above zero when m2 is 0.
            EXPECT_NEAR(merged.m2, whole.m2, 1e-9 * (1 + std::fabs(whole.m2)));
            EXPECT_EQ(merged.minX, whole.minX);
            EXPECT_EQ(merged.minY, whole.minY);
            EXPECT_EQ(merged.maxX, whole.maxX);
            EXPECT_EQ(merged.maxY, whole.maxY);
        }
    }
}

} // namespace
