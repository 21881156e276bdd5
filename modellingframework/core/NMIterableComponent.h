#ifndef NMITERABLECOMPONENT_H
#define NMITERABLECOMPONENT_H

#include "NMModelComponent.h"
#include "NMModelComponentIterator.h"

class NMProcess;

/*! \brief An aggregate: a component that holds either an ordered chain of sub-components or
 *  exactly one process, passes controller and time-level changes down its sub-tree,
 *  answers lookups by name and user identifier, and counts iteration steps.
 *
 *  The chain is a doubly linked list through the members' own up- and downstream links;
 *  members are Qt children of the controller, not of the aggregate.
 */
class NMIterableComponent : public NMModelComponent
{
    Q_OBJECT
    Q_PROPERTY(unsigned int IterationStep READ getIterationStep WRITE setIterationStep)

public:
    explicit NMIterableComponent(QObject* parent = nullptr);
    ~NMIterableComponent() override;

    void initAttributes() override;
    void changeTimeLevel(int diff) override;
    /*! Passes the controller to the process, then to every sub-component. */
    void setModelController(NMModelController* controller) override;
    /*! Passes the logger to the process only; sub-components keep theirs. */
    void setLogger(NMLogger* logger) override;

    /*! A name without a step asks for the aggregate's current iteration step. */
    QVariant getModelParameter(const QString& spec) override;

    /*! With a process, the inputs are the process's input components. */
    void setInputs(const QList<QStringList>& inputs) override;
    QList<QStringList> getInputs() override;
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                     const QString& name) override;
    /*! The process's output; a table it carries reports its log events through the process. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;
    QStringList getOutputNames() override;

    /*! Takes \a proc as the aggregate's only content and Qt child; the chain is dropped. */
    void setProcess(NMProcess* proc);
    NMProcess* getProcess() const { return mProcess; }

    /*! 0 counts as 1; sets the first step of a run and the step being run. */
    void setIterationStep(unsigned int step);
    /*! The step being run while the model runs, else the first step of a run. */
    unsigned int getIterationStep() const;

    NMModelComponent* getInternalStartComponent();
    NMModelComponent* getNextInternalComponent();
    NMModelComponent* getLastInternalComponent() const;
    NMModelComponentIterator getComponentIterator();
    int countComponents() const;

    void addModelComponent(NMModelComponent* comp);
    void insertModelComponent(NMModelComponent* insertComp, const QString& previousComp);
    NMModelComponent* removeModelComponent(const QString& compName);
    /*! Deletes the whole sub-tree and drops its names from \a repo. */
    void destroySubComponents(Repository& repo);

    NMModelComponent* findModelComponent(const QString& compName) const;
    bool isSubComponent(NMModelComponent* comp) const;
    NMModelComponent* findComponentByUserId(const QString& userId, int timeLevel) const;
    void getUpstreamPipelineComponents(QStringList& upstrPipeComps);
    NMModelComponent* findUpstreamComponentByUserId(const QString& userId);

signals:
    void signalProgress(float);
    void signalExecutionStarted();
    void signalExecutionStopped();

protected:
    NMProcess* mProcess = nullptr;
    NMModelComponent* mProcessChainStart = nullptr;
    NMModelComponent* mProcessChainPointer = nullptr;
    unsigned int mIterationStep = 1;
    unsigned int mIterationStepRun = 1;

private:
    QSharedPointer<NMItkDataObjectWrapper> observeTable(QSharedPointer<NMItkDataObjectWrapper> output);
    void collectUpstreamPipelineComponents(QStringList& upstrPipeComps, QList<NMIterableComponent*>& visiting);
};

#endif
