/*
 * The window shows one SQL table and lets the user pick, query, swap, sort and edit its records.
 * What is selected is held as an SQL condition, put together from a query text, a base filter and
 * a list of picked keys, so that it outlives sorting, reloading and reopening the table. Changes
 * to it run through updateSelection, which lets the proxy evaluate the condition and then hands
 * the result to the table widget's selection model and to the shared one. Changes coming from the
 * shared model enter through updateProxySelection, and mbSelectionInProgress stops the two
 * directions from answering each other. Mouse input arrives through an event filter on the
 * viewports, and the parts are built once, in the order init and initView give.
 */
#include "NMSqlTableView.h"

#include <algorithm>
#include <limits>

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCursor>
#include <QGraphicsItem>
#include <QGraphicsSceneMouseEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStatusBar>
#include <QTableView>
#include <QTime>
#include <QVBoxLayout>

#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMTableWindowSupport.h"

namespace
{

// the view modes an entry of the column header menu appears in
constexpr unsigned kAllModes = 0xf;
// One bit stands for one view mode: the mode with enum value n is tested as 1u << n. kAllModes is
// binary 1111 and so covers the values 0 to 3; a mode with a larger value needs a wider mask, or
// its header menu stays empty.
constexpr unsigned kChangingModes = (1u << NMSqlTableView::NMTABVIEW_ATTRTABLE) |
                                    (1u << NMSqlTableView::NMTABVIEW_PARATABLE) |
                                    (1u << NMSqlTableView::NMTABVIEW_STANDALONE);
constexpr unsigned kLayerAndStandalone =
    (1u << NMSqlTableView::NMTABVIEW_ATTRTABLE) | (1u << NMSqlTableView::NMTABVIEW_STANDALONE);
constexpr unsigned kRowAddingModes =
    (1u << NMSqlTableView::NMTABVIEW_PARATABLE) | (1u << NMSqlTableView::NMTABVIEW_STANDALONE);

// the shortest run of consecutive keys that the selection condition writes as a range
constexpr int kMinKeyRun = 3;

// the rows fetched at once when the table is scrolled to the last fetched row
constexpr int kScrollFetchRows = 16384;

// sets a flag for the lifetime of the guard and restores its value afterwards
class NMFlagGuard
{
public:
    // The former value is kept instead of assuming false, because guards nest: updateSelection
    // holds one while it calls clearSelection, and the inner guard must leave the flag set until
    // the outer one ends.
    explicit NMFlagGuard(bool& flag) : mFlag(flag), mPrevious(flag) { mFlag = true; }
    ~NMFlagGuard() { mFlag = mPrevious; }
    // A copy would restore the flag a second time, at a moment that depends on which object dies
    // first.
    NMFlagGuard(const NMFlagGuard&) = delete;
    NMFlagGuard& operator=(const NMFlagGuard&) = delete;

private:
    // Held by reference, so the flag has to outlive the guard.
    bool& mFlag;
    bool mPrevious;
};

} // namespace

const QString NMSqlTableView::ctx = QStringLiteral("NMSqlTableView");

// This form also switches the model to manual submit and gives the window a selection model of its
// own.
NMSqlTableView::NMSqlTableView(QSqlTableModel* model, QWidget* parent)
    : QWidget(parent), mViewMode(NMTABVIEW_ATTRTABLE)
{
    init(model, true);
}

// Here the model keeps the edit strategy its maker set. With the attribute table mode no own
// selection model is made either, so mSelectionModel stays null until setSelectionModel is called.
NMSqlTableView::NMSqlTableView(QSqlTableModel* model, ViewMode mode, QWidget* parent) : QWidget(parent), mViewMode(mode)
{
    init(model, false);
}

NMSqlTableView::~NMSqlTableView()
{
    // the model belongs to whoever made the window
    mTableView->setModel(nullptr);
    mModel = nullptr;
}

// The fields get their start values before initView runs, since that reads the model, the proxy
// and the view mode and calls methods that rely on them.
void NMSqlTableView::init(QSqlTableModel* model, bool attributeTable)
{
    mProgressDialog = nullptr;
    mlNumRecs = 0;
    mlNumSelRecs = 0;
    // Minus one means that no row was clicked, the same value a header press below the last row
    // leaves here.
    mlLastClickedRow = -1;
    mbSwitchSelection = false;
    mbIsSelectable = true;
    mbSelectionInProgress = false;
    mModel = model;
    mSelectionModel = nullptr;
    mbHaveCoords = false;
    mLogger = nullptr;
    mQueryCounter = 0;

    mTableView = new QTableView(this);
    mSortFilter = new NMSelSortSqlTableProxyModel(this);
    mSortFilter->setSourceModel(mModel);
    if (attributeTable)
    {
        // Edited cells wait in the model until updateEditCells submits them, instead of being
        // written when the cursor leaves a cell or row.
        mModel->setEditStrategy(QSqlTableModel::OnManualSubmit);
    }
    // the widget shows the table model itself, in the order the proxy sorted it
    mTableView->setModel(mModel);
    // It is made on mModel and not on the proxy, because a view refuses a selection model that
    // belongs to another item model. It also has to be set after setModel, which installs a fresh
    // default selection model.
    mProxySelModel = new NMFastTrackSelectionModel(mModel, this);
    mProxySelModel->setObjectName(QStringLiteral("FastProxySelection"));
    mTableView->setSelectionModel(mProxySelModel);
    // The pointer remains null for a window made with an explicit attribute table mode, which is
    // why its uses below test it first.
    if (attributeTable || mViewMode != NMTABVIEW_ATTRTABLE)
    {
        // a layer replaces this one by its own through setSelectionModel
        mSelectionModel = new NMFastTrackSelectionModel(mModel, this);
    }
    initView();
}

