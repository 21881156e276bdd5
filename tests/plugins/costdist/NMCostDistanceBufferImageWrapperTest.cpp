/*
 * Tests the cost distance step as a user meets it: loaded as a plugin, linked into a model and run
 * on GeoTIFF files. The fixture makes a fresh step per test, set to read bytes; the tests write
 * small rasters into its folder, set file names and parameters, run the model and then read the
 * output file or the captured log. Expected maps come from the same image filter run in memory on
 * the whole grid, so file handling and strip processing are checked against a single run. Tests
 * that run the model more than once clear the log in between, so that messages of an earlier run
 * do not count for a later one.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>

#include "itkNMCostDistanceBufferImageFilter.h"
#include "nmFilterTestSupport.h"
#include "otbImage.h"

#include "NMCostDistanceBufferImageWrapper.h"
#include "NMCostDistanceBufferImageWrapperFactory.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"

namespace
{

using ByteImage = otb::Image<unsigned char, 2>;
using FloatImage = otb::Image<float, 2>;

TEST(NMCostDistPlugin, IsLoadedFromTheLibFolderAsTheSinkCostDistanceBuffer)
{
    nmplugintest::expectPlugin<NMCostDistanceBufferImageWrapper, NMCostDistanceBufferImageWrapperFactory>(
        "libcostdistplugin.so", "NMCostDistanceBufferImageWrapper", "CostDistanceBuffer", true);
}

TEST(NMCostDistanceBufferImageWrapper, FreshProcessHasTheDefaults)
{
    NMCostDistanceBufferImageWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMCostDistanceBufferImageWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::INT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_TRUE(w.getUseImageSpacing());
    EXPECT_FALSE(w.getCreateBuffer());
    EXPECT_TRUE(w.getInputImageFileName().isEmpty());
    EXPECT_TRUE(w.getObjectValueList().isEmpty());
    EXPECT_EQ(w.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("InputPixelType"));
    // Each parameter's display name equals its property name here, unlike the pixel type above,
    // which is shown as InputPixelType.
    for (const char* name : {"InputImageFileName", "CostImageFileName", "OutputImageFileName", "ObjectValueList",
                             "MaxDistance", "UseImageSpacing", "CreateBuffer", "BufferZoneIndicator"})
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(name)), QLatin1String(name));
    }
    NMCostDistanceBufferImageWrapper four;
    four.setInputNumDimensions(4);
    nmplugintest::expectNoFilter(four, true);
}

/** The sink in a model, on image files of a grid \a cols wide and \a rows high. */
class NMCostDistanceModel : public nmplugintest::NMWriterModelTest
{
protected:
    // The base fixture is set up first because the process is added to the model it prepares. A
    // factory that returns nothing or another type leaves proc null, and the fatal assertion then
    // keeps the test body from running.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        proc = qobject_cast<NMCostDistanceBufferImageWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMCostDistanceBufferImageWrapper")));
        ASSERT_NE(proc, nullptr);
        // Replaces the default INT by the type of the files writeRaster makes. The cast to a
        // filter on ByteImage in the linking test depends on this choice as well.
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
        addProcess(QStringLiteral("CostDistanceBuffer1"), proc);
    }

    // Writes values row by row into band 1 of a byte GeoTIFF, so they must be whole numbers from 0
    // to 255, cols * rows of them. The dataset is closed when ds goes out of scope, so the file is
    // complete before a step opens it.
    void writeRaster(const std::string& name, int cols, int rows, const std::vector<double>& values)
    {
        nmtest::DatasetPtr ds = nmtest::create(path(name), "GTiff", cols, rows, 1, GDT_Byte);
        // The cast only drops const for GDAL's signature; the shared array is the same for every
        // raster written here, which puts them all on one grid.
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        nmtest::fill(ds.get(), 1, values);
    }

    /** The filter's map of \a sources (and \a cost) in memory, in one go, on the files' grid. */
    std::vector<double> inMemory(int cols, int rows, const std::vector<double>& sources,
                                 const std::vector<double>& cost, bool spacing)
    {
        using Filter = itk::NMCostDistanceBufferImageFilter<ByteImage, FloatImage>;
        ByteImage::Pointer in = nmtest::makeImage2D<ByteImage>(cols, rows, sources);
        // The cell size has to agree with the files' geotransform, otherwise distances in map
        // units would differ from those of the step.
        const double cell[2] = {30, 30};
        in->SetSpacing(cell);
        Filter::Pointer f = Filter::New();
        f->SetUseImageSpacing(spacing);
        f->SetInput(0, in);
        // Without a cost image input 1 stays unset and the filter measures straight distances;
        // with one it accumulates costs.
        if (!cost.empty())
        {
            ByteImage::Pointer c = nmtest::makeImage2D<ByteImage>(cols, rows, cost);
            c->SetSpacing(cell);
            f->SetInput(1, c);
        }
        f->Update();
        return nmtest::pixelsOf(f->GetOutput());
    }

    // Assigned in SetUp for every test, since gtest builds a new fixture object each time;
    // settings made in one test do not reach the next.
    NMCostDistanceBufferImageWrapper* proc = nullptr;
};

TEST_F(NMCostDistanceModel, LinkingRecordsTheStepsSettings)
{
    // The outer list holds one entry, itself a list of values; it is recorded as one string with
    // the values parted by a blank, \"1 2\".
    proc->setObjectValueList({{"1", "2"}});
    proc->setMaxDistance({"150.5"});
    proc->setBufferZoneIndicator({"7"});
    proc->setCreateBuffer(true);
    // The whole list is compared, so the order of the records and the absence of further ones are
    // checked too. Booleans are recorded as 1.
    EXPECT_EQ(linkStep(proc), (QStringList{"nm:ObjectValueList=\"1 2\"", "nm:MaxDistance=\"150.5\"",
                                           "nm:BufferZoneIndicator=\"7\"", "nm:UseImageSpacing=\"1\"",
                                           "nm:CreateBuffer=\"1\""}));
    // The cast succeeds only if linking built the filter for byte input and float output, the
    // types set in SetUp and by default.
    auto* f = dynamic_cast<itk::NMCostDistanceBufferImageFilter<ByteImage, FloatImage>*>(proc->getInternalProc());
    ASSERT_NE(f, nullptr);
    EXPECT_FLOAT_EQ(f->GetMaxDistance(), 150.5f);
    EXPECT_EQ(f->GetBufferZoneIndicator(), 7);
    EXPECT_TRUE(f->GetUseImageSpacing());
    proc->reset();

    // Empty lists are accepted: linking still records the setting, with an empty value.
    proc->setMaxDistance({});
    proc->setBufferZoneIndicator({});
    EXPECT_TRUE(linkStep(proc).contains(QStringLiteral("nm:MaxDistance=\"\"")));
    proc->reset();
    // One list fails on its last entry after two good ones, the other on an empty string: neither
    // \"x\" nor \"\" is a number.
    for (const QStringList& values : {QStringList{"1", "2", "x"}, QStringList{""}})
    {
        proc->setObjectValueList({values});
        EXPECT_EQ(linkParameterError(proc), "Invalid ObjectValue!");
        proc->reset();
    }
}

TEST_F(NMCostDistanceModel, AStepWithoutFileNamesFails)
{
    // Only the output is named at first, then only the input, so each run lacks exactly one of the
    // two required names.
    proc->setOutputImageFileName({qpath("out.tif")});
    root->setNumIterations(1);
    QStringList errors = run();
    EXPECT_TRUE(errors.join(QLatin1Char(' ')).contains(QLatin1String("No input image filename!")))
        << errors.join(QLatin1Char('\n')).toStdString();
    // No file in.tif is created in this test; what is asked for is that the missing output name is
    // among the errors.
    proc->setInputImageFileName({qpath("in.tif")});
    proc->setOutputImageFileName({});
    logSpy.clear();
    errors = run();
    EXPECT_TRUE(errors.join(QLatin1Char(' ')).contains(QLatin1String("No output image filename!")))
        << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NMCostDistanceModel, AnOutputThatIsAnInputIsRefusedAndTheInputKept)
{
    // The two inputs hold different values, 1 and 2, so the checks below can tell them apart as
    // well as notice an overwritten one.
    writeRaster("src.tif", 4, 3, std::vector<double>(12, 1));
    writeRaster("cost.tif", 4, 3, std::vector<double>(12, 2));
    ASSERT_TRUE(QFile::link(qpath("src.tif"), qpath("link.tif")));
    // A hard link has a path of its own that resolves to no other, unlike the symbolic link above,
    // so comparing resolved paths would not show that both names are the same file.
    ASSERT_EQ(::link(path("cost.tif").c_str(), path("hard.tif").c_str()), 0);
    const struct
    {
        const char* output;
        const char* input;
    } cases[] = {{"src.tif", "src.tif"}, {"link.tif", "src.tif"}, {"cost.tif", "cost.tif"}, {"hard.tif", "cost.tif"}};
    for (const auto& c : cases)
    {
        proc->setInputImageFileName({qpath("src.tif")});
        proc->setCostImageFileName({qpath("cost.tif")});
        proc->setOutputImageFileName({qpath(c.output)});
        logSpy.clear();
        const QString errors = run().join(QLatin1Char('\n'));
        // The message gives both names as they were set: for the second case it names link.tif as
        // the output and src.tif as the input, though both are one file.
        EXPECT_TRUE(errors.contains(QStringLiteral("The output file '%1' is the input file '%2' of the step; it is "
                                                   "not overwritten!")
                                        .arg(qpath(c.output), qpath(c.input))))
            << errors.toStdString();
        // Both inputs are read back after each case, whichever of them the output pointed to.
        EXPECT_EQ(nmplugintest::readGrid(path("src.tif")).values, std::vector<double>(12, 1)) << c.output;
        EXPECT_EQ(nmplugintest::readGrid(path("cost.tif")).values, std::vector<double>(12, 2)) << c.output;
    }
}

TEST_F(NMCostDistanceModel, ASmallImageRunsInOneGo)
{
    const int cols = 40;
    const int rows = 30;
    std::vector<double> sources(cols * rows, 0);
    // No object values are set, so any value above 0 marks a source; 4 and 9 count alike.
    sources[12 * cols + 9] = 4;
    sources[25 * cols + 33] = 9;
    writeRaster("src.tif", cols, rows, sources);
    proc->setInputImageFileName({qpath("src.tif")});
    proc->setOutputImageFileName({qpath("dist.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    const nmplugintest::Grid out = nmplugintest::readGrid(path("dist.tif"));
    ASSERT_EQ(out.cols, cols);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_DOUBLE_EQ(out.gt[i], nmplugintest::geoTransform[i]);
    }
    // Exact equality is possible because both maps come from the same filter on the same grid, one
    // through files and one in memory.
    EXPECT_EQ(out.values, inMemory(cols, rows, sources, {}, true));
    // The source lies in column 9 of this row, so column 11 is two cells of 30 away: 60.
    EXPECT_EQ(out.values[12 * cols + 11], 60.0);
}

TEST_F(NMCostDistanceModel, LeastCostsOnTenMetreCellsAreInMetresWithTheSpacingAndInStepsWithout)
{
    // a 3 x 3 grid of 10 m cells as gdal_translate writes it from an ASCII grid: the source in the
    // centre, every cell of cost 1
    const auto translate = [this](const std::string& name, const char* rows) {
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before gdal_translate reads it.
        std::ofstream(path(name + ".asc")) << "ncols 3\nnrows 3\nxllcorner 500000\nyllcorner 4000000\ncellsize 10\n"
                                           << rows;
        nmtest::run("gdal_translate -q -ot Byte '" + path(name + ".asc") + "' '" + path(name + ".tif") + "'");
    };
    translate("src", "0 0 0\n0 1 0\n0 0 0\n");
    translate("cost", "1 1 1\n1 1 1\n1 1 1\n");
    proc->setInputImageFileName({qpath("src.tif")});
    proc->setCostImageFileName({qpath("cost.tif")});
    proc->setOutputImageFileName({qpath("cost_dist.tif")});
    const struct
    {
        bool spacing;
        double straight, diagonal;
    } cases[] = {{true, 10, 14.142136}, {false, 1, 1.4142135}};
    // Both runs write the same output file, so the second also replaces an existing result that is
    // not one of its inputs.
    for (const auto& c : cases)
    {
        proc->setUseImageSpacing(c.spacing);
        logSpy.clear();
        ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
        const std::vector<double> out = nmplugintest::readGrid(path("cost_dist.tif")).values;
        ASSERT_EQ(out.size(), 9u);
        for (int i = 0; i < 9; ++i)
        {
            // In a 3 x 3 grid counted row by row, 4 is the centre, the odd indexes 1, 3, 5 and 7
            // share an edge with it and the remaining even ones are corners. With the spacing a
            // corner costs 10 * sqrt(2) = 14.142136, without it sqrt(2).
            const double expected = i == 4 ? 0 : (i % 2 == 1 ? c.straight : c.diagonal);
            EXPECT_NEAR(out[i], expected, 1e-5) << "cell " << i << (c.spacing ? " in metres" : " in steps");
        }
    }
}

TEST_F(NMCostDistanceModel, AFileReadAsANarrowerPixelTypeIsNamedInOneWarning)
{
    // a friction surface of 1.003 to 10.87 and sources of 16 bits, as gdal_translate writes them
    const auto translate = [this](const std::string& name, const char* type, const char* rows) {
        std::ofstream(path(name + ".asc")) << "ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n" << rows;
        nmtest::run(std::string("gdal_translate -q -ot ") + type + " '" + path(name + ".asc") + "' '"
                    + path(name + ".tif") + "'");
    };
    // Each value shows a loss when narrowed: 1.003 becomes 1 as an integer, and the 300 in the 16
    // bit source exceeds the 255 a byte can hold.
    translate("friction", "Float32", "1.003 2.5 10.87\n4.2 1.003 3.75\n");
    translate("src16", "Int16", "0 0 0\n0 300 0\n");
    translate("src8", "Byte", "0 0 0\n0 1 0\n");
    const auto warning = [this](const char* file, const char* fileType, const char* readAs) {
        // The third argument fills both places marked %3, so the type read as appears twice in the
        // expected text.
        return QStringLiteral("WARNING: CostDistanceBuffer1: the file '%1' holds %2 pixels and is read as %3: "
                              "fractions and values beyond the range of %3 are lost!")
            .arg(qpath(file), QLatin1String(fileType), QLatin1String(readAs));
    };
    // A warning is due only where the type read as cannot hold all values of the file's type.
    // Float holds every 16 bit integer exactly and double every float, so the last two cases
    // expect none. Where both files are narrowed, the source's warning comes before the cost
    // image's.
    const struct
    {
        NMItkDataObjectWrapper::NMComponentType readAs;
        const char* source;
        QStringList warnings;
    } cases[] = {
        {NMItkDataObjectWrapper::NM_UCHAR, "src8.tif", {warning("friction.tif", "float", "uchar")}},
        {NMItkDataObjectWrapper::NM_INT, "src8.tif", {warning("friction.tif", "float", "int")}},
        {NMItkDataObjectWrapper::NM_UCHAR,
         "src16.tif",
         {warning("src16.tif", "short", "uchar"), warning("friction.tif", "float", "uchar")}},
        {NMItkDataObjectWrapper::NM_FLOAT, "src16.tif", {}},
        {NMItkDataObjectWrapper::NM_DOUBLE, "src8.tif", {}},
    };
    for (const auto& c : cases)
    {
        proc->setInputNMComponentType(c.readAs);
        proc->setInputImageFileName({qpath(c.source)});
        proc->setCostImageFileName({qpath("friction.tif")});
        proc->setOutputImageFileName({qpath("least.tif")});
        logSpy.clear();
        ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
        QStringList warnings;
        for (const QList<QVariant>& args : logSpy)
        {
            // the line after its time
            const QString line = args.at(0).toString();
            if (line.contains(QLatin1String("is read as")))
            {
                // Cuts off what precedes the warning and the line end, leaving text that can be
                // compared as a whole.
                warnings << line.mid(line.indexOf(QLatin1String("WARNING: "))).trimmed();
            }
        }
        // Comparing the joined lines checks number and order too: a warning given twice for one
        // file would fail.
        EXPECT_EQ(warnings.join(QLatin1Char('\n')).toStdString(), c.warnings.join(QLatin1Char('\n')).toStdString())
            << NMItkDataObjectWrapper::getComponentTypeString(c.readAs).toStdString() << " " << c.source;
    }
}

TEST_F(NMCostDistanceModel, ACostImageOffTheSourceGridFailsTheStep)
{
    writeRaster("src.tif", 10, 8, std::vector<double>(80, 1));
    proc->setInputImageFileName({qpath("src.tif")});
    proc->setOutputImageFileName({qpath("dist.tif")});
    struct Case
    {
        int cols, rows;
        double shift;
        // The first case moves the cost image by 15, half a cell of 30, at equal size; the second
        // keeps the origin but lacks the last of the 8 rows. Each has its own message.
        const char* message;
    } cases[] = {{10, 8, 15.0, "Inputs do not occupy the same physical space!"},
                 {10, 7, 0.0, "does not cover the input image!"}};
    for (const Case& c : cases)
    {
        nmtest::DatasetPtr ds = nmtest::create(path("cost.tif"), "GTiff", c.cols, c.rows, 1, GDT_Byte);
        double gt[6];
        // The shift is applied to a copy, as the shared geotransform must stay as it is for the
        // other rasters.
        std::copy(std::begin(nmplugintest::geoTransform), std::end(nmplugintest::geoTransform), gt);
        gt[0] += c.shift;
        ds->SetGeoTransform(gt);
        nmtest::fill(ds.get(), 1, std::vector<double>(static_cast<std::size_t>(c.cols * c.rows), 1));
        // Closes the dataset so that its pixels and geotransform are in the file before the step
        // reads it.
        ds.reset();
        proc->setCostImageFileName({qpath("cost.tif")});
        logSpy.clear();
        const QString errors = run().join(QLatin1Char('\n'));
        EXPECT_TRUE(errors.contains(QLatin1String(c.message))) << errors.toStdString();
        // The mismatch has to be found before the output is created, as not even an empty file may
        // remain.
        EXPECT_FALSE(QFile::exists(qpath("dist.tif")));
    }
}

// A write beyond the file size limit fails as one on a full disk does: the step fails naming the
// system's cause before the image library's text, and removes the image it created, while an
// image that was there before stays.
TEST_F(NMCostDistanceModel, AFailedWriteRemovesTheImageItCreatedAndNamesTheCause)
{
    const int cols = 400;
    const int rows = 300;
    std::vector<double> sources(cols * rows, 0);
    sources[150 * cols + 200] = 1;
    writeRaster("src.tif", cols, rows, sources);
    proc->setInputImageFileName({qpath("src.tif")});
    proc->setOutputImageFileName({qpath("full.tif")});
    // The order matters: the first pass needs full.tif to be absent, and the second puts it there
    // itself before running.
    for (const bool before : {false, true})
    {
        if (before)
        {
            QFile earlier(qpath("full.tif"));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier result");
        }
        logSpy.clear();
        const std::string text = runOnAFullDisk().join(QLatin1Char('\n')).toStdString();
        // This is the system's text for a write beyond the file size limit; the colon after it
        // shows that further text follows the cause.
        EXPECT_NE(text.find("': File too large: "), std::string::npos) << text;
        // The file must exist afterwards exactly if it did before; the side file checked next must
        // be absent in both passes.
        EXPECT_EQ(QFile::exists(qpath("full.tif")), before) << text;
        EXPECT_FALSE(QFile::exists(qpath("full.tif.aux.xml")));
    }
}

/** Wide enough for strips: 40 bytes a cell put 1118 of its rows into the budget of 512 MB. */
class NMCostDistanceStrips : public NMCostDistanceModel,
                             public ::testing::WithParamInterface<bool>
{
};

TEST_P(NMCostDistanceStrips, AStripRunWritesTheValuesOfASingleRun)
{
    const bool withCost = GetParam();
    const int cols = 12000;
    // A row takes 12000 * 40 = 480,000 bytes, and 536,870,912 / 480,000 gives 1118 whole rows, so
    // 1150 rows do not fit into one strip. Fewer columns or rows could turn this into a single run
    // and leave the seams untested.
    const int rows = 1150;
    std::vector<double> sources(static_cast<std::size_t>(cols) * rows, 0);
    std::vector<double> cost(sources.size(), 1);
    if (withCost)
    {
        // one source and thick walls with gaps at the bottom and the top in turn: the least
        // costs wind through them, down and up across the strips' seams, which takes passes
        // down and up until the last band is reached
        sources[static_cast<std::size_t>(600) * cols + 500] = 1;
        // The walls start at columns 2000, 4000, 6000 and 8000 and are 20 cells thick. Even ones
        // are open in rows 1145 to 1149, odd ones in rows 0 to 4. Going straight through costs 20
        // * 255 = 5100, more than going the full height down and up again at cost 1, so the gaps
        // are the cheaper way.
        for (int wall = 0; wall < 4; ++wall)
        {
            for (int y = 0; y < rows; ++y)
            {
                const bool gap = wall % 2 == 0 ? y + 5 >= rows : y < 5;
                for (int x = 2000 * (wall + 1); x < 2000 * (wall + 1) + 20 && !gap; ++x)
                {
                    cost[static_cast<std::size_t>(y) * cols + x] = 255;
                }
            }
        }
    }
    else
    {
        for (int k = 0; k < 5; ++k)
        {
            // The sources step down and to the right, from row 100, column 1000 to row 1020,
            // column 9400. Rows below 1020 have none, so their distances must be carried down from
            // above.
            sources[static_cast<std::size_t>(100 + 230 * k) * cols + 1000 + 2100 * k] = 1;
        }
    }
    writeRaster("src.tif", cols, rows, sources);
    proc->setInputImageFileName({qpath("src.tif")});
    if (withCost)
    {
        writeRaster("cost.tif", cols, rows, cost);
        proc->setCostImageFileName({qpath("cost.tif")});
    }
    proc->setOutputImageFileName({qpath("dist.tif")});
    // The cost run counts in steps and the Euclidean one in map units; the in-memory run below
    // must get the same flag.
    proc->setUseImageSpacing(!withCost);
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    const nmplugintest::Grid out = nmplugintest::readGrid(path("dist.tif"));
    ASSERT_EQ(out.rows, rows);
    const std::vector<double> single = inMemory(cols, rows, sources, withCost ? cost : std::vector<double>(), !withCost);
    ASSERT_EQ(out.values.size(), single.size());
    std::size_t differ = 0;
    for (std::size_t i = 0; i < single.size(); ++i)
    {
        // Differences are counted over all 13,800,000 cells, so a failure reports one number
        // instead of a message per cell.
        differ += out.values[i] != single[i] ? 1 : 0;
    }
    EXPECT_EQ(differ, 0u);
    // the overviews are built once the last strip is written
    nmtest::DatasetPtr ds = nmtest::open(path("dist.tif"));
    ASSERT_NE(ds, nullptr);
    EXPECT_GT(ds->GetRasterBand(1)->GetOverviewCount(), 0);
}

TEST_F(NMCostDistanceModel, AnAbortedStripIsNotWrittenAndTheAbortIsReported)
{
    // The same size as in the strip test, so the image is processed in strips and the abort comes
    // before the first of them is written.
    const int cols = 12000;
    const int rows = 1150;
    std::vector<double> sources(static_cast<std::size_t>(cols) * rows, 0);
    sources[static_cast<std::size_t>(600) * cols + 6000] = 1;
    writeRaster("src.tif", cols, rows, sources);
    proc->setInputImageFileName({qpath("src.tif")});
    proc->setOutputImageFileName({qpath("dist.tif")});
    // a fifth into the first strip
    QObject::connect(proc, &NMProcess::signalProgress, [this](float percent) {
        // The slot runs directly in the emitting thread, while the step is working, and asks for
        // the abort again at each later progress signal above 20.
        if (percent > 20)
        {
            proc->abortExecution();
        }
    });
    // The returned errors are not used; the report is looked for among all logged lines below.
    run();
    EXPECT_FALSE(QFile::exists(qpath("dist.tif")));
    bool reported = false;
    for (const QList<QVariant>& args : logSpy)
    {
        reported = reported || args.at(0).toString().contains(QLatin1String("Process aborted!"));
    }
    EXPECT_TRUE(reported);
}

INSTANTIATE_TEST_SUITE_P(Modes, NMCostDistanceStrips, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // The name becomes the last part of the test's full name, so it must
                             // be unique and without blanks: false gives Euclidean, true gives
                             // Cost.
                             return info.param ? "Cost" : "Euclidean";
                         });

} // namespace
