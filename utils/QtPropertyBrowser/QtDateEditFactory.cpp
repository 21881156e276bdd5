/*
 * Keeps date editors and a date manager in step. An editor is filled from the manager and only
 * then connected; afterwards manager signals update the open editors, and a date changed in an
 * editor goes back through slotSetValue.
 */
#include "QtDateEditFactory.h"

#include <QDateEdit>

#include "QtEditorFactoryPrivate.h"

class QtDateEditFactoryPrivate : public EditorFactoryPrivate<QDateEdit>
{
public:
    QWidget* makeEditor(QtDatePropertyManager* manager, QtProperty* property, QWidget* parent)
    {
        QDateEdit* editor = createEditor(property, parent);
        editor->setCalendarPopup(true);
        // The range comes before the date, since QDateEdit forces a date into its current range:
        // with its default minimum of 14 September 1752, a property value in 1700 would be moved
        // up.
        editor->setDateRange(manager->minimum(property), manager->maximum(property));
        editor->setDate(manager->value(property));
        // Connected last, so that the calls above do not count as edits by the user.
        connectEditor(editor, q_ptr, &QDateEdit::dateChanged);
        return editor;
    }

    void wire(QtDatePropertyManager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &QtDatePropertyManager::valueChanged, "slotPropertyChanged");
        wiring(manager, &QtDatePropertyManager::rangeChanged, "slotRangeChanged");
    }

    void slotPropertyChanged(QtProperty* property, const QDate& value)
    {
        updateBlocked(property, [&value](QDateEdit* editor) { editor->setDate(value); });
    }

    void slotRangeChanged(QtProperty* property, const QDate& minimum, const QDate& maximum)
    {
        if (QtDatePropertyManager* served = q_ptr->propertyManager(property))
        {
            updateBlocked(property, [&](QDateEdit* editor) {
                editor->setDateRange(minimum, maximum);
                // The new range may have moved the editor's own date, so the property's value is
                // read from the manager and shown again.
                editor->setDate(served->value(property));
            });
        }
    }

    void slotSetValue(const QDate& value) { setValueOfSender(q_ptr, value); }

    QtDateEditFactory* q_ptr = nullptr;
};

QtDateEditFactory::QtDateEditFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtDateEditFactory::~QtDateEditFactory() = default;

#include "moc_QtDateEditFactory.cpp"
