#ifndef QTTIMEEDITFACTORY_H
#define QTTIMEEDITFACTORY_H

#include "QtTimePropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtTimeEditFactoryPrivate;

/*! \brief Time editors for the properties of a time manager.
 */
class QtTimeEditFactory : public QtWiredEditorFactory<QtTimePropertyManager, QtTimeEditFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtTimeEditFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtTimeEditFactory() override;

private:
    Q_DECLARE_PRIVATE(QtTimeEditFactory)
    Q_DISABLE_COPY(QtTimeEditFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QTime&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QTime&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTTIMEEDITFACTORY_H
