#include "QtCursorEditorFactory.h"

#include <QWidget>

#include "QtCursorDatabase.h"
#include "QtEditorFactoryPrivate.h"
#include "QtEnumEditorFactory.h"
#include "QtEnumPropertyManager.h"

namespace
{
// the cursor manager keeps its own table with the same contents
Q_GLOBAL_STATIC(QtCursorDatabase, cursorDatabase)
} // namespace

class QtCursorEditorFactoryPrivate
{
public:
    void slotPropertyChanged(QtProperty* property, const QCursor& cursor);
    void slotEnumChanged(QtProperty* enumProperty, int value);
    void slotEditorDestroyed(QWidget* editor);

    QtCursorEditorFactory* q_ptr = nullptr;
    QtEnumEditorFactory* m_enumEditorFactory = nullptr;
    QtEnumPropertyManager* m_enumPropertyManager = nullptr;
    QMap<QtProperty*, QtProperty*> m_propertyToEnum;
    QMap<QtProperty*, QtProperty*> m_enumToProperty;
    QMap<QtProperty*, QList<QWidget*>> m_enumToEditors;
    QMap<QWidget*, QtProperty*> m_editorToEnum;
    //! Set while the factory itself shows a new cursor, so that it is not written back.
    bool m_updatingEnum = false;
};

void QtCursorEditorFactoryPrivate::slotPropertyChanged(QtProperty* property, const QCursor& cursor)
{
    QtProperty* enumProperty = m_propertyToEnum.value(property, nullptr);
    if (enumProperty == nullptr)
    {
        return;
    }
    m_updatingEnum = true;
    m_enumPropertyManager->setValue(enumProperty, cursorDatabase()->cursorToValue(cursor));
    m_updatingEnum = false;
}

void QtCursorEditorFactoryPrivate::slotEnumChanged(QtProperty* enumProperty, int value)
{
    if (m_updatingEnum)
    {
        return;
    }
    QtProperty* property = m_enumToProperty.value(enumProperty, nullptr);
    QtCursorPropertyManager* manager = property != nullptr ? q_ptr->propertyManager(property) : nullptr;
    if (manager != nullptr)
    {
        manager->setValue(property, cursorDatabase()->valueToCursor(value));
    }
}

void QtCursorEditorFactoryPrivate::slotEditorDestroyed(QWidget* editor)
{
    const auto it = m_editorToEnum.find(editor);
    if (it == m_editorToEnum.end())
    {
        return;
    }
    QtProperty* enumProperty = it.value();
    m_editorToEnum.erase(it);
    QList<QWidget*>& editors = m_enumToEditors[enumProperty];
    editors.removeAll(editor);
    if (editors.isEmpty())
    {
        m_enumToEditors.remove(enumProperty);
        m_propertyToEnum.remove(m_enumToProperty.take(enumProperty));
        delete enumProperty;
    }
}

QtCursorEditorFactory::QtCursorEditorFactory(QObject* parent)
    : QtWiredEditorFactory<QtCursorPropertyManager>(parent), d_ptr(std::make_unique<QtCursorEditorFactoryPrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_enumEditorFactory = new QtEnumEditorFactory(this);
    d_ptr->m_enumPropertyManager = new QtEnumPropertyManager(this);
    connect(d_ptr->m_enumPropertyManager, &QtEnumPropertyManager::valueChanged, this,
            [this](QtProperty* enumProperty, int value) { d_ptr->slotEnumChanged(enumProperty, value); });
    d_ptr->m_enumEditorFactory->addPropertyManager(d_ptr->m_enumPropertyManager);
}

QtCursorEditorFactory::~QtCursorEditorFactory() = default;

void QtCursorEditorFactory::wire(QtCursorPropertyManager* manager, const QtManagerWiring& wiring)
{
    wiring(manager, &QtCursorPropertyManager::valueChanged,
           [this](QtProperty* property, const QCursor& cursor) { d_ptr->slotPropertyChanged(property, cursor); });
}

QWidget* QtCursorEditorFactory::createEditor(QtCursorPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    QtProperty* enumProperty = d_ptr->m_propertyToEnum.value(property, nullptr);
    if (enumProperty == nullptr)
    {
        QtEnumPropertyManager* enums = d_ptr->m_enumPropertyManager;
        enumProperty = enums->addProperty(property->propertyName());
        enums->setEnumNames(enumProperty, cursorDatabase()->cursorShapeNames());
        enums->setEnumIcons(enumProperty, cursorDatabase()->cursorShapeIcons());
        enums->setValue(enumProperty, cursorDatabase()->cursorToValue(manager->value(property)));
        d_ptr->m_propertyToEnum[property] = enumProperty;
        d_ptr->m_enumToProperty[enumProperty] = property;
    }
    QWidget* editor =
        static_cast<QtAbstractEditorFactoryBase*>(d_ptr->m_enumEditorFactory)->createEditor(enumProperty, parent);
    d_ptr->m_enumToEditors[enumProperty].append(editor);
    d_ptr->m_editorToEnum[editor] = enumProperty;
    connect(editor, &QObject::destroyed, this, [this, editor] { d_ptr->slotEditorDestroyed(editor); });
    return editor;
}
