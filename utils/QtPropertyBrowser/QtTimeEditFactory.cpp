#include "QtTimeEditFactory.h"

QtTimeEditFactory::QtTimeEditFactory(QObject* parent)
    : QtValueEditorFactory(parent, &QTimeEdit::setTime, &QTimeEdit::timeChanged, true)
{
}
