// Table objects: tables held open under a unique name, each with its table window, listed in the
// "Table Objects" panel unless the model builder's canvas embeds the window.
#include "NMTableObjects.h"

#include <QFileInfo>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStyle>

#include "NMGlobalHelper.h"
#include "NMListWidget.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableConnections.h"
#include "nmFileSystemName.h"
#include "nmMainWinUnits.h"
#include "nmTableFileSuffixes.h"
#include "otbSQLiteTable.h"

namespace
{
// the failure lines and the texts name the main window, whose operations these are
using nmmainwin::tr;

// The icon in the list shows whether the table window is open; toggleVisibility() and viewClosed()
// swap it.
QIcon tableIcon(bool visible)
{
    return QIcon(visible ? QStringLiteral(":table_object.png") : QStringLiteral(":table_object_invisible.png"));
}

/*! A model over \a tableName of the connection \a conName, selected. */
NMSqlTableModel* makeModel(const QString& conName, const QString& dbFileName, const QString& tableName,
                           QObject* parent)
{
    // Passing false takes the connection as it is. The callers obtain it from getDbConnection()
    // beforehand, which has already put it into the requested mode.
    QSqlDatabase db = QSqlDatabase::database(conName, false);
    auto* model = new NMSqlTableModel(parent, db);
    model->setDatabaseName(dbFileName);
    // The table name goes into the model's SQL as it stands, so it is escaped to let names with
    // spaces or quotes work. From then on tableName() returns the escaped form, which is why
    // comparisons elsewhere strip the delimiters first.
    model->setTable(db.driver()->escapeIdentifier(tableName, QSqlDriver::TableName));
    model->select();
    return model;
}
} // namespace

// The table list and the map of names by database file are held by reference, so changes made here
// are seen by the caller, and both have to outlive this object. The window serves as parent of the
// dialogs and models and as receiver of the views' signals.
NMTableObjects::NMTableObjects(QWidget* window, QMap<QString, TableObject>& tableList,
                               QMultiMap<QString, QString>& tableDbNames, NMListWidget* listWidget,
                               NMTableConnections& connections, NMLogger* logger, nmmainwin::LogFunction log)
    : mWindow(window), mTableList(tableList), mTableDbNames(tableDbNames), mTableListWidget(listWidget),
      mConnections(connections), mLogger(logger), mLog(std::move(log))
{
}

NMSqlTableView* NMTableObjects::openCreateTable(bool standalone, bool bOpen)
{
    const QString fileName =
        bOpen ? NMGlobalHelper::getOpenFileName(mWindow, tr("Import Table Data"), QStringLiteral("~"),
                                                tr("dBASE (*.dbf);;Delimited Text (*.csv *.txt);;SQLite Table (*.db "
                                                   "*.sqlite *.ovd *.gpkg);;Excel File (*.xls)"))
              : NMGlobalHelper::getSaveFileName(mWindow, tr("Create Parameter Table"), QStringLiteral("~"),
                                                tr("SQLiteTable (*.ovd *.db *.sqlite)"));
    if (fileName.isEmpty())
    {
        return nullptr;
    }

    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // Only an existing database needs a choice of table. Other formats, and a file about to be
    // created, go to importTable() with an empty table name, which makes it build the table
    // itself.
    if (bOpen && nmDatabaseSuffixes().contains(suffix))
    {
        const QString tableName = selectSqliteTable(fileName);
        return tableName.isEmpty() ? nullptr : importTable(fileName, standalone, true, tableName);
    }
    return importTable(fileName, standalone, bOpen, QString());
}

// A database with exactly one table is answered without a question. An empty result stands for a
// failed opening as well as for a cancelled choice, and openCreateTable() then stops without
// importing.
QString NMTableObjects::selectSqliteTable(const QString& dbFileName)
{
    otb::SQLiteTable::Pointer sqlTab = otb::SQLiteTable::New();
    sqlTab->SetUseSharedCache(false);
    sqlTab->SetDbFileName(nmFileSystemName(dbFileName));
    sqlTab->SetOpenReadOnly(true);
    if (!sqlTab->openConnection())
    {
        QMessageBox::critical(mWindow, tr("Open sqlite database"),
                              tr("Couldn't open database '%1'!").arg(dbFileName));
        return QString();
    }

    QStringList tables;
    for (const std::string& name : sqlTab->GetTableList())
    {
        tables << QString::fromStdString(name);
    }
    // The connection serves only to list the tables and is closed before the dialog, so that it is
    // not held while the user chooses.
    sqlTab->CloseTable();
    if (tables.size() == 1)
    {
        return tables.first();
    }

    bool ok = false;
    const QString choice =
        NMGlobalHelper::getItem(mWindow, tr("Database Tables"), tr("Select table to open:"), tables, 0, false, &ok);
    return ok ? choice : QString();
}

