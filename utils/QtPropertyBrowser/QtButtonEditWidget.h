#ifndef QTBUTTONEDITWIDGET_H
#define QTBUTTONEDITWIDGET_H

#include <QWidget>

class QLabel;
class QToolButton;

/*! \brief The common part of the colour and font editors: a swatch, a value text and a "..."
 *  button that opens the value's dialog.
 *
 *  Escape, Return and Enter never act on the button; they travel on to the widgets around the
 *  editor, so that a browser can end or cancel the edit on them.
 */
class QtButtonEditWidget : public QWidget
{
    Q_OBJECT
protected:
    explicit QtButtonEditWidget(QWidget* parent);

    bool eventFilter(QObject* object, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    void showValue(const QPixmap& swatch, const QString& text);

    QLabel* m_pixmapLabel;
    QLabel* m_label;
    QToolButton* m_button;
};

#endif // QTBUTTONEDITWIDGET_H
