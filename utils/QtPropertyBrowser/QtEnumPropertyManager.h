#ifndef QTENUMPROPERTYMANAGER_H
#define QTENUMPROPERTYMANAGER_H

#include <memory>

#include <QMap>

#include "QtAbstractPropertyManager.h"

class QtEnumPropertyManagerPrivate;

/*! \brief Holds enumeration properties: an index into a list of names (-1 for none), with an
 *  icon per index.
 */
class QtEnumPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtEnumPropertyManager(QObject* parent = nullptr);
    ~QtEnumPropertyManager() override;

    int value(const QtProperty* property) const;
    QStringList enumNames(const QtProperty* property) const;
    QMap<int, QIcon> enumIcons(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, int value);
    void enumNamesChanged(QtProperty* property, const QStringList& names);
    void enumIconsChanged(QtProperty* property, const QMap<int, QIcon>& icons);

public slots:
    //! Accepts an index into the names; with no names only a negative index, stored as -1.
    void setValue(QtProperty* property, int value);
    //! New names reset the index to 0, or to -1 when there are none.
    void setEnumNames(QtProperty* property, const QStringList& names);
    void setEnumIcons(QtProperty* property, const QMap<int, QIcon>& icons);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtEnumPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtEnumPropertyManager)
};

#endif // QTENUMPROPERTYMANAGER_H
