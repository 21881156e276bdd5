#include "QtUIntSpinBoxFactory.h"

QtUIntSpinBoxFactory::QtUIntSpinBoxFactory(QObject* parent) : QtIntegerEditorFactory(parent) {}
