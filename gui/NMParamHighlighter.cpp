#include "NMParamHighlighter.h"

// a text edit as parent gets the highlighter on its document
NMParamHighlighter::NMParamHighlighter(QObject* parent) : QSyntaxHighlighter(parent)
{
}

void NMParamHighlighter::highlightBlock(const QString& /*text*/)
{
}
