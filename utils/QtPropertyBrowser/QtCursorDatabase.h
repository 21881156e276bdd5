#ifndef QTCURSORDATABASE_H
#define QTCURSORDATABASE_H

#include <QCursor>
#include <QIcon>
#include <QMap>
#include <QStringList>

/*! \brief The fixed table of mouse cursor shapes a cursor property can take, each with a
 *  display name, an icon and its index in the table (the value).
 *
 *  The table is built once and read-only afterwards; drag and bitmap cursors have no entry.
 */
class QtCursorDatabase
{
public:
    QtCursorDatabase();

    QStringList cursorShapeNames() const { return m_cursorNames; }
    QMap<int, QIcon> cursorShapeIcons() const { return m_cursorIcons; }
    //! The value of the cursor's shape, or -1 for a shape without entry.
    int cursorToValue(const QCursor& cursor) const;
    QString cursorToShapeName(const QCursor& cursor) const;
    QIcon cursorToShapeIcon(const QCursor& cursor) const;
    //! A cursor of the value's shape; the arrow for a value without entry.
    QCursor valueToCursor(int value) const;

private:
    void appendCursor(Qt::CursorShape shape, const QString& name, const QIcon& icon);

    QStringList m_cursorNames;
    QMap<int, QIcon> m_cursorIcons;
    QMap<int, Qt::CursorShape> m_valueToCursorShape;
    QMap<Qt::CursorShape, int> m_cursorShapeToValue;
};

#endif // QTCURSORDATABASE_H
