#include "QtPropertyBrowserUtils.h"

#include <QApplication>
#include <QLayout>
#include <QPainter>
#include <QStyleOption>

namespace
{
constexpr int valueImageSize = 16;

QImage transparentValueImage()
{
    QImage image(valueImageSize, valueImageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    return image;
}
} // namespace

QString QtPropertyBrowserUtils::colorValueText(const QColor& color)
{
    return QCoreApplication::translate("QtPropertyBrowserUtils", "[%1, %2, %3] (%4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

QString QtPropertyBrowserUtils::fontValueText(const QFont& font)
{
    return QCoreApplication::translate("QtPropertyBrowserUtils", "[%1, %2]").arg(font.family()).arg(font.pointSize());
}

QPixmap QtPropertyBrowserUtils::brushValuePixmap(const QBrush& brush)
{
    QImage image = transparentValueImage();
    QPainter painter(&image);
    // the brush replaces the pixels, alpha included
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(0, 0, image.width(), image.height(), brush);
    QColor color = brush.color();
    if (color.alpha() != 255)
    {
        QBrush opaqueBrush = brush;
        color.setAlpha(255);
        opaqueBrush.setColor(color);
        painter.fillRect(image.width() / 4, image.height() / 4, image.width() / 2, image.height() / 2, opaqueBrush);
    }
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon QtPropertyBrowserUtils::brushValueIcon(const QBrush& brush) { return QIcon(brushValuePixmap(brush)); }

QPixmap QtPropertyBrowserUtils::fontValuePixmap(const QFont& font)
{
    QFont letterFont = font;
    letterFont.setPointSize(13);
    QImage image = transparentValueImage();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setFont(letterFont);
    painter.drawText(QRect(0, 0, valueImageSize, valueImageSize), Qt::AlignCenter, QStringLiteral("A"));
    painter.end();
    return QPixmap::fromImage(image);
}

QIcon QtPropertyBrowserUtils::fontValueIcon(const QFont& font) { return QIcon(fontValuePixmap(font)); }

void setupTreeViewEditorMargin(QLayout* layout)
{
    constexpr int decorationMargin = 4;
    if (QApplication::layoutDirection() == Qt::LeftToRight)
    {
        layout->setContentsMargins(decorationMargin, 0, 0, 0);
    }
    else
    {
        layout->setContentsMargins(0, 0, decorationMargin, 0);
    }
}

void paintEditorBackground(QWidget* widget)
{
    QStyleOption option;
    option.initFrom(widget);
    QPainter painter(widget);
    widget->style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, widget);
}
