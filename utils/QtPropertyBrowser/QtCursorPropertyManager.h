#ifndef QTCURSORPROPERTYMANAGER_H
#define QTCURSORPROPERTYMANAGER_H

#include <memory>

#include <QCursor>

#include "QtAbstractPropertyManager.h"

class QtCursorPropertyManagerPrivate;

/*! \brief Holds mouse cursor properties, shown with the name and icon of their shape.
 *
 *  Two cursors of one standard shape are the same value; a bitmap cursor always counts as a
 *  new one.
 */
class QtCursorPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtCursorPropertyManager(QObject* parent = nullptr);
    ~QtCursorPropertyManager() override;

    QCursor value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QCursor& value);

public slots:
    void setValue(QtProperty* property, const QCursor& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtCursorPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtCursorPropertyManager)
};

#endif // QTCURSORPROPERTYMANAGER_H
