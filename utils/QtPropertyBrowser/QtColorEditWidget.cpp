/*
 * Shows a colour as a swatch and text, and lets the colour dialog replace it; a colour picked
 * there is stored and shown before it is announced.
 */
#include "QtColorEditWidget.h"

#include <QColorDialog>
#include <QToolButton>

#include "QtPropertyBrowserUtils.h"

QtColorEditWidget::QtColorEditWidget(QWidget* parent) : QtButtonEditWidget(parent)
{
    connect(m_button, &QToolButton::clicked, this, &QtColorEditWidget::buttonClicked);
    showColor();
}

void QtColorEditWidget::setValue(const QColor& color)
{
    if (color == m_color)
    {
        return;
    }
    m_color = color;
    showColor();
}

void QtColorEditWidget::showColor()
{
    showValue(QtPropertyBrowserUtils::brushValuePixmap(QBrush(m_color)), QtPropertyBrowserUtils::colorValueText(m_color));
}

void QtColorEditWidget::buttonClicked()
{
    // a cancelled dialog gives an invalid colour
    const QColor chosen =
        QColorDialog::getColor(QColor::fromRgba(m_color.rgba()), this, QString(), QColorDialog::ShowAlphaChannel);
    // Compared as 8-bit ARGB, so a pick that differs only in its colour model, HSV against RGB for
    // example, is no change.
    if (!chosen.isValid() || chosen.rgba() == m_color.rgba())
    {
        return;
    }
    setValue(QColor::fromRgba(chosen.rgba()));
    emit valueChanged(m_color);
}
