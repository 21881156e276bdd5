/*
 * Checks a vector layer from its poly data to the renderer, the attribute table and the file.
 * Setting a data set decides the kind of feature from its cells, builds the actors for features
 * and outlines, and offers the cell data as a table model. Selecting rows of that model makes a
 * separate set of outlines with its own actor and colour table. Edits through the model land in
 * the cell data itself and mark the layer as changed until it is written back. The tests therefore
 * set the data first and then compare what the layer reports with the VTK objects behind it.
 */
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "vtkActor.h"
#include "vtkCellData.h"
#include "vtkLookupTable.h"
#include "vtkNew.h"
#include "vtkPolyDataMapper.h"
#include "vtkPolyDataReader.h"
#include "vtkPropCollection.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkXMLPolyDataReader.h"

#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMTableView.h"
#include "NMVectorLayer.h"
#include "NMVectorTestSupport.h"

using nmvectortest::squares;

namespace
{
/** A vector layer whose selection recolouring, asked for by the layer list, the cases call. */
class NMRecolourableLayer : public NMVectorLayer
{
public:
    using NMVectorLayer::NMVectorLayer;
    using NMVectorLayer::updateSelectionColor;
};

// The layer starts without data; each test sets the squares it needs, as the number of cells and
// holes differs from case to case.
class NMVectorLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the layer is built on the window, so the tests run without showing a render
        // window.
        mRenWin->SetOffScreenRendering(1);
        mLayer = std::make_unique<NMRecolourableLayer>(mRenWin);
    }

    /** The index of \a prop among the renderer's props, or -1. */
    int propIndex(vtkProp* prop) const
    {
        // The place in this collection stands for the drawing order: a prop with a higher index
        // was added later and is drawn after the others.
        vtkPropCollection* props = mLayer->getRenderer()->GetViewProps();
        for (int i = 0; i < props->GetNumberOfItems(); ++i)
        {
            if (props->GetItemAsObject(i) == prop)
            {
                return i;
            }
        }
        return -1;
    }

    // Declared before the layer, which is built on it, so that the layer is destroyed first.
    vtkNew<vtkRenderWindow> mRenWin;
    std::unique_ptr<NMRecolourableLayer> mLayer;
};

TEST_F(NMVectorLayerTest, FeatureKindDecidesOutlines)
{
    auto polys = squares(3);
    mLayer->setDataSet(polys);
    EXPECT_EQ(mLayer->getFeatureType(), NMVectorLayer::NM_POLYGON_FEAT);
    EXPECT_EQ(mLayer->getLayerType(), NMLayer::NM_VECTOR_LAYER);
    ASSERT_NE(mLayer->getContourActor(), nullptr);
    // The outlines come after the features so that the fill does not cover them. Together with the
    // next check this also proves that both actors are in the renderer, as a missing one would
    // give -1.
    EXPECT_GT(propIndex(mLayer->getContourActor()), propIndex(mLayer->getActor()));
    EXPECT_GE(propIndex(mLayer->getActor()), 0);
    // One line for each polygon, and below one colour entry for each line, so outlines can be
    // coloured one by one.
    EXPECT_EQ(mLayer->getContour()->GetNumberOfLines(), 3);
    auto* lut = vtkLookupTable::SafeDownCast(mLayer->getContourMapper()->GetLookupTable());
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->GetNumberOfTableValues(), 3);
    // The largest x: the third square starts at 4 and ends at 5.
    EXPECT_EQ(mLayer->getBBox()[1], 5.0);

    // vertex cells: a point layer without outlines
    auto points = vtkSmartPointer<vtkPolyData>::New();
    // The points are those of the polygon layer, so only the cells can make the difference in
    // kind.
    points->SetPoints(polys->GetPoints());
    vtkNew<vtkCellArray> verts;
    for (vtkIdType id = 0; id < 4; ++id)
    {
        // One cell for each point: the count is 1 and the address of id serves as an array of one
        // id.
        verts->InsertNextCell(1, &id);
    }
    points->SetVerts(verts);
    NMVectorLayer pointLayer(mRenWin);
    pointLayer.setDataSet(points);
    EXPECT_EQ(pointLayer.getFeatureType(), NMVectorLayer::NM_POINT_FEAT);
    EXPECT_EQ(pointLayer.getContourActor(), nullptr);

    NMVectorLayer empty(mRenWin);
    // Poly data without any cells is accepted, and its kind stays unknown.
    empty.setDataSet(vtkSmartPointer<vtkPolyData>::New());
    EXPECT_EQ(empty.getFeatureType(), NMVectorLayer::NM_UNKNOWN_FEATURE);
}

