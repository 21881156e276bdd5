#include "QtPointFPropertyManager.h"

#include "QtGeometryPropertyManagerPrivate.h"

class QtPointFPropertyManagerPrivate
    : public QtPointManagerPrivate<QtPointFPropertyManager, QtDoublePropertyManager, QPointF>
{
};

QtPointFPropertyManager::QtPointFPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtPointFPropertyManagerPrivate>())
{
    d_ptr->init(this);
}

QtPointFPropertyManager::~QtPointFPropertyManager() { clear(); }

QtDoublePropertyManager* QtPointFPropertyManager::subDoublePropertyManager() const { return d_ptr->m_subManager; }

QPointF QtPointFPropertyManager::value(const QtProperty* property) const
{
    return d_ptr->field(&QtPointFPropertyManagerPrivate::Data::val, property);
}

int QtPointFPropertyManager::decimals(const QtProperty* property) const
{
    return d_ptr->field(&QtPointFPropertyManagerPrivate::Data::decimals, property);
}

QString QtPointFPropertyManager::valueText(const QtProperty* property) const { return d_ptr->valueText(property); }
void QtPointFPropertyManager::setValue(QtProperty* property, const QPointF& value) { d_ptr->setValue(property, value); }
void QtPointFPropertyManager::setDecimals(QtProperty* property, int precision) { d_ptr->setDecimals(property, precision); }
void QtPointFPropertyManager::initializeProperty(QtProperty* property) { d_ptr->initialize(property); }
void QtPointFPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }

void QtPointFPropertyManager::slotDoubleChanged(QtProperty* property, double value) { d_ptr->subValueChanged(property, value); }
void QtPointFPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
