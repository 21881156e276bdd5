#ifndef QTRECTPROPERTYMANAGER_H
#define QTRECTPROPERTYMANAGER_H

#include <memory>

#include <QRect>

#include "QtAbstractPropertyManager.h"

class QtIntPropertyManager;
class QtRectPropertyManagerPrivate;

/*! \brief Holds integer rectangle properties, each shown with "X", "Y", "Width" and "Height"
 *  sub-properties of an inner integer manager and kept inside an optional constraint.
 *
 *  A null constraint means none. A value that reaches beyond a constraint is clipped to it,
 *  and one that lies wholly outside it is dropped.
 */
class QtRectPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtRectPropertyManager(QObject* parent = nullptr);
    ~QtRectPropertyManager() override;

    //! The manager of the position and extent sub-properties, for binding editor factories.
    QtIntPropertyManager* subIntPropertyManager() const;

    QRect value(const QtProperty* property) const;
    QRect constraint(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QRect& value);
    void constraintChanged(QtProperty* property, const QRect& constraint);

public slots:
    void setValue(QtProperty* property, const QRect& value);
    void setConstraint(QtProperty* property, const QRect& constraint);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! An edit of a coordinate sub-property moves or resizes its property.
    void slotIntChanged(QtProperty* property, int value);
    //! A sub-property deleted from outside is forgotten; its property works on without it.
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtRectPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtRectPropertyManager)
};

#endif // QTRECTPROPERTYMANAGER_H