// What is drawn depends on the layer's own visibility and on separate switches for features and
// outlines. An actor shows only when the layer is visible and its switch is on, and the switches
// keep their state while the layer is hidden.
TEST_F(NMVectorLayerTest, VisibilityOfFeaturesAndOutlines)
{
    int vis = 0;
    QObject::connect(mLayer.get(), &NMLayer::visibilityChanged, [&vis] { ++vis; });
    // Without data there is nothing to show: no signal is sent, and the request is not remembered,
    // as the actor is still hidden once data is set.
    mLayer->setVisible(true);
    EXPECT_EQ(vis, 0);

    mLayer->setDataSet(squares(2));
    EXPECT_FALSE(mLayer->getActor()->GetVisibility());
    // the legend's colouring reports its own changes
    vis = 0;
    mLayer->setFeaturesVisible(false);
    EXPECT_TRUE(mLayer->getIsContoursOnlyOn());
    mLayer->setVisible(true);
    // One signal for the two calls together, although features and outlines are separate actors.
    EXPECT_EQ(vis, 1);
    EXPECT_FALSE(mLayer->getActor()->GetVisibility());
    EXPECT_TRUE(mLayer->getContourActor()->GetVisibility());

    mLayer->setFeaturesVisible(true);
    EXPECT_TRUE(mLayer->getActor()->GetVisibility());
    mLayer->setContoursVisible(false);
    EXPECT_FALSE(mLayer->getContourActor()->GetVisibility());
    mLayer->setVisible(false);
    EXPECT_FALSE(mLayer->getActor()->GetVisibility());
    // Switching the outlines on in a hidden layer must not bring them onto the map.
    mLayer->setContoursVisible(true);
    EXPECT_FALSE(mLayer->getContourActor()->GetVisibility());
}

TEST_F(NMVectorLayerTest, ContourColourSetsEveryOutline)
{
    mLayer->setDataSet(squares(3));
    mLayer->setContourColour(QColor(0, 0, 255));
    // An invalid colour is ignored, so the blue set just before has to remain.
    mLayer->setContourColour(QColor());
    EXPECT_EQ(mLayer->getContourColour(), QColor(0, 0, 255));
    auto* lut = vtkLookupTable::SafeDownCast(mLayer->getContourMapper()->GetLookupTable());
    for (vtkIdType i = 0; i < 3; ++i)
    {
        // Table colours run from 0 to 1: the blue of 255 becomes exactly 1.0, which allows the
        // comparison without a tolerance.
        double rgba[4];
        lut->GetTableValue(i, rgba);
        EXPECT_EQ(rgba[2], 1.0);
        EXPECT_EQ(rgba[0], 0.0);
    }
}

TEST_F(NMVectorLayerTest, SelectionIsDrawnAsOutlinesOfTheSelectedRows)
{
    mLayer->setDataSet(squares(12));
    QAbstractItemModel* model = mLayer->getTable();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->rowCount(), 12);
    int selChanged = 0;
    QObject::connect(mLayer.get(), &NMLayer::layerSelectionChanged, [&selChanged] { ++selChanged; });

    mLayer->setSelectionColor(QColor(255, 255, 0));
    QItemSelection sel;
    // Both ends of a range are included: rows 3 to 5 and row 9 make four selected rows in two
    // separate blocks.
    sel.select(model->index(3, 0), model->index(5, 0));
    sel.select(model->index(9, 0), model->index(9, 0));
    mLayer->setSelection(sel);
    EXPECT_GE(selChanged, 1);

    vtkPolyData* drawn = mLayer->getCellSelection();
    ASSERT_NE(drawn, nullptr);
    ASSERT_EQ(drawn->GetNumberOfLines(), 4);
    // square k starts at x = 2k: the outlines are those of cells 3, 4, 5 and 9
    auto* scalars = vtkLongArray::SafeDownCast(drawn->GetCellData()->GetScalars());
    ASSERT_NE(scalars, nullptr);
    vtkNew<vtkIdList> pts;
    QList<double> firstX;
    for (vtkIdType k = 0; k < 4; ++k)
    {
        drawn->GetCellPoints(k, pts);
        EXPECT_EQ(pts->GetNumberOfIds(), 5);
        double p[3];
        drawn->GetPoint(pts->GetId(0), p);
        firstX << p[0];
        // The scalars number the drawn outlines from 0 to 3, not the source cells, because each
        // one is the index of that outline's entry in the colour table of four.
        EXPECT_EQ(scalars->GetValue(k), k);
    }
    // Sorted because the order in which the outlines are drawn does not matter, only which cells
    // they belong to: 2 x 3, 2 x 4, 2 x 5 and 2 x 9.
    std::sort(firstX.begin(), firstX.end());
    EXPECT_EQ(firstX, (QList<double>{6, 8, 10, 18}));
    auto* lut = vtkLookupTable::SafeDownCast(mLayer->getSelectionMapper()->GetLookupTable());
    ASSERT_EQ(lut->GetNumberOfTableValues(), 4);
    double rgba[4];
    lut->GetTableValue(3, rgba);
    EXPECT_EQ(rgba[0], 1.0);
    EXPECT_EQ(rgba[1], 1.0);
    EXPECT_EQ(rgba[2], 0.0);

    mLayer->setSelectionColor(QColor(0, 0, 255));
    // The new colour has to be written into the existing table, since the loop goes on reading
    // through the pointer fetched before the change.
    mLayer->updateSelectionColor();
    for (vtkIdType k = 0; k < 4; ++k)
    {
        lut->GetTableValue(k, rgba);
        EXPECT_EQ(rgba[0], 0.0);
        EXPECT_EQ(rgba[2], 1.0);
    }

    // an empty selection still replaces the drawn one
    vtkActor* before = mLayer->getSelectionActor();
    mLayer->setSelection(QItemSelection());
    EXPECT_NE(mLayer->getSelectionActor(), before);
    EXPECT_EQ(mLayer->getCellSelection()->GetNumberOfLines(), 0);
    // The replaced actor must also leave the renderer, or old outlines would stay on the map and
    // pile up with each selection.
    EXPECT_EQ(propIndex(before), -1);
}

