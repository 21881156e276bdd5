// The pixel read-out of the status bar: a mouse move over 10 stacked class rasters (Imagine files
// of 1000 x 1000 pixels with overviews, 256 classes named in their attribute tables, each shown
// with a unique-values legend of the names) reads every layer's pixel and its class name. The
// median of 201 moves at fixed pseudo-random points is measured beside GDAL reading the same pixel
// of each file (RasterIO of one pixel; the view is zoomed in to full resolution) and the name from its attribute table, and beside the same
// lookup made by a new, unprepared SQL query per layer and move; all three must give the same
// names. Goal: median under 16 ms per move. Run under xvfb-run -a (the main window holds the map's
// OpenGL view).
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTemporaryDir>

#include "gdal_priv.h"
#include "gdal_rat.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"

#include "ModelComponentList.h"
#include "NMImageLayer.h"
#include "NMSqlTableModel.h"
#include "NMMapBenchSupport.h"
#include "ORVANEMainWin.h"

using nmmapbench::median;

namespace
{
const int kLayers = 10;
const int kSide = 1000;
const int kClasses = 256;
const int kMoves = 201;

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point t0)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}


std::string className(int layer, int value)
{
    return "c" + std::to_string(layer) + "_" + std::to_string(value);
}

/*! Class raster k: value (column + row * 7 + k) mod 256, with overviews and a table of names. */
bool writeClasses(const std::string& file, int k)
{
    GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("HFA")->Create(file.c_str(), kSide, kSide, 1,
                                                                            GDT_Byte, nullptr);
    if (ds == nullptr)
    {
        return false;
    }
    double gt[6] = {0, 1, 0, double(kSide), 0, -1};
    ds->SetGeoTransform(gt);
    std::vector<GByte> row(kSide);
    bool ok = true;
    for (int r = 0; r < kSide && ok; ++r)
    {
        for (int c = 0; c < kSide; ++c)
        {
            row[c] = static_cast<GByte>((c + r * 7 + k) % kClasses);
        }
        ok = ds->GetRasterBand(1)->RasterIO(GF_Write, 0, r, kSide, 1, row.data(), kSide, 1, GDT_Byte, 0, 0) == CE_None;
    }
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("name", GFT_String, GFU_Name);
    for (int v = 0; v < kClasses; ++v)
    {
        rat.SetValue(v, 0, className(k, v).c_str());
    }
    ok = ok && ds->GetRasterBand(1)->SetDefaultRAT(&rat) == CE_None;
    int levels[] = {2, 4, 8, 16};
    ok = ok && ds->BuildOverviews("NEAREST", 4, levels, 0, nullptr, nullptr, nullptr) == CE_None;
    GDALClose(ds);
    return ok;
}

