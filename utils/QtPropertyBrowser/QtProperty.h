#ifndef QTPROPERTY_H
#define QTPROPERTY_H

#include <memory>

#include <QIcon>
#include <QList>
#include <QString>

class QtAbstractPropertyManager;
class QtPropertyPrivate;

/*! \brief A named row of a property sheet: name, tips and flags, linked into a graph of
 *  sub-properties; its value lives in the manager that created it.
 *
 *  One property may sit under several parents, so one value can be shown in several places;
 *  the graph never holds a cycle. Parents do not own their sub-properties: every property
 *  belongs to its manager alone, and deleting a parent leaves its sub-properties alive.
 */
class QtProperty
{
public:
    virtual ~QtProperty();

    QList<QtProperty*> subProperties() const;
    QtAbstractPropertyManager* propertyManager() const;

    QString toolTip() const;
    QString statusTip() const;
    QString whatsThis() const;
    QString propertyName() const;
    QString propertyId() const;
    bool isEnabled() const;
    bool isModified() const;

    bool hasValue() const;
    QIcon valueIcon() const;
    QString valueText() const;

    //! True when \a other has the same id, name, tips and flags; values take no part.
    virtual bool compare(QtProperty* other) const;

    void setToolTip(const QString& text);
    void setStatusTip(const QString& text);
    void setWhatsThis(const QString& text);
    void setPropertyName(const QString& name);
    //! The id is the application's own key; it is never shown, so setting it notifies nobody.
    void setPropertyId(const QString& id);
    void setEnabled(bool enable);
    void setModified(bool modified);

    bool isSubProperty() const;
    void addSubProperty(QtProperty* property);
    void insertSubProperty(QtProperty* property, QtProperty* afterProperty);
    void removeSubProperty(QtProperty* property);

protected:
    explicit QtProperty(QtAbstractPropertyManager* manager);
    //! Makes the owning manager announce a change of this property's display data.
    void propertyChanged();

private:
    friend class QtAbstractPropertyManager;
    std::unique_ptr<QtPropertyPrivate> d_ptr;

    Q_DISABLE_COPY(QtProperty)
};

#endif // QTPROPERTY_H
