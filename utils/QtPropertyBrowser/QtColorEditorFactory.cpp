#include "QtColorEditorFactory.h"

// the editor's setter signals nothing, so the manager's value is shown unblocked
QtColorEditorFactory::QtColorEditorFactory(QObject* parent)
    : QtValueEditorFactory(parent, &QtColorEditWidget::setValue, &QtColorEditWidget::valueChanged, false)
{
}
