#ifndef QTKEYCAPTUREEDIT_H
#define QTKEYCAPTUREEDIT_H

#include <QWidget>

class QLineEdit;

/*! \brief The common part of the key-sequence and character editors: a read-only line edit
 *  that shows the value while the widget itself takes every key press.
 *
 *  No shortcut of the enclosing window fires while the editor has the focus. The line edit's
 *  context menu offers one more action, which clears the value.
 */
class QtKeyCaptureEdit : public QWidget
{
    Q_OBJECT
protected:
    explicit QtKeyCaptureEdit(QWidget* parent);

    bool event(QEvent* event) override;
    bool eventFilter(QObject* object, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    //! The text of the context menu's clearing action.
    virtual QString clearActionText() const = 0;
    //! Whether there is a value to clear.
    virtual bool hasValue() const = 0;
    //! The slot, as SLOT() names it, that clears the value and announces it.
    virtual const char* clearSlot() const = 0;

    QLineEdit* m_lineEdit;
};

#endif // QTKEYCAPTUREEDIT_H
