#ifndef QTSIZEFPROPERTYMANAGER_H
#define QTSIZEFPROPERTYMANAGER_H

#include <memory>

#include <QSizeF>

#include "QtAbstractPropertyManager.h"

class QtDoublePropertyManager;
class QtSizeFPropertyManagerPrivate;

/*! \brief Holds floating-point size properties bounded into a range (0 x 0 to 2147483647 x
 *  2147483647 for a new property), width and height each on its own, shown with a "Width" and a
 *  "Height" sub-property of an inner double manager, all with the size's number of decimals.
 */
class QtSizeFPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtSizeFPropertyManager(QObject* parent = nullptr);
    ~QtSizeFPropertyManager() override;

    //! The manager of the extent sub-properties, for binding editor factories to them.
    QtDoublePropertyManager* subDoublePropertyManager() const;

    QSizeF value(const QtProperty* property) const;
    QSizeF minimum(const QtProperty* property) const;
    QSizeF maximum(const QtProperty* property) const;
    int decimals(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QSizeF& value);
    void rangeChanged(QtProperty* property, const QSizeF& minimum, const QSizeF& maximum);
    void decimalsChanged(QtProperty* property, int precision);

public slots:
    void setValue(QtProperty* property, const QSizeF& value);
    void setMinimum(QtProperty* property, const QSizeF& minimum);
    void setMaximum(QtProperty* property, const QSizeF& maximum);
    void setRange(QtProperty* property, const QSizeF& minimum, const QSizeF& maximum);
    void setDecimals(QtProperty* property, int precision);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! An edit of a coordinate sub-property moves or resizes its property.
    void slotDoubleChanged(QtProperty* property, double value);
    //! A sub-property deleted from outside is forgotten; its property works on without it.
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtSizeFPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtSizeFPropertyManager)
};

#endif // QTSIZEFPROPERTYMANAGER_H
