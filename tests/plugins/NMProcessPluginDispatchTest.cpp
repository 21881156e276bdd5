/*
 * Checks that run-time pixel type codes and a dimension count lead the dispatch to the matching
 * NMPixelPairProbe instance. The callback gets a tag object whose nested Type is the chosen
 * instance, and the text from its describe() tells which one that was. A table covers single hits
 * and misses, a triple loop covers all pairs and dimensions, and the last test goes through an
 * alias.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "NMPixelPairProbe.h"
#include "nmPixelTypes.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;

struct PairCase
{
    Code in;
    Code out;
    unsigned int dims;
    const char* expected; // nullptr: no instance matches
};

class NMPixelTypePairDispatch : public ::testing::TestWithParam<PairCase>
{
};

TEST_P(NMPixelTypePairDispatch, ChoosesTheInstanceOfTheCodesAndDimension)
{
    const PairCase c = GetParam();
    std::string chosen;
    const bool matched = NMDispatchPixelTypePair<NMPixelPairProbe>(
        c.in, c.out, c.dims, [&](auto typed) { chosen = decltype(typed)::Type::describe(); });
    EXPECT_EQ(matched, c.expected != nullptr);
    // For a miss the text must still be empty, which shows that the callback did not run. The
    // conditional also keeps a null pointer out of the string comparison.
    EXPECT_EQ(chosen, c.expected != nullptr ? c.expected : "");
}

// Three of the four hits pair different types, so swapped codes would show. Each miss breaks one
// argument: an unknown or complex type, or a dimension count just outside 1 to 3.
INSTANTIATE_TEST_SUITE_P(
    Codes, NMPixelTypePairDispatch,
    ::testing::Values(PairCase{otb::ImageIOBase::FLOAT, otb::ImageIOBase::FLOAT, 2, "float/float/2"},
                      PairCase{otb::ImageIOBase::ULONG, otb::ImageIOBase::DOUBLE, 3, "unsigned long/double/3"},
                      PairCase{otb::ImageIOBase::CHAR, otb::ImageIOBase::UCHAR, 1, "char/unsigned char/1"},
                      PairCase{otb::ImageIOBase::DOUBLE, otb::ImageIOBase::LONG, 2, "double/long/2"},
                      PairCase{otb::ImageIOBase::UNKNOWNCOMPONENTTYPE, otb::ImageIOBase::FLOAT, 2, nullptr},
                      PairCase{otb::ImageIOBase::FLOAT, otb::ImageIOBase::CFLOAT, 2, nullptr},
                      PairCase{otb::ImageIOBase::CDOUBLE, otb::ImageIOBase::DOUBLE, 2, nullptr},
                      PairCase{otb::ImageIOBase::FLOAT, otb::ImageIOBase::FLOAT, 0, nullptr},
                      PairCase{otb::ImageIOBase::FLOAT, otb::ImageIOBase::FLOAT, 4, nullptr}));

// Every one of the 300 instances is compiled in its input type's unit and reached by exactly
// one combination of codes and dimension.
TEST(NMPixelTypePairDispatch, ReachesEachOfThe300InstancesOnce)
{
    std::set<std::string> reached;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                ASSERT_TRUE(NMDispatchPixelTypePair<NMPixelPairProbe>(
                    static_cast<Code>(in), static_cast<Code>(out), dims,
                    [&](auto typed) { reached.insert(decltype(typed)::Type::describe()); }));
            }
        }
    }
    // 10 input types x 10 output types x 3 dimensions give 300 passes. The set drops repeats, so
    // two combinations landing on one instance would leave fewer.
    EXPECT_EQ(reached.size(), 300u);
}

// Repeats the one pixel type as input and output, which leaves the two parameters that
// NMDispatchPixelType fills in.
template <class TPixel, unsigned int VDim>
using NMSamePixelProbe = NMPixelPairProbe<TPixel, TPixel, VDim>;

// Plug-ins over a single pixel type dispatch through an alias of their three-parameter template.
TEST(NMPixelTypeDispatch, ReachesTheSameTypeInstanceThroughAnAlias)
{
    std::string chosen;
    EXPECT_TRUE(NMDispatchPixelType<NMSamePixelProbe>(otb::ImageIOBase::USHORT, 3,
                                                      [&](auto typed) { chosen = decltype(typed)::Type::describe(); }));
    EXPECT_EQ(chosen, "unsigned short/unsigned short/3");
    EXPECT_FALSE(NMDispatchPixelType<NMSamePixelProbe>(otb::ImageIOBase::CINT, 2, [](auto) {}));
}
} // namespace
