/*
 * Merges the font picked in the dialog into the current one, shows the result and then signals it.
 * Dialog picks and outside callers share setValue, which stores and redraws without a signal;
 * buttonClicked emits afterwards.
 */
#include "QtFontEditWidget.h"

#include <QFontDialog>
#include <QToolButton>

#include "QtPropertyBrowserUtils.h"

QtFontEditWidget::QtFontEditWidget(QWidget* parent) : QtButtonEditWidget(parent)
{
    connect(m_button, &QToolButton::clicked, this, &QtFontEditWidget::buttonClicked);
    // Needed here because setValue returns early for a font equal to the initial one and would
    // leave the editor blank.
    showFont();
}

void QtFontEditWidget::setValue(const QFont& font)
{
    if (font == m_font)
    {
        return;
    }
    m_font = font;
    showFont();
}

void QtFontEditWidget::showFont()
{
    showValue(QtPropertyBrowserUtils::fontValuePixmap(m_font), QtPropertyBrowserUtils::fontValueText(m_font));
}

void QtFontEditWidget::buttonClicked()
{
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, m_font, this, tr("Select Font"));
    if (!ok || chosen == m_font)
    {
        return;
    }
    // Each setter also marks its attribute as explicitly set in QFont, so attributes that already
    // agree are left untouched.
    QFont font = m_font;
    if (chosen.family() != font.family())
    {
        font.setFamily(chosen.family());
    }
    if (chosen.pointSize() != font.pointSize())
    {
        font.setPointSize(chosen.pointSize());
    }
    // a weight above 57 counts as bold and becomes 75; any other as 50
    if (chosen.bold() != font.bold())
    {
        font.setBold(chosen.bold());
    }
    if (chosen.italic() != font.italic())
    {
        font.setItalic(chosen.italic());
    }
    if (chosen.underline() != font.underline())
    {
        font.setUnderline(chosen.underline());
    }
    if (chosen.strikeOut() != font.strikeOut())
    {
        font.setStrikeOut(chosen.strikeOut());
    }
    setValue(font);
    emit valueChanged(m_font);
}
