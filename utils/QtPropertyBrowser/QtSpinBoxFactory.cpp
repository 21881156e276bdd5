#include "QtSpinBoxFactory.h"

#include "QtIntegerEditorFactory.h"

class QtSpinBoxFactoryPrivate : public QtIntegerEditorFactoryPrivate<QtSpinBoxFactory, QtIntPropertyManager, QSpinBox>
{
};

QtSpinBoxFactory::QtSpinBoxFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtSpinBoxFactory::~QtSpinBoxFactory() = default;

#include "moc_QtSpinBoxFactory.cpp"
