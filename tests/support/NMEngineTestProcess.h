/*
 * Keeps plain values behind Qt properties, so a value set by property name arrives in a setter
 * here and the matching getter gives it back unchanged. The overrides of the process interface do
 * nothing, so these values never feed a pipeline.
 */
#ifndef NMENGINETESTPROCESS_H
#define NMENGINETESTPROCESS_H

#include <QList>
#include <QStringList>

#include "NMProcess.h"

/*! \brief A process with one property of every type a run file can set, and no filter. */
class NMEngineTestProcess : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ getName WRITE setName)
    Q_PROPERTY(QStringList FileNames READ getFileNames WRITE setFileNames)
    Q_PROPERTY(QList<QStringList> Radius READ getRadius WRITE setRadius)
    Q_PROPERTY(QList<QList<QStringList> > Nested READ getNested WRITE setNested)
    Q_PROPERTY(bool Compressed READ getCompressed WRITE setCompressed)

public:
    explicit NMEngineTestProcess(QObject* parent = nullptr) : NMProcess(parent) {}

    QString getName() const { return mName; }
    void setName(const QString& v) { mName = v; }
    QStringList getFileNames() const { return mFileNames; }
    void setFileNames(const QStringList& v) { mFileNames = v; }
    QList<QStringList> getRadius() const { return mRadius; }
    void setRadius(const QList<QStringList>& v) { mRadius = v; }
    QList<QList<QStringList>> getNested() const { return mNested; }
    void setNested(const QList<QList<QStringList>>& v) { mNested = v; }
    bool getCompressed() const { return mCompressed; }
    void setCompressed(bool v) { mCompressed = v; }

    /* An input is dropped, so linking one leaves no trace in this object. */
    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    /* Null for every index, so a caller must test the pointer before using it. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int) override { return {}; }
    void instantiateObject() override {}

private:
    QString mName;
    QStringList mFileNames;
    QList<QStringList> mRadius;
    QList<QList<QStringList>> mNested;
    /* Needs its initialiser because a plain bool member would start indeterminate, while the Qt
       members start empty by themselves. */
    bool mCompressed = false;
};

#endif
