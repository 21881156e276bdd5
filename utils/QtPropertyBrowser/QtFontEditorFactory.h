#ifndef QTFONTEDITORFACTORY_H
#define QTFONTEDITORFACTORY_H

#include "QtFontEditWidget.h"
#include "QtFontPropertyManager.h"
#include "QtValueEditorFactory.h"

/*! \brief Font editors (a sample, the font's text and a button for the font dialog) for the
 *  properties of a font manager.
 */
class QtFontEditorFactory : public QtValueEditorFactory<QtFontPropertyManager, QtFontEditWidget, QFont>
{
    Q_OBJECT
public:
    explicit QtFontEditorFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtFontEditorFactory)
};

#endif // QTFONTEDITORFACTORY_H
