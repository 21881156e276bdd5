#ifndef QTFONTEDITORFACTORY_H
#define QTFONTEDITORFACTORY_H

#include "QtFontPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtFontEditorFactoryPrivate;

/*! \brief Font editors (a sample, the font's text and a button for the font dialog) for the
 *  properties of a font manager.
 */
class QtFontEditorFactory : public QtWiredEditorFactory<QtFontPropertyManager, QtFontEditorFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtFontEditorFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtFontEditorFactory() override;

private:
    Q_DECLARE_PRIVATE(QtFontEditorFactory)
    Q_DISABLE_COPY(QtFontEditorFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QFont&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QFont&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTFONTEDITORFACTORY_H
