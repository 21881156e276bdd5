#include "QtPointPropertyManager.h"

#include "QtGeometryPropertyManagerPrivate.h"

class QtPointPropertyManagerPrivate : public QtPointManagerPrivate<QtPointPropertyManager, QtIntPropertyManager, QPoint>
{
};

QtPointPropertyManager::QtPointPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtPointPropertyManagerPrivate>())
{
    d_ptr->init(this);
}

QtPointPropertyManager::~QtPointPropertyManager() { clear(); }

QtIntPropertyManager* QtPointPropertyManager::subIntPropertyManager() const { return d_ptr->m_subManager; }

QPoint QtPointPropertyManager::value(const QtProperty* property) const
{
    return d_ptr->field(&QtPointPropertyManagerPrivate::Data::val, property);
}

QString QtPointPropertyManager::valueText(const QtProperty* property) const { return d_ptr->valueText(property); }
void QtPointPropertyManager::setValue(QtProperty* property, const QPoint& value) { d_ptr->setValue(property, value); }
void QtPointPropertyManager::initializeProperty(QtProperty* property) { d_ptr->initialize(property); }
void QtPointPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }

void QtPointPropertyManager::slotIntChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtPointPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }
