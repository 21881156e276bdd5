#ifndef QTCURSOREDITORFACTORY_H
#define QTCURSOREDITORFACTORY_H

#include "QtCursorPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtCursorEditorFactoryPrivate;

/*! \brief Drop-down lists of cursor shapes for the properties of a cursor manager.
 *
 *  The lists are editors of an inner enumeration property per cursor property, shared by all
 *  open editors of that property and deleted with the last of them; choosing a shape in one
 *  list sets the cursor property, and the other lists follow.
 */
class QtCursorEditorFactory : public QtWiredEditorFactory<QtCursorPropertyManager, QtCursorEditorFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtCursorEditorFactory(QObject* parent = nullptr);
    //! The inner enumeration factory, a child, deletes the lists that are still open.
    ~QtCursorEditorFactory() override;

private:
    Q_DECLARE_PRIVATE(QtCursorEditorFactory)
    Q_DISABLE_COPY(QtCursorEditorFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QCursor&))
    Q_PRIVATE_SLOT(d_func(), void slotEnumChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTCURSOREDITORFACTORY_H
