#include "QtColorEditorFactory.h"

#include "QtColorEditWidget.h"

#include "QtValueEditorFactory.h"

class QtColorEditorFactoryPrivate : public QtValueEditorFactoryPrivate<QtColorEditorFactory, QtColorPropertyManager, QtColorEditWidget, QColor>
{
};

QtColorEditorFactory::QtColorEditorFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    // the editor's setter signals nothing, so the manager's value is shown unblocked
    d_ptr->init(this, &QtColorEditWidget::setValue, &QtColorEditWidget::valueChanged, false);
}

QtColorEditorFactory::~QtColorEditorFactory() = default;

#include "moc_QtColorEditorFactory.cpp"
