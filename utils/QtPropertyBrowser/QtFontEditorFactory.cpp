#include "QtFontEditorFactory.h"

// the editor's setter signals nothing, so the manager's value is shown unblocked
QtFontEditorFactory::QtFontEditorFactory(QObject* parent)
    : QtValueEditorFactory(parent, &QtFontEditWidget::setValue, &QtFontEditWidget::valueChanged, false)
{
}
