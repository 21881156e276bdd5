#ifndef QTKEYSEQUENCEEDITORFACTORY_H
#define QTKEYSEQUENCEEDITORFACTORY_H

#include "QtKeySequencePropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtKeySequenceEditorFactoryPrivate;

/*! \brief Key-sequence recorders for the properties of a key-sequence manager.
 */
class QtKeySequenceEditorFactory : public QtWiredEditorFactory<QtKeySequencePropertyManager, QtKeySequenceEditorFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtKeySequenceEditorFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtKeySequenceEditorFactory() override;

private:
    Q_DECLARE_PRIVATE(QtKeySequenceEditorFactory)
    Q_DISABLE_COPY(QtKeySequenceEditorFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QKeySequence&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QKeySequence&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTKEYSEQUENCEEDITORFACTORY_H
