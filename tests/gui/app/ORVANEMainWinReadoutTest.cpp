#include <functional>
#include <vector>

#include <QLabel>
#include <QSqlDatabase>
#include <QSqlQuery>

#include "NMFieldToolTestSupport.h"
#include "NMImageTestSupport.h"
#include "NMMapViewTestSupport.h"
#include "NMQtOtbAttributeTableModel.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "otbGDALRATImageIO.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

using nmdesktoptest::NMScriptedDialogs;

/** The map fixture with the status bar's pixel label and the window's table registries. */
class NMPixelReadoutTest : public nmdesktoptest::MapViewTest
{
protected:
    /** A float GeoTIFF in the fixture's folder; see makeRaster. */
    QString writeFloats(const QString& name, int cols, int rows, int bands, double px, double x0, double y0,
                        const std::function<double(int, int, int)>& value, const std::vector<int>& overviews = {})
    {
        const std::string file = rasterDir.filePath(name + QStringLiteral(".tif")).toStdString();
        GDALAllRegister();
        nmdesktoptest::makeRaster(file, cols, rows, bands, GDT_Float32, value, x0, y0, px);
        if (!overviews.empty())
        {
            nmdesktoptest::buildOverviews(file, overviews);
        }
        return QString::fromStdString(file);
    }

    /** The short variable "v" of 4 x 2 x 3 values, made by ncgen: slice z, row y, column x holds
     *  10 z + 4 y + x. Its pixels of 1 x 1 x 1 span x -0.5 to 3.5, y -0.5 to 1.5 (row 0 on top)
     *  and z -0.5 to 2.5. */
    NMImageLayer* addCube()
    {
        const QString file = rasterDir.filePath(QStringLiteral("cube.nc"));
        QString errors;
        EXPECT_TRUE(nmdesktoptest::ncgen(
            file,
            QStringLiteral("netcdf cube {\n dimensions:\n  z = 3 ;\n  y = 2 ;\n  x = 4 ;\n variables:\n"
                           "  short v(z, y, x) ;\n data:\n  v = 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 12, 13, 14, 15, 16, 17,"
                           " 20, 21, 22, 23, 24, 25, 26, 27 ;\n}\n"),
            QStringLiteral("nc4"), &errors))
            << errors.toStdString();
        return loadSelectedImage(file + QStringLiteral(":/v"));
    }

    /** The pixel label after the mouse moved to world point (x, y). */
    QString readoutAt(double x, double y)
    {
        win->updateCoords(eventAt(x, y));
        return win->mPixelValLabel->text();
    }

    /** The rows of the attribute panel as (name, value) pairs. */
    QList<QPair<QString, QString> > infoRows() const
    {
        QList<QPair<QString, QString> > rows;
        auto* table = win->findChild<QTableWidget*>(QStringLiteral("layerInfoTable"));
        for (int r = 0; table != nullptr && r < table->rowCount(); ++r)
        {
            rows << qMakePair(table->item(r, 0)->text(), table->item(r, 1)->text());
        }
        return rows;
    }

    /** The unique-values legend of \a layer's column \a field, whose pixels name their records. */
    static void mapUniqueValues(NMLayer* layer, const QString& field)
    {
        layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
        layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
        layer->setLegendValueField(field);
        ASSERT_FALSE(layer->useIdxMap());
    }

    /** Saves the selected layer as the image file the dialogs answer. */
    void saveSelectedLayer() { win->saveAsImageFile(false); }

    const QMap<QString, ORVANEMainWin::TableObject>& tableList() const { return win->mTableList; }
    const QMultiMap<QString, QString>& tableDbNames() const { return win->mTableDbNames; }
    const QMultiMap<QString, QString>& connectionNames() const { return win->mQSqlDbConnectionNameMap; }
};

