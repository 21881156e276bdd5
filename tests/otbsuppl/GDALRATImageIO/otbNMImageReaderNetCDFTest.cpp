/*
 * Checks how NMImageReader reads NetCDF files: which layer of a cube arrives, whether a later
 * slice change takes effect, and how a variable inside a group is addressed and announced. Each
 * test compiles CDL text into a temporary file and runs a reader on it. Since every layer of the
 * cube holds one distinct value, the pixel values alone tell which layer was read.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NetCDFTestSupport.h"
#include "nmImageReaderTestSupport.h"
#include "nmTableTestSupport.h"
#include "otbNetCDFIO.h"

using nmtest::Float3Image;
using nmtest::FloatImage;
using otb::NMImageReader;

namespace
{

class NMImageReaderNetCDF : public nmtest::TempDirTest
{
protected:
    // Compiles the CDL text into a file of the temporary directory and returns its full path,
    // ready to be used as a file name.
    std::string ncgen(const std::string& name, const std::string& cdl)
    {
        const std::string f = path(name);
        nctest::ncgen(f, cdl);
        return f;
    }

    /** Three 2 x 2 layers; every pixel of layer z holds 10 * z + 1. */
    std::string cube()
    {
        // The last dimension varies fastest, so each run of four numbers fills one layer: layer 2
        // holds 10 * 2 + 1 = 21.
        return ncgen("cube.nc", "netcdf cube {\n"
                                "dimensions:\n  z = 3 ;\n  y = 2 ;\n  x = 2 ;\n"
                                "variables:\n  float cube(z, y, x) ;\n"
                                "data:\n  cube = 1, 1, 1, 1, 11, 11, 11, 11, 21, 21, 21, 21 ;\n}\n");
    }
};

struct SliceCase
{
    const char* name;
    // -1 selects no slice: a plane then gets layer 0, a volume the layer of its region.
    int slice;
    bool volume;
    double expected;
};

class NMImageReaderSlices : public NMImageReaderNetCDF, public ::testing::WithParamInterface<SliceCase>
{
};

// A volume reads the region's layer (here the last) unless a slice is selected.
TEST_P(NMImageReaderSlices, SelectedSliceIsReadFromANewReader)
{
    const SliceCase& c = GetParam();
    const std::string f = cube();
    std::vector<double> got;
    // Holds the IO beyond the branch, because the reader that made it is gone when its class and
    // slice are checked below.
    otb::ImageIOBase::Pointer io;
    if (c.volume)
    {
        auto reader = nmtest::readWith<Float3Image>(f, [&](NMImageReader<Float3Image>* r) {
            Float3Image::RegionType last;
            // The region covers layer 2 alone. With no slice the result is therefore 21, while
            // slice 0 must give 1, which shows that a selected slice wins over the region's own
            // layer.
            last.SetIndex({{0, 0, 2}});
            last.SetSize({{2, 2, 1}});
            r->SetUserLargestPossibleRegion(last);
            r->UseUserLargestPossibleRegionOn();
            r->SetZSliceIdx(c.slice);
        });
        got = nmtest::values(reader->GetOutput());
        io = reader->GetImageIO();
    }
    else
    {
        auto reader = nmtest::readWith<FloatImage>(f, [&](NMImageReader<FloatImage>* r) { r->SetZSliceIdx(c.slice); });
        EXPECT_EQ(reader->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels(), 4u);
        got = nmtest::values(reader->GetOutput());
        io = reader->GetImageIO();
    }
    EXPECT_EQ(got, std::vector<double>(4, c.expected));
    ASSERT_STREQ(io->GetNameOfClass(), "NetCDFIO");
    // The class name was asserted just above, which is what allows the static cast.
    EXPECT_EQ(static_cast<otb::NetCDFIO*>(io.GetPointer())->GetZSliceIdx(), c.slice);
}

INSTANTIATE_TEST_SUITE_P(Cube, NMImageReaderSlices,
                         ::testing::Values(SliceCase{"NoSliceInAPlane", -1, false, 1},
                                           SliceCase{"LastSliceInAPlane", 2, false, 21},
                                           SliceCase{"NoSliceInAVolume", -1, true, 21},
                                           SliceCase{"FirstSliceInAVolume", 0, true, 1},
                                           SliceCase{"MiddleSliceInAVolume", 1, true, 11}),
                         [](const ::testing::TestParamInfo<SliceCase>& info) { return std::string(info.param.name); });

TEST_F(NMImageReaderNetCDF, SliceChangesOnTheSameReaderReachTheIO)
{
    auto reader = nmtest::readWith<FloatImage>(cube(), [](NMImageReader<FloatImage>* r) { r->SetZSliceIdx(2); });
    EXPECT_EQ(nmtest::values(reader->GetOutput()), std::vector<double>(4, 21));
    // The new slice has to mark the reader as changed; otherwise Update would find nothing to do
    // and the output would keep the 21s of slice 2.
    reader->SetZSliceIdx(0);
    reader->Update();
    EXPECT_EQ(nmtest::values(reader->GetOutput()), std::vector<double>(4, 1));
    // An image read by the NetCDF IO offers no attribute table, and asking for one gives null
    // instead of an error.
    EXPECT_EQ(reader->GetAttributeTable(1).GetPointer(), nullptr);
}

TEST_F(NMImageReaderNetCDF, GroupVariableIsReadAndAnnouncedByItsName)
{
    const std::string f = ncgen("grouped.nc", "netcdf grouped {\n"
                                              "group: grp {\n"
                                              "  dimensions:\n    y = 1 ;\n    x = 2 ;\n"
                                              "  variables:\n    float var(y, x) ;\n"
                                              "  data:\n    var = 5, 6 ;\n  }\n}\n");
    auto reader = NMImageReader<FloatImage>::New();
    nmtest::LogCollector log;
    log.observe(reader);
    reader->SetFileName(f + ":/grp/var");
    reader->Update();
    EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{5, 6}));

    // One read sends two events, the entity and then its usage. For "grouped.nc:/grp/var" both the
    // image name and the format are "var", taken from the variable and not from the container
    // file, while the FileName attribute keeps the full name.
    ASSERT_EQ(log.mArgs.size(), 2u);
    EXPECT_EQ(log.mArgs[0], (std::vector<std::string>{"img:var"}));
    EXPECT_EQ(log.mAttrs[0], (std::vector<std::string>{"nm:FileName=\"" + f + ":/grp/var\"", "nm:Format=\"var\""}));
    EXPECT_EQ(log.mProvTypes[1], itk::NMLogEvent::NM_PROV_USAGE);
}

} // namespace
