#ifndef QTCOLORPROPERTYMANAGER_H
#define QTCOLORPROPERTYMANAGER_H

#include <memory>

#include <QColor>

#include "QtAbstractPropertyManager.h"

class QtIntPropertyManager;
class QtColorPropertyManagerPrivate;

/*! \brief Holds colour properties (the invalid colour for a new one), each shown with "Red",
 *  "Green", "Blue" and "Alpha" channels (0 to 255) of an inner integer manager; editing a
 *  channel of the invalid colour makes a valid one.
 */
class QtColorPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtColorPropertyManager(QObject* parent = nullptr);
    ~QtColorPropertyManager() override;

    //! The manager of the channel sub-properties, for binding editor factories to them.
    QtIntPropertyManager* subIntPropertyManager() const;

    QColor value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QColor& value);

public slots:
    void setValue(QtProperty* property, const QColor& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! A channel edited; a channel of the invalid colour makes a valid one.
    void slotIntChanged(QtProperty* property, int value);
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtColorPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtColorPropertyManager)
};

#endif // QTCOLORPROPERTYMANAGER_H
