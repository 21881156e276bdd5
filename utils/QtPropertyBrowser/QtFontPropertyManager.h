#ifndef QTFONTPROPERTYMANAGER_H
#define QTFONTPROPERTYMANAGER_H

#include <memory>

#include <QFont>

#include "QtAbstractPropertyManager.h"

class QtBoolPropertyManager;
class QtEnumPropertyManager;
class QtIntPropertyManager;
class QtFontPropertyManagerPrivate;

/*! \brief Holds font properties (the default font for a new one), each shown with a "Family"
 *  list, a "Point Size" and the switches "Bold", "Italic", "Underline", "Strikeout" and
 *  "Kerning", in inner enumeration, integer and boolean managers.
 *
 *  The family list is read from the font database once for the manager and again after the
 *  installed fonts change; any number of change notices within one pass of the event loop
 *  cause one refresh. A font that differs only in which attributes are set explicitly counts as
 *  another value.
 */
class QtFontPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtFontPropertyManager(QObject* parent = nullptr);
    ~QtFontPropertyManager() override;

    //! The managers of the sub-properties, for binding editor factories to them.
    QtIntPropertyManager* subIntPropertyManager() const;
    QtEnumPropertyManager* subEnumPropertyManager() const;
    QtBoolPropertyManager* subBoolPropertyManager() const;

    QFont value(const QtProperty* property) const;

    QString valueText(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;

signals:
    void valueChanged(QtProperty* property, const QFont& value);

public slots:
    void setValue(QtProperty* property, const QFont& value);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;

private slots:
    //! The point size edited.
    void slotIntChanged(QtProperty* property, int value);
    //! A family chosen.
    void slotEnumChanged(QtProperty* property, int value);
    //! Bold, italic, underline, strike-out or kerning switched.
    void slotBoolChanged(QtProperty* property, bool value);
    void slotPropertyDestroyed(QtProperty* property);
    //! The font database changed: the families are read again once the event loop is back.
    void slotFontDatabaseChanged();
    //! Reads the families again and keeps each font property's family where it is still there.
    void slotFontDatabaseDelayedChange();

private:
    std::unique_ptr<QtFontPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtFontPropertyManager)
};

#endif // QTFONTPROPERTYMANAGER_H
