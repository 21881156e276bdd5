#include "QtSliderFactory.h"

QtSliderFactory::QtSliderFactory(QObject* parent) : QtIntegerEditorFactory(parent) {}
