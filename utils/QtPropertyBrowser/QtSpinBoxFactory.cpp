#include "QtSpinBoxFactory.h"

QtSpinBoxFactory::QtSpinBoxFactory(QObject* parent) : QtIntegerEditorFactory(parent) {}
