#ifndef QTFONTEDITWIDGET_H
#define QTFONTEDITWIDGET_H

#include <QFont>

#include "QtButtonEditWidget.h"

/*! \brief The in-place editor of font properties: a letter in the font, the font's text and a
 *  "..." button that opens the font dialog.
 *
 *  From a chosen font only the family, point size, boldness, italics, underline and strike-out
 *  are taken over; every other attribute of the current font stays.
 */
class QtFontEditWidget : public QtButtonEditWidget
{
    Q_OBJECT
public:
    explicit QtFontEditWidget(QWidget* parent = nullptr);

public slots:
    //! Shows \a font; emits nothing.
    void setValue(const QFont& font);

signals:
    void valueChanged(const QFont& font);

private slots:
    void buttonClicked();

private:
    void showFont();

    QFont m_font;
};

#endif // QTFONTEDITWIDGET_H
