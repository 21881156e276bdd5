#ifndef QTKEYSEQUENCEEDIT_H
#define QTKEYSEQUENCEEDIT_H

#include <QKeySequence>

#include "QtKeyCaptureEdit.h"

/*! \brief The in-place editor of key-sequence properties: records up to four key presses, each
 *  with its modifiers; a fifth key, or the first after a loss of focus, starts a new sequence.
 */
class QtKeySequenceEdit : public QtKeyCaptureEdit
{
    Q_OBJECT
public:
    explicit QtKeySequenceEdit(QWidget* parent = nullptr);

public slots:
    //! Shows \a sequence and starts a new recording; emits nothing.
    void setKeySequence(const QKeySequence& sequence);

signals:
    void keySequenceChanged(const QKeySequence& sequence);

private slots:
    //! Clears a value that is set and announces it.
    void slotClearShortcut();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    QString clearActionText() const override;
    bool hasValue() const override;
    const char* clearSlot() const override;

    int m_num = 0;
    QKeySequence m_keySequence;
};

#endif // QTKEYSEQUENCEEDIT_H
