#ifndef QTSPINBOXFACTORY_H
#define QTSPINBOXFACTORY_H

#include "QtIntPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtSpinBoxFactoryPrivate;

/*! \brief Integer spin boxes for the properties of an integer manager.
 */
class QtSpinBoxFactory : public QtWiredEditorFactory<QtIntPropertyManager, QtSpinBoxFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtSpinBoxFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtSpinBoxFactory() override;

private:
    Q_DECLARE_PRIVATE(QtSpinBoxFactory)
    Q_DISABLE_COPY(QtSpinBoxFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotRangeChanged(QtProperty*, int, int))
    Q_PRIVATE_SLOT(d_func(), void slotSingleStepChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(int))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTSPINBOXFACTORY_H
