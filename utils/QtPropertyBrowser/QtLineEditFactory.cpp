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
    void setValueFrom(QLineEdit* editor);
    void callAuxEditor(QPushButton* button);

    QtLineEditFactory* q_ptr = nullptr;
    QMap<QPushButton*, QtProperty*> mButton2Property;
};

void QtLineEditFactoryPrivate::setValueFrom(QLineEdit* editor)
{
    QtProperty* property = propertyOf(editor);
    QtStringPropertyManager* manager = property != nullptr ? q_ptr->propertyManager(property) : nullptr;
    if (manager != nullptr)
    {
        // also a text the validator finds incomplete: the manager has the last word
        manager->setValue(property, editor->text());
    }
}

void QtLineEditFactoryPrivate::callAuxEditor(QPushButton* button)
{
    QtProperty* property = mButton2Property.value(button, nullptr);
    auto* manager = property != nullptr ? qobject_cast<QtStringPropertyManager*>(property->propertyManager()) : nullptr;
    if (manager != nullptr)
    {
        emit q_ptr->signalCallAuxEditor(property, QStringList(manager->value(property)));
    }
}

QtLineEditFactory::QtLineEditFactory(QObject* parent)
    : QtWiredEditorFactory<QtStringPropertyManager>(parent), d_ptr(std::make_unique<QtLineEditFactoryPrivate>())
{
    d_ptr->q_ptr = this;
}

QtLineEditFactory::~QtLineEditFactory() { d_ptr->deleteEditors(); }

void QtLineEditFactory::wire(QtStringPropertyManager* manager, const QtManagerWiring& wiring)
{
    wiring(manager, &QtStringPropertyManager::valueChanged, [this](QtProperty* property, const QString& value) {
        d_ptr->forEachEditor(property, [&value](QLineEdit* editor) {
            if (editor->text() != value)
            {
                editor->setText(value);
            }
        });
    });
    wiring(manager, &QtStringPropertyManager::regExpChanged,
           [this](QtProperty* property, const QRegExp& regExp) { slotRegExpChanged(property, regExp); });
}

void QtLineEditFactory::slotRegExpChanged(QtProperty* property, const QRegExp& regExp)
{
    if (propertyManager(property) != nullptr)
    {
        d_ptr->updateBlocked(property, [&regExp](QLineEdit* editor) { setRegExpValidator(editor, regExp); });
    }
}

QWidget* QtLineEditFactory::createEditor(QtStringPropertyManager* manager, QtProperty* property, QWidget* parent)
{
    auto* container = new QWidget(parent, Qt::FramelessWindowHint);
    container->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QHBoxLayout(container);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* button = new QPushButton(QStringLiteral("..."), container);
    button->setMaximumWidth(20);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    QLineEdit* editor = d_ptr->createEditor(property, parent, this);
    editor->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(button);
    layout->addWidget(editor);
    container->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    container->setContentsMargins(0, 0, 0, 0);

    editor->setFocusPolicy(Qt::WheelFocus);
    editor->installEventFilter(this);
    setRegExpValidator(editor, manager->regExp(property));
    editor->setText(manager->value(property));

    d_ptr->mButton2Property[button] = property;
    // the request first, then the editor closes (and is deleted once control is back in the
    // event loop)
    connect(button, &QPushButton::clicked, this, [this, button] { d_ptr->callAuxEditor(button); });
    connect(button, &QPushButton::clicked, container, &QWidget::close);
    connect(this, &QtLineEditFactory::signalCallAuxEditor, manager, &QtAbstractPropertyManager::slotCallAuxEditor,
            Qt::UniqueConnection);
    return container;
}

bool QtLineEditFactory::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor != nullptr && (event->type() == QEvent::FocusOut || isReturnKey(event)))
    {
        d_ptr->setValueFrom(editor);
    }
    // the line edit still gets the event
    return QtWiredEditorFactory<QtStringPropertyManager>::eventFilter(object, event);
}
