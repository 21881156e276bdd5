// Every model of the modeller's guide (written by hand without a layout file) and every bundled
// example under examples/ (with its layout file, and without it) is loaded on the model builder
// canvas and saved from there; the saved file then runs in orvaneengine as the original does: the
// same exit code and the same files, rasters cell for cell with the same attribute tables, table
// databases with the same rows; and the saved pair, loaded again, shows what the canvas showed.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QSet>
#include <QDir>
#include <QFileInfo>
#include <QGraphicsTextItem>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "cpl_conv.h"
#include "gdal_priv.h"
#include "gdal_rat.h"

#include "NMComponentLinkItem.h"
#include "NMGuideSupport.h"
#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelViewWidget.h"
#include "NMProcessComponentItem.h"
#include "NMProcessFactory.h"
#include "ORVANEMainWin.h"

namespace
{
using namespace nmguide;

/*! A model loaded on the canvas and saved from there, and the file the engine runs for it: the
 *  model itself or a run file that names it. */
struct NMCanvasCase
{
    QString name;
    QString model;
    QString run;
    int exitCode = 0;
    // names the run chooses (with "*"): left out of the comparison; table databases of the run's
    // own naming (aux_<random>.ovd) among them
    QStringList chosen{QStringLiteral("aux_*.ovd")};
    // the layout file is removed before the model is loaded
    bool withoutLayout = false;
    // writes the model, its run file and its input data into a folder
    std::function<bool(const QString& folder, std::string& why)> prepare;
};

void PrintTo(const NMCanvasCase& c, std::ostream* os)
{
    *os << c.name.toStdString();
}

NMRunResult runBash(const QString& folder, const QString& script)
{
    return runIn(folder, QStringLiteral("bash"), {QStringLiteral("-euc"), script});
}

/*! A folder with the sample data and every example file of the guide. */
bool prepareGuide(const QString& ws, std::string& why)
{
    const NMRunResult data = runBash(ws, guide().sampleData);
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

/*! The files of one example folder beside the inputs that examples/README.md describes: the
 *  elevation model, the terrain class table and the map of the plots. */
bool prepareExample(const QString& example, const QString& ws, std::string& why)
{
    const QString recipe = QStringLiteral(
        "src=%1; cp \"$src\"/%2/* .\n"
        "python3 \"$src\"/make_dem.py dem.asc\n"
        "gdal_translate -q -ot Float32 -a_srs EPSG:32632 dem.asc dem.tif\n"
        "cp \"$src\"/terrain/terrain_classes.csv .\n"
        "python3 \"$src\"/landuse/make_plots_map.py \"$src\"/landuse/plots.sql plots_map.asc\n"
        "gdal_translate -q -ot Int32 -a_srs EPSG:32632 plots_map.asc plots_map.tif\n"
        "rm -f dem.asc plots_map.asc plots_map.asc.aux.xml\n");
    const NMRunResult data = runBash(ws, recipe.arg(QStringLiteral(NM_SOURCE_DIR "/examples"), example));
    if (data.exitCode != 0)
    {
        why = "the example's data recipe failed:\n" + data.output.toStdString();
    }
    return data.exitCode == 0;
}

QSet<QString> filesIn(const QString& ws)
{
    const QStringList names = QDir(ws).entryList(QDir::Files);
    return QSet<QString>(names.cbegin(), names.cend());
}

NMRunResult runEngine(const QString& ws, const QString& file)
{
    return runIn(ws, QStringLiteral(NM_ENGINE_PATH),
                 {QStringLiteral("--model"), QDir(ws).filePath(file), QStringLiteral("--workspace"), ws});
}

/*! Every band of a raster cell by cell and its attribute table row by row, as text; empty when
 *  GDAL reads no raster from \a file. The auxiliary file of a GeoTIFF's table is read too. */
QStringList rasterCells(const QString& file)
{
    CPLConfigOptionSetter auxiliaryFiles("GDAL_PAM_ENABLED", "YES", false);
    GDALDatasetUniquePtr ds(GDALDataset::Open(file.toUtf8().constData(), GDAL_OF_RASTER | GDAL_OF_READONLY));
    QStringList cells;
    if (!ds)
    {
        return cells;
    }
    const int cols = ds->GetRasterXSize();
    const int rows = ds->GetRasterYSize();
    std::vector<double> values(static_cast<std::size_t>(cols) * rows);
    for (int b = 1; b <= ds->GetRasterCount(); ++b)
    {
        GDALRasterBand* band = ds->GetRasterBand(b);
        if (band->RasterIO(GF_Read, 0, 0, cols, rows, values.data(), cols, rows, GDT_Float64, 0, 0) != CE_None)
        {
            cells << QStringLiteral("band %1 unreadable").arg(b);
            continue;
        }
        QString line = QStringLiteral("band %1:").arg(b);
        for (double v : values)
        {
            line += QLatin1Char(' ') + QString::number(v, 'g', 17);
        }
        cells << line;
        if (const GDALRasterAttributeTable* rat = band->GetDefaultRAT())
        {
            for (int r = 0; r < rat->GetRowCount(); ++r)
            {
                QStringList row;
                for (int c = 0; c < rat->GetColumnCount(); ++c)
                {
                    row << QString::fromUtf8(rat->GetNameOfCol(c)) + QLatin1Char('=')
                               + QString::fromUtf8(rat->GetValueAsString(r, c));
                }
                cells << QStringLiteral("table row %1: %2").arg(r).arg(row.join(QLatin1Char(' ')));
            }
        }
    }
    return cells;
}

/*! The rows of every table of a table database, as the SQLite shell writes them. */
QString tableRows(const QString& folder, const QString& file)
{
    return runIn(folder, QStringLiteral("sqlite3"), {file, QStringLiteral(".dump")}).output;
}

QByteArray bytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

/*! The components of the canvas's model that have no item on the canvas. */
QStringList componentsWithoutItems(NMModelViewWidget* canvas)
{
    QStringList missing;
    for (NMModelComponent* comp : canvas->getModelController()->getRepository())
    {
        if (comp->objectName() != QLatin1String("root")
            && canvas->getScene()->getComponentItem(comp->objectName()) == nullptr)
        {
            missing << comp->objectName();
        }
    }
    return missing;
}

/*! What the canvas shows: each item with its place and group, each link, sorted. */
QStringList shownItems(NMModelViewWidget* canvas)
{
    QStringList shown;
    for (QGraphicsItem* item : canvas->getScene()->items())
    {
        const QString place = QStringLiteral("@%1,%2 in %3")
                                  .arg(item->scenePos().x())
                                  .arg(item->scenePos().y())
                                  .arg(canvas->getComponentItemTitle(item->parentItem()));
        if (item->type() == NMComponentLinkItem::Type)
        {
            const auto* link = static_cast<NMComponentLinkItem*>(item);
            shown << QStringLiteral("link %1>%2").arg(link->sourceItem()->getTitle(), link->targetItem()->getTitle());
        }
        else if (item->type() == QGraphicsTextItem::Type)
        {
            shown << QStringLiteral("label %1 %2").arg(static_cast<QGraphicsTextItem*>(item)->toPlainText(), place);
        }
        else if (!canvas->getComponentItemTitle(item).isEmpty())
        {
            shown << QStringLiteral("%1 %2 %3").arg(item->type()).arg(canvas->getComponentItemTitle(item), place);
        }
    }
    shown.sort();
    return shown;
}

class NMGuideCanvasTest : public ::testing::TestWithParam<NMCanvasCase>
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
    const NMCanvasCase& example = GetParam();
    QTemporaryDir printedDir;
    QTemporaryDir savedDir;
    ASSERT_TRUE(printedDir.isValid() && savedDir.isValid());
    const QString printed = printedDir.path();
    const QString saved = savedDir.path();
    std::string why;
    ASSERT_TRUE(example.prepare(printed, why)) << why;
    ASSERT_TRUE(example.prepare(saved, why)) << why;
    const QString layout = QFileInfo(example.model).completeBaseName() + QStringLiteral(".ovg");
    if (example.withoutLayout)
    {
        QFile::remove(QDir(saved).filePath(layout));
    }

    // the printed file, run as it is
    const QSet<QString> before = filesIn(printed);
    const NMRunResult printedRun = runEngine(printed, example.run);
    ASSERT_EQ(printedRun.exitCode, example.exitCode) << printedRun.output.toStdString();

    // the same model loaded on the canvas of a main window (which opens parameter tables) and
    // saved over itself; relative table names are found from the folder the program runs in,
    // as the engine's are; loaded again, the saved pair shows what the canvas showed
    const QString cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(saved));
    QStringList shown;
    for (const bool again : {false, true})
    {
        ORVANEMainWin win;
        win.updateSettings(QStringLiteral("Workspace"), saved);
        auto* canvas = win.findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"));
        ASSERT_NE(canvas, nullptr);
        canvas->loadBenchItems(QDir(saved).filePath(example.model));
        if (again)
        {
            EXPECT_EQ(shownItems(canvas), shown);
            continue;
        }
        EXPECT_EQ(componentsWithoutItems(canvas), QStringList());
        shown = shownItems(canvas);
        canvas->saveCurrentModel();
    }
    QDir::setCurrent(cwd);
    ASSERT_TRUE(QFileInfo::exists(QDir(saved).filePath(layout))) << "the canvas saved no layout";
    const NMRunResult savedRun = runEngine(saved, example.run);
    ASSERT_EQ(savedRun.exitCode, printedRun.exitCode) << savedRun.output.toStdString();

