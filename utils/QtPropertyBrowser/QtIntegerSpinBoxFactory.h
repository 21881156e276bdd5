#ifndef QTINTEGERSPINBOXFACTORY_H
#define QTINTEGERSPINBOXFACTORY_H

#include <QSpinBox>

#include "QtEditorFactoryPrivate.h"

/*! \brief Integer spin boxes for the properties of an integer or unsigned-integer manager
 *  (both keep their values as signed 32-bit integers).
 *
 *  An editor delivers a new value when the user finishes typing (Return, loss of focus) or
 *  steps; a range change from the manager re-reads the manager's value into every editor
 *  without writing it back.
 */
template <class Manager>
class QtIntegerSpinBoxFactory : public QtWiredEditorFactory<Manager>
{
public:
    ~QtIntegerSpinBoxFactory() override { m_editors.deleteEditors(); }

protected:
    explicit QtIntegerSpinBoxFactory(QObject* parent) : QtWiredEditorFactory<Manager>(parent) {}

    QWidget* createEditor(Manager* manager, QtProperty* property, QWidget* parent) override
    {
        QSpinBox* editor = m_editors.createEditor(property, parent, this);
        editor->setSingleStep(manager->singleStep(property));
        editor->setRange(manager->minimum(property), manager->maximum(property));
        editor->setValue(manager->value(property));
        editor->setKeyboardTracking(false);
        m_editors.template writeBackOn<int>(this, editor, QOverload<int>::of(&QSpinBox::valueChanged));
        return editor;
    }

private:
    void wire(Manager* manager, const QtManagerWiring& wiring) override
    {
        wiring(manager, &Manager::valueChanged, [this](QtProperty* property, int value) {
            // an editor that shows the value already keeps its cursor and selection
            m_editors.forEachEditor(property, [value](QSpinBox* editor) {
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
                m_editors.updateBlocked(property, [&](QSpinBox* editor) {
                    editor->setRange(minimum, maximum);
                    editor->setValue(served->value(property));
                });
            }
        });
        wiring(manager, &Manager::singleStepChanged, [this](QtProperty* property, int step) {
            m_editors.updateBlocked(property, [step](QSpinBox* editor) { editor->setSingleStep(step); });
        });
    }

    EditorFactoryPrivate<QSpinBox> m_editors;
};

#endif // QTINTEGERSPINBOXFACTORY_H
