#ifndef QTINTEGERPROPERTYMANAGERBASE_H
#define QTINTEGERPROPERTYMANAGERBASE_H

#include <memory>

#include "QtAbstractPropertyManager.h"

class QtIntegerPropertyManagerBasePrivate;

/*! \brief Holds bounded integer values with a single step; the common part of the integer and
 *  the unsigned-integer managers, which differ only in the range a new property gets.
 *
 *  The two managers are distinct classes, so that a cast or a search by class tells them
 *  apart; both keep and pass their values as signed 32-bit integers.
 */
class QtIntegerPropertyManagerBase : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    ~QtIntegerPropertyManagerBase() override;

    int value(const QtProperty* property) const;
    int minimum(const QtProperty* property) const;
    int maximum(const QtProperty* property) const;
    int singleStep(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, int value);
    void rangeChanged(QtProperty* property, int minimum, int maximum);
    void singleStepChanged(QtProperty* property, int step);

public slots:
    void setValue(QtProperty* property, int value);
    void setMinimum(QtProperty* property, int minimum);
    void setMaximum(QtProperty* property, int maximum);
    void setRange(QtProperty* property, int minimum, int maximum);
    void setSingleStep(QtProperty* property, int step);

protected:
    //! A new property gets the value 0 and the range \a initialMinimum to \a initialMaximum.
    QtIntegerPropertyManagerBase(int initialMinimum, int initialMaximum, QObject* parent);

    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtIntegerPropertyManagerBasePrivate> d_ptr;
};

#endif // QTINTEGERPROPERTYMANAGERBASE_H
