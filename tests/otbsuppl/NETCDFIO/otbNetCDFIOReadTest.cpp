/*
 * Writes small files, either from CDL text or with writeImage, and checks that NetCDFIO reports
 * their geometry and delivers pixels that match it, north up and with x increasing. Reading goes
 * in a fixed order: SetFileName, ReadImageInformation, then the choice of a z slice or an
 * overview, then the region and Read. A failure while the information is read does not throw
 * there; it surfaces as an exception from Read. Further tests cover overview levels, slices of a
 * cube, failed reads and the reuse of one reader for a second file.
 */
#include <algorithm>
#include <cctype>
#include <numeric>

#include "NetCDFTestSupport.h"

using nctest::Geometry;
using nmtest::LogCollector;
using otb::NetCDFIO;

namespace
{

// A 4 x 3 int variable whose value is 10 * (stored row) + (stored column).
std::string gridCdl(const std::string& xCoords, const std::string& yCoords)
{
    // An empty coordinate list leaves out both the declaration and the data of that coordinate
    // variable, since CDL data must belong to a declared variable.
    std::string cdl = "netcdf grid {\ndimensions:\n  x = 4 ;\n  y = 3 ;\nvariables:\n  int v(y, x) ;\n";
    cdl += xCoords.empty() ? "" : "  double x(x) ;\n";
    cdl += yCoords.empty() ? "" : "  double y(y) ;\n";
    cdl += "data:\n  v = 0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23 ;\n";
    cdl += xCoords.empty() ? "" : "  x = " + xCoords + " ;\n";
    cdl += yCoords.empty() ? "" : "  y = " + yCoords + " ;\n";
    return cdl + "}\n";
}

struct GeometryCase
{
    const char* name;
    // Coordinates in stored order, as a CDL value list; they may run either way.
    const char* x;
    const char* y;
    // Centre of the first delivered pixel, x before y, not the corner of the image.
    double origin[2];
    double spacing[2];
    std::vector<int> pixels; // in image order, row 0 first
};

std::ostream& operator<<(std::ostream& os, const GeometryCase& c) { return os << c.name; }

class NetCDFGeometryCases : public ::testing::TestWithParam<GeometryCase>
{
};

// Whatever the stored direction of the coordinates, origin and spacing come out with x increasing
// and y decreasing, and the pixels must be turned round to agree with them.
TEST_P(NetCDFGeometryCases, PixelsFollowTheReportedGeometry)
{
    const GeometryCase& c = GetParam();
    const std::string file = nctest::freshDir() + "/grid.nc";
    nctest::ncgen(file, gridCdl(c.x, c.y));

    auto io = NetCDFIO::New();
    io->SetFileName(file + ":/v");
    io->ReadImageInformation();
    ASSERT_EQ(2u, io->GetNumberOfDimensions());
    EXPECT_EQ(4u, io->GetDimensions(0));
    EXPECT_EQ(3u, io->GetDimensions(1));
    for (unsigned int a = 0; a < 2; ++a)
    {
        EXPECT_DOUBLE_EQ(c.origin[a], io->GetOrigin(a)) << a;
        EXPECT_DOUBLE_EQ(c.spacing[a], io->GetSpacing(a)) << a;
        // The origin is a pixel centre, so the corner lies half a cell further out: 100 - 5 = 95
        // in x and 50 + 5 = 55 in y.
        EXPECT_DOUBLE_EQ(c.origin[a] - 0.5 * c.spacing[a], io->GetUpperLeftCorner()[a]) << a;
    }
    EXPECT_EQ(c.pixels, nctest::readRegion<int>(io, nctest::wholeRegion(io)));

    // a streamed piece of rows 1-2, columns 1-2 matches the same cut of the whole image
    const std::vector<int> piece = {c.pixels[5], c.pixels[6], c.pixels[9], c.pixels[10]};
    // The indices above are row * 4 + column. In the YIncreasing case the piece is {11, 12, 1, 2}:
    // image rows 1-2 are stored rows 1 and 0, so a partial read must turn round its offset as well
    // as its rows.
    EXPECT_EQ(piece, nctest::readRegion<int>(io, nctest::region({1, 1}, {2, 2})));
}

// YIncreasing and XDecreasing hold the same values as NorthUp but list one axis backwards, so the
// geometry is equal and the pixels are mirrored along that axis. NoCoordinates falls back on pixel
// numbers with y counting down, which puts the first of three rows at y = 2.
INSTANTIATE_TEST_SUITE_P(
    Coordinates, NetCDFGeometryCases,
    ::testing::Values(
        GeometryCase{"NorthUp", "100, 110, 120, 130", "50, 40, 30", {100, 50}, {10, -10},
                     {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}},
        GeometryCase{"YIncreasing", "100, 110, 120, 130", "30, 40, 50", {100, 50}, {10, -10},
                     {20, 21, 22, 23, 10, 11, 12, 13, 0, 1, 2, 3}},
        GeometryCase{"XDecreasing", "130, 120, 110, 100", "50, 40, 30", {100, 50}, {10, -10},
                     {3, 2, 1, 0, 13, 12, 11, 10, 23, 22, 21, 20}},
        GeometryCase{"NoCoordinates", "", "", {0, 2}, {1, -1}, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23}}),
    [](const ::testing::TestParamInfo<GeometryCase>& info) { return std::string(info.param.name); });

// A CF file as the field's tools write it: one time step, latitudes running south, a fill value.
const char* const oneTimeStepCdl = "netcdf t2m {\ndimensions:\n  time = 1 ;\n  lat = 3 ;\n  lon = 4 ;\n"
                                   "variables:\n  double time(time) ;\n    time:units = \"days since 2000-01-01\" ;\n"
                                   "  float lat(lat) ;\n  float lon(lon) ;\n  float t2m(time, lat, lon) ;\n"
                                   "    t2m:_FillValue = -9999.f ;\n"
                                   "data:\n  time = 7305 ;\n  lat = 50, 40, 30 ;\n  lon = 100, 110, 120, 130 ;\n"
                                   "  t2m = 0, 1, 2, 3, 4, 5, 6, 7, 8, -9999, 10, 11 ;\n}\n";

// The parameter is the file kind handed to ncgen; the same expectations hold for each kind.
class NetCDFFileKinds : public ::testing::TestWithParam<const char*>
{
};

TEST_P(NetCDFFileKinds, ClassicAndNetCDF4FilesWithOneTimeStepReadAlike)
{
    const std::string file = nctest::freshDir() + "/t2m.nc";
    nctest::ncgen(file, oneTimeStepCdl, GetParam());
    auto io = NetCDFIO::New();
    LogCollector log(io);
    ASSERT_TRUE(io->CanReadFile((file + ":t2m").c_str()));
    io->SetFileName(file + ":t2m");
    io->ReadImageInformation();
    // Only errors are ruled out here; messages of other levels may occur.
    EXPECT_EQ(log.count(itk::NMLogEvent::NM_LOG_ERROR), 0u) << (log.mMsgs.empty() ? "" : log.mMsgs.back());

    ASSERT_EQ(io->GetNumberOfDimensions(), 3u);
    // Image axes reverse the stored order: t2m(time, lat, lon) gives 4 longitudes, 3 latitudes and
    // 1 time step.
    EXPECT_EQ(io->GetDimensions(0), 4u);
    EXPECT_EQ(io->GetDimensions(1), 3u);
    EXPECT_EQ(io->GetDimensions(2), 1u);
    EXPECT_EQ(io->GetOrigin(0), 100.0);
    EXPECT_EQ(io->GetOrigin(1), 50.0);
    // The stored time number is passed on as it is; its units are not applied.
    EXPECT_EQ(io->GetOrigin(2), 7305.0);
    EXPECT_EQ(io->GetSpacing(0), 10.0);
    EXPECT_EQ(io->GetSpacing(1), -10.0);
    // A single coordinate gives no step to measure, so the spacing is 1.
    EXPECT_EQ(io->GetSpacing(2), 1.0);
    // Classic files store numbers big-endian, yet the expected order is the same for all kinds,
    // since the library hands values over in the order of the host.
    EXPECT_EQ(io->GetByteOrder(), otb::ImageIOBase::LittleEndian);
    // the fill value is read as stored: values are never changed on the way in
    EXPECT_EQ((std::vector<float>{0, 1, 2, 3, 4, 5, 6, 7, 8, -9999, 10, 11}),
              nctest::readRegion<float>(io, nctest::wholeRegion(io)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, NetCDFFileKinds, ::testing::Values("nc4", "classic", "64-bit offset", "nc7"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // GoogleTest does not accept blanks or hyphens in test names, so
                             // "64-bit offset" becomes "64bitoffset".
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(c); }),
                                        name.end());
                             return name;
                         });

