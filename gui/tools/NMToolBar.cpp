/*
 * Turns a right press on the bar into signalPopupMenu(), with a debug entry first if a logger is
 * set; no handler here hands its event on to QToolBar, so other presses and drags end without
 * effect.
 */
#include "NMToolBar.h"

#include <QMouseEvent>
#include <QTime>

#include "NMLogger.h"

NMToolBar::NMToolBar(QWidget* parent) : QToolBar(parent)
{
}

NMToolBar::NMToolBar(const QString& title, QWidget* parent) : QToolBar(title, parent)
{
}

void NMToolBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::RightButton)
    {
        return;
    }
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("context menu called .. "), true);
    }
    emit signalPopupMenu();
}

void NMToolBar::dragEnterEvent(QDragEnterEvent* /*event*/)
{
}

void NMToolBar::dragMoveEvent(QDragMoveEvent* /*event*/)
{
}

void NMToolBar::dragLeaveEvent(QDragLeaveEvent* /*event*/)
{
}
