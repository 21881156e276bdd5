/*
 * Numbers the standard cursor shapes from 0 in the order the constructor lists them, and
 * translates between shape, number, name and icon. The number is the position in the name list, so
 * that list can fill a drop-down whose index is the value. The lookups go from cursor to number
 * first and use the number for the name or icon. A shape without entry travels as -1 and ends as
 * an empty name, a null icon or, turned back into a cursor, the arrow.
 */
#include "QtCursorDatabase.h"

#include <QCoreApplication>

namespace
{
QIcon cursorIcon(const char* fileName)
{
    return QIcon(QStringLiteral(":/quillmere/qtpropertybrowser/images/") + QLatin1String(fileName));
}

// Translated once, when the table is built; a translator installed later does not change the
// names.
QString cursorName(const char* name) { return QCoreApplication::translate("QtCursorDatabase", name); }
} // namespace

QtCursorDatabase::QtCursorDatabase()
{
    // the two diagonal shapes and the hands are listed out of shape order
    appendCursor(Qt::ArrowCursor, cursorName("Arrow"), cursorIcon("cursor-arrow.png"));
    appendCursor(Qt::UpArrowCursor, cursorName("Up Arrow"), cursorIcon("cursor-uparrow.png"));
    appendCursor(Qt::CrossCursor, cursorName("Cross"), cursorIcon("cursor-cross.png"));
    appendCursor(Qt::WaitCursor, cursorName("Wait"), cursorIcon("cursor-wait.png"));
    appendCursor(Qt::IBeamCursor, cursorName("IBeam"), cursorIcon("cursor-ibeam.png"));
    appendCursor(Qt::SizeVerCursor, cursorName("Size Vertical"), cursorIcon("cursor-sizev.png"));
    appendCursor(Qt::SizeHorCursor, cursorName("Size Horizontal"), cursorIcon("cursor-sizeh.png"));
    // From here the value can differ from Qt's shape number: this shape has value 7 but is number
    // 8 in Qt::CursorShape, so the two must not be interchanged.
    appendCursor(Qt::SizeFDiagCursor, cursorName("Size Backslash"), cursorIcon("cursor-sizef.png"));
    appendCursor(Qt::SizeBDiagCursor, cursorName("Size Slash"), cursorIcon("cursor-sizeb.png"));
    appendCursor(Qt::SizeAllCursor, cursorName("Size All"), cursorIcon("cursor-sizeall.png"));
    appendCursor(Qt::BlankCursor, cursorName("Blank"), QIcon());
    appendCursor(Qt::SplitVCursor, cursorName("Split Vertical"), cursorIcon("cursor-vsplit.png"));
    appendCursor(Qt::SplitHCursor, cursorName("Split Horizontal"), cursorIcon("cursor-hsplit.png"));
    appendCursor(Qt::PointingHandCursor, cursorName("Pointing Hand"), cursorIcon("cursor-hand.png"));
    appendCursor(Qt::ForbiddenCursor, cursorName("Forbidden"), cursorIcon("cursor-forbidden.png"));
    appendCursor(Qt::OpenHandCursor, cursorName("Open Hand"), cursorIcon("cursor-openhand.png"));
    appendCursor(Qt::ClosedHandCursor, cursorName("Closed Hand"), cursorIcon("cursor-closedhand.png"));
    appendCursor(Qt::WhatsThisCursor, cursorName("What's This"), cursorIcon("cursor-whatsthis.png"));
    appendCursor(Qt::BusyCursor, cursorName("Busy"), cursorIcon("cursor-busy.png"));
}

// A shape listed twice keeps its first entry.
void QtCursorDatabase::appendCursor(Qt::CursorShape shape, const QString& name, const QIcon& icon)
{
    if (m_cursorShapeToValue.contains(shape))
    {
        return;
    }
    // Taken before the name is appended, so it is the index the name is about to get: 0 for the
    // first entry, 1 for the second. All four containers must grow together to keep this true.
    const int value = m_cursorNames.count();
    m_cursorNames.append(name);
    m_cursorIcons.insert(value, icon);
    m_valueToCursorShape.insert(value, shape);
    m_cursorShapeToValue.insert(shape, value);
}

int QtCursorDatabase::cursorToValue(const QCursor& cursor) const
{
    return m_cursorShapeToValue.value(cursor.shape(), -1);
}

QString QtCursorDatabase::cursorToShapeName(const QCursor& cursor) const
{
    // For -1 the list's value() returns an empty string instead of failing.
    return m_cursorNames.value(cursorToValue(cursor));
}

QIcon QtCursorDatabase::cursorToShapeIcon(const QCursor& cursor) const
{
    return m_cursorIcons.value(cursorToValue(cursor));
}

QCursor QtCursorDatabase::valueToCursor(int value) const
{
    return QCursor(m_valueToCursorShape.value(value, Qt::ArrowCursor));
}
