// The Analysis menu's commands on the main window: the tree analysis over a layer's table and a
// table object, and the optimisation run on a layer's table with its result folders and windows.
#include <algorithm>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSignalSpy>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkQtTableModelAdapter.h"
#include "vtkStringArray.h"
#include "vtkTable.h"
#include "vtkUnsignedCharArray.h"

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMLayerTestSupport.h"
#include "NMListWidget.h"
#include "NMLogWidget.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableView.h"
#include "NMTreeAnalysis.h"
#include "ORVANEMainWin.h"

using nmdesktoptest::NMScriptedDialogs;

// Fixture that runs the window's modal dialogs without a user. A test puts its answers in mAnswers
// before calling a command, and afterwards reads what was asked, offered and announced from
// mAsked, mOffered and mBoxes.
class NMMainWinAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mTemp.isValid());
        mWin = std::make_unique<ORVANEMainWin>();
        // Stands in for a modal exec(). Input dialogs are recorded before they are answered, so a
        // prompt that is then cancelled still shows up in mAsked and mOffered.
        mDialogs.onExec = [this](QDialog* dialog) {
            if (auto* input = qobject_cast<QInputDialog*>(dialog))
            {
                mAsked << input->labelText();
                mOffered << input->comboBoxItems();
                if (mAnswers.isEmpty())
                {
                    // Running out of answers counts as pressing Cancel. A test cancels the second
                    // prompt by supplying just one answer.
                    return int(QDialog::Rejected);
                }
                input->setTextValue(mAnswers.takeFirst());
                return int(QDialog::Accepted);
            }
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
            {
                // Title and text are joined, so one comparison checks both, as in "Tree Analysis /
                // Please select ...".
                mBoxes << box->windowTitle() + QStringLiteral(" / ") + box->text();
            }
            return int(QMessageBox::Ok);
        };
    }
    void TearDown() override
    {
        // a window may own further top-level widgets, which go with it
        QList<QPointer<NMTableView>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
        {
            if (auto* view = qobject_cast<NMTableView*>(w))
            {
                // Collected first and deleted after the loop. Deleting one view may destroy
                // another in the list; its QPointer then turns null, and deleting null does
                // nothing.
                windows << view;
            }
        }
        qDeleteAll(windows);
        // The window is missing if SetUp() stopped at its assertion, because TearDown() runs even
        // then.
        if (mWin)
        {
            // Layers and tables go before the database connections are closed, so that their
            // models are not left working on a removed connection.
            mWin->removeAllObjects();
            // A copy is iterated, so the loop stays valid whatever removeDbConnection() does to
            // the window's own map.
            const QMultiMap<QString, QString> names = mWin->mQSqlDbConnectionNameMap;
            for (auto it = names.cbegin(); it != names.cend(); ++it)
            {
                mWin->removeDbConnection(it.key(), it.value());
            }
        }
        mWin.reset();
    }

    ModelComponentList* layers() { return mWin->findChild<ModelComponentList*>(QStringLiteral("modelCompList")); }
    NMListWidget* tableListWidget() { return mWin->findChild<NMListWidget*>(QStringLiteral("tableListWidget")); }

    /** A layer of the map whose table is \a model, selected in the legend tree. */
    NMTestPolyLayer* addLayer(const QString& name, QAbstractItemModel* model, NMLayer::NMLayerType type)
    {
        auto* layer = new NMTestPolyLayer(mWin->getRenderWindow(), mWin.get());
        layer->setObjectName(name);
        layer->setLayerType(type);
        // Passing a null model leaves the layer without a table.
        if (model != nullptr)
        {
            layer->setTableModel(model);
        }
        layers()->addLayer(layer);
        // The tree analysis works on the layer selected in the legend, so the new layer is made
        // current. Row 0 is the right one as long as a test adds a single layer through this
        // helper.
        layers()->setCurrentIndex(layers()->model()->index(0, 0));
        return layer;
    }

    // Flattens the ranges into ascending row numbers, so ranges 3..3 and 0..1 become 0, 1, 3.
    // Duplicates are kept: a row covered by two ranges would appear twice and fail the comparison
    // with the expected list.
    static QList<int> rows(const QItemSelection& sel)
    {
        QList<int> r;
        for (const QItemSelectionRange& range : sel)
        {
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                r << row;
            }
        }
        std::sort(r.begin(), r.end());
        return r;
    }

    static QString logText() { return NMGlobalHelper::getLogWidget()->toPlainText(); }

    // Declared first and so destroyed last: the folder is removed after the window and everything
    // else that may have files open in it.
    QTemporaryDir mTemp;
    std::unique_ptr<ORVANEMainWin> mWin;
    NMScriptedDialogs mDialogs;
    QStringList mAnswers;
    QStringList mAsked;
    QList<QStringList> mOffered;
    QStringList mBoxes;
};

// ---------------------------------------------------------------------------------------------
// tree analysis

