#ifndef QTUINTSPINBOXFACTORY_H
#define QTUINTSPINBOXFACTORY_H

#include "QtUIntPropertyManager.h"
#include "QtIntegerSpinBoxFactory.h"

/*! \brief Integer spin boxes for the properties of an unsigned-integer manager, over the
 *  manager's bounds.
 */
class QtUIntSpinBoxFactory : public QtIntegerSpinBoxFactory<QtUIntPropertyManager>
{
    Q_OBJECT
public:
    explicit QtUIntSpinBoxFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtUIntSpinBoxFactory)
};

#endif // QTUINTSPINBOXFACTORY_H
