#include "QtFontEditorFactory.h"

#include "QtFontEditWidget.h"

#include "QtValueEditorFactory.h"

class QtFontEditorFactoryPrivate : public QtValueEditorFactoryPrivate<QtFontEditorFactory, QtFontPropertyManager, QtFontEditWidget, QFont>
{
};

QtFontEditorFactory::QtFontEditorFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    // the editor's setter signals nothing, so the manager's value is shown unblocked
    d_ptr->init(this, &QtFontEditWidget::setValue, &QtFontEditWidget::valueChanged, false);
}

QtFontEditorFactory::~QtFontEditorFactory() = default;

#include "moc_QtFontEditorFactory.cpp"
