/*
 * Starts a copy drag from a press and a later move: the press only stores its position, and the
 * move measures its distance from there and packs the item's icon and text into the drag.
 */
#include "NMListWidget.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>

NMListWidget::NMListWidget(QWidget* parent) : QListWidget(parent)
{
}

void NMListWidget::mousePressEvent(QMouseEvent* event)
{
    // no selection and no current item: the main window handles the clicks
    if (event->button() == Qt::LeftButton)
    {
        mDragStartPosition = event->pos();
    }
}

void NMListWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton)
        || (event->pos() - mDragStartPosition).manhattanLength() < QApplication::startDragDistance())
    {
        return;
    }
    // The item under the press is dragged, even if the pointer has since moved onto another row.
    QListWidgetItem* item = itemAt(mDragStartPosition);
    if (item == nullptr)
    {
        return;
    }

    const int side = static_cast<int>(16 * devicePixelRatioF());
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // A new QImage holds undefined pixels, so Source mode overwrites them with transparency before
    // the icon is blended on top.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.fillRect(image.rect(), Qt::transparent);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QIcon icon = qvariant_cast<QIcon>(item->data(Qt::DecorationRole));
    icon.paint(&painter, image.rect());
    painter.end();

    auto* drag = new QDrag(this);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setDragCursor(QPixmap(QStringLiteral(":move-icon.png")), Qt::CopyAction);
    auto* mime = new QMimeData();
    // With source name "models" and item "dem" the text is "_models_:dem".
    mime->setText(QStringLiteral("_%1_:%2").arg(mDragSourceName, item->text()));
    drag->setMimeData(mime);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

void NMListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    event->acceptProposedAction();
}

void NMListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    event->acceptProposedAction();
}

// Being empty, this keeps QListWidget's own drop handling from inserting items here.
void NMListWidget::dropEvent(QDropEvent* /*event*/)
{
}

void NMListWidget::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
}
