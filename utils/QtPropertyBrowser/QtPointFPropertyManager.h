#ifndef QTPOINTFPROPERTYMANAGER_H
#define QTPOINTFPROPERTYMANAGER_H

#include <memory>

#include <QPointF>

#include "QtAbstractPropertyManager.h"

class QtDoublePropertyManager;
class QtPointFPropertyManagerPrivate;

/*! \brief Holds floating-point point properties, each shown with an "X" and a "Y" sub-property
 *  of an inner double manager, all with the point's number of decimals (0 to 13).
 */
class QtPointFPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtPointFPropertyManager(QObject* parent = nullptr);
    ~QtPointFPropertyManager() override;

    //! The manager of the coordinate sub-properties, for binding editor factories to them.
    QtDoublePropertyManager* subDoublePropertyManager() const;

    QPointF value(const QtProperty* property) const;
    int decimals(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QPointF& value);
    void decimalsChanged(QtProperty* property, int precision);

public slots:
    void setValue(QtProperty* property, const QPointF& value);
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
    std::unique_ptr<QtPointFPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtPointFPropertyManager)
};

#endif // QTPOINTFPROPERTYMANAGER_H
