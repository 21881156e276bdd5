/*
 * Shows an item model in a table window, through a proxy that sorts and filters it. Two selections
 * work together: a shared one, in source rows, given through setSelectionModel(), and a private
 * one, in proxy rows, that does the highlighting. Row header presses, queries, swapping and
 * clearing change the shared selection; its change signal then updates the record counter and maps
 * the rows onto the private selection or the filter. Calculations, statistics and export work on
 * the source model and take the shared selection into account, while a join runs over all target
 * rows. Until a shared selection is set, selecting has no effect.
 */
#include "NMTableView.h"

#include <QAction>
#include <QCheckBox>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStatusBar>
#include <QTableView>
#include <QTextStream>
#include <QTime>
#include <QVBoxLayout>

#include "itkMacro.h"

#include "NMAddColumnDialog.h"
#include "NMDelimitedTextTable.h"
#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMSelectableSortFilterProxyModel.h"
#include "NMTableCalculator.h"
#include "NMTableWindowSupport.h"

namespace
{

const QString ctx = QStringLiteral("NMTableView");

// the joined rows between two updates of the progress dialog
constexpr int kJoinProgressStep = 1000;

} // namespace

NMTableView::NMTableView(QAbstractItemModel* model, QWidget* parent) : QWidget(parent)
{
    init(model, NMTABVIEW_ATTRTABLE);
}

NMTableView::NMTableView(QAbstractItemModel* model, ViewMode mode, QWidget* parent) : QWidget(parent)
{
    init(model, mode);
}

NMTableView::~NMTableView()
{
    // the model and the shared selection belong to whoever made the window
    mTableView->setModel(nullptr);
}

// The order of the steps matters. The mode is stored before initView(), which reads it for the row
// header and the column menu, and initView() creates the label and buttons that
// updateSelectionAdmin() writes to at the end. The view must exist before initView(), and the
// proxy must have its source before it is handed to the view.
void NMTableView::init(QAbstractItemModel* model, ViewMode mode)
{
    mLogger = nullptr;
    mViewMode = mode;
    mlNumSelRecs = 0;
    mRowKeyColIndex = -1;
    mlLastClickedRow = -1;
    mbSwitchSelection = false;
    mbClearSelection = false;
    mbColumnCalc = false;
    mbIsSelectable = true;
    mSelectionModel = nullptr;
    mModel = model;

    mTableView = new QTableView(this);
    initView();

    mSortFilter = new NMSelectableSortFilterProxyModel(this);
    mSortFilter->setSourceModel(mModel);
    mTableView->setModel(mSortFilter);

    mProxySelModel = new NMFastTrackSelectionModel(mSortFilter, this);
    mProxySelModel->setObjectName(QStringLiteral("FastProxySelection"));
    // Qt gives the view a new selection model of its own in setModel(), so ours has to be
    // installed after that call. It must also be built on the proxy, because a view refuses a
    // selection model that works on a different model.
    mTableView->setSelectionModel(mProxySelModel);
    updateSelectionAdmin(0);
}

void NMTableView::initView()
{
    setWindowIcon(QIcon(QStringLiteral(":table_object.png")));
    mTableView->setCornerButtonEnabled(false);
    mTableView->setAlternatingRowColors(true);
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // cells are edited by a double click that the window handles itself
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // the window sorts on a header press itself; a clickable header would sort as well
    mTableView->horizontalHeader()->setSectionsClickable(false);
    // The window flag gives the widget a frame of its own even when it has a parent, while the
    // parent goes on owning it.
    setWindowFlags(windowFlags() | Qt::Window);
    setWindowTitle(tr("Attributes"));
    mHiddenColumns.clear();
    if (mViewMode == NMTABVIEW_RASMETADATA)
    {
        mTableView->verticalHeader()->hide();
    }

    // Reaching the maximum resets a progress dialog that has auto-reset on, which is Qt's default.
    // The dialog therefore stays hidden until a calculation, join or export gives it a new range,
    // instead of popping up by itself after its minimum duration.
    mProgressDialog = new QProgressDialog(this);
    mProgressDialog->setMaximum(10);
    mProgressDialog->setValue(10);

    mStatusBar = new QStatusBar(this);
    mRecStatusLabel = new QLabel(QString(), this);
    mBtnClearSelection = new QPushButton(tr("Clear Selection"), this);
    mBtnSwitchSelection = new QPushButton(tr("Swap Selection"), this);
    mChkSelectedRecsOnly = new QCheckBox(tr("Selected Records Only"), this);
    mChkSelectedRecsOnly->setChecked(false);
    mStatusBar->addWidget(mRecStatusLabel);
    mStatusBar->addWidget(mBtnClearSelection);
    mStatusBar->addWidget(mBtnSwitchSelection);
    mStatusBar->addWidget(mChkSelectedRecsOnly);

    mLayout = new QVBoxLayout(this);
    mLayout->addWidget(mTableView);
    mLayout->addWidget(mStatusBar);

    // Item views and headers receive mouse events on their viewports, so the filter is installed
    // there and not on the widgets themselves. eventFilter() tells the three sources apart by
    // comparing these same viewport pointers.
    mTableView->horizontalHeader()->viewport()->installEventFilter(this);
    mTableView->verticalHeader()->viewport()->installEventFilter(this);
    mTableView->viewport()->installEventFilter(this);

    buildColumnHeaderMenu();

    connect(mBtnClearSelection, &QPushButton::pressed, this, &NMTableView::clearSelection);
    connect(mBtnSwitchSelection, &QPushButton::pressed, this, &NMTableView::switchSelection);
    connect(mChkSelectedRecsOnly, &QCheckBox::stateChanged, this, &NMTableView::updateSelRecsOnly);

    mManageLayerMenu = new QMenu(this);
    connect(mManageLayerMenu->addAction(tr("Load Layer")), &QAction::triggered, this, &NMTableView::loadRasLayer);
    connect(mManageLayerMenu->addAction(tr("Delete Selected Layer(s)")), &QAction::triggered, this,
            &NMTableView::deleteRasLayer);
}