// The order matters: the key and the coordinate check come before the menu, whose zoom entry
// depends on them, and the menu and status bar come before the first updateSelectionAdmin, which
// uses the zoom action, the label and the buttons.
void NMSqlTableView::initView()
{
    setWindowIcon(QIcon(QStringLiteral(":table_object.png")));
    mLayerName.clear();
    mbSelectionInProgress = false;

    mTableView->setCornerButtonEnabled(false);
    mTableView->setAlternatingRowColors(true);
    mTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // cells are edited only through the double click that "Edit Cells" allows
    mTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // the window sorts on a header press itself; a clickable header would flip the indicator
    mTableView->horizontalHeader()->setSectionsClickable(false);
    // With this flag the widget becomes a window of its own even when it was given a parent.
    setWindowFlags(windowFlags() | Qt::Window);
    if (mViewMode == NMTABVIEW_RASMETADATA)
    {
        mTableView->verticalHeader()->hide();
    }

    mPrimaryKey = mSortFilter->getSourcePK();
    checkCoords();
    buildColumnHeaderMenu();
    buildStatusBar();

    // Counted before the call below, because the status text prints it as the total.
    mlNumRecs = mSortFilter->getNumTableRecords();
    updateSelectionAdmin(0);

    connect(mModel, SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(procRowsInserted(QModelIndex, int, int)));

    mLayout = new QVBoxLayout(this);
    mLayout->addWidget(mTableView);
    mLayout->addWidget(mStatusBar);
    // The table widget fetches a few hundred rows whenever it is scrolled to the end and lays out
    // its header for all rows after each fetch, which makes scrolling through a large table cost
    // time quadratic in its size: larger fetches keep the number of layouts small. They run
    // before the widget's own fetch, after which the scroll bar no longer stands at its end.
    QScrollBar* bar = mTableView->verticalScrollBar();
    // Qt calls slots in the order they were connected. The widget's slot is therefore taken off
    // and connected again after the lambda, which puts the larger fetch first.
    disconnect(bar, SIGNAL(valueChanged(int)), mTableView, SLOT(verticalScrollbarValueChanged(int)));
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
        if (value == bar->maximum())
        {
            // The target is fixed before the loop: with 1000 rows loaded it is 17384. Fetching
            // ends at the first step that reaches it or when the model has no more rows, so the
            // last step may go somewhat beyond it.
            const int target = mModel->rowCount() + kScrollFetchRows;
            while (mModel->canFetchMore() && mModel->rowCount() < target)
            {
                mModel->fetchMore();
            }
        }
    });
    connect(bar, SIGNAL(valueChanged(int)), mTableView, SLOT(verticalScrollbarValueChanged(int)));
    // Scroll areas receive their mouse events on the viewport, so the filter is installed there
    // and eventFilter compares its object with these three viewports.
    mTableView->horizontalHeader()->viewport()->installEventFilter(this);
    mTableView->verticalHeader()->viewport()->installEventFilter(this);
    mTableView->viewport()->installEventFilter(this);

    // This menu opens from a right click on a row in the raster metadata mode; its actions work on
    // the row remembered in mlLastClickedRow.
    mManageLayerMenu = new QMenu(this);
    connect(mManageLayerMenu->addAction(tr("Load Layer")), &QAction::triggered, this, &NMSqlTableView::loadRasLayer);
    connect(mManageLayerMenu->addAction(tr("Delete Selected Layer(s)")), &QAction::triggered, this,
            &NMSqlTableView::deleteRasLayer);

    connect(mBtnClearSelection, &QPushButton::pressed, this, &NMSqlTableView::clearSelection);
    connect(mBtnSwitchSelection, &QPushButton::pressed, this, &NMSqlTableView::switchSelection);
    connect(mChkSelectedRecsOnly, &QCheckBox::stateChanged, this, &NMSqlTableView::updateSelRecsOnly);
}

void NMSqlTableView::buildColumnHeaderMenu()
{
    using Slot = void (NMSqlTableView::*)();
    // One line of the table below describes one menu entry. QT_TR_NOOP merely marks the texts for
    // translation, as they are translated by tr when the action is made.
    struct Entry
    {
        const char* text; // null: a separator
        Slot slot;
        unsigned modes;
        // Where to store the finished action for later enabling or disabling; null if nothing
        // refers to it again.
        QAction** action;
        const char* subEntry; // the one entry of a submenu named by text
    };
    // The order here is the order in the menu. A separator carries the modes of its group, so that
    // leaving out a group also leaves out its line: the parameter table mode, for one, drops the
    // graph entry together with the separator after it.
    const Entry entries[] = {
        {QT_TR_NOOP("Select Attributes ..."), &NMSqlTableView::selectionQuery, kAllModes, &mActSel, nullptr},
        {QT_TR_NOOP("Arbitrary SQL Query ..."), &NMSqlTableView::userQuery, kAllModes, nullptr, nullptr},
        {nullptr, nullptr, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Statistics ..."), &NMSqlTableView::colStats, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Calculate Column ..."), &NMSqlTableView::calcColumn, kChangingModes, nullptr, nullptr},
        {QT_TR_NOOP("Normalise Attributes ..."), &NMSqlTableView::normalise, kChangingModes, nullptr, nullptr},
        {nullptr, nullptr, kChangingModes, nullptr, nullptr},
        {QT_TR_NOOP("Graph Column"), &NMSqlTableView::plotScatter, kLayerAndStandalone, nullptr, QT_TR_NOOP("Scatter Plot ...")},
        {nullptr, nullptr, kLayerAndStandalone, nullptr, nullptr},
        {QT_TR_NOOP("Create Column Index"), &NMSqlTableView::indexColumn, kChangingModes, nullptr, nullptr},
        {QT_TR_NOOP("Add Column ..."), &NMSqlTableView::addColumn, kChangingModes, nullptr, nullptr},
        {QT_TR_NOOP("Add Row"), &NMSqlTableView::addRow, kRowAddingModes, nullptr, nullptr},
        {QT_TR_NOOP("Add Rows ..."), &NMSqlTableView::addRows, kRowAddingModes, nullptr, nullptr},
        {QT_TR_NOOP("Delete Column"), &NMSqlTableView::deleteColumn, kChangingModes, nullptr, nullptr},
        {nullptr, nullptr, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Zoom To Selection"), &NMSqlTableView::zoomToCoords, kAllModes, &mActZoom, nullptr},
        {nullptr, nullptr, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Hide Column"), &NMSqlTableView::callHideColumn, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Unhide Column ..."), &NMSqlTableView::callUnHideColumn, kAllModes, nullptr, nullptr},
        {nullptr, nullptr, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Join Attributes ..."), &NMSqlTableView::joinAttributes, kLayerAndStandalone, nullptr, nullptr},
        {QT_TR_NOOP("Export Table ..."), &NMSqlTableView::exportTable, kAllModes, nullptr, nullptr},
        {nullptr, nullptr, kAllModes, nullptr, nullptr},
        {QT_TR_NOOP("Refresh Table View"), &NMSqlTableView::refreshTableView, kAllModes, nullptr, nullptr},
    };

    mColHeadMenu = new QMenu(this);
    for (const Entry& entry : entries)
    {
        if ((entry.modes & (1u << mViewMode)) == 0)
        {
            continue;
        }
        if (entry.text == nullptr)
        {
            mColHeadMenu->addSeparator();
            continue;
        }
        QAction* action = nullptr;
        if (entry.subEntry != nullptr)
        {
            // For a submenu the slot is connected to the inner action, not to the title that opens
            // it.
            action = mColHeadMenu->addMenu(tr(entry.text))->addAction(tr(entry.subEntry));
        }
        else
        {
            action = mColHeadMenu->addAction(tr(entry.text));
        }
        connect(action, &QAction::triggered, this, entry.slot);
        if (entry.action != nullptr)
        {
            *entry.action = action;
        }
    }
    // The pointer is used without a test here and in updateSelectionAdmin, as mActSel is in
    // setSelectable. Both entries therefore have to keep kAllModes; restricting one to some modes
    // would leave its pointer unset in the others.
    mActZoom->setEnabled(mbHaveCoords);
}