// Works in three stages: it settles which database file and table are meant, creating them if no
// table name is given; it shows the existing window if the same table is already listed; otherwise
// it opens a connection, builds a model and registers a new object.
NMSqlTableView* NMTableObjects::importTable(const QString& fileName, bool standalone, bool bOpen,
                                            const QString& tableName)
{
    const std::vector<std::string> info = otb::SQLiteTable::GetFilenameInfo(nmFileSystemName(fileName));
    if (info.size() < 3)
    {
        return nullptr;
    }
    if (info[2].empty())
    {
        mLog(NMLogger::NM_LOG_ERROR, nmmainwin::className() + QStringLiteral("::importTable() - '") + fileName
                                           + QStringLiteral("' has no file name extension!"));
        return nullptr;
    }

    // The object is named after the chosen table or, without one, after the name part of the file.
    // This name becomes the key in mTableList and the window title.
    const QString objName = tableName.isEmpty() ? QString::fromStdString(info[1]) : tableName;
    if (!standalone && !tableName.isEmpty() && mTableList.contains(objName))
    {
        mLog(NMLogger::NM_LOG_INFO, QStringLiteral("Add ParameterTable - The model already contains a ParameterTable '")
                                          + objName + QStringLiteral("'!"));
        return nullptr;
    }

    otb::SQLiteTable::Pointer sqlTab = otb::SQLiteTable::New();
    sqlTab->SetUseSharedCache(false);
    QString dbFileName = fileName;
    QString table = tableName;
    // With a table name given, the file is already a database and is used directly. Otherwise the
    // file is read in, or a new table is created, and the resulting table and database names are
    // taken from sqlTab, since they can differ from the file the user chose.
    if (tableName.isEmpty())
    {
        if (bOpen)
        {
            if (!sqlTab->CreateFromVirtual(nmFileSystemName(fileName), "UTF-8", -1))
            {
                return nullptr;
            }
        }
        else if (sqlTab->CreateTable(nmFileSystemName(fileName), "") != otb::SQLiteTable::ATCREATE_CREATED)
        {
            QMessageBox::critical(mWindow, tr("Create Table"),
                                  tr("Failed creating ORVANE data base table '%1'!").arg(fileName));
            return nullptr;
        }
        table = QString::fromStdString(sqlTab->GetTableName());
        dbFileName = QString::fromStdString(sqlTab->GetDbFileName());
    }
    // The table object gives up its own connection before the model gets one through mConnections;
    // the read-only setting applies if it is opened again.
    sqlTab->CloseTable();
    sqlTab->SetOpenReadOnly(true);

    // the same table asked for again as a listed object shows the window it already has; the
    // canvas embeds a window of its own, never the one the list shows
    const auto known = mTableList.constFind(objName);
    if (standalone && known != mTableList.constEnd() && !known->second.isNull()
        && known->second->getViewMode() == NMSqlTableView::NMTABVIEW_STANDALONE)
    {
        const QSqlTableModel* model = known->second->getModel();
        const auto* sqlModel = qobject_cast<const NMSqlTableModel*>(model);
        // An equal object name is not enough, as two databases can hold tables of the same name.
        // Both the database file and the table have to agree, the latter without the delimiters
        // that makeModel() added.
        if (sqlModel != nullptr && sqlModel->getDatabaseName() == dbFileName
            && model->database().driver()->stripDelimiters(model->tableName(), QSqlDriver::TableName) == table)
        {
            // specified: the information line of a repeated request
            mLog(NMLogger::NM_LOG_INFO, QStringLiteral("Import Table Data: Table has already been imported!"));
            known->second->show();
            known->second->raise();
            known->second->refreshTableView();
            return known->second.data();
        }
    }

    // The empty suffix gives each table object of an ordinary file a connection of its own, so
    // that closing one does not cut off another. Tables of the session database share the
    // session's connection.
    const QString conName = mConnections.getDbConnection(dbFileName, false, QString());
    if (conName.isEmpty())
    {
        mLog(NMLogger::NM_LOG_ERROR,
             nmmainwin::className() + QStringLiteral("::importTable() - failed connecting to db!"));
        return nullptr;
    }

    NMSqlTableView* view =
        addTableObject(objName, dbFileName, makeModel(conName, dbFileName, table, mWindow), sqlTab, standalone);
    // The connection is made by signature because the slot is looked up on the window at run time;
    // QWidget, the type known here, does not declare it.
    QObject::connect(view, SIGNAL(zoomToTableCoords(double*)), mWindow, SLOT(zoomToCoords(double*)));
    return view;
}

