/*
 * Builds reduced-size levels of NetCDF images with NetCDFIO and checks them both as variables of
 * their own and through the reader of the full image. In each test an image is written, one object
 * runs BuildOverviews, and fresh objects then open the file, so the checks see what was stored. A
 * constant image serves for sizes and names, an image of row numbers for position and orientation,
 * and a scattered one for the resampling types. Levels are numbered from 1 in variable names but
 * from 0 in GetOverviewSize and SetOverviewIdx.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "NetCDFTestSupport.h"

using nctest::Geometry;
using otb::ImageIOBase;
using otb::NetCDFIO;

namespace
{

// A refused name is recorded as a failure but doesn't stop the helper, since googletest's fatal
// ASSERT macros can't be used in a function that returns a value.
NetCDFIO::Pointer openImage(const std::string& spec)
{
    NetCDFIO::Pointer io = NetCDFIO::New();
    io->SetFileName(spec);
    EXPECT_TRUE(io->CanReadFile(spec.c_str())) << spec;
    io->ReadImageInformation();
    return io;
}

// Sizes come out with x first, the reverse of the CDL order: "y, x" with y = 2048 and x = 4096
// gives {4096, 2048}.
std::vector<unsigned int> sizeOf(NetCDFIO* io)
{
    std::vector<unsigned int> size;
    for (unsigned int a = 0; a < io->GetNumberOfDimensions(); ++a)
    {
        size.push_back(static_cast<unsigned int>(io->GetDimensions(a)));
    }
    return size;
}

struct LevelCase
{
    const char* name;
    const char* group; // "" for the root group
    const char* dims;  // CDL dimensions, slowest first
    const char* shape;
    // One entry per expected level, the largest first, each written x first unlike dims and shape;
    // empty when no level is expected.
    std::vector<std::vector<unsigned int>> levels;
};

std::ostream& operator<<(std::ostream& os, const LevelCase& c) { return os << c.name; }

class NetCDFOverviewLevels : public ::testing::TestWithParam<LevelCase>
{
};

// Images made by ncgen with nothing but a fill value: every pixel is 7, and so must be every
// pixel of every level, which a level turned upside down (rows outside the image) would not be.
TEST_P(NetCDFOverviewLevels, HalveEachAxisDownToItsLimitAndKeepAConstantImageConstant)
{
    const LevelCase& c = GetParam();
    const std::string file = nctest::freshDir() + "/c.nc";
    const std::string group = *c.group != '\0' ? std::string("/") + c.group : std::string();
    // The UB suffix gives _FillValue the same type as v, which netCDF requires of that attribute.
    const std::string variables = std::string("variables:\n  ubyte v(") + c.shape + ") ;\n    v:_FillValue = 7UB ;\n";
    const std::string body = std::string("dimensions:\n") + c.dims + variables;
    // The dimensions move into the group together with the variable, so in a grouped case the root
    // group declares nothing itself.
    nctest::ncgen(file, "netcdf c {\n" + (group.empty() ? body : "group: " + std::string(c.group) + " {\n" + body + "}\n") +
                            "}\n");
    const std::string spec = file + ":" + group + "/v";

    NetCDFIO::Pointer builder = NetCDFIO::New();
    builder->SetFileName(spec);
    builder->BuildOverviews("NEAREST");
    EXPECT_EQ(static_cast<int>(c.levels.size()), builder->GetNbOverviews());
    // The levels go into the image's own file, not into a separate one.
    EXPECT_EQ(file, builder->GetOverviewContainerName());

    NetCDFIO::Pointer reader = openImage(spec);
    ASSERT_EQ(static_cast<int>(c.levels.size()), reader->GetNbOverviews());
    const std::string header = nctest::run("ncdump -h '" + file + "'");
    for (std::size_t k = 1; k <= c.levels.size(); ++k)
    {
        const std::vector<unsigned int>& expected = c.levels[k - 1];
        EXPECT_EQ(expected, reader->GetOverviewSize(static_cast<int>(k - 1))) << "level " << k;

        const std::string level = "v_ovv_" + std::to_string(k);
        NetCDFIO::Pointer levelIO = openImage(file + ":" + group + "/OVERVIEWS_v/" + level);
        ASSERT_EQ(expected, sizeOf(levelIO)) << level;
        EXPECT_EQ(ImageIOBase::UCHAR, levelIO->GetComponentType());
        const std::vector<unsigned char> pixels =
            nctest::readRegion<unsigned char>(levelIO, nctest::wholeRegion(levelIO));
        EXPECT_EQ(static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 7)), pixels.size()) << level;

        std::string dims;
        for (std::size_t a = expected.size(); a > 0; --a)
        {
            // Counting down puts the slowest axis first, as ncdump prints it, with d1 standing for
            // x. Level 1 of the volume must read "v_ovv_1(ovv1d3, ovv1d2, ovv1d1)".
            dims += (dims.empty() ? "" : ", ") + std::string("ovv") + std::to_string(k) + "d" + std::to_string(a);
        }
        EXPECT_NE(std::string::npos, header.find("ubyte " + level + "(" + dims + ")")) << header;
    }
    // The overview group must exist exactly when there is at least one level, so a build that
    // yields none may not leave an empty group behind.
    EXPECT_EQ(c.levels.empty(), header.find("group: OVERVIEWS_v") == std::string::npos) << header;

    if (reader->GetNumberOfDimensions() == 2)
    {
        // the levels as the image's reader offers them
        for (std::size_t k = 1; k <= c.levels.size(); ++k)
        {
            // Switches the same reader to another level; its dimensions and the region to read
            // follow, so both are queried again on each pass.
            reader->SetOverviewIdx(static_cast<int>(k - 1));
            ASSERT_EQ(c.levels[k - 1], sizeOf(reader));
            const std::vector<unsigned char> pixels =
                nctest::readRegion<unsigned char>(reader, nctest::wholeRegion(reader));
            EXPECT_EQ(static_cast<std::size_t>(std::count(pixels.begin(), pixels.end(), 7)), pixels.size());
        }
    }
}

// An axis is halved only while the result stays at or above its limit, and an axis that is done
// keeps its size while others go on. In the wide image y reaches 256 at level 3 and stays there
// while x goes from 512 to 256. With 1000 pixels one step gives 500, and the next would give 250,
// below 256. Odd sizes round down, as z shows with 10, 5, 2. The case names become part of the
// test names, so they must be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Sizes, NetCDFOverviewLevels,
    ::testing::Values(
        // x starts finished at 200; y would drop below 256 at once
        LevelCase{"NarrowImageHasNone", "run1", "  y = 300 ;\n  x = 200 ;\n", "y, x", {}},
        LevelCase{"WideImageStopsEachAxisAt256",
                  "run1",
                  "  y = 2048 ;\n  x = 4096 ;\n",
                  "y, x",
                  {{2048, 1024}, {1024, 512}, {512, 256}, {256, 256}}},
        LevelCase{"RootGroupImage", "", "  y = 1000 ;\n  x = 1000 ;\n", "y, x", {{500, 500}}},
        LevelCase{"VolumeStopsZAtTwo",
                  "run1",
                  "  z = 10 ;\n  y = 1024 ;\n  x = 1024 ;\n",
                  "z, y, x",
                  {{512, 512, 5}, {256, 256, 2}}}),
    [](const ::testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.name); });

/** A north-up float image whose pixel values are their row numbers (row 0 at the top). */
class NetCDFOverviewGeometry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = nctest::freshDir() + "/g.nc";
        spec = file + ":/run1/rows";
        std::vector<float> pixels(600 * 520);
        for (std::size_t i = 0; i < pixels.size(); ++i)
        {
            // Integer division by the width gives the row: pixel 599 is still in row 0 and pixel
            // 600 starts row 1.
            pixels[i] = static_cast<float>(i / 600);
        }
        // The origin is the centre of the top left pixel and the negative y spacing makes rows run
        // southwards.
        nctest::writeImage(spec, Geometry{{600, 520}, {1000.5, 5519.5}, {1.0, -1.0}}, pixels, ImageIOBase::FLOAT, 3);
    }

    std::string file;
    std::string spec;
};