void NMSqlTableView::buildStatusBar()
{
    mStatusBar = new QStatusBar(this);
    mRecStatusLabel = new QLabel(QString(), this);
    mBtnClearSelection = new QPushButton(tr("Clear Selection"), this);
    mBtnSwitchSelection = new QPushButton(tr("Swap Selection"), this);
    mChkSelectedRecsOnly = new QCheckBox(tr("Selected Records Only"), this);
    mChkSelectedRecsOnly->setChecked(false);
    // They are children of the window without a place in a layout yet and would be drawn over its
    // corner if they were not hidden.
    mBtnClearSelection->hide();
    mBtnSwitchSelection->hide();
    mChkSelectedRecsOnly->hide();
    mBtnEditCells = new QPushButton(QStringLiteral("Edit Cells"), this);
    mBtnEditCells->setCheckable(true);
    mBtnEditCells->setChecked(false);
    // The signal is clicked and not toggled, as setChecked does not emit clicked. This lets
    // updateEditCells put the button back after a failure without being called again.
    connect(mBtnEditCells, &QPushButton::clicked, this, &NMSqlTableView::updateEditCells);

    mStatusBar->addWidget(mRecStatusLabel);
    mStatusBar->addWidget(mBtnEditCells);
    // The three widgets exist in the parameter table mode too, just hidden, because the selection
    // methods read and set them whatever the mode.
    if (mViewMode != NMTABVIEW_PARATABLE)
    {
        for (QWidget* widget : {static_cast<QWidget*>(mBtnClearSelection), static_cast<QWidget*>(mBtnSwitchSelection),
                                static_cast<QWidget*>(mChkSelectedRecsOnly)})
        {
            mStatusBar->addWidget(widget);
            widget->show();
        }
    }
}

// Changes how later clicks and the closing of the window are treated, and whether the row header
// shows. The column menu and the status bar keep what initView chose for the earlier mode.
void NMSqlTableView::setViewMode(ViewMode mode)
{
    switch (mode)
    {
    case NMTABVIEW_ATTRTABLE:
    case NMTABVIEW_PARATABLE:
    case NMTABVIEW_STANDALONE:
        mViewMode = mode;
        mTableView->verticalHeader()->show();
        break;
    case NMTABVIEW_RASMETADATA:
        mViewMode = mode;
        mTableView->verticalHeader()->hide();
        break;
    }
}

int NMSqlTableView::getColumnIndex(const QString& name) const
{
    return NMGlobalHelper::findColumn(mModel, name);
}

void NMSqlTableView::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    // Without a logger the message is dropped.
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg);
    }
}

void NMSqlTableView::showMessage(const QString& text)
{
    QMessageBox box(QMessageBox::Critical, windowTitle(), text, QMessageBox::Ok, this);
    NMGlobalHelper::execDialog(&box);
}

// The driver's own quoting lets names with blanks, or names that are SQL keywords, stand in a
// statement.
QString NMSqlTableView::escapeField(const QString& name) const
{
    return mModel->database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

QString NMSqlTableView::escapeTable(const QString& name) const
{
    return mModel->database().driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

// ---------------------------------------------------------------------------------------------
// mouse handling and forwarded events

bool NMSqlTableView::eventFilter(QObject* object, QEvent* event)
{
    QHeaderView* horizontal = mTableView->horizontalHeader();
    QHeaderView* vertical = mTableView->verticalHeader();
    const QEvent::Type type = event->type();
    const bool press = type == QEvent::MouseButtonPress;

    // Passing the press on lets the header still do its own work, such as resizing a section by
    // dragging its edge.
    if (object == horizontal->viewport() && press)
    {
        nmtablewindow::headerPressed(horizontal, static_cast<QMouseEvent*>(event), mModel, mLastClickedColumn,
                                     mColHeadMenu, [this](int column) { sortColumn(column); });
        return false;
    }

    if (object == vertical->viewport() && press)
    {
        const auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton)
        {
            // The index is -1 below the last row. It is remembered all the same, so a press on the
            // empty part also forgets the earlier row.
            const int row = vertical->logicalIndexAt(me->pos().y());
            mlLastClickedRow = row;
            if (row >= 0 && mbIsSelectable)
            {
                toggleRow(row);
            }
        }
        // Consumed, since the widget would otherwise select the row by itself, next to the
        // selection toggleRow builds from the key.
        return true;
    }

    if (object != mTableView->viewport())
    {
        return false;
    }
    // the viewport's other events (painting, resizing, ...) are no mouse events and pass
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove)
    {
        return false;
    }
    const auto* me = static_cast<QMouseEvent*>(event);
    // The second of two quick right presses arrives as a double click, so both types count as a
    // right click.
    const bool rightClick = (press || type == QEvent::MouseButtonDblClick) && me->button() == Qt::RightButton;
    if (rightClick)
    {
        if (mViewMode != NMTABVIEW_RASMETADATA)
        {
            return true;
        }
        const int row = mTableView->rowAt(me->pos().y());
        if (row < 0)
        {
            return true;
        }
        mlLastClickedRow = row;
        // Here the signal carries a row number, whereas toggleRow sends the record's key through
        // the same signal.
        emit notifyLastClickedRow(mModel->index(row, 0).row());
        mManageLayerMenu->popup(me->globalPos());
        return true;
    }
    // Plain presses on cells are swallowed, so that rows are picked on the row header and a click
    // into the table does not disturb the selection.
    if (press)
    {
        return true;
    }
    // a drag over the cells would select them
    if (type == QEvent::MouseMove && me->buttons() != Qt::NoButton)
    {
        return true;
    }
    // What is left besides the double click is a move with no button down, which the widget may
    // handle itself.
    if (type != QEvent::MouseButtonDblClick)
    {
        return false;
    }
    if (me->button() != Qt::LeftButton || mViewMode == NMTABVIEW_RASMETADATA)
    {
        return true;
    }
    const int row = mTableView->rowAt(me->pos().y());
    const int column = mTableView->columnAt(me->pos().x());
    // Both lookups give -1 for a point beyond the last row or column.
    if (row < 0 || column < 0)
    {
        return true;
    }
    if (mBtnEditCells->isChecked())
    {
        // A direct call to edit opens the editor although the edit triggers are switched off;
        // those govern just what the widget starts by itself.
        mTableView->edit(mModel->index(row, column));
    }
    else
    {
        logMsg(NMLogger::NM_LOG_INFO, windowTitle() + QStringLiteral(": Click the 'Edit Cells' button to enable cell editing!"));
    }
    return true;
}

// Inside a graphics scene the table gets no ordinary mouse event, so one is built: the screen
// position is turned into window and then viewport coordinates and given straight to eventFilter,
// which treats it like a real left double click.
void NMSqlTableView::processParaTableDblClick(QGraphicsSceneMouseEvent* gsme)
{
    const QPoint pos = mTableView->viewport()->mapFrom(this, mapFromGlobal(gsme->screenPos()));
    QMouseEvent event(QEvent::MouseButtonDblClick, pos, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    eventFilter(mTableView->viewport(), &event);
}

void NMSqlTableView::processParaTableRightClick(QGraphicsSceneMouseEvent* gsme, QGraphicsItem* gi)
{
    // only a press on the window's own proxy widget item
    if (gi == nullptr || gi->type() != 12)
    {
        return;
    }
    // The press is aimed at the column header with the pointer's present position, so eventFilter
    // passes it to headerPressed together with the column menu, as for a right click in a normal
    // window.
    QWidget* header = mTableView->horizontalHeader()->viewport();
    const QPoint pos = header->mapFrom(this, mapFromGlobal(QCursor::pos()));
    QMouseEvent event(QEvent::MouseButtonPress, pos, Qt::RightButton, Qt::RightButton, gsme->modifiers());
    eventFilter(header, &event);
}

// ---------------------------------------------------------------------------------------------
// cell editing and small operations

void NMSqlTableView::updateEditCells(bool bChecked)
{
    // Turning editing on reopens the table for writing and selects it anew; turning it off saves
    // first and goes back to read-only after the save succeeded. Both ways end by restoring the
    // selection, which the reselecting has wiped.
    if (bChecked)
    {
        if (!mSortFilter->openWriteModel())
        {
            mBtnEditCells->setChecked(false);
            showMessage(tr("The table cannot be opened for editing; its cells stay read-only."));
            return;
        }
        // opening the connection anew ended the model's statement
        mModel->select();
        reapplySelection();
        mBtnEditCells->setText(QStringLiteral("Stop Editing"));
        return;
    }

    // the edits wait in the model; reopening read-only would drop every one that was not saved
    if (!mModel->submitAll())
    {
        // The click has already released the button. Pressing it in again keeps it in step with
        // the model, which is still writable, and makes the next click another attempt to save.
        mBtnEditCells->setChecked(true);
        showMessage(tr("The edited cells could not be saved; they are kept for correction:\n%1")
                        .arg(mModel->lastError().text()));
        return;
    }
    mSortFilter->openReadModel();
    reapplySelection();
    mBtnEditCells->setText(QStringLiteral("Edit Cells"));
}

void NMSqlTableView::cellEditorClosed(QWidget* /*widget*/, QAbstractItemDelegate::EndEditHint /*hint*/)
{
    // specified message, kept as it is although misworded
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral(".. going to back to read-only mode ... "));
}

void NMSqlTableView::test() {}

void NMSqlTableView::printSelRanges(const QItemSelection& /*selection*/, const QString& /*msg*/) const {}

