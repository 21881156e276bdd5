#ifndef NMGLOBALHELPER_H
#define NMGLOBALHELPER_H

#include <QColor>
#include <QColorDialog>
#include <QFont>
#include <QItemSelection>
#include <QList>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QDialog;
class QDrag;
class QObject;
class QVTKOpenGLNativeWidget;
class QWidget;
class vtkRenderWindow;
class NMLogger;
class NMLogWidget;
class NMModelController;
class ORVANEMainWin;

namespace netCDF
{
class NcGroup;
}

/*! \brief Runs the desktop program's modal dialogs. The program builds its questions, text and
 *  item inputs, colour choices and own dialogs and runs them through exec(); folders and files
 *  are chosen through folder() and file(). Tests install their own to answer.
 */
class NMDialogs
{
public:
    virtual ~NMDialogs() = default;

    /*! Runs \a dialog modally and returns its result code. */
    virtual int exec(QDialog* dialog);
    /*! An existing folder chosen by the user, starting in \a dir; empty when cancelled. */
    virtual QString folder(QWidget* parent, const QString& caption, const QString& dir);
    /*! A file to open, or with \a save a file to write; empty when cancelled. */
    virtual QString file(QWidget* parent, bool save, const QString& caption, const QString& dir, const QString& filter);
    /*! Runs \a drag until it is dropped or cancelled and returns the action taken. */
    virtual Qt::DropAction drag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction);
};

/*! \brief The desktop program's static helpers: access to the main window and its services
 *  (found again at every call; null or empty answers and no log without one), the common
 *  dialogs, attaching table databases to an SQLite connection, whole-row selections, random
 *  identifiers, the program version and a search over an object's property values.
 */
class NMGlobalHelper
{
public:
    NMGlobalHelper() = delete;

    /*! The main window: in the GUI thread the last top-level widget named "ORVANEMainWin", in
     *  other threads the window registered when it was built; null without one. */
    static ORVANEMainWin* getMainWindow();
    static NMModelController* getModelController();
    static QStringList getModelSettingsList();
    /*! The names of the user settings, in ascending order. */
    static QStringList getUserSettingsList();
    /*! The user setting \a key as text; empty when there is no such setting. */
    static QString getUserSetting(const QString& key);
    static NMLogWidget* getLogWidget();
    /*! One plain line in the notifications. */
    static void appendLogMsg(const QString& msg);
    static vtkRenderWindow* getRenderWindow();
    static QVTKOpenGLNativeWidget* getVTKWidget();
    static void startBusy();
    static void endBusy();
    /*! A new HTML logger, a Qt child of \a owner, whose lines go to the notifications when the
     *  main window exists. */
    static NMLogger* createLogger(QObject* owner);

    /*! Installs the runner of all modal dialogs and returns the one it replaces; null restores
     *  the program's own. */
    static NMDialogs* setDialogs(NMDialogs* dialogs);
    static int execDialog(QDialog* dialog);
    static Qt::DropAction execDrag(QDrag* drag, Qt::DropActions supported, Qt::DropAction defaultAction);
    static QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                                QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
    /*! A single line of text; \a ok tells whether the input was accepted. */
    static QString getText(QWidget* parent, const QString& title, const QString& label, const QString& text, bool* ok);
    /*! One of \a items; \a ok tells whether the choice was accepted. */
    static QString getItem(QWidget* parent, const QString& title, const QString& label, const QStringList& items,
                           int current, bool editable, bool* ok);
    /*! The chosen colour; an invalid colour when cancelled. */
    static QColor getColour(const QColor& initial, QWidget* parent, const QString& title,
                            QColorDialog::ColorDialogOptions options = QColorDialog::ColorDialogOptions());
    /*! A whole number from \a minimum to \a maximum; \a ok tells whether it was accepted. */
    static int getInt(QWidget* parent, const QString& title, const QString& label, int value, int minimum,
                      int maximum, int step, bool* ok);
    /*! The chosen font; \a initial when cancelled. */
    static QFont getFont(const QFont& initial, QWidget* parent, const QString& title);
    static QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);
    static QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

    /*! The edited text, or the null string when cancelled. */
    static QString getMultiLineInput(const QString& title, const QString& suggestion, QWidget* parent = nullptr);
    /*! The chosen items; empty when cancelled or when \a items is empty. */
    static QStringList getMultiItemSelection(const QString& title, const QString& label, const QStringList& items,
                                             QWidget* parent = nullptr);
    /*! The chosen variable entry of a NetCDF file, or a text beginning with "ERROR". */
    static QString getNetCDFVarPathInput(const QString& ncFilename, const QString& exclude = QString());
    /*! Appends "<group>/<variable> (<dim>: <size>, ...)" for the variables of \a grp and its
     *  sub-groups, leaving out coordinate variables and names that contain \a exclude. */
    static void parseNcGroup(const netCDF::NcGroup& grp, QStringList& varPaths, const QString& exclude);

    static bool attachDatabase(QSqlDatabase dbTarget, const QString& dbFileName, const QString& schemaName);
    static bool detachDatabase(QSqlDatabase db, const QString& schemaName);
    /*! Attaches every file under its base name; true when at least one attachment succeeded. */
    static bool attachMultipleDbs(QSqlDatabase dbTarget, const QStringList& dbFileNames);
    /*! Detaches every file's base name; true when every detachment succeeded. */
    static bool detachMultipleDbs(QSqlDatabase dbTarget, const QStringList& dbFileNames);
    /*! The database files of the table objects that \a origexpr names, other than
     *  \a targetDb's own and those attached to it, in order of first appearance. */
    static QStringList identifyExternalDbs(QSqlDatabase targetDb, const QString& origexpr);

    /*! The first column of \a model whose horizontal header text equals \a name ignoring case;
     *  -1 when there is none or no model. */
    static int findColumn(const QAbstractItemModel* model, const QString& name);
    /*! Whole rows of \a model, consecutive numbers of the ascending \a ids as one range. */
    static QItemSelection selectRows(const QAbstractItemModel* model, const QList<int>& ids);
    /*! \a len random characters: a letter first, then letters, digits and "_". */
    static QString getRandomString(int len);
    static double getORVANEVersion();
    /*! The model file pair that \a fileName names, as its folder's absolute path and its file
     *  name without a trailing ".ovm" or ".ovg" (any case): "plan.v2.ovm" stands for
     *  plan.v2.ovm and plan.v2.ovg, never for plan.ovm. */
    static QString getModelFilePairBase(const QString& fileName);
    /*! The names of the properties of \a obj whose value text contains \a searchTerm, ignoring
     *  case. */
    static QStringList searchPropertyValues(const QObject* obj, const QString& searchTerm);

private:
    friend class ORVANEMainWin;
    /*! Kept for the workers that read the user settings outside the GUI thread. */
    static void registerMainWindow(ORVANEMainWin* win);
    /*! Forgets \a win when it is the registered window. */
    static void unregisterMainWindow(ORVANEMainWin* win);
    static void logError(const QString& msg);
};

#endif
