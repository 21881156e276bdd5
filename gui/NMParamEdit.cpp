/*
 * Sets up a text edit that pastes everything as plain text.
 */
#include "NMParamEdit.h"

NMParamEdit::NMParamEdit(QWidget* parent) : QTextEdit(parent)
{
    setAcceptRichText(false);
}
