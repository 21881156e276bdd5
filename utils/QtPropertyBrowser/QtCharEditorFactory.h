#ifndef QTCHAREDITORFACTORY_H
#define QTCHAREDITORFACTORY_H

#include "QtCharPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtCharEditorFactoryPrivate;

/*! \brief Character editors for the properties of a character manager.
 */
class QtCharEditorFactory : public QtWiredEditorFactory<QtCharPropertyManager, QtCharEditorFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtCharEditorFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtCharEditorFactory() override;

private:
    Q_DECLARE_PRIVATE(QtCharEditorFactory)
    Q_DISABLE_COPY(QtCharEditorFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QChar&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QChar&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTCHAREDITORFACTORY_H
