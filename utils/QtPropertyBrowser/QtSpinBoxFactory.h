#ifndef QTSPINBOXFACTORY_H
#define QTSPINBOXFACTORY_H

#include "QtIntPropertyManager.h"
#include "QtIntegerSpinBoxFactory.h"

/*! \brief Integer spin boxes for the properties of an integer manager.
 */
class QtSpinBoxFactory : public QtIntegerSpinBoxFactory<QtIntPropertyManager>
{
    Q_OBJECT
public:
    explicit QtSpinBoxFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtSpinBoxFactory)
};

#endif // QTSPINBOXFACTORY_H
