// The SQL table window's operations on its table: columns, rows, calculation, normalising,
// statistics, the scatter plot, user queries, joins and the delimited text export.

#include "NMSqlTableView.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <QHeaderView>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QTableView>
#include <QTextStream>

#include "vtkAxis.h"
#include "vtkChartXY.h"
#include "vtkContextScene.h"
#include "vtkContextView.h"
#include "vtkFloatArray.h"
#include "vtkNew.h"
#include "vtkPlotPoints.h"
#include "vtkRenderWindow.h"
#include "vtkTable.h"
#include "vtkTextProperty.h"

#include "NMAddColumnDialog.h"
#include "NMChartView.h"
#include "NMGlobalHelper.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlTableModel.h"
#include "NMTableWindowSupport.h"
#include "ORVANEMainWin.h"

namespace
{

// the rows written between two flushes of the export
constexpr int kExportFlushRows = 1000;

// the schema under which a join sees its source database
const QString kJoinSchema = QStringLiteral("srcdb");

// a number as SQL text that reads back as the same double
QString exactNumber(double value)
{
    // For double, max_digits10 is 17, so 0.1 is written as 0.10000000000000001. With fewer digits
    // the text could read back as a neighbouring double, and a column's extreme value would no
    // longer match the limit it is compared with.
    return QString::number(value, 'g', std::numeric_limits<double>::max_digits10);
}

} // namespace

// The proxy's filter is a bare condition, so the keyword and the leading space are added here and
// callers can append the result directly to a table name. Without a selection the empty string
// makes their statements cover the whole table.
QString NMSqlTableView::selectionWhere() const
{
    return mSortFilter->getSelCount() > 0 ? QStringLiteral(" where ") + mSortFilter->getFilter() : QString();
}

void NMSqlTableView::messageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text) const
{
    QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
    NMGlobalHelper::execDialog(&box);
}

// A default-constructed QSqlDatabase is invalid and reports itself as not open. Callers therefore
// need only the one isOpen() test for a missing main window, a session without a file, a missing
// connection name and a failed opening.
QSqlDatabase NMSqlTableView::sessionConnection()
{
    // specified: the main window reached through the helper
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    if (win == nullptr || win->getSessionDbFileName().isEmpty())
    {
        return QSqlDatabase();
    }
    const QString conName = win->getDbConnection(win->getSessionDbFileName(), true, QString());
    // The second argument of database() opens the connection if it is closed. An opening that
    // fails still returns a handle, which is why isOpen() and not the connection name is what
    // callers must test.
    return conName.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(conName, true);
}

// ---------------------------------------------------------------------------------------------
// columns and rows

void NMSqlTableView::addColumn()
{
    // the dialog stays a child of the window when it is cancelled
    auto* dlg = new NMAddColumnDialog(this);
    QString name;
    int type = QVariant::Invalid;
    // The test for taken names goes through getColumnIndex, which ignores case as SQLite does for
    // column names: with a column "area" in the table, "Area" counts as taken.
    if (!nmtablewindow::askNewColumn(*dlg, [this](const QString& n) { return getColumnIndex(n) >= 0; }, name, type))
    {
        return;
    }
    delete dlg;
    if (mSortFilter->insertColumn(name, QVariant::Type(type)))
    {
        updateSelection(mbSwitchSelection);
    }
}

void NMSqlTableView::deleteColumn()
{
    // Picked records are remembered by their key values, so the key column has to stay. The
    // comparison ignores case because SQLite treats differently cased spellings as the same
    // column.
    if (mLastClickedColumn.compare(mPrimaryKey, Qt::CaseInsensitive) == 0)
    {
        messageBox(QMessageBox::Critical, this, tr("Delete Column"), tr("The primary key cannot be deleted!"));
        return;
    }
    // The existence test comes second, so it runs only after the user has confirmed. Cancel is the
    // default button, and both exits leave the table as it was.
    if (NMGlobalHelper::question(nullptr, QString(), tr("Delete Field '%1'?").arg(mLastClickedColumn),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Cancel ||
        getColumnIndex(mLastClickedColumn) < 0)
    {
        return;
    }
    const QString name = mLastClickedColumn;
    if (!mSortFilter->removeColumn(name))
    {
        messageBox(QMessageBox::Critical, this, tr("Delete Column"), tr("Failed to delete column!"));
        return;
    }
    // The name has to leave the list before the hiding loop below, which would otherwise ask for a
    // column that no longer exists.
    mHiddenColumns.removeAll(name);
    updateSelection(mbSwitchSelection);
    // the columns moved: the hidden ones are hidden again where they are now
    for (int c = 0; c < mModel->columnCount(); ++c)
    {
        // The view hides positions, not names. With columns id, a, b, c and b hidden at position
        // 2, deleting a moves b to 1 and c to 2. Showing everything first keeps c from inheriting
        // the hidden state of b.
        mTableView->showColumn(c);
    }
    // hideAttribute hands mHiddenColumns itself to its helper, so the loop runs over a copy. A
    // change to the list during the loop would otherwise invalidate the iteration.
    const QStringList hidden = mHiddenColumns;
    for (const QString& column : hidden)
    {
        hideAttribute(column);
    }
}

void NMSqlTableView::indexColumn()
{
    const int column = getColumnIndex(mLastClickedColumn);
    if (column < 0)
    {
        return;
    }
    if (mSortFilter->createColumnIndex(column))
    {
        messageBox(QMessageBox::Information, this, tr("Index Column"),
                   QStringLiteral("'") + mLastClickedColumn + tr("' successfully indexed!"));
    }
    else
    {
        logMsg(NMLogger::NM_LOG_ERROR, tr("Failed to index column '") + mLastClickedColumn + QStringLiteral("'!"));
    }
}

void NMSqlTableView::hideAttribute(const QString& name)
{
    nmtablewindow::hideColumn(mTableView, mHiddenColumns, mModel, name);
}

void NMSqlTableView::unhideAttribute(const QString& name)
{
    nmtablewindow::unhideColumn(mTableView, mHiddenColumns, mModel, name);
}

void NMSqlTableView::callHideColumn()
{
    hideAttribute(mLastClickedColumn);
}

void NMSqlTableView::callUnHideColumn()
{
    nmtablewindow::unhidePickedColumn(this, mTableView, mHiddenColumns, mModel);
}

void NMSqlTableView::addRow()
{
    if (mSortFilter->addRow())
    {
        // The total is asked from the proxy again instead of being raised by one, so the status
        // shows what the table really holds. The number of selected records is passed on
        // unchanged.
        mlNumRecs = mSortFilter->getNumTableRecords();
        updateSelectionAdmin(long(mlNumSelRecs));
    }
}

void NMSqlTableView::addRows()
{
    bool ok = false;
    // The lower bound of 1 keeps the count positive, so the cast to unsigned below cannot wrap
    // around. Cancelling is told apart from a valid number by ok alone.
    const int count = NMGlobalHelper::getInt(this, tr("Add Rows ..."), tr("Number of rows:"), 1, 1,
                                             std::numeric_limits<int>::max(), 1, &ok);
    if (ok && mSortFilter->addRows(unsigned(count)))
    {
        mlNumRecs = mSortFilter->getNumTableRecords();
        updateSelectionAdmin(long(mlNumSelRecs));
    }
}

// ---------------------------------------------------------------------------------------------
// values and statistics

void NMSqlTableView::calcColumn()
{
    // The prompt shows the start of the statement, and the user types only what follows the equals
    // sign, for instance an expression over other columns. The prompt itself is not executed:
    // updateData gets the column and the expression separately.
    const QString prompt = QStringLiteral("UPDATE %1 SET %2 = ")
                               .arg(escapeTable(mModel->tableName()), escapeField(mLastClickedColumn));
    const QString expression = NMGlobalHelper::getMultiLineInput(prompt, QString(), this);
    if (expression.isEmpty())
    {
        return;
    }
    QString error;
    // Success is judged by the error text, not by a return value: an empty string afterwards means
    // the update went through.
    mSortFilter->updateData(getColumnIndex(mLastClickedColumn), mLastClickedColumn, expression, error);
    if (!error.isEmpty())
    {
        // specified: the main window reached through the helper
        messageBox(QMessageBox::Critical, NMGlobalHelper::getMainWindow(), tr("Calculate Column"), error);
        return;
    }
    // A selection kept as a where clause can match other records once the values have changed, so
    // the selection is brought up to date before the view is refreshed.
    updateProxySelection(QItemSelection(), QItemSelection());
    refreshTableView();
}

// Works in two passes: one query finds a common minimum and maximum over all named columns, then
// each column gets a companion with the suffix _N filled by an SQL expression. Because the range
// is shared, the new columns stay comparable with one another. If a column fails in the second
// pass, those finished before it remain.
void NMSqlTableView::normalise()
{
    // specified: the main window reached through the helper
    QWidget* win = NMGlobalHelper::getMainWindow();
    bool ok = false;
    const QString fields = NMGlobalHelper::getText(win, tr("Normalise Fields"),
                                                   tr("List of Field Names (separated by whitespace):"), QString(), &ok);
    if (!ok || fields.isEmpty())
    {
        return;
    }
    // The translated text is kept in a variable because the chosen mode is recognised by comparing
    // with it further down. Comparing with an untranslated literal would break in another
    // language.
    const QString cost = tr("Cost Criterion");
    const QString mode =
        NMGlobalHelper::getItem(win, tr("Normalisation Mode"), tr("Select mode"), {cost, tr("Benefit Criterion")}, 0, false, &ok);
    if (!ok)
    {
        return;
    }
    const QStringList names = fields.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);

    // one range over all the columns and the processed records
    QStringList ranges;
    // All names are checked before the table is touched, so a misspelt one ends the run without
    // any column having been added.
    for (const QString& name : names)
    {
        if (getColumnIndex(name) < 0)
        {
            logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Could't find any numeric array '%1'!").arg(name));
            return;
        }
        // Each name yields two result columns, so the k-th name, counted from 0, has its minimum
        // at 2k and its maximum at 2k + 1. The reading loop steps by two for this reason.
        ranges << QStringLiteral("min(%1), max(%1)").arg(escapeField(name));
    }
    // Input made only of blanks passes the earlier isEmpty() test but leaves no names after the
    // split. Without this exit the query would have an empty select list.
    if (names.isEmpty())
    {
        return;
    }
    // The limits start the wrong way round so that the first real value replaces both. If no
    // column has a value they stay like this, the range comes out negative, and the expression
    // below becomes 0.
    double minimum = std::numeric_limits<double>::max();
    double maximum = -std::numeric_limits<double>::max();
    {
        // The query has a block of its own so that it is gone before columns are inserted. A
        // select still open on the connection can keep SQLite from changing the table.
        QSqlQuery query(mModel->database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("select %1 from %2%3")
                            .arg(ranges.join(QStringLiteral(", ")), escapeTable(mModel->tableName()), selectionWhere())) ||
            !query.next())
        {
            logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral("::normalise() : ") + query.lastError().text());
            return;
        }
        for (int i = 0; i < 2 * names.size(); i += 2)
        {
            // min() is null only if the column has no values among the processed records, and
            // max() is null then too. Read as a number, null would give 0 and could wrongly widen
            // the common range.
            if (!query.value(i).isNull())
            {
                minimum = std::min(minimum, query.value(i).toDouble());
                maximum = std::max(maximum, query.value(i + 1).toDouble());
            }
        }
        query.finish();
    }
    const double range = maximum - minimum;

    for (const QString& name : names)
    {
        const QString target = QStringLiteral("%1_N").arg(name);
        if (!mSortFilter->insertColumn(target, QVariant::Double))
        {
            return;
        }
        // all values alike give 0
        const QString column = escapeField(name);
        // Cost turns the largest value into 0 and the smallest into 1, benefit the reverse. With a
        // minimum of 1.5 and a maximum of 6.5 the range is 5, and the value 2.5 becomes (6.5 -
        // 2.5) / 5 = 0.8 as cost or (2.5 - 1.5) / 5 = 0.2 as benefit.
        const QString expression =
            !(range > 0) ? QStringLiteral("0")
            : mode == cost
                ? QStringLiteral("(%1 - %2) / %3").arg(exactNumber(maximum), column, exactNumber(range))
                : QStringLiteral("(%1 - %2) / %3").arg(column, exactNumber(minimum), exactNumber(range));
        QString error;
        mSortFilter->updateData(getColumnIndex(target), target, expression, error);
        if (!error.isEmpty())
        {
            logMsg(NMLogger::NM_LOG_ERROR, error);
            return;
        }
    }
    updateProxySelection(QItemSelection(), QItemSelection());
}

