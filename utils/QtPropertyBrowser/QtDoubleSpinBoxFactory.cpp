#include "QtDoubleSpinBoxFactory.h"

#include <QDoubleSpinBox>

#include "QtEditorFactoryPrivate.h"

QtDoubleSpinBoxFactory::QtDoubleSpinBoxFactory(QObject* parent)
    : QtWiredEditorFactory<QtDoublePropertyManager>(parent), d_ptr(std::make_unique<EditorFactoryPrivate<QDoubleSpinBox>>())
{
}

QtDoubleSpinBoxFactory::~QtDoubleSpinBoxFactory() { d_ptr->deleteEditors(); }

QWidget* QtDoubleSpinBoxFactory::createEditor(QtDoublePropertyManager* manager, QtProperty* property, QWidget* parent)
{
    QDoubleSpinBox* editor = d_ptr->createEditor(property, parent, this);
    editor->setSingleStep(manager->singleStep(property));
    editor->setDecimals(manager->decimals(property));
    editor->setRange(manager->minimum(property), manager->maximum(property));
    editor->setValue(manager->value(property));
    editor->setKeyboardTracking(false);
    d_ptr->writeBackOn<double>(this, editor, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
    return editor;
}

void QtDoubleSpinBoxFactory::wire(QtDoublePropertyManager* manager, const QtManagerWiring& wiring)
{
    wiring(manager, &QtDoublePropertyManager::valueChanged, [this](QtProperty* property, double value) {
        d_ptr->forEachEditor(property, [value](QDoubleSpinBox* editor) {
            // unordered values count as different
            if (!(editor->value() == value))
            {
                const QSignalBlocker blocker(editor);
                editor->setValue(value);
            }
        });
    });
    wiring(manager, &QtDoublePropertyManager::rangeChanged, [this](QtProperty* property, double minimum, double maximum) {
        if (QtDoublePropertyManager* served = propertyManager(property))
        {
            d_ptr->updateBlocked(property, [&](QDoubleSpinBox* editor) {
                editor->setRange(minimum, maximum);
                editor->setValue(served->value(property));
            });
        }
    });
    wiring(manager, &QtDoublePropertyManager::singleStepChanged, [this](QtProperty* property, double step) {
        if (propertyManager(property) != nullptr)
        {
            d_ptr->updateBlocked(property, [step](QDoubleSpinBox* editor) { editor->setSingleStep(step); });
        }
    });
    wiring(manager, &QtDoublePropertyManager::decimalsChanged, [this](QtProperty* property, int precision) {
        if (QtDoublePropertyManager* served = propertyManager(property))
        {
            d_ptr->updateBlocked(property, [&](QDoubleSpinBox* editor) {
                editor->setDecimals(precision);
                editor->setValue(served->value(property));
            });
        }
    });
}
