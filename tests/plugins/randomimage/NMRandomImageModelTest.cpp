/*
 * Runs the random image source as part of whole models and checks the images that reach the disk.
 * The first test assembles source and writer in the fixture's model and iterates it, so that each
 * step takes its own list entry; the second starts the engine on a stored model and compares a
 * whole image with a small cut of it. Both read the files back with readGrid, so the writing is
 * covered along with the source.
 */
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NMPluginTestSupport.h"
#include "NMRandomImageSourceWrapper.h"

namespace
{
using nmplugintest::Grid;
using nmplugintest::readGrid;

class NMRandomImageModel : public nmplugintest::NMWriterModelTest
{
};

TEST_F(NMRandomImageModel, EachStepWritesAnImageOfItsSizeAndRange)
{
    // Two steps: the size list has an entry for each, while the single maximum is an expression of
    // the step, 10*1 = 10 and then 10*2 = 20.
    root->setNumIterations(2);
    auto* source = qobject_cast<NMRandomImageSourceWrapper*>(
        nmplugintest::processFactory().createProcess(QStringLiteral("NMRandomImageSourceWrapper")));
    ASSERT_NE(source, nullptr);
    source->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    source->setImageSize({{"20", "10"}, {"7", "9"}});
    source->setMaxValue({"$[math:10*$[root]$]$"});
    source->setMinValue({"-5"});
    addProcess(QStringLiteral("RandomImage1"), source);
    NMStreamingImageFileWriterWrapper* writer = addWriter(QStringLiteral("ImageWriter1"), {QStringLiteral("RandomImage1")});
    writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    writer->setFileNames({qpath("step1.tif"), qpath("step2.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    for (int step = 1; step <= 2; ++step)
    {
        const Grid g = readGrid(path("step" + std::to_string(step) + ".tif"));
        EXPECT_EQ(g.cols, step == 1 ? 20 : 7);
        EXPECT_EQ(g.rows, step == 1 ? 10 : 9);
        const std::set<double> values(g.values.begin(), g.values.end());
        ASSERT_FALSE(values.empty());
        EXPECT_GE(*values.begin(), -5);
        // the maximum itself is never drawn
        EXPECT_LT(*values.rbegin(), 10 * step);
        EXPECT_GT(values.size(), 5u);
    }
}

TEST_F(NMRandomImageModel, TheEngineWritesTheImageAndItsCutOnOneThread)
{
    // The known values below hold for one thread, so the engine's environment fixes the thread
    // count.
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), QStringLiteral(NM_TEST_SOURCE_DIR "/random_cut.ovm"), QStringLiteral("--workspace"),
         qpath(""), QStringLiteral("--logfile"), qpath("random.log")},
        qpath("home"), {QStringLiteral("ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=1")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString log = nmplugintest::fileText(qpath("random.log"));
    EXPECT_FALSE(log.contains(QStringLiteral(" ERROR: "))) << log.toStdString();

    const Grid whole = readGrid(path("random.tif"));
    ASSERT_EQ(whole.cols, 40);
    ASSERT_EQ(whole.rows, 30);
    const double gt[6] = {350000, 30, 0, 5800000, 0, -30};
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_DOUBLE_EQ(whole.gt[i], gt[i]) << "geo-transform entry " << i;
    }
    // With the fractions of the wrapper's one-thread test, 0.0966 * 255 = 24.6 and 0.8340 * 255 =
    // 212.7, cut to 24 and 212.
    const std::vector<double> first{24, 212, 238, 145};
    EXPECT_EQ(std::vector<double>(whole.values.begin(), whole.values.begin() + 4), first);
    EXPECT_GT(std::set<double>(whole.values.begin(), whole.values.end()).size(), 200u);

    // the cut asks the source for its own region, whose sequence starts afresh
    const Grid cut = readGrid(path("cut.tif"));
    ASSERT_EQ(cut.cols, 4);
    ASSERT_EQ(cut.rows, 1);
    EXPECT_EQ(cut.values, first);
    EXPECT_DOUBLE_EQ(cut.gt[0], gt[0]);
    EXPECT_DOUBLE_EQ(cut.gt[3], gt[3]);
}

} // namespace
