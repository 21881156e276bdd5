#include "QtScrollBarFactory.h"

QtScrollBarFactory::QtScrollBarFactory(QObject* parent) : QtIntegerEditorFactory(parent) {}
