#include "QtEnumPropertyManager.h"

#include "QtPropertyManagerSupport.h"

namespace
{
struct EnumData
{
    int val = -1;
    QStringList enumNames;
    QMap<int, QIcon> enumIcons;
};
} // namespace

class QtEnumPropertyManagerPrivate
{
public:
    QtEnumPropertyManager* q_ptr = nullptr;
    QMap<const QtProperty*, EnumData> m_values;
};

QtEnumPropertyManager::QtEnumPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtEnumPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtEnumPropertyManager::~QtEnumPropertyManager() { clear(); }

int QtEnumPropertyManager::value(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &EnumData::val, property, -1);
}

QStringList QtEnumPropertyManager::enumNames(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &EnumData::enumNames, property);
}

QMap<int, QIcon> QtEnumPropertyManager::enumIcons(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &EnumData::enumIcons, property);
}

QString QtEnumPropertyManager::valueText(const QtProperty* property) const
{
    const EnumData data = d_ptr->m_values.value(property);
    return data.enumNames.value(data.val);
}

QIcon QtEnumPropertyManager::valueIcon(const QtProperty* property) const
{
    const EnumData data = d_ptr->m_values.value(property);
    return data.enumIcons.value(data.val);
}

void QtEnumPropertyManager::setValue(QtProperty* property, int value)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end())
    {
        return;
    }
    EnumData& data = it.value();
    const int count = data.enumNames.count();
    if (value >= count || (value < 0 && count > 0))
    {
        return;
    }
    value = qMax(value, -1);
    if (data.val == value)
    {
        return;
    }
    data.val = value;
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtEnumPropertyManager::setEnumNames(QtProperty* property, const QStringList& names)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end() || it.value().enumNames == names)
    {
        return;
    }
    EnumData& data = it.value();
    data.enumNames = names;
    data.val = names.isEmpty() ? -1 : 0;
    const int value = data.val;
    emit enumNamesChanged(property, names);
    emit propertyChanged(property);
    // also when the index stayed: a listener shows another name for it
    emit valueChanged(property, value);
}

void QtEnumPropertyManager::setEnumIcons(QtProperty* property, const QMap<int, QIcon>& icons)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end())
    {
        return;
    }
    // icons have no equality, so every call counts as a change
    it.value().enumIcons = icons;
    emit enumIconsChanged(property, icons);
    emit propertyChanged(property);
}

void QtEnumPropertyManager::initializeProperty(QtProperty* property) { d_ptr->m_values[property] = EnumData(); }
void QtEnumPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
