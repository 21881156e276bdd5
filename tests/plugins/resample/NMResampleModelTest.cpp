#include <string>
#include <vector>

#include <gtest/gtest.h>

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

    /*! The grid of a written file: width, height and geo-transform. */
    struct Grid
    {
        int cols = 0;
        int rows = 0;
        double gt[6] = {0, 0, 0, 0, 0, 0};
    };

    Grid grid(const std::string& file) const
    {
        Grid g;
        nmtest::DatasetPtr ds = nmtest::open(file);
        EXPECT_NE(ds, nullptr) << file;
        if (ds != nullptr)
        {
            g.cols = ds->GetRasterXSize();
            g.rows = ds->GetRasterYSize();
            EXPECT_EQ(ds->GetGeoTransform(g.gt), CE_None);
        }
        return g;
    }
};

TEST_F(NMResampleModel, NearestNeighbourAtTwiceTheCellSizeKeepsEveryOtherPixelNorthUp)
{
    const std::vector<double> in = addInput(12, 8);
    // the centres of input pixels (0, 0), (2, 0), ... in the reader's geometry
    NMResampleImageFilterWrapper* resample = addResample(QStringLiteral("NearestNeighbour"), qpath("out.tif"));
    resample->setOutputSpacing({{"60", "60"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"6", "4"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Grid g = grid(path("out.tif"));
    ASSERT_EQ(g.cols, 6);
    ASSERT_EQ(g.rows, 4);
    // the outer corner of the first output pixel lies half an output pixel before its centre
    const double expected[6] = {geoTransform[0] - 15, 60, 0, geoTransform[3] + 15, 0, -60};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_DOUBLE_EQ(g.gt[i], expected[i]) << "geo-transform entry " << i;
    }
    nmtest::DatasetPtr out = nmtest::open(path("out.tif"));
    const std::vector<double> values = nmtest::pixels(out.get(), 1);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 6; ++x)
        {
            EXPECT_EQ(values[static_cast<std::size_t>(y * 6 + x)], in[static_cast<std::size_t>(2 * y * 12 + 2 * x)])
                << x << ", " << y;
        }
    }
}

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
    resample->setParameterHandling(c.policy);
    resample->setOutputSpacing({{"30", "30"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"2", "2"}, {"3 3"}, {"4", "4"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    for (int step = 1; step <= 5; ++step)
    {
        const Grid g = grid(path("step_" + std::to_string(step) + ".tif"));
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
    resample->setDefaultPixelValue({"-1", "-2"});
    resample->setOutputSpacing({{"30", "30"}});
    resample->setOutputOrigin({{"350015", "5799985"}});
    resample->setSize({{"6", "4"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    for (int step = 1; step <= 2; ++step)
    {
        nmtest::DatasetPtr out = nmtest::open(path("pad_" + std::to_string(step) + ".tif"));
        ASSERT_NE(out, nullptr);
        const std::vector<double> values = nmtest::pixels(out.get(), 1);
        EXPECT_EQ(values[4], -step) << "step " << step;
        EXPECT_EQ(values[23], -step) << "step " << step;
        EXPECT_EQ(values[0], 0.0) << "step " << step;
    }
}

} // namespace