/*! The names in the label's values, top layer first. */
std::vector<std::string> labelNames(const QString& label)
{
    std::vector<std::string> names;
    for (const QString& v : label.section(QStringLiteral("Values: "), 1).split(QStringLiteral(", ")))
    {
        names.push_back(v.trimmed().toStdString());
    }
    return names;
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GDALAllRegister();
    QTemporaryDir dir;
    std::vector<std::string> files;
    for (int k = 0; k < kLayers; ++k)
    {
        files.push_back(dir.filePath(QStringLiteral("classes%1.img").arg(k)).toStdString());
        if (!writeClasses(files.back(), k))
        {
            std::fprintf(stderr, "could not write %s\n", files.back().c_str());
            return 1;
        }
    }

    ORVANEMainWin win;
    win.resize(1400, 900);
    win.show();
    auto* list = win.findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
    std::vector<NMImageLayer*> layers;
    for (const std::string& file : files)
    {
        win.loadImageLayer(QString::fromStdString(file));
        auto* layer = qobject_cast<NMImageLayer*>(list->getLayer(list->getLayerCount() - 1));
        if (layer == nullptr || qobject_cast<NMSqlTableModel*>(layer->getTable()) == nullptr)
        {
            std::fprintf(stderr, "%s did not open with a table\n", file.c_str());
            return 1;
        }
        layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
        layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
        // the Imagine driver keeps the name column as "Class_Names"
        layer->setLegendValueField(QStringLiteral("Class_Names"));
        layers.push_back(layer);
    }
    // zoomed in to full resolution, so that the layers show the pixels GDAL reads
    double box[6] = {480, 520, 480, 520, 0, 0};
    win.zoomToCoords(box);
    QApplication::processEvents();
    win.getRenderWindow()->Render();
    if (layers.front()->getOverviewIndex() != -1)
    {
        std::fprintf(stderr, "the view does not show full resolution (level %d)\n", layers.front()->getOverviewIndex());
        return 1;
    }

    // the pixel label is the status bar label that follows the coordinate label
    vtkRenderWindowInteractor* iren = win.getRenderWindow()->GetInteractor();
    iren->SetEventInformation(10, 10, 0, 0);
    win.updateCoords(iren);
    QLabel* pixelLabel = nullptr;
    const QList<QLabel*> labels = win.statusBar()->findChildren<QLabel*>();
    for (int i = 0; i + 1 < labels.size(); ++i)
    {
        if (labels.at(i)->text().startsWith(QLatin1String("XY Location")))
        {
            pixelLabel = labels.at(i + 1);
        }
    }
    if (pixelLabel == nullptr)
    {
        std::fprintf(stderr, "no pixel label\n");
        return 1;
    }

    std::vector<GDALDataset*> gdal;
    std::vector<const GDALRasterAttributeTable*> rats;
    for (const std::string& file : files)
    {
        gdal.push_back(static_cast<GDALDataset*>(GDALOpen(file.c_str(), GA_ReadOnly)));
        rats.push_back(gdal.back()->GetRasterBand(1)->GetDefaultRAT());
    }

    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(481.5, 518.5);
    std::vector<double> ours;
    std::vector<double> theirs;
    std::vector<double> unprepared;
    int agree = 0;
    for (int m = 0; m < kMoves; ++m)
    {
        const double x = u(rng);
        const double y = u(rng);
        double world[4];
        nmmapbench::eventAtWorldPoint(win, iren, x, y, world);

        Clock::time_point t0 = Clock::now();
        win.updateCoords(iren);
        ours.push_back(ms(t0));
        const std::vector<std::string> shown = labelNames(pixelLabel->text());

        // GDAL: one pixel of every file and its class name, top layer first
        t0 = Clock::now();
        std::vector<std::string> read;
        const int col = static_cast<int>(world[0]);
        const int row = static_cast<int>(kSide - world[1]);
        for (int k = kLayers - 1; k >= 0; --k)
        {
            GByte value = 0;
            if (gdal[k]->GetRasterBand(1)->RasterIO(GF_Read, col, row, 1, 1, &value, 1, 1, GDT_Byte, 0, 0) == CE_None)
            {
                read.push_back(rats[k]->GetValueAsString(value, 0));
            }
        }
        theirs.push_back(ms(t0));

        // the same names through a new query per layer and move
        t0 = Clock::now();
        std::vector<std::string> queried;
        for (int k = kLayers - 1; k >= 0; --k)
        {
            auto* model = qobject_cast<NMSqlTableModel*>(layers[k]->getTable());
            const QSqlDriver* driver = model->database().driver();
            QSqlQuery query(model->database());
            const QString sql = QStringLiteral("SELECT %1 from %2 where %3 = %4")
                                    .arg(driver->escapeIdentifier(QStringLiteral("Class_Names"), QSqlDriver::FieldName),
                                         driver->escapeIdentifier(model->tableName(), QSqlDriver::TableName),
                                         driver->escapeIdentifier(model->getNMPrimaryKey(), QSqlDriver::FieldName))
                                    .arg((col + row * 7 + k) % kClasses);
            if (query.exec(sql) && query.next())
            {
                queried.push_back(query.value(0).toString().toStdString());
            }
        }
        unprepared.push_back(ms(t0));
        const bool same = shown == read && read == queried;
        if (!same && agree == m)
        {
            // the first disagreement
            std::fprintf(stderr, "label '%s' gdal '%s' sql '%s'\n", pixelLabel->text().toStdString().c_str(),
                         read.empty() ? "" : read.front().c_str(), queried.empty() ? "" : queried.front().c_str());
        }
        agree += same ? 1 : 0;
    }

    std::printf("pixel read-out over %d class rasters (%d x %d, %d classes): median %.3f ms per move "
                "(GDAL pixel and table read %.3f ms, ratio %.2f; unprepared queries alone %.3f ms); "
                "same names in %d of %d moves\n",
                kLayers, kSide, kSide, kClasses, median(ours), median(theirs), median(ours) / median(theirs),
                median(unprepared), agree, kMoves);
    for (GDALDataset* ds : gdal)
    {
        GDALClose(ds);
    }
    return agree == kMoves ? 0 : 1;
}