// A range given by the caller wins, then the number of selected records, then the whole table.
// With 0 given, 12 records selected out of 500 yield 12, and with none selected 500.
int NMSqlTableView::progressRange(int maxrange) const
{
    if (maxrange != 0)
    {
        return maxrange;
    }
    return static_cast<int>(mlNumSelRecs != 0 ? mlNumSelRecs : mlNumRecs);
}

void NMSqlTableView::prepareProgressDlg(NMTableCalculator* obj, const QString& msg, int maxrange)
{
    // The dialog is made on first use and then kept for later runs, being attached to and detached
    // from each calculator in turn.
    if (mProgressDialog == nullptr)
    {
        mProgressDialog = new QProgressDialog(this);
    }
    nmtablewindow::attachProgress(mProgressDialog, obj, msg, progressRange(maxrange));
}

void NMSqlTableView::cleanupProgressDlg(NMTableCalculator* obj, int maxrange)
{
    if (mProgressDialog != nullptr)
    {
        nmtablewindow::detachProgress(mProgressDialog, obj, progressRange(maxrange));
    }
}

void NMSqlTableView::refreshTableView()
{
    mSortFilter->reloadSourceModel();
    reapplySelection();
}

// Two empty selections take the last branch of updateProxySelection, so this brings the
// highlighting up to date without touching the condition. While a selection is being applied it
// does nothing.
void NMSqlTableView::update()
{
    updateProxySelection(QItemSelection(), QItemSelection());
}

void NMSqlTableView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateSelectionAdmin(QItemSelection(), QItemSelection());
}

void NMSqlTableView::closeEvent(QCloseEvent* event)
{
    if (mViewMode == NMTABVIEW_ATTRTABLE || mViewMode == NMTABVIEW_STANDALONE)
    {
        emit tableViewClosed();
    }
    event->accept();
}

// Besides the action and the swap button this governs the row header, where eventFilter ignores
// presses for the selection while the flag is off. Switching it off also discards the present
// selection.
void NMSqlTableView::setSelectable(bool selectable)
{
    if (selectable == mbIsSelectable)
    {
        return;
    }
    mbIsSelectable = selectable;
    mActSel->setEnabled(selectable);
    mBtnSwitchSelection->setEnabled(selectable && mlNumSelRecs != 0);
    if (!selectable)
    {
        clearSelection();
    }
}

// Zooming needs all four columns, spelled exactly like this, holding numbers. The type is judged
// by the first row's values, so an empty table counts as having no coordinates.
void NMSqlTableView::checkCoords()
{
    mbHaveCoords = false;
    static const QStringList names{QStringLiteral("minXCoord"), QStringLiteral("minYCoord"), QStringLiteral("maxXCoord"),
                                   QStringLiteral("maxYCoord")};
    int found = 0;
    for (int c = 0; c < mModel->columnCount(); ++c)
    {
        if (!names.contains(mModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()))
        {
            continue;
        }
        switch (mModel->data(mModel->index(0, c), Qt::DisplayRole).type())
        {
        case QVariant::Double:
        case QVariant::Int:
        case QVariant::LongLong:
            ++found;
            break;
        default:
            break;
        }
    }
    mbHaveCoords = found == names.size();
}

void NMSqlTableView::zoomToCoords()
{
    if (!mbHaveCoords || mlNumSelRecs == 0)
    {
        return;
    }
    // Height is used just when both of its columns exist; otherwise the box gets 0 for its lower
    // and upper height.
    const bool withZ = getColumnIndex(QStringLiteral("minZCoord")) >= 0 && getColumnIndex(QStringLiteral("maxZCoord")) >= 0;
    // the box of the records the window shows as selected
    const QString sql = QStringLiteral("select minXCoord, maxXCoord, minYCoord, maxYCoord%1 from %2 where %3;")
                            .arg(withZ ? QStringLiteral(", minZCoord, maxZCoord") : QString(),
                                 escapeTable(mModel->tableName()), updateQueryString(mbSwitchSelection));

    QSqlDatabase db = mModel->database();
    db.transaction();
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.exec(sql))
    {
        logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": ") + query.lastError().text());
        query.finish();
        db.rollback();
        return;
    }
    constexpr double largest = std::numeric_limits<double>::max();
    // The order is minimum then maximum for x, y and z. Each pair starts inside out so that the
    // first record replaces both: records with x from 3 to 4 and from 5 to 9 leave 3 and 9.
    double box[6] = {largest, -largest, largest, -largest, largest, -largest};
    while (query.next())
    {
        box[0] = std::min(box[0], query.value(0).toDouble());
        box[1] = std::max(box[1], query.value(1).toDouble());
        box[2] = std::min(box[2], query.value(2).toDouble());
        box[3] = std::max(box[3], query.value(3).toDouble());
        box[4] = std::min(box[4], withZ ? query.value(4).toDouble() : 0.0);
        box[5] = std::max(box[5], withZ ? query.value(5).toDouble() : 0.0);
    }
    // The statement is finished before the commit, as a read that is still open can keep the
    // database from ending the transaction.
    query.finish();
    db.commit();
    // The box is a local array, so a receiver has to take the values during the call.
    emit zoomToTableCoords(box);
}

// Yields -1 if no row was clicked or the remembered row lies outside the model, since the index is
// then invalid.
int NMSqlTableView::lastClickedModelRow() const
{
    return mModel->index(int(mlLastClickedRow), 0).row();
}

void NMSqlTableView::loadRasLayer()
{
    const int row = lastClickedModelRow();
    const int oid = mModel->index(row, getColumnIndex(QStringLiteral("oid"))).data().toInt();
    const QString collection = mModel->index(row, getColumnIndex(QStringLiteral("coll_name"))).data().toString();
    const QString coverage = mModel->index(row, getColumnIndex(QStringLiteral("covername"))).data().toString();
    // The layer is named by its collection and number: collection "maps" with oid 7 is sent as
    // "maps:7".
    emit notifyLoadRasLayer(QStringLiteral("%1:%2").arg(collection).arg(oid), coverage);
}

