/*
 * Checks what NetCDFIO answers about variables next to the image it was opened on: which image
 * axes a variable runs along, what type it has and what a part of it holds. The fixture writes one
 * small file with two groups, points the reader at /run1/temp and records the log, so a test can
 * check both an answer and the messages that came with it. Names are looked up in the group of
 * that image. The last test asks the same questions with no file name set.
 */
#include <string>
#include <vector>

#include <netcdf>

#include "NetCDFTestSupport.h"

using nmtest::LogCollector;
using otb::NetCDFIO;

namespace
{

/** An image temp over (time, y, x) in group run1, with a time axis, latitudes over (y, x),
 *  short and character variables, and a variable of the same name in another group. */
class NetCDFQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file = nctest::freshDir() + "/q.nc";
        // Values are listed with the last dimension fastest, so temp at (t, y, x) is 6 * t + 3 * y
        // + x + 1; the expected results of the partial reads follow from this order.
        nctest::ncgen(file, "netcdf q {\n"
                            "group: run1 {\n"
                            "  dimensions:\n    time = 2 ;\n    y = 2 ;\n    x = 3 ;\n"
                            "  variables:\n"
                            "    float temp(time, y, x) ;\n"
                            "    double time(time) ;\n"
                            "    float lat(y, x) ;\n"
                            "    short level(y, x) ;\n"
                            "    char code(x) ;\n"
                            "  data:\n"
                            "    temp = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 ;\n"
                            "    time = 10.5, 20.5 ;\n"
                            "    lat = 50, 50, 50, 49, 49, 49 ;\n"
                            "    level = -300, 2, 30000, 4, -5, 6 ;\n"
                            "    code = \"abc\" ;\n"
                            "  }\n"
                            "group: other {\n"
                            "  dimensions:\n    n = 1 ;\n"
                            "  variables:\n    int only_here(n) ;\n"
                            "  data:\n    only_here = 1 ;\n"
                            "  }\n"
                            "}\n");
        io = NetCDFIO::New();
        // The log is attached before the file is opened, so tests that expect an empty log also
        // rule out messages from opening it.
        log.observe(io);
        const std::string spec = file + ":/run1/temp";
        io->SetFileName(spec);
        // A fatal failure here makes GoogleTest skip the test body, so no query runs on a file
        // that could not be read.
        ASSERT_TRUE(io->CanReadFile(spec.c_str()));
    }

    std::string file;
    NetCDFIO::Pointer io;
    LogCollector log;
};

struct DimMapCase
{
    const char* name;
    const char* var;
    const char* dimVar;
    // One image axis per shared dimension, in the stored order of dimVar: lat(y, x) gives {1, 0},
    // as y is axis 1 of temp and x is axis 0.
    std::vector<int> axes;
    // Null means that nothing at all may be logged; level is then not looked at.
    const char* message;
    itk::NMLogEvent::LogEventType level;
};

std::ostream& operator<<(std::ostream& os, const DimMapCase& c) { return os << c.name; }

// NetCDFQueries already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class NetCDFDimMap : public NetCDFQueries, public ::testing::WithParamInterface<DimMapCase>
{
};

// Image axes run fastest first, so the slowest NetCDF dimension of a 3-D variable is axis 2.
TEST_P(NetCDFDimMap, NamesTheImageAxesOfTheDimensionVariable)
{
    const DimMapCase& c = GetParam();
    EXPECT_EQ(c.axes, io->getDimMap(c.var, c.dimVar));
    if (c.message != nullptr)
    {
        EXPECT_TRUE(log.has(c.message, c.level)) << c.message;
    }
    else
    {
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.mMsgs.empty()) << log.mMsgs.front();
    }
}

// An empty axis list alone does not mean an error: code and time share no dimension, which stays
// silent, whereas an unknown name is logged as an error.
INSTANTIATE_TEST_SUITE_P(
    Cases, NetCDFDimMap,
    ::testing::Values(DimMapCase{"TimeAxis", "temp", "time", {2}, nullptr, itk::NMLogEvent::NM_LOG_INFO},
                      DimMapCase{"TwoDimensionalLatitudes", "temp", "lat", {1, 0}, "'lat' has more than 1 dimension!",
                                 itk::NMLogEvent::NM_LOG_WARN},
                      // the image variable of another shape: its own axis numbers
                      DimMapCase{"CharactersOverX", "level", "code", {0}, nullptr, itk::NMLogEvent::NM_LOG_INFO},
                      DimMapCase{"NoSharedDimension", "code", "time", {}, nullptr, itk::NMLogEvent::NM_LOG_INFO},
                      DimMapCase{"MissingDimensionVariable", "temp", "depth", {}, "Couldn't find 'depth'!",
                                 itk::NMLogEvent::NM_LOG_ERROR},
                      DimMapCase{"MissingImageVariable", "rain", "time", {}, "Couldn't find 'rain'!",
                                 itk::NMLogEvent::NM_LOG_ERROR},
                      // only the image's group is searched
                      DimMapCase{"VariableOfAnotherGroup", "temp", "only_here", {}, "Couldn't find 'only_here'!",
                                 itk::NMLogEvent::NM_LOG_ERROR}),
    [](const ::testing::TestParamInfo<DimMapCase>& info) { return std::string(info.param.name); });