namespace
{

struct ReadoutCase
{
    double x, y;
    const char* label;
};

void expectReadouts(const std::function<QString(double, double)>& readout, const std::vector<ReadoutCase>& cases,
                    const char* what)
{
    for (const ReadoutCase& c : cases)
    {
        EXPECT_EQ(readout(c.x, c.y).toStdString(), c.label) << what << " at " << c.x << ", " << c.y;
    }
}

TEST_F(NMPixelReadoutTest, TheTopLayerGivesTheIndicesAndEveryVisibleLayerItsValue)
{
    auto readout = [this](double x, double y) { return readoutAt(x, y); };
    EXPECT_EQ(readoutAt(1, 1), "") << "no image layer, no pixel";

    // 2 x 1 pixels of 2 x 2 under the class raster
    NMImageLayer* floats =
        loadImage(writeFloats("floats", 2, 1, 1, 2, 0, 2, [](int, int c, int) { return c == 0 ? 1.5 : 2.25; }));
    NMImageLayer* classes = addClasses();
    ASSERT_NE(floats, nullptr);
    ASSERT_NE(classes, nullptr);
    win->zoomFullExtent();
    // every value ends in a blank, and so does the label
    expectReadouts(readout,
                   {{0.5, 1.5, "| Pixel: 0, 0 | LPRPixel: 0, 0 | Values: 1 , 1.5  "},
                    {3.5, 0.5, "| Pixel: 3, 1 | LPRPixel: 3, 1 | Values: 0 , 2.25  "},
                    {2.2, 1.9, "| Pixel: 2, 0 | LPRPixel: 2, 0 | Values: 2 , 2.25  "}},
                   "raw values");

    // a legend value field that is no column of the table names nothing
    mapUniqueValues(classes, "name");
    expectReadouts(readout, {{0.5, 1.5, "| Pixel: 0, 0 | LPRPixel: 0, 0 | Values: 1 , 1.5  "}}, "no such column");

    mapUniqueValues(classes, "Class_Names");
    expectReadouts(readout,
                   {{0.5, 1.5, "| Pixel: 0, 0 | LPRPixel: 0, 0 | Values: b, 1.5  "},
                    {3.5, 0.5, "| Pixel: 3, 1 | LPRPixel: 3, 1 | Values: a, 2.25  "},
                    {1.5, 0.5, "| Pixel: 1, 1 | LPRPixel: 1, 1 | Values: d, 1.5  "},
                    // off both rasters nothing names a record
                    {4.5, 1.5, "| Pixel: 4, 0 | LPRPixel: 4, 0 | Values: nodata , nodata  "}},
                   "class names");

    classes->setVisible(false);
    expectReadouts(readout,
                   {{0.5, 1.5, "| Pixel: 0, 0 | LPRPixel: 0, 0 | Values: 1.5  "},
                    {3.5, 0.5, "| Pixel: 1, 0 | LPRPixel: 1, 0 | Values: 2.25  "}},
                   "hidden class raster");
    floats->setVisible(false);
    EXPECT_EQ(readoutAt(0.5, 1.5), "") << "no visible image layer";
}

TEST_F(NMPixelReadoutTest, OnlyTheTenTopmostVisibleLayersShowTheirValues)
{
    // layer k holds the value k everywhere; the twelfth is on top
    for (int k = 1; k <= 12; ++k)
    {
        ASSERT_NE(loadImage(writeFloats(QStringLiteral("level%1").arg(k), 4, 2, 1, 1, 0, 2,
                                        [k](int, int, int) { return double(k); })),
                  nullptr);
    }
    win->zoomFullExtent();
    EXPECT_EQ(readoutAt(2.5, 0.5).toStdString(),
              "| Pixel: 2, 1 | LPRPixel: 2, 1 | Values: 12 , 11 , 10 , 9 , 8 , 7 , 6 , 5 , 4 , 3  ");
    list->getLayer(11)->setVisible(false);
    list->getLayer(5)->setVisible(false);
    EXPECT_EQ(readoutAt(2.5, 0.5).toStdString(),
              "| Pixel: 2, 1 | LPRPixel: 2, 1 | Values: 11 , 10 , 9 , 8 , 7 , 5 , 4 , 3 , 2 , 1  ");
}

TEST_F(NMPixelReadoutTest, ACubeReadsOutTheSliceShownAndItsHeight)
{
    NMImageLayer* cube = addCube();
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->getNumDimensions(), 3u);
    auto readout = [this](double x, double y) { return readoutAt(x, y); };
    expectReadouts(readout,
                   {{0.5, 1.0, "Z: 0.000 | Pixel: 1, 0, 0 | LPRPixel: 1, 0, 0 | Values: 1  "},
                    {3.0, 0.0, "Z: 0.000 | Pixel: 3, 1, 0 | LPRPixel: 3, 1, 0 | Values: 7  "}},
                   "first slice");
    cube->setZSliceIndex(2);
    expectReadouts(readout,
                   {{0.5, 1.0, "Z: 2.000 | Pixel: 1, 0, 2 | LPRPixel: 1, 0, 2 | Values: 21  "},
                    {3.0, 0.0, "Z: 2.000 | Pixel: 3, 1, 2 | LPRPixel: 3, 1, 2 | Values: 27  "}},
                   "third slice");
}

