#include "QtCharEditorFactory.h"

QtCharEditorFactory::QtCharEditorFactory(QObject* parent)
    : QtValueEditorFactory(parent, &QtCharEdit::setValue, &QtCharEdit::valueChanged, true)
{
}
