/*
 * Gives other code access to the main window and what belongs to it, puts questions to the user,
 * and holds helpers for attached databases, NetCDF variables, table models and names. Functions
 * that need the window ask getMainWindow() on each call, which searches the widgets on the GUI
 * thread and reads a registered pointer on other threads; without a window the getters return null
 * or empty values. The dialogs run through one NMDialogs object that setDialogs() can exchange, so
 * new dialogs should take the same way through execDialog() or its siblings.
 */
#include "NMGlobalHelper.h"

#include <atomic>

#include <QAbstractItemModel>
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDir>
#include <QDrag>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QListView>
#include <QMetaProperty>
#include <QPushButton>
#include <QRandomGenerator>
#include <QReadLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringListModel>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>

#include <netcdf>

#include "NMBuildInfo.h"
#include "NMLogWidget.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelViewWidget.h"
#include "NMParamEdit.h"
#include "NMParamHighlighter.h"
#include "NMQVTKOpenGLWidget.h"
#include "ORVANEMainWin.h"
#include "nmFileSystemName.h"
#include "otbNetCDFIO.h"
#include "ui_ORVANEMainWin.h"

namespace
{
// Atomic because the window is registered on one thread while getMainWindow() reads the pointer on
// others.
std::atomic<ORVANEMainWin*> gRegisteredMainWindow{nullptr};

// Built on first use, so it does not depend on the order in which static objects are initialised.
NMDialogs& programDialogs()
{
    static NMDialogs dialogs;
    return dialogs;
}

// Null stands for the default object above; dialogs() makes that choice at each call.
NMDialogs* gDialogs = nullptr;

NMDialogs& dialogs()
{
    return gDialogs != nullptr ? *gDialogs : programDialogs();
}

/*! A row of "OK" and "Cancel" that act when pressed. */
QHBoxLayout* okCancelRow(QDialog* dialog)
{
    auto* row = new QHBoxLayout();
    auto* ok = new QPushButton(QObject::tr("OK"), dialog);
    auto* cancel = new QPushButton(QObject::tr("Cancel"), dialog);
    row->addWidget(ok);
    row->addWidget(cancel);
    QObject::connect(ok, &QPushButton::pressed, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::pressed, dialog, &QDialog::reject);
    return row;
}

/*! The value text that a property search compares. */
QString searchText(const QVariant& value)
{
    const int type = value.userType();
    // QVariant::toString() gives an empty text for a list of several entries, so lists are joined
    // by hand: ("a", "b") becomes "a b".
    if (type == QMetaType::QStringList)
    {
        return value.toStringList().join(QLatin1Char(' '));
    }
    QString text;
    // The nested list types are known only by the id registered at run time, hence the comparison
    // with qMetaTypeId. Their inner lists are flattened into one text.
    if (type == qMetaTypeId<QList<QStringList>>())
    {
        for (const QStringList& list : value.value<QList<QStringList>>())
        {
            text += list.join(QLatin1Char(' '));
        }
        return text;
    }
    if (type == qMetaTypeId<QList<QList<QStringList>>>())
    {
        for (const QList<QStringList>& outer : value.value<QList<QList<QStringList>>>())
        {
            for (const QStringList& list : outer)
            {
                text += list.join(QLatin1Char(' '));
            }
        }
        return text;
    }
    return value.toString();
}
} // namespace

// These four methods are the only places in this code where a dialog or a drag really runs; an
// object given to setDialogs() answers in their stead.
int NMDialogs::exec(QDialog* dialog)
{
    return dialog->exec();
}

Qt::DropAction NMDialogs::drag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction)
{
    return drag->exec(supported, defaultAction);
}

QString NMDialogs::folder(QWidget* parent, const QString& caption, const QString& dir)
{
    return QFileDialog::getExistingDirectory(parent, caption, dir, QFileDialog::ShowDirsOnly);
}

QString NMDialogs::file(QWidget* parent, bool save, const QString& caption, const QString& dir, const QString& filter)
{
    return save ? QFileDialog::getSaveFileName(parent, caption, dir, filter)
                : QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

void NMGlobalHelper::registerMainWindow(ORVANEMainWin* win)
{
    gRegisteredMainWindow = win;
}

void NMGlobalHelper::unregisterMainWindow(ORVANEMainWin* win)
{
    // Clears the pointer only if it still holds this window, so a window that goes late does not
    // remove one registered after it. On failure the exchange overwrites win, which is just the
    // local copy.
    gRegisteredMainWindow.compare_exchange_strong(win, nullptr);
}

ORVANEMainWin* NMGlobalHelper::getMainWindow()
{
    // the application need not be a QApplication: the engine's and the model core's programs run a
    // QCoreApplication, which qApp would cast to the wrong type
    const QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
    {
        return nullptr;
    }
    // the widget list belongs to the GUI thread
    if (QThread::currentThread() != app->thread())
    {
        // Workers depend on registerMainWindow() having been called; before that, and after
        // unregistering, they get null.
        return gRegisteredMainWindow;
    }
    ORVANEMainWin* found = nullptr;
    bool named = false;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets)
    {
        if (widget->objectName() == QLatin1String("ORVANEMainWin"))
        {
            named = true;
            // The object name alone is no proof of the type: a widget of another class with that
            // name gives null here.
            found = qobject_cast<ORVANEMainWin*>(widget);
        }
    }
    return named ? found : nullptr;
}

// specified: each access function below looks the main window up again, with no cached pointer
NMModelController* NMGlobalHelper::getModelController()
{
    ORVANEMainWin* win = getMainWindow();
    if (win == nullptr || win->ui->modelViewWidget == nullptr)
    {
        return nullptr;
    }
    return win->ui->modelViewWidget->getModelController();
}

QStringList NMGlobalHelper::getModelSettingsList()
{
    NMModelController* controller = getModelController();
    return controller != nullptr ? controller->getModelSettingsList() : QStringList();
}

QStringList NMGlobalHelper::getUserSettingsList()
{
    ORVANEMainWin* win = getMainWindow();
    if (win == nullptr)
    {
        return QStringList();
    }
    // The read lock is held until the key list has been built, so a writer that takes the same
    // lock cannot change the map meanwhile.
    QReadLocker lock(&win->mSettingsLock);
    return win->mSettings.keys();
}

QString NMGlobalHelper::getUserSetting(const QString& key)
{
    ORVANEMainWin* win = getMainWindow();
    if (win == nullptr)
    {
        return QString();
    }
    QReadLocker lock(&win->mSettingsLock);
    const auto it = win->mSettings.constFind(key);
    // An unknown key gives an empty text, which a caller cannot tell from a stored empty value.
    return it != win->mSettings.constEnd() ? it.value().toString() : QString();
}

NMLogWidget* NMGlobalHelper::getLogWidget()
{
    ORVANEMainWin* win = getMainWindow();
    return win != nullptr ? win->getLogWidget() : nullptr;
}

void NMGlobalHelper::appendLogMsg(const QString& msg)
{
    if (ORVANEMainWin* win = getMainWindow())
    {
        win->appendLogMsg(msg);
    }
}

vtkRenderWindow* NMGlobalHelper::getRenderWindow()
{
    ORVANEMainWin* win = getMainWindow();
    return win != nullptr ? win->getRenderWindow() : nullptr;
}

QVTKOpenGLNativeWidget* NMGlobalHelper::getVTKWidget()
{
    ORVANEMainWin* win = getMainWindow();
    return win != nullptr ? win->ui->qvtkWidget : nullptr;
}

void NMGlobalHelper::startBusy()
{
    if (ORVANEMainWin* win = getMainWindow())
    {
        win->showBusyStart();
    }
}

void NMGlobalHelper::endBusy()
{
    if (ORVANEMainWin* win = getMainWindow())
    {
        win->showBusyEnd();
    }
}

