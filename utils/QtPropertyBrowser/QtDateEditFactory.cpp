#include "QtDateEditFactory.h"

#include <QDateEdit>

#include "QtEditorFactoryPrivate.h"

QtDateEditFactory::QtDateEditFactory(QObject* parent)
    : QtWiredEditorFactory<QtDatePropertyManager>(parent), d_ptr(std::make_unique<EditorFactoryPrivate<QDateEdit>>())
{
}

QtDateEditFactory::~QtDateEditFactory() { d_ptr->deleteEditors(); }

QWidget* QtDateEditFactory::createEditor(QtDatePropertyManager* manager, QtProperty* property, QWidget* parent)
{
    QDateEdit* editor = d_ptr->createEditor(property, parent, this);
    editor->setCalendarPopup(true);
    editor->setDateRange(manager->minimum(property), manager->maximum(property));
    editor->setDate(manager->value(property));
    d_ptr->writeBackOn<QDate>(this, editor, &QDateEdit::dateChanged);
    return editor;
}

void QtDateEditFactory::wire(QtDatePropertyManager* manager, const QtManagerWiring& wiring)
{
    wiring(manager, &QtDatePropertyManager::valueChanged, [this](QtProperty* property, const QDate& value) {
        d_ptr->updateBlocked(property, [&value](QDateEdit* editor) { editor->setDate(value); });
    });
    wiring(manager, &QtDatePropertyManager::rangeChanged, [this](QtProperty* property, const QDate& minimum, const QDate& maximum) {
        if (QtDatePropertyManager* served = propertyManager(property))
        {
            d_ptr->updateBlocked(property, [&](QDateEdit* editor) {
                editor->setDateRange(minimum, maximum);
                editor->setDate(served->value(property));
            });
        }
    });
}
