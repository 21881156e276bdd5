#ifndef QTSLIDERFACTORY_H
#define QTSLIDERFACTORY_H

#include "QtIntPropertyManager.h"
#include "QtWiredEditorFactory.h"

class QtSliderFactoryPrivate;

/*! \brief Horizontal sliders for the properties of an integer manager; part of the kit, for
 *  sheets that want one instead of a spin box.
 */
class QtSliderFactory : public QtWiredEditorFactory<QtIntPropertyManager, QtSliderFactoryPrivate>
{
    Q_OBJECT
public:
    explicit QtSliderFactory(QObject* parent = nullptr);
    //! Deletes the editors that are still open.
    ~QtSliderFactory() override;

private:
    Q_DECLARE_PRIVATE(QtSliderFactory)
    Q_DISABLE_COPY(QtSliderFactory)
    Q_PRIVATE_SLOT(d_func(), void slotPropertyChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotRangeChanged(QtProperty*, int, int))
    Q_PRIVATE_SLOT(d_func(), void slotSingleStepChanged(QtProperty*, int))
    Q_PRIVATE_SLOT(d_func(), void slotSetValue(int))
    Q_PRIVATE_SLOT(d_func(), void slotEditorDestroyed(QObject*))
};

#endif // QTSLIDERFACTORY_H
