#ifndef QTSCROLLBARFACTORY_H
#define QTSCROLLBARFACTORY_H

#include <QScrollBar>

#include "QtIntPropertyManager.h"
#include "QtIntegerEditorFactory.h"

/*! \brief Horizontal scroll bars for the properties of an integer manager; part of the kit, for
 *  sheets that want one instead of a spin box.
 */
class QtScrollBarFactory : public QtIntegerEditorFactory<QtIntPropertyManager, QScrollBar>
{
    Q_OBJECT
public:
    explicit QtScrollBarFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtScrollBarFactory)
};

#endif // QTSCROLLBARFACTORY_H