TEST(NetCDFRead, UnreadableFileNamesTheLibrarysReason)
{
    const std::string dir = nctest::freshDir();
    // a file cut short, as an interrupted copy leaves it
    const std::string file = dir + "/cut.nc";
    nctest::ncgen(file, oneTimeStepCdl, "classic");
    // 100 bytes end inside the header, which has to describe three dimensions and four variables,
    // so opening the file fails before any values are reached.
    ASSERT_EQ(0, std::system(("truncate -s 100 '" + file + "'").c_str()));
    const std::string missing = dir + "/missing.nc";
    // The library's own errors start with "NetCDF: ", whereas a missing file gives the text of the
    // operating system.
    const std::pair<std::string, const char*> cases[] = {{file, "NetCDF: "}, {missing, "No such file or directory"}};
    for (const auto& [name, reason] : cases)
    {
        auto io = NetCDFIO::New();
        io->SetFileName(name + ":t2m");
        io->ReadImageInformation();
        std::vector<float> buffer(12);
        // The region is written out by hand because the reader knows no dimensions from which a
        // whole region could be taken.
        io->SetIORegion(nctest::region({0, 0, 0}, {4, 3, 1}));
        try
        {
            io->Read(buffer.data());
            // Reached only if Read returns normally, which would otherwise let the test pass
            // without checking the message.
            ADD_FAILURE() << "no exception for " << name;
        }
        catch (const itk::ExceptionObject& e)
        {
            const std::string what = e.GetDescription();
            EXPECT_NE(what.find("its information could not be read! ERROR reading file '" + name + ":t2m': " + reason),
                      std::string::npos)
                << what;
            // the binding's own source file and line are no part of the reason
            EXPECT_EQ(what.find("ncFile.cpp"), std::string::npos) << what;
        }
    }
}

// Images have at most three axes: a variable of four would otherwise be read as its first slice.
TEST(NetCDFRead, AVariableOfFourDimensionsIsRefused)
{
    const std::string file = nctest::freshDir() + "/4d.nc";
    nctest::ncgen(file, "netcdf four {\ndimensions:\n  t = 2 ;\n  z = 2 ;\n  y = 2 ;\n  x = 3 ;\nvariables:\n"
                        "  float v(t, z, y, x) ;\ndata:\n  v = 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, "
                        "19, 20, 21, 22, 23, 24 ;\n}\n");
    auto io = NetCDFIO::New();
    LogCollector log(io);
    io->SetFileName(file + ":v");
    // The refusal is logged at this point and does not throw; the exception follows from Read
    // below.
    io->ReadImageInformation();
    EXPECT_TRUE(log.has("Failed reading image '" + file + ":v': the variable 'v' has 4 dimensions, and images have "
                        "at most 3!",
                        itk::NMLogEvent::NM_LOG_ERROR));
    std::vector<float> buffer(6);
    // One y-x slice, the request that would succeed if the two outer dimensions were silently
    // dropped.
    io->SetIORegion(nctest::region({0, 0}, {3, 2}));
    EXPECT_THROW(io->Read(buffer.data()), itk::ExceptionObject);
}

// A 3-D cube whose value is 100 * z + 10 * row + column.
std::vector<float> cube(unsigned long nx, unsigned long ny, unsigned long nz)
{
    // x runs fastest and z slowest, the order in which pixels lie in the buffers.
    std::vector<float> v;
    for (unsigned long z = 0; z < nz; ++z)
        for (unsigned long y = 0; y < ny; ++y)
            for (unsigned long x = 0; x < nx; ++x)
                v.push_back(static_cast<float>(100 * z + 10 * y + x));
    return v;
}

