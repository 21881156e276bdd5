// The layer base: stacking, bounding box, visibility, selectability, selection and the column
// helpers, over a small poly-data layer with a table of a few columns.
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkRenderWindow.h"
#include "vtkTable.h"

#include "NMLayerTestSupport.h"
#include "NMLogger.h"
#include "NMQSQLiteDriver.h"
#include "NMSqlTableModel.h"

namespace
{
/** Three records: name (text), count (int), share (real), code (text first, numbers later). */
QStandardItemModel* makeTable()
{
    auto* model = new QStandardItemModel(3, 4);
    model->setHorizontalHeaderLabels({"name", "count", "share", "code"});
    // The type of a column is judged by its first record. The column code starts with "x" and so
    // counts as text, although 7 and 8 follow.
    const QList<QList<QVariant>> rows = {{"a", 1, 0.5, "x"}, {"b", 2, 1.5, 7}, {"c", 3, 2.5, 8}};
    for (int r = 0; r < rows.size(); ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // The variants are stored as they are, so the model keeps int, double and string apart
            // for the column helpers.
            model->setData(model->index(r, c), rows[r][c]);
        }
    }
    return model;
}

class NMLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qRegisterMetaType<const NMLayer*>("const NMLayer*");
        // Held by a smart pointer so that a test can end the layer early with reset() and watch
        // what its destructor does.
        layer = std::make_unique<NMTestPolyLayer>(renWin);
        QObject::connect(layer->logger(), &NMLogger::sendLogMsg, [this](const QString& msg) { log << msg; });
    }

    vtkNew<vtkRenderWindow> renWin;
    std::unique_ptr<NMTestPolyLayer> layer;
    QStringList log;
};
} // namespace

TEST_F(NMLayerTest, StackingPositionIsTheRendererLayerMinusOne)
{
    EXPECT_EQ(layer->getLayerPos(), -1);
    // The return value is the previous position: -1 for a layer not yet placed, then 0.
    EXPECT_EQ(layer->setLayerPos(0), -1);
    EXPECT_EQ(layer->setLayerPos(3), 0);
    EXPECT_EQ(layer->getRenderer()->GetLayer(), 4);
    // A negative position is refused: the call returns -1 and the layer stays at 3. Since a first
    // placement returns -1 as well, that value alone does not mean failure.
    EXPECT_EQ(layer->setLayerPos(-2), -1);
    EXPECT_EQ(layer->getLayerPos(), 3);
}

TEST_F(NMLayerTest, BoundingBoxAndArea)
{
    EXPECT_EQ(layer->getArea(), -1);
    // The box runs from 5 down to 2 in y. It is rejected as a whole with a log message, so the
    // upper y bound read below is still 1 and not 2.
    double reversed[6] = {0, 10, 5, 2, 0, 0};
    layer->setBBox(reversed);
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log.first().contains(QStringLiteral("NMLayer: invalid bounding box!"))) << log.first().toStdString();
    EXPECT_EQ(layer->getBBox()[3], 1);

    vtkNew<vtkPoints> points;
    points->InsertNextPoint(0, 0, 0);
    points->InsertNextPoint(4, 3, 1);
    vtkNew<vtkPolyData> poly;
    poly->SetPoints(points);
    layer->setDataSet(poly);
    // The points span 4 by 3 in the plane, which gives 12; the height of 1 does not count.
    EXPECT_EQ(layer->getArea(), 12);
    // the area belongs to the data set: a new box keeps it, a new data set renews it
    double box[6] = {0, 1, 0, 1, 0, 0};
    layer->setBBox(box);
    EXPECT_EQ(layer->getArea(), 12);
    points->InsertNextPoint(8, 3, 1);
    // VTK keeps computed bounds until the modification time changes, and inserting a point does
    // not change it. Without this call the third point would go unnoticed and the area would stay
    // 12 instead of 8 * 3 = 24.
    points->Modified();
    layer->setDataSet(poly);
    EXPECT_EQ(layer->getArea(), 24);

    layer->setDataSet(nullptr);
    EXPECT_TRUE(log.last().contains(QStringLiteral("NMLayer: dataset is NULL!")));
}

TEST_F(NMLayerTest, VisibilityChangesSignalOnce)
{
    QSignalSpy spy(layer.get(), &NMLayer::visibilityChanged);
    EXPECT_FALSE(layer->isVisible());
    layer->setVisible(true);
    layer->setVisible(true);
    // The second setVisible(true) changes nothing and so emits nothing.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(layer->getActor()->GetVisibility(), 1);
    layer->setVisible(false);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(layer->getActor()->GetVisibility(), 0);
}

