#ifndef QTBOOLEDIT_H
#define QTBOOLEDIT_H

#include <QWidget>

class QCheckBox;

/*! \brief The in-place editor of boolean properties: a check box captioned "True" or "False".
 */
class QtBoolEdit : public QWidget
{
    Q_OBJECT
public:
    explicit QtBoolEdit(QWidget* parent = nullptr);

    bool isChecked() const;
    //! Sets the state and a caption that follows it.
    void setChecked(bool checked);
    //! Blocks or unblocks the check box's signals; returns the previous blocking state.
    bool blockCheckBoxSignals(bool block);

signals:
    void toggled(bool checked);

protected:
    //! A left click beside the check box toggles it as well.
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QCheckBox* m_checkBox;
};

#endif // QTBOOLEDIT_H