NMSqlTableView* NMTableObjects::createTableView(const QString& dbFileName, const QString& tableName,
                                               const QString& viewName)
{
    // The table is looked up through the new connection before a model is made. The order of the
    // condition matters: with an empty connection name no database is asked for.
    const QString conName = mConnections.getDbConnection(dbFileName, false, QString());
    if (conName.isEmpty() || !QSqlDatabase::database(conName, false).tables(QSql::Tables).contains(tableName))
    {
        mLog(NMLogger::NM_LOG_ERROR, nmmainwin::className() + QStringLiteral("::createTableView() - Table '") + tableName
                                           + QStringLiteral("' is not part of '") + dbFileName + QStringLiteral("'!"));
        return nullptr;
    }
    return addTableObject(viewName, dbFileName, makeModel(conName, dbFileName, tableName, mWindow), nullptr, true);
}

NMSqlTableView* NMTableObjects::createTableView(itk::SmartPointer<otb::SQLiteTable> sqlTab)
{
    // unique among the connections and the registered objects, so that no window is replaced
    const QString start = QStringLiteral("mem_%1").arg(QString::fromStdString(sqlTab->GetTableName()));
    QString objName = start;
    // Counting starts at 2, so a second table "x" becomes "mem_x_2" after "mem_x". Each attempt is
    // built from the unnumbered start.
    for (int n = 2; QSqlDatabase::contains(objName) || mTableList.contains(objName); ++n)
    {
        objName = QStringLiteral("%1_%2").arg(start).arg(n);
    }

    const QString dbFileName = QString::fromStdString(sqlTab->GetDbFileName());
    sqlTab->CloseTable();
    const QString conName = mConnections.getDbConnection(dbFileName, false, QString());
    return addTableObject(objName, dbFileName,
                          makeModel(conName, dbFileName, QString::fromStdString(sqlTab->GetTableName()), mWindow),
                          sqlTab, true);
}

NMSqlTableView* NMTableObjects::addTableObject(const QString& name, const QString& dbFileName, QSqlTableModel* model,
                                               itk::SmartPointer<otb::SQLiteTable> sqlTab, bool standalone)
{
    // The view gets no parent because the shared pointer owns it; a parent widget would delete it
    // a second time.
    QSharedPointer<NMSqlTableView> view(new NMSqlTableView(
        model, standalone ? NMSqlTableView::NMTABVIEW_STANDALONE : NMSqlTableView::NMTABVIEW_PARATABLE, nullptr));
    view->setLogger(mLogger);
    // The title has to equal the key in mTableList: viewClosed(), holdsView() and
    // releaseLayerTable() get from a window to its object by its title alone.
    view->setWindowTitle(name);
    // The window's slot is told of a closed view, whose object stays in the list and can be shown
    // again.
    QObject::connect(view.data(), SIGNAL(tableViewClosed()), mWindow, SLOT(tableObjectViewClosed()));

    // a new object of a listed name takes over its entry
    delete tableObjectItem(name);
    mTableList.insert(name, TableObject(sqlTab, view));
    if (!mTableDbNames.contains(dbFileName, name))
    {
        mTableDbNames.insert(dbFileName, name);
    }

    // Only standalone views get a list entry and are shown here. An embedded view is registered in
    // mTableList as well, but has no item, so lookups by item have to cope with its absence.
    if (standalone)
    {
        mTableListWidget->addItem(new QListWidgetItem(tableIcon(true), name));
        view->show();
        view->raise();
    }
    return view.data();
}

