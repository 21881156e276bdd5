#ifndef QTCOLOREDITORFACTORY_H
#define QTCOLOREDITORFACTORY_H

#include "QtColorPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtColorEditorFactoryPrivate;

/*! \brief Colour editors (a swatch, the colour's text and a button for the colour dialog) for the
 *  properties of a colour manager.
 */
class QtColorEditorFactory : public QtWiredEditorFactory<QtColorPropertyManager, QtColorEditorFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtColorEditorFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtColorEditorFactory() override;

private:
    Q_DECLARE_PRIVATE(QtColorEditorFactory)
    Q_DISABLE_COPY(QtColorEditorFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, const QColor&))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(const QColor&))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTCOLOREDITORFACTORY_H
