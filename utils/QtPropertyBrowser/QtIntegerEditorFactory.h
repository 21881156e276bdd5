#ifndef QTINTEGEREDITORFACTORY_H
#define QTINTEGEREDITORFACTORY_H

#include <type_traits>

#include <QSpinBox>

#include "QtEditorFactoryPrivate.h"

/*! \brief The private part of the integer editor factories (spin boxes, or horizontal sliders or
 *  scroll bars) for the properties of an integer or unsigned-integer manager (both keep their
 *  values as signed 32-bit integers); \a Factory declares the slots it carries.
 *
 *  An editor delivers a new value when the user finishes typing (Return, loss of focus) or
 *  steps; a range change from the manager re-reads the manager's value into every editor
 *  without writing it back.
 */
template <class Factory, class Manager, class Editor>
class QtIntegerEditorFactoryPrivate : public EditorFactoryPrivate<Editor>
{
public:
    QWidget* makeEditor(Manager* manager, QtProperty* property, QWidget* parent)
    {
        Editor* editor = newEditor(parent);
        this->initializeEditor(property, editor);
        editor->setSingleStep(manager->singleStep(property));
        editor->setRange(manager->minimum(property), manager->maximum(property));
        editor->setValue(manager->value(property));
        if constexpr (std::is_same_v<Editor, QSpinBox>)
        {
            editor->setKeyboardTracking(false);
        }
        this->connectEditor(editor, q_ptr, QOverload<int>::of(&Editor::valueChanged));
        return editor;
    }

    void wire(Manager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &Manager::valueChanged, "slotPropertyChanged");
        wiring(manager, &Manager::rangeChanged, "slotRangeChanged");
        wiring(manager, &Manager::singleStepChanged, "slotSingleStepChanged");
    }

    void slotPropertyChanged(QtProperty* property, int value)
    {
        // an editor that shows the value already keeps its cursor and selection
        this->forEachEditor(property, [value](Editor* editor) {
            if (editor->value() != value)
            {
                const QSignalBlocker blocker(editor);
                editor->setValue(value);
            }
        });
    }

    void slotRangeChanged(QtProperty* property, int minimum, int maximum)
    {
        Manager* served = q_ptr->propertyManager(property);
        if (served != nullptr)
        {
            this->updateBlocked(property, [&](Editor* editor) {
                editor->setRange(minimum, maximum);
                editor->setValue(served->value(property));
            });
        }
    }

    void slotSingleStepChanged(QtProperty* property, int step)
    {
        this->updateBlocked(property, [step](Editor* editor) { editor->setSingleStep(step); });
    }

    void slotSetValue(int value) { this->setValueOfSender(q_ptr, value); }

    Factory* q_ptr = nullptr;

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
};

#endif // QTINTEGEREDITORFACTORY_H
