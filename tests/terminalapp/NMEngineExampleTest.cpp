/*
 * Runs the example script once and checks the files it leaves behind. SetUpTestSuite() fills a
 * temporary workspace and keeps the exit code and output, which the tests then share without
 * changing them. Rasters are recomputed cell by cell from the elevation input, while the land use
 * tables are held against the limits of the allocation. Results are thus judged by rules stated
 * here, not by stored reference files.
 */
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gdal_priv.h>
#include <gdal_rat.h>

#include "NMEngineProgramTest.h"

namespace
{
struct Raster
{
    int cols = 0;
    int rows = 0;
    std::vector<double> values;
    // Cells are stored row by row: with 4 columns, column 1 of row 2 is values[2 * 4 + 1], index
    // 9. The indices are not checked, so callers keep them inside the raster.
    double at(int c, int r) const { return values[static_cast<std::size_t>(r) * cols + c]; }
};

// Reads band 1 as doubles whatever its pixel type, and returns false if opening or reading fails.
// GDAL drivers must be registered first, which SetUpTestSuite() does.
bool readRaster(const QString& fileName, Raster& raster)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(fileName.toUtf8().constData(), GDAL_OF_RASTER));
    if (!ds)
    {
        return false;
    }
    raster.cols = ds->GetRasterXSize();
    raster.rows = ds->GetRasterYSize();
    raster.values.resize(static_cast<std::size_t>(raster.cols) * raster.rows);
    return ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, raster.cols, raster.rows, raster.values.data(), raster.cols,
                                          raster.rows, GDT_Float64, 0, 0)
           == CE_None;
}

/*! The 3 x 3 mean with edge cells repeated beyond the border, computed here on its own. */
double mean3x3(const Raster& dem, int c, int r)
{
    double sum = 0;
    for (int dr = -1; dr <= 1; ++dr)
    {
        for (int dc = -1; dc <= 1; ++dc)
        {
            // Clamping repeats the edge: at the corner (0, 0) the cell itself counts four times,
            // its two direct neighbours twice each and the diagonal one once, again nine values.
            sum += dem.at(std::clamp(c + dc, 0, dem.cols - 1), std::clamp(r + dr, 0, dem.rows - 1));
        }
    }
    return sum / 9.0;
}

/*! Runs scripts/run-example.sh once for all tests, into a workspace of the test's own. */
class NMEngineExampleTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        GDALAllRegister();
        // Held by pointer so that the folder can be created before the first test and removed
        // after the last one; deleting the QTemporaryDir also deletes its contents.
        sWorkspace = new QTemporaryDir();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVANE_BUILD_DIR"), QStringLiteral(NM_BUILD_DIR));
        env.insert(QStringLiteral("ORVANE_WORKSPACE"), sWorkspace->path());
        // HOME points into the workspace as well, so whatever the programs look up or write
        // through it stays apart from the user's own files.
        env.insert(QStringLiteral("HOME"), sWorkspace->path());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(NM_SOURCE_DIR "/scripts/run-example.sh")});
        p.waitForFinished(120000);
        // A crash has no useful exit code, so it is recorded as -1 and cannot pass for success.
        sExitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        // Standard error is appended after standard output, so the order of the text is not the
        // order in time.
        sOutput = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    }
    static void TearDownTestSuite()
    {
        delete sWorkspace;
    }

    static QString file(const char* name) { return QDir(sWorkspace->path()).filePath(QString::fromLatin1(name)); }

    static QTemporaryDir* sWorkspace;
    static int sExitCode;
    static QString sOutput;
};

QTemporaryDir* NMEngineExampleTest::sWorkspace = nullptr;
int NMEngineExampleTest::sExitCode = -1;
QString NMEngineExampleTest::sOutput;
} // namespace