// Builds the menu from a table of texts and slots. Outside the attribute table mode the entries
// marked as editing are left out, one separator among them, so that two separators do not end up
// next to each other: of ten actions and four separators, five actions and three separators
// remain.
void NMTableView::buildColumnHeaderMenu()
{
    using Slot = void (NMTableView::*)();
    struct Entry
    {
        const char* text; // null: a separator
        Slot slot;
        bool editing; // only in the attribute table mode
    };
    const Entry entries[] = {
        {QT_TR_NOOP("Select Attributes ..."), &NMTableView::selectionQuery, false},
        {nullptr, nullptr, false},
        {QT_TR_NOOP("Statistics ..."), &NMTableView::colStats, false},
        {QT_TR_NOOP("Calculate Column ..."), &NMTableView::calcColumn, true},
        {QT_TR_NOOP("Normalise Attributes ..."), &NMTableView::normalise, true},
        {nullptr, nullptr, true},
        {QT_TR_NOOP("Add Column ..."), &NMTableView::addColumn, true},
        {QT_TR_NOOP("Delete Column"), &NMTableView::deleteColumn, true},
        {nullptr, nullptr, false},
        {QT_TR_NOOP("Hide Column"), &NMTableView::callHideColumn, false},
        {QT_TR_NOOP("Unhide Column ..."), &NMTableView::callUnHideColumn, false},
        {nullptr, nullptr, false},
        {QT_TR_NOOP("Join Attributes ..."), &NMTableView::joinAttributes, true},
        {QT_TR_NOOP("Export Table ..."), &NMTableView::exportTable, false},
    };
    mColHeadMenu = new QMenu(this);
    for (const Entry& entry : entries)
    {
        if (entry.editing && mViewMode != NMTABVIEW_ATTRTABLE)
        {
            continue;
        }
        if (entry.text == nullptr)
        {
            mColHeadMenu->addSeparator();
            continue;
        }
        // QT_TR_NOOP only marks the texts in the table for translation; the lookup itself happens
        // here, at run time.
        QAction* action = mColHeadMenu->addAction(tr(entry.text));
        connect(action, &QAction::triggered, this, entry.slot);
        if (entry.slot == &NMTableView::selectionQuery)
        {
            // Kept so that setSelectable() can disable the query together with the swap button.
            mActSel = action;
        }
    }
}

// Switches the row header and the mode that eventFilter() consults at each event, so cell editing
// and the layer menu follow at once. The column menu is built once in init() and keeps the entries
// of the mode given at construction. Any other mode value leaves everything as it was.
void NMTableView::setViewMode(ViewMode mode)
{
    if (mode == NMTABVIEW_ATTRTABLE)
    {
        mTableView->verticalHeader()->show();
    }
    else if (mode == NMTABVIEW_RASMETADATA)
    {
        mTableView->verticalHeader()->hide();
    }
    else
    {
        return;
    }
    mViewMode = mode;
}

void NMTableView::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg, true);
    }
}

int NMTableView::getColumnIndex(const QString& name) const
{
    return NMGlobalHelper::findColumn(mModel, name);
}

// Turns a row as shown into a row of the source model. The two differ as soon as the table is
// sorted or filtered: the top row of the view, 0, may be source row 41. The shared selection and
// the row signals use source rows.
int NMTableView::rawRow(int row) const
{
    return mSortFilter->mapToSource(mSortFilter->index(row, 0)).row();
}

