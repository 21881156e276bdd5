#include "QtIntPropertyManager.h"

// not -2147483648, so that the range is symmetric
QtIntPropertyManager::QtIntPropertyManager(QObject* parent)
    : QtIntegerPropertyManagerBase(-2147483647, 2147483647, parent)
{
}
