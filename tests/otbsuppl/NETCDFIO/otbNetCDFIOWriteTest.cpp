/*
 * Checks what NetCDFIO leaves on disk and in its log, mostly by searching ncdump output and, for
 * coordinates, by opening the file with the netCDF C++ library. Tests write through
 * nctest::writeImage, or drive a NetCDFIO of their own when nodata, compression, a LogCollector or
 * single regions must be set up before the write. They cover the layout of a new variable, fill
 * values, a second variable sharing a group's axes, growth along z, a write stopped by a file size
 * limit, and overview dimension names. The last ones look at CanWriteFile and at the reference
 * counts of attribute tables.
 */
#include <csignal>
#include <cstdlib>
#include <random>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <netcdf>

#include "NetCDFTestSupport.h"
#include "nmNoData.h"
#include "otbRAMTable.h"

using nctest::Geometry;
using nmtest::LogCollector;
using otb::NetCDFIO;

namespace
{

// Reads a whole coordinate variable as double. Only the length of dimension 0 sizes the buffer, so
// the variable must be one-dimensional. The file is closed again on return, which lets a test go
// on writing to it.
std::vector<double> coordinates(const std::string& file, const std::string& group, const std::string& name)
{
    netCDF::NcFile f(file, netCDF::NcFile::read);
    // An empty group name stands for the root group, which is built from the file's own id because
    // it is not a child that could be looked up by name.
    netCDF::NcGroup g = group.empty() ? netCDF::NcGroup(f.getId()) : f.getGroup(group);
    const netCDF::NcVar v = g.getVar(name);
    std::vector<double> values(v.getDim(0).getSize());
    v.getVar(values.data());
    return values;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(NetCDFWrite, NewImageLayoutAsNcdumpShowsIt)
{
    const std::string file = nctest::freshDir() + "/a.nc";
    // Geometry lists x first, while netCDF declares the slowest dimension first, so size {4, 3}
    // appears as temp(y, x) with y = 3 and x = 4.
    nctest::writeImage(file + ":/run1/temp", Geometry{{4, 3}, {100, 50}, {10, -10}}, std::vector<float>(12, 1.5f),
                       otb::ImageIOBase::FLOAT, 3);

    const std::string header = nctest::run("ncdump -h '" + file + "'");
    EXPECT_TRUE(contains(header, "group: run1 {")) << header;
    EXPECT_TRUE(contains(header, "y = 3 ;")) << header;
    EXPECT_TRUE(contains(header, "x = 4 ;")) << header;
    EXPECT_TRUE(contains(header, "double y(y) ;")) << header;
    EXPECT_TRUE(contains(header, "double x(x) ;")) << header;
    EXPECT_TRUE(contains(header, "float temp(y, x) ;")) << header;
    // no attribute at all: no fill value, units, names or global attributes (attribute lines
    // alone are indented twice)
    EXPECT_EQ(0, [&] {
        int n = 0;
        // The search resumes two characters further on, so one pair of tabs is counted once.
        for (size_t p = header.find("\t\t"); p != std::string::npos; p = header.find("\t\t", p + 2))
            ++n;
        return n;
    }()) << header;

    // The -s option adds virtual attributes such as _DeflateLevel to the output. They would spoil
    // the attribute count above, hence a second run.
    const std::string special = nctest::run("ncdump -hs '" + file + "'");
    EXPECT_TRUE(contains(special, "temp:_DeflateLevel = 5 ;")) << special;
    EXPECT_TRUE(contains(special, "temp:_Shuffle = \"true\" ;")) << special;
    EXPECT_TRUE(contains(special, "x:_DeflateLevel = 5 ;")) << special;
    EXPECT_TRUE(contains(special, ":_Format = \"netCDF-4\" ;")) << special;

    // Each coordinate is origin + index * spacing: x ends at 100 + 3 * 10 = 130 and y, with its
    // negative spacing, at 50 - 2 * 10 = 30.
    EXPECT_EQ((std::vector<double>{100, 110, 120, 130}), coordinates(file, "run1", "x"));
    EXPECT_EQ((std::vector<double>{50, 40, 30}), coordinates(file, "run1", "y"));
    const std::string data = nctest::run("ncdump -v temp '" + file + "'");
    EXPECT_TRUE(contains(data, "temp =\n  1.5, 1.5, 1.5, 1.5,\n  1.5, 1.5, 1.5, 1.5,\n  1.5, 1.5, 1.5, 1.5 ;"))
        << data;
}

// One three-pixel image with an optional nodata value, and what the dump and the log must show for
// it. A null attribute demands that _FillValue does not occur in the dump at all.
struct FillCase
{
    const char* label;
    otb::ImageIOBase::IOComponentType type;
    std::vector<double> nodata; // empty: the image has none
    const char* attribute;      // the _FillValue line ncdump shows, or nullptr for none
    const char* data;           // the values as ncdump shows them
    bool warned;
};

class NetCDFFillValues : public ::testing::TestWithParam<FillCase>
{
};

// A valid 0 must stay a value for CF readers: the fill value is the image's nodata value, else
// the library's default fill, never 0.
TEST_P(NetCDFFillValues, FillValueIsTheImagesNodataValue)
{
    const FillCase& c = GetParam();
    const std::string file = nctest::freshDir() + "/dem.nc";
    auto io = NetCDFIO::New();
    LogCollector log(io);
    // The nodata value goes into the dictionary of the same io object that writes, and before the
    // write, since the variable gets its fill value from there.
    if (!c.nodata.empty())
    {
        NMWriteNoData(io->GetMetaDataDictionary(), NMUniformNoData(c.nodata[0], 1));
    }
    const Geometry row{{3, 1}, {0, 0}, {1, -1}};
    if (c.type == otb::ImageIOBase::SHORT)
    {
        // The last pixel takes the nodata value when there is one, so that the dump has a pixel to
        // show as missing; otherwise it is a plain 7.
        const short last = static_cast<short>(c.nodata.empty() ? 7 : c.nodata[0]);
        nctest::writeWith(io.GetPointer(), file + ":dem", row, std::vector<short>{0, 12, last}, c.type);
    }
    else
    {
        nctest::writeWith(io.GetPointer(), file + ":dem", row, std::vector<unsigned char>{0, 12, 7}, c.type);
    }

    const std::string dump = nctest::run("ncdump '" + file + "'");
    if (c.attribute != nullptr)
    {
        EXPECT_TRUE(contains(dump, c.attribute)) << dump;
    }
    else
    {
        EXPECT_FALSE(contains(dump, "_FillValue")) << dump;
    }
    // ncdump prints an underscore for a pixel equal to the fill value. The first pixel printed as
    // 0 therefore proves that 0 is not the fill value.
    EXPECT_TRUE(contains(dump, c.data)) << dump;
    // Compared with the expected flag in both directions, so a warning that should not be there
    // fails the test as well as a missing one.
    EXPECT_EQ(log.has("does not fit the pixel type; the default fill value is used!", itk::NMLogEvent::NM_LOG_WARN),
              c.warned);
    EXPECT_EQ(log.count(itk::NMLogEvent::NM_LOG_ERROR), 0u);
}

// -32768 is the lowest short and becomes the attribute, where the s suffix is ncdump's mark for a
// short. -9999 lies outside 0 to 255, so the byte image gets no attribute but a warning, and its
// pixels are written unchanged.
INSTANTIATE_TEST_SUITE_P(
    Types, NetCDFFillValues,
    ::testing::Values(FillCase{"ShortWithoutNodata", otb::ImageIOBase::SHORT, {}, nullptr, "dem =\n  0, 12, 7 ;", false},
                      FillCase{"ShortDEM", otb::ImageIOBase::SHORT, {-32768}, "dem:_FillValue = -32768s ;",
                               "dem =\n  0, 12, _ ;", false},
                      FillCase{"ByteWithNodataOutOfRange", otb::ImageIOBase::UCHAR, {-9999}, nullptr,
                               "dem =\n  0, 12, 7 ;", true}),
    [](const ::testing::TestParamInfo<FillCase>& info) { return std::string(info.param.label); });

TEST(NetCDFWrite, CompressionLevelAppliesToNewVariables)
{
    const std::string file = nctest::freshDir() + "/c.nc";
    auto io = NetCDFIO::New();
    // Set before the write that creates the variable. The layout test above shows level 5 where
    // nothing is set.
    io->SetCompressionLevel(9);
    nctest::writeWith(io.GetPointer(), file + ":v", Geometry{{256, 256}, {0, 0}, {1, -1}},
                      std::vector<unsigned short>(256 * 256, 3), otb::ImageIOBase::USHORT);
    const std::string special = nctest::run("ncdump -hs '" + file + "'");
    EXPECT_TRUE(contains(special, "v:_DeflateLevel = 9 ;")) << special;
    EXPECT_TRUE(contains(special, "ushort v(y, x) ;")) << special;
    // 128 KiB of one value compress to far less
    EXPECT_LT(std::stol(nctest::run("stat -c %s '" + file + "'")), 65536);
}

// Starts each test with a 4 x 3 image a in group g, which creates the group's x and y axes. A
// later image b in that group has to fit these axes or be refused.
class NetCDFSecondImage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFile = nctest::freshDir() + "/two.nc";
        nctest::writeImage(mFile + ":/g/a", Geometry{{4, 3}, {100, 50}, {10, -10}}, std::vector<int>(12, 1),
                           otb::ImageIOBase::INT);
    }
    /** Writes image b into the same group and returns what it logged. */
    std::vector<std::pair<std::string, itk::NMLogEvent::LogEventType>> writeB(const Geometry& g)
    {
        auto io = NetCDFIO::New();
        LogCollector log(io);
        size_t n = 1;
        for (auto s : g.size)
        {
            n *= s;
        }
        // Written as two regions, so a fault met at each region is logged twice while one met at
        // the set-up of the variable is logged once.
        nctest::writeWith(io.GetPointer(), mFile + ":/g/b", g, std::vector<int>(n, 2), otb::ImageIOBase::INT, 2);
        // Returned by value, so the messages outlive the collector and the io object.
        return log.messages();
    }
    std::string mFile;
};

