#ifndef QTSIZEPOLICYPROPERTYMANAGER_H
#define QTSIZEPOLICYPROPERTYMANAGER_H

#include <memory>

#include <QSizePolicy>

#include "QtAbstractPropertyManager.h"

class QtEnumPropertyManager;
class QtIntPropertyManager;
class QtSizePolicyPropertyManagerPrivate;

/*! \brief Holds size policy properties (both policies fixed, both stretches 0 for a new one),
 *  each shown with two policy lists of an inner enumeration manager and two stretch factors
 *  (0 to 255) of an inner integer manager.
 */
class QtSizePolicyPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtSizePolicyPropertyManager(QObject* parent = nullptr);
    ~QtSizePolicyPropertyManager() override;

    //! The managers of the stretch and of the policy sub-properties, for binding editor
    //! factories to them.
    QtIntPropertyManager* subIntPropertyManager() const;
    QtEnumPropertyManager* subEnumPropertyManager() const;

    QSizePolicy value(const QtProperty* property) const;

    //! "[horizontal policy, vertical policy, horizontal stretch, vertical stretch]"; a policy
    //! that is no key of Qt's enumeration reads "<Invalid>".
    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QSizePolicy& value);

public slots:
    void setValue(QtProperty* property, const QSizePolicy& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! A stretch edited, clamped into 0..255.
    void slotIntChanged(QtProperty* property, int value);
    //! A horizontal or vertical policy chosen.
    void slotEnumChanged(QtProperty* property, int value);
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtSizePolicyPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtSizePolicyPropertyManager)
};

#endif // QTSIZEPOLICYPROPERTYMANAGER_H
