#include "QtCharEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace
{
QString charText(QChar c) { return c.isNull() ? QString() : QString(c); }
} // namespace

QtCharEdit::QtCharEdit(QWidget* parent) : QtKeyCaptureEdit(parent) {}

void QtCharEdit::setValue(const QChar& value)
{
    if (value == m_value)
    {
        return;
    }
    m_value = value;
    m_lineEdit->setText(charText(m_value));
}

void QtCharEdit::keyPressEvent(QKeyEvent* event)
{
    handleKeyEvent(event);
    event->accept();
}

void QtCharEdit::handleKeyEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_Super_L:
    case Qt::Key_Return:
        return;
    default:
        break;
    }
    // an input-method composition of several characters, or a control key, is no character
    const QString text = event->text();
    if (text.size() != 1)
    {
        return;
    }
    const QChar c = text.at(0);
    if (!c.isPrint() || c == m_value)
    {
        return;
    }
    m_value = c;
    m_lineEdit->setText(charText(m_value));
    event->accept();
    emit valueChanged(m_value);
}

QString QtCharEdit::clearActionText() const { return tr("Clear Char"); }
bool QtCharEdit::hasValue() const { return !m_value.isNull(); }

const char* QtCharEdit::clearSlot() const { return SLOT(slotClearChar()); }

void QtCharEdit::slotClearChar()
{
    if (m_value.isNull())
    {
        return;
    }
    m_value = QChar();
    m_lineEdit->setText(QString());
    emit valueChanged(m_value);
}
