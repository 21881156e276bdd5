#ifndef QTDATETIMEEDITFACTORY_H
#define QTDATETIMEEDITFACTORY_H

#include "QtDateTimePropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtDateTimeEditFactoryPrivate;

/*! \brief Date-time editors for the properties of a date-time manager.
 */
class QtDateTimeEditFactory : public QtWiredEditorFactory<QtDateTimePropertyManager, QtDateTimeEditFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtDateTimeEditFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtDateTimeEditFactory() override;

private:
    Q_DECLARE_PRIVATE(QtDateTimeEditFactory)
    Q_DISABLE_COPY(QtDateTimeEditFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QDateTime&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QDateTime&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTDATETIMEEDITFACTORY_H
