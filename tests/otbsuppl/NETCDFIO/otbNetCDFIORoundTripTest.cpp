/*
 * Writes small images through NetCDFIO, reads them back with a new reader and compares pixel
 * values, component type and geometry. A test builds a Geometry and a pixel vector and hands both
 * to nctest::writeImage under a name made of file, colon, group path and variable; a second
 * NetCDFIO opens the same name, so only the file carries data from writer to reader.
 * ReadImageInformation runs before the geometry getters and readRegion, which work on what it
 * found. One suite varies the pixel type, another the sign of the spacing, and a single test adds
 * a third dimension and nested groups.
 */
#include <cmath>
#include <limits>

#include "NetCDFTestSupport.h"

using nctest::Geometry;
using otb::ImageIOBase;
using otb::NetCDFIO;

namespace
{

// Left undefined on purpose of the language rule: a pixel type in the test list without a
// specialisation below fails to compile instead of running unchecked.
template <class T>
struct PixelTraits;
// Ties a C++ type to the component type handed to the writer and to the type word expected in the
// ncdump header.
#define NM_PIXEL_TRAITS(T, code, ncName)                                                                    \
    template <>                                                                                             \
    struct PixelTraits<T>                                                                                   \
    {                                                                                                       \
        static ImageIOBase::IOComponentType type() { return code; }                                         \
        static const char* name() { return ncName; }                                                        \
    };
// The 64-bit names for long and unsigned long hold where long has 64 bits.
NM_PIXEL_TRAITS(unsigned char, ImageIOBase::UCHAR, "ubyte")
NM_PIXEL_TRAITS(char, ImageIOBase::CHAR, "byte")
NM_PIXEL_TRAITS(unsigned short, ImageIOBase::USHORT, "ushort")
NM_PIXEL_TRAITS(short, ImageIOBase::SHORT, "short")
NM_PIXEL_TRAITS(unsigned int, ImageIOBase::UINT, "uint")
NM_PIXEL_TRAITS(int, ImageIOBase::INT, "int")
NM_PIXEL_TRAITS(unsigned long, ImageIOBase::ULONG, "uint64")
NM_PIXEL_TRAITS(long, ImageIOBase::LONG, "int64")
NM_PIXEL_TRAITS(float, ImageIOBase::FLOAT, "float")
NM_PIXEL_TRAITS(double, ImageIOBase::DOUBLE, "double")
#undef NM_PIXEL_TRAITS

template <class T>
class NetCDFPixelRoundTrip : public ::testing::Test
{
};

using NMPixelTypes = ::testing::Types<unsigned char, char, unsigned short, short, unsigned int, int, unsigned long,
                                      long, float, double>;
// Instantiates the typed tests once for each listed type, so a new type needs an entry in the list
// and one in the traits.
TYPED_TEST_SUITE(NetCDFPixelRoundTrip, NMPixelTypes);

TYPED_TEST(NetCDFPixelRoundTrip, ExtremesSurviveWritingAndReading)
{
    using T = TypeParam;
    const std::string file = nctest::freshDir() + "/p.nc";
    const Geometry g{{5, 4}, {1000.5, 2099.5}, {1, -1}};
    std::vector<T> pixels(20);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = static_cast<T>(i);
    }
    // lowest() and not min(), because min() of a floating type is its smallest positive normal
    // value.
    pixels[0] = std::numeric_limits<T>::lowest();
    pixels[19] = std::numeric_limits<T>::max();
    // For long, max - 1 is 9223372036854775806, which a detour through double would round to 2^63
    // and so show up in the comparison. For float and double the subtraction rounds back to max.
    pixels[7] = std::numeric_limits<T>::max() - 1;
    nctest::writeImage(file + ":/g/img", g, pixels, PixelTraits<T>::type(), 2);

    const std::string header = nctest::run("ncdump -h '" + file + "'");
    EXPECT_NE(std::string::npos, header.find(std::string(PixelTraits<T>::name()) + " img(y, x) ;")) << header;

    auto io = NetCDFIO::New();
    io->SetFileName(file + ":/g/img");
    ASSERT_TRUE(io->CanReadFile((file + ":/g/img").c_str()));
    io->ReadImageInformation();
    EXPECT_EQ(PixelTraits<T>::type(), io->GetComponentType());
    EXPECT_EQ(1u, io->GetNumberOfComponents());
    EXPECT_EQ(pixels, nctest::readRegion<T>(io, nctest::wholeRegion(io)));
}

