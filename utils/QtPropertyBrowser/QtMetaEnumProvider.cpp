#include "QtMetaEnumProvider.h"

namespace
{
//! The countries that Qt has locale data for in \a language, each once.
QVector<QLocale::Country> countriesOf(QLocale::Language language)
{
    QVector<QLocale::Country> countries;
    for (const QLocale& locale : QLocale::matchingLocales(language, QLocale::AnyScript, QLocale::AnyCountry))
    {
        if (!countries.contains(locale.country()))
        {
            countries << locale.country();
        }
    }
    return countries;
}

Q_GLOBAL_STATIC(QtMetaEnumProvider, theProvider)
} // namespace

const QtMetaEnumProvider* metaEnumProvider() { return theProvider(); }

QtMetaEnumProvider::QtMetaEnumProvider() : m_policyEnum(QMetaEnum::fromType<QSizePolicy::Policy>())
{
    for (int i = 0; i < m_policyEnum.keyCount(); ++i)
    {
        m_policyEnumNames << QLatin1String(m_policyEnum.key(i));
    }
    initLocale();
}

void QtMetaEnumProvider::initLocale()
{
    // names order code unit by code unit
    QMultiMap<QString, QLocale::Language> nameToLanguage;
    for (int code = QLocale::C; code <= QLocale::LastLanguage; ++code)
    {
        const auto language = static_cast<QLocale::Language>(code);
        if (QLocale(language).language() == language)
        {
            nameToLanguage.insert(QLocale::languageToString(language), language);
        }
    }
    const QLocale system = QLocale::system();
    const QString systemName = QLocale::languageToString(system.language());
    if (!nameToLanguage.contains(systemName))
    {
        nameToLanguage.insert(systemName, system.language());
    }

    for (auto it = nameToLanguage.cbegin(); it != nameToLanguage.cend(); ++it)
    {
        const QLocale::Language language = it.value();
        QVector<QLocale::Country> countries = countriesOf(language);
        if (countries.isEmpty() && language == system.language())
        {
            countries << system.country();
        }
        if (countries.isEmpty() || m_languageToIndex.contains(language))
        {
            continue;
        }
        QMultiMap<QString, QLocale::Country> nameToCountry;
        for (QLocale::Country country : qAsConst(countries))
        {
            nameToCountry.insert(QLocale::countryToString(country), country);
        }

        m_languageToIndex[language] = m_indexToLanguage.count();
        m_indexToLanguage << language;
        QVector<QLocale::Country> indexToCountry;
        QMap<QLocale::Country, int>& countryToIndex = m_countryToIndex[language];
        QStringList countryNames;
        for (auto c = nameToCountry.cbegin(); c != nameToCountry.cend(); ++c)
        {
            countryToIndex[c.value()] = indexToCountry.count();
            indexToCountry << c.value();
            countryNames << c.key();
        }
        m_indexToCountry << indexToCountry;
        m_languageEnumNames << QLocale::languageToString(language);
        m_countryEnumNames[language] = countryNames;
    }
}

QSizePolicy::Policy QtMetaEnumProvider::indexToSizePolicy(int index) const
{
    return static_cast<QSizePolicy::Policy>(m_policyEnum.value(index));
}

int QtMetaEnumProvider::sizePolicyToIndex(QSizePolicy::Policy policy) const
{
    for (int i = 0; i < m_policyEnum.keyCount(); ++i)
    {
        if (m_policyEnum.value(i) == policy)
        {
            return i;
        }
    }
    return -1;
}

void QtMetaEnumProvider::indexToLocale(int languageIndex, int countryIndex, QLocale::Language* language,
                                       QLocale::Country* country) const
{
    QLocale::Language l = QLocale::C;
    QLocale::Country c = QLocale::AnyCountry;
    if (languageIndex >= 0 && languageIndex < m_indexToLanguage.count())
    {
        l = m_indexToLanguage.at(languageIndex);
        const QVector<QLocale::Country>& countries = m_indexToCountry.at(languageIndex);
        if (countryIndex >= 0 && countryIndex < countries.count())
        {
            c = countries.at(countryIndex);
        }
    }
    if (language != nullptr)
    {
        *language = l;
    }
    if (country != nullptr)
    {
        *country = c;
    }
}

void QtMetaEnumProvider::localeToIndex(QLocale::Language language, QLocale::Country country, int* languageIndex,
                                       int* countryIndex) const
{
    int l = -1;
    int c = -1;
    const auto it = m_languageToIndex.constFind(language);
    if (it != m_languageToIndex.constEnd())
    {
        l = it.value();
        c = m_countryToIndex.value(language).value(country, -1);
    }
    if (languageIndex != nullptr)
    {
        *languageIndex = l;
    }
    if (countryIndex != nullptr)
    {
        *countryIndex = c;
    }
}