TEST_F(NMLayerTest, OffersTheAttributeTableSignalForListeners)
{
    // listeners connect by the signal's name and its table argument
    EXPECT_GE(NMLayer::staticMetaObject.indexOfSignal("attributeTableChanged(vtkTable*)"), 0);
    vtkTable* heard = nullptr;
    QObject::connect(layer.get(), &NMLayer::attributeTableChanged, [&heard](vtkTable* table) { heard = table; });
    vtkNew<vtkTable> table;
    // The test emits the signal itself, so it covers the signature and the delivery, not when a
    // layer sends it.
    emit layer->attributeTableChanged(table);
    EXPECT_EQ(heard, table.GetPointer());
}

TEST_F(NMLayerTest, UnselectableLayersLoseTheirSelectionFirst)
{
    layer->setTableModel(makeTable());
    // Starts from record 1 alone. NM_SEL_REMOVE acts as a toggle: the first call adds record 2,
    // the second takes it out again.
    layer->selectCell(1, NMLayer::NM_SEL_NEW);
    layer->selectCell(2, NMLayer::NM_SEL_REMOVE);
    // removing an unselected record selects it
    ASSERT_TRUE(layer->selectionModel()->isRowSelected(1, QModelIndex()));
    ASSERT_TRUE(layer->selectionModel()->isRowSelected(2, QModelIndex()));
    layer->selectCell(2, NMLayer::NM_SEL_REMOVE);
    ASSERT_FALSE(layer->selectionModel()->isRowSelected(2, QModelIndex()));

    // The start value of -1 tells a signal that never came from one that found an empty selection.
    // The size is read inside the slot because the order matters: record 1 must be deselected
    // before listeners hear of the change.
    int selectedAtSignal = -1;
    QObject::connect(layer.get(), &NMLayer::selectabilityChanged,
                     [&](bool) { selectedAtSignal = layer->getSelection().size(); });
    layer->setSelectable(false);
    EXPECT_EQ(selectedAtSignal, 0);
    EXPECT_FALSE(layer->isSelectable());
}

TEST_F(NMLayerTest, ColumnHelpersReadTheFirstRecord)
{
    // Without a table the helpers answer -1 and an invalid type and do not fail; a column past the
    // end, such as 9 of 4, is treated alike.
    EXPECT_EQ(layer->getColumnIndex(QStringLiteral("name")), -1);
    EXPECT_EQ(layer->getColumnType(0), QVariant::Invalid);
    layer->setTableModel(makeTable());
    // Column names are matched without regard to case.
    EXPECT_EQ(layer->getColumnIndex(QStringLiteral("NAME")), 0);
    EXPECT_EQ(layer->getColumnName(2), QStringLiteral("share"));
    EXPECT_EQ(layer->getColumnType(9), QVariant::Invalid);
    // With true the helper keeps to integer columns, so share, a real number, drops out.
    EXPECT_EQ(layer->getNumericColumns(true), QStringList{"count"});
    EXPECT_EQ(layer->getNumericColumns(false), QStringList({"count", "share"}));
    EXPECT_EQ(layer->getStringColumns(), QStringList({"name", "code"}));

    QSignalSpy changed(layer.get(), &NMLayer::dataSetChanged);
    // An edit in the table reaches the layer through the model's signals: it is announced once and
    // marks the layer as changed until writeDataSet clears the mark.
    layer->getTable()->setData(layer->getTable()->index(0, 1), 5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(layer->hasChanged());
    layer->writeDataSet();
    EXPECT_FALSE(layer->hasChanged());
}

TEST_F(NMLayerTest, ASqlTableGoesBeforeItsConnection)
{
    QTemporaryDir temp;
    const QString conName = QStringLiteral("layer_table");
    {
        // The inner block ends the local database handle and query before the layer goes. If they
        // were still alive, they would hold the connection themselves and cause the warning the
        // test looks for.
        QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(), conName);
        db.setDatabaseName(temp.filePath(QStringLiteral("attr.ovd")));
        ASSERT_TRUE(db.open());
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("create table attr (rowidx integer primary key, v integer)")));
        ASSERT_TRUE(query.exec(QStringLiteral("insert into attr (v) values (1), (2)")));
        auto* model = new NMSqlTableModel(nullptr, db);
        model->setTable(QStringLiteral("attr"));
        ASSERT_TRUE(model->select());
        // From here on the model is the last holder of the connection, and the layer is in charge
        // of both.
        layer->setTableModel(model);
    }
    // a connection removed while its model still holds it makes Qt warn that it is in use
    static int sInUse = 0;
    // The lambda cannot capture as a message handler, so it counts in a static variable.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
        sInUse += msg.contains(QStringLiteral("still in use")) ? 1 : 0;
    });
    // The layer's end has to delete the model first and remove the connection second; the other
    // order would raise the count.
    layer.reset();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(QSqlDatabase::contains(conName));
    EXPECT_EQ(sInUse, 0);
}
