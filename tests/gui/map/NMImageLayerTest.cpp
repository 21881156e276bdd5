/*
 * Drives a real main window and its image layers with small generated rasters, and checks what a
 * user would see: layers, legends, log lines, screen pixels and saved files. The fixture answers
 * dialogs from a script, so a test sets the answer or file name before it triggers the action.
 * Most tests write a raster, load it, aim the camera, render, and compare region, scalars or
 * colour shares with values worked out from the raster's formula. Camera moves and legend changes
 * only show in what is read after the next update or render.
 */
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QCheckBox>
#include <QIcon>
#include <QImage>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTest>

#include <gtest/gtest.h>

#include "itkVariableLengthVector.h"
#include "vtkCallbackCommand.h"
#include "vtkCamera.h"
#include "vtkDataArray.h"
#include "vtkImageData.h"
#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkLookupTable.h"
#include "vtkPointData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkUnsignedCharArray.h"
#include "vtkWindowToImageFilter.h"

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMImageTestSupport.h"
#include "NMFastTrackSelectionModel.h"
#include "NMSqlTableView.h"
#include "NMImageLayer.h"
#include "NMItk2VtkConnector.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NetCDFTestSupport.h"
#include "NMVtkImageImport.h"
#include "ORVANEMainWin.h"
#include "gdal_alg.h"
#include "nmGDALTestSupport.h"
#include "otbImage.h"
#include "otbVectorImage.h"

using nmdesktoptest::NMScriptedDialogs;
using nmdesktoptest::buildOverviews;
using nmdesktoptest::makeRaster;
using nmdesktoptest::memoryImage;
using nmdesktoptest::RatColumn;

namespace
{
/*! The log lines a logger sends while the collector lives. */
struct LogLines
{
    // The spy records from its construction on, so the collector has to exist before the action
    // whose messages a test looks for.
    explicit LogLines(NMLogger* logger) : spy(logger, &NMLogger::sendLogMsg) {}
    bool contains(const QString& text) const
    {
        for (const QList<QVariant>& args : spy)
        {
            // The text is the signal's first argument. A substring is enough, so prefixes such as
            // a time or level do not matter.
            if (args.at(0).toString().contains(text))
            {
                return true;
            }
        }
        return false;
    }
    QSignalSpy spy;
};

} // namespace

/** A shown main window whose map loads the test's rasters. */
class NMImageLayerTest : public nmtest::NMGDALTest
{
protected:
    // The dialog script is in place before the main window is built, so a question raised at any
    // later point is counted and answered. If the window is never exposed, the ASSERT ends SetUp
    // and the test body is skipped, while TearDown still runs.
    void SetUp() override
    {
        nmtest::NMGDALTest::SetUp();
        dialogs = std::make_unique<NMScriptedDialogs>();
        // Message boxes return the test's current answer, read at the time of the call, so a test
        // may change it between two actions. Other dialogs are rejected, but they count as
        // questions too.
        dialogs->onExec = [this](QDialog* d) {
            ++questions;
            return qobject_cast<QMessageBox*>(d) != nullptr ? int(answer) : int(QDialog::Rejected);
        };
        win = std::make_unique<ORVANEMainWin>();
        win->resize(1200, 900);
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        win->mapViewMode();
        win->showModelView(false);
        QTest::qWait(50);
        win->getRenderWindow()->Render();
    }

    // Takes things down in reverse order: the window goes while the scripted dialogs still exist,
    // so a question asked on closing does not block the run.
    void TearDown() override
    {
        win.reset();
        dialogs.reset();
        nmtest::NMGDALTest::TearDown();
    }

    /*! Loads \a file through the main window; the layer it listed, or null. */
    NMImageLayer* load(const std::string& file)
    {
        // The count before loading doubles as the index of the new layer. With one layer listed,
        // the next one is looked up at index 1; an unchanged count means that nothing was listed.
        const int before = layers()->getLayerCount();
        win->loadImageLayer(QString::fromStdString(file));
        if (layers()->getLayerCount() == before)
        {
            return nullptr;
        }
        // The cast also gives null when the listed layer is not an image layer, so callers assert
        // on the result before they use it.
        auto* layer = qobject_cast<NMImageLayer*>(layers()->getLayer(before));
        // Makes the top row of the legend tree current, because the menu entries used by save()
        // and the mapping calls on the list work on the current layer.
        layers()->setCurrentIndex(layers()->model()->index(0, 0));
        return layer;
    }

    // The list looks layers up by object name, so the result is only clear while the names of the
    // loaded layers differ.
    bool remove(NMLayer* layer) { return layers()->removeLayer(layer->objectName()); }

    /*! Gives \a layer a unique-values legend over the table column \a field. */
    static void mapUniqueValues(NMImageLayer* layer, const QString& field)
    {
        // The three settings describe the legend and updateMapping() then builds it from them, so
        // that call comes last.
        layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
        layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
        layer->setLegendValueField(field);
        layer->updateMapping();
    }

    /*! Centres the map on (x, y) at \a unitsPerPixel world units per screen pixel. */
    void view(double x, double y, double unitsPerPixel)
    {
        // Only the camera is moved here. A test renders afterwards, or calls mapExtentChanged() on
        // the layer when it wants the new level and region at once.
        vtkRenderer* bkg = win->getBkgRenderer();
        vtkCamera* cam = bkg->GetActiveCamera();
        cam->ParallelProjectionOn();
        cam->SetFocalPoint(x, y, 0);
        cam->SetPosition(x, y, 1000);
        cam->SetViewUp(0, 1, 0);
        // The parallel scale is half the height of the viewport in world units. At 0.05 units per
        // pixel and a height of 800 pixels it is 0.05 * 800 / 2 = 20, so 40 units are visible from
        // bottom to top.
        cam->SetParallelScale(unitsPerPixel * bkg->GetSize()[1] / 2.0);
        for (int i = 0; i < layers()->getLayerCount(); ++i)
        {
            // The camera now stands at z = 1000, so near and far planes computed for its former
            // place could cut the image away.
            layers()->getLayer(i)->getRenderer()->ResetCameraClippingRange();
        }
        bkg->ResetCameraClippingRange();
    }

    void render() { win->getRenderWindow()->Render(); }

    /*! Shares of the screen's pixels of each colour among \a colours (0..255 RGB). */
    std::vector<double> colourShares(const std::vector<std::array<int, 3>>& colours)
    {
        // Renders first, so that legend or selection changes made just before the call are in the
        // grabbed picture.
        render();
        auto grab = vtkSmartPointer<vtkWindowToImageFilter>::New();
        grab->SetInput(win->getRenderWindow());
        // The picture is taken from the back buffer, which does not depend on what the window
        // system currently shows in front.
        grab->ReadFrontBufferOff();
        grab->Update();
        vtkDataArray* px = grab->GetOutput()->GetPointData()->GetScalars();
        std::vector<double> counts(colours.size(), 0);
        double total = 0;
        for (vtkIdType i = 0; i < px->GetNumberOfTuples(); ++i)
        {
            for (size_t c = 0; c < colours.size(); ++c)
            {
                // A channel may differ by up to 2 levels, which absorbs rounding in the renderer.
                // Two colours that differ by 5 or more in one channel can therefore never both
                // match the same pixel; closer ones could be counted twice.
                if (std::abs(px->GetComponent(i, 0) - colours[c][0]) < 3 &&
                    std::abs(px->GetComponent(i, 1) - colours[c][1]) < 3 &&
                    std::abs(px->GetComponent(i, 2) - colours[c][2]) < 3)
                {
                    // Only matching pixels enter the total, so the map background does not dilute
                    // the shares. 300 pixels of one colour and 100 of another give 0.75 and 0.25,
                    // whatever the window's size.
                    counts[c] += 1;
                    total += 1;
                }
            }
        }
        for (double& c : counts)
        {
            // Without a single match the shares are 0 rather than the result of 0 / 0.
            c = total > 0 ? c / total : 0;
        }
        return counts;
    }

    /*! The legend colours (0..255 RGB) of \a values; empty when a value has none. */
    static std::vector<std::array<int, 3>> valueColours(NMImageLayer* layer, const std::vector<double>& values)
    {
        std::vector<std::array<int, 3>> colours;
        for (double v : values)
        {
            double rgba[4] = {0, 0, 0, 0};
            double* p = rgba;
            // One value without a colour empties the whole list, so that the caller's check of the
            // size catches it instead of comparing colours shifted by one place.
            if (!layer->getValueColour(v, p))
            {
                return {};
            }
            // Scales 0..1 to 0..255 and rounds to the nearest level, so 0.5 becomes 128. Plain
            // truncation could be a level off from the rendered pixel.
            colours.push_back({int(std::lround(255 * rgba[0])), int(std::lround(255 * rgba[1])),
                               int(std::lround(255 * rgba[2]))});
        }
        return colours;
    }

    /*! Five distinct opaque colours, one per class of a colour table. */
    static std::vector<std::array<int, 3>> fiveColours()
    {
        // Any two of these differ by 170 in at least one channel, far beyond the tolerance of
        // colourShares(), so a pixel counts for one class at most.
        return {{200, 30, 30}, {30, 200, 30}, {30, 30, 200}, {200, 200, 30}, {200, 30, 200}};
    }

    /*! \a columns followed by the colour table columns "red", "green", "blue" and "alpha" of
     *  the opaque \a colours, one record per colour. */
    static std::vector<RatColumn> withColours(std::vector<RatColumn> columns,
                                              const std::vector<std::array<int, 3>>& colours)
    {
        // Turns the list of colours into one column per channel. For fiveColours() the "red"
        // column becomes 200, 30, 30, 200, 200. The columns passed in should have one value per
        // colour as well, so that the records line up.
        const char* const names[] = {"red", "green", "blue"};
        for (int c = 0; c < 3; ++c)
        {
            RatColumn channel{names[c], GFT_Integer, {}};
            for (const auto& rgb : colours)
            {
                channel.values.push_back(rgb[c]);
            }
            columns.push_back(channel);
        }
        columns.push_back({"alpha", GFT_Integer, std::vector<double>(colours.size(), 255)});
        return columns;
    }

    // The region holds first column, number of columns, first row and number of rows, in pixels of
    // the shown level with rows counted from the top. The pointer leads to the layer's own array,
    // so its values change when the layer updates the region.
    static const int* region(NMImageLayer* l) { return l->mVisibleRegion; }
    // Sets level and region directly, without the camera. Level -1 is full resolution and 0 the
    // first overview. A later mapExtentChanged() would work them out from the view again, so call
    // this right before the action under test.
    static void setShown(NMImageLayer* l, int level, std::array<int, 6> reg)
    {
        l->mOverviewIdx = level;
        std::copy(reg.begin(), reg.end(), l->mVisibleRegion);
    }
    static vtkImageSlice* overlay(NMImageLayer* l) { return l->mImgSelSlice; }
    static NMVtkImageImport* importer(NMImageLayer* l) { return l->mPipeconn->getVtkImageImport(); }
    static vtkImageProperty* layerProperty(NMImageLayer* l) { return l->mImgProp; }
    static NMFastTrackSelectionModel* selection(NMImageLayer* l) { return l->mSelectionModel; }
    /*! The window's logger: its first logger child. */
    static NMLogger* logger(ORVANEMainWin& w) { return w.findChild<NMLogger*>(QString(), Qt::FindDirectChildrenOnly); }
    /*! The legend tree of the map layers. */
    ModelComponentList* layers() const { return win->findChild<ModelComponentList*>(QStringLiteral("modelCompList")); }
    /*! Saves the selected image layer through the File menu's entry for the whole layer or for
     *  its visible extent. */
    void save(bool visibleOnly)
    {
        // The action asks for a file name, so set dialogs->fileAnswer first. The layer written is
        // the current one in the legend tree, which load() has chosen.
        win->findChild<QAction*>(visibleOnly ? QStringLiteral("actionSave_Visible_Extent_Overview_As")
                                             : QStringLiteral("actionSave_As_Image_File"))
            ->trigger();
    }

    std::unique_ptr<NMScriptedDialogs> dialogs;
    std::unique_ptr<ORVANEMainWin> win;
    // With "No" as the default, a test that does not care about overviews never gets any built
    // behind its back.
    QMessageBox::StandardButton answer = QMessageBox::No;
    // GoogleTest makes a new fixture object for each test, so the count starts at 0 every time.
    int questions = 0;
};

// ---------------------------------------------------------------------------------------------
// opening files and model results

TEST_F(NMImageLayerTest, AMissingFileIsReportedAndMakesNoLayer)
{
    // The window's logger is watched, since the failed layer and its own logger are gone by the
    // time the test looks.
    LogLines log(logger(*win));
    const std::string missing = path("nothere.tif");
    EXPECT_EQ(load(missing), nullptr);
    EXPECT_TRUE(log.contains(QStringLiteral("Load Image: Failed to load image file '%1'!")
                                 .arg(QString::fromStdString(missing))));
    // The layer object made for the attempt must be gone too, not merely missing from the list.
    EXPECT_TRUE(win->findChildren<NMImageLayer*>().isEmpty());

}

// One way of opening a file and what should come of it. A case gives the state of the file and the
// answer ready for a question, then the expected number of questions, overview levels and the
// result of the opening.
struct OpenCase
{
    const char* name;
    bool overviews;               // the file has overviews
    QMessageBox::StandardButton answer;
    bool image;                   // the file is an image
    int questions;
    size_t levels;                // overview levels afterwards
    bool loaded;
    int columns = 1024;           // the image's size
    int rows = 600;
};

class NMImageLayerOpen : public NMImageLayerTest, public ::testing::WithParamInterface<OpenCase>
{
};

