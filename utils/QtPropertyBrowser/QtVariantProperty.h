#ifndef QTVARIANTPROPERTY_H
#define QTVARIANTPROPERTY_H

#include <QVariant>

#include "QtProperty.h"

class QtVariantPropertyManager;

/*! \brief A property of a variant manager: its value and its attributes travel as variants,
 *  and every access goes through the manager.
 */
class QtVariantProperty : public QtProperty
{
public:
    ~QtVariantProperty() override;

    QVariant value() const;
    QVariant attributeValue(const QString& attribute) const;
    int valueType() const;
    int propertyType() const;

    //! True when the base data, the values and the value types are equal; a property that is no
    //! variant property has no value to compare, so it is never equal.
    bool compare(QtProperty* other) const override;

    void setValue(const QVariant& value);
    void setAttribute(const QString& attribute, const QVariant& value);

protected:
    explicit QtVariantProperty(QtVariantPropertyManager* manager);

private:
    friend class QtVariantPropertyManager;
    QtVariantPropertyManager* const m_manager;

    Q_DISABLE_COPY(QtVariantProperty)
};

#endif // QTVARIANTPROPERTY_H
