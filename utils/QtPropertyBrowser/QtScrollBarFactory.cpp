/*
 * Opens QScrollBar editors on integer properties; the private class must be complete before the
 * moc include, whose code calls its slots.
 */
#include "QtScrollBarFactory.h"

#include <QScrollBar>

#include "QtIntegerEditorFactory.h"

class QtScrollBarFactoryPrivate : public QtIntegerEditorFactoryPrivate<QtScrollBarFactory, QtIntPropertyManager, QScrollBar>
{
};

QtScrollBarFactory::QtScrollBarFactory(QObject* parent) : QtWiredEditorFactory(parent) { d_ptr->q_ptr = this; }

QtScrollBarFactory::~QtScrollBarFactory() = default;

#include "moc_QtScrollBarFactory.cpp"
