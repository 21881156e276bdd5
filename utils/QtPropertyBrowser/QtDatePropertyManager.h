#ifndef QTDATEPROPERTYMANAGER_H
#define QTDATEPROPERTYMANAGER_H

#include <memory>

#include <QDate>

#include "QtAbstractPropertyManager.h"

class QtDatePropertyManagerPrivate;

/*! \brief Holds date properties bounded into a range (14 September 1752 to 31 December 7999 for
 *  a new property), shown in the default locale's short date format of the manager's creation.
 */
class QtDatePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtDatePropertyManager(QObject* parent = nullptr);
    ~QtDatePropertyManager() override;

    QDate value(const QtProperty* property) const;
    QDate minimum(const QtProperty* property) const;
    QDate maximum(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QDate& value);
    void rangeChanged(QtProperty* property, const QDate& minimum, const QDate& maximum);

public slots:
    void setValue(QtProperty* property, const QDate& value);
    void setMinimum(QtProperty* property, const QDate& minimum);
    void setMaximum(QtProperty* property, const QDate& maximum);
    void setRange(QtProperty* property, const QDate& minimum, const QDate& maximum);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtDatePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtDatePropertyManager)
};

#endif // QTDATEPROPERTYMANAGER_H