void NMSqlTableView::deleteRasLayer()
{
    const int row = lastClickedModelRow();
    const int oid = mModel->index(row, getColumnIndex(QStringLiteral("oid"))).data().toInt();
    const QString collection = mModel->index(row, getColumnIndex(QStringLiteral("coll_name"))).data().toString();
    emit notifyDeleteRasLayer(QStringLiteral("%1:%2").arg(collection).arg(oid));
}

// ---------------------------------------------------------------------------------------------
// selection

QString NMSqlTableView::pickedCondition(bool swap) const
{
    // Works on a sorted copy without duplicates, since runs can be found only in ascending order.
    // The picks 12, 4, 6, 5, 7 become 4 to 7 as one range and 12 as a single, giving "(key between
    // 4 and 7 OR key in (12))" with the key's real name. The caller makes sure that there is at
    // least one pick.
    QList<qint64> keys = mPickedRows;
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());

    // a map selection arrives as long runs of rows: each run is one range, not one number per key
    const QString key = escapeField(mPrimaryKey);
    QStringList singles;
    QStringList parts;
    for (int i = 0; i < keys.size();)
    {
        int j = i;
        // Moves j to the last key of the run that starts at i, so a key without a neighbour leaves
        // j equal to i.
        while (j + 1 < keys.size() && keys.at(j + 1) == keys.at(j) + 1)
        {
            ++j;
        }
        // Runs of one or two keys go into the list, where they are no longer than a range would
        // be.
        if (j - i + 1 >= kMinKeyRun)
        {
            parts << QStringLiteral("%1 between %2 and %3").arg(key).arg(keys.at(i)).arg(keys.at(j));
        }
        else
        {
            for (int k = i; k <= j; ++k)
            {
                singles << QString::number(keys.at(k));
            }
        }
        i = j + 1;
    }
    // With singles alone the swap can be written as "not in", and no outer brackets are needed.
    if (parts.isEmpty())
    {
        return QStringLiteral("%1 %2 (%3)").arg(key, swap ? QStringLiteral("not in") : QStringLiteral("in"),
                                                 singles.join(QLatin1Char(',')));
    }
    if (!singles.isEmpty())
    {
        parts << QStringLiteral("%1 in (%2)").arg(key, singles.join(QLatin1Char(',')));
    }
    // The brackets make NOT apply to all parts together; without them it would negate just the
    // first range.
    return QStringLiteral("%1(%2)").arg(swap ? QStringLiteral("NOT ") : QString(), parts.join(QStringLiteral(" OR ")));
}

QString NMSqlTableView::updateQueryString(bool swap) const
{
    // The swapped text was prepared when the query was entered, so swapping is a choice between
    // two strings. With the query "a > 3" and the base filter "b = 1" the result is "a > 3 AND b =
    // 1". With no query, filter or picks it is empty, which reapplySelection takes as nothing to
    // restore.
    QString condition = (swap ? mCurrentSwapQuery : mCurrentQuery).simplified();
    if (!mBaseFilter.isEmpty())
    {
        condition = condition.isEmpty() ? mBaseFilter.simplified()
                                        : condition + QStringLiteral(" AND %1").arg(mBaseFilter.simplified());
    }
    if (!mPickedRows.isEmpty())
    {
        const QString picked = pickedCondition(swap);
        condition = condition.isEmpty() ? picked : condition + QStringLiteral(" OR %1").arg(picked);
    }
    return condition;
}

// The one place where the condition becomes a selection: the proxy finds the records, then the
// widget, the shared model and the status bar are brought into line with the proxy's result.
void NMSqlTableView::updateSelection(bool swap)
{
    const QString condition = updateQueryString(swap);
    NMGlobalHelper::startBusy();
    {
        // Setting the shared model can signal back into updateProxySelection, which would take the
        // rows for a new pick and start all over. The flag makes it return at once. The inner
        // block ends the guard before the busy state is lifted.
        NMFlagGuard inProgress(mbSelectionInProgress);
        if (mChkSelectedRecsOnly->isChecked())
        {
            // When the table is reduced to the selected records nothing is highlighted, but the
            // shared model still receives the selection, so that others see the same records.
            mProxySelModel->clearSelection();
            mSortFilter->selectRows(condition, true);
            if (mSelectionModel != nullptr)
            {
                mSelectionModel->setSelection(mSortFilter->getSourceSelection(), false);
            }
        }
        else
        {
            mSortFilter->selectRows(condition, false);
            showProxySelection();
            if (mSelectionModel != nullptr)
            {
                mSelectionModel->setSelection(mSortFilter->getSourceSelection(), false);
            }
        }
        const qint64 count = mSortFilter->getSelCount();
        updateSelectionAdmin(long(count));
        // A query that matches nothing is dropped altogether, so it is not applied again at the
        // next sort or refresh. Picked keys are not affected by this test, as they come without a
        // query text.
        if (count == 0 && !mCurrentQuery.isEmpty())
        {
            clearSelection();
        }
    }
    NMGlobalHelper::endBusy();
}

void NMSqlTableView::showProxySelection()
{
    // The table widget would work out the region of every range of the old and the new
    // selection, which costs more than the selection itself for a large one: the visible rows are
    // painted anew instead.
    {
        // The blocker keeps selectionChanged from reaching the widget, so the repaint after the
        // block is what makes the new highlighting visible.
        const QSignalBlocker quiet(mProxySelModel);
        mProxySelModel->setSelection(mSortFilter->getProxySelection(), false);
    }
    mTableView->viewport()->update();
}

// Leaves the picked keys alone: toggleRow goes on adding to them, while the callers that start
// afresh clear them separately.
void NMSqlTableView::forgetQuery()
{
    mCurrentQuery.clear();
    mCurrentSwapQuery.clear();
    mbSwitchSelection = false;
}

