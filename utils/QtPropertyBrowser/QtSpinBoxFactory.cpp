#include "QtSpinBoxFactory.h"

QtSpinBoxFactory::QtSpinBoxFactory(QObject* parent) : QtIntegerSpinBoxFactory(parent) {}