TEST_F(NMEngineExampleTest, ScriptRunsAndTellsWhereTheResultsAre)
{
    EXPECT_EQ(sExitCode, 0) << sOutput.toStdString();
    EXPECT_TRUE(sOutput.contains(QStringLiteral("results in %1").arg(sWorkspace->path()))) << sOutput.toStdString();
    EXPECT_FALSE(sOutput.contains(QStringLiteral("ERROR"))) << sOutput.toStdString();
    // Provenance files are matched by their ending, and more than two are accepted.
    EXPECT_TRUE(QDir(sWorkspace->path()).entryList({QStringLiteral("*.provn")}).size() >= 2);
    for (const char* log : {"terrain.log", "flood.log"})
    {
        QFile f(file(log));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << log;
        const QString text = QString::fromUtf8(f.readAll());
        EXPECT_TRUE(text.startsWith(QStringLiteral("orvaneengine - "))) << log;
        EXPECT_FALSE(text.contains(QStringLiteral(" ERROR: "))) << text.toStdString();
    }
}

// Checks two steps in a row: the smoothed raster against a mean computed here, then the classes
// against the smoothed raster. Sizes are asserted first because the loop reads the three rasters
// with the same indices.
TEST_F(NMEngineExampleTest, SmoothingAndClassesMatchAnIndependentComputation)
{
    Raster dem;
    Raster smooth;
    Raster classes;
    ASSERT_TRUE(readRaster(file("dem.tif"), dem));
    ASSERT_TRUE(readRaster(file("dem_smooth.tif"), smooth));
    ASSERT_TRUE(readRaster(file("terrain_classes.tif"), classes));
    ASSERT_EQ(smooth.cols, dem.cols);
    ASSERT_EQ(smooth.rows, dem.rows);
    ASSERT_EQ(classes.cols, dem.cols);
    ASSERT_EQ(classes.rows, dem.rows);

    // Indexed by class number, so slot 0 stays unused.
    int counted[4] = {0, 0, 0, 0};
    for (int r = 0; r < dem.rows; ++r)
    {
        for (int c = 0; c < dem.cols; ++c)
        {
            const double expected = mean3x3(dem, c, r);
            // The tolerance covers rounding in the written raster; assertions stop at the first
            // bad cell instead of reporting thousands.
            ASSERT_NEAR(smooth.at(c, r), expected, 1e-3) << "cell " << c << ", " << r;
            // the class is taken from the written float mean, as the model does
            const double m = smooth.at(c, r);
            // Limits belong to the upper class: 300 gives class 2 and 500 gives class 3. Rounding
            // matters here, since a mean of 299.99999 becomes 300 as a 32-bit float and so moves
            // from class 1 to 2.
            const int cls = m < 300 ? 1 : (m < 500 ? 2 : 3);
            ASSERT_EQ(static_cast<int>(classes.at(c, r)), cls) << "cell " << c << ", " << r;
            ++counted[cls];
        }
    }
    // the generated terrain has all three classes
    EXPECT_GT(counted[1], 0);
    EXPECT_GT(counted[2], 0);
    EXPECT_GT(counted[3], 0);
}

TEST_F(NMEngineExampleTest, ClassImageCarriesTheClassTable)
{
    GDALDatasetUniquePtr ds(GDALDataset::Open(file("terrain_classes.tif").toUtf8().constData(), GDAL_OF_RASTER));
    ASSERT_TRUE(ds);
    // The table belongs to the band, so the dataset has to stay open for as long as it is read.
    const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    int nameCol = -1;
    for (int c = 0; c < rat->GetColumnCount(); ++c)
    {
        // The column is looked up by name, so its position in the table may change.
        if (QString::fromUtf8(rat->GetNameOfCol(c)) == QLatin1String("ClassName"))
        {
            nameCol = c;
        }
    }
    ASSERT_GE(nameCol, 0);
    // Rows are addressed by class value, so classes 1 to 3 need four rows, with row 0 for the
    // value 0.
    ASSERT_EQ(rat->GetRowCount(), 4);
    EXPECT_STREQ(rat->GetValueAsString(1, nameCol), "lowland");
    EXPECT_STREQ(rat->GetValueAsString(3, nameCol), "uplands");
}