struct OrderCase
{
    const char* name;
    double spacing[2];
};

// Lets GoogleTest print the case name in its messages instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const OrderCase& c) { return os << c.name; }

class NetCDFOrderRoundTrip : public ::testing::TestWithParam<OrderCase>
{
};

TEST_P(NetCDFOrderRoundTrip, SamePixelsAtTheSamePlaces)
{
    const OrderCase& c = GetParam();
    const std::string spec = nctest::freshDir() + "/o.nc:/img";
    const Geometry g{{5, 4}, {1000, 2000}, {c.spacing[0], c.spacing[1]}};
    std::vector<int> pixels(20);
    for (int i = 0; i < 20; ++i)
    {
        pixels[i] = i;
    }
    nctest::writeImage(spec, g, pixels, ImageIOBase::INT, 4);

    auto io = NetCDFIO::New();
    io->SetFileName(spec);
    io->ReadImageInformation();
    // the reported geometry always runs east and south
    EXPECT_DOUBLE_EQ(std::abs(c.spacing[0]), io->GetSpacing(0));
    EXPECT_DOUBLE_EQ(-std::abs(c.spacing[1]), io->GetSpacing(1));
    // With a spacing of -10 the five columns lie at 1000 down to 960, so the reported origin is
    // 960; with +10 it stays 1000.
    EXPECT_DOUBLE_EQ(std::min(1000.0, 1000.0 + 4 * c.spacing[0]), io->GetOrigin(0));
    // A y spacing of +10 puts the four rows at 2000 to 2030, and the reported origin becomes 2030,
    // the northernmost row.
    EXPECT_DOUBLE_EQ(std::max(2000.0, 2000.0 + 3 * c.spacing[1]), io->GetOrigin(1));

    const auto read = nctest::readRegion<int>(io, nctest::wholeRegion(io));
    for (int r = 0; r < 4; ++r)
    {
        for (int col = 0; col < 5; ++col)
        {
            const double px = io->GetOrigin(0) + col * io->GetSpacing(0);
            const double py = io->GetOrigin(1) + r * io->GetSpacing(1);
            // Turns the position of a read pixel back into the column it was written to. For x
            // spacing -10, read column 0 lies at 960 and (960 - 1000) / -10 gives written column
            // 4. Rounding keeps a quotient just below a whole number from being cut to the column
            // before.
            const int wc = static_cast<int>(std::lround((px - 1000) / c.spacing[0]));
            const int wr = static_cast<int>(std::lround((py - 2000) / c.spacing[1]));
            EXPECT_EQ(pixels[wr * 5 + wc], read[r * 5 + col]) << "row " << r << " column " << col;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(YOrders, NetCDFOrderRoundTrip,
                         ::testing::Values(OrderCase{"NorthUp", {10, -10}}, OrderCase{"SouthUp", {10, 10}},
                                           OrderCase{"WestwardNorthUp", {-10, -10}}),
                         [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(NetCDFRoundTrip, NorthUpKeepsGeometryExactly)
{
    const std::string spec = nctest::freshDir() + "/n.nc:/a/b/img";
    // Origins, spacings and the pixel steps of 0.25 are exact in binary, so a difference after
    // reading is not a rounding effect of the inputs.
    const Geometry g{{6, 3, 2}, {500.25, 800.75, 10}, {0.5, -0.5, 2}};
    std::vector<float> pixels(36);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = static_cast<float>(i) * 0.25f;
    }
    nctest::writeImage(spec, g, pixels, ImageIOBase::FLOAT, 3);

    auto io = NetCDFIO::New();
    io->SetFileName(spec);
    io->ReadImageInformation();
    ASSERT_EQ(3u, io->GetNumberOfDimensions());
    for (unsigned int a = 0; a < 3; ++a)
    {
        EXPECT_EQ(g.size[a], io->GetDimensions(a));
        EXPECT_DOUBLE_EQ(g.origin[a], io->GetOrigin(a));
        EXPECT_DOUBLE_EQ(g.spacing[a], io->GetSpacing(a));
    }
    EXPECT_EQ(pixels, nctest::readRegion<float>(io, nctest::wholeRegion(io)));
}

} // namespace
