#ifndef QTSLIDERFACTORY_H
#define QTSLIDERFACTORY_H

#include <QSlider>

#include "QtIntPropertyManager.h"
#include "QtIntegerEditorFactory.h"

/*! \brief Horizontal sliders for the properties of an integer manager; part of the kit, for
 *  sheets that want one instead of a spin box.
 */
class QtSliderFactory : public QtIntegerEditorFactory<QtIntPropertyManager, QSlider>
{
    Q_OBJECT
public:
    explicit QtSliderFactory(QObject* parent = nullptr);

private:
    Q_DISABLE_COPY(QtSliderFactory)
};

#endif // QTSLIDERFACTORY_H
