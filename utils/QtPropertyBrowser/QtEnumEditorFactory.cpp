#include "QtEnumEditorFactory.h"

#include <QAbstractItemView>
#include <QComboBox>

#include "QtEditorFactoryPrivate.h"

namespace
{
//! Shows \a names with the icons of their indices (an empty icon where the map has none) and
//! selects \a index.
void fillComboBox(QComboBox* editor, const QStringList& names, const QMap<int, QIcon>& icons, int index)
{
    editor->clear();
    editor->addItems(names);
    for (int i = 0; i < names.count(); ++i)
    {
        editor->setItemIcon(i, icons.value(i));
    }
    editor->setCurrentIndex(index);
}
} // namespace

QtEnumEditorFactory::QtEnumEditorFactory(QObject* parent)
    : QtWiredEditorFactory<QtEnumPropertyManager>(parent), d_ptr(std::make_unique<EditorFactoryPrivate<QComboBox>>())
{
}

QtEnumEditorFactory::~QtEnumEditorFactory() { d_ptr->deleteEditors(); }

QWidget* QtEnumEditorFactory::createEditor(QtEnumPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    QComboBox* editor = d_ptr->createEditor(property, parent, this);
    editor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    editor->setMinimumContentsLength(1);
    editor->view()->setTextElideMode(Qt::ElideRight);
    fillComboBox(editor, manager->enumNames(property), manager->enumIcons(property), manager->value(property));
    d_ptr->writeBackOn<int>(this, editor, QOverload<int>::of(&QComboBox::currentIndexChanged));
    return editor;
}

void QtEnumEditorFactory::wire(QtEnumPropertyManager* manager, const QtManagerWiring& wiring)
{
    wiring(manager, &QtEnumPropertyManager::valueChanged, [this](QtProperty* property, int value) {
        d_ptr->updateBlocked(property, [value](QComboBox* editor) { editor->setCurrentIndex(value); });
    });
    wiring(manager, &QtEnumPropertyManager::enumNamesChanged, [this](QtProperty* property, const QStringList& names) {
        if (QtEnumPropertyManager* served = propertyManager(property))
        {
            const QMap<int, QIcon> icons = served->enumIcons(property);
            d_ptr->updateBlocked(property, [&](QComboBox* editor) {
                fillComboBox(editor, names, icons, served->value(property));
            });
        }
    });
}
