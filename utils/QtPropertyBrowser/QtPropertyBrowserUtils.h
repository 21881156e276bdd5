#ifndef QTPROPERTYBROWSERUTILS_H
#define QTPROPERTYBROWSERUTILS_H

#include <QBrush>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>

class QLayout;
class QWidget;

/*! \brief Turns a colour, a font or a brush into the short text and the 16 x 16 image that a
 *  property row shows.
 */
class QtPropertyBrowserUtils
{
public:
    //! "[red, green, blue] (alpha)", each 0 to 255.
    static QString colorValueText(const QColor& color);
    //! "[family, point size]"; a font sized in pixels shows -1.
    static QString fontValueText(const QFont& font);
    //! The brush over the whole image; a translucent colour shows as a translucent frame around
    //! an opaque centre.
    static QPixmap brushValuePixmap(const QBrush& brush);
    static QIcon brushValueIcon(const QBrush& brush);
    //! A capital A in the font, centred.
    static QPixmap fontValuePixmap(const QFont& font);
    static QIcon fontValueIcon(const QFont& font);
};

//! Leaves 4 pixels on the leading side of an in-place editor's layout, where the tree
//! browser's cell begins.
void setupTreeViewEditorMargin(QLayout* layout);

//! Draws the style's plain-widget primitive over \a widget, so that style sheets apply to the
//! small editors; their children draw the rest.
void paintEditorBackground(QWidget* widget);

#endif // QTPROPERTYBROWSERUTILS_H
