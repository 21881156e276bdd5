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
    QWidget* makeEditor(QtCursorPropertyManager* manager, QtProperty* property, QWidget* parent);
    void wire(QtCursorPropertyManager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &QtCursorPropertyManager::valueChanged, "slotPropertyChanged");
    }
    //! The lists belong to the inner enumeration factory, which deletes them when it goes.
    void deleteEditors(QObject*) {}

    void slotPropertyChanged(QtProperty* property, const QCursor& cursor);
    void slotEnumChanged(QtProperty* enumProperty, int value);
    void slotEditorDestroyed(QObject* object);

    QtCursorEditorFactory* q_ptr = nullptr;
    QtEnumEditorFactory* m_enumEditorFactory = nullptr;
    QtEnumPropertyManager* m_enumPropertyManager = nullptr;
    // This map and the next are inverses of each other and are filled and emptied together.
    QMap<QtProperty*, QtProperty*> m_propertyToEnum;
    QMap<QtProperty*, QtProperty*> m_enumToProperty;
    QMap<QtProperty*, QList<QWidget*>> m_enumToEditors;
    QMap<QWidget*, QtProperty*> m_editorToEnum;
    //! Set while the factory itself shows a new cursor, so that it is not written back.
    bool m_updatingEnum = false;
};

QWidget* QtCursorEditorFactoryPrivate::makeEditor(QtCursorPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    QtProperty* enumProperty = m_propertyToEnum.value(property, nullptr);
    if (enumProperty == nullptr)
    {
        enumProperty = m_enumPropertyManager->addProperty(property->propertyName());
        m_enumPropertyManager->setEnumNames(enumProperty, cursorDatabase()->cursorShapeNames());
        m_enumPropertyManager->setEnumIcons(enumProperty, cursorDatabase()->cursorShapeIcons());
        m_enumPropertyManager->setValue(enumProperty, cursorDatabase()->cursorToValue(manager->value(property)));
        m_propertyToEnum[property] = enumProperty;
        m_enumToProperty[enumProperty] = property;
    }
    QWidget* editor = static_cast<QtAbstractEditorFactoryBase*>(m_enumEditorFactory)->createEditor(enumProperty, parent);
    m_enumToEditors[enumProperty].append(editor);
    m_editorToEnum[editor] = enumProperty;
    QtSlotWiring(q_ptr, QtSlotWiring::Connect)(editor, &QObject::destroyed, "slotEditorDestroyed");
    return editor;
}

void QtCursorEditorFactoryPrivate::slotPropertyChanged(QtProperty* property, const QCursor& cursor)
{
    QtProperty* enumProperty = m_propertyToEnum.value(property, nullptr);
    if (enumProperty == nullptr)
    {
        return;
    }
    // Without the flag, a bitmap cursor, which has no index, could come back from the table as a
    // standard shape and replace the property's own cursor.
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

// Runs from the QObject destructor, when the widget part of the editor is already gone, so the
// pointer serves only for comparing addresses and as a key.
void QtCursorEditorFactoryPrivate::slotEditorDestroyed(QObject* object)
{
    for (auto it = m_editorToEnum.begin(); it != m_editorToEnum.end(); ++it)
    {
        if (it.key() != object)
        {
            continue;
        }
        QtProperty* enumProperty = it.value();
        QList<QWidget*>& editors = m_enumToEditors[enumProperty];
        // The key is read through the iterator, so this has to come before the erase, which
        // invalidates it.
        editors.removeAll(it.key());
        m_editorToEnum.erase(it);
        if (editors.isEmpty())
        {
            m_enumToEditors.remove(enumProperty);
            m_propertyToEnum.remove(m_enumToProperty.take(enumProperty));
            delete enumProperty;
        }
        return;
    }
}

QtCursorEditorFactory::QtCursorEditorFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    Q_D(QtCursorEditorFactory);
    d->q_ptr = this;
    d->m_enumEditorFactory = new QtEnumEditorFactory(this);
    d->m_enumPropertyManager = new QtEnumPropertyManager(this);
    QtSlotWiring(this, QtSlotWiring::Connect)(d->m_enumPropertyManager, &QtEnumPropertyManager::valueChanged,
                                                    "slotEnumChanged");
    d->m_enumEditorFactory->addPropertyManager(d->m_enumPropertyManager);
}

QtCursorEditorFactory::~QtCursorEditorFactory() = default;

#include "moc_QtCursorEditorFactory.cpp"
