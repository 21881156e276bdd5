// The layer tree's model and item delegate over small feature layers: the stack shown upside
// down, moving and removing layers, the tree's indexes and roles, the edits through setData and
// through the delegate's editors, and the stand-in layer list of the main window built on them.
#include <QAbstractItemModelTester>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include "vtkNew.h"
#include "vtkRenderWindow.h"

#include "ModelComponentList.h"
#include "NMComponentListItemDelegate.h"
#include "NMLayerModel.h"
#include "NMLayerTestSupport.h"

namespace
{
// The role under which a legend row hands out its layer as a void pointer. The number is repeated
// here, so it has to match the one the model answers to.
const int kLayerRole = Qt::UserRole + 100;

// The model starts empty in each test. Layers are made on the shared render window and belong to
// the model once piled, so a test keeps plain pointers and does not delete them.
class NMLayerModelTest : public ::testing::Test
{
protected:
    // Registering the pointer type by name lets queued connections and signal spies carry it as an
    // argument. Repeating it before each test does no harm.
    void SetUp() override { qRegisterMetaType<const NMLayer*>("const NMLayer*"); }

    /** A layer named \a name with a ramp legend over three features. */
    NMTestPolyLayer* rampLayer(const QString& name)
    {
        // Created without a parent: the caller has to pass it to pileItemLayer, after which the
        // model deletes it.
        auto* layer = new NMTestPolyLayer(renWin);
        layer->setObjectName(name);
        // The column v fixes the numbers the tests expect from the ramp: lower bound 1, upper
        // bound 4. The column name is text and so must not turn up among the fields offered for a
        // ramp.
        layer->setFeatures({{"rowidx", longs({0, 1, 2})}, {"v", {1.0, 2.0, 4.0}}, {"name", {"a", "b", "c"}}});
        layer->initiateLegend();
        return layer;
    }

    // Reads the top-level rows through index() and data(), as a view would, so the names come from
    // the top of the tree down.
    QStringList treeRows() const
    {
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
        {
            rows << model.index(r, 0).data().toString();
        }
        return rows;
    }

    // Walks the stack from the bottom up, the reverse of treeRows(). A result of 0, 1, 2 means
    // that the position stored in each layer agrees with its place in the model's list.
    QList<int> positions() const
    {
        QList<int> pos;
        for (int i = 0; i < model.getItemLayerCount(); ++i)
        {
            pos << model.getItemLayer(i)->getLayerPos();
        }
        return pos;
    }

    vtkNew<vtkRenderWindow> renWin;
    NMLayerModel model;
};
} // namespace

TEST_F(NMLayerModelTest, TheStackShowsUpsideDown)
{
    // With no layers the two conversions fail differently: toTreeModelRow gives 0, which is also a
    // valid row, while toLayerStackIndex gives -1. A row of 0 therefore does not prove that a
    // layer exists.
    EXPECT_EQ(model.toTreeModelRow(5), 0);
    EXPECT_EQ(model.toLayerStackIndex(0), -1);
    // The result is the number of layers taken in: 0 for a null pointer, 1 for a layer.
    EXPECT_EQ(model.pileItemLayer(nullptr), 0);
    for (const char* name : {"A", "B", "C"})
    {
        EXPECT_EQ(model.pileItemLayer(rampLayer(name)), 1);
    }
    // The tree row is count - 1 - stack index. With three layers, C at stack index 2 is row 0 and
    // A at index 0 is row 2.
    EXPECT_EQ(treeRows(), QStringList({"C", "B", "A"}));
    EXPECT_EQ(positions(), QList<int>({0, 1, 2}));
    // The ids count tree rows in steps of a hundred, starting at 100, and leave the numbers
    // between for the rows below a layer. They follow the row and not the stack, so C, piled last,
    // has 100.
    EXPECT_EQ(model.index(0, 0).internalId(), 100u);
    EXPECT_EQ(model.index(2, 0).internalId(), 300u);
    EXPECT_EQ(model.toLayerStackIndex(0), 2);
    EXPECT_EQ(model.toTreeModelRow(2), 0);
    EXPECT_EQ(model.getItemLayer(QStringLiteral("B")), model.getItemLayer(1));
    EXPECT_EQ(model.getItemLayerModelIndex(QStringLiteral("A")), model.index(2, 0));
    EXPECT_FALSE(model.getItemLayerModelIndex(QStringLiteral("D")).isValid());
    EXPECT_EQ(model.getItemLayer(3), nullptr);

    // A goes from the bottom to the top and the other two move down one place. The return value is
    // the old position in all three calls here, also where nothing moves, so it cannot be used to
    // tell whether a move took place.
    EXPECT_EQ(model.changeItemLayerPos(0, 2), 0);
    EXPECT_EQ(treeRows(), QStringList({"A", "C", "B"})); // the stack B, C, A
    EXPECT_EQ(positions(), QList<int>({0, 1, 2}));
    EXPECT_EQ(model.changeItemLayerPos(1, 1), 1);
    // Position 3 is one past the top of three layers, so the order stays as it was.
    EXPECT_EQ(model.changeItemLayerPos(0, 3), 0);
    EXPECT_EQ(treeRows(), QStringList({"A", "C", "B"}));

    // two layers of one name: the lower one answers
    NMTestPolyLayer* twin = rampLayer(QStringLiteral("C"));
    // The stack is now B, C, A, C, with the twin at index 3; the search by name stops at index 1.
    model.pileItemLayer(twin);
    EXPECT_NE(model.getItemLayer(QStringLiteral("C")), twin);
    EXPECT_EQ(model.getItemLayer(QStringLiteral("C")), model.getItemLayer(1));
}

