#include "QtUIntSpinBoxFactory.h"

QtUIntSpinBoxFactory::QtUIntSpinBoxFactory(QObject* parent) : QtIntegerSpinBoxFactory(parent) {}