TEST_P(NMImageLayerOpen, AsksForOverviewsAndPairsTheBusySignals)
{
    const OpenCase& c = GetParam();
    const std::string file = path("open.tif");
    if (c.image)
    {
        // the reader builds levels down to 256 pixels: one level for 1024 x 600, none below 512
        makeRaster(file, c.columns, c.rows, 1, GDT_Byte, [](int, int col, int row) { return (col + row) % 5; });
        // Factors 2 and 4 give 512 x 300 and 256 x 150 pixels, the two levels this case expects
        // without a question.
        if (c.overviews)
        {
            buildOverviews(file, {2, 4});
        }
    }
    else
    {
        // Plain text under a .tif name: the content has to decide whether this is an image, not
        // the extension.
        QFile f(QString::fromStdString(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no image here\n");
    }
    answer = c.answer;
    // The layer is made directly rather than through load(), because the spies have to be
    // connected before the file is opened.
    NMImageLayer layer(win->getRenderWindow());
    layer.setObjectName(QStringLiteral("open"));
    QSignalSpy start(&layer, &NMLayer::layerProcessingStart);
    QSignalSpy end(&layer, &NMLayer::layerProcessingEnd);
    QSignalSpy loaded(&layer, &NMLayer::layerLoaded);
    EXPECT_EQ(layer.setFileName(QString::fromStdString(file)), c.loaded);
    EXPECT_EQ(questions, c.questions);
    // Whatever shows a busy state on the start signal clears it on the end signal, so the two
    // counts must agree when opening fails as well.
    EXPECT_EQ(start.count(), end.count());
    EXPECT_GE(start.count(), 1);
    EXPECT_EQ(loaded.count(), c.loaded ? 1 : 0);
    EXPECT_EQ(layer.getOverviewSizes().size(), c.levels);
    if (c.levels > 0)
    {
        // Holds for built and existing levels alike: half of 1024 x 600 is 512 x 300.
        EXPECT_EQ(layer.getOverviewSizes()[0], (std::vector<int>{512, 300}));
    }
    EXPECT_EQ(layer.getActor() != nullptr, c.loaded);
}

// The "tooSmall" case is ready to answer "Yes" at 1024 x 511, so a question asked there by mistake
// would show in the count of questions.
INSTANTIATE_TEST_SUITE_P(Files, NMImageLayerOpen,
                         ::testing::Values(OpenCase{"withOverviews", true, QMessageBox::No, true, 0, 2, true},
                                           OpenCase{"answerYes", false, QMessageBox::Yes, true, 1, 1, true},
                                           OpenCase{"answerNo", false, QMessageBox::No, true, 1, 0, true},
                                           OpenCase{"noImage", false, QMessageBox::No, false, 0, 0, false},
                                           // nothing to build: not asked on any open
                                           OpenCase{"tooSmall", false, QMessageBox::Yes, true, 0, 0, true, 1024, 511}),
                         [](const ::testing::TestParamInfo<OpenCase>& info) { return info.param.name; });

// the question is asked of a NetCDF variable as of a GDAL file, and "Yes" builds its levels
TEST_F(NMImageLayerTest, AnsweringYesBuildsTheLevelsOfANetCDFVariable)
{
    const std::string file = path("open.nc");
    // The dataset has no values written, so the variable holds its fill value throughout; the test
    // only needs the sizes. Layer and variable share the name "open", which turns up again in the
    // name of the overview group.
    nctest::ncgen(file, "netcdf open {\n"
                        "dimensions:\n  y = 600 ;\n  x = 1024 ;\n"
                        "variables:\n  ubyte open(y, x) ;\n    open:_FillValue = 3UB ;\n}\n");
    answer = QMessageBox::Yes;
    NMImageLayer layer(win->getRenderWindow());
    layer.setObjectName(QStringLiteral("open"));
    ASSERT_TRUE(layer.setFileName(QString::fromStdString(file)));
    EXPECT_EQ(questions, 1);
    ASSERT_EQ(layer.getOverviewSizes().size(), 2u);
    EXPECT_EQ(layer.getOverviewSizes()[0], (std::vector<int>{512, 300}));
    // The second level halves the columns only: 1024, 512, 256 across, but 600, 300, 300 down.
    // Halving the rows once more would give 150.
    EXPECT_EQ(layer.getOverviewSizes()[1], (std::vector<int>{256, 300}));
    // Read back with an outside tool, so the levels are known to be in the file and not just in
    // the layer's memory.
    EXPECT_NE(nctest::run("ncdump -h '" + file + "'").find("group: OVERVIEWS_open"), std::string::npos);

    // opened again, the file has its levels and nobody is asked
    NMImageLayer again(win->getRenderWindow());
    again.setObjectName(QStringLiteral("again"));
    ASSERT_TRUE(again.setFileName(QString::fromStdString(file)));
    // The counter is not reset in between, so 1 means that the second opening asked nothing.
    EXPECT_EQ(questions, 1);
    EXPECT_EQ(again.getOverviewSizes().size(), 2u);
}

TEST_F(NMImageLayerTest, DefaultNodataFollowsThePixelType)
{
    struct Case
    {
        QSharedPointer<NMItkDataObjectWrapper> image;
        double nodata;
    };
    // Unsigned types take their largest value and the signed integers the negative of their
    // largest, so char gives -127 and not -128, and short -32767 and not -32768. Double takes its
    // lowest finite value.
    const std::vector<Case> cases = {
        {memoryImage<unsigned char>(otb::ImageIOBase::UCHAR, 4, 3, 1), 255},
        {memoryImage<char>(otb::ImageIOBase::CHAR, 4, 3, 1), -127},
        {memoryImage<short>(otb::ImageIOBase::SHORT, 4, 3, 1), -32767},
        {memoryImage<unsigned short>(otb::ImageIOBase::USHORT, 4, 3, 1), 65535},
        {memoryImage<double>(otb::ImageIOBase::DOUBLE, 4, 3, 1), std::numeric_limits<double>::lowest()},
    };
    for (const Case& c : cases)
    {
        NMImageLayer layer(win->getRenderWindow());
        layer.setImage(c.image);
        EXPECT_EQ(layer.getDefaultNodata(), c.nodata) << c.image->getItkComponentType();
    }
}

TEST_F(NMImageLayerTest, AModelResultTakesItsGeometryAndATwoBandResultIsNotShown)
{
    NMImageLayer layer(win->getRenderWindow());
    QSignalSpy loaded(&layer, &NMLayer::layerLoaded);
    // The image has no file behind it. Its 100 x 50 pixels of size 1 are expected to cover x from
    // 0 to 100 and y from 0 to 50.
    layer.setNthInput(5, memoryImage<float>(otb::ImageIOBase::FLOAT, 100, 50, 2.5f));
    ASSERT_EQ(loaded.count(), 1);
    double bbox[6];
    layer.getBBox(bbox);
    EXPECT_EQ(std::vector<double>(bbox, bbox + 6), (std::vector<double>{0, 100, 0, 50, 0, 0}));
    // The origin is the centre of the upper-left pixel, half a pixel inside the box: x = 0 + 0.5
    // and y = 50 - 0.5 = 49.5. Rows run downwards, hence the spacing of -1 in y.
    EXPECT_EQ(std::vector<double>(layer.getOrigin(), layer.getOrigin() + 3), (std::vector<double>{0.5, 49.5, 0}));
    EXPECT_EQ(std::vector<double>(layer.getSignedSpacing(), layer.getSignedSpacing() + 3),
              (std::vector<double>{1, -1, 0}));
    EXPECT_TRUE(layer.getOutput(0).isNull());
    // -1 stands for full resolution, the only level an image in memory has here.
    EXPECT_EQ(layer.getOverviewIndex(), -1);

    using VImage = otb::VectorImage<float, 2>;
    auto img = VImage::New();
    VImage::RegionType region;
    region.SetSize({{8, 8}});
    img->SetRegions(region);
    // The number of components must be set before Allocate(), which sizes the buffer from it: 8 *
    // 8 pixels * 2 values.
    img->SetNumberOfComponentsPerPixel(2);
    img->Allocate();
    NMImageLayer two(win->getRenderWindow());
    QSignalSpy twoLoaded(&two, &NMLayer::layerLoaded);
    two.setImage(QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img, otb::ImageIOBase::FLOAT, 2, 2));
    EXPECT_EQ(twoLoaded.count(), 0);
    // Without a renderer the layer cannot put anything on the map, so a two-band result is turned
    // down before any display object exists.
    EXPECT_EQ(two.getRenderer(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// overview level and visible region

TEST_F(NMImageLayerTest, TheLevelFollowsTheScreenPixelAndOnlyTheVisibleRegionIsRead)
{
    const std::string file = path("big.tif");
    {
        // sparse: no block is written, GDAL reads zeros
        nmtest::DatasetPtr ds =
            nmtest::create(file, "GTiff", 10000, 10000, 1, GDT_Byte, {"TILED=YES", "SPARSE_OK=TRUE"});
        // North-up grid of one unit per pixel whose top edge lies at y = 10000, so row r starts at
        // y = 10000 - r. The dataset closes at the end of this block, which writes it out before
        // the overviews are added.
        double gt[6] = {0, 1, 0, 10000, 0, -1};
        ds->SetGeoTransform(gt);
    }
    // Levels 0, 1 and 2 get pixels of 2, 4 and 8 units and are 5000, 2500 and 1250 pixels wide.
    buildOverviews(file, {2, 4, 8});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getOverviewSizes().size(), 3u);

    const int* size = win->getBkgRenderer()->GetSize();
    // The level is the expected overview index, and levelPixel the size of that level's pixels in
    // world units.
    struct Case
    {
        double x, y, unitsPerPixel;
        int level;
        double levelPixel;
    };
    // At 10 units per screen pixel the coarsest level, with 8 units, is expected. At 1 unit it is
    // level 0 with pixels of 2 units, and only at 0.5 the full resolution. The last two views lie
    // above and below the middle, so counting rows from the wrong end would be noticed.
    for (const Case& c : {Case{5000, 5000, 10, 2, 8}, Case{5000, 5000, 1, 0, 2}, Case{5000, 5000, 0.5, -1, 1},
                          Case{3000, 7000, 1, 0, 2}, Case{3000, 2000, 1, 0, 2}})
    {
        view(c.x, c.y, c.unitsPerPixel);
        layer->mapExtentChanged();
        EXPECT_EQ(layer->getOverviewIndex(), c.level) << c.unitsPerPixel;
        const int* r = region(layer);
        const double levelSize = 10000 / c.levelPixel;
        // Screen size converted to pixels of the level, at most the whole level. For a map 800
        // pixels wide at 10 units per pixel on level 2 this is 800 * 10 / 8 = 1000 of 1250
        // columns.
        const double w = std::min(levelSize, size[0] * c.unitsPerPixel / c.levelPixel);
        const double h = std::min(levelSize, size[1] * c.unitsPerPixel / c.levelPixel);
        EXPECT_NEAR(r[1], w, 2) << c.x << "," << c.y << " @ " << c.unitsPerPixel;
        EXPECT_NEAR(r[3], h, 2) << c.x << "," << c.y << " @ " << c.unitsPerPixel;
        // the region starts at the view's upper-left corner (rows counted from the top)
        const double x0 = std::max(0.0, (c.x - size[0] * c.unitsPerPixel / 2) / c.levelPixel);
        // World y grows upwards and rows grow downwards, so the distance is taken from the top
        // edge at 10000. For the view at y = 2000, a map 600 pixels high and 1 unit per pixel this
        // is (10000 - 2000 - 300) / 2 = row 3850.
        const double y0 = std::max(0.0, (10000 - c.y - size[1] * c.unitsPerPixel / 2) / c.levelPixel);
        // Two pixels of tolerance leave room for rounding the region outwards or inwards.
        EXPECT_NEAR(r[0], x0, 2);
        EXPECT_NEAR(r[2], y0, 2);
    }

    // a render at the same view reads nothing new; a view off the image gets the coarsest level
    // and a region clamped into it
    view(-50000, -50000, 1);
    layer->mapExtentChanged();
    EXPECT_EQ(layer->getOverviewIndex(), 2);
    const int* r = region(layer);
    // The view lies to the lower left of the image, so one pixel of the nearest corner remains:
    // column 0 and row 1249, the last of 1250. The counts stay at 1, never 0, so that the pipeline
    // still has a valid extent to read.
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(r[2], 1249);
    EXPECT_EQ(r[3], 1);
    render();
    vtkImageData* img = layer->getVTKImage();
    ASSERT_NE(img, nullptr);
    // The clamped region has to reach the reader as well; a whole level would be 1250 * 1250
    // points.
    EXPECT_LE(img->GetNumberOfPoints(), 4);
}

TEST_F(NMImageLayerTest, ARenderWithoutMovementReadsNothing)
{
    const std::string file = path("still.tif");
    makeRaster(file, 200, 100, 1, GDT_Byte, [](int, int c, int) { return c % 7; }, 0, 100);
    buildOverviews(file, {2, 4});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    int reads = 0;
    auto counter = vtkSmartPointer<vtkCallbackCommand>::New();
    counter->SetClientData(&reads);
    // Counts the runs of the importer, since its StartEvent fires when it begins to execute. The
    // int travels through the client data because the callback is a plain function pointer.
    counter->SetCallback([](vtkObject*, unsigned long, void* reads, void*) { ++*static_cast<int*>(reads); });
    importer(layer)->AddObserver(vtkCommand::StartEvent, counter);

    view(100, 50, 0.05);
    render();
    // The first render of a new view has to read, so counting starts after it.
    reads = 0;
    vtkImageData* img = layer->getVTKImage();
    ASSERT_NE(img, nullptr);
    const vtkMTimeType before = img->GetMTime();
    render();
    render();
    EXPECT_EQ(reads, 0);
    // An unchanged modification time shows that the image was not touched in some way other than a
    // run of the importer.
    EXPECT_EQ(img->GetMTime(), before);

    // moving the view reads the newly visible region
    view(20, 50, 0.05);
    // The camera was moved by code and not by the mouse, so the layer is told explicitly to work
    // out its region anew.
    layer->mapExtentChanged();
    render();
    EXPECT_GE(reads, 1);
}

TEST_F(NMImageLayerTest, WorldToPixelOnTheImageAndBesideIt)
{
    const std::string file = path("small.tif");
    // Ten pixels of 2 units from x = 100 and y = 200 downwards: the image covers 100..120 by
    // 180..200.
    makeRaster(file, 10, 10, 1, GDT_Byte, [](int, int c, int) { return c; }, 100, 200, 2);
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    view(110, 190, 0.1);
    render();
    struct Case
    {
        double x, y;
        bool constrained;
        std::array<int, 3> pixel;
    };
    // x = 105 gives (105 - 100) / 2 = 2.5, so column 2, and y = 195 gives row 2. Beside the image
    // x = 99 gives -0.5, which has to round down to -1 and not towards 0. Unconstrained, the index
    // on the other axis is kept, as in (-1, 5); constrained, a point outside gives -1 throughout.
    for (const Case& c : {Case{105, 195, true, {2, 2, 0}}, Case{100.1, 199.9, true, {0, 0, 0}},
                          Case{119.9, 180.1, true, {9, 9, 0}}, Case{99, 190, false, {-1, 5, -1}},
                          Case{99, 190, true, {-1, -1, -1}}, Case{110, 201, false, {5, -1, -1}},
                          Case{110, 201, true, {-1, -1, -1}}})
    {
        double world[3] = {c.x, c.y, 0};
        // Starts from a value that no case expects, so an index that is left unset shows up.
        int pixel[3] = {-7, -7, -7};
        layer->world2pixel(world, pixel, true, c.constrained);
        EXPECT_EQ((std::array<int, 3>{pixel[0], pixel[1], pixel[2]}), c.pixel) << c.x << "," << c.y;
    }
    double os[3];
    layer->getSignedOverviewSpacing(-1, os);
    EXPECT_EQ(std::vector<double>(os, os + 3), (std::vector<double>{2, -2, 0}));
    // -1 is full resolution and gives the signed pixel size; -2 names no level and gives zeros.
    layer->getSignedOverviewSpacing(-2, os);
    EXPECT_EQ(std::vector<double>(os, os + 3), (std::vector<double>{0, 0, 0}));
    // The image has a single slice, so index 5 is out of range and the layer stays at slice 0.
    layer->setZSliceIndex(5);
    EXPECT_EQ(layer->getZSliceIndex(), 0);
}

// ---------------------------------------------------------------------------------------------
// attribute values as scalars, selection

TEST_F(NMImageLayerTest, TableValuesReplaceThePixelKeys)
{
    const std::string file = path("keys.img");
    // The pixel value is the number of the table record. The table has records 0 to 2, so key 2
    // finds the last record and key 7 finds none.
    const std::vector<double> keys = {2, 2, 7};
    makeRaster(file, 3, 1, 1, GDT_Byte, [&](int, int c, int) { return keys[c]; }, 0, 1, 1,
               {{"score", GFT_Real, {0.5, 1.5, 2.5}}, {"count", GFT_Integer, {10, 20, 30}}});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    EXPECT_EQ(layer->getNumTableRecords(), 3);
    layer->setLegendType(NMLayer::NM_LEGEND_RAMP);
    view(1.5, 0.5, 0.01);
    render();

    // A table column with the value expected for each of the three pixels and the VTK type its
    // values are stored in.
    struct Case
    {
        const char* field;
        std::vector<double> values;
        int vtkType;
    };
    // a key without record gets the legend's nodata value; each column's values are read on a
    // connection of their own that is gone again afterwards, and no longer in use when it goes
    static int sInUse = 0;
    // Qt takes a plain function here, so the lambda cannot capture and counts in a static
    // variable. Qt warns that a connection is "still in use" when it is removed while a query on
    // it is alive.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
        sInUse += msg.contains(QStringLiteral("still in use")) ? 1 : 0;
    });
    // The names are taken before the first column is read, so that a connection left behind makes
    // the lists differ at the end.
    const QStringList connections = QSqlDatabase::connectionNames();
    const double nodata = layer->getNodata();
    // The record for key 2 holds 2.5 and 30, and key 7 has to show the nodata value. "score" comes
    // a second time to check that switching back brings its own values and type, not those of
    // "count".
    for (const Case& c : {Case{"score", {2.5, 2.5, nodata}, VTK_DOUBLE}, Case{"count", {30, 30, nodata}, VTK_LONG_LONG},
                          Case{"score", {2.5, 2.5, nodata}, VTK_DOUBLE}})
    {
        layer->setLegendValueField(QString::fromLatin1(c.field));
        vtkImageData* img = layer->getVTKImage();
        ASSERT_NE(img, nullptr);
        layer->setScalars(img);
        vtkDataArray* arr = img->GetPointData()->GetScalars();
        ASSERT_NE(arr, nullptr);
        EXPECT_STREQ(arr->GetName(), c.field);
        EXPECT_EQ(arr->GetDataType(), c.vtkType);
        ASSERT_EQ(arr->GetNumberOfTuples(), 3);
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(arr->GetTuple1(i), c.values[i]) << c.field << " pixel " << i;
        }
    }
    // The former handler is put back before the results are checked, so that later messages are
    // printed again.
    qInstallMessageHandler(previous);
    EXPECT_EQ(sInUse, 0);
    EXPECT_EQ(QSqlDatabase::connectionNames(), connections);
    // a missing column maps no values: the keys are coloured again
    layer->setLegendValueField(QStringLiteral("nosuchcolumn"));
    vtkImageData* img = layer->getVTKImage();
    layer->setScalars(img);
    // Comparing pointers shows that the keys themselves, the first array of the image, are the
    // active scalars again and not another array with equal values.
    EXPECT_EQ(img->GetPointData()->GetScalars(), img->GetPointData()->GetArray(0));
}