namespace
{
/** (header names, rows) of a table. */
QStandardItemModel* treeModel(const QStringList& header, const QList<QList<long long>>& records)
{
    // Builds a model without a parent, so the caller decides who owns it. Each record needs at
    // least as many values as there are header names, since the loop indexes by header column.
    auto* model = new QStandardItemModel(records.size(), header.size());
    model->setHorizontalHeaderLabels(header);
    for (int r = 0; r < records.size(); ++r)
    {
        for (int c = 0; c < header.size(); ++c)
        {
            // The numbers are stored as text, so the analysis has to convert them when it reads
            // ids from the model.
            model->setItem(r, c, new QStandardItem(QString::number(records[r][c])));
        }
    }
    return model;
}

// One traversal: mode 0 looks for loops, 1 selects top-down and 2 selects bottom-up. Rows are
// zero-based table rows, not ids.
struct TreeCase
{
    const char* name;
    QList<QList<long long>> records; // (id, child)
    int mode;
    int startRow; // -1: nothing selected
    QList<int> expected;
};

// Ids 1, 2 and 3 form a chain that ends at the stop value 0, and id 4 joins it at 2. Each id sits
// in row id - 1, so id 4 is row 3.
const QList<QList<long long>> kTree = {{1, 2}, {2, 3}, {3, 0}, {4, 2}};
} // namespace

class NMTreeAnalysisCase : public NMMainWinAnalysisTest, public ::testing::WithParamInterface<TreeCase>
{
};

// Goes through the window's command, including both column prompts, and compares the selection the
// layer ends up with. processTree() is tested further down without a window.
TEST_P(NMTreeAnalysisCase, SelectsTheRowsOfTheTraversal)
{
    const TreeCase& c = GetParam();
    NMTestPolyLayer* layer =
        addLayer(QStringLiteral("tree"), treeModel({QStringLiteral("id"), QStringLiteral("child")}, c.records),
                 NMLayer::NM_VECTOR_LAYER);
    if (c.startRow >= 0)
    {
        // The selection is both input and output: the command reads its start record from here and
        // later replaces it with the rows it found.
        layer->setSelection(NMGlobalHelper::selectRows(layer->getTable(), {c.startRow}));
    }
    // Answers are used in the order of the prompts, so the parent column must come first.
    mAnswers = QStringList{QStringLiteral("id"), QStringLiteral("child")};
    const int mode = c.mode;
    mode == 0 ? mWin->treeFindLoops() : mode == 1 ? mWin->treeSelTopDown() : mWin->treeSelBottomUp();

    EXPECT_EQ(rows(layer->getSelection()), c.expected);
    EXPECT_TRUE(mBoxes.isEmpty()) << mBoxes.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(mAsked.size(), 2);
    EXPECT_EQ(mAsked.at(0), QStringLiteral("Please select Parent column:"));
    EXPECT_EQ(mAsked.at(1), QStringLiteral("Please select Child column:"));
    // the parent column is not offered again as the child
    EXPECT_EQ(mOffered.at(1), QStringList{QStringLiteral("child")});
}

// Top-down from row 0 follows 1, 2, 3 and stops at 0, giving rows 0 to 2; id 4 is not below the
// start and stays out. Bottom-up from row 1 (id 2) takes rows 0 and 3, whose child is 2, plus the
// start row itself. In the clean-start case 5 leads to 6, 6 to 7 and 7 back to 6, so rows 1 and 2
// are the loop, while row 0 merely leads into it.
INSTANTIATE_TEST_SUITE_P(
    Traversals, NMTreeAnalysisCase,
    ::testing::Values(TreeCase{"TopDownFromTheRoot", kTree, 1, 0, {0, 1, 2}},
                      TreeCase{"TopDownFromTheMiddle", kTree, 1, 1, {1, 2}},
                      TreeCase{"BottomUpCollectsEveryRecordLeadingIn", kTree, 2, 1, {0, 1, 3}},
                      TreeCase{"BottomUpFromALeafIsTheLeafAlone", kTree, 2, 3, {3}},
                      TreeCase{"LoopsWithoutSelectionFindEveryRecordOfTheLoop", {{1, 2}, {2, 1}}, 0, -1, {0, 1}},
                      TreeCase{"LoopsFromTheSelectedRecordOnly", {{1, 2}, {2, 1}}, 0, 0, {0}},
                      TreeCase{"NoLoopInATree", kTree, 0, -1, {}},
                      TreeCase{"LoopBelowACleanStart", {{5, 6}, {6, 7}, {7, 6}, {8, 0}}, 0, -1, {1, 2}},
                      // id 5's values are visited newest first: 6, then the stop 0 ends them, so
                      // the oldest, 7, is never followed
                      TreeCase{"AStopValueEndsTheSiblingsAfterIt", {{5, 7}, {5, 0}, {5, 6}, {6, 0}, {7, 9}, {9, 0}},
                               1, 0, {0, 1, 2, 3}}),
    [](const ::testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// With the later "id" column the ids are 1 to 4 and the tree equals kTree, so bottom-up from row 1
// (id 2) gives rows 0, 1 and 3. With the first column every id would be 9, which is no record's
// child, and rows 0 and 3 would not be found.
TEST_F(NMMainWinAnalysisTest, ARepeatedColumnNameMeansTheLaterColumn)
{
    // the first "id" column holds numbers that would make a different tree
    auto* model = treeModel({QStringLiteral("id"), QStringLiteral("child"), QStringLiteral("id")},
                            {{9, 2, 1}, {9, 3, 2}, {9, 0, 3}, {9, 2, 4}});
    NMTestPolyLayer* layer = addLayer(QStringLiteral("tree"), model, NMLayer::NM_VECTOR_LAYER);
    layer->setSelection(NMGlobalHelper::selectRows(model, {1}));
    mAnswers = QStringList{QStringLiteral("id"), QStringLiteral("child")};
    mWin->treeSelBottomUp();

    ASSERT_EQ(mOffered.size(), 2);
    // Both columns of that name are offered, though the answer is plain text and cannot tell them
    // apart.
    EXPECT_EQ(mOffered.at(0).count(QStringLiteral("id")), 2);
    EXPECT_EQ(rows(layer->getSelection()), (QList<int>{0, 1, 3}));
}

TEST_F(NMMainWinAnalysisTest, ALongChainIsFollowedToItsEnd)
{
    // deeper than a call per link could go on a thread's stack
    const int n = 300000;
    QList<QList<long long>> chain;
    for (int i = 1; i <= n; ++i)
    {
        // Row i - 1 holds id i and points to i + 1; the last record points to the stop value 0.
        chain << QList<long long>{i, i < n ? i + 1 : 0};
    }
    NMTestPolyLayer* layer =
        addLayer(QStringLiteral("chain"), treeModel({QStringLiteral("id"), QStringLiteral("child")}, chain),
                 NMLayer::NM_VECTOR_LAYER);
    // Starts in the middle, at row 150000 with id 150001, so the result must leave out the first
    // half of the chain.
    layer->setSelection(NMGlobalHelper::selectRows(layer->getTable(), {n / 2}));
    mAnswers = QStringList{QStringLiteral("id"), QStringLiteral("child")};
    mWin->treeSelTopDown();
    const QItemSelection sel = layer->getSelection();
    // The 150000 found rows are consecutive and must come back as a single range, not as one range
    // per row. The next two checks rely on this, since they look at the first range alone.
    ASSERT_EQ(sel.size(), 1);
    EXPECT_EQ(sel.first().top(), n / 2);
    EXPECT_EQ(sel.first().bottom(), n - 1);
}

TEST_F(NMMainWinAnalysisTest, ATableObjectIsUsedWhenNoLayerIsSelected)
{
    const QString file = QDir(mTemp.path()).filePath(QStringLiteral("tree.ovd"));
    {
        // The database is made on a connection of its own. The inner block ends the lifetime of
        // the query and the database handle before removeDatabase(), which Qt requires for a
        // connection to be dropped cleanly.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make_tree"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table tree (rowidx integer primary key, nid integer, child integer)")));
        ASSERT_TRUE(q.exec(QStringLiteral("insert into tree (nid, child) values (1, 2), (2, 3), (3, 0), (4, 2)")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make_tree"));
    NMSqlTableView* view = mWin->importTable(file, ORVANEMainWin::NM_TABVIEW_STANDALONE, false, QStringLiteral("tree"));
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(tableListWidget()->count(), 1);
    // With no layer on the map, the selected entry of the table list decides which table is
    // analysed.
    tableListWidget()->item(0)->setSelected(true);
    // Row 0 is the record with nid 1, so the traversal follows 1, 2, 3 as it does in kTree.
    view->setSelection(NMGlobalHelper::selectRows(view->getModel(), {0}));

    mAnswers = QStringList{QStringLiteral("nid"), QStringLiteral("child")};
    mWin->treeSelTopDown();
    EXPECT_EQ(rows(view->getSelection()), (QList<int>{0, 1, 2}));
    EXPECT_TRUE(mBoxes.isEmpty());
}

TEST_F(NMMainWinAnalysisTest, TellsWhatIsMissingAndLeavesTheSelectionAlone)
{
    // nothing selected anywhere
    mWin->treeSelTopDown();
    // The missing table is reported before any column prompt appears, which the empty mAsked
    // confirms.
    EXPECT_EQ(mBoxes, QStringList{QStringLiteral("Tree Analysis / Please select either a Map Layer or a Table Object!")});
    EXPECT_TRUE(mAsked.isEmpty());

    // top-down without a start record
    mBoxes.clear();
    NMTestPolyLayer* layer =
        addLayer(QStringLiteral("tree"), treeModel({QStringLiteral("id"), QStringLiteral("child")}, kTree),
                 NMLayer::NM_VECTOR_LAYER);
    mAnswers = QStringList{QStringLiteral("id"), QStringLiteral("child")};
    // Bottom-up is the command used here. It needs a start row, so with both columns answered and
    // no row selected it shows a message and selects nothing. Loop finding differs: it accepts an
    // empty selection and searches the whole table.
    mWin->treeSelBottomUp();
    EXPECT_EQ(mBoxes, QStringList{QStringLiteral(
                          "Tree Selection / Please select an item indicating the starting position of the tree selection!")});
    EXPECT_TRUE(layer->getSelection().isEmpty());

    // a cancelled column choice ends the analysis without a word
    mBoxes.clear();
    layer->setSelection(NMGlobalHelper::selectRows(layer->getTable(), {3}));
    // One answer for two prompts: the dialog handler rejects the child column prompt. Row 3,
    // selected just before, must still be the selection afterwards.
    mAnswers = QStringList{QStringLiteral("id")};
    mWin->treeSelTopDown();
    EXPECT_TRUE(mBoxes.isEmpty());
    EXPECT_EQ(rows(layer->getSelection()), QList<int>{3});
}

TEST(NMTreeAnalysisTest, SortingRunsBothWaysOverTheRangeOnly)
{
    QList<int> list = {9, 4, 7, 1, 8, 2, 0};
    // Both bounds are inclusive. Indices 1 to 5 hold 4, 7, 1, 8, 2 and become 1, 2, 4, 7, 8, while
    // the 9 in front and the 0 behind keep their places. The last argument chooses ascending
    // (true) or descending (false).
    NMTreeAnalysis::quicksort(list, 1, 5, true);
    EXPECT_EQ(list, (QList<int>{9, 1, 2, 4, 7, 8, 0}));
    NMTreeAnalysis::quicksort(list, 0, list.size() - 1, false);
    EXPECT_EQ(list, (QList<int>{9, 8, 7, 4, 2, 1, 0}));
}

// Calls processTree() directly to pin down what it returns before the window's command completes
// the selection. Bottom-up from id 2 yields rows 0 and 3 without row 1, whereas the command
// selects 0, 1 and 3. Top-down from id 1 does return row 0, the record of the start id.
TEST(NMTreeAnalysisTest, TraversalsFindTheirRowsWithoutAWindow)
{
    const struct
    {
        QList<QList<long long>> records; // (id, child)
        // An id, not a row. The records contain no id -9999, and that case expects the whole loop,
        // while starting at id 1 yields row 0 alone.
        long long startId;
        int mode;
        QList<int> expected; // without the start row, which the driver adds
    } cases[] = {
        {kTree, 1, 1, {0, 1, 2}},
        {kTree, 2, 2, {0, 3}},
        {{{1, 2}, {2, 1}}, -9999, 0, {0, 1}},
        {{{1, 2}, {2, 1}}, 1, 0, {0}},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<QStandardItemModel> model(
            treeModel({QStringLiteral("id"), QStringLiteral("child")}, c.records));
        // Columns 0 and 1 are parent and child, and the 0 after the start id is the stop value
        // that ends a branch. The result is sorted afterwards because the order of discovery is
        // not what is being tested.
        QList<int> found = NMTreeAnalysis::processTree(model.get(), 0, 1, c.startId, 0, c.mode);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, c.expected) << "mode " << c.mode << " from " << c.startId;
    }
}

// ---------------------------------------------------------------------------------------------
// optimisation run

namespace
{
const int kFeatures = 20;
// The order matters: it matches the indices of Feature::profit and Feature::cost, the OPTIONS line
// of the settings and the column order p_c, p_f, p_p and c_c, c_f, c_p.
const char* const kOptions[] = {"crop", "forest", "pasture"};

struct Feature
{
    double area;
    double profit[3];
    double cost[3];
};

// Derives varied but repeatable values from the row number, so the vector layer and the database
// table describe the same problem. For r = 7 the area is 5 + 49 % 11 = 10, the profits are 18, 6
// and 6, and the costs are 6, 3 and 2.
Feature feature(int r)
{
    return {5.0 + (r * 7) % 11, {10.0 + (r * 5) % 9, 6.0 + (r * 3) % 7, 4.0 + r % 5}, {3.0 + r % 4, 1.0 + (r * 2) % 3, 2.0}};
}

// Settings for a run on the named layer. The extra texts are inserted directly before a closing
// tag, so each must be empty or consist of whole lines ending in a newline.
QString settingsText(const QString& layer, const QString& extra, const QString& extraAreal = QString())
{
    return QStringLiteral("<PROBLEM>\nCRITERION_LAYER=%1\nAREA_FIELD=area\nLAND_USE_FIELD=lu\nTIMEOUT=3600\n"
                          "<PROBLEM_END>\n"
                          "<CRITERIA>\nNUM_OPTIONS=3\nOPTIONS=crop forest pasture\nCRI_1=profit p_c p_f p_p\n"
                          "CRI_2=cost c_c c_f c_p\n%2<CRITERIA_END>\n"
                          "<OBJECTIVES>\nOBJ_1=max profit\n<OBJECTIVES_END>\n"
                          "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 30 percent_of_total\n"
                          "AREAL_CONS_2=forest >= 20 percent_of_total\n%3<AREAL_CONSTRAINTS_END>\n"
                          "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost total c_c c_f c_p <= 250\n"
                          "<CRITERIA_CONSTRAINTS_END>\n")
        .arg(layer, extra, extraAreal);
}

/** The 20 features as poly data: one triangle per feature, and with \a holes a hole triangle
 *  after every fifth feature. */
vtkSmartPointer<vtkPolyData> featurePolys(bool holes)
{
    auto poly = vtkSmartPointer<vtkPolyData>::New();
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    auto id = vtkSmartPointer<vtkIntArray>::New();
    id->SetName("nm_id");
    auto hole = vtkSmartPointer<vtkUnsignedCharArray>::New();
    hole->SetName("nm_hole");
    auto sel = vtkSmartPointer<vtkUnsignedCharArray>::New();
    sel->SetName("nm_sel");
    auto area = vtkSmartPointer<vtkDoubleArray>::New();
    area->SetName("area");
    auto lu = vtkSmartPointer<vtkStringArray>::New();
    lu->SetName("lu");
    const char* names[] = {"p_c", "p_f", "p_p", "c_c", "c_f", "c_p"};
    vtkSmartPointer<vtkDoubleArray> values[6];
    for (int i = 0; i < 6; ++i)
    {
        values[i] = vtkSmartPointer<vtkDoubleArray>::New();
        values[i]->SetName(names[i]);
    }
    // Appends one triangle and one value to every cell array. All arrays must grow together,
    // because a cell's attributes are found by its index. A hole repeats the shape, id and values
    // of its feature and differs in nm_hole alone.
    auto addCell = [&](int r, bool isHole) {
        const vtkIdType p0 = points->InsertNextPoint(r, 0, 0);
        points->InsertNextPoint(r + 1, 0, 0);
        points->InsertNextPoint(r, 1, 0);
        // Relies on points being numbered consecutively as they are inserted.
        const vtkIdType ids[3] = {p0, p0 + 1, p0 + 2};
        cells->InsertNextCell(3, ids);
        const Feature f = feature(r);
        id->InsertNextValue(r);
        hole->InsertNextValue(isHole ? 1 : 0);
        sel->InsertNextValue(0);
        area->InsertNextValue(f.area);
        lu->InsertNextValue(kOptions[r % 3]);
        for (int k = 0; k < 3; ++k)
        {
            // The first three arrays are the profits and the last three the costs, in the order of
            // names.
            values[k]->InsertNextValue(f.profit[k]);
            values[3 + k]->InsertNextValue(f.cost[k]);
        }
    };
    for (int r = 0; r < kFeatures; ++r)
    {
        addCell(r, false);
        // True for r = 4, 9, 14 and 19, so with holes the 20 features become 24 cells.
        if (holes && r % 5 == 4)
        {
            addCell(r, true);
        }
    }
    poly->SetPoints(points);
    poly->SetPolys(cells);
    // The element type is spelled out because the arrays have different classes and need a common
    // base to share one list.
    for (vtkAbstractArray* a : std::initializer_list<vtkAbstractArray*>{id, hole, sel, area, lu})
    {
        poly->GetCellData()->AddArray(a);
    }
    for (auto& v : values)
    {
        poly->GetCellData()->AddArray(v);
    }
    return poly;
}

// Creates missing folders on the way and returns the path, so that a call can directly supply the
// file dialog's answer. The file is closed, and its content written out, when the function
// returns.
QString writeFile(const QString& path, const QString& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    return path;
}

// Returns the header as the first line, so a table of n records gives n + 1 lines. A file that
// cannot be opened gives an empty list. Lines are split at every comma, quoted or not, so the
// fields compared here must not contain one.
QList<QStringList> readCsv(const QString& path)
{
    QList<QStringList> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
    {
        return lines;
    }
    QTextStream in(&file);
    while (!in.atEnd())
    {
        const QString line = in.readLine();
        if (!line.isEmpty())
        {
            // the writer quotes texts
            QStringList fields = line.split(QLatin1Char(','));
            for (QString& f : fields)
            {
                if (f.size() >= 2 && f.startsWith(QLatin1Char('"')) && f.endsWith(QLatin1Char('"')))
                {
                    f = f.mid(1, f.size() - 2);
                }
            }
            lines << fields;
        }
    }
    return lines;
}

/** The objective value lp_solve's own program finds for an LP file. */
double lpSolveObjective(const QString& lpFile)
{
    // Needs the lp_solve program on the search path. Error output is merged into the pipe, so a
    // message from the shell is read and passed over like any other line.
    const QByteArray cmd = "lp_solve -S3 '" + lpFile.toLocal8Bit() + "' 2>&1";
    FILE* pipe = popen(cmd.constData(), "r");
    if (pipe == nullptr)
    {
        return -1;
    }
    char buf[512];
    // Stays -1 if no line reports an objective. reportObjective() uses -2 for its own failures, so
    // two failures do not look like two equal results.
    double value = -1;
    while (fgets(buf, sizeof buf, pipe) != nullptr)
    {
        if (std::sscanf(buf, "Value of objective function: %lf", &value) == 1)
        {
            break;
        }
    }
    pclose(pipe);
    return value;
}

double reportObjective(const QString& report)
{
    QFile file(report);
    if (!file.open(QIODevice::ReadOnly))
    {
        return -2;
    }
    const QString text = QString::fromUtf8(file.readAll());
    const QString key = QStringLiteral("Objective function result = ");
    const int at = text.indexOf(key);
    // Takes the text between the key and the end of its line. Text that is not a number converts
    // to 0, so the callers' check for a positive objective catches that as well as the -2.
    return at < 0 ? -2 : text.mid(at + key.size()).section(QLatin1Char('\n'), 0, 0).toDouble();
}
} // namespace

/** A vector layer whose attribute table shows the cell arrays of its poly data, those that a
 *  run adds included. */
class NMCellTableLayer : public NMTestPolyLayer
{
public:
    NMCellTableLayer(vtkRenderWindow* renWin, vtkSmartPointer<vtkPolyData> poly) : NMTestPolyLayer(renWin)
    {
        setLayerType(NM_VECTOR_LAYER);
        setDataSet(poly);
        // The table takes the poly data's own cell data, not a copy, so an array that a run adds
        // to the cells becomes a column of the table too.
        mTable->SetRowData(poly->GetCellData());
        mAdapter = new vtkQtTableModelAdapter(mTable);
        setTableModel(mAdapter);
    }
    void tableDataChanged(const QModelIndex& tl, const QModelIndex& br) override
    {
        // Hands the same table to the adapter again so that it takes in columns added since the
        // last time. This comes before the base class reacts, which can then work with the new
        // columns.
        mAdapter->setTable(mTable);
        NMTestPolyLayer::tableDataChanged(tl, br);
    }

private:
    vtkNew<vtkTable> mTable;
    vtkQtTableModelAdapter* mAdapter;
};

class NMOptimisationRunTest : public NMMainWinAnalysisTest
{
protected:
    void SetUp() override
    {
        NMMainWinAnalysisTest::SetUp();
        // A value inherited from the environment would send the results away from the temporary
        // folder.
        qunsetenv("DUDI_RESULT_PATH");
        mBase = QDir(mTemp.path());
    }
    void TearDown() override
    {
        // Repeated here because one test sets the variable; TearDown() also runs when that test
        // stops at a failed assertion.
        qunsetenv("DUDI_RESULT_PATH");
        NMMainWinAnalysisTest::TearDown();
    }

    QString settings(const QString& layer, const QString& extra = QString(), const QString& extraAreal = QString())
    {
        // The location matters to the tests: results are expected beside the "scenario" folder,
        // directly in mBase, and the base name "plan" returns in names such as report_plan.txt.
        return writeFile(mBase.filePath(QStringLiteral("scenario/plan.ovs")), settingsText(layer, extra, extraAreal));
    }
    // The name "plots" must match the CRITERION_LAYER of the settings. Unlike addLayer(), this
    // does not select the layer in the legend, because the run finds it by name.
    NMLayer* vectorLayer(bool holes)
    {
        auto* layer = new NMCellTableLayer(mWin->getRenderWindow(), featurePolys(holes));
        layer->setObjectName(QStringLiteral("plots"));
        layers()->addLayer(layer);
        return layer;
    }
    /** The legend shows the optimised land use by its unique values. */
    static void expectOptimisedLegend(NMLayer* layer)
    {
        EXPECT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_INDEXED);
        EXPECT_EQ(layer->getLegendClassType(), NMLayer::NM_CLASS_UNIQUE);
        EXPECT_EQ(layer->getLegendValueField(), QStringLiteral("OPT_STR"));
        EXPECT_EQ(layer->getLegendDescrField(), QStringLiteral("OPT_STR"));
        EXPECT_GE(layer->getLegendItemCount(), 2);
    }
    QString result(const char* folder, const char* file) const
    {
        return mBase.filePath(QLatin1String(folder) + QLatin1Char('/') + QLatin1String(file));
    }
    static QList<NMTableView*> resultWindows()
    {
        // Counts every top-level table view of the application, so a test that opened a table of
        // its own would see it here too.
        QList<NMTableView*> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
        {
            if (auto* view = qobject_cast<NMTableView*>(w))
            {
                windows << view;
            }
        }
        return windows;
    }
    static QStringList windowTitles()
    {
        QStringList titles;
        for (NMTableView* view : resultWindows())
        {
            titles << view->windowTitle();
        }
        // Qt gives no order for top-level widgets, so the titles are sorted to make them
        // comparable.
        titles.sort();
        return titles;
    }

    QDir mBase;
};

TEST_F(NMOptimisationRunTest, AVectorLayerRunWritesEveryResultBesideTheSettingsFolder)
{
    mDialogs.fileAnswer = settings(QStringLiteral("plots"));
    NMLayer* layer = vectorLayer(true);
    // Must be connected before the run, as a spy records just the signals sent after its creation.
    QSignalSpy changed(layer, &NMLayer::nmChanged);
    mWin->doDUDI();

    const QString report = result("opt_report", "report_plan.txt");
    const QString lp = result("opt_lp", "lp_plan.lp");
    ASSERT_TRUE(QFileInfo::exists(report)) << logText().toStdString();
    ASSERT_TRUE(QFileInfo::exists(lp));
    EXPECT_FALSE(QDir(mBase.filePath(QStringLiteral("scenario/opt_report"))).exists());
    ASSERT_EQ(mDialogs.fileRequests.size(), 1);
    EXPECT_EQ(mDialogs.fileRequests.at(0).filter, QStringLiteral("ORVANE Optimisation Settings (*.ovs)"));

    // the programme file solved on its own gives the objective of the report
    const double objective = reportObjective(report);
    // Must hold before the comparison below means anything: a missing report gives -2, and the
    // tolerance is a fraction of this value.
    EXPECT_GT(objective, 0);
    EXPECT_NEAR(lpSolveObjective(lp), objective, 1e-6 * objective);

    // the desktop run neither waits for the file's time-out nor searches past the first solution
    EXPECT_TRUE(logText().contains(QStringLiteral("solver stops at first feasible solution!")));
    EXPECT_FALSE(logText().contains(QStringLiteral("solver times out after 3600 seconds")));
    EXPECT_TRUE(logText().contains(QStringLiteral("Optimisation took (min:sec): ")));

    // the allocation is in the layer's table, and its legend shows it
    EXPECT_NE(layer->getDataSet()->GetCellData()->GetAbstractArray("OPT_STR"), nullptr);
    EXPECT_GE(layer->getColumnIndex(QStringLiteral("OPT_STR")), 0);
    expectOptimisedLegend(layer);
    EXPECT_GE(changed.count(), 3);

    // the table without holes and internal columns
    const QList<QStringList> tab = readCsv(result("opt_tab", "tab_plan.csv"));
    // One header line and 20 records, although the layer has 24 cells: the four holes must be
    // gone.
    ASSERT_EQ(tab.size(), kFeatures + 1);
    for (const char* internal : {"nm_id", "nm_hole", "nm_sel"})
    {
        EXPECT_FALSE(tab.first().contains(QLatin1String(internal))) << internal;
    }
    EXPECT_TRUE(tab.first().contains(QStringLiteral("OPT_STR")));

    // total: label and the optimised value of every group; relative: label and the change
    const QList<QStringList> res = readCsv(result("opt_result", "res_plan.csv"));
    const QList<QStringList> tot = readCsv(result("opt_total", "tot_plan.csv"));
    const QList<QStringList> rel = readCsv(result("opt_relative", "rel_plan.csv"));
    ASSERT_FALSE(res.isEmpty());
    ASSERT_EQ(tot.size(), res.size());
    ASSERT_EQ(rel.size(), res.size());
    // A line of the result table is a label followed by four fields per group, so 9 fields mean 2
    // groups. The second field of a group is the optimised value and the fourth the relative
    // change.
    const int groups = (res.first().size() - 1) / 4;
    ASSERT_GT(groups, 0);
    // Starts at the header line, so the column names are compared as well. For k = 0 fields 2 and
    // 4 of the result are used, for k = 1 fields 6 and 8.
    for (int line = 0; line < res.size(); ++line)
    {
        ASSERT_EQ(tot[line].size(), groups + 1);
        ASSERT_EQ(rel[line].size(), groups + 1);
        EXPECT_EQ(tot[line][0], res[line][0]);
        EXPECT_EQ(rel[line][0], res[line][0]);
        for (int k = 0; k < groups; ++k)
        {
            EXPECT_EQ(tot[line][k + 1], res[line][4 * k + 2]);
            EXPECT_EQ(rel[line][k + 1], res[line][4 * k + 4]);
        }
    }
    EXPECT_TRUE(tot.first().at(1).endsWith(QStringLiteral("_OPT")));
    EXPECT_TRUE(rel.first().at(1).endsWith(QStringLiteral("_REL")));
    EXPECT_FALSE(readCsv(result("opt_lucmatrix", "chg_plan.csv")).isEmpty());

    EXPECT_EQ(windowTitles(), (QStringList{QStringLiteral("Change Matrix!"), QStringLiteral("Performance Change!")}));
    // closing the windows takes them away with their models
    for (NMTableView* view : resultWindows())
    {
        view->close();
    }
    // No event loop runs in the test, so the deletions that closing has queued must be delivered
    // by hand before looking for remaining windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(resultWindows().isEmpty());
}

TEST_F(NMOptimisationRunTest, TheResultRootsParentHoldsTheFoldersAndAFailedFolderFallsBack)
{
    const QString results = mBase.filePath(QStringLiteral("results"));
    ASSERT_TRUE(QDir().mkpath(results));
    // The variable names results/run1, which does not exist. The result folders belong in its
    // parent, "results", and run1 itself must not be created.
    qputenv("DUDI_RESULT_PATH", QDir(results).filePath(QStringLiteral("run1")).toLocal8Bit());
    // a file where the LP folder would be
    writeFile(QDir(results).filePath(QStringLiteral("opt_lp")), QStringLiteral("in the way"));
    mDialogs.fileAnswer = settings(QStringLiteral("plots"));
    vectorLayer(false);
    mWin->doDUDI();

    EXPECT_TRUE(QFileInfo::exists(QDir(results).filePath(QStringLiteral("opt_report/report_plan.txt"))))
        << logText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(QDir(results).filePath(QStringLiteral("scenario/lp_plan.lp"))));
    EXPECT_FALSE(QDir(mBase.filePath(QStringLiteral("opt_report"))).exists());
    EXPECT_FALSE(QDir(QDir(results).filePath(QStringLiteral("run1"))).exists());
}

TEST_F(NMOptimisationRunTest, AnImageLayersTableInATableDatabaseGetsTheResultAndStaysReadOnly)
{
    const QString file = mBase.filePath(QStringLiteral("plots.ovd"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("make_plots"));
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // The columns carry the names that settingsText() refers to, and the insert below gives
        // its nine values in this same order.
        ASSERT_TRUE(q.exec(QStringLiteral("create table plots (rowidx integer primary key, area real, lu text, "
                                          "p_c real, p_f real, p_p real, c_c real, c_f real, c_p real)")));
        for (int r = 0; r < kFeatures; ++r)
        {
            const Feature f = feature(r);
            ASSERT_TRUE(q.exec(QStringLiteral("insert into plots values (%1, %2, '%3', %4, %5, %6, %7, %8, %9)")
                                   .arg(r)
                                   .arg(f.area)
                                   .arg(QLatin1String(kOptions[r % 3]))
                                   .arg(f.profit[0])
                                   .arg(f.profit[1])
                                   .arg(f.profit[2])
                                   .arg(f.cost[0])
                                   .arg(f.cost[1])
                                   .arg(f.cost[2])));
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("make_plots"));
    const QString con = mWin->getDbConnection(file, false, QString());
    ASSERT_FALSE(con.isEmpty());
    // The second argument of database() is false, so the handle is returned as it is, without an
    // attempt to open the connection.
    auto* model = new NMSqlTableModel(nullptr, QSqlDatabase::database(con, false));
    model->setTable(QStringLiteral("plots"));
    ASSERT_TRUE(model->select());
    auto* layer = new NMTestSqlLayer(mWin->getRenderWindow(), model);
    layer->setObjectName(QStringLiteral("plots"));
    layers()->addLayer(layer);

    mDialogs.fileAnswer = settings(QStringLiteral("plots"));
    mWin->doDUDI();

    const QString report = result("opt_report", "report_plan.txt");
    const double objective = reportObjective(report);
    EXPECT_GT(objective, 0) << logText().toStdString();
    EXPECT_NEAR(lpSolveObjective(result("opt_lp", "lp_plan.lp")), objective, 1e-6 * objective);
    // Fetched after the run, because the record has to include the columns that the run added.
    const QSqlRecord record = model->record();
    EXPECT_GE(record.indexOf(QStringLiteral("OPT_STR")), 0);
    EXPECT_GE(record.indexOf(QStringLiteral("profit_CUR")), 0);
    EXPECT_EQ(model->rowCount(), kFeatures);
    // The run has to add columns to the table, yet the model must end up on a read-only
    // connection.
    EXPECT_TRUE(model->database().connectOptions().contains(QLatin1String("READONLY")));
    EXPECT_EQ(windowTitles(), (QStringList{QStringLiteral("Change Matrix!"), QStringLiteral("Performance Change!")}));
    EXPECT_EQ(readCsv(result("opt_tab", "tab_plan.csv")).size(), kFeatures + 1);
    expectOptimisedLegend(layer);
}

// The settings already demand at least 20 percent forest. With 90 percent pasture that makes 110
// percent of the area, so no allocation can meet both.
TEST_F(NMOptimisationRunTest, WithoutASolutionOnlyTheReportAndTheProgrammeAreWritten)
{
    // forest needs a fifth of the area, pasture nine tenths
    mDialogs.fileAnswer =
        settings(QStringLiteral("plots"), QString(), QStringLiteral("AREAL_CONS_3=pasture >= 90 percent_of_total\n"));
    NMLayer* layer = vectorLayer(false);
    mWin->doDUDI();

    QFile report(result("opt_report", "report_plan.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << logText().toStdString();
    EXPECT_TRUE(report.readAll().contains("INFEASIBLE"));
    EXPECT_TRUE(QFileInfo::exists(result("opt_lp", "lp_plan.lp")));
    for (const char* folder : {"opt_tab", "opt_result", "opt_total", "opt_relative", "opt_lucmatrix"})
    {
        // Listing a folder that does not exist also gives an empty list, so the check passes
        // whether the folder is absent or merely empty.
        EXPECT_TRUE(QDir(mBase.filePath(QLatin1String(folder))).entryList(QDir::Files).isEmpty()) << folder;
    }
    EXPECT_TRUE(resultWindows().isEmpty());
    // Without an allocation to show, the layer must keep its single-symbol legend.
    EXPECT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_SINGLESYMBOL);
}

// One way for a run to fail before anything is written. The first three cases stop at the file or
// the layer, the last at the configuration of the problem.
struct FailureCase
{
    const char* name;
    const char* answer;   // the chosen file, relative to the test folder; empty: cancelled
    const char* layer;    // the layer the settings name
    const char* extra;    // further criteria
    const char* message;  // the logged message; %1 is the chosen file
};

class NMOptimisationFailureCase : public NMOptimisationRunTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(NMOptimisationFailureCase, LogsTheReasonAndWritesNothing)
{
    const FailureCase& c = GetParam();
    // The settings file is written in every case. The unreadable case names a different file,
    // missing.ovs, in the same folder.
    settings(QLatin1String(c.layer), QLatin1String(c.extra));
    vectorLayer(false);
    const QString answer = QLatin1String(c.answer);
    // A null string plays the part of a cancelled file dialog.
    mDialogs.fileAnswer = answer.isEmpty() ? QString() : mBase.filePath(answer);
    mWin->doDUDI();

    QString message = QString::fromLatin1(c.message);
    // Filled in only where the marker occurs, since arg() on a text without one prints a warning.
    if (message.contains(QLatin1String("%1")))
    {
        message = message.arg(mDialogs.fileAnswer);
    }
    EXPECT_TRUE(logText().contains(message)) << logText().toStdString();
    for (const char* folder : {"opt_report", "opt_lp", "opt_tab", "opt_result"})
    {
        const QDir dir(mBase.filePath(QLatin1String(folder)));
        EXPECT_TRUE(dir.entryList(QDir::Files).isEmpty()) << folder;
    }
    EXPECT_TRUE(resultWindows().isEmpty());
}

// The map layer is named "plots" in all cases, so settings that name "elsewhere" find nothing. The
// last case adds a criterion on w_c, w_f and w_p, which are not columns of the layer's table.
INSTANTIATE_TEST_SUITE_P(
    Failures, NMOptimisationFailureCase,
    ::testing::Values(
        FailureCase{"NoFileChosen", "", "plots", "", "Please specifiy file to run an optimisation scenario!"},
        FailureCase{"UnreadableFile", "scenario/missing.ovs", "plots", "",
                    "ORVANEMainWin: Could not read file '%1'!"},
        FailureCase{"LayerNotOnTheMap", "scenario/plan.ovs", "elsewhere", "", "Could not find layer 'elsewhere'!"},
        FailureCase{"SettingsThatDoNotFitTheTable", "scenario/plan.ovs", "plots", "CRI_3=water w_c w_f w_p\n",
                    "We encountered trouble configuring the problem!"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
