#include "QtCheckBoxFactory.h"

#include "QtBoolEdit.h"
#include "QtEditorFactoryPrivate.h"

QtCheckBoxFactory::QtCheckBoxFactory(QObject* parent)
    : QtWiredEditorFactory<QtBoolPropertyManager>(parent), d_ptr(std::make_unique<EditorFactoryPrivate<QtBoolEdit>>())
{
}

QtCheckBoxFactory::~QtCheckBoxFactory() { d_ptr->deleteEditors(); }

QWidget* QtCheckBoxFactory::createEditor(QtBoolPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    QtBoolEdit* editor = d_ptr->createEditor(property, parent, this);
    editor->setChecked(manager->value(property));
    d_ptr->writeBackOn<bool>(this, editor, &QtBoolEdit::toggled);
    return editor;
}

void QtCheckBoxFactory::wire(QtBoolPropertyManager* manager, const QtManagerWiring& wiring)
{
    wiring(manager, &QtBoolPropertyManager::valueChanged, [this](QtProperty* property, bool value) {
        d_ptr->forEachEditor(property, [value](QtBoolEdit* editor) {
            // the editor passes on its inner check box's signal only
            const bool wasBlocked = editor->blockCheckBoxSignals(true);
            editor->setChecked(value);
            editor->blockCheckBoxSignals(wasBlocked);
        });
    });
}