// Without a shared selection model the result is an empty selection, so callers can iterate over
// it or pass it on without a null test.
QItemSelection NMTableView::sharedSelection() const
{
    return mSelectionModel != nullptr ? mSelectionModel->getSelection() : QItemSelection();
}

// The number of rows that a run is expected to visit, used to scale the progress dialog. With 5 of
// 200 records selected it is 5, with none selected it is 200. It relies on mlNumSelRecs being kept
// current by updateSelectionAdmin().
int NMTableView::workRange() const
{
    return mlNumSelRecs != 0 ? static_cast<int>(mlNumSelRecs) : mSortFilter->sourceRowCount();
}

void NMTableView::hideSource(const QList<int>& rows)
{
    mSortFilter->hideSource(rows);
    updateSelectionAdmin(QItemSelection(), QItemSelection());
}

void NMTableView::hideRow(int row)
{
    if (row >= 0 && row < mModel->rowCount())
    {
        mTableView->hideRow(row);
    }
}

void NMTableView::filterAttribute(const QString& attr, const QString& /*pattern*/)
{
    if (attr == QLatin1String("-1") || getColumnIndex(attr) >= 0)
    {
        mStatusBar->showMessage(tr("%1 records").arg(mSortFilter->rowCount()));
    }
}

// ---------------------------------------------------------------------------------------------
// mouse handling

bool NMTableView::eventFilter(QObject* object, QEvent* event)
{
    QHeaderView* horizontal = mTableView->horizontalHeader();
    QHeaderView* vertical = mTableView->verticalHeader();
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress;
    const bool dblClick = type == QEvent::MouseButtonDblClick;

    if (object == horizontal->viewport())
    {
        if (!press)
        {
            return false;
        }
        nmtablewindow::headerPressed(horizontal, static_cast<QMouseEvent*>(event), mSortFilter, mLastClickedColumn,
                                     mColHeadMenu, [this](int column) { sortColumn(column); });
        // Not consumed, so the header still gets the press for its own work, such as resizing a
        // section.
        return false;
    }

    if (object == vertical->viewport())
    {
        if (!press)
        {
            return false;
        }
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
        {
            const int row = mTableView->rowAt(me->pos().y());
            mlLastClickedRow = row;
            // A press below the last row yields -1 and is ignored. For a real row the signal
            // carries the source row and is sent even when selecting is switched off, whereas
            // mlLastClickedRow keeps the row as shown.
            if (row >= 0)
            {
                const int raw = rawRow(row);
                if (mbIsSelectable)
                {
                    toggleRow(raw);
                }
                emit notifyLastClickedRow(raw);
            }
        }
        // Consumed, so that the header does not select the row in the view by itself; the
        // highlighting comes back through the shared selection instead.
        return true;
    }

    if (object != mTableView->viewport() || (!press && !dblClick))
    {
        return false;
    }
    const auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton)
    {
        if (mViewMode == NMTABVIEW_RASMETADATA)
        {
            showLayerMenu(me->pos(), me->globalPos());
        }
        return true;
    }
    if (dblClick && me->button() == Qt::LeftButton && mViewMode == NMTABVIEW_ATTRTABLE)
    {
        const int row = mTableView->rowAt(me->pos().y());
        const int column = mTableView->columnAt(me->pos().x());
        if (row >= 0 && column >= 0)
        {
            // An explicit edit() opens the editor although the edit triggers are switched off.
            mTableView->edit(mSortFilter->index(row, column));
        }
    }
    // cells are not selected by clicking
    return true;
}

// The row is stored before the menu opens because popup() returns at once, and loadRasLayer() and
// deleteRasLayer() read mlLastClickedRow later, when their action is triggered. A press below the
// last row opens no menu.
void NMTableView::showLayerMenu(const QPoint& local, const QPoint& global)
{
    const int row = mTableView->rowAt(local.y());
    if (row < 0)
    {
        return;
    }
    mlLastClickedRow = row;
    emit notifyLastClickedRow(rawRow(row));
    mManageLayerMenu->popup(global);
}

// Identifies the layer by two columns of the clicked row joined with a colon: a coll_name of "dem"
// and an oid of 7 give "dem:7". The covername goes along as the second argument. The row was
// stored as shown and is mapped to the source first, since the values are read from the source
// model.
void NMTableView::loadRasLayer()
{
    const int raw = rawRow(static_cast<int>(mlLastClickedRow));
    const auto value = [this, raw](const char* column) {
        return mModel->data(mModel->index(raw, getColumnIndex(QLatin1String(column))));
    };
    emit notifyLoadRasLayer(QStringLiteral("%1:%2").arg(value("coll_name").toString()).arg(value("oid").toInt()),
                            value("covername").toString());
}

void NMTableView::deleteRasLayer()
{
    const int raw = rawRow(static_cast<int>(mlLastClickedRow));
    const auto value = [this, raw](const char* column) {
        return mModel->data(mModel->index(raw, getColumnIndex(QLatin1String(column))));
    };
    emit notifyDeleteRasLayer(QStringLiteral("%1:%2").arg(value("coll_name").toString()).arg(value("oid").toInt()));
}

// The highlighting is held in proxy rows, and sorting gives these a new meaning. It is therefore
// dropped before the sort and derived again afterwards from the shared selection, whose source
// rows sorting does not touch. When just the selected records are shown, the filter is rebuilt
// instead.
void NMTableView::sortColumn(int col)
{
    mProxySelModel->clear();
    const Qt::SortOrder order = nmtablewindow::nextSortOrder(mMapColSortAsc, col);

    QHeaderView* header = mTableView->horizontalHeader();
    header->setSortIndicator(col, order);
    header->setSortIndicatorShown(true);
    mSortFilter->sort(col, order);
    if (mChkSelectedRecsOnly->isChecked())
    {
        updateSelRecsOnly(Qt::Checked);
    }
    else
    {
        updateProxySelection(QItemSelection(), QItemSelection());
    }
}

// ---------------------------------------------------------------------------------------------
// selection

void NMTableView::setSelectionModel(NMFastTrackSelectionModel* sm)
{
    // A replaced model must stop driving this window, or its changes would still overwrite the
    // counter and the highlighting. Just the connections to this window are cut; others that use
    // the model are not affected.
    if (mSelectionModel != nullptr)
    {
        disconnect(mSelectionModel, nullptr, this, nullptr);
    }
    mSelectionModel = sm;
    if (sm == nullptr)
    {
        return;
    }
    // the counter first, then the highlighting
    connect(sm, &QItemSelectionModel::selectionChanged, this,
            qOverload<const QItemSelection&, const QItemSelection&>(&NMTableView::updateSelectionAdmin));
    connect(sm, &QItemSelectionModel::selectionChanged, this, &NMTableView::updateProxySelection);
    // A model may arrive with rows already selected and sends no signal for them, so the window is
    // brought into line by hand.
    updateProxySelection(QItemSelection(), QItemSelection());
    updateSelectionAdmin(QItemSelection(), QItemSelection());
}

// Counts the whole shared selection anew, because the two arguments would describe just the
// change. Ranges 2 to 4 and 9 to 9 give 3 + 1 = 4 records. This holds as long as each selected row
// lies in a single range; a row split over two column ranges would count twice.
void NMTableView::updateSelectionAdmin(const QItemSelection& /*sel*/, const QItemSelection& /*desel*/)
{
    long count = 0;
    for (const QItemSelectionRange& range : sharedSelection())
    {
        count += range.bottom() - range.top() + 1;
    }
    updateSelectionAdmin(count);
}

// Besides the label it sets mlNumSelRecs, on which workRange() and the choice of rows in
// writeDelimTxt() depend.
void NMTableView::updateSelectionAdmin(long numSel)
{
    mBtnClearSelection->setEnabled(numSel != 0);
    mRecStatusLabel->setText(tr("%1 of %2 records selected").arg(numSel).arg(mSortFilter->sourceRowCount()));
    mlNumSelRecs = numSel;
}

// Counts again on each show, so that the label takes in records that came or went while the window
// was hidden.
void NMTableView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSelectionAdmin(QItemSelection(), QItemSelection());
}

// Carries the shared selection over to what the window shows. After clearSelection() there is
// nothing to map, so the flag set there leads to a short cut and is used up by it. With the box
// for selected records ticked, the filter is rebuilt instead of the highlighting. That call does
// not come back here, because updateSelRecsOnly() calls this method just for the unticked state.
void NMTableView::updateProxySelection(const QItemSelection& /*sel*/, const QItemSelection& /*desel*/)
{
    if (mbClearSelection)
    {
        mbClearSelection = false;
        if (mChkSelectedRecsOnly->isChecked())
        {
            updateSelRecsOnly(Qt::Checked);
        }
        else
        {
            mProxySelModel->clearSelection();
        }
        return;
    }
    mbSwitchSelection = false;
    mbColumnCalc = false;
    if (mChkSelectedRecsOnly->isChecked())
    {
        updateSelRecsOnly(Qt::Checked);
        return;
    }
    mProxySelModel->setSelection(mSortFilter->mapRowSelectionFromSource(sharedSelection(), false), false);
}

// Hides QWidget::update(): calling it on this class derives the highlighting or the filter again
// rather than scheduling a repaint.
void NMTableView::update()
{
    updateProxySelection(QItemSelection(), QItemSelection());
}