TEST_F(NMPixelReadoutTest, TheClassNamesSurviveAReopenedConnection)
{
    NMImageLayer* classes = addClasses();
    ASSERT_NE(classes, nullptr);
    mapUniqueValues(classes, "Class_Names");
    EXPECT_TRUE(readoutAt(0.5, 1.5).endsWith("Values: b ")) << readoutAt(0.5, 1.5).toStdString();
    {
        // switching a table between read-only and read-write reopens its connection
        QSqlDatabase db = QSqlDatabase::database(classes->getSqlTableConnectionName(), false);
        ASSERT_TRUE(db.isOpen());
        db.close();
        ASSERT_TRUE(db.open());
    }
    EXPECT_TRUE(readoutAt(2.5, 1.5).endsWith("Values: c ")) << readoutAt(2.5, 1.5).toStdString();
    clickAt(1.5, 0.5);
    EXPECT_TRUE(infoRows().contains(qMakePair(QStringLiteral("Class_Names"), QStringLiteral("d"))));
}

TEST_F(NMPixelReadoutTest, AClickShowsThePixelsRecordOrItsValue)
{
    NMImageLayer* classes = addClasses();
    ASSERT_NE(classes, nullptr);
    const std::vector<std::pair<QPointF, QString> > cases = {
        {{0.5, 1.5}, "b"}, {{3.9, 1.9}, "c"}, {{1.5, 0.5}, "d"}, {{2.2, 0.1}, "a"}};
    for (const auto& c : cases)
    {
        clickAt(c.first.x(), c.first.y());
        const QList<QPair<QString, QString> > rows = infoRows();
        EXPECT_EQ(rows.size(), classes->getTable()->columnCount());
        QStringList shown;
        for (const auto& row : rows)
        {
            shown << row.first + "=" + row.second;
        }
        EXPECT_TRUE(rows.contains(qMakePair(QStringLiteral("Class_Names"), c.second)))
            << c.first.x() << ", " << c.first.y() << ": " << shown.join("; ").toStdString();
    }

    // a class raster held in memory over the file's: its table is no database table, the row
    // gives the value
    auto rat = otb::RAMTable::New();
    rat->AddColumn("label", otb::AttributeTable::ATTYPE_STRING);
    rat->AddRows(3);
    for (long long r = 0; r < 3; ++r)
    {
        rat->SetValue("label", r, std::string(1, static_cast<char>('x' + r)));
    }
    auto wrapper = nmdesktoptest::memoryImage<unsigned char>(otb::ImageIOBase::UCHAR, 4, 2, 2);
    wrapper->setOTBTab(rat.GetPointer());
    auto* memory = new NMImageLayer(win->getRenderWindow(), nullptr, win.get());
    memory->setObjectName("memory");
    memory->setImage(wrapper);
    ASSERT_NE(qobject_cast<NMQtOtbAttributeTableModel*>(memory->getTable()), nullptr);
    list->addLayer(memory);
    memory->setVisible(true);
    selectLayer(memory);
    win->zoomFullExtent();
    clickAt(1.5, 0.5);
    EXPECT_EQ(infoRows(), (QList<QPair<QString, QString> >{{"Value", "2"}}));

    // its read-out takes the legend value column by its header
    mapUniqueValues(memory, "label");
    EXPECT_TRUE(readoutAt(2.5, 1.5).endsWith("Values: z, 2  ")) << readoutAt(2.5, 1.5).toStdString();
    // without such a header the first column stands in
    const QString first = memory->getTable()->index(2, 0).data().toString();
    mapUniqueValues(memory, "nosuch");
    EXPECT_TRUE(readoutAt(2.5, 1.5).endsWith(QStringLiteral("Values: %1, 2  ").arg(first)))
        << readoutAt(2.5, 1.5).toStdString() << " first column " << first.toStdString();
}

