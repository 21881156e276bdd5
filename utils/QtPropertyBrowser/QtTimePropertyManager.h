#ifndef QTTIMEPROPERTYMANAGER_H
#define QTTIMEPROPERTYMANAGER_H

#include <memory>

#include <QTime>

#include "QtAbstractPropertyManager.h"

class QtTimePropertyManagerPrivate;

/*! \brief Holds time-of-day properties, shown in the default locale's short time format of the manager's creation.
 */
class QtTimePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtTimePropertyManager(QObject* parent = nullptr);
    ~QtTimePropertyManager() override;

    QTime value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QTime& value);

public slots:
    void setValue(QtProperty* property, const QTime& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtTimePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtTimePropertyManager)
};

#endif // QTTIMEPROPERTYMANAGER_H
