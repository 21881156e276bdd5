#ifndef QTUINTSPINBOXFACTORY_H
#define QTUINTSPINBOXFACTORY_H

#include "QtUIntPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtUIntSpinBoxFactoryPrivate;

/*! \brief Integer spin boxes for the properties of an unsigned-integer manager, over the
 *  manager's bounds.
 */
class QtUIntSpinBoxFactory : public QtWiredEditorFactory<QtUIntPropertyManager, QtUIntSpinBoxFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtUIntSpinBoxFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtUIntSpinBoxFactory() override;

private:
    Q_DECLARE_PRIVATE(QtUIntSpinBoxFactory)
    Q_DISABLE_COPY(QtUIntSpinBoxFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotRangeChanged(QtProperty*, int, int))
    Q_PRIVATE_SLOT(d_func(), void slotSingleStepChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(int))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTUINTSPINBOXFACTORY_H
