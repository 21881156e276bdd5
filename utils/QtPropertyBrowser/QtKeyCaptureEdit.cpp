#include "QtKeyCaptureEdit.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>

#include "QtPropertyBrowserUtils.h"

QtKeyCaptureEdit::QtKeyCaptureEdit(QWidget* parent) : QWidget(parent), m_lineEdit(new QLineEdit(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_lineEdit);
    layout->setContentsMargins(0, 0, 0, 0);
    m_lineEdit->installEventFilter(this);
    m_lineEdit->setReadOnly(true);
    // focus and keys arrive at this widget, not at the line edit
    m_lineEdit->setFocusProxy(this);
    setFocusPolicy(m_lineEdit->focusPolicy());
    setAttribute(Qt::WA_InputMethodEnabled);
}

bool QtKeyCaptureEdit::event(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::KeyRelease:
        event->accept();
        return true;
    default:
        return QWidget::event(event);
    }
}

bool QtKeyCaptureEdit::eventFilter(QObject* object, QEvent* event)
{
    if (object != m_lineEdit || event->type() != QEvent::ContextMenu)
    {
        return QWidget::eventFilter(object, event);
    }
    auto* contextEvent = static_cast<QContextMenuEvent*>(event);
    QMenu* menu = m_lineEdit->createStandardContextMenu();
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions)
    {
        // the keys belong to this editor, so the standard actions show no shortcuts
        action->setShortcut(QKeySequence());
        QString actionText = action->text();
        const int pos = actionText.lastIndexOf(QLatin1Char('\t'));
        if (pos > 0)
        {
            actionText.truncate(pos);
        }
        action->setText(actionText);
    }
    QAction* firstAction = actions.isEmpty() ? nullptr : actions.first();
    auto* clearAction = new QAction(clearActionText(), menu);
    menu->insertAction(firstAction, clearAction);
    menu->insertSeparator(firstAction);
    clearAction->setEnabled(hasValue());
    connect(clearAction, SIGNAL(triggered()), this, clearSlot());
    menu->exec(contextEvent->globalPos());
    delete menu;
    event->accept();
    return true;
}

void QtKeyCaptureEdit::focusInEvent(QFocusEvent* event)
{
    m_lineEdit->event(event);
    m_lineEdit->selectAll();
    QWidget::focusInEvent(event);
}

void QtKeyCaptureEdit::focusOutEvent(QFocusEvent* event)
{
    m_lineEdit->event(event);
    QWidget::focusOutEvent(event);
}

void QtKeyCaptureEdit::paintEvent(QPaintEvent*) { paintEditorBackground(this); }
