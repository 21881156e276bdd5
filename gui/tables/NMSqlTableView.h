#ifndef NMSQLTABLEVIEW_H
#define NMSQLTABLEVIEW_H

#include <QAbstractItemDelegate>
#include <QItemSelection>
#include <QList>
#include <QMap>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "NMLogger.h"

class QAction;
class QCheckBox;
class QGraphicsItem;
class QGraphicsSceneMouseEvent;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QSqlTableModel;
class QStatusBar;
class QTableView;
class QVBoxLayout;
class NMFastTrackSelectionModel;
class NMSelSortSqlTableProxyModel;
class NMTableCalculator;

/*! \brief The table window of an SQL table: it shows the table model, sorts and selects its
 *  records with SQL through a selection and sort proxy, keeps the selection as a where clause or
 *  a list of picked keys, and shares it as table-model rows with a map layer's selection model.
 *
 *  Rows are picked on the vertical header, by queries and from the map; clicks into cells never
 *  select. Cells are edited only while "Edit Cells" holds the table's connection writable, and
 *  the edits wait in the model until the button is released.
 */
class NMSqlTableView : public QWidget
{
    Q_OBJECT
public:
    enum ViewMode
    {
        NMTABVIEW_ATTRTABLE = 0,
        NMTABVIEW_RASMETADATA = 1,
        NMTABVIEW_PARATABLE = 2,
        NMTABVIEW_STANDALONE = 3
    };
    Q_ENUM(ViewMode)

    /*! A window for a layer's attribute table; the model's edits wait for "Stop Editing". */
    explicit NMSqlTableView(QSqlTableModel* model, QWidget* parent = nullptr);
    NMSqlTableView(QSqlTableModel* model, ViewMode mode, QWidget* parent = nullptr);
    ~NMSqlTableView() override;

    ViewMode getViewMode() const { return mViewMode; }
    void setViewMode(ViewMode mode);
    void setLayerName(const QString& name) { mLayerName = name; }
    QString getLayerName() const { return mLayerName; }
    NMSelSortSqlTableProxyModel* getSortFilter() const { return mSortFilter; }
    QSqlTableModel* getModel() const { return mModel; }
    void setLogger(NMLogger* logger) { mLogger = logger; }
    void setBaseFilter(const QString& filter) { mBaseFilter = filter; }
    /*! The first column whose header text equals \a name ignoring case, or -1. */
    int getColumnIndex(const QString& name) const;

    /*! Shares \a selectionModel (a layer's, over the same table model) with the window, which
     *  takes over the selection it holds; the window's own one is freed. */
    void setSelectionModel(NMFastTrackSelectionModel* selectionModel);
    /*! The shared selection: whole rows of the table model. */
    QItemSelection getSelection() const;
    /*! Replaces the shared selection with \a sel (whole rows of the table model). */
    void setSelection(const QItemSelection& sel);

    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    // specified interface: declared for listeners; the window emits neither
    void tableDataChanged(QStringList& slAlteredColumns, QStringList& slDeletedColumns);
    void selectionChanged();
    void columnsInserted(QModelIndex parent, int fstIdx, int lastIdx);
    void notifyLastClickedRow(long long cellID);
    void notifyLoadRasLayer(const QString& imagespec, const QString& covname);
    void notifyDeleteRasLayer(const QString& imagespec);
    void tableViewClosed();
    /*! \a box holds minimum x, maximum x, minimum y, maximum y, minimum z, maximum z; it lives
     *  only during the emission. */
    void zoomToTableCoords(double* box);

public slots:
    // specified interface: does nothing
    void test();
    void selectionQuery();
    void clearSelection();
    /*! Refreshes the highlighting from the current selection (not a repaint). */
    void update();
    /*! Picks or unpicks the record shown in table-model row \a row. */
    void toggleRow(int row);
    void switchSelection();
    void loadRasLayer();
    void deleteRasLayer();
    void setSelectable(bool selectable);
    void processParaTableRightClick(QGraphicsSceneMouseEvent* gsme, QGraphicsItem* gi);
    void processParaTableDblClick(QGraphicsSceneMouseEvent* gsme);
    void zoomToCoords();
    void refreshTableView();

    // columns, rows and values
    void addColumn();
    void deleteColumn();
    void indexColumn();
    void callHideColumn();
    void callUnHideColumn();
    void hideAttribute(const QString& name);
    void unhideAttribute(const QString& name);
    void addRow();
    void addRows();
    void calcColumn();
    void normalise();
    /*! The statistics of the clicked column's (selected) values as a new table of the session
     *  database, shown in a window of its own. */
    void colStats();
    void plotScatter();

