/*
 * Stores one cursor per property and takes its text and icon from the cursor table by shape. A new
 * value is stored before the two signals go out, so a receiver that asks for the value gets the
 * new one.
 */
#include "QtCursorPropertyManager.h"

#include "QtCursorDatabase.h"
#include "QtPropertyManagerSupport.h"

namespace
{
// Built at first use rather than at program start, since its icons and cursors need a running GUI
// application.
Q_GLOBAL_STATIC(QtCursorDatabase, cursorDatabase)
} // namespace

class QtCursorPropertyManagerPrivate : public QtValueMapPrivate<QtCursorPropertyManager, QCursor>
{
};

QtCursorPropertyManager::QtCursorPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtCursorPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtCursorPropertyManager::~QtCursorPropertyManager() { clear(); }

// A property that is not held gives a default cursor, the arrow, just as a new property does.
QCursor QtCursorPropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtCursorPropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : cursorDatabase()->cursorToShapeName(it.value());
}

QIcon QtCursorPropertyManager::valueIcon(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QIcon() : cursorDatabase()->cursorToShapeIcon(it.value());
}

void QtCursorPropertyManager::setValue(QtProperty* property, const QCursor& value)
{
    const auto it = d_ptr->m_values.find(property);
    // Equal shapes mean equal cursors except for bitmaps, which share one shape whatever their
    // picture. Arrow on arrow is dropped, while one bitmap after another is stored and announced
    // even if both look the same.
    if (it == d_ptr->m_values.end()
        || (it.value().shape() == value.shape() && value.shape() != Qt::BitmapCursor))
    {
        return;
    }
    it.value() = value;
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtCursorPropertyManager::initializeProperty(QtProperty* property) { d_ptr->m_values[property] = QCursor(); }
void QtCursorPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
