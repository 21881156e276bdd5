#ifndef QTEDITORFACTORYPRIVATE_H
#define QTEDITORFACTORYPRIVATE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QSignalBlocker>

#include "QtWiredEditorFactory.h"

class QWidget;

/*! \brief The editors that a factory made and still live, by property and by editor: the
 *  common part of the factories' private parts.
 *
 *  One property may have several live editors at once, one per browser or row that edits it;
 *  each follows the manager, and each editor's record ends when the editor is destroyed,
 *  whoever destroys it.
 */
template <class Editor>
class EditorFactoryPrivate
{
public:
    using EditorList = QList<Editor*>;
    using PropertyToEditorListMap = QMap<QtProperty*, EditorList>;
    using EditorToPropertyMap = QMap<Editor*, QtProperty*>;

    //! A new editor of \a property, a child of \a parent, recorded.
    Editor* createEditor(QtProperty* property, QWidget* parent)
    {
        auto* editor = new Editor(parent);
        initializeEditor(property, editor);
        return editor;
    }

    //! Records \a editor for \a property.
    void initializeEditor(QtProperty* property, Editor* editor)
    {
        m_createdEditors[property].append(editor);
        m_editorToProperty.insert(editor, property);
    }

    //! Connects \a changed of \a editor to the factory's slotSetValue of its arguments, and the
    //! editor's end to the factory's slotEditorDestroyed(QObject*).
    template <class Signal>
    static void connectEditor(Editor* editor, QObject* factory, Signal changed)
    {
        const QtSlotWiring wiring(factory, QtSlotWiring::Connect);
        wiring(editor, changed, "slotSetValue");
        wiring(editor, &QObject::destroyed, "slotEditorDestroyed");
    }

    //! Forgets the editor \a object, which is being destroyed.
    void slotEditorDestroyed(QObject* object)
    {
        for (auto it = m_editorToProperty.begin(); it != m_editorToProperty.end(); ++it)
        {
            if (it.key() != object)
            {
                continue;
            }
            const auto list = m_createdEditors.find(it.value());
            list.value().removeAll(it.key());
            if (list.value().isEmpty())
            {
                m_createdEditors.erase(list);
            }
            m_editorToProperty.erase(it);
            return;
        }
    }

    //! Deletes the editors that still live; \a factory, which made them, is going and hears of
    //! their end no more.
    void deleteEditors(QObject* factory)
    {
        const EditorList editors = m_editorToProperty.keys();
        for (Editor* editor : editors)
        {
            QObject::disconnect(editor, nullptr, factory, nullptr);
            slotEditorDestroyed(editor);
            delete editor;
        }
    }

    /*! Hands \a value to the manager of the property of the editor that sent the signal
     *  \a factory is handling, when \a factory serves that manager; a sender that is no
     *  recorded editor is ignored. */
    template <class Manager, class Value>
    void setValueOfSender(QtAbstractEditorFactory<Manager>* factory, const Value& value)
    {
        const QObject* object = static_cast<QtAbstractEditorFactoryBase*>(factory)->sender();
        for (auto it = m_editorToProperty.cbegin(); it != m_editorToProperty.cend(); ++it)
        {
            if (it.key() == object)
            {
                QtProperty* property = it.value();
                if (Manager* manager = factory->propertyManager(property))
                {
                    manager->setValue(property, value);
                }
                return;
            }
        }
    }

    QtProperty* propertyOf(Editor* editor) const { return m_editorToProperty.value(editor, nullptr); }

    //! Runs \a update for each live editor of \a property, in the order they were made.
    template <class Update>
    void forEachEditor(QtProperty* property, Update update) const
    {
        const EditorList editors = m_createdEditors.value(property);
        for (Editor* editor : editors)
        {
            update(editor);
        }
    }

    //! Runs \a update for each live editor of \a property while the editor's signals are
    //! blocked, so that a change that comes from the manager is not written back to it.
    template <class Update>
    void updateBlocked(QtProperty* property, Update update) const
    {
        forEachEditor(property, [&update](Editor* editor) {
            const QSignalBlocker blocker(editor);
            update(editor);
        });
    }

    PropertyToEditorListMap m_createdEditors;
    EditorToPropertyMap m_editorToProperty;
};

#endif // QTEDITORFACTORYPRIVATE_H
