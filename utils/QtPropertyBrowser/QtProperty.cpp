#include "QtProperty.h"

#include <QSet>

#include "QtAbstractPropertyManager.h"

class QtPropertyPrivate
{
public:
    explicit QtPropertyPrivate(QtAbstractPropertyManager* manager) : m_manager(manager) {}

    QtProperty* q_ptr = nullptr;
    QSet<QtProperty*> m_parentItems;
    QList<QtProperty*> m_subItems;
    QString m_toolTip;
    QString m_statusTip;
    QString m_whatsThis;
    QString m_name;
    QString m_id;
    bool m_enabled = true;
    bool m_modified = false;
    QtAbstractPropertyManager* const m_manager;
};

QtProperty::QtProperty(QtAbstractPropertyManager* manager) : d_ptr(std::make_unique<QtPropertyPrivate>(manager))
{
    d_ptr->q_ptr = this;
}

QtProperty::~QtProperty()
{
    // listeners see the removal while every link is still in place
    for (QtProperty* parent : qAsConst(d_ptr->m_parentItems))
    {
        emit parent->d_ptr->m_manager->propertyRemoved(this, parent);
    }
    d_ptr->m_manager->propertyBeingDestroyed(this);

    for (QtProperty* sub : qAsConst(d_ptr->m_subItems))
    {
        sub->d_ptr->m_parentItems.remove(this);
    }
    for (QtProperty* parent : qAsConst(d_ptr->m_parentItems))
    {
        parent->d_ptr->m_subItems.removeAll(this);
    }
}

QList<QtProperty*> QtProperty::subProperties() const { return d_ptr->m_subItems; }
QtAbstractPropertyManager* QtProperty::propertyManager() const { return d_ptr->m_manager; }
QString QtProperty::toolTip() const { return d_ptr->m_toolTip; }
QString QtProperty::statusTip() const { return d_ptr->m_statusTip; }
QString QtProperty::whatsThis() const { return d_ptr->m_whatsThis; }
QString QtProperty::propertyName() const { return d_ptr->m_name; }
QString QtProperty::propertyId() const { return d_ptr->m_id; }
bool QtProperty::isEnabled() const { return d_ptr->m_enabled; }
bool QtProperty::isModified() const { return d_ptr->m_modified; }
bool QtProperty::hasValue() const { return d_ptr->m_manager->hasValue(this); }
QIcon QtProperty::valueIcon() const { return d_ptr->m_manager->valueIcon(this); }
QString QtProperty::valueText() const { return d_ptr->m_manager->valueText(this); }
bool QtProperty::isSubProperty() const { return !d_ptr->m_parentItems.isEmpty(); }

bool QtProperty::compare(QtProperty* other) const
{
    return propertyId() == other->propertyId() && propertyName() == other->propertyName()
        && toolTip() == other->toolTip() && statusTip() == other->statusTip()
        && whatsThis() == other->whatsThis() && isEnabled() == other->isEnabled()
        && isModified() == other->isModified();
}

namespace
{
template <class T>
bool storeChanged(T& stored, const T& value)
{
    if (stored == value)
    {
        return false;
    }
    stored = value;
    return true;
}
} // namespace

void QtProperty::setToolTip(const QString& text)
{
    if (storeChanged(d_ptr->m_toolTip, text))
    {
        propertyChanged();
    }
}

void QtProperty::setStatusTip(const QString& text)
{
    if (storeChanged(d_ptr->m_statusTip, text))
    {
        propertyChanged();
    }
}

void QtProperty::setWhatsThis(const QString& text)
{
    if (storeChanged(d_ptr->m_whatsThis, text))
    {
        propertyChanged();
    }
}

void QtProperty::setPropertyName(const QString& name)
{
    if (storeChanged(d_ptr->m_name, name))
    {
        propertyChanged();
    }
}

void QtProperty::setPropertyId(const QString& id) { storeChanged(d_ptr->m_id, id); }

void QtProperty::setEnabled(bool enable)
{
    if (storeChanged(d_ptr->m_enabled, enable))
    {
        propertyChanged();
    }
}

void QtProperty::setModified(bool modified)
{
    if (storeChanged(d_ptr->m_modified, modified))
    {
        propertyChanged();
    }
}

void QtProperty::addSubProperty(QtProperty* property)
{
    QtProperty* after = d_ptr->m_subItems.isEmpty() ? nullptr : d_ptr->m_subItems.last();
    insertSubProperty(property, after);
}

void QtProperty::insertSubProperty(QtProperty* property, QtProperty* afterProperty)
{
    if (property == nullptr || property == this)
    {
        return;
    }

    // an ancestor of this property may not come below it
    QList<QtProperty*> pending = property->subProperties();
    QSet<QtProperty*> visited;
    while (!pending.isEmpty())
    {
        QtProperty* candidate = pending.takeFirst();
        if (candidate == this)
        {
            return;
        }
        if (visited.contains(candidate))
        {
            continue;
        }
        visited.insert(candidate);
        pending += candidate->subProperties();
    }

    int newPos = 0;
    QtProperty* properAfter = nullptr;
    for (int pos = 0; pos < d_ptr->m_subItems.count(); ++pos)
    {
        QtProperty* sub = d_ptr->m_subItems.at(pos);
        if (sub == property)
        {
            return;
        }
        if (sub == afterProperty)
        {
            newPos = pos + 1;
            properAfter = afterProperty;
        }
    }

    d_ptr->m_subItems.insert(newPos, property);
    property->d_ptr->m_parentItems.insert(this);
    emit d_ptr->m_manager->propertyInserted(property, this, properAfter);
}

void QtProperty::removeSubProperty(QtProperty* property)
{
    if (property == nullptr)
    {
        return;
    }
    emit d_ptr->m_manager->propertyRemoved(property, this);
    if (d_ptr->m_subItems.removeOne(property))
    {
        property->d_ptr->m_parentItems.remove(this);
    }
}

void QtProperty::propertyChanged() { emit d_ptr->m_manager->propertyChanged(this); }
