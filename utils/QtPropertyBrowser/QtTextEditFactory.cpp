#include "QtTextEditFactory.h"

QtTextEditFactory::QtTextEditFactory(QObject* parent) : QtAbstractEditorFactory<QtStringListPropertyManager>(parent) {}

QWidget* QtTextEditFactory::createEditor(QtStringListPropertyManager* manager, QtProperty* property, QWidget*)
{
    connect(this, &QtTextEditFactory::signalCallAuxEditor, manager, &QtAbstractPropertyManager::slotCallAuxEditor,
            Qt::UniqueConnection);
    emit signalCallAuxEditor(property, manager->value(property));
    return nullptr;
}
