/*
 * Forwards reads and writes to the manager with the property itself as the key, so no value is
 * stored in the object.
 */
#include "QtVariantProperty.h"

#include "QtVariantPropertyManager.h"

QtVariantProperty::QtVariantProperty(QtVariantPropertyManager* manager) : QtProperty(manager), m_manager(manager) {}

QtVariantProperty::~QtVariantProperty() = default;

QVariant QtVariantProperty::value() const { return m_manager->value(this); }

QVariant QtVariantProperty::attributeValue(const QString& attribute) const
{
    return m_manager->attributeValue(this, attribute);
}

int QtVariantProperty::valueType() const { return m_manager->valueType(this); }
int QtVariantProperty::propertyType() const { return m_manager->propertyType(this); }

bool QtVariantProperty::compare(QtProperty* other) const
{
    // The cast also gives null for a null argument, so the comparison ends here before the base
    // class or the values are touched.
    const auto* variant = dynamic_cast<const QtVariantProperty*>(other);
    return variant != nullptr && QtProperty::compare(other) && value() == variant->value()
        && valueType() == variant->valueType();
}

// The manager drops a value it cannot convert without a report, so the old value stays.
void QtVariantProperty::setValue(const QVariant& value) { m_manager->setValue(this, value); }

void QtVariantProperty::setAttribute(const QString& attribute, const QVariant& value)
{
    m_manager->setAttribute(this, attribute, value);
}
