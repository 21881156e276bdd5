#include "QtStringPropertyManager.h"

#include "QtPropertyManagerSupport.h"

namespace
{
struct StringData
{
    QString val;
    QRegularExpression regExp;
};

//! Whether \a regExp, when it is valid, matches the whole of \a text.
bool acceptsText(const QRegularExpression& regExp, const QString& text)
{
    if (!regExp.isValid())
    {
        return true;
    }
    const QRegularExpression whole(QRegularExpression::anchoredPattern(regExp.pattern()), regExp.patternOptions());
    return whole.match(text).hasMatch();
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

QRegularExpression QtStringPropertyManager::regExp(const QtProperty* property) const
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

void QtStringPropertyManager::setRegExp(QtProperty* property, const QRegularExpression& regExp)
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
    // the match-all wildcard "*"; a wildcard conversion would stop at path separators
    StringData data;
    data.regExp = QRegularExpression(QStringLiteral(".*"), QRegularExpression::DotMatchesEverythingOption);
    d_ptr->m_values[property] = data;
}

void QtStringPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
