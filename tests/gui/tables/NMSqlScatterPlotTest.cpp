/*
 * Checks the scatter plot that a table window draws from two columns of a SQLite table, down to
 * the points, axes and titles of the VTK chart. The fixture opens the zones table in a shown
 * window; plot() then goes through the column header menu and answers the question for the x
 * column. The tests find the chart view among the window's children and read the chart back from
 * its scene. The window has to be on screen first, since the menu is opened by a mouse press at
 * header coordinates.
 */
#include <memory>

#include <QHeaderView>
#include <QInputDialog>
#include <QMenu>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include "vtkAxis.h"
#include "vtkChartXY.h"
#include "vtkContextScene.h"
#include "vtkContextView.h"
#include "vtkDataArray.h"
#include "vtkPlotPoints.h"
#include "vtkTable.h"
#include "vtkTextProperty.h"

#include "NMChartView.h"
#include "NMDialogTestSupport.h"
#include "NMLogger.h"
#include "NMSqlProxyTestSupport.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableWindowTestSupport.h"

namespace
{

using nmdesktoptest::NMScriptedDialogs;

// five records: the area holds a NULL, the population does not
const char* const kPlotSql = "CREATE TABLE zones (rowidx INTEGER PRIMARY KEY, area REAL, pop INTEGER);"
                             "INSERT INTO zones VALUES (1, 1.5, 10);"
                             "INSERT INTO zones VALUES (2, 7.25, 3);"
                             "INSERT INTO zones VALUES (3, NULL, 8);"
                             "INSERT INTO zones VALUES (4, -2, 12);"
                             "INSERT INTO zones VALUES (5, 4, 1);";

/*! A shown SQL table window over the zones whose scatter plot of the area (y) over the column
 *  the test names (x) is drawn under an X display. */
class NMSqlScatterPlotTest : public nmsqltest::NMSqlConnectionTest
{
protected:
    void SetUp() override
    {
        const QString file = path(QStringLiteral("zones.ovd"));
        ASSERT_TRUE(nmsqltest::makeDatabase(file, kPlotSql));
        mModel = std::make_unique<NMSqlTableModel>(nullptr, connect(file, nmsqltest::kReadOnly));
        mModel->setDatabaseName(file);
        mModel->setTable(QStringLiteral("zones"));
        ASSERT_TRUE(mModel->select());
        mView = std::make_unique<NMSqlTableView>(mModel.get(), NMSqlTableView::NMTABVIEW_STANDALONE);
        // The logger is a child of the view and is deleted with it. mLog is declared before mView,
        // so the receiver of the messages outlives their sender.
        auto* logger = new NMLogger(mView.get());
        QObject::connect(logger, &NMLogger::sendLogMsg, &mLog, &nmsqltest::NMLogCollector::insertHtml);
        mView->setLogger(logger);
        mView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView.get()));
    }

    void TearDown() override
    {
        // The view works on the raw model pointer it was given, so it goes first. The model goes
        // before the base class clean-up because it was built on a connection made through
        // connect().
        mView.reset();
        mModel.reset();
        NMSqlConnectionTest::TearDown();
    }

    /*! "Scatter Plot ..." on the area, with \a xColumn typed as the x column. */
    void plot(const QString& xColumn)
    {
        QHeaderView* header = mView->findChild<QTableView*>()->horizontalHeader();
        // Section 1 is the area, the second column of the table. The press in the middle of its
        // header is what makes it the y column of the plot.
        QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + header->sectionSize(1) / 2, header->height() / 2));
        QMenu* menu = nmtablewindowtest::columnHeaderMenu(mView.get());
        menu->hide();
        // The script has to be in place before the entry is triggered, because the input dialog
        // opens and closes inside trigger(). It keeps the offered columns for the test and then
        // types the name, which need not be one of them.
        NMScriptedDialogs dialogs;
        dialogs.onExec = [&](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            mOffered = input->comboBoxItems();
            input->setTextValue(xColumn);
            return int(QDialog::Accepted);
        };
        for (QAction* action : menu->actions())
        {
            if (action->menu() != nullptr && action->text() == QLatin1String("Graph Column"))
            {
                action->menu()->actions().first()->trigger();
            }
        }
    }

    NMChartView* chartView() const { return mView->findChild<NMChartView*>(); }

    nmsqltest::NMLogCollector mLog;
    QStringList mOffered;
    std::unique_ptr<NMSqlTableModel> mModel;
    std::unique_ptr<NMSqlTableView> mView;
};

TEST_F(NMSqlScatterPlotTest, OnePointPerRecordOnAxesSpanningTheValues)
{
    plot(QStringLiteral("pop"));
    EXPECT_EQ(mOffered, QStringList({"rowidx", "area", "pop"}));
    NMChartView* view = chartView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    ASSERT_EQ(view->getContextView()->GetScene()->GetNumberOfItems(), 1u);
    auto* chart = vtkChartXY::SafeDownCast(view->getContextView()->GetScene()->GetItem(0));
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->GetNumberOfPlots(), 1);
    auto* points = vtkPlotPoints::SafeDownCast(chart->GetPlot(0));
    ASSERT_NE(points, nullptr);
    vtkTable* table = points->GetInput();
    ASSERT_EQ(table->GetNumberOfRows(), 5);
    EXPECT_STREQ(table->GetColumnName(0), "pop");
    EXPECT_STREQ(table->GetColumnName(1), "area");
    const double x[] = {10, 3, 8, 12, 1};
    // Record 3 has a NULL area and is still plotted, with y = 0, so five records give five points.
    // The points keep the order of the records and are not sorted by x.
    const double y[] = {1.5, 7.25, 0, -2, 4};
    for (int r = 0; r < 5; ++r)
    {
        EXPECT_FLOAT_EQ(table->GetValue(r, 0).ToFloat(), float(x[r])) << r;
        EXPECT_FLOAT_EQ(table->GetValue(r, 1).ToFloat(), float(y[r])) << r;
    }
    EXPECT_EQ(points->GetMarkerStyle(), vtkPlotPoints::SQUARE);

    vtkAxis* left = chart->GetAxis(vtkAxis::LEFT);
    // The axes end at the smallest and largest values themselves, without a margin: -2 and 7.25
    // for the area, 1 and 12 for the population.
    EXPECT_DOUBLE_EQ(left->GetMinimum(), -2);
    EXPECT_DOUBLE_EQ(left->GetMaximum(), 7.25);
    EXPECT_EQ(left->GetTitle(), std::string("area"));
    vtkAxis* bottom = chart->GetAxis(vtkAxis::BOTTOM);
    EXPECT_DOUBLE_EQ(bottom->GetMinimum(), 1);
    EXPECT_DOUBLE_EQ(bottom->GetMaximum(), 12);
    EXPECT_EQ(bottom->GetTitle(), std::string("pop"));
    EXPECT_EQ(bottom->GetLabelProperties()->GetFontSize(), 16);
}

TEST_F(NMSqlScatterPlotTest, AWrongXColumnIsLoggedAndShowsNoChart)
{
    plot(QStringLiteral("popp"));
    // The misspelt name passes the dialog and is turned down by the database, whose message
    // reaches the log through the logger.
    EXPECT_TRUE(mLog.text().contains(QStringLiteral("no such column"))) << mLog.text().toStdString();
    NMChartView* view = chartView();
    // The chart view exists even when the query fails, so the test asks for a hidden view and not
    // for a missing one.
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->isVisible());
}

} // namespace
