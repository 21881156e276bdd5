/*
 * Provides components that do no processing of their own, so a test can watch how they are driven.
 * An update hands control to an optional hook, and NMTestComponent also records the calls it gets
 * in public members that the test reads.
 */
#ifndef NMTESTCOMPONENTS_H
#define NMTESTCOMPONENTS_H

#include <functional>

#include "NMModelComponent.h"
#include "NMSequentialIterComponent.h"

/*! A leaf component whose update runs a hook the test provides. */
class NMTestComponent : public NMModelComponent
{
public:
    explicit NMTestComponent(const QString& name, QObject* parent = nullptr) : NMModelComponent(parent)
    {
        setObjectName(name);
    }

    std::function<void()> onUpdate;
    int updateCount = 0;
    int resetCount = 0;
    QList<unsigned int> requestedOutputs;

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString& name) override
    {
        /* Index and data object are dropped, so a test can check the names and order of inputs but
           not their content. */
        receivedInputs << name;
    }
    void linkComponents(unsigned int, const Repository&) override {}
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override
    {
        requestedOutputs << idx;
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString&) override
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    void update(const Repository&) override
    {
        ++updateCount;
        /* The count has already risen, so the hook sees 1 during the first update. Calling an
           empty std::function would throw. */
        if (onUpdate)
        {
            onUpdate();
        }
    }
    /* The other records survive a reset, and the base class's reset is not run. */
    void reset() override { ++resetCount; }

    QStringList receivedInputs;
};

/*! A sequential aggregate whose run is not under test. */
class NMTestAggregate : public NMSequentialIterComponent
{
public:
    explicit NMTestAggregate(const QString& name, QObject* parent = nullptr) : NMSequentialIterComponent(parent)
    {
        setObjectName(name);
    }

    std::function<void()> onUpdate;

    void linkComponents(unsigned int, const Repository&) override {}
    void update(const Repository&) override
    {
        if (onUpdate)
        {
            onUpdate();
        }
    }
};

#endif
