#include "NMComponentEditor.h"

NMComponentEditor::NMComponentEditor(QWidget* parent, NMCompEditorMode mode) : QWidget(parent), mEditorMode(mode)
{
}

void NMComponentEditor::signalModelConfigChanged()
{
    // no component is shown, so there is no preview to refresh
}

void NMComponentEditor::callFeeder(QtProperty* /*prop*/, const QStringList& /*value*/)
{
    // no component is shown, so there is no parameter to edit
}
