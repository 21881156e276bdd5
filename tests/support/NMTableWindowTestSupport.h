#ifndef NMTABLEWINDOWTESTSUPPORT_H
#define NMTABLEWINDOWTESTSUPPORT_H

#include <QAction>
#include <QMenu>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

namespace nmtablewindowtest
{

/*! The child of \a window of type W showing \a text; a failure of the case when there is none. */
template <class W>
W* widgetWithText(const QWidget* window, const QString& text)
{
    for (W* w : window->findChildren<W*>())
    {
        if (w->text() == text)
        {
            return w;
        }
    }
    ADD_FAILURE() << "no widget " << text.toStdString();
    return nullptr;
}

/*! The column header menu of a table window: the menu that starts with "Select Attributes ...". */
inline QMenu* columnHeaderMenu(const QWidget* window)
{
    for (QMenu* menu : window->findChildren<QMenu*>())
    {
        if (!menu->actions().isEmpty() && menu->actions().first()->text() == QLatin1String("Select Attributes ..."))
        {
            return menu;
        }
    }
    return nullptr;
}

} // namespace nmtablewindowtest

#endif
