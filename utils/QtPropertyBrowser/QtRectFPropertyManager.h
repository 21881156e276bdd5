#ifndef QTRECTFPROPERTYMANAGER_H
#define QTRECTFPROPERTYMANAGER_H

#include <memory>

#include <QRectF>

#include "QtAbstractPropertyManager.h"

class QtDoublePropertyManager;
class QtRectFPropertyManagerPrivate;

/*! \brief Holds floating-point rectangle properties, each shown with "X", "Y", "Width" and
 *  "Height" sub-properties of an inner double manager, all with the rectangle's number of
 *  decimals, and kept inside an optional constraint.
 *
 *  A null constraint means none. A value that reaches beyond a constraint is clipped to it,
 *  and one that lies wholly outside it is dropped.
 */
class QtRectFPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtRectFPropertyManager(QObject* parent = nullptr);
    ~QtRectFPropertyManager() override;

    //! The manager of the position and extent sub-properties, for binding editor factories.
    QtDoublePropertyManager* subDoublePropertyManager() const;

    QRectF value(const QtProperty* property) const;
    QRectF constraint(const QtProperty* property) const;
    int decimals(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QRectF& value);
    void constraintChanged(QtProperty* property, const QRectF& constraint);
    void decimalsChanged(QtProperty* property, int precision);

public slots:
    void setValue(QtProperty* property, const QRectF& value);
    void setConstraint(QtProperty* property, const QRectF& constraint);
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
    std::unique_ptr<QtRectFPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtRectFPropertyManager)
};

#endif // QTRECTFPROPERTYMANAGER_H