TEST_F(NMPixelReadoutTest, RemovingAClassRasterReleasesItsTableAndConnection)
{
    NMImageLayer* classes = addClasses();
    ASSERT_NE(classes, nullptr);
    auto* model = qobject_cast<NMSqlTableModel*>(classes->getTable());
    ASSERT_NE(model, nullptr);
    const QString dbFileName = model->getDatabaseName();
    const QString tableName = model->tableName();
    const QString conName = classes->getSqlTableConnectionName();
    const QString title = classes->getSqlTableView()->windowTitle();
    ASSERT_TRUE(tableList().contains(title));
    ASSERT_TRUE(connectionNames().contains(dbFileName, conName));
    mapUniqueValues(classes, "Class_Names");
    EXPECT_TRUE(readoutAt(0.5, 1.5).endsWith("Values: b "));
    clickAt(0.5, 1.5);
    ASSERT_FALSE(infoRows().isEmpty());

    // a table object of its own over the same table stays usable
    NMSqlTableView* own = win->createTableView(dbFileName, tableName, QStringLiteral("own"));
    ASSERT_NE(own, nullptr);

    EXPECT_TRUE(list->removeLayer(classes->objectName()));
    EXPECT_TRUE(infoRows().isEmpty());
    EXPECT_FALSE(tableList().contains(title));
    EXPECT_FALSE(tableDbNames().contains(dbFileName, title));
    EXPECT_FALSE(connectionNames().contains(dbFileName, conName));
    EXPECT_FALSE(QSqlDatabase::contains(conName));
    EXPECT_EQ(readoutAt(0.5, 1.5), "");

    ASSERT_TRUE(tableList().contains(QStringLiteral("own")));
    own->getModel()->select();
    EXPECT_EQ(own->getModel()->rowCount(), 4);
    // the file can be opened again under the old name's suffix
    EXPECT_FALSE(win->getDbConnection(dbFileName, false, conName).isEmpty());
}

