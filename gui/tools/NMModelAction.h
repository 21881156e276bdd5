#ifndef NMMODELACTION_H
#define NMMODELACTION_H

#include "NMAbstractAction.h"
#include "NMModelController.h"

/*! \brief The user tool that runs a stored model on a controller of its own. Every input value
 *  reaches the controller as a model setting of the same name, and so does every changed
 *  program setting but the folder of user models.
 */
class NMModelAction : public NMAbstractAction
{
    Q_OBJECT
    Q_PROPERTY(NMModelController* ModelController READ getModelController WRITE setModelController)

public:
    explicit NMModelAction(QObject* parent = nullptr);
    NMModelAction(const QString& text, QObject* parent);
    NMModelAction(const QIcon& icon, const QString& text, QObject* parent);
    ~NMModelAction() override = default;

public slots:
    NMModelController* getModelController() const { return mModelController; }
    void setModelController(NMModelController* ctrl);

    void updateSettings(const QString& key, QVariant value) override;
    /*! File and folder choosers that start in the model's own "Workspace" setting. */
    void settingsFeeder(QtProperty* prop, const QStringList& valList) override;
    /*! Reads the tool table again and clears the model settings it made; refused while the
     *  model runs. */
    void reloadUserConfig() override;
    /*! Replaces the model by a fresh reading of its model file; refused while it runs. */
    void reloadModel();
    void requestAbort();

protected slots:
    void requestRemoveTool() override;
    void resetUserModel();

private:
    /*! True, with "<model>: The model cannot be \a what while being executed!" logged, while the
     *  tool's model runs: its components and settings are in use on the pool thread. */
    bool refuseWhileRunning(const QString& what) const;

    NMModelController* mModelController;
};

#endif