TEST(NetCDFRead, CubeWholeAndAsZSlice)
{
    const std::string spec = nctest::freshDir() + "/cube.nc:/c/v";
    // Size, first pixel centre and spacing, x first. With y spacing -1 the first of three rows
    // lies at 2.5 and the last at 0.5.
    const Geometry g{{4, 3, 5}, {0.5, 2.5, 0}, {1, -1, 1}};
    const auto pixels = cube(4, 3, 5);
    nctest::writeImage(spec, g, pixels, otb::ImageIOBase::FLOAT);

    auto io = NetCDFIO::New();
    io->SetFileName(spec);
    io->SetZSliceIdx(2); // before the information is known: ignored
    EXPECT_EQ(-1, io->GetZSliceIdx());
    io->ReadImageInformation();
    ASSERT_EQ(3u, io->GetNumberOfDimensions());
    EXPECT_EQ(5u, io->GetDimensions(2));
    EXPECT_EQ(pixels, nctest::readRegion<float>(io, nctest::wholeRegion(io)));

    io->SetZSliceIdx(2);
    // Valid slices are 0 to 4, so -1 and 5 are both ignored and slice 2 stays chosen. Unlike
    // SetOverviewIdx, -1 does not undo the choice here.
    io->SetZSliceIdx(-1);
    io->SetZSliceIdx(5);
    EXPECT_EQ(2, io->GetZSliceIdx());
    // One layer has 4 * 3 = 12 pixels, so layer 2 starts at 24 and holds the values 200 to 223.
    const std::vector<float> slice(pixels.begin() + 24, pixels.begin() + 36);
    // a 2-D reader asks for a 2-D region; a 3-D one for one layer
    EXPECT_EQ(slice, nctest::readRegion<float>(io, nctest::region({0, 0}, {4, 3})));
    // The z index of the region is 0, yet layer 2 is delivered: the chosen slice decides, not the
    // region.
    EXPECT_EQ(slice, nctest::readRegion<float>(io, nctest::region({0, 0, 0}, {4, 3, 1})));
}

// Overviews of an image v are variables named v_ovv_ plus a level number in the group OVERVIEWS_v
// next to it. The reader addresses them by position, so levels 1 and 3 become overviews 0 and 1.
class NetCDFOverviews : public ::testing::Test
{
protected:
    // Base 8 x 6 north-up at upper-left corner (1000, 2000), cells of 10; levels 1 and 3 with
    // value 100 * level + 10 * stored row + stored column; level 3 is stored south-up.
    void SetUp() override
    {
        mFile = nctest::freshDir() + "/ovv.nc";
        // All ones, so base pixels cannot be mistaken for those of a level, which start at 100.
        std::vector<float> base(48, 1.0f);
        nctest::writeImage(mFile + ":/v", Geometry{{8, 6}, {1005, 1995}, {10, -10}}, base, otb::ImageIOBase::FLOAT);
        // Covers the same ground as the base: 4 * 20 = 8 * 10 across and 3 * 20 = 6 * 10 down. Its
        // first centre lies half of its own cell inside the corner (1000, 2000).
        writeLevel(1, Geometry{{4, 3}, {1010, 1990}, {20, -20}});
        // The positive y spacing makes stored row 0 the southern one, with its centre at 1955; row
        // 1 lies at 1955 + 30 = 1985.
        writeLevel(3, Geometry{{2, 2}, {1020, 1955}, {40, 30}});
    }
    void writeLevel(int level, const Geometry& g)
    {
        std::vector<float> v;
        for (unsigned long r = 0; r < g.size[1]; ++r)
            for (unsigned long c = 0; c < g.size[0]; ++c)
                v.push_back(static_cast<float>(100 * level + 10 * r + c));
        nctest::writeImage(mFile + ":/OVERVIEWS_v/v_ovv_" + std::to_string(level), g, v, otb::ImageIOBase::FLOAT);
    }
    std::string mFile;
};