TEST_F(NMPixelReadoutTest, ImageInformationDescribesTheSelectedRaster)
{
    struct Case
    {
        std::function<NMImageLayer*()> open;
        QString text;
    };
    const std::vector<Case> cases = {
        {[this]() { return addClasses(); },
         "Size: 4 x 2\nPixel Size: 1 x 1\nPixel Component Type: uchar\nOrigin: 0.50, 1.50\n"
         "Top Left Corner: 0.00, 2.00\nBottom Right Corner: 4.00, 0.00\nTotal Number of Bands: 1\n"
         "Bands Displayed: 1\nCurrent Overview: n/a\nAvailable Overviews: n/a\nFile Name: %1\n"},
        {[this]() {
             NMImageLayer* layer = loadImage(writeFloats("rgb", 8, 6, 3, 0.5, 10, 20,
                                                         [](int b, int c, int r) { return double(b * 100 + r * 8 + c); },
                                                         {2, 4}));
             selectLayer(layer);
             // so far out that the coarsest overview shows
             double box[6] = {-5000, 5000, -5000, 5000, 0, 0};
             win->zoomToCoords(box);
             return layer;
         },
         "Size: 8 x 6\nPixel Size: 0.5 x 0.5\nPixel Component Type: float\nOrigin: 10.25, 19.75\n"
         "Top Left Corner: 10.00, 20.00\nBottom Right Corner: 14.00, 17.00\nTotal Number of Bands: 3\n"
         "Bands Displayed: 1, 2, 3\nCurrent Overview: 2\nAvailable Overviews: 4x3 2x2\nFile Name: %1\n"},
        // the corners of a cube stand at its lowest z
        {[this]() { return addCube(); },
         "Size: 4 x 2 x 3\nPixel Size: 1 x 1 x 1\nPixel Component Type: short\nOrigin: 0.00, 1.00, 0.00\n"
         "Top Left Corner: -0.50, 1.50, -0.50\nBottom Right Corner: 3.50, -0.50, -0.50\nTotal Number of Bands: 1\n"
         "Bands Displayed: 1\nCurrent Overview: n/a\nAvailable Overviews: n/a\nFile Name: %1\n"},
    };
    for (const Case& c : cases)
    {
        NMImageLayer* layer = c.open();
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(list->getSelectedLayer(), layer);
        QString title;
        QString text;
        NMScriptedDialogs dialogs;
        dialogs.onExec = [&](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
            {
                title = box->windowTitle();
                text = box->text();
            }
            return int(QMessageBox::Ok);
        };
        list->showImageInfo();
        EXPECT_EQ(title, layer->objectName());
        EXPECT_EQ(text.toStdString(), c.text.arg(layer->getFileName()).toStdString());
        list->removeLayer(layer->objectName());
    }

    // a vector layer has no image information
    addPolygons();
    NMScriptedDialogs dialogs;
    list->showImageInfo();
    EXPECT_EQ(dialogs.execCount, 0);
}

// A click shows the record of the pixel's value, and the read-out its legend value: in a table as
// GDAL's Python bindings write it (rows 0 to 4 holding "Value" 1 to 5, GDAL's value column), and in
// zone tables that the image IO wrote with keys 1 to 3 (as the zone summary gives them).
TEST_F(NMPixelReadoutTest, AClickShowsTheRecordOfThePixelsValue)
{
    const std::vector<std::string>& classes = nmtest::valueClassNames();
    const std::string python = rasterDir.filePath(QStringLiteral("python.tif")).toStdString();
    nmtest::makeValueClassesGeoTIFF(python);

    // zone tables keyed 1 to 3, written by the image IO into images of pixels 1, 2, 3, 1, 2
    struct Written
    {
        const char* file;
        const char* driver;
    };
    for (const Written& w : {Written{"zones_tif.tif", "GTiff"}, Written{"zones_img.img", "HFA"}})
    {
        const std::string file = rasterDir.filePath(QString::fromLatin1(w.file)).toStdString();
        nmdesktoptest::makeRaster(file, 5, 1, 1, GDT_Byte, [](int, int c, int) { return double(c % 3 + 1); }, 0, 1);
        otb::SQLiteTable::Pointer zones = otb::SQLiteTable::New();
        const std::string db = rasterDir.filePath(QStringLiteral("%1_zones.ovd").arg(w.driver)).toStdString();
        ASSERT_EQ(zones->CreateTable(db, "1"), otb::SQLiteTable::ATCREATE_CREATED);
        zones->AddColumn("count", otb::AttributeTable::ATTYPE_INT);
        ASSERT_TRUE(zones->SqlExec("INSERT INTO " + zones->GetTableName() + " VALUES (1, 11), (2, 21), (3, 31);"));
        ASSERT_TRUE(zones->PopulateTableAdmin());
        otb::GDALRATImageIO::Pointer io = otb::GDALRATImageIO::New();
        io->SetFileName(file);
        // the program keeps GDAL's side files off, which a GeoTIFF keeps its table in
        CPLConfigOptionSetter auxiliaryFiles("GDAL_PAM_ENABLED", "YES", false);
        ASSERT_TRUE(io->WriteRAT(otb::AttributeTable::Pointer(zones.GetPointer()), 1)) << w.driver;
    }

    struct PickCase
    {
        QString file;
        QString field;
        std::function<QString(int)> expected;
        /** The legend maps the pixel values to records by their numbers (the records are
         *  numbered from 0), so the read-out shows the legend value. */
        bool byRecordNumber;
    };
    const std::vector<PickCase> cases = {
        {QString::fromStdString(python), QStringLiteral("Class"), [&](int v) { return QString::fromStdString(classes[v - 1]); }, false},
        {rasterDir.filePath(QStringLiteral("zones_tif.tif")), QStringLiteral("count"),
         [](int v) { return QString::number(10 * v + 1); }, true},
        {rasterDir.filePath(QStringLiteral("zones_img.img")), QStringLiteral("count"),
         [](int v) { return QString::number(10 * v + 1); }, true},
    };
    NMImageLayer* pythonLayer = nullptr;
    for (const PickCase& c : cases)
    {
        NMImageLayer* layer = loadSelectedImage(c.file);
        pythonLayer = pythonLayer == nullptr ? layer : pythonLayer;
        ASSERT_NE(layer, nullptr) << c.file.toStdString();
        for (int col = 0; col < 5; ++col)
        {
            const int value = c.file.endsWith(QLatin1String("python.tif")) ? col + 1 : col % 3 + 1;
            clickAt(col + 0.5, 0.5);
            EXPECT_EQ(pickedHeader(), QStringLiteral("Attributes (%1)").arg(value)) << c.file.toStdString();
            EXPECT_TRUE(infoRows().contains(qMakePair(c.field, c.expected(value))))
                << c.file.toStdString() << " value " << value;
        }
        if (c.byRecordNumber)
        {
            mapUniqueValues(layer, c.field);
            const QString readout = readoutAt(1.5, 0.5);
            EXPECT_TRUE(readout.endsWith(QStringLiteral("Values: %1 ").arg(c.expected(2)))) << readout.toStdString();
        }
        layer->setVisible(false);
    }

    // the layer saved as an image keeps "Value" as GDAL's value column and gains no row-id column
    selectLayer(pythonLayer);
    for (const char* copy : {"copy.tif", "copy.img"})
    {
        NMScriptedDialogs dialogs;
        dialogs.fileAnswer = rasterDir.filePath(QString::fromLatin1(copy));
        saveSelectedLayer();
        CPLConfigOptionSetter auxiliaryFiles("GDAL_PAM_ENABLED", "YES", false);
        nmtest::DatasetPtr ds = nmtest::open(dialogs.fileAnswer.toStdString());
        ASSERT_NE(ds, nullptr) << copy;
        GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr) << copy;
        ASSERT_EQ(rat->GetColumnCount(), 2) << copy;
        EXPECT_STREQ(rat->GetNameOfCol(0), "Value") << copy;
        const bool imagine = std::string(copy) == "copy.img";
        // HFA keeps no column usage: there the row number is the value
        EXPECT_EQ(rat->GetUsageOfCol(0), imagine ? GFU_Generic : GFU_MinMax) << copy;
        for (int v = 1; v <= 5; ++v)
        {
            const int row = imagine ? v : rat->GetRowOfValue(v);
            ASSERT_GE(row, 0) << copy << " value " << v;
            EXPECT_EQ(rat->GetValueAsString(row, 1), classes[v - 1]) << copy << " value " << v;
        }
    }
}

} // namespace
