#ifndef QTWIREDEDITORFACTORY_H
#define QTWIREDEDITORFACTORY_H

#include <memory>

#include "QtAbstractEditorFactory.h"
#include "QtSlotWiring.h"

/*! \brief The common base of the typed factories, which keep their editors and slots in a
 *  private part: the part lists the pairs of a manager's signals and the factory's slots once
 *  (wire) for the start and the end of a service, and makes the editors.
 *
 *  The private part \a Private offers wire(manager, wiring), makeEditor(manager, property,
 *  parent) and deleteEditors(factory).
 */
template <class Manager, class Private>
class QtWiredEditorFactory : public QtAbstractEditorFactory<Manager>
{
protected:
    explicit QtWiredEditorFactory(QObject* parent) : QtAbstractEditorFactory<Manager>(parent), d_ptr(new Private) {}
    //! Deletes the editors that are still open, then the private part.
    ~QtWiredEditorFactory() override { d_ptr->deleteEditors(this); }

    void connectPropertyManager(Manager* manager) override
    {
        d_ptr->wire(manager, QtSlotWiring(this, QtSlotWiring::Connect));
    }

    QWidget* createEditor(Manager* manager, QtProperty* property, QWidget* parent) override
    {
        return d_ptr->makeEditor(manager, property, parent);
    }

    void disconnectPropertyManager(Manager* manager) override
    {
        d_ptr->wire(manager, QtSlotWiring(this, QtSlotWiring::Disconnect));
    }

    std::unique_ptr<Private> d_ptr;
};

#endif // QTWIREDEDITORFACTORY_H
