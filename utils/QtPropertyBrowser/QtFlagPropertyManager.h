#ifndef QTFLAGPROPERTYMANAGER_H
#define QTFLAGPROPERTYMANAGER_H

#include <memory>

#include <QStringList>

#include "QtAbstractPropertyManager.h"

class QtBoolPropertyManager;
class QtFlagPropertyManagerPrivate;

/*! \brief Holds flag properties: an integer whose bit i belongs to the i-th flag name, shown
 *  with one boolean sub-property per name.
 *
 *  With n names the values 0 to 2^n - 1 are accepted. The value is one signed 32-bit integer,
 *  so a property keeps at most 31 names. A new property has no names and the value -1; new
 *  names rebuild the sub-properties and reset the value to 0.
 */
class QtFlagPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtFlagPropertyManager(QObject* parent = nullptr);
    ~QtFlagPropertyManager() override;

    //! The manager of the flag sub-properties, for binding editor factories to them.
    QtBoolPropertyManager* subBoolPropertyManager() const;

    int value(const QtProperty* property) const;
    QStringList flagNames(const QtProperty* property) const;

    //! The names of the set flags joined by "|".
    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, int value);
    void flagNamesChanged(QtProperty* property, const QStringList& names);

public slots:
    void setValue(QtProperty* property, int value);
    void setFlagNames(QtProperty* property, const QStringList& names);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! A flag switched on or off sets or clears its bit of the value.
    void slotBoolChanged(QtProperty* property, bool value);
    //! A flag deleted from outside leaves a gap, so that the later flags keep their bits.
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtFlagPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtFlagPropertyManager)
};

#endif // QTFLAGPROPERTYMANAGER_H
