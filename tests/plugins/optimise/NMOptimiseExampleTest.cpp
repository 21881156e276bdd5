#include <string>

#include <QDir>

#include <gtest/gtest.h>

#include "NMPluginTestSupport.h"

namespace
{
/** The shipped example examples/landuse/landuse_step.yaml, run by the engine on the plots' map
 *  that the example's own recipe makes (make_plots_map.py and gdal_translate). */
class NMOptimiseExampleTest : public nmtest::NMGDALTest
{
protected:
    std::string query(const std::string& sql) const
    {
        return nmtest::run("sqlite3 '" + path("plots_map.ovd") + "' \"" + sql + "\" 2>&1");
    }
};

TEST_F(NMOptimiseExampleTest, TheEngineAllocatesThePlotsIntoTheMapsTable)
{
    const std::string examples = NM_SOURCE_DIR "/examples/landuse";
    nmtest::run("python3 '" + examples + "/make_plots_map.py' '" + examples + "/plots.sql' '" + path("plots_map.asc") +
                "' && gdal_translate -q -ot Int32 -a_srs EPSG:32632 '" + path("plots_map.asc") + "' '" +
                path("plots_map.tif") + "'");
    const QString ws = QString::fromStdString(mDir);
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), QString::fromStdString(examples + "/landuse_step.yaml"), QStringLiteral("--workspace"),
         ws, QStringLiteral("--logfile"), QString::fromStdString(path("step.log"))},
        QString::fromStdString(path("home")));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString log = nmplugintest::fileText(QString::fromStdString(path("step.log")));
    EXPECT_FALSE(log.contains(QStringLiteral(" ERROR: "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("solver times out after 60 seconds!"))) << log.toStdString();

    const QStringList files = QDir(ws).entryList(QDir::Files);
    for (const char* name : {"report_landuse_*.txt", "lp_landuse_*.lp", "ovs_landuse_*.txt"})
    {
        EXPECT_EQ(QDir(ws).entryList({QLatin1String(name)}, QDir::Files).size(), 1) << name << " in "
                                                                                       << files.join(' ').toStdString();
    }

    // every plot has its options (a plot may be split), within the constraints of landuse.ovs:
    // crop (option 1) on at most 30 %, forest (option 2) on at least 25 % of the area
    EXPECT_EQ(query("SELECT count(*) FROM plots_map_1 WHERE OPT_STR <> ''"), "24\n");
    EXPECT_EQ(query("SELECT abs(sum(OPT1_VAL) + sum(OPT2_VAL) + sum(OPT3_VAL) - sum(area)) < 1e-6, "
                    "sum(OPT1_VAL) <= 0.3 * sum(area) + 1e-6, sum(OPT2_VAL) >= 0.25 * sum(area) - 1e-6, "
                    "sum(cost_OPT) <= 11000 + 1e-6 FROM plots_map_1"),
              "1|1|1|1\n");
}
} // namespace
