#ifndef NMPROCCOMPLIST_H
#define NMPROCCOMPLIST_H

#include <QListWidget>
#include <QPoint>

/*! \brief The component palette: the names of the model component kinds, sorted, which the user
 *  drags onto the model canvas. A press only marks where a drag starts, so clicking selects
 *  nothing; the first move with the button held drags the kind under the press.
 */
class NMProcCompList : public QListWidget
{
    Q_OBJECT
public:
    explicit NMProcCompList(QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QPoint mDragStart;

    Q_DISABLE_COPY(NMProcCompList)
};

#endif
