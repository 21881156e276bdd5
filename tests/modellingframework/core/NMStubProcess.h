#ifndef NMSTUBPROCESS_H
#define NMSTUBPROCESS_H

#include "NMProcess.h"

/*! A process without a filter; its object name tells who made it. */
class NMStubProcess : public NMProcess
{
public:
    explicit NMStubProcess(const QString& name, int auxDataIdx = -1)
    {
        setObjectName(name);
        mAuxDataIdx = auxDataIdx;
    }

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int) override
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    void instantiateObject() override { mbIsInitialised = true; }
};

#endif
