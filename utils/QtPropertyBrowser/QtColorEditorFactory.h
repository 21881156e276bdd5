#ifndef QTCOLOREDITORFACTORY_H
#define QTCOLOREDITORFACTORY_H

#include "QtColorEditWidget.h"
#include "QtColorPropertyManager.h"
#include "QtValueEditorFactory.h"

/*! \brief Colour editors (a swatch, the colour's text and a button for the colour dialog) for the
 *  properties of a colour manager.
 */
class QtColorEditorFactory : public QtValueEditorFactory<QtColorPropertyManager, QtColorEditWidget, QColor>
{
    Q_OBJECT
public:
    explicit QtColorEditorFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtColorEditorFactory)
};

#endif // QTCOLOREDITORFACTORY_H
