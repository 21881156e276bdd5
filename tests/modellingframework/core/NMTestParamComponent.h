/*
 * Offers preset values in different shapes, readable as Qt properties or directly through the
 * public fields.
 */
#ifndef NMTESTPARAMCOMPONENT_H
#define NMTESTPARAMCOMPONENT_H

#include "NMTestComponents.h"

/*! A leaf component with per-step and single-valued properties for parameter lookups. */
class NMTestParamComponent : public NMTestComponent
{
    Q_OBJECT
    Q_PROPERTY(QStringList Names MEMBER mNames)
    Q_PROPERTY(QList<QStringList> Lists MEMBER mLists)
    Q_PROPERTY(QStringList Empty MEMBER mEmpty)
    Q_PROPERTY(int Count MEMBER mCount)
    Q_PROPERTY(QStringList Text MEMBER mText)

public:
    explicit NMTestParamComponent(const QString& name, QObject* parent = nullptr) : NMTestComponent(name, parent) {}

    QStringList mNames{QStringLiteral("a"), QStringLiteral("b")};
    /* The two inner lists differ in length, x and y against z alone, so position 1 exists in the
       first but not in the second. */
    QList<QStringList> mLists{{QStringLiteral("x"), QStringLiteral("y")}, {QStringLiteral("z")}};
    QStringList mEmpty;
    int mCount = 7;
    QStringList mText;
};

#endif
