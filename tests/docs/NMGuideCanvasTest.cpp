// Every model of the modeller's guide, written by hand without a layout file, is loaded on the
// model builder canvas and saved from there; the saved file then runs in orvaneengine as the
// printed one does: the same exit code and the same files, rasters with the same values.

#include <memory>
#include <set>

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "gdal_alg.h"
#include "gdal_priv.h"

#include "NMGuideSupport.h"
#include "NMModelViewWidget.h"
#include "NMProcessFactory.h"
#include "ORVANEMainWin.h"

namespace
{
using namespace nmguide;

/*! A folder with the sample data and every example file of the guide. */
bool prepare(const QString& ws, std::string& why)
{
    const NMRunResult data = runIn(ws, QStringLiteral("bash"), {QStringLiteral("-euc"), guide().sampleData});
    if (data.exitCode != 0)
    {
        why = "the sample-data recipe failed:\n" + data.output.toStdString();
        return false;
    }
    for (const auto& file : guide().files)
    {
        if (!writeFile(QDir(ws).filePath(file.first), file.second))
        {
            why = "cannot write " + file.first.toStdString();
            return false;
        }
    }
    return true;
}

QSet<QString> filesIn(const QString& ws)
{
    const QStringList names = QDir(ws).entryList(QDir::Files);
    return QSet<QString>(names.cbegin(), names.cend());
}

NMRunResult runEngine(const QString& ws, const QString& model)
{
    return runIn(ws, QStringLiteral(NM_ENGINE_PATH),
                 {QStringLiteral("--model"), QDir(ws).filePath(model), QStringLiteral("--workspace"), ws});
}

/*! The checksums of every band of a raster, empty when GDAL reads no raster from \a file. */
std::vector<int> checksums(const QString& file)
{
    std::vector<int> sums;
    std::unique_ptr<GDALDataset> ds(
        GDALDataset::Open(file.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr));
    if (ds == nullptr)
    {
        return sums;
    }
    for (int b = 1; b <= ds->GetRasterCount(); ++b)
    {
        GDALRasterBand* band = ds->GetRasterBand(b);
        sums.push_back(
            GDALChecksumImage(GDALRasterBand::ToHandle(band), 0, 0, band->GetXSize(), band->GetYSize()));
    }
    return sums;
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class NMGuideCanvasTest : public ::testing::TestWithParam<NMGuideExample>
{
protected:
    static void SetUpTestSuite()
    {
        GDALAllRegister();
        // the plug-ins are loaded once, from the first folder the factory is given: the build's,
        // not the one of the main window's program (this test)
        NMProcessFactory::instance().setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));
        NMProcessFactory::instance().getRegisteredComponents();
    }
};

TEST_P(NMGuideCanvasTest, SavedFromTheCanvasRunsAsPrinted)
{
    const NMGuideExample& example = GetParam();
    QTemporaryDir printedDir;
    QTemporaryDir savedDir;
    ASSERT_TRUE(printedDir.isValid() && savedDir.isValid());
    const QString printed = printedDir.path();
    const QString saved = savedDir.path();
    std::string why;
    ASSERT_TRUE(prepare(printed, why)) << why;
    ASSERT_TRUE(prepare(saved, why)) << why;

    // the printed file, run as it is
    const QSet<QString> before = filesIn(printed);
    const NMRunResult printedRun = runEngine(printed, example.fileName);
    ASSERT_EQ(printedRun.exitCode, example.exitCode) << printedRun.output.toStdString();

    // the same file loaded on the canvas of a main window (which opens parameter tables) and
    // saved over itself; relative table names are found from the folder the program runs in,
    // as the engine's are
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(saved));
    {
        ORVANEMainWin win;
        win.updateSettings(QStringLiteral("Workspace"), saved);
        auto* canvas = win.findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"));
        ASSERT_NE(canvas, nullptr);
        canvas->loadBenchItems(QDir(saved).filePath(example.fileName));
        canvas->saveCurrentModel();
    }
    QDir::setCurrent(cwd);
    const QString layout = QFileInfo(example.fileName).completeBaseName() + QStringLiteral(".ovg");
    ASSERT_TRUE(QFileInfo::exists(QDir(saved).filePath(layout))) << "the canvas saved no layout";
    const NMRunResult savedRun = runEngine(saved, example.fileName);
    ASSERT_EQ(savedRun.exitCode, printedRun.exitCode) << savedRun.output.toStdString();

    // every file the printed run made, but the logs and provenance (which hold times) and files
    // whose names the run chooses
    QStringList chosen;
    for (const QString& pattern : example.creates)
    {
        if (pattern.contains(QLatin1Char('*')))
        {
            chosen << pattern;
        }
    }
    const QSet<QString> made = filesIn(printed) - before;
    for (const QString& name : made)
    {
        // table databases of the run's own naming (aux_<random>.ovd) are not named by the guide
        const bool unnamedTable = name.endsWith(QLatin1String(".ovd")) && !example.creates.contains(name);
        if (name.endsWith(QLatin1String(".log")) || name.endsWith(QLatin1String(".provn")) || unnamedTable
            || QDir::match(chosen, name))
        {
            continue;
        }
        const QString a = QDir(printed).filePath(name);
        const QString b = QDir(saved).filePath(name);
        ASSERT_TRUE(QFileInfo::exists(b)) << name.toStdString() << " is missing after the saved model's run";
        const std::vector<int> rasterA = checksums(a);
        if (!rasterA.empty())
        {
            EXPECT_EQ(checksums(b), rasterA) << name.toStdString();
        }
        else if (!name.endsWith(QLatin1String(".ovd")))
        {
            EXPECT_EQ(bytesOf(b), bytesOf(a)) << name.toStdString();
        }
    }
}

std::vector<NMGuideExample> modelExamples()
{
    std::vector<NMGuideExample> models;
    for (const NMGuideExample& example : guide().examples)
    {
        if (example.fileName.endsWith(QLatin1String(".ovm")))
        {
            models.push_back(example);
        }
    }
    return models;
}

std::string exampleName(const ::testing::TestParamInfo<NMGuideExample>& info)
{
    QString name = info.param.fileName;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Guide, NMGuideCanvasTest, ::testing::ValuesIn(modelExamples()), exampleName);
} // namespace