// Unlike getDimMap, getVarType reports an unknown name by a null type alone and logs nothing.
TEST_F(NetCDFQueries, VariableTypesAreTheFilesAndNullForMissingOnes)
{
    EXPECT_EQ(netCDF::NcType::nc_SHORT, io->getVarType("level").getTypeClass());
    EXPECT_EQ(netCDF::NcType::nc_DOUBLE, io->getVarType("time").getTypeClass());
    EXPECT_EQ(netCDF::NcType::nc_CHAR, io->getVarType("code").getTypeClass());
    EXPECT_TRUE(io->getVarType("only_here").isNull());
    EXPECT_TRUE(io->getVarType("rain").isNull());
    EXPECT_TRUE(log.mMsgs.empty());
}

TEST_F(NetCDFQueries, ANullTypeReadsAShortVariableAsSixteenBitValues)
{
    std::vector<short> values(4, 0);
    // Start and count follow the stored order (y, x): rows 0-1 and columns 1-2 of level, four
    // values in all.
    ASSERT_TRUE(io->getVar("level", {0, 1}, {2, 2}, netCDF::NcType(), values.data()));
    EXPECT_EQ((std::vector<short>{2, 30000, -5, 6}), values);
}

TEST_F(NetCDFQueries, ATargetTypeConvertsTheValues)
{
    std::vector<double> times(2, 0.0);
    ASSERT_TRUE(io->getVar("time", {0}, {2}, netCDF::ncDouble, times.data()));
    EXPECT_EQ((std::vector<double>{10.5, 20.5}), times);

    std::vector<float> levels(6, 0.0f);
    ASSERT_TRUE(io->getVar("level", {0, 0}, {2, 3}, netCDF::ncFloat, levels.data()));
    EXPECT_EQ((std::vector<float>{-300, 2, 30000, 4, -5, 6}), levels);

    std::vector<int> temps(3, 0);
    // Start (1, 1, 0) passes over 6 + 3 values of temp, so the row that is read begins with 10.
    ASSERT_TRUE(io->getVar("temp", {1, 1, 0}, {1, 1, 3}, netCDF::ncInt, temps.data()));
    EXPECT_EQ((std::vector<int>{10, 11, 12}), temps);
}

TEST_F(NetCDFQueries, CharactersAreReadAsUnsignedBytes)
{
    std::vector<unsigned char> code(3, 0);
    ASSERT_TRUE(io->getVar("code", {0}, {3}, netCDF::NcType(), code.data()));
    EXPECT_EQ((std::vector<unsigned char>{'a', 'b', 'c'}), code);
    EXPECT_TRUE(log.mMsgs.empty());
}

TEST_F(NetCDFQueries, FailedReadsAnswerFalse)
{
    std::vector<short> values(8, 0);
    // An unknown name is answered by false alone, whereas a read that the library refuses is
    // logged as well.
    EXPECT_FALSE(io->getVar("rain", {0}, {1}, netCDF::NcType(), values.data()));
    EXPECT_TRUE(log.mMsgs.empty());

    // beyond the variable's extent: the library refuses
    EXPECT_FALSE(io->getVar("level", {1, 2}, {2, 2}, netCDF::NcType(), values.data()));
    // The request asked for columns 2-3, and level has columns 0-2.
    EXPECT_TRUE(log.has("Reading var 'level' failed: ", itk::NMLogEvent::NM_LOG_ERROR));
}

// With no file name set there is no group to search, and the three queries must still return an
// empty answer without throwing or logging.
TEST(NetCDFQueriesWithoutAnImage, AnswerNothing)
{
    auto io = NetCDFIO::New();
    LogCollector log(io);
    short value = 0;
    EXPECT_TRUE(io->getDimMap("temp", "time").empty());
    EXPECT_TRUE(io->getVarType("temp").isNull());
    EXPECT_FALSE(io->getVar("temp", {0}, {1}, netCDF::NcType(), &value));
    EXPECT_TRUE(log.mMsgs.empty());
}

} // namespace
