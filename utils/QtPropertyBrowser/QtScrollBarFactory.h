#ifndef QTSCROLLBARFACTORY_H
#define QTSCROLLBARFACTORY_H

#include "QtIntPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtScrollBarFactoryPrivate;

/*! \brief Horizontal scroll bars for the properties of an integer manager; part of the kit, for
 *  sheets that want one instead of a spin box.
 */
class QtScrollBarFactory : public QtWiredEditorFactory<QtIntPropertyManager, QtScrollBarFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtScrollBarFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtScrollBarFactory() override;

private:
    Q_DECLARE_PRIVATE(QtScrollBarFactory)
    Q_DISABLE_COPY(QtScrollBarFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotRangeChanged(QtProperty*, int, int))
    Q_PRIVATE_SLOT(d_func(), void slotSingleStepChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(int))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTSCROLLBARFACTORY_H
