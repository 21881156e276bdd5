#ifndef NMTESTSHIFTPROCESS_H
#define NMTESTSHIFTPROCESS_H

#include <QList>
#include <QSharedPointer>
#include <QStringList>

#include "NMProcess.h"

/*! A process the way a plug-in writes one: it wraps the shift filter for the configured pixel
 *  type and dimension, applies the per-step Shift parameter, hands out the filter's table as
 *  auxiliary output 1 and records what linking passes to it. The other properties serve the
 *  parameter tests. */
class NMTestShiftProcess : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList Shift MEMBER mShift)
    Q_PROPERTY(QString Label MEMBER mLabel)
    Q_PROPERTY(QList<QStringList> Groups MEMBER mGroups)
    Q_PROPERTY(int Count MEMBER mCount)

public:
    explicit NMTestShiftProcess(QObject* parent = nullptr);

    void instantiateObject() override;
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;

    unsigned int stepIndex() const { return mStepIndex; }
    bool isLinked() const { return mbLinked; }
    void setAuxDataIdx(int idx) { mAuxDataIdx = idx; }
    otb::AttributeTable* auxTable() const;

    struct Received
    {
        QString kind; // "image" or "table"
        unsigned int idx;
        QString name;
        QSharedPointer<NMItkDataObjectWrapper> data;
    };
    QList<Received> received;
    QStringList requestedOutputNames;
    int instantiateCount = 0;

    QStringList mShift;
    QString mLabel;
    QList<QStringList> mGroups;
    int mCount = 7;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

private:
    template <class TFunc>
    bool dispatch(TFunc&& func);
};

#endif
