/*
 * Forwards the work of a manager of QRectF properties to a private object built from the shared
 * rectangle template, with a double manager beneath it for the coordinates. Reads name the wanted
 * member of the template's Data record and let field() fetch it, while the setters and the two
 * slots call the template function for their task.
 */
#include "QtRectFPropertyManager.h"

#include "QtGeometryPropertyManagerPrivate.h"

// Gives the class that the header only forward-declares a body, so the header needs neither the
// template nor its arguments.
class QtRectFPropertyManagerPrivate : public QtRectManagerPrivate<QtRectFPropertyManager, QtDoublePropertyManager, QRectF>
{
};

QtRectFPropertyManager::QtRectFPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtRectFPropertyManagerPrivate>())
{
    d_ptr->init(this);
}

// clear() has to run here: d_ptr, which uninitializeProperty() relies on, is already gone when the
// base destructor starts.
QtRectFPropertyManager::~QtRectFPropertyManager() { clear(); }

QtDoublePropertyManager* QtRectFPropertyManager::subDoublePropertyManager() const { return d_ptr->m_subManager; }

QRectF QtRectFPropertyManager::value(const QtProperty* property) const
{
    return d_ptr->field(&QtRectFPropertyManagerPrivate::Data::val, property);
}

QRectF QtRectFPropertyManager::constraint(const QtProperty* property) const
{
    return d_ptr->field(&QtRectFPropertyManagerPrivate::Data::constraint, property);
}

int QtRectFPropertyManager::decimals(const QtProperty* property) const
{
    return d_ptr->field(&QtRectFPropertyManagerPrivate::Data::decimals, property);
}

QString QtRectFPropertyManager::valueText(const QtProperty* property) const { return d_ptr->valueText(property); }
void QtRectFPropertyManager::setValue(QtProperty* property, const QRectF& value) { d_ptr->setValue(property, value); }

void QtRectFPropertyManager::setConstraint(QtProperty* property, const QRectF& constraint)
{
    d_ptr->setConstraint(property, constraint);
}

void QtRectFPropertyManager::setDecimals(QtProperty* property, int precision) { d_ptr->setDecimals(property, precision); }
void QtRectFPropertyManager::initializeProperty(QtProperty* property) { d_ptr->initialize(property); }
void QtRectFPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }

void QtRectFPropertyManager::slotDoubleChanged(QtProperty* property, double value) { d_ptr->subValueChanged(property, value); }
void QtRectFPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