void NMTableView::updateSelRecsOnly(int state)
{
    // The previous filter is taken off before the shared selection is mapped, so that the new one
    // is worked out on the unfiltered proxy. Otherwise records selected since then could still be
    // hidden by the old filter.
    mSortFilter->setFilterOn(false);
    mSortFilter->clearFilter();
    if (state == Qt::Checked)
    {
        // No highlighting is needed here, since being shown already means being selected.
        mProxySelModel->clearSelection();
        mSortFilter->addToFilter(mSortFilter->mapRowSelectionFromSource(sharedSelection(), true));
        mSortFilter->setFilterOn(true);
        return;
    }
    updateProxySelection(QItemSelection(), QItemSelection());
}

void NMTableView::clearSelection()
{
    // Set before the call, because the change signal reaches updateProxySelection() while
    // clearSelection() is still running.
    mbClearSelection = true;
    if (mSelectionModel != nullptr)
    {
        mSelectionModel->clearSelection();
    }
}

void NMTableView::switchSelection()
{
    mbSwitchSelection = true;
    if (mSelectionModel != nullptr)
    {
        mSelectionModel->setSelection(mSortFilter->swapRowSelection(sharedSelection(), true, true), false);
    }
}

// Expects a source row; a row taken from the view has to go through rawRow() first. The
// highlighting follows through the change signal.
void NMTableView::toggleRow(int row)
{
    if (mSelectionModel != nullptr)
    {
        mSelectionModel->toggleRow(row, 0, QModelIndex());
    }
}

// Switching selecting off also clears the shared selection, which is then lost for every other
// user of the same selection model. Row header presses go on reporting their row. A call that
// changes nothing returns early and leaves the selection alone.
void NMTableView::setSelectable(bool b)
{
    if (b == mbIsSelectable)
    {
        return;
    }
    mbIsSelectable = b;
    mActSel->setEnabled(b);
    mBtnSwitchSelection->setEnabled(b);
    if (!b && mSelectionModel != nullptr)
    {
        mSelectionModel->clearSelection();
    }
}

// A range of 0 stands for workRange(). Each call is paired with cleanupProgressDlg() for the same
// calculator and the same range, once the calculation has ended.
void NMTableView::prepareProgressDlg(NMTableCalculator* calc, const QString& label, int maxrange)
{
    if (mProgressDialog == nullptr)
    {
        return;
    }
    if (maxrange == 0)
    {
        maxrange = workRange();
    }
    nmtablewindow::attachProgress(mProgressDialog, calc, label, maxrange);
}

void NMTableView::cleanupProgressDlg(NMTableCalculator* calc, int maxrange)
{
    if (mProgressDialog == nullptr)
    {
        return;
    }
    if (maxrange == 0)
    {
        maxrange = workRange();
    }
    nmtablewindow::detachProgress(mProgressDialog, calc, maxrange);
}

// The input starts with the clicked column, so for "area" the user completes "area == " to, say,
// "area == 5". The current shared selection is handed over as the row filter, and the matching
// rows then replace it. An exception raised by the calculator is reported and leaves the selection
// as it was.
void NMTableView::selectionQuery()
{
    bool ok = false;
    const QString query = NMGlobalHelper::getText(this, tr("Selection Query"), tr("Where Clause"),
                                                  QStringLiteral("%1 == ").arg(mLastClickedColumn), &ok);
    if (!ok || query.isEmpty())
    {
        return;
    }
    NMTableCalculator calc(mModel);
    prepareProgressDlg(&calc, tr("Looking for matching records ..."), 0);
    calc.setFunction(query);
    calc.setRowFilter(sharedSelection());
    calc.setSelectionMode(true);
    calc.setRaw2Source(&mSortFilter->getRaw2Source());
    try
    {
        if (!calc.calculate())
        {
            logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Selection Query failed!"));
        }
    }
    catch (const itk::ExceptionObject& err)
    {
        cleanupProgressDlg(&calc, 0);
        QMessageBox box(QMessageBox::Critical, tr("Selection Query Failed!"), tr("Invalid Query String!"),
                        QMessageBox::Ok, this);
        NMGlobalHelper::execDialog(&box);
        logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Calculation failed!") +
                                           QStringLiteral("%1: %2").arg(err.GetLocation(), err.GetDescription()));
        return;
    }
    // Must come before the new selection is set: a range of 0 is worked out again from the number
    // of selected records, which has to be the same as when the dialog was prepared.
    cleanupProgressDlg(&calc, 0);
    mbColumnCalc = true;
    if (mSelectionModel != nullptr)
    {
        mSelectionModel->setSelection(*calc.getSelection(), false);
    }
}

// ---------------------------------------------------------------------------------------------
// columns

void NMTableView::hideAttribute(const QString& name)
{
    nmtablewindow::hideColumn(mTableView, mHiddenColumns, mModel, name);
}