TEST_F(NetCDFOverviews, LevelsAreFoundAndReadWithTheirOwnGeometry)
{
    auto io = NetCDFIO::New();
    io->SetFileName(mFile + ":/v");
    io->SetOverviewIdx(0); // unknown before the information is read
    EXPECT_EQ(-1, io->GetOverviewIdx());
    io->ReadImageInformation();
    ASSERT_EQ(2, io->GetNbOverviews());
    EXPECT_EQ((std::vector<unsigned int>{4, 3}), io->GetOverviewSize(0));
    EXPECT_EQ((std::vector<unsigned int>{2, 2}), io->GetOverviewSize(1));
    // An index past the last overview gives an empty size instead of an exception.
    EXPECT_TRUE(io->GetOverviewSize(2).empty());

    io->SetOverviewIdx(1);
    EXPECT_EQ(1, io->GetOverviewIdx());
    EXPECT_EQ(2u, io->GetDimensions(0));
    EXPECT_EQ(2u, io->GetDimensions(1));
    EXPECT_DOUBLE_EQ(40.0, io->GetSpacing(0));
    EXPECT_DOUBLE_EQ(-30.0, io->GetSpacing(1));
    // the level's own first pixel centre
    EXPECT_DOUBLE_EQ(1020.0, io->GetOrigin(0));
    EXPECT_DOUBLE_EQ(1985.0, io->GetOrigin(1));
    // stored south-up, delivered north-up
    EXPECT_EQ((std::vector<float>{310, 311, 300, 301}), nctest::readRegion<float>(io, nctest::wholeRegion(io)));

    io->SetOverviewIdx(0);
    EXPECT_DOUBLE_EQ(1010.0, io->GetOrigin(0));
    EXPECT_DOUBLE_EQ(1990.0, io->GetOrigin(1));
    // The region counts in pixels of the chosen level: row 1 of level 1, four columns wide.
    EXPECT_EQ((std::vector<float>{110, 111, 112, 113}), nctest::readRegion<float>(io, nctest::region({0, 1}, {4, 1})));

    // An index out of range is ignored and overview 0 stays chosen.
    io->SetOverviewIdx(5);
    EXPECT_EQ(0, io->GetOverviewIdx());
    // -1 is a valid choice and returns to the base image, whose size, spacing, origin and pixels
    // must all be back.
    io->SetOverviewIdx(-1);
    EXPECT_EQ(8u, io->GetDimensions(0));
    EXPECT_EQ(6u, io->GetDimensions(1));
    EXPECT_DOUBLE_EQ(10.0, io->GetSpacing(0));
    EXPECT_DOUBLE_EQ(-10.0, io->GetSpacing(1));
    EXPECT_DOUBLE_EQ(1005.0, io->GetOrigin(0));
    EXPECT_DOUBLE_EQ(1995.0, io->GetOrigin(1));
    EXPECT_EQ(std::vector<float>(48, 1.0f), nctest::readRegion<float>(io, nctest::wholeRegion(io)));
}

TEST(NetCDFRead, CubeOverviewWithFewerSlices)
{
    const std::string file = nctest::freshDir() + "/cube.nc";
    nctest::writeImage(file + ":/v", Geometry{{4, 4, 3}, {0.5, 3.5, 0}, {1, -1, 1}}, cube(4, 4, 3),
                       otb::ImageIOBase::FLOAT);
    // The level has one z slice where the base has three, so a slice number that is valid for the
    // base may not exist in the level.
    nctest::writeImage(file + ":/OVERVIEWS_v/v_ovv_1", Geometry{{2, 2, 1}, {1, 3, 0}, {2, -2, 1}},
                       std::vector<float>{7, 8, 9, 10}, otb::ImageIOBase::FLOAT);

    auto io = NetCDFIO::New();
    io->SetFileName(file + ":/v");
    io->ReadImageInformation();
    ASSERT_EQ(1, io->GetNbOverviews());
    EXPECT_EQ((std::vector<unsigned int>{2, 2, 1}), io->GetOverviewSize(0));
    io->SetOverviewIdx(0);

    // without a slice the request keeps the full z size, which the level lacks
    std::vector<float> buffer(12, -1.0f);
    io->SetIORegion(nctest::region({0, 0, 0}, {2, 2, 3}));
    EXPECT_THROW(io->Read(buffer.data()), itk::ExceptionObject);
    // The buffer was filled with -1, so the zeros show that the failed read cleared all 12 values.
    EXPECT_EQ(std::vector<float>(12, 0.0f), buffer);

    // a slice beyond the level's z size reads its last slice
    io->SetZSliceIdx(2);
    // Slice 2 is checked against the three slices of the base and accepted; the level then
    // supplies slice 0, its last one.
    EXPECT_EQ((std::vector<float>{7, 8, 9, 10}), nctest::readRegion<float>(io, nctest::region({0, 0}, {2, 2})));
}

