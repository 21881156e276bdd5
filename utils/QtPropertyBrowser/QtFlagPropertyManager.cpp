#include "QtFlagPropertyManager.h"

#include "QtBoolPropertyManager.h"
#include "QtProperty.h"
#include "QtPropertyManagerSupport.h"

namespace
{
constexpr int maximumFlagCount = 31;

struct FlagData
{
    int val = -1;
    QStringList flagNames;
};

quint32 flagMask(int position) { return quint32(1) << position; }
} // namespace

class QtFlagPropertyManagerPrivate
{
public:
    void boolChanged(QtProperty* sub, bool on);
    void flagDestroyed(QtProperty* sub);
    //! Deletes the flag sub-properties of \a property; they are forgotten first, so their
    //! destruction is not taken for one from outside.
    void removeFlags(const QtProperty* property);

    QtFlagPropertyManager* q_ptr = nullptr;
    QtBoolPropertyManager* m_boolPropertyManager = nullptr;
    QMap<const QtProperty*, FlagData> m_values;
    //! The flag sub-properties by bit position; a flag deleted from outside leaves null, so
    //! that the later flags keep their bits.
    QMap<const QtProperty*, QList<QtProperty*>> m_propertyToFlags;
    QMap<const QtProperty*, QtProperty*> m_flagToProperty;
};

void QtFlagPropertyManagerPrivate::boolChanged(QtProperty* sub, bool on)
{
    QtProperty* property = m_flagToProperty.value(sub, nullptr);
    if (property == nullptr)
    {
        return;
    }
    const int position = m_propertyToFlags.value(property).indexOf(sub);
    quint32 bits = static_cast<quint32>(m_values.value(property).val);
    bits = on ? bits | flagMask(position) : bits & ~flagMask(position);
    q_ptr->setValue(property, static_cast<int>(bits));
}

void QtFlagPropertyManagerPrivate::flagDestroyed(QtProperty* sub)
{
    QtProperty* property = m_flagToProperty.take(sub);
    if (property != nullptr)
    {
        QList<QtProperty*>& flags = m_propertyToFlags[property];
        flags[flags.indexOf(sub)] = nullptr;
    }
}

void QtFlagPropertyManagerPrivate::removeFlags(const QtProperty* property)
{
    const QList<QtProperty*> flags = m_propertyToFlags.value(property);
    for (QtProperty* flag : flags)
    {
        if (flag != nullptr)
        {
            m_flagToProperty.remove(flag);
            delete flag;
        }
    }
    m_propertyToFlags[property].clear();
}

QtFlagPropertyManager::QtFlagPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtFlagPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_boolPropertyManager = new QtBoolPropertyManager(this);
    connect(d_ptr->m_boolPropertyManager, &QtBoolPropertyManager::valueChanged, this,
            &QtFlagPropertyManager::slotBoolChanged);
    connect(d_ptr->m_boolPropertyManager, &QtAbstractPropertyManager::propertyDestroyed, this,
            &QtFlagPropertyManager::slotPropertyDestroyed);
}

void QtFlagPropertyManager::slotBoolChanged(QtProperty* property, bool value) { d_ptr->boolChanged(property, value); }
void QtFlagPropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->flagDestroyed(property); }

QtFlagPropertyManager::~QtFlagPropertyManager() { clear(); }

QtBoolPropertyManager* QtFlagPropertyManager::subBoolPropertyManager() const { return d_ptr->m_boolPropertyManager; }

int QtFlagPropertyManager::value(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &FlagData::val, property, 0);
}

QStringList QtFlagPropertyManager::flagNames(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &FlagData::flagNames, property);
}

QString QtFlagPropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    if (it == d_ptr->m_values.constEnd())
    {
        return QString();
    }
    const quint32 bits = static_cast<quint32>(it.value().val);
    QStringList set;
    for (int position = 0; position < it.value().flagNames.count(); ++position)
    {
        if ((bits & flagMask(position)) != 0)
        {
            set << it.value().flagNames.at(position);
        }
    }
    return set.join(QLatin1Char('|'));
}

void QtFlagPropertyManager::setValue(QtProperty* property, int value)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end() || it.value().val == value)
    {
        return;
    }
    const quint32 bits = static_cast<quint32>(value);
    if (value < 0 || bits >= flagMask(it.value().flagNames.count()))
    {
        return;
    }
    it.value().val = value;
    const QList<QtProperty*> flags = d_ptr->m_propertyToFlags.value(property);
    for (int position = 0; position < flags.count(); ++position)
    {
        if (flags.at(position) != nullptr)
        {
            d_ptr->m_boolPropertyManager->setValue(flags.at(position), (bits & flagMask(position)) != 0);
        }
    }
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtFlagPropertyManager::setFlagNames(QtProperty* property, const QStringList& names)
{
    const auto it = d_ptr->m_values.find(property);
    const QStringList kept = names.mid(0, maximumFlagCount);
    if (it == d_ptr->m_values.end() || it.value().flagNames == kept)
    {
        return;
    }
    it.value().flagNames = kept;
    it.value().val = 0;
    d_ptr->removeFlags(property);
    for (const QString& name : kept)
    {
        QtProperty* flag = d_ptr->m_boolPropertyManager->addProperty();
        flag->setPropertyName(name);
        property->addSubProperty(flag);
        d_ptr->m_propertyToFlags[property] << flag;
        d_ptr->m_flagToProperty[flag] = property;
    }
    emit flagNamesChanged(property, kept);
    emit propertyChanged(property);
    emit valueChanged(property, 0);
}

void QtFlagPropertyManager::initializeProperty(QtProperty* property)
{
    d_ptr->m_values[property] = FlagData();
    d_ptr->m_propertyToFlags[property] = QList<QtProperty*>();
}

void QtFlagPropertyManager::uninitializeProperty(QtProperty* property)
{
    d_ptr->removeFlags(property);
    d_ptr->m_propertyToFlags.remove(property);
    d_ptr->m_values.remove(property);
}
