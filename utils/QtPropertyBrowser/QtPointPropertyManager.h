#ifndef QTPOINTPROPERTYMANAGER_H
#define QTPOINTPROPERTYMANAGER_H

#include <memory>

#include <QPoint>

#include "QtAbstractPropertyManager.h"

class QtIntPropertyManager;
class QtPointPropertyManagerPrivate;

/*! \brief Holds integer point properties, each shown with an "X" and a "Y" sub-property of an
 *  inner integer manager; editing either sub-property moves the point.
 */
class QtPointPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtPointPropertyManager(QObject* parent = nullptr);
    ~QtPointPropertyManager() override;

    //! The manager of the coordinate sub-properties, for binding editor factories to them.
    QtIntPropertyManager* subIntPropertyManager() const;

    QPoint value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QPoint& value);

public slots:
    void setValue(QtProperty* property, const QPoint& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! An edit of a coordinate sub-property moves or resizes its property.
    void slotIntChanged(QtProperty* property, int value);
    //! A sub-property deleted from outside is forgotten; its property works on without it.
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtPointPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtPointPropertyManager)
};

#endif // QTPOINTPROPERTYMANAGER_H
