#ifndef QTCOLOREDITWIDGET_H
#define QTCOLOREDITWIDGET_H

#include <QColor>

#include "QtButtonEditWidget.h"

/*! \brief The in-place editor of colour properties: a swatch, the colour's text and a "..."
 *  button that opens the colour dialog with an alpha channel.
 */
class QtColorEditWidget : public QtButtonEditWidget
{
    Q_OBJECT
public:
    explicit QtColorEditWidget(QWidget* parent = nullptr);

public slots:
    //! Shows \a color; emits nothing.
    void setValue(const QColor& color);

signals:
    void valueChanged(const QColor& color);

private slots:
    void buttonClicked();

private:
    void showColor();

    QColor m_color;
};

#endif // QTCOLOREDITWIDGET_H
