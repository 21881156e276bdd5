/*
 * Serves QRect properties through the same rectangle template as QtRectFPropertyManager, here with
 * an integer manager for the sub-properties and no decimals to look after. Setters and slots alike
 * end in the private object, which holds the values and constraints that the getters read.
 */
#include "QtRectPropertyManager.h"

#include "QtGeometryPropertyManagerPrivate.h"

class QtRectPropertyManagerPrivate : public QtRectManagerPrivate<QtRectPropertyManager, QtIntPropertyManager, QRect>
{
};

QtRectPropertyManager::QtRectPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtRectPropertyManagerPrivate>())
{
    // Runs in the body because it is handed this object, whose base part and d_ptr are complete by
    // then.
    d_ptr->init(this);
}

QtRectPropertyManager::~QtRectPropertyManager() { clear(); }

QtIntPropertyManager* QtRectPropertyManager::subIntPropertyManager() const { return d_ptr->m_subManager; }

QRect QtRectPropertyManager::value(const QtProperty* property) const
{
    return d_ptr->field(&QtRectPropertyManagerPrivate::Data::val, property);
}

QRect QtRectPropertyManager::constraint(const QtProperty* property) const
{
    return d_ptr->field(&QtRectPropertyManagerPrivate::Data::constraint, property);
}

QString QtRectPropertyManager::valueText(const QtProperty* property) const { return d_ptr->valueText(property); }
void QtRectPropertyManager::setValue(QtProperty* property, const QRect& value) { d_ptr->setValue(property, value); }

void QtRectPropertyManager::setConstraint(QtProperty* property, const QRect& constraint)
{
    d_ptr->setConstraint(property, constraint);
}

void QtRectPropertyManager::initializeProperty(QtProperty* property) { d_ptr->initialize(property); }
void QtRectPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }

// The property passed in is a coordinate sub-property, not the rectangle it belongs to.
void QtRectPropertyManager::slotIntChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtRectPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