// Builds a one-row table in the session database within a transaction, then opens it in a window.
// The stddev column first receives the variance from the select and is overwritten with its square
// root in a second step. The order is attach, begin, create, update, commit or roll back, detach,
// show.
void NMSqlTableView::colStats()
{
    // specified: the main window reached through the helper
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    if (mLastClickedColumn.isEmpty() || mModel == nullptr || win == nullptr)
    {
        return;
    }
    QString tableName = mModel->tableName();
    // The model's table name may already carry quotes. They are removed because the name becomes
    // part of the result name and is quoted afresh by the driver further down.
    tableName.remove(QLatin1Char('"'));
    QString resultName = QStringLiteral("%1_%2_stats").arg(tableName, mLastClickedColumn);
    // For the table parcels and the column area this tries parcels_area_stats, then
    // parcels_area_stats_2, parcels_area_stats_3 and so on until no listed table has the name.
    for (int n = 2; win->getTableList().contains(resultName); ++n)
    {
        resultName = QStringLiteral("%1_%2_stats_%3").arg(tableName, mLastClickedColumn).arg(n);
    }

    const QString title = tr("User Query");
    QSqlDatabase session = sessionConnection();
    if (!session.isOpen())
    {
        messageBox(QMessageBox::Critical, this, title, tr("The session database is not open!"));
        return;
    }
    // a table of another database is read through an attachment named after the result
    const QSqlDatabase tableDb = mModel->database();
    // An attachment is needed only if both the connection and the file differ. Two connections to
    // the same file already see the same tables.
    const bool attach =
        session.connectionName() != tableDb.connectionName() && session.databaseName() != tableDb.databaseName();
    if (attach && !NMGlobalHelper::attachDatabase(session, tableDb.databaseName(), resultName))
    {
        messageBox(QMessageBox::Critical, this, title, tr("Failed attaching the table database to the session database!"));
        return;
    }
    // The statement runs on the session connection, so its driver does the quoting, not the
    // model's. Schema and table are quoted one by one and joined with a dot, since quoting them as
    // a single name would leave the dot's meaning to the driver.
    const QSqlDriver* driver = session.driver();
    const QString column = driver->escapeIdentifier(mLastClickedColumn, QSqlDriver::FieldName);
    const QString table = (attach ? driver->escapeIdentifier(resultName, QSqlDriver::TableName) + QLatin1Char('.')
                                  : QString()) +
                          driver->escapeIdentifier(tableName, QSqlDriver::TableName);
    const QString result = driver->escapeIdentifier(resultName, QSqlDriver::TableName);
    // the variance from the mean of the squares, in real arithmetic also for integer columns
    const QString stats = QStringLiteral("select count(%1) as count, min(%1) as minimum, max(%1) as maximum, "
                                         "avg(%1) as mean, (avg(%1 * %1) - (avg(%1) * avg(%1))) as stddev, "
                                         "sum(%1) as sum  from %2%3")
                              .arg(column, table, selectionWhere());

    QString error;
    session.transaction();
    {
        QSqlQuery query(session);
        query.setForwardOnly(true);
        double variance = 0;
        bool ok = query.exec(QStringLiteral("Create table %1 as %2").arg(result, stats));
        if (ok)
        {
            ok = query.exec(QStringLiteral("Select stddev from %1").arg(result));
            // An aggregate without grouping always returns one row. If the column has no values
            // the variance is null, which reads as 0, so the table ends up with a stddev of 0
            // beside an empty minimum, maximum and mean.
            if (ok && query.next())
            {
                variance = query.value(0).toDouble();
            }
            query.finish();
        }
        if (ok)
        {
            // rounding can leave the variance of equal values a little below 0
            ok = query.prepare(QStringLiteral("Update %1 set stddev = ?").arg(result));
            // For the values 1, 2 and 3 the mean of the squares is 14/3 and the squared mean is 4,
            // so the variance is 0.667 and 0.816 is stored. The root is taken here because SQLite
            // offers sqrt only when built with its math functions.
            query.addBindValue(std::sqrt(std::max(0.0, variance)));
            ok = ok && query.exec();
        }
        if (!ok)
        {
            error = query.lastError().text();
        }
        query.finish();
    }
    // The error text doubles as the success flag. A failed commit fills it as well, so the
    // rollback below covers both a failed statement and a failed commit.
    if (error.isEmpty() && !session.commit())
    {
        error = session.lastError().text();
    }
    if (!error.isEmpty())
    {
        session.rollback();
    }
    // Detaching has to wait until the transaction has ended, since SQLite refuses it inside one.
    // It runs after success and failure alike, so the attachment does not outlive this call.
    if (attach)
    {
        NMGlobalHelper::detachDatabase(session, resultName);
    }
    if (!error.isEmpty())
    {
        messageBox(QMessageBox::Critical, this, title, error + QLatin1Char('\n'));
        return;
    }
    ++mQueryCounter;
    win->createTableView(win->getSessionDbFileName(), resultName, resultName);
}

void NMSqlTableView::plotScatter()
{
    auto* chartView = new NMChartView(this);
    chartView->setLogger(mLogger);
    vtkNew<vtkChartXY> chart;
    // The scene holds its own reference to the chart, so the chart survives when the vtkNew
    // pointer goes out of scope at the end of this method.
    chartView->getContextView()->GetScene()->AddItem(chart);

    // A negative record count is raised to 0, because the arrays below are sized with this number.
    const qint64 numPoints = std::max<qint64>(0, mSortFilter->getNumTableRecords());
    QStringList columns;
    for (int c = 0; c < mModel->columnCount(); ++c)
    {
        columns << mModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    bool ok = false;
    // The list is editable, so a name that is not in it can come back; the column test below
    // catches that. Cancelling does not end the plot but falls back to the first column, and
    // value(0) gives an empty string if there are none.
    QString xColumn = NMGlobalHelper::getItem(this, tr("Pick x column"), QString(), columns, 0, true, &ok);
    if (!ok)
    {
        xColumn = columns.value(0);
    }

    // SQLite would read an unknown name in double quotes as a text
    if (getColumnIndex(xColumn) < 0)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("no such column: %1").arg(xColumn));
        return;
    }

    vtkNew<vtkTable> points;
    // x has to be added before y, because the filling and the plot address the table's columns by
    // position.
    for (const QString& name : {xColumn, mLastClickedColumn})
    {
        vtkNew<vtkFloatArray> values;
        values->SetNumberOfComponents(1);
        values->SetNumberOfTuples(numPoints);
        // If the select returns fewer rows than were counted, the remaining points lie at 0
        // instead of showing uninitialised memory.
        values->FillValue(0.0f);
        values->SetName(name.toUtf8().constData());
        points->AddColumn(values);
    }

    const QString x = escapeField(xColumn);
    const QString y = escapeField(mLastClickedColumn);
    const QString table = escapeTable(mModel->tableName());
    QSqlQuery query(mModel->database());
    query.setForwardOnly(true);
    // Here y fills the first placeholder, so results 0 and 1 belong to y and 2 and 3 to x. The
    // select for the points below has them the other way round.
    if (!query.exec(QStringLiteral("select min(%1),max(%1), min(%2), max(%2) from %3").arg(y, x, table)))
    {
        logMsg(NMLogger::NM_LOG_ERROR, query.lastError().text());
        return;
    }
    query.next();
    const double yMin = query.value(0).toDouble();
    const double yMax = query.value(1).toDouble();
    const double xMin = query.value(2).toDouble();
    const double xMax = query.value(3).toDouble();
    query.finish();

    // No selection condition is added here or to the limits above, so the plot and its axes cover
    // the whole table even while records are selected.
    if (!query.exec(QStringLiteral("select %1, %2 from %3").arg(x, y, table)))
    {
        logMsg(NMLogger::NM_LOG_ERROR, query.lastError().text());
        return;
    }
    auto* xValues = vtkFloatArray::SafeDownCast(points->GetColumn(0));
    auto* yValues = vtkFloatArray::SafeDownCast(points->GetColumn(1));
    // The index is tested before the next row is fetched, so a table that has grown since it was
    // counted cannot write past the end of the arrays. Null values are plotted as 0.
    for (vtkIdType i = 0; i < numPoints && query.next(); ++i)
    {
        xValues->SetValue(i, query.value(0).toFloat());
        yValues->SetValue(i, query.value(1).toFloat());
    }
    query.finish();

    auto* plot = vtkPlotPoints::SafeDownCast(chart->AddPlot(vtkChart::POINTS));
    plot->SetInputData(points, 0, 1);
    plot->SetColor(0.7, 0.7, 0.7);
    plot->SetMarkerStyle(vtkPlotPoints::SQUARE);
    plot->SetMarkerSize(-8);

    // the axes span the values, not the chart's rounded bounds
    vtkAxis* left = chart->GetAxis(vtkAxis::LEFT);
    left->SetBehavior(vtkAxis::FIXED);
    left->SetRange(yMin, yMax);
    left->SetTitle(mLastClickedColumn.toUtf8().constData());
    left->GetLabelProperties()->SetFontSize(16);
    vtkAxis* bottom = chart->GetAxis(vtkAxis::BOTTOM);
    bottom->SetBehavior(vtkAxis::FIXED);
    bottom->SetRange(xMin, xMax);
    bottom->SetTitle(xColumn.toUtf8().constData());
    bottom->GetLabelProperties()->SetFontSize(16);

    chartView->show();
    chartView->getRenderWindow()->Render();
}

// ---------------------------------------------------------------------------------------------
// queries, joins and export

void NMSqlTableView::userQuery()
{
    if (mModel == nullptr)
    {
        return;
    }
    const QString sql = NMGlobalHelper::getMultiLineInput(
        tr("Arbitrary SQL-SELECT Query"), QStringLiteral("select * from %1").arg(escapeTable(mModel->tableName())), this);
    if (!sql.isEmpty())
    {
        processUserQuery(QStringLiteral("query"), sql);
    }
}

// Runs the text as the body of a "Create table ... as" statement, so the result is stored and can
// be opened like other tables. Text that is not a select makes the statement fail, and the
// database's message is shown. The new window opens only after the commit and the detaching.
void NMSqlTableView::processUserQuery(const QString& queryName, const QString& sql)
{
    const QString title = tr("User Query");
    // specified: the main window reached through the helper
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    QSqlDatabase session = sessionConnection();
    if (win == nullptr || !session.isOpen())
    {
        messageBox(QMessageBox::Critical, this, title, tr("The session database is not open!"));
        return;
    }
    QString tableName = queryName;
    // The session database is asked as well as the window's list, because it can hold tables that
    // are not in that list.
    const QStringList sessionTables = session.tables(QSql::Tables);
    // The plain name is tried first. The counter is a member and keeps rising across calls: if it
    // stands at 3, the next candidate is query_4.
    while (win->getTableList().contains(tableName) || sessionTables.contains(tableName))
    {
        tableName = QStringLiteral("%1_%2").arg(queryName).arg(++mQueryCounter);
    }

    // the tables of other table databases are reached through attachments for this query only
    const QStringList external = NMGlobalHelper::identifyExternalDbs(session, sql);
    NMGlobalHelper::attachMultipleDbs(session, external);
    QString error;
    session.transaction();
    {
        QSqlQuery query(session);
        // The two-argument form of arg() replaces both placeholders in one pass. Chained calls
        // would also replace a %2 inside the inserted text, for example in a condition such as
        // like '%2%'.
        if (!query.exec(QStringLiteral("Create table %1 as %2")
                            .arg(session.driver()->escapeIdentifier(tableName, QSqlDriver::TableName), sql)))
        {
            error = query.lastError().text();
        }
        // The statement must be released before the commit and the detaching below, as SQLite can
        // refuse to detach a database that a statement still uses.
        query.finish();
        query.clear();
    }
    if (error.isEmpty() && !session.commit())
    {
        error = session.lastError().text();
    }
    if (!error.isEmpty())
    {
        session.rollback();
    }
    // Runs on both paths, and only after the commit or rollback, because a database cannot be
    // detached within a transaction.
    NMGlobalHelper::detachMultipleDbs(session, external);
    if (!error.isEmpty())
    {
        messageBox(QMessageBox::Critical, this, title, error + QLatin1Char('\n'));
        return;
    }
    win->createTableView(win->getSessionDbFileName(), tableName, tableName);
}

