#ifndef QTBOOLPROPERTYMANAGER_H
#define QTBOOLPROPERTYMANAGER_H

#include <memory>

#include "QtAbstractPropertyManager.h"

class QtBoolPropertyManagerPrivate;

/*! \brief Holds boolean properties, shown as "True" or "False" with a check-box image.
 */
class QtBoolPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtBoolPropertyManager(QObject* parent = nullptr);
    ~QtBoolPropertyManager() override;

    bool value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, bool value);

public slots:
    void setValue(QtProperty* property, bool value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtBoolPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtBoolPropertyManager)
};

#endif // QTBOOLPROPERTYMANAGER_H
