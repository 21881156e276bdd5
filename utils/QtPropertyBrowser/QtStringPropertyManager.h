#ifndef QTSTRINGPROPERTYMANAGER_H
#define QTSTRINGPROPERTYMANAGER_H

#include <memory>

#include <QRegExp>

#include "QtAbstractPropertyManager.h"

class QtStringPropertyManagerPrivate;

/*! \brief Holds text properties, each with a regular expression that a new text must match as
 *  a whole; a new property's expression matches every text.
 *
 *  An expression that is not valid lets every text through. Changing the expression does not
 *  test the stored text again. The expressions are Qt's QRegExp, the type that the variant
 *  manager's "regExp" attribute carries (variant type 27).
 */
class QtStringPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtStringPropertyManager(QObject* parent = nullptr);
    ~QtStringPropertyManager() override;

    QString value(const QtProperty* property) const;
    QRegExp regExp(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QString& value);
    void regExpChanged(QtProperty* property, const QRegExp& regExp);

public slots:
    void setValue(QtProperty* property, const QString& value);
    void setRegExp(QtProperty* property, const QRegExp& regExp);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private:
    std::unique_ptr<QtStringPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtStringPropertyManager)
};

#endif // QTSTRINGPROPERTYMANAGER_H
