#ifndef QTVALUEEDITORFACTORY_H
#define QTVALUEEDITORFACTORY_H

#include <QWidget>

#include "QtEditorFactoryPrivate.h"

/*! \brief Editors of one widget class for the properties of a manager whose only change signal
 *  is its value: each editor shows the value through one setter and hands every value it
 *  delivers through one signal back to the manager.
 *
 *  With \a blockEditorSignals, an editor's signals are blocked while the manager's value is
 *  shown, for editors whose setter signals a change.
 */
template <class Manager, class Editor, class Value>
class QtValueEditorFactory : public QtWiredEditorFactory<Manager>
{
public:
    using Setter = void (Editor::*)(const Value&);
    using Signal = void (Editor::*)(const Value&);

    ~QtValueEditorFactory() override { m_editors.deleteEditors(); }

protected:
    QtValueEditorFactory(QObject* parent, Setter setter, Signal changed, bool blockEditorSignals)
        : QtWiredEditorFactory<Manager>(parent), m_setter(setter), m_changed(changed),
          m_blockEditorSignals(blockEditorSignals)
    {
    }

    QWidget* createEditor(Manager* manager, QtProperty* property, QWidget* parent) override
    {
        Editor* editor = m_editors.createEditor(property, parent, this);
        (editor->*m_setter)(manager->value(property));
        m_editors.template writeBackOn<Value>(this, editor, m_changed);
        return editor;
    }

private:
    void wire(Manager* manager, const QtManagerWiring& wiring) override
    {
        wiring(manager, &Manager::valueChanged, [this](QtProperty* property, const Value& value) {
            m_editors.forEachEditor(property, [this, &value](Editor* editor) {
                const QSignalBlocker blocker(m_blockEditorSignals ? editor : nullptr);
                (editor->*m_setter)(value);
            });
        });
    }

    const Setter m_setter;
    const Signal m_changed;
    const bool m_blockEditorSignals;
    EditorFactoryPrivate<Editor> m_editors;
};

#endif // QTVALUEEDITORFACTORY_H
