#ifndef QTKEYSEQUENCEEDITORFACTORY_H
#define QTKEYSEQUENCEEDITORFACTORY_H

#include "QtKeySequenceEdit.h"
#include "QtKeySequencePropertyManager.h"
#include "QtValueEditorFactory.h"

/*! \brief Key-sequence recorders for the properties of a key-sequence manager.
 */
class QtKeySequenceEditorFactory : public QtValueEditorFactory<QtKeySequencePropertyManager, QtKeySequenceEdit, QKeySequence>
{
    Q_OBJECT
public:
    explicit QtKeySequenceEditorFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtKeySequenceEditorFactory)
};

#endif // QTKEYSEQUENCEEDITORFACTORY_H