TEST_F(NetCDFSecondImage, SameGeometryReusesDimensions)
{
    const auto log = writeB(Geometry{{4, 3}, {100, 50}, {10, -10}});
    // Two messages in total, one per axis, although two regions are written: the dimensions are
    // matched once for the image and not again for each region. The assertion also guards the
    // indexing below.
    ASSERT_EQ(2u, log.size());
    EXPECT_EQ("b is re-using dimension variable 'y'!", log[0].first);
    EXPECT_EQ("b is re-using dimension variable 'x'!", log[1].first);
    EXPECT_EQ(itk::NMLogEvent::NM_LOG_WARN, log[0].second);
    EXPECT_TRUE(contains(nctest::run("ncdump -h '" + mFile + "'"), "int b(y, x) ;"));
}

TEST_F(NetCDFSecondImage, OtherSizeIsRefused)
{
    // Five rows against the existing three. The y-axis is checked before the x-axis and its
    // mismatch ends the check, so x is not mentioned. The refusal is logged and not thrown, which
    // is why writeB returns normally.
    const auto log = writeB(Geometry{{4, 5}, {100, 50}, {10, -10}});
    ASSERT_EQ(3u, log.size());
    EXPECT_EQ("b: y-axis size incompatible with existing y-axis!", log[0].first);
    EXPECT_EQ(itk::NMLogEvent::NM_LOG_ERROR, log[0].second);
    // one message per region
    EXPECT_EQ("Failed accessing the variable 'b'!", log[1].first);
    EXPECT_EQ("Failed accessing the variable 'b'!", log[2].first);
    // The leading space and the bracket match a declaration of b with any type, so this shows that
    // no variable is left behind by the refused write.
    EXPECT_FALSE(contains(nctest::run("ncdump -h '" + mFile + "'"), " b("));
}

TEST_F(NetCDFSecondImage, OtherCoordinatesAreRefused)
{
    // The sizes agree and only the x origin differs, 200 against 100, so the mismatch can be found
    // only by comparing coordinate values. The y-axis passes first and leaves its own message
    // ahead of the error.
    const auto log = writeB(Geometry{{4, 3}, {200, 50}, {10, -10}});
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("b is re-using dimension variable 'y'!", log[0].first);
    EXPECT_EQ("b: x-axis coordinates differ from existing x-axis!", log[1].first);
    EXPECT_EQ(itk::NMLogEvent::NM_LOG_ERROR, log[1].second);
    EXPECT_FALSE(contains(nctest::run("ncdump -h '" + mFile + "'"), " b("));
    // The refused image must not have replaced the coordinates that image a still depends on.
    EXPECT_EQ((std::vector<double>{100, 110, 120, 130}), coordinates(mFile, "g", "x"));
}

TEST(NetCDFWrite, GrowingAlongAnUnlimitedDimension)
{
    const std::string file = nctest::freshDir() + "/grow.nc";
    const std::string spec = file + ":/t";
    // One slice is enough to create z, and it is created unlimited so that later writers can
    // extend it.
    nctest::writeImage(spec, Geometry{{3, 2, 1}, {0, 1, 2000}, {1, -1, 5}}, std::vector<float>(6, 1.0f),
                       otb::ImageIOBase::FLOAT);
    EXPECT_TRUE(contains(nctest::run("ncdump -h '" + file + "'"), "z = UNLIMITED ; // (1 currently)"));
    EXPECT_EQ((std::vector<double>{2000}), coordinates(file, "", "z"));

    // a later writer adds slice 1, then slices 2 and 3 as two more regions
    auto io = NetCDFIO::New();
    io->SetFileName(spec);
    // Describes the full cube of four slices while the file holds one. The regions written next
    // are positions within this cube.
    nctest::describe(io, Geometry{{3, 2, 4}, {0, 1, 2000}, {1, -1, 5}}, otb::ImageIOBase::FLOAT);
    // Starts at 1 because slice 0 comes from the first writer and must survive.
    for (long z = 1; z < 4; ++z)
    {
        io->SetIORegion(nctest::region({0, 0, z}, {3, 2, 1}));
        // Slice z holds z + 1, which continues the 1.0 of slice 0 and lets the check at the end
        // work out each value from its slice number.
        const std::vector<float> slice(6, static_cast<float>(z + 1));
        io->Write(slice.data());
    }
    EXPECT_EQ((std::vector<double>{2000, 2005, 2010, 2015}), coordinates(file, "", "z"));

    auto reader = NetCDFIO::New();
    reader->SetFileName(spec);
    reader->ReadImageInformation();
    ASSERT_EQ(4u, reader->GetDimensions(2));
    // The first write stored the single coordinate 2000, which implies no spacing; the 5 can be
    // found only once the later slices have added theirs.
    EXPECT_DOUBLE_EQ(5.0, reader->GetSpacing(2));
    const auto pixels = nctest::readRegion<float>(reader, nctest::wholeRegion(reader));
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // Six pixels make a slice, so pixel 13 lies in slice 13 / 6 = 2 and must hold 3.
        EXPECT_EQ(static_cast<float>(i / 6 + 1), pixels[i]) << i;
    }
}

// A slab of a cube that starts at a slice other than 0 (a cube slice written at z index 1):
// the z dimension grows as its regions are written, slice 0 keeps the fill value.
TEST(NetCDFWrite, ASlabAtAnOffsetGrowsItsDimension)
{
    const std::string file = nctest::freshDir() + "/slab.nc";
    const std::string spec = file + ":/t";
    // The size of 3 counts the slices of the slab, while the regions below use z indices 1 to 3.
    // The file thus ends up with four slices.
    const Geometry g{{4, 3, 3}, {0, 2, 100}, {1, -1, 10}};
    std::vector<float> pixels(36);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        pixels[i] = static_cast<float>(i + 1);
    }
    // in two pieces along z, as the writer streams a cube
    auto io = NetCDFIO::New();
    LogCollector log(io);
    io->SetFileName(spec);
    nctest::describe(io, g, otb::ImageIOBase::FLOAT);
    io->SetIORegion(nctest::region({0, 0, 1}, {4, 3, 1}));
    io->Write(pixels.data());
    // The second region covers two slices. Its data starts 12 values on, past the 4 * 3 pixels of
    // the slice already written.
    io->SetIORegion(nctest::region({0, 0, 2}, {4, 3, 2}));
    io->Write(pixels.data() + 12);
    EXPECT_EQ(log.count(itk::NMLogEvent::NM_LOG_ERROR), 0u) << (log.mMsgs.empty() ? "" : log.mMsgs.back());
    // The origin 100 belongs to index 0 and not to the first slice written, which lies at 100 + 1
    // * 10 = 110. The skipped slice has a coordinate too.
    EXPECT_EQ((std::vector<double>{100, 110, 120, 130}), coordinates(file, "", "z"));

    auto reader = NetCDFIO::New();
    reader->SetFileName(spec);
    reader->ReadImageInformation();
    ASSERT_EQ(4u, reader->GetDimensions(2));
    // Reads from z index 1, leaving out slice 0, which was not written.
    const std::vector<float> slices = nctest::readRegion<float>(reader, nctest::region({0, 0, 1}, {4, 3, 3}));
    EXPECT_EQ(pixels, slices);
}

// A file that cannot be completed (a full disk, a file size limit) fails the write naming the
// system's cause, and nothing crashes afterwards, not even when the program ends: a child
// process with the limit writes.
TEST(NetCDFWrite, AFileThatCannotBeCompletedFailsTheWrite)
{
    const std::string file = nctest::freshDir() + "/full.nc";
    // The size limit and the ignored signal apply to a whole process, so they are set in a child
    // and leave the other tests alone.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // By default SIGXFSZ ends the process when the limit is passed. Once ignored, the system
        // call fails with the error "File too large" instead, and the writer can report it.
        std::signal(SIGXFSZ, SIG_IGN);
        // 64 KiB against 400 * 400 * 4 = 640000 bytes of pixels.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // values that deflate cannot make small
        std::vector<float> pixels(400 * 400);
        // The fixed seed gives the same pixels on each run.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> values(0.0f, 1.0f);
        for (float& v : pixels)
        {
            v = values(random);
        }
        // Stays 1 if the write returns without an exception; the handler below changes it to 0 or
        // 2 according to the message.
        int code = 1;
        try
        {
            nctest::writeImage(file + ":/t", Geometry{{400, 400}, {0, 400}, {1, -1}}, pixels, otb::ImageIOBase::FLOAT);
        }
        catch (const itk::ExceptionObject& e)
        {
            // the system's cause comes before the library's text
            code = std::string(e.GetDescription()).find("Failed writing image '" + file + ":/t': File too large: ")
                           != std::string::npos
                       ? 0
                       : 2;
        }
        // the libraries' exit handlers run as they do at the end of the engine
        std::exit(code);
    }
    int status = 0;
    ASSERT_EQ(child, waitpid(child, &status, 0));
    // False if a signal ended the child, including a crash in the exit handlers after the
    // exception was already handled. The exit code has a meaning only when this holds.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(0, WEXITSTATUS(status)) << "1: the write reported success, 2: another message";
}

struct OverviewNameCase
{
    const char* var;
    const char* dims;  // the variable's declaration as ncdump shows it
    bool warning;      // on the standard error stream
};

std::ostream& operator<<(std::ostream& os, const OverviewNameCase& c) { return os << c.var; }

class NetCDFOverviewNames : public ::testing::TestWithParam<OverviewNameCase>
{
};