NMLogger* NMGlobalHelper::createLogger(QObject* owner)
{
    auto* logger = new NMLogger(owner);
    logger->setHtmlMode(true);
    if (NMLogWidget* log = getLogWidget())
    {
        // The string form of connect is checked only at run time, so a renamed signal or slot
        // would still compile and the messages would no longer arrive. Without a log widget the
        // logger is returned unconnected.
        QObject::connect(logger, SIGNAL(sendLogMsg(QString)), log, SLOT(insertHtml(QString)));
    }
    return logger;
}

// Without a main window there is no logger to write to, and the message is dropped.
void NMGlobalHelper::logError(const QString& msg)
{
    if (ORVANEMainWin* win = getMainWindow())
    {
        nmLogNow(win->mLogger, NMLogger::NM_LOG_ERROR, msg, true);
    }
}

// Returns the object set before, so that a caller can put it back when done. Null brings the
// default dialogs back. No ownership is taken: the object must outlive its use here.
NMDialogs* NMGlobalHelper::setDialogs(NMDialogs* dialogs)
{
    NMDialogs* previous = gDialogs;
    gDialogs = dialogs;
    return previous;
}

int NMGlobalHelper::execDialog(QDialog* dialog)
{
    return dialogs().exec(dialog);
}

Qt::DropAction NMGlobalHelper::execDrag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction)
{
    return dialogs().drag(drag, supported, defaultAction);
}

QMessageBox::StandardButton NMGlobalHelper::question(QWidget* parent, const QString& title, const QString& text,
                                                     QMessageBox::StandardButtons buttons,
                                                     QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // a message box answers with the standard button that closed it
    return static_cast<QMessageBox::StandardButton>(execDialog(&box));
}

// An accepted empty text and a cancelled dialog both return an empty text; only ok tells them
// apart. The pointer may be null if the caller does not care.
QString NMGlobalHelper::getText(QWidget* parent, const QString& title, const QString& label, const QString& text, bool* ok)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setTextValue(text);
    const bool accepted = execDialog(&dialog) == QDialog::Accepted;
    if (ok != nullptr)
    {
        *ok = accepted;
    }
    return accepted ? dialog.textValue() : QString();
}

QString NMGlobalHelper::getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                                int current, bool editable, bool* ok)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setComboBoxItems(items);
    dialog.setComboBoxEditable(editable);
    // The items must be in place before one of them is chosen. An index out of range is ignored
    // and leaves the dialog's own preselection.
    if (current >= 0 && current < items.size())
    {
        dialog.setTextValue(items.at(current));
    }
    const bool accepted = execDialog(&dialog) == QDialog::Accepted;
    if (ok != nullptr)
    {
        *ok = accepted;
    }
    return accepted ? dialog.textValue() : QString();
}

QColor NMGlobalHelper::getColour(const QColor& initial, QWidget* parent, const QString& title,
                                 QColorDialog::ColorDialogOptions options)
{
    QColorDialog dialog(initial, parent);
    dialog.setWindowTitle(title);
    dialog.setOptions(options);
    // Cancel is reported as an invalid colour, so callers test QColor::isValid().
    return execDialog(&dialog) == QDialog::Accepted ? dialog.currentColor() : QColor();
}

int NMGlobalHelper::getInt(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                           int maximum, int step, bool* ok)
{
    QInputDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setLabelText(label);
    dialog.setInputMode(QInputDialog::IntInput);
    // The range has to be set before the value, which is clipped to the range in force: with the
    // default of 0 to 99, a value of 500 would be cut to 99 even if the maximum is 1000.
    dialog.setIntRange(minimum, maximum);
    dialog.setIntStep(step);
    dialog.setIntValue(value);
    const bool accepted = execDialog(&dialog) == QDialog::Accepted;
    if (ok != nullptr)
    {
        *ok = accepted;
    }
    // On cancel the caller gets its own value back, so it can assign the result without looking at
    // ok.
    return accepted ? dialog.intValue() : value;
}

