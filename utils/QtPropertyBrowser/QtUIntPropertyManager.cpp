#include "QtUIntPropertyManager.h"

// The all-ones pattern of an unsigned maximum reads -1 through the signed interface and would
// bound every value to 0 until a range is set.
QtUIntPropertyManager::QtUIntPropertyManager(QObject* parent) : QtIntegerPropertyManagerBase(0, 2147483647, parent) {}
