#ifndef QTLOCALEPROPERTYMANAGER_H
#define QTLOCALEPROPERTYMANAGER_H

#include <memory>

#include <QLocale>

#include "QtAbstractPropertyManager.h"

class QtEnumPropertyManager;
class QtLocalePropertyManagerPrivate;

/*! \brief Holds locale properties (the default locale for a new one), each shown with a
 *  "Language" and a "Country" list of an inner enumeration manager.
 *
 *  Choosing another language keeps the country when the language has it and takes the
 *  language's default country otherwise; the country list follows the language.
 */
class QtLocalePropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtLocalePropertyManager(QObject* parent = nullptr);
    ~QtLocalePropertyManager() override;

    //! The manager of the two list sub-properties, for binding editor factories to them.
    QtEnumPropertyManager* subEnumPropertyManager() const;

    QLocale value(const QtProperty* property) const;

    //! "language, country" in Qt's names.
    QString valueText(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QLocale& value);

public slots:
    void setValue(QtProperty* property, const QLocale& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! A language or country chosen makes the new locale.
    void slotEnumChanged(QtProperty* property, int value);
    void slotPropertyDestroyed(QtProperty* property);

private:
    std::unique_ptr<QtLocalePropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtLocalePropertyManager)
};

#endif // QTLOCALEPROPERTYMANAGER_H