    // queries, joins and export
    void userQuery();
    void joinAttributes();
    void exportTable();

protected slots:
    void procRowsInserted(QModelIndex parent, int first, int last);
    /*! \a selected and \a deselected are the whole new and previous shared selections. */
    void updateProxySelection(const QItemSelection& selected, const QItemSelection& deselected);
    void updateSelRecsOnly(int state);
    void updateSelectionAdmin(const QItemSelection& selected, const QItemSelection& deselected);
    void updateSelectionAdmin(long numSel);
    void updateEditCells(bool bChecked);
    /*! Logs that editing returns to read-only at debug level; connected to nothing. */
    void cellEditorClosed(QWidget* widget, QAbstractItemDelegate::EndEditHint hint);

protected:
    void initView();
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void checkCoords();
    void sortColumn(int col);
    void updateSelection(bool swap);
    QString updateQueryString(bool swap) const;
    void connectSelModels(bool connect);
    // specified interface: a trace hook without effect
    void printSelRanges(const QItemSelection& selection, const QString& msg) const;

    /*! Shows \a obj's progress in the window's progress dialog (made at the first call), with
     *  \a msg over 0 to \a maxrange; 0 stands for the selected records, or all without a
     *  selection. The dialog's cancel button stops \a obj. */
    void prepareProgressDlg(NMTableCalculator* obj, const QString& msg, int maxrange);
    /*! Sets the dialog to \a maxrange (0 as above) and stops following \a obj. */
    void cleanupProgressDlg(NMTableCalculator* obj, int maxrange);

    /*! Makes the result of the SELECT \a sql a new table of the session database, named
     *  \a queryName or \a queryName with a number, and shows it. */
    void processUserQuery(const QString& queryName, const QString& sql);
    /*! Adds \a joinFields of \a srcTable on the connection \a srcConnName to the table, matching
     *  \a targetField with \a srcField; true when the table was rebuilt. */
    bool joinFields(const QString& targetField, const QString& srcConnName, const QString& srcTable,
                    const QString& srcField, QStringList& joinFields);
    /*! Writes the selected records, or all without a selection, as delimited text; false when
     *  the file or the records cannot be written. */
    bool writeDelimTxt(const QString& fileName, bool selectedRecs);

private:
    void init(QSqlTableModel* model, bool attributeTable);
    void buildColumnHeaderMenu();
    void buildStatusBar();
    /*! Forgets the selection; with \a toShared the shared selection model is emptied as well,
     *  without it the shared model is known to be empty already. */
    void resetSelection(bool toShared);
    /*! The key of the record in table-model row \a row. */
    bool recordKey(int row, qint64& key);
    /*! The SQL condition for the picked keys: runs of consecutive keys as ranges. */
    QString pickedCondition(bool swap) const;
    void forgetQuery();
    /*! Highlights the proxy's selection in the table widget. */
    void showProxySelection();
    /*! Selects the current selection again after the model was selected anew. */
    void reapplySelection();
    /*! The row of the table model under the layer menu or the last right press. */
    int lastClickedModelRow() const;
    void showMessage(const QString& text);
    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    QString escapeField(const QString& name) const;
    QString escapeTable(const QString& name) const;
    /*! " where " and the selection's condition when records are selected, else empty. */
    QString selectionWhere() const;
    void messageBox(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text) const;
    /*! The read-write connection to the session database, opened; invalid without one. */
    static QSqlDatabase sessionConnection();

    /*! \a maxrange, or for 0 the selected records, or all without a selection. */
    int progressRange(int maxrange) const;

    static const QString ctx;

    QProgressDialog* mProgressDialog;
    ViewMode mViewMode;
    qint64 mlNumRecs;
    qint64 mlNumSelRecs;
    QString mLastClickedColumn;
    qint64 mlLastClickedRow;
    bool mbSwitchSelection;
    bool mbIsSelectable;
    bool mbSelectionInProgress;
    QMap<int, bool> mMapColSortAsc;
    QString mPrimaryKey;
    QString mCurrentQuery;
    QString mCurrentSwapQuery;
    QString mBaseFilter;
    QList<qint64> mPickedRows;
    QString mLayerName;
    QStringList mHiddenColumns;
    int mQueryCounter;

    QTableView* mTableView;
    QSqlTableModel* mModel;
    NMSelSortSqlTableProxyModel* mSortFilter;
    NMFastTrackSelectionModel* mSelectionModel;
    NMFastTrackSelectionModel* mProxySelModel;

    QVBoxLayout* mLayout;
    QStatusBar* mStatusBar;
    QLabel* mRecStatusLabel;
    QPushButton* mBtnClearSelection;
    QPushButton* mBtnSwitchSelection;
    QPushButton* mBtnEditCells;
    QCheckBox* mChkSelectedRecsOnly;
    QMenu* mColHeadMenu;
    QMenu* mManageLayerMenu;
    QAction* mActSel;
    QAction* mActZoom;
    bool mbHaveCoords;
    NMLogger* mLogger;

    Q_DISABLE_COPY(NMSqlTableView)
};

#endif
