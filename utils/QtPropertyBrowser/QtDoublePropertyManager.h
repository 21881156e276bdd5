#ifndef QTDOUBLEPROPERTYMANAGER_H
#define QTDOUBLEPROPERTYMANAGER_H

#include <memory>

#include "QtAbstractPropertyManager.h"

class QtDoublePropertyManagerPrivate;

/*! \brief Holds floating-point properties: a value bounded into a range, a single step and the
 *  number of decimals (0 to 13) its text shows.
 *
 *  Values and borders compare exactly; the decimals change the text, never the stored value.
 */
class QtDoublePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtDoublePropertyManager(QObject* parent = nullptr);
    ~QtDoublePropertyManager() override;

    double value(const QtProperty* property) const;
    double minimum(const QtProperty* property) const;
    double maximum(const QtProperty* property) const;
    double singleStep(const QtProperty* property) const;
    int decimals(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, double value);
    void rangeChanged(QtProperty* property, double minimum, double maximum);
    void singleStepChanged(QtProperty* property, double step);
    void decimalsChanged(QtProperty* property, int precision);

public slots:
    void setValue(QtProperty* property, double value);
    void setMinimum(QtProperty* property, double minimum);
    void setMaximum(QtProperty* property, double maximum);
    void setRange(QtProperty* property, double minimum, double maximum);
    void setSingleStep(QtProperty* property, double step);
    void setDecimals(QtProperty* property, int precision);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtDoublePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtDoublePropertyManager)
};

#endif // QTDOUBLEPROPERTYMANAGER_H
