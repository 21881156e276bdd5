#ifndef QTKEYSEQUENCEPROPERTYMANAGER_H
#define QTKEYSEQUENCEPROPERTYMANAGER_H

#include <memory>

#include <QKeySequence>

#include "QtAbstractPropertyManager.h"

class QtKeySequencePropertyManagerPrivate;

/*! \brief Holds key-sequence properties, shown in the platform's native text form.
 */
class QtKeySequencePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtKeySequencePropertyManager(QObject* parent = nullptr);
    ~QtKeySequencePropertyManager() override;

    QKeySequence value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QKeySequence& value);

public slots:
    void setValue(QtProperty* property, const QKeySequence& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtKeySequencePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtKeySequencePropertyManager)
};

#endif // QTKEYSEQUENCEPROPERTYMANAGER_H
