#ifndef NMTABLEOBJECTS_H
#define NMTABLEOBJECTS_H

#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QSharedPointer>
#include <QString>

#include "itkSmartPointer.h"

#include "NMLogger.h"
#include "nmMainWinUnits.h"

class QListWidgetItem;
class QMouseEvent;
class QPoint;
class QSqlTableModel;
class QWidget;
class NMListWidget;
class NMSqlTableView;
class NMTableConnections;

namespace otb
{
class SQLiteTable;
}

/*! \brief Table objects: tables held open under a unique name, each with its table window,
 *  listed in the "Table Objects" panel unless the model builder's canvas embeds the window.
 *
 *  The registries and the panel are the main window's; this unit keeps them. The window is the
 *  parent of the dialogs and of the models made here, and receives the windows' closing and
 *  zoom requests (its slots tableObjectViewClosed() and zoomToCoords(double*)).
 */
class NMTableObjects
{
public:
    using TableObject = QPair<itk::SmartPointer<otb::SQLiteTable>, QSharedPointer<NMSqlTableView>>;

    NMTableObjects(QWidget* window, QMap<QString, TableObject>& tableList, QMultiMap<QString, QString>& tableDbNames,
                   NMListWidget* listWidget, NMTableConnections& connections, NMLogger* logger,
                   nmmainwin::LogFunction log);

    /*! Asks for a file to open (\a bOpen) or a database file to create, then imports or creates
     *  the table; null when cancelled or failed. */
    NMSqlTableView* openCreateTable(bool standalone, bool bOpen);
    /*! The table of the database file that the user picks; empty when cancelled or failed. */
    QString selectSqliteTable(const QString& dbFileName);
    NMSqlTableView* importTable(const QString& fileName, bool standalone, bool bOpen, const QString& tableName);
    NMSqlTableView* createTableView(const QString& dbFileName, const QString& tableName, const QString& viewName);
    NMSqlTableView* createTableView(itk::SmartPointer<otb::SQLiteTable> sqlTab);

    /*! True when the table object named by \a view's window title holds \a view. */
    bool holdsView(const QWidget* view) const;
    /*! The window of the first entry selected in the panel, or null. */
    NMSqlTableView* selectedView() const;
    /*! A press on the panel: the menu of an entry, or its icon's toggle; true when it was either. */
    bool listPress(QMouseEvent* event);
    /*! Lets the user pick a table object and shows its window. */
    void showTable();
    /*! Toggles the window of the listed \a item and its icon. */
    void toggleVisibility(QListWidgetItem* item);
    /*! The window \a view was closed: its entry shows it hidden. */
    void viewClosed(const QWidget* view);
    /*! The menu of the listed \a item: remove it or all objects. */
    void removeFromMenu(QListWidgetItem* item, const QPoint& globalPos);
    /*! Closes and forgets the object \a name; a session table goes with it. */
    void deleteTableObject(const QString& name);
    /*! Closes and forgets every object. */
    void removeAll();
    /*! The table \a view of a map layer that goes: its temporary tables are dropped, its
     *  connection is closed and it leaves the registries; the layer removes the connection once
     *  its model has gone with it. */
    void releaseLayerTable(NMSqlTableView* view);

private:
    /*! Registers and lists a table object over \a model and shows its window. */
    NMSqlTableView* addTableObject(const QString& name, const QString& dbFileName, QSqlTableModel* model,
                                   itk::SmartPointer<otb::SQLiteTable> sqlTab, bool standalone);
    /*! The listed entry of the table object \a name, or null. */
    QListWidgetItem* tableObjectItem(const QString& name) const;

    QWidget* mWindow;
    QMap<QString, TableObject>& mTableList;
    QMultiMap<QString, QString>& mTableDbNames;
    NMListWidget* mTableListWidget;
    NMTableConnections& mConnections;
    NMLogger* mLogger;
    nmmainwin::LogFunction mLog;
};

#endif