TEST_F(NMImageLayerTest, TheOverlayFollowsTheSelectionAndTheBoxCoversThePixelEdges)
{
    const std::string file = path("classes.img");
    // Class 0 is the upper-left 2 x 2 block, class 1 the upper-right one and class 2 the two lower
    // rows. The box columns below give the same blocks as pixel indices, both ends included.
    auto cls = [](int, int c, int r) { return r < 2 ? (c < 2 ? 0 : 1) : 2; };
    makeRaster(file, 4, 4, 1, GDT_Byte, cls, 100, 200, 10,
               {{"minX", GFT_Integer, {0, 2, 0}},
                {"minY", GFT_Integer, {0, 0, 2}},
                {"maxX", GFT_Integer, {1, 3, 3}},
                {"maxY", GFT_Integer, {1, 1, 3}}});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    ASSERT_TRUE(layer->hasSelBox());
    EXPECT_EQ(overlay(layer)->GetVisibility(), 0);

    layer->selectCell(1, NMLayer::NM_SEL_NEW);
    EXPECT_EQ(overlay(layer)->GetVisibility(), 1);
    const double* box = layer->getSelectionBBox();
    // The record says columns 2..3 and rows 0..1, with pixels of 10 units from (100, 200). The box
    // runs to the outer pixel edges: 100 + 2 * 10 = 120 to 100 + 4 * 10 = 140, and 200 - 2 * 10 =
    // 180 to 200.
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{120, 140, 180, 200}));

    layer->selectCell(2, NMLayer::NM_SEL_ADD);
    // The pointer from the first call is read again, so this also relies on the layer updating its
    // box in place. With class 2 added the box is the union, which is the whole image.
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{100, 140, 160, 200}));

    // Clearing drops the whole selection: cell 0 was not selected, yet classes 1 and 2 have to go.
    layer->selectCell(0, NMLayer::NM_SEL_CLEAR);
    EXPECT_EQ(overlay(layer)->GetVisibility(), 0);
}