// True means that the press has been dealt with; false leaves it to the caller, for example a left
// click on the name, which is outside the icon.
bool NMTableObjects::listPress(QMouseEvent* event)
{
    QListWidgetItem* item = mTableListWidget->itemAt(event->pos());
    if (item == nullptr)
    {
        return false;
    }
    if (event->button() == Qt::RightButton)
    {
        removeFromMenu(item, event->globalPos());
        return true;
    }
    QRect iconRect = mTableListWidget->visualItemRect(item);
    const QSize iconSize = mTableListWidget->iconSize();
    // The clickable area is the icon's width plus 4 pixels from the left edge of the item: a 16
    // pixel icon reacts to the first 20 pixels. If the list has no icon size set, the style's
    // small icon size is used.
    iconRect.setWidth((iconSize.isValid() ? iconSize.width()
                                          : mTableListWidget->style()->pixelMetric(QStyle::PM_SmallIconSize))
                      + 4);
    if (event->button() == Qt::LeftButton && iconRect.contains(event->pos()))
    {
        toggleVisibility(item);
        return true;
    }
    return false;
}

// Null when nothing is selected or the item's text is not a key of mTableList. The pointer remains
// owned by the list of objects.
NMSqlTableView* NMTableObjects::selectedView() const
{
    const QList<QListWidgetItem*> selected = mTableListWidget->selectedItems();
    const auto entry = selected.isEmpty() ? mTableList.cend() : mTableList.constFind(selected.first()->text());
    return entry != mTableList.cend() ? entry.value().second.data() : nullptr;
}

QListWidgetItem* NMTableObjects::tableObjectItem(const QString& name) const
{
    const QList<QListWidgetItem*> items = mTableListWidget->findItems(name, Qt::MatchFixedString);
    // Null unless exactly one item matches. Callers rely on this for embedded views, which have no
    // item.
    return items.size() == 1 ? items.first() : nullptr;
}

void NMTableObjects::showTable()
{
    if (mTableList.isEmpty())
    {
        return;
    }
    bool ok = false;
    const QString name =
        QInputDialog::getItem(mWindow, tr("Show Table"), tr("Select table"), mTableList.keys(), 0, false, &ok);
    const auto it = mTableList.constFind(name);
    // A cancelled dialog can still return a name, so ok decides; the lookup is repeated because
    // the dialog runs an event loop in which the list can change.
    if (ok && it != mTableList.constEnd())
    {
        it->second->show();
        it->second->raise();
    }
}

void NMTableObjects::toggleVisibility(QListWidgetItem* item)
{
    const auto it = item == nullptr ? mTableList.constEnd() : mTableList.constFind(item->text());
    if (it == mTableList.constEnd())
    {
        return;
    }
    // The window's actual state decides, not the icon. Closing only hides the table from view: the
    // object stays registered, and the next click shows it again.
    if (it->second->isVisible())
    {
        item->setIcon(tableIcon(false));
        it->second->close();
    }
    else
    {
        item->setIcon(tableIcon(true));
        it->second->show();
        it->second->raise();
    }
}

void NMTableObjects::viewClosed(const QWidget* view)
{
    // The item is found by the window title, so a window without a listed item changes nothing.
    QListWidgetItem* item = view == nullptr ? nullptr : tableObjectItem(view->windowTitle());
    if (item != nullptr)
    {
        item->setIcon(tableIcon(false));
    }
}

void NMTableObjects::removeFromMenu(QListWidgetItem* item, const QPoint& globalPos)
{
    if (item == nullptr || !mTableList.contains(item->text()))
    {
        return;
    }
    // The name is copied before the menu opens, because it is still needed to remove the object
    // before the item itself is deleted.
    const QString name = item->text();
    QMenu menu(mWindow);
    QAction* removeOne = menu.addAction(tr("Remove '%1'").arg(name));
    QAction* removeAll = menu.addAction(tr("Remove all Tables"));
    // A menu closed without a choice returns null, which equals neither action, so nothing is
    // removed.
    QAction* chosen = menu.exec(globalPos);
    if (chosen == removeOne)
    {
        deleteTableObject(name);
        delete item;
    }
    else if (chosen == removeAll
             && QMessageBox::question(mWindow, tr("Remove ALL Tables?"), tr("Do you really want to remove all tables?"),
                                      QMessageBox::Yes | QMessageBox::No)
                    == QMessageBox::Yes)
    {
        // deleteTableObject() leaves the list items alone, so the row numbers stay valid during
        // the loop, and the items go together afterwards. Embedded tables have no item and
        // therefore remain.
        for (int row = 0; row < mTableListWidget->count(); ++row)
        {
            deleteTableObject(mTableListWidget->item(row)->text());
        }
        mTableListWidget->clear();
    }
}

// The title finds the entry and the pointer confirms it, since another window can bear the same
// title. The view must not be null.
bool NMTableObjects::holdsView(const QWidget* view) const
{
    const auto object = mTableList.constFind(view->windowTitle());
    return object != mTableList.constEnd() && object->second.data() == view;
}

void NMTableObjects::releaseLayerTable(NMSqlTableView* view)
{
    // Temporary tables have to go while the connection is still open.
    if (view->getSortFilter() != nullptr)
    {
        view->getSortFilter()->removeTempTables();
    }
    auto* model = qobject_cast<NMSqlTableModel*>(view->getModel());
    if (model == nullptr)
    {
        return;
    }
    // The names are copied first: once the object is removed from mTableList, the view may be
    // destroyed with its last shared pointer and is not used again. The model and the Qt
    // connection name are left to their holder.
    const QString conName = model->database().connectionName();
    const QString dbFileName = model->getDatabaseName();
    const QString title = view->windowTitle();
    model->database().close();
    mTableDbNames.remove(dbFileName, title);
    mTableList.remove(title);
    mConnections.forgetDbConnection(dbFileName, conName);
}

// Removes the window, the model and, for a table in the session database, the table itself; tables
// in other files stay on disk. The list item is the caller's business. For an unknown name the
// three strings stay empty and no table is dropped.
void NMTableObjects::deleteTableObject(const QString& name)
{
    QString title;
    QString dbFileName;
    QString table;
    const auto it = mTableList.find(name);
    if (it != mTableList.end())
    {
        NMSqlTableView* view = it->second.data();
        if (view->getSortFilter() != nullptr)
        {
            view->getSortFilter()->removeTempTables();
        }
        // Everything needed later is read now, as erasing the entry can destroy the view and the
        // model is deleted after it. The view goes before the model it displays.
        title = view->windowTitle();
        QSqlTableModel* model = view->getModel();
        if (auto* sqlModel = qobject_cast<NMSqlTableModel*>(model))
        {
            dbFileName = sqlModel->getDatabaseName();
        }
        table = model->database().driver()->stripDelimiters(model->tableName(), QSqlDriver::TableName);
        view->close();
        mTableList.erase(it);
        // The model has to release its query before the table is dropped, because SQLite refuses
        // to drop a table that a running statement still reads.
        model->clear();
        delete model;
    }

    // The test for empty matters while no session database exists: its name is then empty too and
    // would equal an empty dbFileName.
    if (dbFileName.isEmpty() || dbFileName != mConnections.sessionDbFileName())
    {
        mTableDbNames.remove(dbFileName, title);
        return;
    }

    // results in the session database go with their window; the model's own table is dropped
    const QString conName = mConnections.getDbConnection(mConnections.sessionDbFileName(), true, QString());
    if (conName.isEmpty())
    {
        return;
    }
    QSqlDatabase db = QSqlDatabase::database(conName, false);
    QSqlQuery query(db);
    // The name was stripped of its delimiters above and is escaped again here, so that special
    // characters in it do not break the statement.
    if (!query.exec(QStringLiteral("DROP TABLE IF EXISTS %1")
                        .arg(db.driver()->escapeIdentifier(table, QSqlDriver::TableName))))
    {
        mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed removing table '") + table + QStringLiteral("': ")
                                           + query.lastError().text());
    }
}

void NMTableObjects::removeAll()
{
    // the windows go first, then the models made for them here (a layer keeps its own)
    QList<QSqlTableModel*> models;
    for (const TableObject& object : qAsConst(mTableList))
    {
        // makeModel() gives its models the main window as parent, which is how they are told apart
        // here. They are collected before the views go, since they are reached only through them.
        if (object.second->getModel()->parent() == mWindow)
        {
            models << object.second->getModel();
        }
    }
    // Releasing the objects lets the views go before their models are deleted. In contrast to
    // deleteTableObject(), no table is dropped and no temporary table is removed here.
    mTableList.clear();
    qDeleteAll(models);
    mTableListWidget->clear();
}
