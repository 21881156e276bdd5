#ifndef QTDATEEDITFACTORY_H
#define QTDATEEDITFACTORY_H

#include "QtDatePropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtDateEditFactoryPrivate;

/*! \brief Date editors with a calendar pop-up for the properties of a date manager.
 */
class QtDateEditFactory : public QtWiredEditorFactory<QtDatePropertyManager, QtDateEditFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtDateEditFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtDateEditFactory() override;

private:
    Q_DECLARE_PRIVATE(QtDateEditFactory)
    Q_DISABLE_COPY(QtDateEditFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QDate&))
    Q_PRIVATE_SLOT(d_func(), void slotRangeChanged(QtProperty*, const QDate&, const QDate&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QDate&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTDATEEDITFACTORY_H
