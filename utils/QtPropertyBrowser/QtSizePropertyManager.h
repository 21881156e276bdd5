#ifndef QTSIZEPROPERTYMANAGER_H
#define QTSIZEPROPERTYMANAGER_H

#include <memory>

#include <QSize>

#include "QtAbstractPropertyManager.h"

class QtIntPropertyManager;
class QtSizePropertyManagerPrivate;

/*! \brief Holds integer size properties bounded into a range (0 x 0 to 2147483647 x 2147483647
 *  for a new property), width and height each on its own, shown with a "Width" and a "Height"
 *  sub-property of an inner integer manager.
 */
class QtSizePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtSizePropertyManager(QObject* parent = nullptr);
    ~QtSizePropertyManager() override;

    //! The manager of the extent sub-properties, for binding editor factories to them.
    QtIntPropertyManager* subIntPropertyManager() const;

    QSize value(const QtProperty* property) const;
    QSize minimum(const QtProperty* property) const;
    QSize maximum(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QSize& value);
    void rangeChanged(QtProperty* property, const QSize& minimum, const QSize& maximum);

public slots:
    void setValue(QtProperty* property, const QSize& value);
    void setMinimum(QtProperty* property, const QSize& minimum);
    void setMaximum(QtProperty* property, const QSize& maximum);
    void setRange(QtProperty* property, const QSize& minimum, const QSize& maximum);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! An edit of a coordinate sub-property moves or resizes its property.
    void slotIntChanged(QtProperty* property, int value);
    //! A sub-property deleted from outside is forgotten; its property works on without it.
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtSizePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtSizePropertyManager)
};

#endif // QTSIZEPROPERTYMANAGER_H
