#include "QtTimeEditFactory.h"

#include <QTimeEdit>

#include "QtValueEditorFactory.h"

class QtTimeEditFactoryPrivate : public QtValueEditorFactoryPrivate<QtTimeEditFactory, QtTimePropertyManager, QTimeEdit, QTime>
{
};

QtTimeEditFactory::QtTimeEditFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    d_ptr->init(this, &QTimeEdit::setTime, &QTimeEdit::timeChanged, true);
}

QtTimeEditFactory::~QtTimeEditFactory() = default;

#include "moc_QtTimeEditFactory.cpp"
