#ifndef QTDOUBLESPINBOXFACTORY_H
#define QTDOUBLESPINBOXFACTORY_H

#include "QtDoublePropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtDoubleSpinBoxFactoryPrivate;

/*! \brief Double spin boxes for the properties of a double manager, with the property's
 *  decimals; a change of the range or of the decimals re-reads the manager's value.
 */
class QtDoubleSpinBoxFactory : public QtWiredEditorFactory<QtDoublePropertyManager, QtDoubleSpinBoxFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtDoubleSpinBoxFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtDoubleSpinBoxFactory() override;

private:
    Q_DECLARE_PRIVATE(QtDoubleSpinBoxFactory)
    Q_DISABLE_COPY(QtDoubleSpinBoxFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, double))
    Q_PRIVATE_SLOT(d_func(), void slotRangeChanged(QtProperty*, double, double))
    Q_PRIVATE_SLOT(d_func(), void slotSingleStepChanged(QtProperty*, double))
    Q_PRIVATE_SLOT(d_func(), void slotDecimalsChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(double))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTDOUBLESPINBOXFACTORY_H
