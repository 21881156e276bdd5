#include "QtStringPropertyManager.h"

#include "QtPropertyManagerSupport.h"

namespace
{
struct StringData
{
    QString val;
    QRegExp regExp;
};

//! Whether \a regExp, when it is valid, matches the whole of \a text.
bool acceptsText(const QRegExp& regExp, const QString& text)
{
    return !regExp.isValid() || regExp.exactMatch(text);
}
} // namespace

class QtStringPropertyManagerPrivate
{
public:
    QtStringPropertyManager* q_ptr = nullptr;
    QMap<const QtProperty*, StringData> m_values;
};

QtStringPropertyManager::QtStringPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtStringPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtStringPropertyManager::~QtStringPropertyManager() { clear(); }

QString QtStringPropertyManager::value(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &StringData::val, property);
}

QRegExp QtStringPropertyManager::regExp(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &StringData::regExp, property);
}

QString QtStringPropertyManager::valueText(const QtProperty* property) const { return value(property); }

void QtStringPropertyManager::setValue(QtProperty* property, const QString& value)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end() || it.value().val == value || !acceptsText(it.value().regExp, value))
    {
        return;
    }
    it.value().val = value;
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtStringPropertyManager::setRegExp(QtProperty* property, const QRegExp& regExp)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end() || it.value().regExp == regExp)
    {
        return;
    }
    it.value().regExp = regExp;
    emit regExpChanged(property, regExp);
}

void QtStringPropertyManager::initializeProperty(QtProperty* property)
{
    // the case-sensitive wildcard "*", which matches every text, path separators and line breaks
    // included
    StringData data;
    data.regExp = QRegExp(QStringLiteral("*"), Qt::CaseSensitive, QRegExp::Wildcard);
    d_ptr->m_values[property] = data;
}

void QtStringPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