TEST(NetCDFRead, FailedReadThrowsAndClearsTheBuffer)
{
    const std::string file = nctest::freshDir() + "/gone.nc";
    nctest::writeImage(file + ":/v", Geometry{{3, 2}, {0, 1}, {1, -1}}, std::vector<short>(6, 4),
                       otb::ImageIOBase::SHORT);
    auto io = NetCDFIO::New();
    io->SetFileName(file + ":/v");
    io->ReadImageInformation();
    // The file goes away after its information was read, so dimensions and region are still known
    // and it is the reading of pixels that fails.
    std::remove(file.c_str());

    // A start value other than 0 is needed to tell a cleared buffer from an untouched one.
    std::vector<short> buffer(6, 77);
    io->SetIORegion(nctest::wholeRegion(io));
    EXPECT_THROW(io->Read(buffer.data()), itk::ExceptionObject);
    EXPECT_EQ(std::vector<short>(6, 0), buffer);
}

// A caller that goes on after the information could not be read still gets an exception and a
// zeroed buffer, not stale contents.
TEST(NetCDFRead, ReadWithoutInformationThrows)
{
    auto io = NetCDFIO::New();
    io->SetFileName(nctest::freshDir() + "/missing.nc:/v");
    io->ReadImageInformation();
    std::vector<float> buffer(4, 3.0f);
    io->SetIORegion(nctest::region({0, 0}, {2, 2}));
    EXPECT_THROW(io->Read(buffer.data()), itk::ExceptionObject);
    EXPECT_EQ(std::vector<float>(4, 0.0f), buffer);
}

// The first file has a third axis, an overview and another pixel type, so anything kept from it
// would show up in the answers about the second.
TEST(NetCDFRead, NewFileNameReadsItsInformationAfresh)
{
    const std::string dir = nctest::freshDir();
    nctest::writeImage(dir + "/a.nc:/v", Geometry{{4, 3, 5}, {0.5, 2.5, 0}, {1, -1, 1}}, cube(4, 3, 5),
                       otb::ImageIOBase::FLOAT);
    nctest::writeImage(dir + "/a.nc:/OVERVIEWS_v/v_ovv_1", Geometry{{2, 2, 5}, {1, 2, 0}, {2, -1.5, 1}},
                       std::vector<float>(20, 1.0f), otb::ImageIOBase::FLOAT);
    nctest::writeImage(dir + "/b.nc:/w", Geometry{{2, 7}, {10, 70}, {5, -5}}, std::vector<int>(14, 9),
                       otb::ImageIOBase::INT);

    auto io = NetCDFIO::New();
    io->SetFileName(dir + "/a.nc:/v");
    io->ReadImageInformation();
    // Slice and overview can be set only once the information is known, hence after
    // ReadImageInformation.
    io->SetZSliceIdx(3);
    io->SetOverviewIdx(0);
    ASSERT_EQ(3, io->GetZSliceIdx());
    ASSERT_EQ(0, io->GetOverviewIdx());

    io->SetFileName(dir + "/b.nc:/w");
    // Both choices are dropped by SetFileName itself, before anything is read from the new file.
    EXPECT_EQ(-1, io->GetZSliceIdx());
    EXPECT_EQ(-1, io->GetOverviewIdx());
    io->ReadImageInformation();
    EXPECT_EQ(2u, io->GetNumberOfDimensions());
    EXPECT_EQ(2u, io->GetDimensions(0));
    EXPECT_EQ(7u, io->GetDimensions(1));
    EXPECT_DOUBLE_EQ(-5.0, io->GetSpacing(1));
    EXPECT_EQ(0, io->GetNbOverviews());
    EXPECT_EQ(otb::ImageIOBase::INT, io->GetComponentType());
    EXPECT_EQ(std::vector<int>(14, 9), nctest::readRegion<int>(io, nctest::wholeRegion(io)));
}

// Characters and strings have no pixel type, although getVar can read characters as bytes. A
// complex type maps to the type of its parts, so the result alone does not tell CFLOAT from FLOAT.
TEST(NetCDFRead, TypeMapsOutsideThePixelTypes)
{
    EXPECT_EQ(otb::ImageIOBase::UNKNOWNCOMPONENTTYPE, NetCDFIO::getOTBComponentType(netCDF::NcType::nc_CHAR));
    EXPECT_EQ(otb::ImageIOBase::UNKNOWNCOMPONENTTYPE, NetCDFIO::getOTBComponentType(netCDF::NcType::nc_STRING));
    EXPECT_EQ(netCDF::NcType::nc_FLOAT, NetCDFIO::getNetCDFComponentType(otb::ImageIOBase::CFLOAT));
}

} // namespace