TEST_F(NMLayerModelTest, RemovingALayerDeletesItAndIgnoresStrangers)
{
    // A QPointer turns null when its object is deleted, so the test can see the deletion without
    // touching a dead layer.
    QPointer<NMLayer> a = rampLayer(QStringLiteral("A"));
    QPointer<NMLayer> b = rampLayer(QStringLiteral("B"));
    model.pileItemLayer(a);
    model.pileItemLayer(b);

    NMTestPolyLayer stranger(renWin);
    // The stranger claims position 0, which A holds. Were removeLayer to go by the position alone,
    // it would delete A, so it has to compare the layers themselves.
    stranger.setLayerPos(0);
    model.removeLayer(&stranger);
    EXPECT_EQ(model.getItemLayerCount(), 2);
    ASSERT_FALSE(a.isNull());

    // Removing the bottom layer closes the gap: B drops from position 1 to 0.
    model.removeLayer(a);
    EXPECT_TRUE(a.isNull());
    EXPECT_EQ(model.getItemLayerCount(), 1);
    EXPECT_EQ(b->getLayerPos(), 0);

    // the model's end takes the remaining layers along
    auto* other = new NMLayerModel();
    QPointer<NMLayer> c = rampLayer(QStringLiteral("C"));
    other->pileItemLayer(c);
    delete other;
    EXPECT_TRUE(c.isNull());
}

TEST_F(NMLayerModelTest, IndexesOfLegendAndSettingRows)
{
    model.pileItemLayer(rampLayer(QStringLiteral("A")));
    const QModelIndex layerRow = model.index(0, 0);
    // Layer rows have a single column; a second one exists at the level of the settings.
    EXPECT_FALSE(model.index(0, 1).isValid());
    ASSERT_EQ(model.rowCount(layerRow), 4);
    const QModelIndex legend0 = model.index(0, 0, layerRow);
    const QModelIndex legend1 = model.index(1, 0, layerRow);
    EXPECT_EQ(legend0.internalId(), 101u);
    EXPECT_EQ(model.parent(legend1), layerRow);
    // The first legend row is the parent of the six setting rows, while the other legend rows,
    // like this one, are leaves.
    EXPECT_EQ(model.rowCount(legend0), 6);
    EXPECT_EQ(model.rowCount(legend1), 0);

    // A setting row holds its label in column 0 and its value in column 1. Row 3 is the colour
    // ramp, as its texts below show. The parent of the value cell is still the legend row in
    // column 0.
    const QModelIndex upperValue = model.index(3, 1, legend0);
    ASSERT_TRUE(upperValue.isValid());
    EXPECT_EQ(upperValue.column(), 1);
    EXPECT_EQ(upperValue.internalId(), 102u);
    EXPECT_EQ(model.parent(upperValue), legend0);
    EXPECT_FALSE(model.index(0, 0, legend1).isValid());
    EXPECT_FALSE(model.index(8, 0, legend0).isValid());

    // roles of each level
    EXPECT_EQ(layerRow.data(Qt::SizeHintRole).toSize(), QSize(32, 22));
    EXPECT_EQ(layerRow.data(Qt::DecorationRole).value<QIcon>().availableSizes().value(0), QSize(32, 16));
    EXPECT_EQ(legend0.data(Qt::ToolTipRole).toString(), QStringLiteral("Double click to show/edit legend metadata"));
    // The ramp row is 60 high because it holds the whole colour bar; the delegate divides this
    // height into thirds to find the bound to edit.
    EXPECT_EQ(model.index(2, 0, layerRow).data(Qt::SizeHintRole).toSize(), QSize(18, 60));
    EXPECT_EQ(legend1.data(Qt::DisplayRole).toString(), QStringLiteral("> Upper"));
    EXPECT_EQ(legend1.data(Qt::UserRole).toString(), QStringLiteral("NM_LEGEND_RAMP"));
    // The bounds travel as text: the upper one under UserRole + 1, the lower one under UserRole +
    // 2.
    EXPECT_EQ(legend1.data(Qt::UserRole + 1).toString(), QStringLiteral("4"));
    EXPECT_EQ(legend1.data(Qt::UserRole + 2).toString(), QStringLiteral("1"));
    // A void pointer has lost its class, so both sides go through the same base pointer type
    // before they are compared.
    EXPECT_EQ(legend1.data(kLayerRole).value<void*>(), static_cast<void*>(model.getItemLayer(0)));
    EXPECT_EQ(model.index(3, 0, legend0).data().toString(), QStringLiteral("Colour Ramp"));
    EXPECT_EQ(model.index(3, 1, legend0).data().toString(), QStringLiteral("NM_RAMP_BLUE2RED_DIV"));
    EXPECT_EQ(model.index(0, 1, legend0).data().toString(), QStringLiteral("v"));
    // 63 is the sum of selectable 1, editable 2, drag 4, drop 8, checkable 16 and enabled 32. A
    // legend row has 35, that is 32 + 2 + 1: it can be edited but neither dragged nor checked.
    EXPECT_EQ(int(model.flags(layerRow)), 63);
    EXPECT_EQ(int(model.flags(legend1)), 35);

    // a point layer shows no legend rows
    auto* points = new NMTestPolyLayer(renWin);
    points->setFeatures({{"code", longs({1, 2})}}, true);
    points->initiateLegend();
    // Piled last, the point layer is on top and takes row 0; A moves down to row 1.
    model.pileItemLayer(points);
    EXPECT_EQ(model.rowCount(model.index(0, 0)), 0);
}

