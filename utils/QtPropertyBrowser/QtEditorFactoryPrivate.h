#ifndef QTEDITORFACTORYPRIVATE_H
#define QTEDITORFACTORYPRIVATE_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QSignalBlocker>

#include "QtWiredEditorFactory.h"

class QWidget;

/*! \brief The editors that a factory made and still live, by property and by editor.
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

    //! A new editor of \a property, a child of \a parent, recorded for \a factory.
    Editor* createEditor(QtProperty* property, QWidget* parent, QObject* factory)
    {
        auto* editor = new Editor(parent);
        initializeEditor(property, editor, factory);
        return editor;
    }

    //! Records \a editor for \a property until the editor is destroyed.
    void initializeEditor(QtProperty* property, Editor* editor, QObject* factory)
    {
        m_createdEditors[property].append(editor);
        m_editorToProperty.insert(editor, property);
        QObject::connect(editor, &QObject::destroyed, factory, [this, editor] { slotEditorDestroyed(editor); });
    }

    void slotEditorDestroyed(Editor* editor)
    {
        const auto it = m_editorToProperty.find(editor);
        if (it == m_editorToProperty.end())
        {
            return;
        }
        const auto list = m_createdEditors.find(it.value());
        list.value().removeAll(editor);
        if (list.value().isEmpty())
        {
            m_createdEditors.erase(list);
        }
        m_editorToProperty.erase(it);
    }

    //! Deletes the editors that still live; the factory that made them is going.
    void deleteEditors()
    {
        const EditorList editors = m_editorToProperty.keys();
        qDeleteAll(editors);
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

    //! Hands every value that \a editor delivers through \a signal to the manager of the
    //! editor's property, when \a factory serves that manager.
    template <class Value, class Manager, class Signal>
    void writeBackOn(QtAbstractEditorFactory<Manager>* factory, Editor* editor, Signal signal)
    {
        QObject::connect(editor, signal, factory, [this, factory, editor](const Value& value) {
            QtProperty* property = propertyOf(editor);
            Manager* manager = property != nullptr ? factory->propertyManager(property) : nullptr;
            if (manager != nullptr)
            {
                manager->setValue(property, value);
            }
        });
    }

    PropertyToEditorListMap m_createdEditors;
    EditorToPropertyMap m_editorToProperty;
};

#endif // QTEDITORFACTORYPRIVATE_H
