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

class QtEnumEditorFactoryPrivate : public EditorFactoryPrivate<QComboBox>
{
public:
    QWidget* makeEditor(QtEnumPropertyManager* manager, QtProperty* property, QWidget* parent)
    {
        QComboBox* editor = createEditor(property, parent);
        editor->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        editor->setMinimumContentsLength(1);
        editor->view()->setTextElideMode(Qt::ElideRight);
        fillComboBox(editor, manager->enumNames(property), manager->enumIcons(property), manager->value(property));
        connectEditor(editor, q_ptr, QOverload<int>::of(&QComboBox::currentIndexChanged));
        return editor;
    }

    void wire(QtEnumPropertyManager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &QtEnumPropertyManager::valueChanged, "slotPropertyChanged");
        wiring(manager, &QtEnumPropertyManager::enumNamesChanged, "slotEnumNamesChanged");
    }

    void slotPropertyChanged(QtProperty* property, int value)
    {
        updateBlocked(property, [value](QComboBox* editor) { editor->setCurrentIndex(value); });
    }

    void slotEnumNamesChanged(QtProperty* property, const QStringList& names)
    {
        if (QtEnumPropertyManager* served = q_ptr->propertyManager(property))
        {
            const QMap<int, QIcon> icons = served->enumIcons(property);
            updateBlocked(property, [&](QComboBox* editor) { fillComboBox(editor, names, icons, served->value(property)); });
        }
    }

    void slotSetValue(int value) { setValueOfSender(q_ptr, value); }

    QtEnumEditorFactory* q_ptr = nullptr;
};

QtEnumEditorFactory::QtEnumEditorFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtEnumEditorFactory::~QtEnumEditorFactory() = default;

#include "moc_QtEnumEditorFactory.cpp"
