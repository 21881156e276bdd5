/*
 * Starts the engine with a model file and then checks what the run left behind: its exit code, its
 * log, the workspace and the provenance document. Workspace, log and home folder all come from the
 * fixture's own path, and only the model is read from the source tree. The exit code is asserted
 * first, because the later checks read files that a failed run may not have written.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "NMPluginTestSupport.h"

namespace
{
class NMExternalExecModel : public nmtest::NMGDALTest
{
protected:
    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }
};

TEST_F(NMExternalExecModel, TheEngineRunsAProgramOnTheImageTheModelWrote)
{
    // the workspace's name holds a blank, which the quoted argument keeps whole
    QDir(qpath("")).mkpath(QStringLiteral("my workspace"));
    const QString workspace = qpath("my workspace");
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), QStringLiteral(NM_TEST_SOURCE_DIR "/gdalinfo.ovm"), QStringLiteral("--workspace"),
         workspace, QStringLiteral("--logfile"), qpath("gdalinfo.log"), QStringLiteral("--logprov")},
        qpath("home"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();

    const QString log = nmplugintest::fileText(qpath("gdalinfo.log"));
    EXPECT_FALSE(log.contains(QStringLiteral(" ERROR: "))) << log.toStdString();
    // gdalinfo's own lines in the log, so the program ran after the writer
    EXPECT_TRUE(log.contains(QStringLiteral("Size is 12, 7"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("STATISTICS_MAXIMUM="))) << log.toStdString();
    // the PAM file was not written, as the environment asked
    EXPECT_FALSE(QFile::exists(workspace + QStringLiteral("/noise.tif.aux.xml")));

    // The document is found by its extension alone. The assertion on the count also guards the
    // call of first() below, which needs a list that is not empty.
    const QStringList provFiles = QDir(workspace).entryList({QStringLiteral("*.provn")}, QDir::Files);
    ASSERT_EQ(provFiles.size(), 1) << QDir(workspace).entryList().join(QLatin1Char(' ')).toStdString();
    const QString prov = nmplugintest::fileText(QDir(workspace).filePath(provFiles.first()));
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:Command=\"gdalinfo -stats '%1/noise.tif'\"").arg(workspace)))
        << prov.toStdString();
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:Environment=\"GDAL_PAM_ENABLED=NO SERVICE_TOKEN=***\"")))
        << prov.toStdString();
    // A masked attribute does not show that the text is absent elsewhere, so both whole files are
    // searched for it.
    EXPECT_FALSE(prov.contains(QStringLiteral("abc123")));
    EXPECT_FALSE(log.contains(QStringLiteral("abc123")));
}

} // namespace
