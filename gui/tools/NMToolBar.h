#ifndef NMTOOLBAR_H
#define NMTOOLBAR_H

#include <QToolBar>

class NMLogger;

/*! \brief A user tool bar: announces a right press, so that the main window knows the bar of its
 *  next context menu, and takes no drops.
 */
class NMToolBar : public QToolBar
{
    Q_OBJECT
public:
    explicit NMToolBar(QWidget* parent = nullptr);
    NMToolBar(const QString& title, QWidget* parent = nullptr);

    void setLogger(NMLogger* logger) { mLogger = logger; }

signals:
    void signalPopupMenu();

protected:
    void mousePressEvent(QMouseEvent* event) override;

protected slots:
    // specified: the drag handlers are slots too; they do nothing, the bar takes no drops
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;

private:
    NMLogger* mLogger = nullptr;

    Q_DISABLE_COPY(NMToolBar)
};

#endif
