/*
 * Keeps plain values behind Qt properties so that they can be read and written by name. Most are
 * MEMBER properties, which the meta-object code serves straight from the private fields;
 * ReadOnlyValue and FailingValue go through methods instead. The process side is inert: inputs are
 * dropped, outputs are null and no filter is made.
 */
#ifndef NMSERIALISERTESTPROCESS_H
#define NMSERIALISERTESTPROCESS_H

#include <stdexcept>

#include "NMProcess.h"

/*! A process without a filter that declares a property of every type the model file knows,
 *  one it has no value element for, a read-only one and one whose setter throws. */
class NMSerialiserTestProcess : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(uchar UCharValue MEMBER mUChar)
    Q_PROPERTY(char CharValue MEMBER mChar)
    Q_PROPERTY(ushort UShortValue MEMBER mUShort)
    Q_PROPERTY(short ShortValue MEMBER mShort)
    Q_PROPERTY(uint UIntValue MEMBER mUInt)
    Q_PROPERTY(int IntValue MEMBER mInt)
    Q_PROPERTY(ulong ULongValue MEMBER mULong)
    Q_PROPERTY(long LongValue MEMBER mLong)
    Q_PROPERTY(float FloatValue MEMBER mFloat)
    Q_PROPERTY(double DoubleValue MEMBER mDouble)
    Q_PROPERTY(bool BoolValue MEMBER mBool)
    Q_PROPERTY(QString StringValue MEMBER mString)
    Q_PROPERTY(QStringList StringListValue MEMBER mStringList)
    Q_PROPERTY(QList<QStringList> ListValue MEMBER mList)
    Q_PROPERTY(QList<QList<QStringList> > ListListValue MEMBER mListList)
    Q_PROPERTY(qlonglong UnwrittenValue MEMBER mUnwritten)
    Q_PROPERTY(QStringList ReadOnlyValue READ getReadOnlyValue)
    Q_PROPERTY(QString FailingValue READ getFailingValue WRITE setFailingValue)

public:
    explicit NMSerialiserTestProcess(QObject* parent = nullptr) : NMProcess(parent) {}

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int) override
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    void instantiateObject() override {}

    QStringList getReadOnlyValue() const { return mReadOnly; }
    QString getFailingValue() const { return mFailing; }
    void setFailingValue(const QString& value)
    {
        /* Only the exact text "fail" throws, and it does so before the assignment: after writing
           "ok" and then "fail", the property still reads "ok". */
        if (value == QLatin1String("fail"))
        {
            throw std::runtime_error("no such file");
        }
        mFailing = value;
    }

    /* Public, so C++ code can change what ReadOnlyValue returns although the property has no
       WRITE. */
    QStringList mReadOnly{QStringLiteral("fixed")};

private:
    /* The numeric fields need their initialisers: without them a property read before its first
       write would return an indeterminate value. */
    uchar mUChar = 0;
    char mChar = 0;
    ushort mUShort = 0;
    short mShort = 0;
    uint mUInt = 0;
    int mInt = 0;
    ulong mULong = 0;
    long mLong = 0;
    float mFloat = 0;
    double mDouble = 0;
    bool mBool = false;
    QString mString;
    QStringList mStringList;
    QList<QStringList> mList;
    QList<QList<QStringList>> mListList;
    qlonglong mUnwritten = 0;
    QString mFailing;
};

#endif
