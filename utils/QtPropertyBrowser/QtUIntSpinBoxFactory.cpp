/*
 * Builds the spin box factory on the shared integer editor template; the constructor gives the
 * private part its back pointer.
 */
#include "QtUIntSpinBoxFactory.h"

#include "QtIntegerEditorFactory.h"

class QtUIntSpinBoxFactoryPrivate : public QtIntegerEditorFactoryPrivate<QtUIntSpinBoxFactory, QtUIntPropertyManager, QSpinBox>
{
};

QtUIntSpinBoxFactory::QtUIntSpinBoxFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtUIntSpinBoxFactory::~QtUIntSpinBoxFactory() = default;

#include "moc_QtUIntSpinBoxFactory.cpp"
