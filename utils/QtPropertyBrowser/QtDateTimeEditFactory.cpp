#include "QtDateTimeEditFactory.h"

QtDateTimeEditFactory::QtDateTimeEditFactory(QObject* parent)
    : QtValueEditorFactory(parent, &QDateTimeEdit::setDateTime, &QDateTimeEdit::dateTimeChanged, true)
{
}