TEST_F(NMImageLayerTest, ALayersTableObjectGoesWithTheLayer)
{
    const std::string file = path("owned.img");
    makeRaster(file, 4, 4, 1, GDT_Byte, [](int, int c, int) { return c % 3; }, 0, 4, 1,
               {{"Value", GFT_Integer, {0, 1, 2}}});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getSqlTableView(), nullptr);
    // The title is kept as a copy, since the view is deleted together with the layer.
    const QString title = layer->getSqlTableView()->windowTitle();
    ASSERT_TRUE(win->getTableList().contains(title));

    // the layer deletes its table window; the table object must not outlive it, nor delete it again
    ASSERT_TRUE(remove(layer));
    EXPECT_FALSE(win->getTableList().contains(title));
    // The window keeps the table in two lists; a name left in either would refer to a deleted
    // object.
    EXPECT_FALSE(win->getTableDbNamesList().values().contains(title));
}

TEST_F(NMImageLayerTest, SavingTheTableClearsTheChangesOnlyWhenItWasWritten)
{
    const std::string file = path("rat.img");
    makeRaster(file, 4, 4, 1, GDT_Byte, [](int, int c, int) { return c % 3; }, 0, 4, 1,
               {{"Value", GFT_Integer, {0, 1, 2}}, {"Share", GFT_Real, {0.25, 0.5, 0.25}}});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    // The layer reports saving through its own logger, not through the window's.
    LogLines log(layer->findChild<NMLogger*>(QString(), Qt::FindDirectChildrenOnly));

    // Only the signal that something changed matters here, so empty indexes do. It sets the
    // changed flag, and writeDataSet() may clear that flag only after a successful write.
    layer->tableDataChanged(QModelIndex(), QModelIndex());
    ASSERT_TRUE(layer->hasChanged());
    layer->writeDataSet();
    EXPECT_FALSE(layer->hasChanged());
    EXPECT_FALSE(log.contains(QStringLiteral("Couldn't update the RAT")));
    {
        // Opens the file anew, so that the row count comes from disk and not from the layer's
        // table.
        nmtest::DatasetPtr ds = nmtest::open(file);
        const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        EXPECT_GE(rat->GetRowCount(), 3);
    }

    // a file that cannot grow (a full disk) by the table keeps the edits unsaved
    {
        // The limit equals the current size, so the table cannot make the file any larger. It
        // holds only within this block and does not hinder what the test does afterwards.
        nmtest::FileSizeLimit full(static_cast<rlim_t>(QFileInfo(QString::fromStdString(file)).size()));
        // Without the limit the write would succeed and the expectations below would fail for the
        // wrong reason.
        ASSERT_TRUE(full.isSet());
        layer->tableDataChanged(QModelIndex(), QModelIndex());
        layer->writeDataSet();
    }
    EXPECT_TRUE(layer->hasChanged());
    EXPECT_TRUE(log.contains(QStringLiteral("NMImageLayer: Couldn't update the RAT!")));
    EXPECT_TRUE(log.contains(QStringLiteral("Failed writing '%1': File too large").arg(QString::fromStdString(file))));

    // a file that has gone keeps the edits unsaved
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    layer->tableDataChanged(QModelIndex(), QModelIndex());
    layer->writeDataSet();
    EXPECT_TRUE(layer->hasChanged());
    EXPECT_TRUE(log.contains(QStringLiteral("NMImageLayer: Couldn't update the RAT!")));
}

// ---------------------------------------------------------------------------------------------
// render: classes and selection on screen

TEST_F(NMImageLayerTest, EachClassColoursItsShareOfTheScreenAndASelectedClassTheSelectionColour)
{
    const std::string file = path("shares.img");
    // class 0 the left half, class 1 the upper third of the right half, class 2 the rest
    makeRaster(file, 30, 30, 1, GDT_Byte, [](int, int c, int r) { return c < 15 ? 0 : (r < 10 ? 1 : 2); }, 0, 30,
               1, {{"Value", GFT_Integer, {0, 1, 2}}});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    mapUniqueValues(layer, QStringLiteral("Value"));
    // The legend picks its colours itself, so the test asks for them instead of assuming any. They
    // must differ from each other, or the shares could not be told apart.
    std::vector<std::array<int, 3>> colours = valueColours(layer, {0, 1, 2});
    ASSERT_EQ(colours.size(), 3u);
    ASSERT_NE(colours[0], colours[1]);
    ASSERT_NE(colours[1], colours[2]);
    ASSERT_NE(colours[0], colours[2]);
    // Flipping one bit per channel keeps each value within 0..255 and moves it by 128, 64 and 32
    // away from class 0, so the two cannot be confused. A red of 200, for example, becomes 72.
    const QColor sel(colours[0][0] ^ 0x80, colours[0][1] ^ 0x40, colours[0][2] ^ 0x20);
    colours.push_back({sel.red(), sel.green(), sel.blue()});
    // the image fills a band across the middle of the map
    const int* size = win->getBkgRenderer()->GetSize();
    // The map shows 40 units from bottom to top, so the image of 30 units is seen whole with
    // background around it, which colourShares() leaves out.
    view(15, 15, 40.0 / size[1]);

    std::vector<double> shares = colourShares(colours);
    // Of 900 pixels class 0 has 15 * 30 = 450, class 1 has 15 * 10 = 150 and class 2 has 15 * 20 =
    // 300, which gives 1/2, 1/6 and 1/3.
    EXPECT_NEAR(shares[0], 0.5, 0.02);
    EXPECT_NEAR(shares[1], 1.0 / 6, 0.02);
    EXPECT_NEAR(shares[2], 1.0 / 3, 0.02);
    EXPECT_NEAR(shares[3], 0, 0.001);

    layer->setSelectionColor(sel);
    layer->selectCell(2, NMLayer::NM_SEL_NEW);
    shares = colourShares(colours);
    // The overlay has to hide the class colour completely; a see-through one would give a mixed
    // colour that matches neither entry.
    EXPECT_NEAR(shares[2], 0, 0.001);
    EXPECT_NEAR(shares[3], 1.0 / 3, 0.02);
}

TEST_F(NMImageLayerTest, LegendsWithoutValuesDrawThePixelKeysAgainAfterAValueRamp)
{
    const std::string file = path("cls.img");
    // five classes of six columns each; the scores lie far outside the table's key range
    const std::vector<std::array<int, 3>> table = fiveColours();
    // Columns 0 to 5 hold key 0, columns 6 to 11 key 1 and so on, so each class covers 6 / 30 =
    // 0.2 of the image.
    makeRaster(file, 30, 30, 1, GDT_Byte, [](int, int c, int) { return c / 6; }, 0, 30, 1,
               withColours({{"Value", GFT_Integer, {0, 1, 2, 3, 4}},
                            {"score", GFT_Real, {1000, 2000, 3000, 4000, 5000}}},
                           table));
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    const int* size = win->getBkgRenderer()->GetSize();
    view(15, 15, 40.0 / size[1]);
    const auto expectFifths = [](const std::vector<double>& shares, const char* legend) {
        for (size_t c = 0; c < shares.size(); ++c)
        {
            EXPECT_NEAR(shares[c], 0.2, 0.02) << legend << ", class " << c;
        }
    };
    // The table's red, green, blue and alpha columns are enough for the layer to start with a
    // colour table legend, without any call from the test.
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_CLRTAB);
    expectFifths(colourShares(table), "colour table before the ramp");

    // "Map Value Range" over the scores, then every legend that maps no values
    const auto rampOverScores = [&] {
        // Puts the scores in place of the keys as scalars. The final assertion makes sure of that,
        // since otherwise the checks after the ramp would pass without testing the way back.
        layers()->mapColourRamp();
        layer->setLegendValueField(QStringLiteral("score"));
        render();
        ASSERT_STREQ(layer->getVTKImage()->GetPointData()->GetScalars()->GetName(), "score");
    };
    rampOverScores();

    layers()->mapColourTable();
    // If the scores were still the scalars, 1000 to 5000 would be looked up in a table for the
    // keys 0 to 4 and the classes would not get their own colours.
    expectFifths(colourShares(table), "colour table after the ramp");

    rampOverScores();
    mapUniqueValues(layer, QStringLiteral("Value"));
    std::vector<std::array<int, 3>> unique = valueColours(layer, {0, 1, 2, 3, 4});
    ASSERT_EQ(unique.size(), 5u);
    expectFifths(colourShares(unique), "unique values after the ramp");

    // the selection overlay colours the selected keys
    const QColor sel(1, 254, 127);
    layer->setSelectionColor(sel);
    layer->selectCell(2, NMLayer::NM_SEL_NEW);
    unique.push_back({sel.red(), sel.green(), sel.blue()});
    const std::vector<double> shares = colourShares(unique);
    // The selection takes the place of class 2, so the matched total stays the same and the new
    // colour gets that class's fifth.
    EXPECT_NEAR(shares[5], 0.2, 0.02);
    EXPECT_NEAR(shares[2], 0, 0.001);
}

TEST_F(NMImageLayerTest, OnlyComputedStatisticsBecomeTheBoundsOfAValueRange)
{
    const std::string file = path("ranged.img");
    makeRaster(file, 30, 30, 1, GDT_Byte, [](int, int c, int) { return c / 6; }, 0, 30, 1,
               {{"score", GFT_Real, {0, 1, 2, 3, 4}},
                {"depth", GFT_Real, {-9999, 10, 20, 30, 40}},
                {"name", GFT_String, {}, {"water", "forest", "crop", "urban", "rock"}}});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    const int* size = win->getBkgRenderer()->GetSize();
    view(15, 15, 40.0 / size[1]);
    layers()->mapColourRamp();
    layer->setLegendValueField(QStringLiteral("score"));
    ASSERT_EQ(layer->getLower(), 0);
    // The bounds are the lowest and highest score. As each score equals its key, the colours
    // collected next are also those the keys get over the range 0..4.
    ASSERT_EQ(layer->getUpper(), 4);
    std::vector<std::array<int, 3>> colours = valueColours(layer, {0, 1, 2, 3, 4});
    ASSERT_EQ(colours.size(), 5u);
    double above[4] = {0, 0, 0, 0};
    // Legend row 1 holds the colour for values above the upper bound. It becomes the sixth entry,
    // to show later that no pixel falls there.
    ASSERT_TRUE(layer->getLegendColour(1, above));
    colours.push_back({int(std::lround(255 * above[0])), int(std::lround(255 * above[1])),
                       int(std::lround(255 * above[2]))});

    // a text column has no statistics: the ramp keeps its range and colours the keys over it
    layer->setLegendValueField(QStringLiteral("name"));
    // The range found for "score" has to survive. Failed statistics taken as numbers would move
    // the bounds and recolour the map.
    EXPECT_EQ(layer->getLower(), 0);
    EXPECT_EQ(layer->getUpper(), 4);
    const std::vector<double> shares = colourShares(colours);
    for (size_t k = 0; k < 5; ++k)
    {
        EXPECT_NEAR(shares[k], 0.2, 0.02) << "key " << k;
    }
    EXPECT_NEAR(shares[5], 0, 0.001) << "the colour above the upper bound";

    // a real column whose lowest value is -9999 takes it as its lower bound
    layer->setLegendValueField(QStringLiteral("depth"));
    // Here -9999 is a real value of the column, so it must not be taken for a sign that no
    // statistics exist.
    EXPECT_EQ(layer->getLower(), -9999);
    EXPECT_EQ(layer->getUpper(), 40);
}

TEST_F(NMImageLayerTest, AColourTableNamesAndColoursEveryRecordWhileTheTableShowsTheSelectedOnly)
{
    const std::string file = path("landuse.img");
    const std::vector<std::array<int, 3>> table = fiveColours();
    const QStringList classes = {"bare", "water", "forest", "crop", "urban"};
    makeRaster(file, 30, 30, 1, GDT_Byte, [](int, int c, int) { return c / 6; }, 0, 30, 1,
               withColours({{"Value", GFT_Integer, {0, 1, 2, 3, 4}},
                            {"class", GFT_String, {}, {"bare", "water", "forest", "crop", "urban"}}},
                           table));
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_CLRTAB);
    layer->setLegendDescrField(QStringLiteral("class"));
    const int* size = win->getBkgRenderer()->GetSize();
    view(15, 15, 40.0 / size[1]);

    // the legend rows as the legend tree shows them: their names and the centres of their swatches
    const QModelIndex layerRow = layers()->model()->index(0, 0);
    const auto rows = [&] {
        std::vector<std::string> shown;
        // Row 1 is the "other" entry, checked separately below; the classes follow from row 2 on.
        // The colour is taken at (16, 16) of a 32 x 32 pixmap, away from any border.
        for (int row = 2; row < layers()->model()->rowCount(layerRow); ++row)
        {
            const QModelIndex entry = layers()->model()->index(row, 0, layerRow);
            const QColor swatch =
                entry.data(Qt::DecorationRole).value<QIcon>().pixmap(32, 32).toImage().pixelColor(16, 16);
            shown.push_back(QStringLiteral("%1 (%2, %3, %4)")
                                .arg(entry.data(Qt::DisplayRole).toString())
                                .arg(swatch.red())
                                .arg(swatch.green())
                                .arg(swatch.blue())
                                .toStdString());
        }
        return shown;
    };
    std::vector<std::string> expected;
    for (int r = 0; r < classes.size(); ++r)
    {
        expected.push_back(QStringLiteral("%1 (%2, %3, %4)")
                               .arg(classes[r])
                               .arg(table[r][0])
                               .arg(table[r][1])
                               .arg(table[r][2])
                               .toStdString());
    }
    EXPECT_EQ(layers()->model()->index(1, 0, layerRow).data().toString(), QStringLiteral("other"));
    EXPECT_EQ(rows(), expected);

    // water and crop picked on the map, and the table window shows the selected records only
    layer->selectCell(1, NMLayer::NM_SEL_NEW);
    layer->selectCell(3, NMLayer::NM_SEL_ADD);
    NMSqlTableView* tableView = layer->getSqlTableView();
    ASSERT_NE(tableView, nullptr);
    QCheckBox* only = nullptr;
    // The check box is found by the label the user sees, so a changed label ends the test at the
    // assertion below.
    for (QCheckBox* box : tableView->findChildren<QCheckBox*>())
    {
        only = box->text() == QLatin1String("Selected Records Only") ? box : only;
    }
    ASSERT_NE(only, nullptr);
    // Code can tick a disabled box where a user could not, so this is checked first.
    ASSERT_TRUE(only->isEnabled());
    only->setChecked(true);
    // Proves that the filter works: two of five records are left in the view's model. The legend
    // rows read next must still list all five.
    ASSERT_EQ(tableView->getModel()->rowCount(), 2);

    EXPECT_EQ(rows(), expected);
    // mapped again meanwhile, every class keeps its colour on the map
    layer->updateMapping();
    EXPECT_EQ(rows(), expected);
    // The overlay would cover classes 1 and 3, and their colours would be missing from the shares.
    layer->selectCell(0, NMLayer::NM_SEL_CLEAR);
    const std::vector<double> shares = colourShares(table);
    for (size_t c = 0; c < shares.size(); ++c)
    {
        EXPECT_NEAR(shares[c], 0.2, 0.02) << classes[int(c)].toStdString();
    }
}

// legend files

TEST_F(NMImageLayerTest, ALegendFileColoursTheListedValuesAndTheOthersItsFirstRow)
{
    // the source layer's classes 0, 1, 2 each cover a column
    const std::string first = path("legend_source.img");
    makeRaster(first, 3, 1, 1, GDT_Byte, [](int, int c, int) { return c; }, 0, 1, 1, {{"Value", GFT_Integer, {0, 1, 2}}});
    NMImageLayer* source = load(first);
    ASSERT_NE(source, nullptr);
    ASSERT_NE(source->getTable(), nullptr);
    mapUniqueValues(source, QStringLiteral("Value"));
    const std::vector<std::array<int, 3>> sourceColours = valueColours(source, {0, 1, 2});
    ASSERT_EQ(sourceColours.size(), 3u);
    const QString saved = QString::fromStdString(path("source_legend.csv"));
    // The legend is saved only after its colours have been noted, so the file can be compared with
    // what the source layer showed.
    source->saveLegend(saved);

    // records 0 ... 3 of the target hold the values 2, 7, 0, 1 (7 is not in the file); colours are
    // asked for by value, so the lists below run in record order
    const std::string second = path("legend_target.img");
    makeRaster(second, 4, 1, 1, GDT_Byte, [](int, int c, int) { return c; }, 10, 1, 1,
               {{"Value", GFT_Integer, {2, 7, 0, 1}}});
    NMImageLayer* target = load(second);
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target->getTable(), nullptr);
    mapUniqueValues(target, QStringLiteral("Value"));

    // the saved file's first data row is its white default; the values are read on a connection
    // that is gone again afterwards
    const auto connections = [] {
        // Sorted, so that the order of the names does not matter, and joined to one string that
        // GoogleTest prints readably when the comparison fails.
        QStringList names = QSqlDatabase::connectionNames();
        names.sort();
        return names.join(QLatin1Char(' ')).toStdString();
    };
    const std::string before = connections();
    target->loadLegend(saved);
    EXPECT_EQ(connections(), before);
    const std::array<int, 3> white = {255, 255, 255};
    // Colours belong to values, not to record numbers: record 0 holds value 2 and gets the
    // source's third colour. Value 7 is missing from the file and gets the default.
    EXPECT_EQ(valueColours(target, {2, 7, 0, 1}),
              (std::vector<std::array<int, 3>>{sourceColours[2], white, sourceColours[0], sourceColours[1]}));

    // tab separated, no alpha column, and the later of two rows for one category counts
    const QString handMade = QString::fromStdString(path("hand_legend.txt"));
    QFile file(handMade);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    // The first row is the default whatever it is called, so "none" serves the values 7 and 0,
    // which have no row. Value 2 has two rows, and blue replaces the earlier red.
    file.write("Category\tred\tgreen\tblue\n"
               "none\t10\t20\t30\n"
               "2\t200\t0\t0\n"
               "1\t0\t200\t0\n"
               "2\t0\t0\t200\n");
    // Closing flushes the text to disk before loadLegend() opens the file.
    file.close();
    target->loadLegend(handMade);
    const std::vector<std::array<int, 3>> expected = {{0, 0, 200}, {10, 20, 30}, {10, 20, 30}, {0, 200, 0}};
    EXPECT_EQ(valueColours(target, {2, 7, 0, 1}), expected);
    double rgba[4] = {0, 0, 0, 0};
    double* p = rgba;
    ASSERT_TRUE(target->getValueColour(2, p));
    // Without an alpha column the colours count as opaque.
    EXPECT_DOUBLE_EQ(rgba[3], 1.0);

    // the file stays applied when the same legend is mapped again
    target->updateMapping();
    // updateMapping() rebuilds the legend; doing so must not bring back the colours the layer had
    // chosen itself.
    EXPECT_EQ(valueColours(target, {2, 7, 0, 1}), expected);
}

// ---------------------------------------------------------------------------------------------
// RGB composites and statistics

TEST_F(NMImageLayerTest, ByteCompositesAreDrawnAsTheyAreAndWiderBandsStretched)
{
    // The scale multiplies the pixel values, and stretched tells whether the layer should compute
    // a colour array of its own.
    struct Case
    {
        const char* file;
        GDALDataType type;
        double scale;
        bool stretched;
    };
    for (const Case& c : {Case{"rgb8.tif", GDT_Byte, 1, false}, Case{"rgb16.tif", GDT_UInt16, 100, true}})
    {
        // Band b of the 16-bit image runs from 100 * b to 100 * (b + 7), so the bands cover
        // 0..700, 100..800 and 200..900.
        makeRaster(path(c.file), 8, 8, 3, c.type, [&](int b, int col, int) { return (col + b) * c.scale; });
        NMImageLayer* layer = load(path(c.file));
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(layer->getNumBands(), 3u);
        view(4, 4, 0.05);
        render();
        layer->mapRGBImage();
        EXPECT_TRUE(layer->isRGBLegend());
        render();
        vtkImageData* img = layer->getVTKImage();
        vtkDataArray* rgb = img->GetPointData()->GetArray("RGBColours");
        // Byte bands can be drawn directly, so the additional array should exist for the wider
        // type only.
        EXPECT_EQ(rgb != nullptr, c.stretched) << c.file;
        if (rgb != nullptr)
        {
            double range[2];
            for (int b = 0; b < 3; ++b)
            {
                rgb->GetRange(range, b);
                // Each band is stretched over its own range. With one range for the three, the
                // lowest value of band 2 would come out above 0.
                EXPECT_EQ(range[0], 0) << b;
                EXPECT_EQ(range[1], 255) << b;
            }
        }
    }
}

TEST_F(NMImageLayerTest, AnIntegerImageWithoutATableRampsOverItsValues)
{
    const std::string file = path("classes.tif");
    // 5 the left half, 7 the upper third of the right half, 9 the rest
    makeRaster(file, 30, 30, 1, GDT_Byte, [](int, int c, int r) { return c < 15 ? 5 : (r < 10 ? 7 : 9); }, 0, 30);
    const int* size = win->getBkgRenderer()->GetSize();
    view(15, 15, 40.0 / size[1]);
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->getTable(), nullptr);
    // Without a table there is no column to name, so the legend refers to the pixel values
    // themselves and takes its bounds, 5 and 9, from them.
    EXPECT_EQ(layer->getLegendValueField(), QStringLiteral("Pixel Values"));
    EXPECT_EQ(layer->getLower(), 5);
    EXPECT_EQ(layer->getUpper(), 9);

    std::vector<std::array<int, 3>> colours = valueColours(layer, {5, 7, 9});
    ASSERT_EQ(colours.size(), 3u);
    ASSERT_NE(colours[0], colours[1]);
    ASSERT_NE(colours[1], colours[2]);
    ASSERT_NE(colours[0], colours[2]);
    const std::vector<double> shares = colourShares(colours);
    EXPECT_NEAR(shares[0], 0.5, 0.02);
    EXPECT_NEAR(shares[1], 1.0 / 6, 0.02);
    EXPECT_NEAR(shares[2], 1.0 / 3, 0.02);
}

TEST_F(NMImageLayerTest, WholeImageStatisticsAreComputedOnce)
{
    const std::string file = path("stats.tif");
    // The values are 0 to 199, each occurring once.
    makeRaster(file, 20, 10, 1, GDT_Float32, [](int, int c, int r) { return c + 20 * r; });
    buildOverviews(file, {2});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    const std::vector<double> first = layer->getWholeImageStatistics();
    ASSERT_EQ(first.size(), 7u);
    // With the file gone, the second call cannot open it again for a new computation; equal
    // numbers have to come from what the layer kept.
    ASSERT_TRUE(QFile::remove(QString::fromStdString(file)));
    const std::vector<double> second = layer->getWholeImageStatistics();
    EXPECT_EQ(second, first);
}

// ---------------------------------------------------------------------------------------------
// saving

