/*
 * Appends HTML messages to a text browser and turns the names known to the model controller into
 * links. Each insertion remembers the range it filled, collects candidate words from the message's
 * plain text, and formats their matches inside that range only. Clearing writes its heading
 * through the same path, so the constructor already runs it once.
 */
#include "NMLogWidget.h"

#include <QContextMenuEvent>
#include <QDate>
#include <QMenu>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextDocumentFragment>
#include <QTime>

#include "NMGlobalHelper.h"
#include "NMModelController.h"

NMLogWidget::NMLogWidget(QWidget* parent) : QTextBrowser(parent)
{
    setAcceptDrops(false);
    setReadOnly(true);
    // a link is only reported through anchorClicked
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
    clearLog();
    zoomOut(2);
}

QVariant NMLogWidget::loadResource(int /*type*/, const QUrl& /*name*/)
{
    // empty but not null: for a null answer the document would read the file itself
    return QVariant(QByteArray(""));
}

void NMLogWidget::insertHtml(const QString& text)
{
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // Groups the insertion and the link formatting into one edit, so the layout is updated once at
    // the end.
    cursor.beginEditBlock();
    const int from = cursor.position();
    cursor.insertHtml(text);
    cursor.movePosition(QTextCursor::End);
    const int to = cursor.position();

    // names are looked for in what the message says, never in its mark-up
    NMModelController* controller = NMGlobalHelper::getModelController();
    if (controller != nullptr)
    {
        const QString plain = QTextDocumentFragment::fromHtml(text).toPlainText();
        QStringList linked;
        // Splitting at colons and then spaces turns "dem: reads slope" into "dem", "reads" and
        // "slope".
        const QStringList pieces = plain.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        for (const QString& piece : pieces)
        {
            const QStringList words = piece.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString& word : words)
            {
                // One linkName() call covers every occurrence in the message, so a repeated word
                // is skipped.
                if (!linked.contains(word) && controller->contains(word))
                {
                    linkName(word, from, to);
                    linked << word;
                }
            }
        }
    }
    cursor.endEditBlock();
    ensureCursorVisible();
}

void NMLogWidget::linkName(const QString& name, int from, int to)
{
    // whole words only, and the name is matched as it is written, not as a pattern
    const QRegularExpression whole(QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(name)));
    QTextCharFormat link;
    link.setAnchor(true);
    link.setAnchorHref(QStringLiteral("#%1").arg(name));
    link.setForeground(palette().link());
    link.setFontUnderline(true);

    QTextCursor found(document());
    found.setPosition(from);
    while (true)
    {
        // Searching from a cursor with a selection continues after it, so the loop advances past
        // each match. Formatting leaves the text length unchanged, which keeps the end position
        // valid.
        found = document()->find(whole, found);
        if (found.isNull() || found.selectionEnd() > to)
        {
            break;
        }
        found.mergeCharFormat(link);
    }
}

void NMLogWidget::clearLog()
{
    clear();
    insertHtml(QStringLiteral("<h4>ORVANE GUI - %1, %2</h4>")
                   .arg(QDate::currentDate().toString(), QTime::currentTime().toString()));
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    // The line break starts a new block, so the next message doesn't join the heading.
    cursor.insertText(QStringLiteral("\n"));
}

void NMLogWidget::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    // popup() returns at once, so the menu has to outlive this call and deletes itself when
    // closed.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("Clear"), this, &NMLogWidget::clearLog);
    menu->popup(event->globalPos());
}