void NMSqlTableView::joinAttributes()
{
    // specified: the main window reached through the helper
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    if (win == nullptr)
    {
        return;
    }
    QStringList candidates;
    QMap<QString, QSqlTableModel*> models;
    const QMap<QString, ORVANEMainWin::TableObject>& objects = win->getTableList();
    for (auto it = objects.cbegin(); it != objects.cend(); ++it)
    {
        // The window's own table is left out by its title, and entries without a view are skipped
        // because getModel() is called on the view next.
        if (it.key() != windowTitle() && it.value().second)
        {
            candidates << it.key();
            models.insert(it.key(), it.value().second->getModel());
        }
    }
    const QString sourceName =
        nmtablewindow::pickListItem(this, tr("Source Tables"), tr("Select the source table:"), candidates);
    QSqlTableModel* source = models.value(sourceName);
    if (sourceName.isEmpty() || source == nullptr)
    {
        return;
    }
    QString srcTable = source->tableName();
    if (srcTable.isEmpty())
    {
        srcTable = sourceName;
    }
    QString srcFile = source->database().databaseName();
    auto* sqlSource = qobject_cast<NMSqlTableModel*>(source);
    if (srcFile.isEmpty() && sqlSource != nullptr)
    {
        srcFile = sqlSource->getDatabaseName();
    }
    if (srcFile.isEmpty())
    {
        return;
    }

    // only columns with a value in the first row can carry a key
    const auto keyFields = [](const QAbstractItemModel* model) {
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
        {
            // In an empty table the index for row 0 is invalid and so is its data, so no column
            // qualifies. The field lists are then empty, and the contains() tests below end the
            // join.
            if (model->data(model->index(0, c)).isValid())
            {
                names << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            }
        }
        return names;
    };
    const QStringList srcFields = keyFields(source);
    const QStringList tarFields = keyFields(mModel);
    bool ok = false;
    const QString tarField = NMGlobalHelper::getItem(this, tr("Select Target Join Field"), tr("Select Target Join Field"),
                                                     tarFields, 0, false, &ok);
    if (!ok || !tarFields.contains(tarField))
    {
        return;
    }
    const QString srcField = NMGlobalHelper::getItem(this, tr("Select Source Join Field"), tr("Select Source Join Field"),
                                                     srcFields, 0, false, &ok);
    if (!ok || !srcFields.contains(srcField))
    {
        return;
    }
    QStringList fields = NMGlobalHelper::getMultiItemSelection(tr("Select Fields"), tr("Select source fields to join:"),
                                                               srcFields, this);
    if (fields.isEmpty())
    {
        return;
    }

    joinFields(tarField, source->database().connectionName(), srcTable, srcField, fields);
    // The name is fetched first because clear() also resets the model's table name. setTable()
    // then reads the column structure anew, which is what makes joined columns known to the model,
    // and select() loads the records.
    const QString tableName = mModel->tableName();
    mModel->clear();
    mModel->setTable(tableName);
    mModel->select();
    update();
    updateSelection(mbSwitchSelection);
}

