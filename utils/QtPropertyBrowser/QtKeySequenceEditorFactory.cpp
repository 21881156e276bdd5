#include "QtKeySequenceEditorFactory.h"

#include "QtKeySequenceEdit.h"

#include "QtValueEditorFactory.h"

class QtKeySequenceEditorFactoryPrivate : public QtValueEditorFactoryPrivate<QtKeySequenceEditorFactory, QtKeySequencePropertyManager, QtKeySequenceEdit, QKeySequence>
{
};

QtKeySequenceEditorFactory::QtKeySequenceEditorFactory(QObject* parent) : QtWiredEditorFactory(parent)
{
    d_ptr->init(this, &QtKeySequenceEdit::setKeySequence, &QtKeySequenceEdit::keySequenceChanged, true);
}

QtKeySequenceEditorFactory::~QtKeySequenceEditorFactory() = default;

#include "moc_QtKeySequenceEditorFactory.cpp"
