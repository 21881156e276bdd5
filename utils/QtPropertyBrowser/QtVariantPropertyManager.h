#ifndef QTVARIANTPROPERTYMANAGER_H
#define QTVARIANTPROPERTYMANAGER_H

#include <memory>

#include <QCursor>
#include <QDate>
#include <QDateTime>
#include <QFont>
#include <QIcon>
#include <QKeySequence>
#include <QLocale>
#include <QMap>
#include <QPoint>
#include <QRect>
#include <QRegExp>
#include <QSize>
#include <QSizePolicy>
#include <QTime>
#include <QVariant>

#include "QtAbstractPropertyManager.h"
#include "QtVariantProperty.h"

class QtVariantPropertyManagerPrivate;

/*! \brief Creates properties of every supported value type by type id and lets them be read,
 *  written and watched as variants with their attributes.
 *
 *  Each variant property stands for a property of the typed manager of its type (its wrapped
 *  property), which has the last word on the value. The sub-properties of a compound value
 *  (the coordinates of a point, one boolean per flag, ...) are mirrored as variant
 *  sub-properties, so that a browser shows variant properties only. Type ids are QVariant's,
 *  plus the pseudo ids of enumerations, flags and groups.
 */
class QtVariantPropertyManager : public QtAbstractPropertyManager
{
    Q_OBJECT
public:
    explicit QtVariantPropertyManager(QObject* parent = nullptr);
    ~QtVariantPropertyManager() override;

    //! A new property of \a propertyType, or null for a type that is not supported.
    virtual QtVariantProperty* addProperty(int propertyType, const QString& name = QString());

    //! The type id of \a property; 0 for a property of another manager.
    int propertyType(const QtProperty* property) const;
    int valueType(const QtProperty* property) const;
    QtVariantProperty* variantProperty(const QtProperty* property) const;
    //! The wrapped property that \a property stands for, or null.
    QtProperty* getProperty(const QtProperty* property) const;

    virtual bool isPropertyTypeSupported(int propertyType) const;
    //! The type id of the values of \a propertyType; 0 for an unsupported type or a group.
    virtual int valueType(int propertyType) const;
    //! The attribute names of \a propertyType in ascending order.
    virtual QStringList attributes(int propertyType) const;
    //! The type id of an attribute; 0 when the type has no such attribute.
    virtual int attributeType(int propertyType, const QString& attribute) const;

    virtual QVariant value(const QtProperty* property) const;
    virtual QVariant attributeValue(const QtProperty* property, const QString& attribute) const;

    static int enumTypeId();
    static int flagTypeId();
    static int groupTypeId();
    static int iconMapTypeId();

    //! A group has no value.
    bool hasValue(const QtProperty* property) const override;
    QIcon valueIcon(const QtProperty* property) const override;
    QString valueText(const QtProperty* property) const override;

public slots:
    //! Converts \a value to the property's value type and hands it to the typed manager; the
    //! change comes back as valueChanged. An invalid or unconvertible value is ignored.
    virtual void setValue(QtProperty* property, const QVariant& value);
    virtual void setAttribute(QtProperty* property, const QString& attribute, const QVariant& value);

signals:
    //! Always followed by propertyChanged for the same property.
    void valueChanged(QtProperty* property, const QVariant& value);
    void attributeChanged(QtProperty* property, const QString& attribute, const QVariant& value);
    /*! A request for the auxiliary editor of a string or string-list property. It carries the
     *  wrapped property, which bears the variant property's name and tool tip; the listeners
     *  of this manager's signal by the base class's signature hear this one. */
    void signalCallAuxEditor(QtProperty* property, const QStringList& value);

private slots:
    // the value of a typed manager's property, as the value of the variant property that stands for it
    void slotValueChanged(QtProperty* property, int value);
    void slotValueChanged(QtProperty* property, double value);
    void slotValueChanged(QtProperty* property, bool value);
    void slotValueChanged(QtProperty* property, const QString& value);
    void slotValueChanged(QtProperty* property, const QStringList& value);
    void slotValueChanged(QtProperty* property, const QDate& value);
    void slotValueChanged(QtProperty* property, const QTime& value);
    void slotValueChanged(QtProperty* property, const QDateTime& value);
    void slotValueChanged(QtProperty* property, const QKeySequence& value);
    void slotValueChanged(QtProperty* property, const QChar& value);
    void slotValueChanged(QtProperty* property, const QLocale& value);
    void slotValueChanged(QtProperty* property, const QPoint& value);
    void slotValueChanged(QtProperty* property, const QPointF& value);
    void slotValueChanged(QtProperty* property, const QSize& value);
    void slotValueChanged(QtProperty* property, const QSizeF& value);
    void slotValueChanged(QtProperty* property, const QRect& value);
    void slotValueChanged(QtProperty* property, const QRectF& value);
    void slotValueChanged(QtProperty* property, const QColor& value);
    void slotValueChanged(QtProperty* property, const QSizePolicy& value);
    void slotValueChanged(QtProperty* property, const QFont& value);
    void slotValueChanged(QtProperty* property, const QCursor& value);
    // its attributes, announced as attributeChanged
    void slotRangeChanged(QtProperty* property, int minimum, int maximum);
    void slotRangeChanged(QtProperty* property, double minimum, double maximum);
    void slotRangeChanged(QtProperty* property, const QDate& minimum, const QDate& maximum);
    void slotRangeChanged(QtProperty* property, const QSize& minimum, const QSize& maximum);
    void slotRangeChanged(QtProperty* property, const QSizeF& minimum, const QSizeF& maximum);
    void slotSingleStepChanged(QtProperty* property, int step);
    void slotSingleStepChanged(QtProperty* property, double step);
    void slotDecimalsChanged(QtProperty* property, int precision);
    void slotRegExpChanged(QtProperty* property, const QRegExp& regExp);
    void slotConstraintChanged(QtProperty* property, const QRect& constraint);
    void slotConstraintChanged(QtProperty* property, const QRectF& constraint);
    void slotEnumNamesChanged(QtProperty* property, const QStringList& names);
    void slotEnumIconsChanged(QtProperty* property, const QMap<int, QIcon>& icons);
    void slotFlagNamesChanged(QtProperty* property, const QStringList& names);
    // the sub-properties a compound manager links or unlinks after their property was made
    void slotPropertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void slotPropertyRemoved(QtProperty* property, QtProperty* parent);

protected:
    void initializeProperty(QtProperty* property) override;
    void uninitializeProperty(QtProperty* property) override;
    //! Only addProperty creates properties: the base's addProperty(name) gives null.
    QtProperty* createProperty() override;

private:
    friend class QtVariantPropertyManagerPrivate;
    std::unique_ptr<QtVariantPropertyManagerPrivate> d_ptr;

    Q_DISABLE_COPY(QtVariantPropertyManager)
};

//! The property of a typed manager that a variant property of any variant manager stands
//! for; null for other properties, and for a mirror sub-property that is not linked yet.
QtProperty* wrappedProperty(const QtProperty* property);

#endif // QTVARIANTPROPERTYMANAGER_H
