#include "QtCheckBoxFactory.h"

#include "QtBoolEdit.h"
#include "QtEditorFactoryPrivate.h"

class QtCheckBoxFactoryPrivate : public EditorFactoryPrivate<QtBoolEdit>
{
public:
    QWidget* makeEditor(QtBoolPropertyManager* manager, QtProperty* property, QWidget* parent)
    {
        QtBoolEdit* editor = createEditor(property, parent);
        editor->setChecked(manager->value(property));
        connectEditor(editor, q_ptr, &QtBoolEdit::toggled);
        return editor;
    }

    void wire(QtBoolPropertyManager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &QtBoolPropertyManager::valueChanged, "slotPropertyChanged");
    }

    void slotPropertyChanged(QtProperty* property, bool value)
    {
        forEachEditor(property, [value](QtBoolEdit* editor) {
            // the editor passes on its inner check box's signal only
            const bool wasBlocked = editor->blockCheckBoxSignals(true);
            editor->setChecked(value);
            editor->blockCheckBoxSignals(wasBlocked);
        });
    }

    void slotSetValue(bool value) { setValueOfSender(q_ptr, value); }

    QtCheckBoxFactory* q_ptr = nullptr;
};

QtCheckBoxFactory::QtCheckBoxFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtCheckBoxFactory::~QtCheckBoxFactory() = default;

#include "moc_QtCheckBoxFactory.cpp"