    // every file the printed run made, but the logs and provenance (which hold times) and files
    // whose names the run chooses
    const QSet<QString> made = filesIn(printed) - before;
    for (const QString& name : made)
    {
        if (name.endsWith(QLatin1String(".log")) || name.endsWith(QLatin1String(".provn"))
            || QDir::match(example.chosen, name))
        {
            continue;
        }
        const QString a = QDir(printed).filePath(name);
        const QString b = QDir(saved).filePath(name);
        ASSERT_TRUE(QFileInfo::exists(b)) << name.toStdString() << " is missing after the saved model's run";
        if (name.endsWith(QLatin1String(".aux.xml")))
        {
            // read with its raster
            continue;
        }
        const QStringList rasterA = rasterCells(a);
        if (!rasterA.isEmpty())
        {
            EXPECT_EQ(rasterCells(b), rasterA) << name.toStdString();
        }
        else if (name.endsWith(QLatin1String(".ovd")))
        {
            EXPECT_EQ(tableRows(saved, b), tableRows(printed, a)) << name.toStdString();
        }
        else
        {
            EXPECT_EQ(bytesOf(b), bytesOf(a)) << name.toStdString();
        }
    }
}

std::string caseName(const ::testing::TestParamInfo<NMCanvasCase>& info)
{
    QString name = info.param.name;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
}

