#ifndef NMUSERTOOLS_H
#define NMUSERTOOLS_H

#include <functional>

#include <QMap>
#include <QString>
#include <QStringList>

#include "nmMainWinUnits.h"

class QListWidget;
class QObject;
class NMAbstractAction;
class NMLayer;
class NMModelController;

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

private:
    QObject* mContext;
    QMap<QString, NMAbstractAction*>& mUserActions;
    TablesWritable mTablesWritable;
    nmmainwin::LogFunction mLog;
    QMap<QObject*, NMModelController*> mRuns;
};

#endif