TEST_F(NMEngineExampleTest, EachWaterLevelStepWritesItsOwnFile)
{
    Raster dem;
    ASSERT_TRUE(readRaster(file("dem.tif"), dem));
    // Starting at -1 lets the first level pass even with no wet cell; after that the count must
    // grow strictly, so a step that repeats the previous result fails.
    long previous = -1;
    for (int level : {150, 250, 350})
    {
        Raster wet;
        ASSERT_TRUE(readRaster(file(QStringLiteral("flooded_%1m.tif").arg(level).toLatin1().constData()), wet)) << level;
        long nWet = 0;
        for (std::size_t i = 0; i < dem.values.size(); ++i)
        {
            // The comparison is strict: a cell at exactly 150 is dry at level 150 and wet at 250.
            const int expected = dem.values[i] < level ? 1 : 0;
            ASSERT_EQ(static_cast<int>(wet.values[i]), expected) << "level " << level << ", cell " << i;
            nWet += expected;
        }
        EXPECT_GT(nWet, previous) << level;
        previous = nWet;
    }
}

TEST_F(NMEngineExampleTest, LandUseAllocationKeepsItsConstraints)
{
    for (const char* name : {"landuse/opt_report/report_landuse.txt", "landuse/opt_lp/lp_landuse.lp",
                             "landuse/opt_lucmatrix/chg_landuse.csv", "landuse/opt_result/res_landuse.csv",
                             "landuse/opt_relative/rel_landuse.csv"})
    {
        // QFileInfo gives size 0 for a file that does not exist, so this covers both missing and
        // empty files.
        EXPECT_TRUE(QFileInfo(file(name)).size() > 0) << name;
    }
    QFile log(file("landuse/landuse.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_FALSE(text.contains(QStringLiteral(" ERROR: "))) << text.toStdString();

    // the 24 plots, each with its allocated options (a plot may be split between two)
    const std::vector<QStringList> tab = readCsv(file("landuse/opt_tab/tab_landuse.csv"));
    // One heading row and 24 plots.
    ASSERT_EQ(tab.size(), 25u);
    const int area = tab.front().indexOf(QStringLiteral("area"));
    const int option = tab.front().indexOf(QStringLiteral("OPT_STR"));
    ASSERT_GE(area, 0);
    ASSERT_GE(option, 0);
    double total = 0;
    for (std::size_t r = 1; r < tab.size(); ++r)
    {
        total += tab[r][area].toDouble();
        // A split plot lists its options in one field separated by blanks, so "crop forest" gives
        // two entries to check.
        const QStringList allocated = tab[r][option].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        EXPECT_FALSE(allocated.isEmpty()) << "plot " << r;
        for (const QString& o : allocated)
        {
            EXPECT_TRUE(QStringList({"crop", "forest", "pasture"}).contains(o)) << o.toStdString();
        }
    }

    // at most 30 % crop, at least 25 % forest, a cost of at most 11000, all the area allocated
    const std::vector<QStringList> tot = readCsv(file("landuse/opt_total/tot_landuse.csv"));
    // A heading, three land uses and the total row.
    ASSERT_EQ(tot.size(), 5u);
    ASSERT_EQ(tot.front(), QStringList({"Resource", "area_OPT", "cost_OPT", "profit_OPT"}));
    EXPECT_EQ(tot[1][0], QStringLiteral("crop"));
    EXPECT_EQ(tot[2][0], QStringLiteral("forest"));
    EXPECT_EQ(tot[4][0], QStringLiteral("Total"));
    // The shares refer to the area summed from the plots: for a total of 1000, crop may take up to
    // 300 and forest needs at least 250. The small margin absorbs rounding in the written numbers.
    EXPECT_LE(tot[1][1].toDouble(), 0.3 * total + 1e-6);
    EXPECT_GE(tot[2][1].toDouble(), 0.25 * total - 1e-6);
    EXPECT_LE(tot[4][2].toDouble(), 11000 + 1e-6);
    EXPECT_NEAR(tot[4][1].toDouble(), total, 1e-6);
}
