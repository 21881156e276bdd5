#ifndef QTINTEGEREDITORFACTORY_H
#define QTINTEGEREDITORFACTORY_H

#include <type_traits>

#include <QSpinBox>

#include "QtEditorFactoryPrivate.h"

/*! \brief Integer editors (spin boxes, or horizontal sliders or scroll bars) for the properties
 *  of an integer or unsigned-integer manager (both keep their values as signed 32-bit
 *  integers).
 *
 *  An editor delivers a new value when the user finishes typing (Return, loss of focus) or
 *  steps; a range change from the manager re-reads the manager's value into every editor
 *  without writing it back.
 */
template <class Manager, class Editor>
class QtIntegerEditorFactory : public QtWiredEditorFactory<Manager>
{
public:
    ~QtIntegerEditorFactory() override { m_editors.deleteEditors(); }

protected:
    explicit QtIntegerEditorFactory(QObject* parent) : QtWiredEditorFactory<Manager>(parent) {}

    QWidget* createEditor(Manager* manager, QtProperty* property, QWidget* parent) override
    {
        Editor* editor = newEditor(parent);
        m_editors.initializeEditor(property, editor, this);
        editor->setSingleStep(manager->singleStep(property));
        editor->setRange(manager->minimum(property), manager->maximum(property));
        editor->setValue(manager->value(property));
        if constexpr (std::is_same_v<Editor, QSpinBox>)
        {
            editor->setKeyboardTracking(false);
        }
        m_editors.template writeBackOn<int>(this, editor, QOverload<int>::of(&Editor::valueChanged));
        return editor;
    }

private:
    static Editor* newEditor(QWidget* parent)
    {
        if constexpr (std::is_same_v<Editor, QSpinBox>)
        {
            return new QSpinBox(parent);
        }
        else
        {
            return new Editor(Qt::Horizontal, parent);
        }
    }

    void wire(Manager* manager, const QtManagerWiring& wiring) override
    {
        wiring(manager, &Manager::valueChanged, [this](QtProperty* property, int value) {
            // an editor that shows the value already keeps its cursor and selection
            m_editors.forEachEditor(property, [value](Editor* editor) {
                if (editor->value() != value)
                {
                    const QSignalBlocker blocker(editor);
                    editor->setValue(value);
                }
            });
        });
        wiring(manager, &Manager::rangeChanged, [this](QtProperty* property, int minimum, int maximum) {
            Manager* served = this->propertyManager(property);
            if (served != nullptr)
            {
                m_editors.updateBlocked(property, [&](Editor* editor) {
                    editor->setRange(minimum, maximum);
                    editor->setValue(served->value(property));
                });
            }
        });
        wiring(manager, &Manager::singleStepChanged, [this](QtProperty* property, int step) {
            m_editors.updateBlocked(property, [step](Editor* editor) { editor->setSingleStep(step); });
        });
    }

    EditorFactoryPrivate<Editor> m_editors;
};

#endif // QTINTEGEREDITORFACTORY_H