class NMImageLayerSave : public NMImageLayerTest
{
protected:
    // Each pixel holds column * 1000 + row, which is unique for 800 rows and still exact in a
    // 32-bit float, so a shifted or resampled copy gives different pixels. Pixels are 2 units
    // wide, starting at (1000, 5000).
    void makeSource()
    {
        // large enough for one overview level of the writer's own (down to 256 pixels)
        makeRaster(source(), 1200, 800, 1, GDT_Float32, [](int, int c, int r) { return c * 1000.0 + r; }, 1000, 5000,
                   2, {{"Value", GFT_Integer, {0, 1, 2}}, {"Name", GFT_String, {0, 0, 0}}});
        // Adds level 0 with 600 x 400 pixels, the one the overview test saves from.
        buildOverviews(source(), {2});
    }
    std::string source() const { return path("src.img"); }

    /*! Saves the layer with the shown level and region; GDAL's grid of what was written. */
    void expectSavedLike(int level, std::array<int, 6> reg, int xoff, int yoff, int w, int h)
    {
        NMImageLayer* layer = load(source());
        ASSERT_NE(layer, nullptr);
        // Placed between loading and saving with no render in between, as that could replace the
        // level and region by those of the view.
        setShown(layer, level, reg);
        dialogs->fileAnswer = QString::fromStdString(path("out.tif"));
        save(true);
        // GDAL cuts the reference from the source at full resolution. The window is therefore
        // given in source pixels, even when the layer shows an overview.
        nmtest::run("gdal_translate -q -srcwin " + std::to_string(xoff) + " " + std::to_string(yoff) + " " +
                    std::to_string(w) + " " + std::to_string(h) + " '" + source() + "' '" + path("ref.tif") + "'");
        nmtest::DatasetPtr out = nmtest::open(path("out.tif"));
        nmtest::DatasetPtr ref = nmtest::open(path("ref.tif"));
        ASSERT_NE(out, nullptr);
        ASSERT_NE(ref, nullptr);
        EXPECT_EQ(out->GetRasterXSize(), w);
        EXPECT_EQ(out->GetRasterYSize(), h);
        EXPECT_EQ(nmtest::pixels(out.get(), 1), nmtest::pixels(ref.get(), 1));
        double gto[6];
        double gtr[6];
        out->GetGeoTransform(gto);
        ref->GetGeoTransform(gtr);
        // The corner has to move with the window. For an offset of 100 columns and 50 rows it is x
        // = 1000 + 200 = 1200 and y = 5000 - 100 = 4900.
        EXPECT_EQ(std::vector<double>(gto, gto + 6), std::vector<double>(gtr, gtr + 6));
    }
};

TEST_F(NMImageLayerSave, TheVisibleRegionAtFullResolution)
{
    makeSource();
    // The region lists start and size per axis, the window both starts and then both sizes, so
    // 100, 200, 50, 150 becomes 100, 50, 200, 150.
    expectSavedLike(-1, {100, 200, 50, 150, 0, 0}, 100, 50, 200, 150);
}

TEST_F(NMImageLayerSave, TheVisibleRegionOfAnOverviewCoversTheSameGround)
{
    makeSource();
    // One pixel of level 0 covers 2 x 2 source pixels, so starts and sizes double: column 10
    // becomes 20, row 5 becomes 10, and 100 x 80 becomes 200 x 160. The saved file holds source
    // pixels, not those of the overview.
    expectSavedLike(0, {10, 100, 5, 80, 0, 0}, 20, 10, 200, 160);
}

TEST_F(NMImageLayerSave, AWholeLayerCopyKeepsPixelsOverviewsAndTable)
{
    makeSource();
    NMImageLayer* layer = load(source());
    ASSERT_NE(layer, nullptr);
    // ERDAS Imagine keeps the table in the file, GeoTIFF in an auxiliary file beside it
    const struct
    {
        // The file name for the copy, whose extension selects the format, and whether an auxiliary
        // file is expected beside it.
        const char* copy;
        bool auxiliary;
    } copies[] = {{"copy.img", false}, {"copy.tif", true}};
    for (const auto& [copy, auxiliary] : copies)
    {
        SCOPED_TRACE(copy);
        dialogs->fileAnswer = QString::fromStdString(path(copy));
        save(false);
        EXPECT_EQ(QFile::exists(QString::fromStdString(path(copy) + ".aux.xml")), auxiliary);
        // The dialog should propose the source's file name in the home folder, not in the folder
        // the source was read from.
        EXPECT_EQ(dialogs->fileRequests.last().dir, QDir::homePath() + QStringLiteral("/src.img"));
        // Lets GDAL read the auxiliary file, which holds the GeoTIFF's table. It is set after
        // saving, so the program writes under its own settings, and it ends with each pass of the
        // loop.
        CPLConfigOptionSetter auxiliaryFiles("GDAL_PAM_ENABLED", "YES", false);
        nmtest::DatasetPtr out = nmtest::open(path(copy));
        nmtest::DatasetPtr src = nmtest::open(source());
        ASSERT_NE(out, nullptr);
        // Checksums over the full 1200 x 800 pixels compare the bands without holding both in
        // memory.
        EXPECT_EQ(GDALChecksumImage(GDALRasterBand::ToHandle(out->GetRasterBand(1)), 0, 0, 1200, 800),
                  GDALChecksumImage(GDALRasterBand::ToHandle(src->GetRasterBand(1)), 0, 0, 1200, 800));
        EXPECT_GE(out->GetRasterBand(1)->GetOverviewCount(), 1);
        const GDALRasterAttributeTable* rat = out->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        EXPECT_EQ(rat->GetRowCount(), 3);
    }
    // the program's own reading and writing leaves no auxiliary file beside the source
    EXPECT_FALSE(QFile::exists(QString::fromStdString(source() + ".aux.xml")));
}

TEST_F(NMImageLayerSave, AGeoTiffSavedWithItsTableOpensAgainWithIt)
{
    makeSource();
    NMImageLayer* layer = load(source());
    ASSERT_NE(layer, nullptr);
    dialogs->fileAnswer = QString::fromStdString(path("copy.tif"));
    save(false);
    // Checked first, so that a table missing below points to the reading and not to the writing.
    ASSERT_TRUE(QFile::exists(QString::fromStdString(path("copy.tif.aux.xml"))));

    // the table GeoTIFF keeps beside the image is the layer's table again, as the user sees it
    NMImageLayer* copy = load(path("copy.tif"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getTable(), nullptr);
    EXPECT_EQ(copy->getNumTableRecords(), 3);
    QAbstractItemModel* table = copy->getTable();
    QStringList columns;
    for (int c = 0; c < table->columnCount(); ++c)
    {
        // The column names are read through the model's headers, which is where a table view gets
        // them from.
        columns << table->headerData(c, Qt::Horizontal).toString();
    }
    EXPECT_TRUE(columns.contains(QStringLiteral("Value"))) << columns.join(' ').toStdString();
    EXPECT_TRUE(columns.contains(QStringLiteral("Name"))) << columns.join(' ').toStdString();
    EXPECT_EQ(table->rowCount(), 3);

    // reading a GeoTIFF without a table leaves no auxiliary file beside it
    makeRaster(path("plain.tif"), 600, 400, 1, GDT_Byte, [](int, int c, int) { return c % 3; });
    // The layer is rendered as well, because reading pixels or statistics for display could also
    // leave such a file.
    ASSERT_NE(load(path("plain.tif")), nullptr);
    render();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path("plain.tif.aux.xml"))));
}

TEST_F(NMImageLayerSave, AFolderNamedLikeNetCDFIsReadAgainAtFullResolution)
{
    // ".nc" inside a folder name marks no NetCDF variable: the file itself is copied, not the
    // overview level the map shows
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("d.ncache"))));
    // The path contains ".nc" in the middle, so a search for that text anywhere in the name would
    // take this GeoTIFF for a NetCDF file.
    const std::string file = path("d.ncache/a.tif");
    makeRaster(file, 600, 600, 1, GDT_Byte, [](int, int c, int) { return c % 3; });
    buildOverviews(file, {2});
    NMImageLayer* layer = load(file);
    ASSERT_NE(layer, nullptr);
    view(300, 300, 2);
    render();
    // Makes sure the map shows the 300 x 300 overview. At full resolution a copy of the shown
    // level would have the right size too, and the test would prove nothing.
    ASSERT_EQ(layer->getOverviewIndex(), 0);
    dialogs->fileAnswer = QString::fromStdString(path("copy.tif"));
    save(false);
    nmtest::DatasetPtr out = nmtest::open(path("copy.tif"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetRasterXSize(), 600);
    EXPECT_EQ(out->GetRasterYSize(), 600);
}
