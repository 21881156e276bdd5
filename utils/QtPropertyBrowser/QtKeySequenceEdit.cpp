#include "QtKeySequenceEdit.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace
{
//! The modifier flags to record; a Shift that produced a digit or a punctuation mark is part
//! of the key already.
int translateModifiers(Qt::KeyboardModifiers state, const QString& text)
{
    int result = 0;
    if ((state & Qt::ShiftModifier)
        && (text.isEmpty() || !text.at(0).isPrint() || text.at(0).isLetter() || text.at(0).isSpace()))
    {
        result |= Qt::SHIFT;
    }
    if (state & Qt::ControlModifier)
    {
        result |= Qt::CTRL;
    }
    if (state & Qt::MetaModifier)
    {
        result |= Qt::META;
    }
    if (state & Qt::AltModifier)
    {
        result |= Qt::ALT;
    }
    return result;
}
} // namespace

QtKeySequenceEdit::QtKeySequenceEdit(QWidget* parent) : QtKeyCaptureEdit(parent) {}

void QtKeySequenceEdit::setKeySequence(const QKeySequence& sequence)
{
    if (sequence == m_keySequence)
    {
        return;
    }
    m_num = 0;
    m_keySequence = sequence;
    m_lineEdit->setText(m_keySequence.toString(QKeySequence::NativeText));
}

void QtKeySequenceEdit::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    int nextKey = event->key();
    switch (nextKey)
    {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_Super_L:
    case Qt::Key_AltGr:
        return;
    default:
        break;
    }
    nextKey |= translateModifiers(event->modifiers(), event->text());

    int keys[4] = {m_keySequence[0], m_keySequence[1], m_keySequence[2], m_keySequence[3]};
    keys[m_num] = nextKey;
    for (int i = m_num + 1; i < 4; ++i)
    {
        keys[i] = 0;
    }
    m_num = (m_num + 1) % 4;
    m_keySequence = QKeySequence(keys[0], keys[1], keys[2], keys[3]);
    m_lineEdit->setText(m_keySequence.toString(QKeySequence::NativeText));
    emit keySequenceChanged(m_keySequence);
}

void QtKeySequenceEdit::focusOutEvent(QFocusEvent* event)
{
    m_num = 0;
    QtKeyCaptureEdit::focusOutEvent(event);
}

QString QtKeySequenceEdit::clearActionText() const { return tr("Clear Shortcut"); }
bool QtKeySequenceEdit::hasValue() const { return !m_keySequence.isEmpty(); }

const char* QtKeySequenceEdit::clearSlot() const { return SLOT(slotClearShortcut()); }

void QtKeySequenceEdit::slotClearShortcut()
{
    if (m_keySequence.isEmpty())
    {
        return;
    }
    setKeySequence(QKeySequence());
    emit keySequenceChanged(m_keySequence);
}
