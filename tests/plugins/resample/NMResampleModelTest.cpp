/*
 * Runs whole models in which the plug-in's resampling process sits between a GeoTIFF reader and an
 * image writer. A test makes its input, links the processes by component name, sets the output
 * grid on the process that addResample returns, then calls run() and reads the written file back.
 * Spacing, origin and size are passed as strings, x before y. The origin is the centre of the
 * first output pixel, while the geo-transform of the written file starts at that pixel's outer
 * corner.
 */
#include <string>
#include <vector>

#include <QFile>

#include <gtest/gtest.h>

#include "otbImage.h"
#include "otbNMImageReader.txx"

#include "NMPluginTestSupport.h"
#include "NMResampleImageFilterWrapper.h"
#include "NMTestSourceProcess.h"

// Models of a reader, the resampling and a writer, run as the engine runs them.

namespace
{
using nmplugintest::geoTransform;

class NMResampleModel : public nmplugintest::NMWriterModelTest
{
protected:
    /*! The float GeoTIFF "in.tif" of the test grid (30 m, north up) read by "src", its values. */
    std::vector<double> addInput(int cols, int rows)
    {
        // The values are in row order: the tests look up pixel (x, y) at y * cols + x.
        const std::vector<double> values = nmplugintest::makeGeoTIFF(path("in.tif"), cols, rows, "water");
        auto* reader = new NMTestSourceProcess();
        reader->mFileName = qpath("in.tif");
        addProcess(QStringLiteral("src"), reader);
        return values;
    }

    /*! "ResampleImage" from the plug-in, float to float, reading "src", written to \a file by
     *  "ImageWriter". */
    NMResampleImageFilterWrapper* addResample(const QString& method, const QString& file)
    {
        // Creating the process by class name through the factory exercises the plug-in's
        // registration as well. The output grid is still unset on return, so the caller sets it
        // before run().
        auto* resample = qobject_cast<NMResampleImageFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMResampleImageFilterWrapper")));
        EXPECT_NE(resample, nullptr);
        resample->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        resample->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        resample->setInterpolationMethod({method});
        resample->setDefaultPixelValue({"0"});
        addProcess(QStringLiteral("ResampleImage"), resample, {QStringLiteral("src")});
        addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("ResampleImage")})->setFileNames({file});
        return resample;
    }
};

TEST_F(NMResampleModel, NearestNeighbourAtTwiceTheCellSizeKeepsEveryOtherPixelNorthUp)
{
    const std::vector<double> in = addInput(12, 8);
    // the centres of input pixels (0, 0), (2, 0), ... in the reader's geometry
    NMResampleImageFilterWrapper* resample = addResample(QStringLiteral("NearestNeighbour"), qpath("out.tif"));
    // Input centres lie at 350015 + 30 x and 5799985 - 30 y. Steps of 60 m from the same first
    // centre put output column 1 at 350075, exactly on input column 2, so no two neighbours are
    // equally near.
    resample->setOutputSpacing({{"60", "60"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"6", "4"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const nmplugintest::Grid g = nmplugintest::readGrid(path("out.tif"));
    ASSERT_EQ(g.cols, 6);
    ASSERT_EQ(g.rows, 4);
    // the outer corner of the first output pixel lies half an output pixel before its centre
    const double expected[6] = {geoTransform[0] - 15, 60, 0, geoTransform[3] + 15, 0, -60};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_DOUBLE_EQ(g.gt[i], expected[i]) << "geo-transform entry " << i;
    }
    const std::vector<double>& values = g.values;
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            // Output (5, 3) must equal input (10, 6), entry 6 * 12 + 10 = 82. Exact comparison
            // holds because nearest neighbour copies values and does not blend them.
            EXPECT_EQ(values[static_cast<std::size_t>(y * 6 + x)], in[static_cast<std::size_t>(2 * y * 12 + 2 * x)])
                << x << ", " << y;
        }
    }
}

TEST_F(NMResampleModel, AMethodOfNoKnownNameFailsTheStepWithTheMethodsThereAre)
{
    addInput(12, 8);
    NMResampleImageFilterWrapper* resample = addResample(QStringLiteral("Bogus"), qpath("out.tif"));
    resample->setOutputSpacing({{"60", "60"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"6", "4"}});
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QStringLiteral("Unknown interpolation method 'Bogus'! It is one of: NearestNeighbour, "
                                               "Linear, BSpline0 to BSpline5, Mean, Median (in any case).")))
        << errors.toStdString();
    EXPECT_FALSE(QFile::exists(qpath("out.tif")));
}

// A policy for parameter lists shorter than the number of steps, with the width and height
// expected at steps 1 to 5. The label ends up in the test's name, so it must be unique and hold no
// spaces.
struct PolicyCase
{
    const char* label;
    NMProcess::AdvanceParameter policy;
    int sizes[5];
};

class NMResamplePolicies : public NMResampleModel, public ::testing::WithParamInterface<PolicyCase>
{
};

