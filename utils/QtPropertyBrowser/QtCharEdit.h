#ifndef QTCHAREDIT_H
#define QTCHAREDIT_H

#include "QtKeyCaptureEdit.h"

/*! \brief The in-place editor of character properties: the printable character of the last
 *  key press replaces the value at once; the null character stands for none.
 */
class QtCharEdit : public QtKeyCaptureEdit
{
    Q_OBJECT
public:
    explicit QtCharEdit(QWidget* parent = nullptr);

    QChar value() const { return m_value; }

public slots:
    //! Shows \a value; emits nothing.
    void setValue(const QChar& value);

signals:
    void valueChanged(const QChar& value);

private slots:
    //! Clears a value that is set and announces it.
    void slotClearChar();

protected:
    //! Every key press is accepted, so none travels to the parent.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void handleKeyEvent(QKeyEvent* event);
    QString clearActionText() const override;
    bool hasValue() const override;
    const char* clearSlot() const override;

    QChar m_value;
};

#endif // QTCHAREDIT_H
