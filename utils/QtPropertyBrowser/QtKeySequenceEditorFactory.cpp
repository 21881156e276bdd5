#include "QtKeySequenceEditorFactory.h"

QtKeySequenceEditorFactory::QtKeySequenceEditorFactory(QObject* parent)
    : QtValueEditorFactory(parent, &QtKeySequenceEdit::setKeySequence, &QtKeySequenceEdit::keySequenceChanged, true)
{
}
