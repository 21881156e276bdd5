#ifndef NMUSERTOOLS_H
#define NMUSERTOOLS_H

#include <functional>

#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "nmMainWinUnits.h"

class QListWidget;
class QObject;
class NMAbstractAction;
class NMItkDataObjectWrapper;
class NMLayer;
class NMModelAction;
class NMModelComponent;
class NMModelController;
class NMToolBar;

namespace otb
{
class SQLiteTable;
}

/*! \brief The user tools and user models behind the main window's tool bars: the folder of user
 *  models, the registry of loaded tools, the feed of map picks into their inputs and their model
 *  runs on the global pool, during which the table objects stay writable.
 *
 *  The registry, the list and the maps of user models are the main window's; this unit keeps
 *  them.
 */
class NMUserTools
{
public:
    /*! Makes the table objects writable (true) or read-only again (false). */
    using TablesWritable = std::function<void(bool)>;

    /*! \a context owns the runs' watchers. */
    NMUserTools(QObject* context, QMap<QString, NMAbstractAction*>& userActions, TablesWritable tablesWritable,
                nmmainwin::LogFunction log);

    /*! Lists the user models of \a folder in \a list and the two maps. */
    void scanUserModels(const QString& folder, QListWidget* list, QMap<QString, QString>& userModelPath,
                        QStringList& userModels);
    /*! Lists the user model \a name, kept in \a folder, in \a list and \a userModelPath. */
    static void listUserModel(QListWidget* list, QMap<QString, QString>& userModelPath, const QString& name,
                              const QString& folder);

    /*! Where a canvas component is saved as a user model. */
    struct UserModelTarget
    {
        QString name;
        QString modelFile;
        bool isNew = true;
    };
    /*! The user model that the canvas component \a comp of the name \a modelName (null when the
     *  canvas has none of that name) becomes in the folder of user models \a folder; false when
     *  its name would leave the folder (logged) or \a confirmOverride, asked with the name of a
     *  model that exists, declines. */
    bool userModelTarget(const NMModelComponent* comp, const QString& modelName, const QString& folder,
                         const std::function<bool(const QString&)>& confirmOverride, UserModelTarget& target);

    /*! Connects a new tool and its controller to the window before the tool's model is read. */
    using ToolWiring = std::function<void(NMModelAction*, NMModelController*)>;
    /*! Loads the user model \a userModel of \a modelPath (or of its sub-folder of that name) as a
     *  tool onto \a bar (null: none found) with the program settings \a settings and \a logger,
     *  and registers it; the tool, or null (logged) when it cannot be loaded. */
    NMModelAction* loadTool(const QString& modelPath, const QString& userModel, NMToolBar* bar,
                            const QMap<QString, QVariant>& settings, NMLogger* logger, const ToolWiring& wire);
    /*! Takes \a act off its tool bar, out of the registry and the saved tool bars; false when
     *  there is none, or while its model runs (logged). */
    bool removeTool(NMAbstractAction* act);
    /*! Takes the tool bar \a barName with its tools out of the saved tool bars. */
    static void forgetToolBar(const QString& barName);

    const NMAbstractAction* getUserTool(const QString& name) const;
    QStringList getUserToolsList() const;

    /*! Whether the model of \a act runs or a run of it is on its way. */
    bool isRunning(const NMAbstractAction* act) const;
    /*! True, with the message that \a act is already running, while it runs. */
    bool refuseRunning(const NMAbstractAction* act);
    /*! Runs the tool model of \a ctrl on the global pool. */
    void startRun(NMModelController* ctrl);
    /*! Aborts the running tool models and waits for their runs. */
    void finishRuns();
    /*! The runs in flight: the watcher of each run and the run's controller. */
    const QMap<QObject*, NMModelController*>& runs() const { return mRuns; }

    /*! Feeds the selection of \a layer into the inputs of the first tool that ask for it. */
    void feedSelection(const NMLayer* layer);
    /*! Runs the tool \a toolName for the picked record \a cellId, when it takes a record. */
    void runPickedTool(const QString& toolName, long long cellId);
    /*! Sets the file trigger of \a act to the file of \a layer, when it takes a file alone. */
    static void updateTriggerParameters(NMAbstractAction* act, const NMLayer* layer);

    /*! How the window shows the outputs of a tool. */
    struct OutputDisplay
    {
        /*! Loads an image file as a map layer. */
        std::function<void(const QString&)> loadImage;
        /*! Opens the table (second) of a table file (first) in a window of its own. */
        std::function<void(const QString&, const QString&)> importTable;
        /*! Shows the image of a data buffer (the output's name, its component, the image). */
        std::function<void(const QString&, NMModelComponent*, const QSharedPointer<NMItkDataObjectWrapper>&)>
            showImage;
        /*! Opens an SQLite table in a table window. */
        std::function<void(otb::SQLiteTable*)> showTable;
    };
    /*! Shows the outputs of the tool whose controller \a controller stopped, then resets its
     *  model. */
    void displayOutputs(NMModelController* controller, const OutputDisplay& display);

private:
    QObject* mContext;
    QMap<QString, NMAbstractAction*>& mUserActions;
    TablesWritable mTablesWritable;
    nmmainwin::LogFunction mLog;
    QMap<QObject*, NMModelController*> mRuns;
};

#endif