TEST_F(NMLayerModelTest, SetDataTogglesAndEditsTheLegend)
{
    model.pileItemLayer(rampLayer(QStringLiteral("A")));
    NMLayer* layer = model.getItemLayer(0);
    const QModelIndex layerRow = model.index(0, 0);
    // The first setting row, kept mainly for its parent(), the legend row under which the other
    // settings are addressed.
    const QModelIndex settings = model.index(0, 0, model.index(0, 0, layerRow));
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // The starting state is read and not assumed; the test asks that two toggles lead back to it.
    // The string passed as value picks the flag, since visibility and selectability share one
    // role.
    const bool visible = layer->isVisible();
    EXPECT_TRUE(model.setData(layerRow, "VIS", Qt::CheckStateRole));
    EXPECT_NE(layer->isVisible(), visible);
    EXPECT_TRUE(model.setData(layerRow, "VIS", Qt::CheckStateRole));
    EXPECT_EQ(layer->isVisible(), visible);
    EXPECT_TRUE(model.setData(layerRow, "SEL", Qt::CheckStateRole));
    EXPECT_FALSE(layer->isSelectable());

    const int before = changed.count();
    // Text that is no number leaves the bound at 4, yet setData returns true and dataChanged is
    // still emitted once. The return value therefore does not say that the bound has changed.
    EXPECT_TRUE(model.setData(model.index(4, 1, settings.parent()), "abc", Qt::UserRole + 1));
    EXPECT_EQ(changed.count(), before + 1);
    EXPECT_EQ(layer->getUpper(), 4);
    EXPECT_TRUE(model.setData(model.index(4, 1, settings.parent()), "3.5", Qt::UserRole + 1));
    EXPECT_EQ(layer->getUpper(), 3.5);
    // The ramp is passed by its name and arrives in the layer as the enum value.
    EXPECT_TRUE(model.setData(model.index(3, 1, settings.parent()), "NM_RAMP_RED", Qt::UserRole + 4));
    EXPECT_EQ(layer->getColourRamp(), NMLayer::NM_RAMP_RED);
    EXPECT_FALSE(model.setData(QModelIndex(), "VIS", Qt::CheckStateRole));
}

TEST_F(NMLayerModelTest, TheModelKeepsItsContractWhileLayersComeMoveAndGo)
{
    // In warning mode the tester reports a broken model rule as a log message and does not abort,
    // which lets the handler below count the faults.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
    int faults = 0;
    // A message handler is a plain function pointer, so the lambda may not capture. The static
    // pointer is its way to the local counter and must be set before the handler is installed.
    static int* sFaults = nullptr;
    sFaults = &faults;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& msg) {
        if (type != QtDebugMsg && msg.contains(QStringLiteral("FAIL")))
        {
            ++*sFaults;
        }
    });
    for (const char* name : {"A", "B", "C", "D"})
    {
        model.pileItemLayer(rampLayer(name));
    }
    // The stack A, B, C, D becomes B, C, D, A, and the next move makes it B, D, C, A. D is then
    // removed from index 1 and B, after its legend has changed, from index 0, which leaves C and
    // A.
    model.changeItemLayerPos(0, 3);
    model.changeItemLayerPos(2, 1);
    model.removeLayer(model.getItemLayer(1));
    model.getItemLayer(0)->setLegendType(NMLayer::NM_LEGEND_SINGLESYMBOL);
    model.getItemLayer(0)->updateMapping();
    model.layerDataSetChanged(model.getItemLayer(0));
    model.removeLayer(model.getItemLayer(0));
    // The handler has to go before the test ends, because it writes through a pointer to a local
    // variable.
    qInstallMessageHandler(previous);
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(model.getItemLayerCount(), 2);
}

TEST_F(NMLayerModelTest, DelegateEditorsChangeTheLegend)
{
    QTreeView view;
    // The view is the model's parent and is declared before it. The model is destroyed first and
    // leaves the view's children, so it is not deleted twice.
    NMLayerModel viewModel(&view);
    view.setModel(&viewModel);
    NMComponentListItemDelegate delegate;
    viewModel.pileItemLayer(rampLayer(QStringLiteral("A")));
    NMLayer* layer = viewModel.getItemLayer(0);
    const QModelIndex layerRow = viewModel.index(0, 0);
    const QModelIndex rampRow = viewModel.index(2, 0, layerRow);
    const QModelIndex settings = viewModel.index(0, 0, layerRow);
    QWidget parent;

    QStyleOptionViewItem option;
    // The row spans y 100 to 159, so its thirds are 100 to 119, 120 to 139 and 140 to 159. A mouse
    // at 130 is in the middle one, at 102 in the upper one.
    option.rect = QRect(0, 100, 200, 60);
    EXPECT_EQ(delegate.sizeHint(option, rampRow), QSize(18, 60));
    // the middle third of the ramp row has no editor; its upper third edits the upper bound
    delegate.setLastMousePos(QPoint(100, 130));
    EXPECT_EQ(delegate.createEditor(&parent, option, rampRow), nullptr);
    // The position has to be set before createEditor, which picks the bound from it.
    delegate.setLastMousePos(QPoint(100, 102));
    auto* upper = qobject_cast<QLineEdit*>(delegate.createEditor(&parent, option, rampRow));
    ASSERT_NE(upper, nullptr);
    EXPECT_EQ(upper->objectName(), QStringLiteral("le_upper_value"));
    EXPECT_EQ(upper->text(), QStringLiteral("4"));
    upper->setText(QStringLiteral("6"));
    delegate.setModelData(upper, &viewModel, rampRow);
    EXPECT_EQ(layer->getUpper(), 6);

    // the colour ramps, each with its picture
    auto* ramps = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, viewModel.index(3, 0, settings)));
    ASSERT_NE(ramps, nullptr);
    // The index passed is that of the label column; the editor still shows and changes the value
    // of the row.
    EXPECT_EQ(ramps->count(), 10);
    EXPECT_EQ(ramps->currentText(), QStringLiteral("NM_RAMP_BLUE2RED_DIV"));
    EXPECT_FALSE(ramps->itemIcon(0).isNull());
    ramps->setCurrentIndex(0);
    delegate.setModelData(ramps, &viewModel, viewModel.index(3, 0, settings));
    EXPECT_EQ(layer->getColourRamp(), NMLayer::NM_RAMP_RAINBOW);

    // the value field of a ramp: the numeric columns
    auto* fields = qobject_cast<QComboBox*>(delegate.createEditor(&parent, option, viewModel.index(0, 0, settings)));
    ASSERT_NE(fields, nullptr);
    EXPECT_EQ(fields->currentText(), QStringLiteral("v"));
    // The two numeric columns are rowidx and v; the text column name is left out.
    EXPECT_EQ(fields->count(), 2);
    EXPECT_EQ(delegate.createEditor(&parent, option, viewModel.index(1, 0, settings)), nullptr);
    EXPECT_EQ(delegate.createEditor(&parent, option, viewModel.index(2, 0, settings)), nullptr);
    EXPECT_EQ(delegate.createEditor(&parent, option, layerRow), nullptr);

    auto* lower = qobject_cast<QLineEdit*>(delegate.createEditor(&parent, option, viewModel.index(5, 0, settings)));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->text(), QStringLiteral("1"));
    lower->setText(QStringLiteral("0.5"));
    delegate.setModelData(lower, &viewModel, viewModel.index(5, 0, settings));
    EXPECT_EQ(layer->getLower(), 0.5);

    // setting rows take the view's link colour for their labels
    EXPECT_EQ(viewModel.index(0, 0, settings).data(Qt::ForegroundRole).value<QColor>(),
              view.palette().color(QPalette::Current, QPalette::Link));
}

namespace
{
/** An image-like layer of three bands without a table: what the legend asks of images. */
class NMThreeBandLayer : public NMTestPolyLayer
{
public:
    // The layer type has to be set before initiateLegend is called, since the legend depends on
    // it.
    explicit NMThreeBandLayer(vtkRenderWindow* renWin) : NMTestPolyLayer(renWin) { setLayerType(NM_IMAGE_LAYER); }

    unsigned int getNumBands() override { return 3; }
    unsigned int getTotalNumBands() override { return 3; }
    std::vector<int> getBandMap() override { return bandMap; }
    void setBandMap(std::vector<int> map) override { bandMap = map; }
    // Keeps the band in place of a real image pipeline, so that the test can read back what the
    // legend asked for.
    void setScalarBand(const int& band) override { scalarBand = band; }

    std::vector<int> bandMap{1, 2, 3};
    int scalarBand = 1;
};
} // namespace

TEST_F(NMLayerModelTest, ABandChosenAsValueFieldGivesARampOfThatBand)
{
    auto* image = new NMThreeBandLayer(renWin);
    image->initiateLegend();
    ASSERT_EQ(image->getLegendType(), NMLayer::NM_LEGEND_RGB);
    model.pileItemLayer(image);
    const QModelIndex legend0 = model.index(0, 0, model.index(0, 0));
    EXPECT_EQ(model.index(1, 0, model.index(0, 0)).data().toString(), QStringLiteral("Band #1"));

    NMComponentListItemDelegate delegate;
    QWidget parent;
    const QModelIndex valueField = model.index(0, 0, legend0);
    auto* bands = qobject_cast<QComboBox*>(delegate.createEditor(&parent, QStyleOptionViewItem(), valueField));
    ASSERT_NE(bands, nullptr);
    // The combo box holds RGB followed by the three bands. With RGB at index 0, an index equals
    // the band number counted from 1: index 2 is Band #2.
    EXPECT_EQ(bands->count(), 4);
    EXPECT_EQ(bands->currentText(), QStringLiteral("RGB"));
    bands->setCurrentIndex(2);
    delegate.setModelData(bands, &model, valueField);
    EXPECT_EQ(image->getLegendType(), NMLayer::NM_LEGEND_RAMP);
    EXPECT_EQ(image->getLegendValueField(), QStringLiteral("Band #2"));
    EXPECT_EQ(image->scalarBand, 2);
    // All three colour channels point at the chosen band, so a single band feeds the picture.
    EXPECT_EQ(image->bandMap, std::vector<int>({2, 2, 2}));
}

TEST_F(NMLayerModelTest, ADoubleClickOnARampRowEditsTheBoundItHits)
{
    ModelComponentList list;
    list.getLayerModel()->pileItemLayer(rampLayer(QStringLiteral("A")));
    // The ramp row lies below the layer row, so it has no rectangle until the layer is expanded
    // and the shown list has been laid out.
    list.expandAll();
    list.resize(300, 400);
    list.show();
    QApplication::processEvents();
    const QModelIndex rampRow = list.model()->index(2, 0, list.model()->index(0, 0));
    const QRect rect = list.visualRect(rampRow);
    ASSERT_EQ(rect.height(), 60);

    // The row is 60 high, so bottom - 4 is 55 below its top, well inside the lower third that
    // begins at 40.
    const QPoint lowerThird(rect.left() + 60, rect.bottom() - 4);
    QTest::mousePress(list.viewport(), Qt::LeftButton, Qt::NoModifier, lowerThird);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, Qt::NoModifier, lowerThird);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, lowerThird);
    // Item views place their editors in the viewport, so the editor is looked up there by its
    // object name.
    auto* lower = list.viewport()->findChild<QLineEdit*>(QStringLiteral("le_lower_value"));
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->text(), QStringLiteral("1"));
    // a press on a legend row leaves the selected layer as it was
    EXPECT_EQ(list.getSelectedLayer(), nullptr);
}
