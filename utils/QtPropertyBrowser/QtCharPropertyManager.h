#ifndef QTCHARPROPERTYMANAGER_H
#define QTCHARPROPERTYMANAGER_H

#include <memory>

#include <QChar>

#include "QtAbstractPropertyManager.h"

class QtCharPropertyManagerPrivate;

/*! \brief Holds one-character properties; the null character stands for none and shows no text.
 */
class QtCharPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtCharPropertyManager(QObject* parent = nullptr);
    ~QtCharPropertyManager() override;

    QChar value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QChar& value);

public slots:
    void setValue(QtProperty* property, const QChar& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtCharPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtCharPropertyManager)
};

#endif // QTCHARPROPERTYMANAGER_H
