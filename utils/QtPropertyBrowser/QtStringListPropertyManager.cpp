#include "QtStringListPropertyManager.h"

#include <QCoreApplication>

#include "QtPropertyManagerSupport.h"

namespace
{
struct StringListData
{
    QString val = QStringLiteral("{}");
};

// lists of lists of lists of strings are the deepest nesting
constexpr int maximumLevel = 3;
const QLatin1Char openBrace('{');
const QLatin1Char closeBrace('}');
const QLatin1Char quote('"');
} // namespace

class QtStringListPropertyManagerPrivate
{
public:
    QtStringListPropertyManager* q_ptr = nullptr;
    QMap<const QtProperty*, StringListData> m_values;
};

QtStringListPropertyManager::QtStringListPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtStringListPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtStringListPropertyManager::~QtStringListPropertyManager() { clear(); }

QStringList QtStringListPropertyManager::value(const QtProperty* property) const
{
    return StringToStringList(qtPropertyData(d_ptr->m_values, &StringListData::val, property));
}

QString QtStringListPropertyManager::valueText(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &StringListData::val, property);
}

int QtStringListPropertyManager::validateExpression(const QString& text)
{
    if (text.isEmpty())
    {
        return -1;
    }
    // the level counts the opening braces before the first closing one; the rest of the text
    // only has to balance its braces
    bool quoted = false;
    int open = 0;
    int close = 0;
    int level = -1;
    for (const QChar c : text)
    {
        if (c == quote)
        {
            quoted = !quoted;
        }
        else if (quoted)
        {
            continue;
        }
        else if (c == openBrace)
        {
            ++open;
            if (close == 0 && level < maximumLevel)
            {
                ++level;
            }
        }
        else if (c == closeBrace)
        {
            ++close;
        }
    }
    return open == close && level > 0 ? level : -1;
}

QStringList QtStringListPropertyManager::StringToStringList(const QString& text)
{
    QStringList result;
    const int textLevel = validateExpression(text);
    if (textLevel < 0)
    {
        // a marker list written back and read again does not grow a chain of markers
        if (!text.startsWith(QLatin1String("invalid")))
        {
            result << QStringLiteral("invalid expression: ");
        }
        result << QCoreApplication::translate("QtStringListPropertyManager", "%1").arg(text);
        return result;
    }

    int level = textLevel;
    QString item;
    bool inItem = false;
    bool quoted = false;
    for (const QChar c : text)
    {
        if (c == openBrace && !quoted)
        {
            if (level > 0)
            {
                result << QString(openBrace);
                --level;
            }
            else if (!inItem)
            {
                item += c;
                inItem = true;
            }
        }
        else if (c == closeBrace && !quoted)
        {
            if (level > 0)
            {
                result << QString(closeBrace);
                level = qMin(level + 1, textLevel);
            }
            else if (!item.isEmpty())
            {
                item += c;
                result << item;
                item.clear();
                inItem = false;
            }
            else
            {
                result << QString(closeBrace);
                level = 1;
            }
        }
        else
        {
            if (c == quote)
            {
                quoted = !quoted;
            }
            // characters outside the string level are dropped
            if (level == 0)
            {
                item += c;
            }
        }
    }
    return result;
}

QString QtStringListPropertyManager::StringListToString(const QStringList& list) { return list.join(QString()); }

void QtStringListPropertyManager::setValue(QtProperty* property, const QStringList& value)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end())
    {
        return;
    }
    const QString text = StringListToString(value);
    if (it.value().val == text)
    {
        return;
    }
    it.value().val = text;
    emit propertyChanged(property);
    emit valueChanged(property, value);
}

void QtStringListPropertyManager::initializeProperty(QtProperty* property)
{
    d_ptr->m_values[property] = StringListData();
}

void QtStringListPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