void NMTableView::unhideAttribute(const QString& name)
{
    nmtablewindow::unhideColumn(mTableView, mHiddenColumns, mModel, name);
}

void NMTableView::callHideColumn()
{
    hideAttribute(mLastClickedColumn);
}

void NMTableView::callUnHideColumn()
{
    nmtablewindow::unhidePickedColumn(this, mTableView, mHiddenColumns, mModel);
}

void NMTableView::addColumn()
{
    NMAddColumnDialog dlg;
    QString name;
    int type = QVariant::Invalid;
    if (nmtablewindow::askNewColumn(dlg, [this](const QString& n) { return getColumnIndex(n) >= 0; }, name, type))
    {
        // The second argument of insertColumns(), a number of columns in Qt's interface, carries
        // the value type here. Exactly one new column is expected, and comparing the counts
        // confirms it before a header is named; otherwise the name could land on an existing
        // column.
        const int before = mSortFilter->columnCount();
        // the model appends the column, whatever position it is given: name the section where
        // it really arrived
        if (mSortFilter->insertColumns(0, type, QModelIndex()) && mSortFilter->columnCount() == before + 1)
        {
            mSortFilter->setHeaderData(mSortFilter->columnCount() - 1, Qt::Horizontal, name, Qt::DisplayRole);
            updateProxySelection(QItemSelection(), QItemSelection());
        }
    }
}

void NMTableView::deleteColumn()
{
    if (NMGlobalHelper::question(nullptr, QString(), tr("Delete Field '%1'?").arg(mLastClickedColumn),
                                 QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) == QMessageBox::Cancel)
    {
        return;
    }
    // The index is looked up in the source model but used on the proxy, which relies on the proxy
    // keeping the columns in source order. An unknown name gives a negative index and nothing is
    // removed.
    const int col = getColumnIndex(mLastClickedColumn);
    if (col >= 0 && mSortFilter->removeColumns(col, 1, QModelIndex()))
    {
        updateProxySelection(QItemSelection(), QItemSelection());
    }
}

// The prompt shows the left side, such as "area = ", and the user types the expression. With
// records selected the calculator gets them as its row filter; without any, no filter is set.
void NMTableView::calcColumn()
{
    bool ok = false;
    const QString func = NMGlobalHelper::getText(this, tr("Calculate Column"), QStringLiteral("%1 = ").arg(mLastClickedColumn),
                                                 QString(), &ok);
    if (!ok || func.isEmpty())
    {
        return;
    }
    NMTableCalculator calc(mModel);
    prepareProgressDlg(&calc, tr("Calculate %1 ...").arg(mLastClickedColumn), 0);
    calc.setRaw2Source(&mSortFilter->getRaw2Source());
    calc.setResultColumn(mLastClickedColumn);
    const QItemSelection sel = sharedSelection();
    if (!sel.isEmpty())
    {
        calc.setRowFilter(sel);
    }
    calc.setFunction(func);
    try
    {
        if (!calc.calculate())
        {
            logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Something went wrong!"));
        }
    }
    catch (const itk::ExceptionObject& err)
    {
        cleanupProgressDlg(&calc, 0);
        const QString msg = QStringLiteral("%1: %2").arg(err.GetLocation(), err.GetDescription());
        logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Calculation failed!") + msg);
        QMessageBox box(QMessageBox::Critical, tr("Table Calculation Error"), msg, QMessageBox::Ok, this);
        NMGlobalHelper::execDialog(&box);
    }
    cleanupProgressDlg(&calc, 0);
}

void NMTableView::normalise()
{
    bool ok = false;
    const QString fields = NMGlobalHelper::getText(this, tr("Normalise Fields"),
                                                   tr("List of Field Names (separated by whitespace):"), QString(), &ok);
    if (!ok || fields.isEmpty())
    {
        return;
    }
    // Held in a variable because the choice comes back as translated text: the same string is
    // offered in the list and compared with the answer, so the test works in any language.
    const QString cost = tr("Cost Criterion");
    const QString mode = NMGlobalHelper::getItem(this, tr("Normalisation Mode"), tr("Select mode"),
                                                 {cost, tr("Benefit Criterion")}, 0, false, &ok);
    if (!ok)
    {
        return;
    }
    const QStringList names = fields.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    // Progress runs over all named columns: three names and 200 rows make 600 steps. Repeated
    // blanks between the names add nothing, as empty parts are skipped. The same range is passed
    // to the clean-up.
    const int range = names.size() * workRange();
    NMTableCalculator calc(mModel);
    calc.setRowFilter(sharedSelection());
    calc.setRaw2Source(&mSortFilter->getRaw2Source());
    prepareProgressDlg(&calc, tr("Normalise Columns ..."), range);
    calc.normaliseColumns(names, mode == cost);
    cleanupProgressDlg(&calc, range);
    updateProxySelection(QItemSelection(), QItemSelection());
}

void NMTableView::colStats()
{
    NMTableCalculator calc(mModel);
    const int range = 2 * workRange();
    prepareProgressDlg(&calc, tr("Calculate Column Statistics ..."), range);
    calc.setRaw2Source(&mSortFilter->getRaw2Source());
    calc.setRowFilter(sharedSelection());
    const std::vector<double> stats = calc.calcColumnStats(mLastClickedColumn);
    if (stats.size() < 7)
    {
        return;
    }
    cleanupProgressDlg(&calc, range);
    const auto fixed = [](double v) { return QString::number(v, 'f', 4); };
    // One arg() call takes at most nine strings, so the first fills %1 to %9 and the second %10 to
    // %13. The values are not shown in the order they are stored: the sum is at index 6 and the
    // sample size, at index 5, comes last.
    const QString text = QStringLiteral("%1%2\n%3%4\n%5%6\n%7%8\n%9%10\n%11%12\n%13")
                             .arg(tr("Minimum: "), fixed(stats[0]), tr("Maximum: "), fixed(stats[1]), tr("Mean: "),
                                  fixed(stats[2]), tr("Median: "), fixed(stats[3]), tr("Std.Dev.: "))
                             .arg(fixed(stats[4]), tr("Sum: "), fixed(stats[6]), tr("Sample Size: %1").arg(stats[5]));
    QMessageBox box(QMessageBox::Information, mLastClickedColumn, text, QMessageBox::Ok, this);
    NMGlobalHelper::execDialog(&box);
}

// ---------------------------------------------------------------------------------------------
// joins and export

void NMTableView::joinAttributes()
{
    const QString fileName = NMGlobalHelper::getOpenFileName(this, tr("Select Source Attribute Table"), QStringLiteral("~"),
                                                             tr("Delimited Text File (*.csv)"));
    if (fileName.isEmpty())
    {
        return;
    }
    // Lives just for this call. appendAttributes() copies the values into the model before it
    // returns, so nothing refers to the source table afterwards.
    NMDelimitedTextTable source;
    if (!source.read(fileName))
    {
        return;
    }
    // only columns with a value in the first row can carry a key
    const auto keyFields = [](const QAbstractItemModel* model) {
        QStringList names;
        for (int c = 0; c < model->columnCount(); ++c)
        {
            if (model->data(model->index(0, c)).isValid())
            {
                names << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
            }
        }
        return names;
    };
    const QStringList tarFields = keyFields(mModel);
    const QStringList srcFields = keyFields(&source);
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
    appendAttributes(getColumnIndex(tarField), NMGlobalHelper::findColumn(&source, srcField), &source);
}

