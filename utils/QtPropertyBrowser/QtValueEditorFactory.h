#ifndef QTVALUEEDITORFACTORY_H
#define QTVALUEEDITORFACTORY_H

#include <QWidget>

#include "QtEditorFactoryPrivate.h"

/*! \brief The private part of the factories of editors of one widget class for the properties of
 *  a manager whose only change signal is its value: each editor shows the value through one
 *  setter and hands every value it delivers through one signal back to the manager; \a Factory
 *  declares the slots it carries.
 *
 *  With blocked editor signals, an editor's signals are blocked while the manager's value is
 *  shown, for editors whose setter signals a change.
 */
template <class Factory, class Manager, class Editor, class Value>
class QtValueEditorFactoryPrivate : public EditorFactoryPrivate<Editor>
{
public:
    using Setter = void (Editor::*)(const Value&);
    using Signal = void (Editor::*)(const Value&);

    void init(Factory* factory, Setter setter, Signal changed, bool blockEditorSignals)
    {
        q_ptr = factory;
        m_setter = setter;
        m_changed = changed;
        m_blockEditorSignals = blockEditorSignals;
    }

    QWidget* makeEditor(Manager* manager, QtProperty* property, QWidget* parent)
    {
        Editor* editor = this->createEditor(property, parent);
        (editor->*m_setter)(manager->value(property));
        this->connectEditor(editor, q_ptr, m_changed);
        return editor;
    }

    void wire(Manager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &Manager::valueChanged, "slotPropertyChanged");
    }

    void slotPropertyChanged(QtProperty* property, const Value& value)
    {
        this->forEachEditor(property, [this, &value](Editor* editor) {
            const QSignalBlocker blocker(m_blockEditorSignals ? editor : nullptr);
            (editor->*m_setter)(value);
        });
    }

    void slotSetValue(const Value& value) { this->setValueOfSender(q_ptr, value); }

    Factory* q_ptr = nullptr;

private:
    Setter m_setter = nullptr;
    Signal m_changed = nullptr;
    bool m_blockEditorSignals = true;
};

#endif // QTVALUEEDITORFACTORY_H
