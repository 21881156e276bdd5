#ifndef QTENUMEDITORFACTORY_H
#define QTENUMEDITORFACTORY_H

#include "QtEnumPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtEnumEditorFactoryPrivate;

/*! \brief Drop-down lists for the properties of an enumeration manager, with the names and
 *  icons of the property; icons are read when a list is made and when the names change.
 */
class QtEnumEditorFactory : public QtWiredEditorFactory<QtEnumPropertyManager, QtEnumEditorFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtEnumEditorFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtEnumEditorFactory() override;

private:
    Q_DECLARE_PRIVATE(QtEnumEditorFactory)
    Q_DISABLE_COPY(QtEnumEditorFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotEnumNamesChanged(QtProperty*, const QStringList&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(int))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTENUMEDITORFACTORY_H
