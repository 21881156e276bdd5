/*
 * Opens QSlider editors on integer properties; the moc include stays last because its code needs
 * the complete private class.
 */
#include "QtSliderFactory.h"

#include <QSlider>

#include "QtIntegerEditorFactory.h"

class QtSliderFactoryPrivate : public QtIntegerEditorFactoryPrivate<QtSliderFactory, QtIntPropertyManager, QSlider>
{
};

QtSliderFactory::QtSliderFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtSliderFactory::~QtSliderFactory() = default;

#include "moc_QtSliderFactory.cpp"
