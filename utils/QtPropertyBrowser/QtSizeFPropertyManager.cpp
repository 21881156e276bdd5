/*
 * Keeps QSizeF properties within a range by handing each request to a private object built from
 * the shared size template, with a double manager for width and height. Value, borders and
 * decimals sit together in the template's Data record, from which the getters pick one member
 * through field(). Edits of a sub-property come back through slotDoubleChanged() and enter the
 * same private object as the setters.
 */
#include "QtSizeFPropertyManager.h"

#include "QtGeometryPropertyManagerPrivate.h"

class QtSizeFPropertyManagerPrivate : public QtSizeManagerPrivate<QtSizeFPropertyManager, QtDoublePropertyManager, QSizeF>
{
};

QtSizeFPropertyManager::QtSizeFPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtSizeFPropertyManagerPrivate>())
{
    d_ptr->init(this);
}

// The properties are cleared while d_ptr still exists; member destruction follows this body.
QtSizeFPropertyManager::~QtSizeFPropertyManager() { clear(); }

QtDoublePropertyManager* QtSizeFPropertyManager::subDoublePropertyManager() const { return d_ptr->m_subManager; }

QSizeF QtSizeFPropertyManager::value(const QtProperty* property) const
{
    return d_ptr->field(&QtSizeFPropertyManagerPrivate::Data::val, property);
}

QSizeF QtSizeFPropertyManager::minimum(const QtProperty* property) const
{
    return d_ptr->field(&QtSizeFPropertyManagerPrivate::Data::minVal, property);
}

QSizeF QtSizeFPropertyManager::maximum(const QtProperty* property) const
{
    return d_ptr->field(&QtSizeFPropertyManagerPrivate::Data::maxVal, property);
}

int QtSizeFPropertyManager::decimals(const QtProperty* property) const
{
    return d_ptr->field(&QtSizeFPropertyManagerPrivate::Data::decimals, property);
}

QString QtSizeFPropertyManager::valueText(const QtProperty* property) const { return d_ptr->valueText(property); }
void QtSizeFPropertyManager::setValue(QtProperty* property, const QSizeF& value) { d_ptr->setValue(property, value); }

// Shares setBorder() with setMaximum(); the QtBorder argument alone tells which end of the range
// is meant.
void QtSizeFPropertyManager::setMinimum(QtProperty* property, const QSizeF& minimum)
{
    d_ptr->setBorder(property, QtBorder::Minimum, minimum);
}

void QtSizeFPropertyManager::setMaximum(QtProperty* property, const QSizeF& maximum)
{
    d_ptr->setBorder(property, QtBorder::Maximum, maximum);
}

// Hands over both borders in one call, so the template gets the pair together instead of one
// border after the other.
void QtSizeFPropertyManager::setRange(QtProperty* property, const QSizeF& minimum, const QSizeF& maximum)
{
    d_ptr->setRange(property, minimum, maximum);
}

void QtSizeFPropertyManager::setDecimals(QtProperty* property, int precision) { d_ptr->setDecimals(property, precision); }
void QtSizeFPropertyManager::initializeProperty(QtProperty* property) { d_ptr->initialize(property); }
void QtSizeFPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }

// Receives the width or height sub-property, not the size property itself.
void QtSizeFPropertyManager::slotDoubleChanged(QtProperty* property, double value) { d_ptr->subValueChanged(property, value); }
void QtSizeFPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
