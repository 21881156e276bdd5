/*
 * Holds QSize properties and their ranges through the size template shared with
 * QtSizeFPropertyManager, using an integer manager for width and height and leaving out decimals.
 * The public methods add no logic of their own: getters select a member of the Data record, and
 * setters pass their arguments on. The slots feed changes and deletions of sub-properties into
 * that same private object.
 */
#include "QtSizePropertyManager.h"

#include "QtGeometryPropertyManagerPrivate.h"

// Has to be defined before the constructor and destructor below, because creating and deleting it
// through unique_ptr needs the complete type.
class QtSizePropertyManagerPrivate : public QtSizeManagerPrivate<QtSizePropertyManager, QtIntPropertyManager, QSize>
{
};

QtSizePropertyManager::QtSizePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtSizePropertyManagerPrivate>())
{
    d_ptr->init(this);
}

// Empties the manager while its private data and this class's overrides are still in place.
QtSizePropertyManager::~QtSizePropertyManager() { clear(); }

QtIntPropertyManager* QtSizePropertyManager::subIntPropertyManager() const { return d_ptr->m_subManager; }

QSize QtSizePropertyManager::value(const QtProperty* property) const
{
    return d_ptr->field(&QtSizePropertyManagerPrivate::Data::val, property);
}

QSize QtSizePropertyManager::minimum(const QtProperty* property) const
{
    return d_ptr->field(&QtSizePropertyManagerPrivate::Data::minVal, property);
}

QSize QtSizePropertyManager::maximum(const QtProperty* property) const
{
    return d_ptr->field(&QtSizePropertyManagerPrivate::Data::maxVal, property);
}

QString QtSizePropertyManager::valueText(const QtProperty* property) const { return d_ptr->valueText(property); }
void QtSizePropertyManager::setValue(QtProperty* property, const QSize& value) { d_ptr->setValue(property, value); }

// Passes one border only; use setRange() to hand over both at once.
void QtSizePropertyManager::setMinimum(QtProperty* property, const QSize& minimum)
{
    d_ptr->setBorder(property, QtBorder::Minimum, minimum);
}

void QtSizePropertyManager::setMaximum(QtProperty* property, const QSize& maximum)
{
    d_ptr->setBorder(property, QtBorder::Maximum, maximum);
}

void QtSizePropertyManager::setRange(QtProperty* property, const QSize& minimum, const QSize& maximum)
{
    d_ptr->setRange(property, minimum, maximum);
}

void QtSizePropertyManager::initializeProperty(QtProperty* property) { d_ptr->initialize(property); }
void QtSizePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }

// The sender is a width or height sub-property, and the template works out the size it belongs to.
void QtSizePropertyManager::slotIntChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtSizePropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