void NMSqlTableView::selectionQuery()
{
    bool ok = false;
    const QString text = NMGlobalHelper::getText(this, tr("Selection Query"), tr("Where Clause"),
                                                 QStringLiteral("%1 = ").arg(escapeField(mLastClickedColumn)), &ok);
    if (!ok || text.isEmpty())
    {
        return;
    }
    mCurrentQuery = text;
    // The brackets keep the negation over the whole text: "a = 1 OR b = 2" has to become "NOT (a =
    // 1 OR b = 2)". By SQL's rules a record for which the text yields NULL is in neither the
    // selection nor its swap.
    mCurrentSwapQuery = QStringLiteral("NOT (%1)").arg(text);
    // A query and picked keys replace each other, so that the condition does not mix an old pick
    // into a new query.
    mPickedRows.clear();
    mbSwitchSelection = false;
    updateSelection(false);
}

// Finds the key of a shown row, either in the record itself or by asking the database. On false
// the key must not be used, and the reason has been logged.
bool NMSqlTableView::recordKey(int row, qint64& key)
{
    const QSqlRecord record = mModel->record(row);
    const int keyColumn = record.indexOf(mPrimaryKey);
    if (keyColumn >= 0)
    {
        const QVariant value = record.value(keyColumn);
        bool ok = false;
        key = value.toLongLong(&ok);
        if (!value.isNull() && ok)
        {
            return true;
        }
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("NMSqlTableView::toggleRow(): row %1 has no key value\n").arg(row));
        return false;
    }

    // A table keyed by "rowid" does not show its key: the record is told apart by the values
    // of its leading columns, one more column as long as several records match.
    QStringList conditions;
    QVariantList values;
    const auto addColumn = [&](int c) {
        const QString name = escapeField(record.fieldName(c));
        // A comparison with "= NULL" matches no record, so an empty field needs its own test. It
        // adds no placeholder and no value, which keeps both lists in step.
        if (record.isNull(c))
        {
            conditions << name + QStringLiteral(" IS NULL");
        }
        else
        {
            conditions << name + QStringLiteral(" = ?");
            values << record.value(c);
        }
    };
    QSqlQuery query(mModel->database());
    query.setForwardOnly(true);
    const auto run = [&]() {
        if (!query.prepare(QStringLiteral("select %1 from %2 where %3")
                               .arg(escapeField(mPrimaryKey), escapeTable(mModel->tableName()),
                                    conditions.join(QStringLiteral(" and ")))))
        {
            return false;
        }
        // The values are bound anew for each statement, in the order of their placeholders,
        // because preparing starts without bindings.
        for (const QVariant& value : qAsConst(values))
        {
            query.addBindValue(value);
        }
        // Success means that the query stands on its first match, from which the key is read.
        return query.exec() && query.next();
    };

    addColumn(0);
    if (!run())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("NMSqlTableView::toggleRow(): ") + query.lastError().text() +
                                           QLatin1Char('\n'));
        query.finish();
        return false;
    }
    key = query.value(0).toLongLong();
    // The call to next asks whether a second record matches, and only then another column is
    // added. If two records share the name "A" but differ in year, the second round adds the year
    // and leaves one. Should records agree in all columns, the first one returned is taken.
    for (int c = 1; c < record.count() && query.next(); ++c)
    {
        query.finish();
        addColumn(c);
        // If the narrower search finds nothing, the key of the earlier match stays in use.
        if (run())
        {
            key = query.value(0).toLongLong();
        }
    }
    query.finish();
    return true;
}

void NMSqlTableView::toggleRow(int row)
{
    // With just the selected records shown, a click on the row header changes nothing.
    if (mChkSelectedRecsOnly->isChecked())
    {
        return;
    }
    qint64 key = 0;
    if (!recordKey(row, key))
    {
        return;
    }
    // A click after a query ends that query: its records are let go, and the selection starts
    // again from the picks. Picks made before by clicking stay, so clicking 5, 8 and 5 again
    // leaves 8.
    forgetQuery();
    const int at = mPickedRows.indexOf(key);
    if (at >= 0)
    {
        mPickedRows.removeAt(at);
    }
    else
    {
        mPickedRows.append(key);
    }
    emit notifyLastClickedRow(key);
    updateSelection(false);
}

void NMSqlTableView::switchSelection()
{
    // The query text and the picks stay as they are; just the flag decides which form of the
    // condition is used, so a second press brings the first selection back.
    mbSwitchSelection = !mbSwitchSelection;
    updateSelection(mbSwitchSelection);
}

void NMSqlTableView::updateSelRecsOnly(int /*state*/)
{
    // updateSelectionAdmin disables this box before it unchecks it. The test keeps that change,
    // made by the program, from starting another round of selecting.
    if (mChkSelectedRecsOnly->isEnabled())
    {
        updateSelection(mbSwitchSelection);
    }
}

void NMSqlTableView::resetSelection(bool toShared)
{
    // Held for the whole reset, because clearing the shared model would otherwise come back as a
    // deselection and reset everything a second time.
    NMFlagGuard inProgress(mbSelectionInProgress);
    mSortFilter->clearSelection();
    mProxySelModel->clearSelection();
    // False is passed when the shared model reported the clearing itself and has nothing left to
    // clear.
    if (toShared && mSelectionModel != nullptr)
    {
        mSelectionModel->setSelection(QItemSelection(), false);
        mSelectionModel->clearSelection();
    }
    updateSelectionAdmin(0);
    mTableView->reset();
    // the swap flag outlives a clear
    mCurrentQuery.clear();
    mCurrentSwapQuery.clear();
    mPickedRows.clear();
    // The box is already unchecked at this point, as updateSelectionAdmin does that for a count of
    // 0.
    mChkSelectedRecsOnly->setChecked(false);
}

void NMSqlTableView::clearSelection()
{
    resetSelection(true);
}

// Applies the condition again in its present form, swapped or not, after the table has been read
// anew; with an empty condition there is nothing to do.
void NMSqlTableView::reapplySelection()
{
    // selecting the model anew cleared both selection models without a signal
    if (!updateQueryString(mbSwitchSelection).isEmpty())
    {
        updateSelection(mbSwitchSelection);
    }
}

