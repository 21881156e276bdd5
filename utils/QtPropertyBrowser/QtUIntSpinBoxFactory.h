#ifndef QTUINTSPINBOXFACTORY_H
#define QTUINTSPINBOXFACTORY_H

#include "QtUIntPropertyManager.h"
#include "QtIntegerEditorFactory.h"

/*! \brief Integer spin boxes for the properties of an unsigned-integer manager, over the
 *  manager's bounds.
 */
class QtUIntSpinBoxFactory : public QtIntegerEditorFactory<QtUIntPropertyManager, QSpinBox>
{
    Q_OBJECT
public:
    explicit QtUIntSpinBoxFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtUIntSpinBoxFactory)
};

#endif // QTUINTSPINBOXFACTORY_H