// Joins in three steps: pick the source columns worth copying, append them to the model, then fill
// them row by row through a hash of the source keys. Target rows without a partner stay in the
// table, and their new cells are left unset. Keys are compared as text, so the number 7 matches
// "7" but not "07". The shared selection plays no part.
void NMTableView::appendAttributes(int tarJoinCol, int srcJoinCol, QAbstractItemModel* src)
{
    QStringList tarNames;
    for (int c = 0; c < mModel->columnCount(); ++c)
    {
        tarNames << mModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    // Admits names that start with a letter, an underscore or a double quote: "pop_2010" is
    // joined, while "2010" and "pop density" are passed over.
    const QRegularExpression pattern(QStringLiteral("^[\"A-Za-z_]+[\\d\\w]*$"), QRegularExpression::CaseInsensitiveOption);

    struct Copied
    {
        QString name;
        int srcCol;
        int type;
        int tarCol;
    };
    QList<Copied> columns;
    const int srcRows = src->rowCount();
    for (int c = 0; c < src->columnCount(); ++c)
    {
        const QString name = src->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The key column is left out, as are names the target already has, so joining the same
        // file twice does not overwrite the columns of the first run.
        if (c == srcJoinCol || tarNames.contains(name) || !pattern.match(name).hasMatch())
        {
            continue;
        }
        // a column takes its type from its first value; one without any value is not joined
        int type = QVariant::Invalid;
        for (int r = 0; r < srcRows && type == QVariant::Invalid; ++r)
        {
            type = src->data(src->index(r, c)).type();
        }
        if (type != QVariant::Invalid)
        {
            columns.append({name, c, type, -1});
        }
    }

    const int nrows = mModel->rowCount();
    QList<Copied> added;
    for (Copied& col : columns)
    {
        // As in addColumn(), the type takes the place of the column count. The new column lands
        // behind the existing ones, so with 5 columns before, its index is 5. A column that the
        // model refuses is dropped and the others are still joined.
        const int before = mModel->columnCount();
        if (!mModel->insertColumns(0, col.type, QModelIndex()) || mModel->columnCount() != before + 1)
        {
            continue;
        }
        col.tarCol = before;
        mModel->setHeaderData(col.tarCol, Qt::Horizontal, col.name, Qt::DisplayRole);
        added.append(col);
    }

    // a cancel of an earlier run is forgotten
    mProgressDialog->reset();
    mProgressDialog->setWindowModality(Qt::WindowModal);
    mProgressDialog->setLabelText(tr("Joining Attributes ..."));
    mProgressDialog->setRange(0, nrows);

    // the last source row of a key wins
    QHash<QString, int> keys;
    keys.reserve(srcRows);
    for (int r = 0; r < srcRows; ++r)
    {
        keys.insert(src->data(src->index(r, srcJoinCol)).toString(), r);
    }
    for (int t = 0; t < nrows; ++t)
    {
        if (mProgressDialog->wasCanceled())
        {
            // Leaves the loop but not the method: the new columns and the values copied so far
            // remain, and the proxy still has to be told about them below.
            break;
        }
        const auto match = keys.constFind(mModel->data(mModel->index(t, tarJoinCol)).toString());
        if (match != keys.constEnd())
        {
            for (const Copied& col : added)
            {
                mModel->setData(mModel->index(t, col.tarCol), src->data(src->index(match.value(), col.srcCol)),
                                Qt::DisplayRole);
            }
        }
        // a shown window-modal progress dialog processes the events at every new value
        if ((t + 1) % kJoinProgressStep == 0 || t + 1 == nrows)
        {
            // With 2500 rows the dialog is updated after rows 1000, 2000 and 2500. A press on its
            // cancel button is handled during these updates, so up to a thousand more rows may be
            // joined before the loop stops.
            mProgressDialog->setValue(t + 1);
        }
    }
    // The columns and values went straight into the source model, so the proxy is notified once at
    // the end.
    mSortFilter->notifyLayoutUpdate();
}

void NMTableView::exportTable()
{
    const QString fileName = nmtablewindow::exportFileName(this, windowTitle());
    if (!fileName.isEmpty())
    {
        writeDelimTxt(fileName, true);
    }
}

// Writes a header line and one comma-separated line per record: the shared selection if it has any
// rows, otherwise the rows that the proxy returns. Columns are taken from the source model, so
// hidden ones are exported too. The second argument is ignored. A failure is shown to the user and
// gives false.
bool NMTableView::writeDelimTxt(const QString& fileName, bool)
{
    // the file appears only once it is complete
    QSaveFile file(fileName);
    const auto failed = [this, &fileName]() {
        QMessageBox box(QMessageBox::Critical, tr("Export Table"), tr("Couldn't create file '") + fileName + QStringLiteral("'!"),
                        QMessageBox::Ok, this);
        NMGlobalHelper::execDialog(&box);
        return false;
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    {
        return failed();
    }
    const QItemSelection rows = mlNumSelRecs >= 1 ? sharedSelection() : mSortFilter->getSourceSelection(true);
    const int range = workRange();
    mProgressDialog->reset();
    mProgressDialog->setWindowModality(Qt::WindowModal);
    mProgressDialog->setLabelText(tr("Export Table ..."));
    mProgressDialog->setRange(0, range);

    QTextStream out(&file);
    const int ncols = mModel->columnCount();
    out << nmtablewindow::exportHeader(mModel);
    int written = 0;
    for (const QItemSelectionRange& r : rows)
    {
        for (int row = r.top(); row <= r.bottom(); ++row)
        {
            for (int c = 0; c < ncols; ++c)
            {
                if (c > 0)
                {
                    out << ',';
                }
                const QVariant value = mModel->data(mModel->index(row, c), Qt::DisplayRole);
                // Text is written with an apostrophe as its quote mark, other values are written
                // bare, and an invalid value leaves an empty field between its commas.
                if (value.type() == QVariant::String)
                {
                    QString text;
                    nmtablewindow::appendQuoted(text, value.toString(), QLatin1Char('\''));
                    out << text;
                }
                else
                {
                    out << value.toString();
                }
            }
            out << '\n';
            if (++written % 100 == 0)
            {
                out.flush();
                mProgressDialog->setValue(written);
            }
        }
    }
    mProgressDialog->setValue(range);
    // The stream keeps text in a buffer of its own, so it is flushed before its status is tested
    // and the file is committed; the last lines would be missing otherwise. Without a successful
    // commit(), QSaveFile leaves an existing file of that name as it was.
    out.flush();
    if (out.status() != QTextStream::Ok || !file.commit())
    {
        return failed();
    }
    return true;
}