TEST_F(NMVectorLayerTest, TableWindowHidesHoleRowsAndHelperColumns)
{
    // cells 0 1 2 3 4 5: every third a hole
    mLayer->setObjectName(QStringLiteral("parcels"));
    // Of the six cells two are holes. The feature count still includes them, while the table
    // window shows only the other four rows.
    mLayer->setDataSet(squares(6, 3));
    EXPECT_EQ(mLayer->getNumberOfFeatures(), 6);
    mLayer->showAttributeTable();
    NMTableView* view = mLayer->getTableView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QStringLiteral("Attributes of parcels"));
    auto* table = view->findChild<QTableView*>();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->model()->rowCount(), 4);
    // The helper columns are hidden, not removed, so they can still be found by name.
    EXPECT_TRUE(table->isColumnHidden(view->getColumnIndex(QStringLiteral("nm_hole"))));
    EXPECT_TRUE(table->isColumnHidden(view->getColumnIndex(QStringLiteral("nm_sel"))));
    EXPECT_FALSE(table->isColumnHidden(view->getColumnIndex(QStringLiteral("nm_id"))));
}

TEST_F(NMVectorLayerTest, TableIsTheCellData)
{
    auto pd = squares(2);
    mLayer->setDataSet(pd);
    QAbstractItemModel* model = mLayer->getTable();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(model->setData(model->index(1, 0), QVariant(QStringLiteral("77")), Qt::EditRole));
    // The text "77" arrives as a number in the very array the data set holds: the model edits the
    // cell data and keeps no copy of its own. Row 1 is cell 1.
    EXPECT_EQ(vtkLongArray::SafeDownCast(pd->GetCellData()->GetArray("nm_id"))->GetValue(1), 77);
    EXPECT_TRUE(mLayer->hasChanged());

    NMVectorLayer bare(mRenWin);
    auto noData = squares(1);
    noData->GetCellData()->Initialize();
    bare.setDataSet(noData);
    // Cell data without arrays gives no table at all, so callers have to expect a null pointer
    // here.
    EXPECT_EQ(bare.getTable(), nullptr);
}

TEST_F(NMVectorLayerTest, WritesBackInTheFormatOfItsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto pd = squares(2);
    mLayer->setDataSet(pd);

    // without a file name nothing is written and the change stays
    mLayer->getTable()->setData(mLayer->getTable()->index(0, 0), QVariant(5), Qt::EditRole);
    mLayer->writeDataSet();
    EXPECT_TRUE(mLayer->hasChanged());

    // The suffix decides the format: XML for .vtp and the legacy format for .vtk. Each file is
    // read by the reader of its own format, so a file written in the wrong one would not give the
    // two polygons back.
    for (const char* name : {"layer.vtp", "layer.vtk"})
    {
        SCOPED_TRACE(name);
        const QString file = dir.filePath(QString::fromLatin1(name));
        // An empty file is created first, so the name belongs to an existing file whose content
        // the layer has to replace.
        QFile touch(file);
        ASSERT_TRUE(touch.open(QIODevice::WriteOnly));
        touch.close();
        mLayer->setFileName(file);
        mLayer->writeDataSet();
        EXPECT_FALSE(mLayer->hasChanged());

        vtkSmartPointer<vtkPolyData> back;
        if (file.endsWith(QStringLiteral(".vtp")))
        {
            vtkNew<vtkXMLPolyDataReader> reader;
            reader->SetFileName(file.toLocal8Bit().constData());
            reader->Update();
            // The smart pointer keeps the data alive after the reader goes out of scope at the end
            // of this block.
            back = reader->GetOutput();
        }
        else
        {
            vtkNew<vtkPolyDataReader> reader;
            reader->SetFileName(file.toLocal8Bit().constData());
            reader->Update();
            back = reader->GetOutput();
            // The header of a legacy file names its encoding, so the text shows that it was not
            // written as binary.
            QFile text(file);
            ASSERT_TRUE(text.open(QIODevice::ReadOnly));
            EXPECT_TRUE(text.readAll().contains("ASCII"));
        }
        EXPECT_EQ(back->GetNumberOfPolys(), 2);
        ASSERT_NE(back->GetCellData()->GetArray("nm_id"), nullptr);
        EXPECT_EQ(back->GetCellData()->GetArray("nm_id")->GetTuple1(0), 5);
        // Edits the same cell again with the value that the next round expects to read back.
        mLayer->getTable()->setData(mLayer->getTable()->index(0, 0), QVariant(5), Qt::EditRole);
    }
}
} // namespace
