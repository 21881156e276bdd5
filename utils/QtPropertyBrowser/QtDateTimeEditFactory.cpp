#include "QtDateTimeEditFactory.h"

#include <QDateTimeEdit>

#include "QtValueEditorFactory.h"

class QtDateTimeEditFactoryPrivate : public QtValueEditorFactoryPrivate<QtDateTimeEditFactory, QtDateTimePropertyManager, QDateTimeEdit, QDateTime>
{
};

QtDateTimeEditFactory::QtDateTimeEditFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    d_ptr->init(this, &QDateTimeEdit::setDateTime, &QDateTimeEdit::dateTimeChanged, true);
}

QtDateTimeEditFactory::~QtDateTimeEditFactory() = default;

#include "moc_QtDateTimeEditFactory.cpp"
