#ifndef NMTABLEVIEW_H
#define NMTABLEVIEW_H

#include <QItemSelection>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "NMLogger.h"

class QAbstractItemModel;
class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QProgressDialog;
class QPushButton;
class QStatusBar;
class QTableView;
class QVBoxLayout;
class NMFastTrackSelectionModel;
class NMSelectableSortFilterProxyModel;
class NMTableCalculator;

/*! \brief The table window of a table held in memory behind an item model: it sorts and hides
 *  rows through its own proxy, shares its row selection with a map layer's selection model and
 *  runs queries, statistics, calculations, joins and exports in memory.
 *
 *  The shared selection holds raw rows (rows of the model); the table widget highlights the
 *  proxy rows derived from it, never the other way round. Rows are picked on the vertical
 *  header, by queries and from the map; clicks into cells never select.
 */
class NMTableView : public QWidget
{
    Q_OBJECT
public:
    enum ViewMode
    {
        NMTABVIEW_ATTRTABLE = 0,
        NMTABVIEW_RASMETADATA = 1
    };
    Q_ENUM(ViewMode)

    explicit NMTableView(QAbstractItemModel* model, QWidget* parent = nullptr);
    NMTableView(QAbstractItemModel* model, ViewMode mode, QWidget* parent = nullptr);
    ~NMTableView() override;

    void setSelectionModel(NMFastTrackSelectionModel* sm);
    ViewMode getViewMode() const { return mViewMode; }
    void setViewMode(ViewMode mode);
    void setLogger(NMLogger* logger) { mLogger = logger; }

    /*! Hides the raw rows \a rows from the window and from every selection it builds. */
    void hideSource(const QList<int>& rows);
    void hideRow(int row);
    /*! The first model column whose header text equals \a name ignoring case, or -1. */
    int getColumnIndex(const QString& name) const;
    /*! Shows the number of rows as a status message when \a attr is "-1" or names a column. */
    void filterAttribute(const QString& attr, const QString& pattern);
    void hideAttribute(const QString& name);
    void unhideAttribute(const QString& name);

    void prepareProgressDlg(NMTableCalculator* calc, const QString& label, int maxrange = 0);
    void cleanupProgressDlg(NMTableCalculator* calc, int maxrange = 0);
    void printSelRanges(const QItemSelection&, const QString&) {}

    bool eventFilter(QObject* object, QEvent* event) override;

signals:
    void tableDataChanged(QStringList& cols, QStringList& rows);
    void selectionChanged();
    void notifyLastClickedRow(qlonglong row);
    void notifyLoadRasLayer(const QString& layerName, const QString& coverName);
    void notifyDeleteRasLayer(const QString& layerName);

public slots:
    void calcColumn();
    void addColumn();
    void deleteColumn();
    void exportTable();
    void colStats();
    void normalise();
    void selectionQuery();
    void clearSelection();
    /*! Re-derives the highlighted rows from the shared selection (not a repaint). */
    void update();
    /*! Picks or unpicks raw row \a row in the shared selection. */
    void toggleRow(int row);
    void switchSelection();
    void joinAttributes();
    void loadRasLayer();
    void deleteRasLayer();
    void callHideColumn();
    void callUnHideColumn();
    void setSelectable(bool b);

protected slots:
    void updateProxySelection(const QItemSelection& sel, const QItemSelection& desel);
    void updateSelRecsOnly(int state);
    void updateSelectionAdmin(const QItemSelection& sel, const QItemSelection& desel);
    void updateSelectionAdmin(long numSel);

protected:
    void showEvent(QShowEvent* event) override;
    void initView();
    void sortColumn(int col);
    void appendAttributes(int tarJoinCol, int srcJoinCol, QAbstractItemModel* src);
    /*! Writes the chosen rows as delimited text; false when the file cannot be written. */
    bool writeDelimTxt(const QString& fileName, bool);

private:
    void init(QAbstractItemModel* model, ViewMode mode);
    void buildColumnHeaderMenu();
    /*! The selected row count, or the visible row count when nothing is selected. */
    int workRange() const;
    QItemSelection sharedSelection() const;
    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    /*! The raw row of the proxy row \a row. */
    int rawRow(int row) const;
    void showLayerMenu(const QPoint& local, const QPoint& global);

    NMLogger* mLogger;
    QProgressDialog* mProgressDialog;
    ViewMode mViewMode;
    long mlNumSelRecs;
    int mRowKeyColIndex;
    QString mLastClickedColumn;
    long mlLastClickedRow;
    bool mbSwitchSelection;
    bool mbClearSelection;
    bool mbColumnCalc;
    bool mbIsSelectable;
    QMap<int, bool> mMapColSortAsc;
    QStringList mHiddenColumns;
    QTableView* mTableView;
    QAbstractItemModel* mModel;
    NMSelectableSortFilterProxyModel* mSortFilter;
    NMFastTrackSelectionModel* mSelectionModel;
    NMFastTrackSelectionModel* mProxySelModel;
    QVBoxLayout* mLayout;
    QStatusBar* mStatusBar;
    QLabel* mRecStatusLabel;
    QPushButton* mBtnClearSelection;
    QPushButton* mBtnSwitchSelection;
    QCheckBox* mChkSelectedRecsOnly;
    QMenu* mColHeadMenu;
    QMenu* mManageLayerMenu;
    QAction* mActSel;

    Q_DISABLE_COPY(NMTableView)
};

#endif
