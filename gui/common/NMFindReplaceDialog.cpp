/*
 * Rewrites the text of the edit it was opened on in a single pass: findreplace() copies out the
 * whole text or the selection, replaces in the copy and puts the result back. The replace button
 * follows the find field through updateApplyButton(), and an event filter on both input fields
 * turns Tab into a move of the focus.
 */
#include "NMFindReplaceDialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextEdit>

NMFindReplaceDialog::NMFindReplaceDialog(QTextEdit* parent)
    : QDialog(parent), mTextEdit(parent), mFindText(new QTextEdit(this)), mReplaceText(new QTextEdit(this)),
      mUseRegEx(new QCheckBox(tr("Use Regular Expression (PCRE)"), this)),
      mUseOnlySelectedText(new QCheckBox(tr("Selected Text"), this)), mBtnApply(new QPushButton(tr("Replace"), this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* form = new QFormLayout(this);

    mFindText->setFixedHeight(80);
    mFindText->installEventFilter(this);
    mReplaceText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    mReplaceText->setFixedHeight(80);
    mReplaceText->installEventFilter(this);

    auto* options = new QHBoxLayout();
    options->addWidget(mUseOnlySelectedText);
    options->addWidget(mUseRegEx);

    auto* buttons = new QHBoxLayout();
    auto* cancel = new QPushButton(tr("Cancel"), this);
    buttons->addStretch();
    buttons->addWidget(mBtnApply);
    buttons->addWidget(cancel);

    form->addRow(new QLabel(tr("Find"), this));
    form->addRow(mFindText);
    form->addRow(new QLabel(tr("Replace"), this));
    form->addRow(mReplaceText);
    form->addRow(options);
    form->addRow(buttons);

    connect(mFindText, SIGNAL(textChanged()), this, SLOT(updateApplyButton()));
    connect(cancel, SIGNAL(pressed()), this, SLOT(close()));
    connect(mBtnApply, SIGNAL(pressed()), this, SLOT(findreplace()));
    // The find field starts empty and textChanged has not fired yet, so the first state has to be
    // set by hand.
    mBtnApply->setEnabled(false);
}

void NMFindReplaceDialog::updateApplyButton()
{
    mBtnApply->setEnabled(!mFindText->toPlainText().isEmpty());
}

void NMFindReplaceDialog::findreplace()
{
    const QString find = mFindText->toPlainText();
    // Without a parent there is no edit to work on. An empty search text is refused here as well,
    // as it would match between characters.
    if (mTextEdit == nullptr || find.isEmpty())
    {
        return;
    }
    const bool onlySelection = mUseOnlySelectedText->isChecked();
    QTextCursor cursor = mTextEdit->textCursor();
    QString text = onlySelection ? cursor.selectedText() : mTextEdit->toPlainText();

    const QString replacement = mReplaceText->toPlainText();
    if (mUseRegEx->isChecked())
    {
        // an invalid pattern matches nothing
        const QRegularExpression pattern(find);
        if (pattern.isValid())
        {
            // The replacement may refer to captured groups: the pattern (\d+)m with \1 km turns
            // "5m" into "5 km".
            text.replace(pattern, replacement);
        }
    }
    else
    {
        text.replace(find, replacement, Qt::CaseSensitive);
    }

    if (onlySelection)
    {
        // The cursor is a copy that still carries the selection, so inserting replaces just that
        // range.
        cursor.insertText(text);
        mTextEdit->setTextCursor(cursor);
    }
    else
    {
        mTextEdit->setText(text);
    }
}

bool NMFindReplaceDialog::eventFilter(QObject* obj, QEvent* event)
{
    // The type is tested first because only a key event may be cast to QKeyEvent. Returning true
    // swallows the Tab, which a QTextEdit would otherwise insert as a character.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab)
    {
        if (obj == mFindText)
        {
            mReplaceText->setFocus();
            return true;
        }
        if (obj == mReplaceText)
        {
            mUseOnlySelectedText->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(obj, event);
}
