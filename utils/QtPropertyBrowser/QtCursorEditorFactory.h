#ifndef QTCURSOREDITORFACTORY_H
#define QTCURSOREDITORFACTORY_H

#include <memory>

#include "QtCursorPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtCursorEditorFactoryPrivate;

/*! \brief Drop-down lists of cursor shapes for the properties of a cursor manager.
 *
 *  The lists are editors of an inner enumeration property per cursor property, shared by all
 *  open editors of that property and deleted with the last of them; choosing a shape in one
 *  list sets the cursor property, and the other lists follow.
 */
class QtCursorEditorFactory : public QtWiredEditorFactory<QtCursorPropertyManager>
{
    Q_OBJECT
public:
    explicit QtCursorEditorFactory(QObject* parent = nullptr);
    //! The inner enumeration factory, a child, deletes the lists that are still open.
    ~QtCursorEditorFactory() override;

protected:
    QWidget* createEditor(QtCursorPropertyManager* manager, QtProperty* property, QWidget* parent) override;
    void wire(QtCursorPropertyManager* manager, const QtManagerWiring& wiring) override;

private:
    std::unique_ptr<QtCursorEditorFactoryPrivate> d_ptr;

    Q_DISABLE_COPY(QtCursorEditorFactory)
};

#endif // QTCURSOREDITORFACTORY_H