// Adds the fields through a temporary attachment of the source file to the target's connection.
// Write access is opened first, and every way out returns to the read model, so the table is not
// left writable after a failure.
bool NMSqlTableView::joinFields(const QString& targetField, const QString& srcConnName, const QString& srcTable,
                                const QString& srcField, QStringList& joinFields)
{
    const QString where = ctx + QStringLiteral("::joinFields");
    if (!mSortFilter->openWriteModel())
    {
        logMsg(NMLogger::NM_LOG_ERROR, where + QStringLiteral("() - no write connection to target table!"));
        mSortFilter->openReadModel();
        return false;
    }
    const QSqlDatabase source = QSqlDatabase::database(srcConnName, true);
    if (!source.isValid() || !source.isOpen())
    {
        logMsg(NMLogger::NM_LOG_ERROR, where + QStringLiteral("() - failed getting the source table!"));
        mSortFilter->openReadModel();
        return false;
    }
    // The handle is taken only after the write model has been opened, so that the attachment is
    // made on the connection the model uses for the join.
    QSqlDatabase target = mModel->database();
    if (!NMGlobalHelper::attachDatabase(target, source.databaseName(), kJoinSchema))
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               where + QStringLiteral("() - attaching source database failed : ") + source.databaseName());
        mSortFilter->openReadModel();
        return false;
    }

    QString error;
    const bool ok = mSortFilter->joinColumns(targetField, kJoinSchema, srcTable, srcField, joinFields, error);
    if (!ok)
    {
        logMsg(NMLogger::NM_LOG_ERROR, where + QStringLiteral("() - failed re-creating original target table! : ") + error);
    }
    // The source is detached while the write connection is still in use; the attachment belongs to
    // that connection and would not be found on another.
    NMGlobalHelper::detachDatabase(target, kJoinSchema);
    mSortFilter->openReadModel();
    return ok;
}

void NMSqlTableView::exportTable()
{
    // specified: the main window reached through the helper
    const QString fileName = nmtablewindow::exportFileName(NMGlobalHelper::getMainWindow(), windowTitle());
    if (!fileName.isEmpty())
    {
        writeDelimTxt(fileName, false);
    }
}

// The query is read forward and each record is streamed to a temporary file that replaces the
// target on commit. Every early return leaves the QSaveFile uncommitted, so its destructor drops
// the temporary file and an existing file of that name keeps its content.
bool NMSqlTableView::writeDelimTxt(const QString& fileName, bool /*selectedRecs*/)
{
    const QString title = tr("Export Table");
    // the file appears only once it is complete
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        messageBox(QMessageBox::Critical, this, title, tr("Couldn't create file '") + fileName + QStringLiteral("'!"));
        return false;
    }
    QSqlDatabase db = mModel->database();
    // The transaction only brackets the reading. Nothing is changed in the database, so the commit
    // simply ends it, also after a failed query.
    db.transaction();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select * from %1%2").arg(escapeTable(mModel->tableName()), selectionWhere())))
    {
        messageBox(QMessageBox::Critical, this, title, query.lastError().text());
        query.finish();
        db.commit();
        return false;
    }

    QTextStream out(&file);
    // The header comes from the model and the values from "select *", so both must have the
    // columns in the same order.
    out << nmtablewindow::exportHeader(mModel);
    const QChar quote(QLatin1Char('\''));
    const QString nullText(2, quote);
    const int nvalues = query.record().count();
    // a record goes to the stream as one line, built in the memory of the one before
    QString line;
    line.reserve(256);
    for (int written = 1; query.next(); ++written)
    {
        // resize(0) keeps the reserved memory, whereas clear() would give it back and force a new
        // allocation for each record.
        line.resize(0);
        for (int c = 0; c < nvalues; ++c)
        {
            if (c > 0)
            {
                line += QLatin1Char(',');
            }
            const QVariant value = query.value(c);
            // The null test comes before the type because drivers can return a null that still
            // carries the column's type. It would otherwise be written as an ordinary 0 or empty
            // text.
            switch (value.isNull() ? QVariant::Invalid : value.type())
            {
            case QVariant::Invalid:
                line += nullText;
                break;
            case QVariant::String:
                nmtablewindow::appendQuoted(line, value.toString(), quote);
                break;
            case QVariant::Int:
            case QVariant::LongLong:
            {
                // integers are most of many tables: written without a string of their own
                char digits[24];
                // The longest 64-bit value, -9223372036854775808, has 20 characters, so the buffer
                // of 24 always suffices. to_chars adds no terminator, so the length comes from the
                // end pointer.
                const auto end = std::to_chars(digits, digits + sizeof(digits), value.toLongLong()).ptr;
                line += QLatin1String(digits, int(end - digits));
                break;
            }
            default:
                // Doubles take this way. QVariant writes them with a decimal point whatever the
                // locale, so they cannot be split by the separating comma.
                line += value.toString();
                break;
            }
        }
        line += QLatin1Char('\n');
        out << line;
        // Counting starts at 1, so the flushes come after rows 1000, 2000 and so on. The remaining
        // rows are flushed after the loop.
        if (written % kExportFlushRows == 0)
        {
            out.flush();
        }
    }
    // The stream buffers its text, so it must be flushed before its status is tested and the file
    // committed. Otherwise the last rows could be missing and a late write error would go
    // unnoticed.
    out.flush();
    query.finish();
    query.clear();
    db.commit();
    // After a stream error commit() is not reached, so an incomplete file never takes the place of
    // the target.
    if (out.status() != QTextStream::Ok || !file.commit())
    {
        messageBox(QMessageBox::Critical, this, title, tr("Couldn't create file '") + fileName + QStringLiteral("'!"));
        return false;
    }
    return true;
}
