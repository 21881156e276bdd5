#ifndef NMLISTWIDGET_H
#define NMLISTWIDGET_H

#include <QListWidget>
#include <QPoint>
#include <QString>

#include "NMObject.h"

/*! \brief A list that drags its items out as the text "_<list name>_:<item text>", so that the
 *  receiver knows where a drop came from; clicks are left to the main window's event filter.
 */
class NMListWidget : public QListWidget, public NMObject
{
    Q_OBJECT
public:
    explicit NMListWidget(QWidget* parent = nullptr);

    void setDragSourceName(const QString& name) { mDragSourceName = name; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    QPoint mDragStartPosition;
    QString mDragSourceName;

    Q_DISABLE_COPY(NMListWidget)
};

#endif
