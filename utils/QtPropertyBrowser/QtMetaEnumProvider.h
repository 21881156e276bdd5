#ifndef QTMETAENUMPROVIDER_H
#define QTMETAENUMPROVIDER_H

#include <QLocale>
#include <QMap>
#include <QMetaEnum>
#include <QSizePolicy>
#include <QStringList>
#include <QVector>

/*! \brief The list texts of the size-policy and locale sub-properties and the mapping between
 *  list positions and Qt's values, built once for the whole program and read-only afterwards.
 *
 *  The languages are those with locale data in the Qt in use, plus the system locale's, sorted
 *  by name; each lists its countries sorted by name. A language without countries gets no
 *  index.
 */
class QtMetaEnumProvider
{
public:
    QtMetaEnumProvider();

    QStringList policyEnumNames() const { return m_policyEnumNames; }
    QStringList languageEnumNames() const { return m_languageEnumNames; }
    //! The country names of \a language; empty for a language without index.
    QStringList countryEnumNames(QLocale::Language language) const { return m_countryEnumNames.value(language); }

    QSizePolicy::Policy indexToSizePolicy(int index) const;
    //! The list position of \a policy, or -1 when it is no key of the enumeration.
    int sizePolicyToIndex(QSizePolicy::Policy policy) const;

    //! The locale at the two list positions: the C language and any country, unless the
    //! language index is known; then its language, and its country at \a countryIndex if that
    //! is known. Only the results asked for are written.
    void indexToLocale(int languageIndex, int countryIndex, QLocale::Language* language,
                       QLocale::Country* country) const;
    //! The list positions of a locale, each -1 when it has none.
    void localeToIndex(QLocale::Language language, QLocale::Country country, int* languageIndex,
                       int* countryIndex) const;

private:
    void initLocale();

    QMetaEnum m_policyEnum;
    QStringList m_policyEnumNames;
    QStringList m_languageEnumNames;
    QMap<QLocale::Language, QStringList> m_countryEnumNames;
    QVector<QLocale::Language> m_indexToLanguage;
    QMap<QLocale::Language, int> m_languageToIndex;
    QVector<QVector<QLocale::Country>> m_indexToCountry;
    QMap<QLocale::Language, QMap<QLocale::Country, int>> m_countryToIndex;
};

//! The program's one provider, built on first use.
const QtMetaEnumProvider* metaEnumProvider();

#endif // QTMETAENUMPROVIDER_H