TEST_P(NMResamplePolicies, ChooseEachStepsGrid)
{
    const PolicyCase& c = GetParam();
    root->setNumIterations(5);
    addInput(12, 8);
    NMResampleImageFilterWrapper* resample = addResample(QStringLiteral("Linear"), qpath("step_$[root]$.tif"));
    // Three sizes serve five steps, so steps 4 and 5 tell the policies apart: NM_USE_UP stays at
    // the last entry, 4 x 4, while NM_CYCLE starts again with 2 x 2 and 3 x 3. Spacing and origin
    // have one entry, which both policies repeat.
    resample->setParameterHandling(c.policy);
    resample->setOutputSpacing({{"30", "30"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"2", "2"}, {"3 3"}, {"4", "4"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    for (int step = 1; step <= 5; ++step)
    {
        const nmplugintest::Grid g = nmplugintest::readGrid(path("step_" + std::to_string(step) + ".tif"));
        EXPECT_EQ(g.cols, c.sizes[step - 1]) << "step " << step;
        EXPECT_EQ(g.rows, c.sizes[step - 1]) << "step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Policies, NMResamplePolicies,
                         ::testing::Values(PolicyCase{"UseUp", NMProcess::NM_USE_UP, {2, 3, 4, 4, 4}},
                                           PolicyCase{"Cycle", NMProcess::NM_CYCLE, {2, 3, 4, 2, 3}}),
                         [](const ::testing::TestParamInfo<PolicyCase>& info) { return std::string(info.param.label); });

TEST_F(NMResampleModel, AStepThatChangesOnlyThePaddingValuePadsWithIt)
{
    root->setNumIterations(2);
    addInput(4, 4);
    // two columns beyond the input's east edge
    NMResampleImageFilterWrapper* resample = addResample(QStringLiteral("NearestNeighbour"), qpath("pad_$[root]$.tif"));
    // Nothing but this value differs between the two steps, so an output kept from step 1 would
    // show up as -1 in step 2.
    resample->setDefaultPixelValue({"-1", "-2"});
    resample->setOutputSpacing({{"30", "30"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"6", "4"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    for (int step = 1; step <= 2; ++step)
    {
        const std::vector<double> values = nmplugintest::readGrid(path("pad_" + std::to_string(step) + ".tif")).values;
        ASSERT_EQ(values.size(), 24u);
        // Rows are 6 wide, so entry 4 is column 4 of row 0 and entry 23 is column 5 of row 3, both
        // past the input's 4 columns. Entry 0 lies on the input and must not be padded.
        EXPECT_EQ(values[4], -step) << "step " << step;
        EXPECT_EQ(values[23], -step) << "step " << step;
        EXPECT_EQ(values[0], 0.0) << "step " << step;
    }
}

// The image writer builds the levels of a NetCDF image it has written, and the image reader
// offers them: a 30 m image resampled to 15 m (1200 x 1040) gets levels at 30 m and 60 m.
TEST_F(NMResampleModel, AnImageWrittenToNetCDFGetsLevelsThatTheReaderOffers)
{
    const std::vector<double> in = addInput(600, 520);
    NMResampleImageFilterWrapper* resample =
        addResample(QStringLiteral("NearestNeighbour"), qpath("out.nc") + QStringLiteral(":/run1/img"));
    resample->setOutputSpacing({{"15", "15"}});
    resample->setOutputOrigin({{"350007.5", "5799992.5"}});
    resample->setSize({{"1200", "1040"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    using Image = otb::Image<float, 2>;
    auto reader = otb::NMImageReader<Image>::New();
    reader->SetFileName(path("out.nc") + ":/run1/img");
    // Index 1 is the 60 m level: 1200 / 4 by 1040 / 4 gives 300 x 260. It has to be chosen before
    // Update().
    reader->SetOverviewIdx(1);
    reader->Update();
    const Image* level = reader->GetOutput();
    ASSERT_EQ(level->GetLargestPossibleRegion().GetSize(), (Image::SizeType{{300, 260}}));
    // north up: positive spacing, y running south, the first centre half a 60 m cell inside
    EXPECT_NEAR(level->GetSpacing()[0], 60.0, 1e-6);
    EXPECT_NEAR(level->GetSpacing()[1], 60.0, 1e-6);
    EXPECT_EQ(level->GetDirection()[1][1], -1.0);
    EXPECT_NEAR(level->GetOrigin()[0], geoTransform[0] + 30, 1e-6);
    EXPECT_NEAR(level->GetOrigin()[1], geoTransform[3] - 30, 1e-6);
    // each 60 m cell holds the value of one of the four 30 m input cells under it
    for (unsigned int row = 0; row < 260; row += 13)
    {
        for (unsigned int col = 0; col < 300; col += 11)
        {
            const double value = level->GetPixel({{col, row}});
            bool found = false;
            for (unsigned int d = 0; d < 4; ++d)
            {
                // d / 2 picks the row and d % 2 the column of the 2 x 2 block. For col 11, row 13
                // and d = 3 that is entry 27 * 600 + 23 = 16223.
                found = found || value == in[(2 * row + d / 2) * 600 + 2 * col + d % 2];
            }
            EXPECT_TRUE(found) << col << ", " << row << ": " << value;
        }
    }
}

} // namespace
