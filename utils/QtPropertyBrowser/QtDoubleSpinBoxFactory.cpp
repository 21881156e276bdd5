#include "QtDoubleSpinBoxFactory.h"

#include <QDoubleSpinBox>

#include "QtEditorFactoryPrivate.h"

class QtDoubleSpinBoxFactoryPrivate : public EditorFactoryPrivate<QDoubleSpinBox>
{
public:
    QWidget* makeEditor(QtDoublePropertyManager* manager, QtProperty* property, QWidget* parent)
    {
        QDoubleSpinBox* editor = createEditor(property, parent);
        editor->setSingleStep(manager->singleStep(property));
        editor->setDecimals(manager->decimals(property));
        editor->setRange(manager->minimum(property), manager->maximum(property));
        editor->setValue(manager->value(property));
        editor->setKeyboardTracking(false);
        connectEditor(editor, q_ptr, QOverload<double>::of(&QDoubleSpinBox::valueChanged));
        return editor;
    }

    void wire(QtDoublePropertyManager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &QtDoublePropertyManager::valueChanged, "slotPropertyChanged");
        wiring(manager, &QtDoublePropertyManager::rangeChanged, "slotRangeChanged");
        wiring(manager, &QtDoublePropertyManager::singleStepChanged, "slotSingleStepChanged");
        wiring(manager, &QtDoublePropertyManager::decimalsChanged, "slotDecimalsChanged");
    }

    void slotPropertyChanged(QtProperty* property, double value)
    {
        forEachEditor(property, [value](QDoubleSpinBox* editor) {
            // unordered values count as different
            if (!(editor->value() == value))
            {
                const QSignalBlocker blocker(editor);
                editor->setValue(value);
            }
        });
    }

    void slotRangeChanged(QtProperty* property, double minimum, double maximum)
    {
        if (QtDoublePropertyManager* served = q_ptr->propertyManager(property))
        {
            updateBlocked(property, [&](QDoubleSpinBox* editor) {
                editor->setRange(minimum, maximum);
                editor->setValue(served->value(property));
            });
        }
    }

    void slotSingleStepChanged(QtProperty* property, double step)
    {
        if (q_ptr->propertyManager(property) != nullptr)
        {
            updateBlocked(property, [step](QDoubleSpinBox* editor) { editor->setSingleStep(step); });
        }
    }

    void slotDecimalsChanged(QtProperty* property, int precision)
    {
        if (QtDoublePropertyManager* served = q_ptr->propertyManager(property))
        {
            updateBlocked(property, [&](QDoubleSpinBox* editor) {
                editor->setDecimals(precision);
                editor->setValue(served->value(property));
            });
        }
    }

    void slotSetValue(double value) { setValueOfSender(q_ptr, value); }

    QtDoubleSpinBoxFactory* q_ptr = nullptr;
};

QtDoubleSpinBoxFactory::QtDoubleSpinBoxFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtDoubleSpinBoxFactory::~QtDoubleSpinBoxFactory() = default;

#include "moc_QtDoubleSpinBoxFactory.cpp"
