#ifndef QTGROUPPROPERTYMANAGER_H
#define QTGROUPPROPERTYMANAGER_H

#include "QtAbstractPropertyManager.h"

/*! \brief Holds caption properties without value, which only gather sub-properties.
 */
class QtGroupPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtGroupPropertyManager(QObject* parent = nullptr) : QtAbstractPropertyManager(parent) {}

    bool hasValue(const QtProperty*) const override { return false; }

protected:
    void initializeProperty(QtProperty*) override {}

private:
    Q_DISABLE_COPY(QtGroupPropertyManager)
};

#endif // QTGROUPPROPERTYMANAGER_H
