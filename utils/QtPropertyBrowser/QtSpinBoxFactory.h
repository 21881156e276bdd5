#ifndef QTSPINBOXFACTORY_H
#define QTSPINBOXFACTORY_H

#include "QtIntPropertyManager.h"
#include "QtIntegerEditorFactory.h"

/*! \brief Integer spin boxes for the properties of an integer manager.
 */
class QtSpinBoxFactory : public QtIntegerEditorFactory<QtIntPropertyManager, QSpinBox>
{
    Q_OBJECT
public:
    explicit QtSpinBoxFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtSpinBoxFactory)
};

#endif // QTSPINBOXFACTORY_H
