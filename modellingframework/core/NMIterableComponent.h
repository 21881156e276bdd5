#ifndef NMITERABLECOMPONENT_H
#define NMITERABLECOMPONENT_H

#include <string>
#include <vector>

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

    /*! Prepares the aggregate as a member of its host's pipe for \a step (counted from 0). */
    void linkComponents(unsigned int step, const Repository& repo) override;
    /*! Runs the aggregate: its iteration steps, in each the time levels from the highest down
     *  to its own. A failure below leaves as one NMMfwException naming where it happened. */
    void update(const Repository& repo) override;
    void reset() override;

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

    /*! Appends to \a execList the pipes that run \a timeLevel at \a step (counted from 0):
     *  branch pipes before the pipes that consume them. */
    void createExecSequence(QList<QStringList>& execList, unsigned int timeLevel, int step);
    /*! The data buffers, aggregates and sinks of \a timeLevel that no other of them takes as
     *  input at \a step; the data buffers alone when there are none. */
    QStringList findExecutableComponents(unsigned int timeLevel, int step);

    /*! The first pipe holding \a compName, or -1. */
    static int isInExecList(const QList<QStringList>& execList, const QString& compName);
    /*! The first pipe ending in \a compName when that is a process component, or -1. */
    int isCompExecComp(const QList<QStringList>& execList, const QString& compName) const;
    /*! (pipe, member) of the first member named \a compName; members count across pipes. */
    static std::vector<int> findSourceComp(const QList<QStringList>& execList, const QString& compName);
    /*! (pipe, member) of the first member whose inputs at \a step name \a compName;
     *  members count across pipes. */
    std::vector<int> findTargetComp(const QList<QStringList>& execList, const QString& compName, int step) const;

    /*! Runs the iteration steps over the time levels \a minLevel to \a maxLevel. */
    virtual void iterativeComponentUpdate(const Repository& repo, unsigned int minLevel, unsigned int maxLevel) = 0;
    /*! One iteration step (\a step counted from 0) over the levels from \a maxLevel down. */
    virtual void componentUpdateLogic(const Repository& repo, unsigned int minLevel, unsigned int maxLevel,
                                      unsigned int step);
    /*! Enters the aggregate and, at \a startLevel, its direct members of that level or higher. */
    void mapTimeLevels(unsigned int startLevel, QMap<unsigned int, QMap<QString, NMModelComponent*>>& timeLevelMap);
    /*! Gives every process component of \a timeLevel below the aggregate a fresh filter. */
    void initialiseComponents(unsigned int timeLevel);

signals:
    void signalProgress(float);
    void signalExecutionStarted();
    void signalExecutionStopped();

protected:
    QMap<unsigned int, QMap<QString, NMModelComponent*>> mMapTimeLevelComp;
    NMProcess* mProcess = nullptr;
    NMModelComponent* mProcessChainStart = nullptr;
    NMModelComponent* mProcessChainPointer = nullptr;
    unsigned int mIterationStep = 1;
    unsigned int mIterationStepRun = 1;

    static const std::string ctx;

private:
    QSharedPointer<NMItkDataObjectWrapper> observeTable(QSharedPointer<NMItkDataObjectWrapper> output);
    void collectUpstreamPipelineComponents(QStringList& upstrPipeComps, QList<NMIterableComponent*>& visiting);
};

#endif