QFont NMGlobalHelper::getFont(const QFont& initial, QWidget* parent, const QString& title)
{
    QFontDialog dialog(initial, parent);
    dialog.setWindowTitle(title);
    return execDialog(&dialog) == QDialog::Accepted ? dialog.currentFont() : initial;
}

namespace
{
/*! \a dir with a leading "~" taken for the user's home folder: the file dialogs start in the
 *  current folder when given the sign itself. */
QString expandHome(const QString& dir)
{
    // Only "~" itself and paths below it are expanded: "~/maps" becomes the home folder plus
    // "/maps", while "~maps" stays as it is, being a legal folder name.
    if (dir == QLatin1String("~") || dir.startsWith(QLatin1String("~/")))
    {
        return QDir::homePath() + dir.mid(1);
    }
    return dir;
}
} // namespace

QString NMGlobalHelper::getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    return dialogs().folder(parent, caption, expandHome(dir));
}

QString NMGlobalHelper::getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return dialogs().file(parent, false, caption, expandHome(dir), filter);
}

QString NMGlobalHelper::getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
    return dialogs().file(parent, true, caption, expandHome(dir), filter);
}

QString NMGlobalHelper::getMultiLineInput(const QString& title, const QString& suggestion, QWidget* parent)
{
    auto* dialog = new QDialog(parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    auto* edit = new NMParamEdit(dialog);
    edit->setPlainText(suggestion);
    // The comparison is by exact class name, so a class derived from NMSqlTableView would get no
    // highlighting.
    if (parent != nullptr && QLatin1String(parent->metaObject()->className()) == QLatin1String("NMSqlTableView"))
    {
        auto* highlighter = new NMParamHighlighter(edit);
        highlighter->setExpressionType(NMParamHighlighter::NM_SQLITE_EXP);
        const QColor window = edit->palette().color(QPalette::Window);
        // A background counts as dark only if all three components are below 80: (60, 60, 60) is
        // dark, (30, 30, 90) is not.
        if (window.red() < 80 && window.green() < 80 && window.blue() < 80)
        {
            highlighter->setDarkColorMode(true);
        }
    }
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(edit);
    layout->addLayout(okCancelRow(dialog));

    // The text is taken before the dialog, which owns the edit, is given up for deletion.
    const QString result = execDialog(dialog) == QDialog::Accepted ? edit->toPlainText() : QString();
    dialog->deleteLater();
    return result;
}

QStringList NMGlobalHelper::getMultiItemSelection(const QString& title, const QString& label, const QStringList& items,
                                                  QWidget* parent)
{
    if (items.isEmpty())
    {
        return QStringList();
    }
    auto* dialog = new QDialog(parent);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(title);
    auto* view = new QListView(dialog);
    view->setModel(new QStringListModel(items, view));
    view->setSelectionMode(QAbstractItemView::MultiSelection);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(label, dialog));
    layout->addWidget(view);
    layout->addLayout(okCancelRow(dialog));

    QStringList chosen;
    if (execDialog(dialog) == QDialog::Accepted)
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        for (const QModelIndex& row : rows)
        {
            // The model was filled from items in the same order, so a row number is an index into
            // it. Reading from items also means that text edited in the view does not change the
            // answer. The result follows the selection, which need not be in list order.
            chosen << items.at(row.row());
        }
    }
    dialog->deleteLater();
    return chosen;
}

// Failure and cancel are returned as texts that begin with "ERROR", so callers must test for that
// prefix before they use the result as a variable path.
QString NMGlobalHelper::getNetCDFVarPathInput(const QString& ncFilename, const QString& exclude)
{
    QStringList entries;
    try
    {
        const netCDF::NcFile nc(nmFileSystemName(ncFilename), netCDF::NcFile::read);
        if (nc.isNull())
        {
            return QStringLiteral("ERROR - Failed reading '%1'!").arg(ncFilename);
        }
        // The entries are complete when the block ends, so the file is closed again before the
        // dialog waits for the user.
        parseNcGroup(nc, entries, exclude);
    }
    catch (const netCDF::exceptions::NcException& e)
    {
        return QStringLiteral("ERROR - %1").arg(QString::fromUtf8(e.what()));
    }

    bool ok = false;
    const QString entry = getItem(nullptr, QStringLiteral("NcVars..."), QStringLiteral("Pick a variable to display"),
                                  entries, 0, false, &ok);
    return ok ? entry : QStringLiteral("ERROR - Well, you canceled it - not much I can do about that!");
}

// Appends one entry for each usable variable of the group, then descends into its subgroups. The
// excluded text is matched anywhere in a name and without regard to case; an empty one excludes
// nothing.
void NMGlobalHelper::parseNcGroup(const netCDF::NcGroup& grp, QStringList& varPaths, const QString& exclude)
{
    const QString fullName = QString::fromStdString(otb::NetCDFIO::GetGroupPath(grp.getId()));
    // The root becomes empty because the entry format adds a slash itself: "/temp" instead of
    // "//temp".
    const QString path = fullName == QLatin1String("/") ? QString() : fullName;
    auto excluded = [&exclude](const QString& name) {
        return !exclude.isEmpty() && name.contains(exclude, Qt::CaseInsensitive);
    };

    for (const auto& entry : grp.getVars())
    {
        const QString name = QString::fromStdString(entry.first);
        const netCDF::NcVar& var = entry.second;
        const std::vector<netCDF::NcDim> dims = var.getDims();
        // a coordinate variable describes its dimension, it is not an image
        if (excluded(name) || (dims.size() == 1 && dims.front().getName() == entry.first))
        {
            continue;
        }
        QStringList dimTexts;
        // NetCDF lists the slowest varying dimension first; the entry shows the fastest first. A
        // variable with time 12, y 100, x 200 reads "(x: 200, y: 100, time: 12)".
        for (auto dim = dims.rbegin(); dim != dims.rend(); ++dim)
        {
            dimTexts << QStringLiteral("%1: %2").arg(QString::fromStdString(dim->getName())).arg(dim->getSize());
        }
        varPaths << QStringLiteral("%1/%2 (%3)").arg(path, name, dimTexts.join(QStringLiteral(", ")));
    }

    for (const auto& entry : grp.getGroups())
    {
        // An excluded group takes its whole subtree with it, whatever the names inside.
        if (!excluded(QString::fromStdString(entry.first)))
        {
            parseNcGroup(entry.second, varPaths, exclude);
        }
    }
}

bool NMGlobalHelper::attachDatabase(QSqlDatabase dbTarget, const QString& dbFileName, const QString& schemaName)
{
    ORVANEMainWin* win = getMainWindow();
    const bool isSessionDb = win != nullptr && dbFileName == win->mSessionDbFileName;
    // SQLite creates a missing file when attaching it, so a mistyped path would succeed with an
    // empty database unless tested here. The session database is exempt from the test.
    if (!isSessionDb)
    {
        const QFileInfo info(dbFileName);
        if (!info.exists() || !info.isReadable())
        {
            return false;
        }
    }
    if (!dbTarget.isValid())
    {
        return false;
    }
    // the file is a value, never a part of the statement
    QSqlQuery query(dbTarget);
    // A schema name is an identifier and cannot be bound as a value; escaping it lets names such
    // as "my-data" through.
    bool ok = query.prepare(QStringLiteral("ATTACH DATABASE ? AS %1")
                                .arg(dbTarget.driver()->escapeIdentifier(schemaName, QSqlDriver::TableName)));
    if (ok)
    {
        query.addBindValue(dbFileName);
        ok = query.exec();
    }
    if (!ok)
    {
        // The error text is read before finish() resets the query.
        logError(QStringLiteral("ATTACH DATABASE ERROR: %1").arg(query.lastError().text()));
    }
    query.finish();
    return ok;
}

bool NMGlobalHelper::detachDatabase(QSqlDatabase db, const QString& schemaName)
{
    if (!db.isOpen())
    {
        logError(QStringLiteral("Failed detaching database '%1' from '%2': Target database is not open!")
                     .arg(schemaName, db.databaseName()));
        return false;
    }
    QSqlQuery query(db);
    const bool ok =
        query.exec(QStringLiteral("DETACH DATABASE %1").arg(db.driver()->escapeIdentifier(schemaName, QSqlDriver::TableName)));
    if (!ok)
    {
        logError(QStringLiteral("DETACH DATABASE ERROR: %1").arg(query.lastError().text()));
    }
    query.finish();
    return ok;
}

// Returns true if at least one file was attached, and false for an empty list. The schema is named
// by the file's base name, so "/a/land.use.db" becomes "land"; detachMultipleDbs() derives the
// same name and has to stay in step.
bool NMGlobalHelper::attachMultipleDbs(QSqlDatabase dbTarget, const QStringList& dbFileNames)
{
    if (!dbTarget.isOpen())
    {
        return false;
    }
    bool attached = false;
    for (const QString& file : dbFileNames)
    {
        // The call stands left of the || so that it runs for each file, even after an earlier
        // success.
        attached = attachDatabase(dbTarget, file, QFileInfo(file).baseName()) || attached;
    }
    return attached;
}

bool NMGlobalHelper::detachMultipleDbs(QSqlDatabase dbTarget, const QStringList& dbFileNames)
{
    // Stricter than attaching: one failure makes the result false, though the remaining files are
    // still tried. An empty list gives true.
    bool all = true;
    for (const QString& file : dbFileNames)
    {
        all = detachDatabase(dbTarget, QFileInfo(file).baseName()) && all;
    }
    return all;
}

// Finds the database files whose tables an expression names and which still have to be attached.
// The map goes from file name to table name, so the search compares values and collects keys.
QStringList NMGlobalHelper::identifyExternalDbs(QSqlDatabase targetDb, const QString& origexpr)
{
    QStringList files;
    ORVANEMainWin* win = getMainWindow();
    if (!targetDb.isOpen() || origexpr.isEmpty() || win == nullptr)
    {
        return files;
    }
    const QMultiMap<QString, QString> tableDbNames = win->mTableDbNames;

    const QStringList pieces = origexpr.trimmed().split(QLatin1Char(' '));
    for (const QString& piece : pieces)
    {
        // Splitting at spaces and dots and removing quotes reduces "lu"."code" to lu and code. A
        // table name touching an operator, as in lu=3, is not recognised.
        const QStringList tokens = piece.split(QLatin1Char('.'));
        for (QString token : tokens)
        {
            token.remove(QLatin1Char('"'));
            token.remove(QLatin1Char('\''));
            for (auto it = tableDbNames.constBegin(); it != tableDbNames.constEnd(); ++it)
            {
                if (it.value() != token)
                {
                    continue;
                }
                if (!files.contains(it.key()) && it.key() != targetDb.databaseName())
                {
                    files << it.key();
                }
                // The first file in key order that has the table settles the token, even if it is
                // the target database itself and nothing is added.
                break;
            }
        }
    }

    QSqlQuery query(targetDb);
    if (!query.exec(QStringLiteral("select distinct file from pragma_database_list where file is not null")))
    {
        logError(QStringLiteral("FETCH DATBASE LIST ERROR: %1").arg(query.lastError().text()));
        return files;
    }
    while (query.next())
    {
        // Files already attached are taken out, compared by their exact text. If the list cannot
        // be read, the method has returned the unfiltered files above.
        files.removeAll(query.value(0).toString());
    }
    return files;
}

// Compares header texts without regard to case and returns the first match. A null model counts as
// having no columns and gives -1.
int NMGlobalHelper::findColumn(const QAbstractItemModel* model, const QString& name)
{
    const int ncols = model == nullptr ? 0 : model->columnCount();
    for (int c = 0; c < ncols; ++c)
    {
        if (model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString().compare(name, Qt::CaseInsensitive) == 0)
        {
            return c;
        }
    }
    return -1;
}

// Joins neighbouring rows into ranges so that the selection stays small. The ids must be in
// ascending order; repeated ones do no harm.
QItemSelection NMGlobalHelper::selectRows(const QAbstractItemModel* model, const QList<int>& ids)
{
    QItemSelection selection;
    if (model == nullptr || ids.isEmpty())
    {
        return selection;
    }
    const int lastCol = model->columnCount() - 1;
    int start = ids.first();
    int end = start;
    for (const int id : ids)
    {
        // For 2, 3, 4, 7, 8 the step from 4 to 7 closes the range 2 to 4 and starts anew at 7. The
        // last range, 7 to 8, has no gap after it and is added behind the loop.
        if (id > end + 1)
        {
            selection.append(QItemSelectionRange(model->index(start, 0), model->index(end, lastCol)));
            start = id;
        }
        end = id;
    }
    selection.append(QItemSelectionRange(model->index(start, 0), model->index(ids.last(), lastCol)));
    return selection;
}

QString NMGlobalHelper::getRandomString(int len)
{
    QString text;
    if (len <= 0)
    {
        return text;
    }
    // The process's own generator is seeded from the system's entropy and may be drawn from any
    // thread: two programs started at the same moment still make different names.
    QRandomGenerator* random = QRandomGenerator::global();
    text.reserve(len);
    // The first character is always a letter, so the result can serve as an identifier.
    text += QChar((random->bounded(2) != 0 ? 'a' : 'A') + random->bounded(26));
    while (text.size() < len)
    {
        // The draws are nested, so the shares are 5/35 for the underscore, 6/35 for capitals, 8/35
        // for small letters and 16/35 for digits.
        if (random->bounded(7) == 0)
        {
            text += QLatin1Char('_');
        }
        else if (random->bounded(5) == 0)
        {
            text += QChar('A' + random->bounded(26));
        }
        else if (random->bounded(3) == 0)
        {
            text += QChar('a' + random->bounded(26));
        }
        else
        {
            text += QChar('0' + random->bounded(10));
        }
    }
    return text;
}

double NMGlobalHelper::getORVANEVersion()
{
    // Minor and revision are written side by side behind the point: 1, 2 and 3 give 1.23.
    return QStringLiteral("%1.%2%3")
        .arg(QStringLiteral(ORVANE_VERSION_MAJOR), QStringLiteral(ORVANE_VERSION_MINOR), QStringLiteral(ORVANE_VERSION_REVISION))
        .toDouble();
}

QString NMGlobalHelper::getModelFilePairBase(const QString& fileName)
{
    const QFileInfo info(fileName);
    QString name = info.fileName();
    if (name.endsWith(QLatin1String(".ovm"), Qt::CaseInsensitive) || name.endsWith(QLatin1String(".ovg"), Qt::CaseInsensitive))
    {
        // Only the two known endings, each four characters long, are cut: "run.v2.ovm" becomes
        // "run.v2", and "run.v2" stays whole. The folder is made absolute in either case.
        name.chop(4);
    }
    return QStringLiteral("%1/%2").arg(info.absolutePath(), name);
}

QStringList NMGlobalHelper::searchPropertyValues(const QObject* obj, const QString& searchTerm)
{
    QStringList names;
    if (obj == nullptr || searchTerm.isEmpty())
    {
        return names;
    }
    const QMetaObject* meta = obj->metaObject();
    // Starting at 0 includes inherited properties such as objectName. Dynamic properties are not
    // part of the meta object and are not searched.
    for (int i = 0; i < meta->propertyCount(); ++i)
    {
        const char* name = meta->property(i).name();
        if (searchText(obj->property(name)).contains(searchTerm, Qt::CaseInsensitive))
        {
            names << QString::fromLatin1(name);
        }
    }
    return names;
}