TEST_P(NetCDFOverviewNames, LevelNumberSelectsTheDimensionNames)
{
    const OverviewNameCase& c = GetParam();
    const std::string file = nctest::freshDir() + "/o.nc";
    ::testing::internal::CaptureStderr();
    // An escaping exception is caught and recorded here, so the capture of the error stream is
    // still ended below and does not leak into the next case.
    EXPECT_NO_THROW(nctest::writeImage(file + ":/OVERVIEWS_temp/" + c.var, Geometry{{4, 2, 3}, {0, 1, 0}, {1, -1, 1}},
                                       std::vector<double>(24, 2.0), otb::ImageIOBase::DOUBLE));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(contains(nctest::run("ncdump -h '" + file + "'"), c.dims));
    // Demands the warning where it is expected and its absence where the name carries a usable
    // level.
    EXPECT_EQ(c.warning, contains(err, "WARNING - nmNetCDFIO::InternalWriteImageInformation, l. ")) << err;
    if (c.warning)
    {
        EXPECT_TRUE(contains(err, "Carry on as if this was  a normal image!")) << err;
    }
}

// Level 2 in the name leads to the dimensions ovv2d3, ovv2d2 and ovv2d1, slowest first, and a
// letter after the number does not matter. Without a number the ordinary z, y and x are used.
INSTANTIATE_TEST_SUITE_P(
    Levels, NetCDFOverviewNames,
    ::testing::Values(OverviewNameCase{"temp_ovv_2", "double temp_ovv_2(ovv2d3, ovv2d2, ovv2d1) ;", false},
                      OverviewNameCase{"temp_ovv_2b", "double temp_ovv_2b(ovv2d3, ovv2d2, ovv2d1) ;", false},
                      OverviewNameCase{"temp_ovv_b", "double temp_ovv_b(z, y, x) ;", true},
                      // a level beyond int is an ordinary name, never an escaping exception
                      OverviewNameCase{"temp_ovv_99999999999", "double temp_ovv_99999999999(z, y, x) ;", true}));

TEST(NetCDFWrite, CanWriteFileCreatesOnlyWhatItMay)
{
    const std::string dir = nctest::freshDir();
    auto io = NetCDFIO::New();
    // A missing folder is not created, so the answer is no.
    EXPECT_FALSE(io->CanWriteFile((dir + "/nofolder/a.nc:/v").c_str()));
    EXPECT_TRUE(io->CanWriteFile((dir + "/new.nc:/g/v").c_str()));
    // Asking alone has already created the file, as netCDF-4. The expected text includes the line
    // end that ncdump prints.
    EXPECT_EQ("netCDF-4\n", nctest::run("ncdump -k '" + dir + "/new.nc'"));
    // an existing file that is no NetCDF file is left alone
    std::ofstream(dir + "/text.nc") << "not netcdf";
    // The temporary stream above is closed at the end of its statement, so the text is on disk
    // before this call looks at it.
    EXPECT_FALSE(io->CanWriteFile((dir + "/text.nc").c_str()));
    EXPECT_EQ("not netcdf", nctest::run("cat '" + dir + "/text.nc'"));
}

} // namespace

namespace
{

TEST(NetCDFTables, BandTablesAreKeptButNeverHandedOut)
{
    auto io = NetCDFIO::New();
    auto table = otb::RAMTable::New();
    // Taken as a baseline, so the checks below measure only the references that the io object adds
    // or drops.
    const int before = table->GetReferenceCount();
    // Bands count from 1; a table for band 0 is ignored and not retained.
    io->setRasterAttributeTable(table, 0); // no band 0
    EXPECT_EQ(before, table->GetReferenceCount());
    io->setRasterAttributeTable(table, 2);
    EXPECT_EQ(before + 1, table->GetReferenceCount());
    io->setRasterAttributeTable(nullptr, 2); // the previous table is released
    EXPECT_EQ(before, table->GetReferenceCount());
    io->setRasterAttributeTable(table, 1);
    // Null even though band 1 has just been given a table: the io object holds a reference but
    // does not return it.
    EXPECT_TRUE(io->getRasterAttributeTable(1).IsNull());
    // Drops the only pointer to the io object, whose destruction must release the table still held
    // for band 1.
    io = nullptr;
    EXPECT_EQ(before, table->GetReferenceCount());
}

} // namespace