// Connecting twice would deliver each change twice, so setSelectionModel disconnects the old model
// before it connects the next.
void NMSqlTableView::connectSelModels(bool connect)
{
    if (mSelectionModel == nullptr)
    {
        return;
    }
    if (connect)
    {
        QObject::connect(mSelectionModel, &QItemSelectionModel::selectionChanged, this,
                         &NMSqlTableView::updateProxySelection);
    }
    else
    {
        QObject::disconnect(mSelectionModel, &QItemSelectionModel::selectionChanged, this,
                            &NMSqlTableView::updateProxySelection);
    }
}

// The old model is disconnected first, so that it no longer reaches this window, and deleted if it
// is the window's own. Given null, the window's own model is let go but not deleted here; as a
// child it is freed with the window.
void NMSqlTableView::setSelectionModel(NMFastTrackSelectionModel* selectionModel)
{
    if (mSelectionModel != nullptr)
    {
        connectSelModels(false);
        // only the window's own model goes; a layer's stays with the layer
        if (selectionModel != nullptr && mSelectionModel->parent() == this)
        {
            delete mSelectionModel;
        }
    }
    mSelectionModel = selectionModel;
    connectSelModels(true);
    if (mSelectionModel != nullptr)
    {
        // The window takes over what the new model has selected already. If that is nothing, this
        // call just refreshes the highlighting.
        updateProxySelection(mSelectionModel->getSelection(), QItemSelection());
    }
}

QItemSelection NMSqlTableView::getSelection() const
{
    return mSelectionModel != nullptr ? mSelectionModel->getSelection() : QItemSelection();
}

// Writes to the shared model alone; the condition and the record count are changed by
// updateProxySelection and not here.
void NMSqlTableView::setSelection(const QItemSelection& sel)
{
    if (mSelectionModel != nullptr)
    {
        mSelectionModel->setSelection(sel, false);
    }
}

// Three cases: newly selected rows replace the query and the picks, a pure deselection clears the
// window, and two empty selections or a missing shared model just refresh the highlighting.
void NMSqlTableView::updateProxySelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (mbSelectionInProgress)
    {
        return;
    }
    if (mSelectionModel != nullptr && !selected.isEmpty())
    {
        forgetQuery();
        mPickedRows.clear();
        // map rows number the records by key minus the smallest key, as the proxy does
        const qint64 minKey = mSortFilter->getMinPKVal();
        for (const QItemSelectionRange& range : selected)
        {
            if (!range.isValid())
            {
                continue;
            }
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                // With a smallest key of 10, a range over the rows 0 to 2 gives the keys 10, 11
                // and 12, which pickedCondition joins into one range again.
                mPickedRows.append(row + minKey);
            }
        }
        updateSelection(false);
    }
    else if (mSelectionModel != nullptr && !deselected.isEmpty())
    {
        // the shared model is empty already
        resetSelection(false);
    }
    else
    {
        showProxySelection();
    }
}

// Keeps the controls in step with the count. The stored number also decides whether zoomToCoords
// runs and what range progressRange returns.
void NMSqlTableView::updateSelectionAdmin(long numSel)
{
    mBtnClearSelection->setEnabled(numSel != 0);
    mRecStatusLabel->setText(tr("%1 of %2 records selected").arg(numSel).arg(mlNumRecs));
    mlNumSelRecs = numSel;
    if (numSel != 0)
    {
        // A window that is not selectable keeps the swap button off even while records are
        // selected.
        mBtnSwitchSelection->setEnabled(mbIsSelectable);
        mChkSelectedRecsOnly->setEnabled(true);
        mActZoom->setEnabled(mbHaveCoords);
    }
    else
    {
        mBtnSwitchSelection->setEnabled(false);
        // Disabled before it is unchecked, because updateSelRecsOnly ignores the change of a
        // disabled box; the other way round it would call updateSelection from within this method.
        mChkSelectedRecsOnly->setEnabled(false);
        mChkSelectedRecsOnly->setChecked(false);
        mActZoom->setEnabled(false);
    }
}

void NMSqlTableView::updateSelectionAdmin(const QItemSelection& /*selected*/, const QItemSelection& /*deselected*/)
{
    // with the selected records only the table shows no highlighting to count
    if (mChkSelectedRecsOnly->isChecked())
    {
        updateSelectionAdmin(long(mSortFilter->getSelCount()));
        return;
    }
    long count = 0;
    for (const QItemSelectionRange& range : mProxySelModel->selection())
    {
        // Both ends belong to the range: rows 2 to 4 are 4 - 2 + 1 = 3 records. The sum holds as
        // long as no two ranges share a row.
        count += range.bottom() - range.top() + 1;
    }
    mlNumSelRecs = count;
    updateSelectionAdmin(count);
}

void NMSqlTableView::sortColumn(int col)
{
    // The direction is kept per column in mMapColSortAsc, so each column goes on from its own last
    // order.
    const Qt::SortOrder order = nmtablewindow::nextSortOrder(mMapColSortAsc, col);

    QHeaderView* header = mTableView->horizontalHeader();
    header->setSortIndicatorShown(true);
    // Set by hand, since the header's sections are not clickable and it does not move the
    // indicator itself.
    header->setSortIndicator(col, order);
    mSortFilter->sort(col, order);
    // After sorting the records stand in other rows, so the condition is evaluated again to find
    // their new places.
    updateSelection(mbSwitchSelection);
}

void NMSqlTableView::procRowsInserted(QModelIndex /*parent*/, int /*first*/, int /*last*/)
{
    // Fetching more rows also arrives here as an insertion, so the highlighting is extended to
    // rows loaded while scrolling. With the selected records only there is no highlighting to
    // extend.
    if (!mChkSelectedRecsOnly->isChecked())
    {
        updateProxySelection(QItemSelection(), QItemSelection());
    }
}