std::vector<NMCanvasCase> guideCases()
{
    std::vector<NMCanvasCase> cases;
    for (const NMGuideExample& example : guide().examples)
    {
        if (!example.fileName.endsWith(QLatin1String(".ovm")))
        {
            continue;
        }
        NMCanvasCase c;
        c.name = example.fileName;
        c.model = example.fileName;
        c.run = example.fileName;
        c.exitCode = example.exitCode;
        for (const QString& pattern : example.creates)
        {
            if (pattern.contains(QLatin1Char('*')))
            {
                c.chosen << pattern;
            }
        }
        c.prepare = prepareGuide;
        cases.push_back(c);
    }
    return cases;
}

/*! Each model of examples/, run through each run file beside it that names it (as it is when
 *  none does), loaded with its layout file and without it. */
std::vector<NMCanvasCase> exampleCases()
{
    std::vector<NMCanvasCase> cases;
    const QDir examples(QStringLiteral(NM_SOURCE_DIR "/examples"));
    for (const QString& folder : examples.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
    {
        const QDir dir(examples.filePath(folder));
        for (const QString& model : dir.entryList({QStringLiteral("*.ovm")}, QDir::Files, QDir::Name))
        {
            QStringList runs;
            for (const QString& runFile : dir.entryList({QStringLiteral("*.yaml")}, QDir::Files, QDir::Name))
            {
                if (bytesOf(dir.filePath(runFile)).contains(("/" + model).toUtf8()))
                {
                    runs << runFile;
                }
            }
            if (runs.isEmpty())
            {
                runs << model;
            }
            for (const QString& run : runs)
            {
                for (const bool withoutLayout : {false, true})
                {
                    NMCanvasCase c;
                    c.name = run + (withoutLayout ? QStringLiteral("_without_layout") : QString());
                    c.model = model;
                    c.run = run;
                    c.withoutLayout = withoutLayout;
                    // the optimisation's report, programme and settings copy are named by time
                    c.chosen << QStringLiteral("report_*.txt") << QStringLiteral("lp_*.lp")
                             << QStringLiteral("ovs_*.txt");
                    c.prepare = [folder](const QString& ws, std::string& why) {
                        return prepareExample(folder, ws, why);
                    };
                    cases.push_back(c);
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Guide, NMGuideCanvasTest, ::testing::ValuesIn(guideCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Examples, NMGuideCanvasTest, ::testing::ValuesIn(exampleCases()), caseName);
} // namespace
