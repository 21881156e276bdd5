#include "QtCharEditorFactory.h"

#include "QtCharEdit.h"

#include "QtValueEditorFactory.h"

class QtCharEditorFactoryPrivate : public QtValueEditorFactoryPrivate<QtCharEditorFactory, QtCharPropertyManager, QtCharEdit, QChar>
{
};

QtCharEditorFactory::QtCharEditorFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    d_ptr->init(this, &QtCharEdit::setValue, &QtCharEdit::valueChanged, true);
}

QtCharEditorFactory::~QtCharEditorFactory() = default;

#include "moc_QtCharEditorFactory.cpp"
