#ifndef QTCHECKBOXFACTORY_H
#define QTCHECKBOXFACTORY_H

#include "QtBoolPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtCheckBoxFactoryPrivate;

/*! \brief Check boxes for the properties of a boolean manager.
 */
class QtCheckBoxFactory : public QtWiredEditorFactory<QtBoolPropertyManager, QtCheckBoxFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtCheckBoxFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtCheckBoxFactory() override;

private:
    Q_DECLARE_PRIVATE(QtCheckBoxFactory)
    Q_DISABLE_COPY(QtCheckBoxFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, bool))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(bool))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTCHECKBOXFACTORY_H
