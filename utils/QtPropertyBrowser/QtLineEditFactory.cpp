#include "QtLineEditFactory.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>

#include "QtEditorFactoryPrivate.h"

namespace
{
//! Gives \a editor a validator for \a regExp, or none when the expression is not valid.
void setRegExpValidator(QLineEdit* editor, const QRegExp& regExp)
{
    const QValidator* old = editor->validator();
    editor->setValidator(regExp.isValid() ? new QRegExpValidator(regExp, editor) : nullptr);
    delete old;
}

bool isReturnKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
    {
        return false;
    }
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}
} // namespace

class QtLineEditFactoryPrivate : public EditorFactoryPrivate<QLineEdit>
{
public:
    QWidget* makeEditor(QtStringPropertyManager* manager, QtProperty* property, QWidget* parent);
    void wire(QtStringPropertyManager* manager, const QtSlotWiring& wiring)
    {
        wiring(manager, &QtStringPropertyManager::valueChanged, "slotPropertyChanged");
        wiring(manager, &QtStringPropertyManager::regExpChanged, "slotRegExpChanged");
    }

    void slotPropertyChanged(QtProperty* property, const QString& value);
    void slotRegExpChanged(QtProperty* property, const QRegExp& regExp);
    void slotSetValue(QObject* object);

    QtLineEditFactory* q_ptr = nullptr;
    QMap<QPushButton*, QtProperty*> mButton2Property;
};

QWidget* QtLineEditFactoryPrivate::makeEditor(QtStringPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    auto* container = new QWidget(parent, Qt::FramelessWindowHint);
    container->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* button = new QPushButton(QStringLiteral("..."), container);
    button->setMaximumWidth(20);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QLineEdit* editor = createEditor(property, parent);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button);
    layout->addWidget(editor);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    container->setContentsMargins(0, 0, 0, 0);

    editor->setFocusPolicy(Qt::WheelFocus);
    editor->installEventFilter(q_ptr);
    setRegExpValidator(editor, manager->regExp(property));
    editor->setText(manager->value(property));

    mButton2Property[button] = property;
    const QtSlotWiring wiring(q_ptr, QtSlotWiring::Connect);
    wiring(editor, &QObject::destroyed, "slotEditorDestroyed");
    // the request first, then the editor closes (and is deleted once control is back in the
    // event loop)
    QObject::connect(button, &QPushButton::clicked, q_ptr, &QtLineEditFactory::slotCallAuxEditor);
    QObject::connect(button, &QPushButton::clicked, container, &QWidget::close);
    QObject::connect(q_ptr, &QtLineEditFactory::signalCallAuxEditor, manager,
                     &QtAbstractPropertyManager::slotCallAuxEditor, Qt::UniqueConnection);
    return container;
}

void QtLineEditFactoryPrivate::slotPropertyChanged(QtProperty* property, const QString& value)
{
    forEachEditor(property, [&value](QLineEdit* editor) {
        if (editor->text() != value)
        {
            editor->setText(value);
        }
    });
}

void QtLineEditFactoryPrivate::slotRegExpChanged(QtProperty* property, const QRegExp& regExp)
{
    if (q_ptr->propertyManager(property) != nullptr)
    {
        updateBlocked(property, [&regExp](QLineEdit* editor) { setRegExpValidator(editor, regExp); });
    }
}

void QtLineEditFactoryPrivate::slotSetValue(QObject* object)
{
    for (auto it = m_editorToProperty.cbegin(); it != m_editorToProperty.cend(); ++it)
    {
        if (it.key() != object)
        {
            continue;
        }
        QtProperty* property = it.value();
        if (QtStringPropertyManager* manager = q_ptr->propertyManager(property))
        {
            // also a text the validator finds incomplete: the manager has the last word
            manager->setValue(property, it.key()->text());
        }
        return;
    }
}

QtLineEditFactory::QtLineEditFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtLineEditFactory::~QtLineEditFactory() = default;

void QtLineEditFactory::slotCallAuxEditor()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    QtProperty* property = button != nullptr ? d_ptr->mButton2Property.value(button, nullptr) : nullptr;
    auto* manager = property != nullptr ? qobject_cast<QtStringPropertyManager*>(property->propertyManager()) : nullptr;
    if (manager != nullptr)
    {
        emit signalCallAuxEditor(property, QStringList(manager->value(property)));
    }
}

bool QtLineEditFactory::eventFilter(QObject* object, QEvent* event)
{
    if (qobject_cast<QLineEdit*>(object) != nullptr && (event->type() == QEvent::FocusOut || isReturnKey(event)))
    {
        d_ptr->slotSetValue(object);
    }
    // the line edit still gets the event
    return QtWiredEditorFactory::eventFilter(object, event);
}

#include "moc_QtLineEditFactory.cpp"