TEST_F(NetCDFOverviewGeometry, ALevelKeepsTheImagesExtentAndNorthStaysUp)
{
    NetCDFIO::Pointer builder = NetCDFIO::New();
    builder->SetFileName(spec);
    builder->BuildOverviews("NEAREST");
    // Halving 600 x 520 gives 300 x 260; both axes would fall below 256 in a second step, so there
    // is one level.
    ASSERT_EQ(1, builder->GetNbOverviews());

    NetCDFIO::Pointer level = openImage(file + ":/run1/OVERVIEWS_rows/rows_ovv_1");
    ASSERT_EQ((std::vector<unsigned int>{300, 260}), sizeOf(level));
    // the same outer corner (1000, 5520) with cells twice as large
    EXPECT_NEAR(2.0, level->GetSpacing(0), 1e-9);
    EXPECT_NEAR(-2.0, level->GetSpacing(1), 1e-9);
    // The centre moves although the corner doesn't: 1000.5 - 0.5 + 1 = 1001 in x, and 5519.5 + 0.5
    // - 1 = 5519 in y.
    EXPECT_NEAR(1001.0, level->GetOrigin(0), 1e-9);
    EXPECT_NEAR(5519.0, level->GetOrigin(1), 1e-9);
    // stored north first, as the image itself
    const std::string coords = nctest::run("ncdump -v ovv1d2 '" + file + "'");
    // Stored south first, the list would begin with 5001, the centre of the last of the 260 rows.
    EXPECT_NE(std::string::npos, coords.find("ovv1d2 = 5519, 5517,")) << coords;

    const std::vector<float> pixels = nctest::readRegion<float>(level, nctest::wholeRegion(level));
    for (std::size_t row = 0; row < 260; ++row)
    {
        for (std::size_t col = 0; col < 300; col += 37)
        {
            const float value = pixels[row * 300 + col];
            // Level row 10 lies over input rows 20 and 21, and either is accepted as the nearest.
            // An upside-down level fails at row 0, where only 0 or 1 is allowed.
            ASSERT_TRUE(value == 2.0f * row || value == 2.0f * row + 1) << "row " << row << ": " << value;
        }
    }

    // the image's own reader offers the same level
    NetCDFIO::Pointer reader = openImage(spec);
    reader->SetOverviewIdx(0);
    EXPECT_EQ((std::vector<unsigned int>{300, 260}), sizeOf(reader));
    EXPECT_NEAR(-2.0, reader->GetSpacing(1), 1e-9);
    EXPECT_NEAR(5519.0, reader->GetOrigin(1), 1e-9);
    EXPECT_EQ(pixels, nctest::readRegion<float>(reader, nctest::wholeRegion(reader)));
}

/** A 512 x 512 float image of scattered whole numbers, so that each method's level differs. */
class NetCDFOverviewMethods : public ::testing::Test
{
protected:
    // Twice 256, so exactly one level is built, and level pixel (i, j) covers two input columns
    // and two input rows.
    static constexpr std::size_t kSize = 512;

    void SetUp() override
    {
        file = nctest::freshDir() + "/m.nc";
        spec = file + ":/img";
        pixels.resize(kSize * kSize);
        unsigned int state = 12345;
        for (float& p : pixels)
        {
            // The fixed seed and the wrap-around of unsigned arithmetic give the same pixels in
            // every run. The value is taken from the upper bits because the low bits of such a
            // generator repeat after a few steps.
            state = state * 1103515245u + 12345u;
            p = static_cast<float>((state >> 16) % 1000);
        }
        nctest::writeImage(spec, Geometry{{kSize, kSize}, {0.5, 511.5}, {1.0, -1.0}}, pixels, ImageIOBase::FLOAT);
    }

    /** The level the resampling type \a type builds. */
    std::vector<float> level(const std::string& type)
    {
        // Each call builds into the same file and replaces the level of the call before, so the
        // pixels are returned as a copy that outlives the next build.
        NetCDFIO::Pointer builder = NetCDFIO::New();
        builder->SetFileName(spec);
        builder->BuildOverviews(type);
        EXPECT_EQ(1, builder->GetNbOverviews()) << type;
        NetCDFIO::Pointer io = openImage(file + ":/OVERVIEWS_img/img_ovv_1");
        EXPECT_EQ((std::vector<unsigned int>{256, 256}), sizeOf(io));
        return nctest::readRegion<float>(io, nctest::wholeRegion(io));
    }

