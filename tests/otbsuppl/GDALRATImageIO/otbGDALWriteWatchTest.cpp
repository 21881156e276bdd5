/*
 * Checks that a write GDAL could not finish is noted under the name of its file and handed out
 * once by NMTakeGDALWriteFailure. The fixture starts the watch after the base set-up. The tests
 * then write through GDAL with a file size limit in force and ask for the failure by the written
 * name, a related name or an unrelated one. A file that fits under the limit must leave no note
 * and read back whole.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpl_vsi.h"
#include "nmGDALTestSupport.h"
#include "otbGDALWriteWatch.h"

namespace
{

class NMGDALWriteWatchTest : public nmtest::NMGDALTest
{
protected:
    void SetUp() override
    {
        nmtest::NMGDALTest::SetUp();
        otb::NMWatchGDALWrites();
    }

    /** Writes 256 KiB into \a file through GDAL's file functions, as a driver does, the file
     *  allowed to grow to 64 KiB; like some drivers, it does not look at what the calls answer. */
    void writePastTheLimit(const std::string& file)
    {
        const std::vector<char> bytes(256 * 1024, 'x');
        nmtest::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.isSet());
        VSILFILE* fp = VSIFOpenL(file.c_str(), "wb");
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_NE(fp, nullptr);
        for (std::size_t at = 0; at < bytes.size(); at += 4096)
        {
            // 64 blocks of 4096 bytes are offered. The first 16 make up the 64 KiB, so the 17th is
            // the first that cannot fit.
            VSIFWriteL(bytes.data() + at, 1, 4096, fp);
        }
        VSIFCloseL(fp);
    }
};

TEST_F(NMGDALWriteWatchTest, AWriteTheDiskCannotHoldIsNotedForTheFileOnce)
{
    const std::string file = path("a.img");
    writePastTheLimit(file);
    // Asking for another file yields nothing and must not use up the note, which the next check
    // still needs.
    EXPECT_EQ(otb::NMTakeGDALWriteFailure(path("b.img")), "");
    EXPECT_EQ(otb::NMTakeGDALWriteFailure(file), "File too large");
    // taken, it is forgotten
    EXPECT_EQ(otb::NMTakeGDALWriteFailure(file), "");
}

struct BesideCase
{
    const char* written;
    const char* asked;
    bool noted;
};

class NMGDALWriteWatchBeside : public NMGDALWriteWatchTest, public ::testing::WithParamInterface<BesideCase>
{
};

// the files a driver writes beside the image count as the image's own
TEST_P(NMGDALWriteWatchBeside, FilesBesideTheImageCountAsItsOwn)
{
    const std::string written = path(GetParam().written);
    writePastTheLimit(written);
    const std::string failure = otb::NMTakeGDALWriteFailure(path(GetParam().asked));
    EXPECT_EQ(failure.empty(), !GetParam().noted) << failure;
    // A failure of the asked file itself comes as the bare system text; one of a companion also
    // names the file that was being written. The std::string makes this compare characters, not
    // pointers.
    if (GetParam().noted && std::string(GetParam().written) != GetParam().asked)
    {
        EXPECT_EQ(failure, "File too large (writing '" + written + "')");
    }
    // For "ab.img" the question about "a.img" left the note untaken, so it is taken here and not
    // left for a later case.
    otb::NMTakeGDALWriteFailure(written);
}

// The names match by whole name or stem: "a.rrd" shares the stem of "a.img", while "ab.img" merely
// starts with the same letter and must not count.
INSTANTIATE_TEST_SUITE_P(Names, NMGDALWriteWatchBeside,
                         ::testing::Values(BesideCase{"a.img.aux.xml", "a.img", true},
                                           BesideCase{"a.rrd", "a.img", true}, BesideCase{"a.tif.ovr", "a.tif", true},
                                           BesideCase{"scene", "scene.hdr", true},
                                           BesideCase{"ab.img", "a.img", false},
                                           BesideCase{"a.img", "a", true}));

TEST_F(NMGDALWriteWatchTest, FilesWrittenWithinTheLimitAreNotNoted)
{
    const std::string file = path("small.tif");
    {
        nmtest::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.isSet());
        nmtest::DatasetPtr ds = nmtest::create(file, "GTiff", 16, 16, 1, GDT_Byte);
        nmtest::fill(ds.get(), 1, std::vector<double>(256, 3.0));
    }
    EXPECT_EQ(otb::NMTakeGDALWriteFailure(file), "");
    nmtest::DatasetPtr ds = nmtest::open(file);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), std::vector<double>(256, 3.0));
}

} // namespace
