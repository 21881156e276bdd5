#ifndef QTDATETIMEPROPERTYMANAGER_H
#define QTDATETIMEPROPERTYMANAGER_H

#include <memory>

#include <QDateTime>

#include "QtAbstractPropertyManager.h"

class QtDateTimePropertyManagerPrivate;

/*! \brief Holds date-and-time properties, shown in the default locale's short date and time formats of the manager's creation.
 */
class QtDateTimePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtDateTimePropertyManager(QObject* parent = nullptr);
    ~QtDateTimePropertyManager() override;

    QDateTime value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QDateTime& value);

public slots:
    void setValue(QtProperty* property, const QDateTime& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtDateTimePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtDateTimePropertyManager)
};

#endif // QTDATETIMEPROPERTYMANAGER_H