    float at(std::size_t col, std::size_t row) const { return pixels[row * kSize + col]; }

    /** The 3 x 3 values around (col, row). */
    std::vector<float> box(std::size_t col, std::size_t row) const
    {
        // Needs col and row from 1 to kSize - 2. At 0 the unsigned subtraction wraps round and the
        // loop doesn't run, which leaves the result without the nine values that callers count on.
        std::vector<float> values;
        for (std::size_t r = row - 1; r <= row + 1; ++r)
        {
            for (std::size_t c = col - 1; c <= col + 1; ++c)
            {
                values.push_back(at(c, r));
            }
        }
        return values;
    }

    /** Whether \a test holds for one of the four input pixels under level pixel (i, j). */
    template <class TTest>
    static bool underOneOf(std::size_t i, std::size_t j, TTest&& test)
    {
        // Level pixel (1, 1) lies over columns 2 and 3 of rows 2 and 3. Trying all four leaves
        // open which of them the resampling takes as its centre.
        for (std::size_t dr = 0; dr < 2; ++dr)
        {
            for (std::size_t dc = 0; dc < 2; ++dc)
            {
                if (test(2 * i + dc, 2 * j + dr))
                {
                    return true;
                }
            }
        }
        return false;
    }

    std::string file;
    std::string spec;
    std::vector<float> pixels;
};

TEST_F(NetCDFOverviewMethods, ResamplingTypesChooseNearestMeanOrMedian)
{
    const std::vector<float> nearest = level("NEAREST");
    const std::vector<float> average = level("AVERAGE");
    // In spite of its name, MODE is expected to give the median of the 3 x 3 box, as the check
    // below shows.
    const std::vector<float> mode = level("MODE");
    // a level is rewritten in place by the next build
    EXPECT_EQ(nearest, level("GAUSS"));
    EXPECT_EQ(nearest, level("CUBIC"));
    EXPECT_EQ(nearest, level("nearest"));

    // Starting at 1 and stopping before 255 keeps each box inside the image: at most 2 * 254 + 1 =
    // 509, whose box ends at 510 of 511. The steps only thin out the sample.
    for (std::size_t j = 1; j < 255; j += 7)
    {
        for (std::size_t i = 1; i < 255; i += 5)
        {
            const std::size_t idx = j * 256 + i;
            EXPECT_TRUE(underOneOf(i, j, [&](std::size_t c, std::size_t r) { return at(c, r) == nearest[idx]; }))
                << "nearest at " << i << ", " << j;
            EXPECT_TRUE(underOneOf(i, j, [&](std::size_t c, std::size_t r) {
                const std::vector<float> b = box(c, r);
                double sum = 0;
                for (float v : b)
                {
                    sum += v;
                }
                // The mean is computed in double but the level holds floats, hence a tolerance
                // instead of equality.
                return std::abs(sum / 9.0 - average[idx]) < 1e-3;
            })) << "mean at " << i << ", " << j;
            EXPECT_TRUE(underOneOf(i, j, [&](std::size_t c, std::size_t r) {
                std::vector<float> b = box(c, r);
                // Puts the fifth smallest of the nine values, their median, at index 4. The box is
                // reordered by this, which is harmless as it is a local copy.
                std::nth_element(b.begin(), b.begin() + 4, b.end());
                return b[4] == mode[idx];
            })) << "median at " << i << ", " << j;
        }
    }
    // Guards against types that silently share one method: the checks above accept any of four
    // centres, so they don't prove by themselves that the levels differ.
    EXPECT_NE(nearest, average);
    EXPECT_NE(nearest, mode);
    EXPECT_NE(average, mode);
}

} // namespace
