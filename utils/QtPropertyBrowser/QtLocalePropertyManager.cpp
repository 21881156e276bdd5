#include "QtLocalePropertyManager.h"

#include "QtCompoundPropertyManagerPrivate.h"
#include "QtEnumPropertyManager.h"
#include "QtMetaEnumProvider.h"

namespace
{
enum LocaleKind
{
    Language,
    Country,
    LocaleKindCount
};
} // namespace

class QtLocalePropertyManagerPrivate : public QtCompoundManagerPrivate<QtLocalePropertyManager, QLocale, LocaleKindCount>
{
public:
    void subValueChanged(QtProperty* sub, int index);

    QtEnumPropertyManager* m_enumPropertyManager = nullptr;
};

void QtLocalePropertyManagerPrivate::subValueChanged(QtProperty* sub, int index)
{
    QtProperty* property = nullptr;
    m_subProperties.kindOf(sub, &property);
    const int languageIndex = m_enumPropertyManager->value(subProperty(property, Language));
    editValue(sub, [index, languageIndex](int kind, QLocale& locale) {
        QLocale::Language language = QLocale::C;
        QLocale::Country country = locale.country();
        // Qt takes the language's default country when the pair has no data
        if (kind == Language)
        {
            metaEnumProvider()->indexToLocale(index, -1, &language, nullptr);
        }
        else
        {
            metaEnumProvider()->indexToLocale(languageIndex, index, &language, &country);
        }
        locale = QLocale(language, country);
    });
}

QtLocalePropertyManager::QtLocalePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtLocalePropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_enumPropertyManager = new QtEnumPropertyManager(this);
    d_ptr->watch(d_ptr->m_enumPropertyManager, &QtEnumPropertyManager::valueChanged, "slotEnumChanged");
}

void QtLocalePropertyManager::slotEnumChanged(QtProperty* property, int value) { d_ptr->subValueChanged(property, value); }
void QtLocalePropertyManager::slotPropertyDestroyed(QtProperty* property) { d_ptr->forgetSubProperty(property); }

QtLocalePropertyManager::~QtLocalePropertyManager() { clear(); }

QtEnumPropertyManager* QtLocalePropertyManager::subEnumPropertyManager() const { return d_ptr->m_enumPropertyManager; }

QLocale QtLocalePropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtLocalePropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    if (it == d_ptr->m_values.constEnd())
    {
        return QString();
    }
    // the list texts are Qt's names too, so a locale outside the lists reads the same way
    return tr("%1, %2").arg(QLocale::languageToString(it.value().language()),
                            QLocale::countryToString(it.value().country()));
}

void QtLocalePropertyManager::setValue(QtProperty* property, const QLocale& value)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end() || it.value() == value)
    {
        return;
    }
    const QLocale oldValue = it.value();
    it.value() = value;

    int languageIndex = -1;
    int countryIndex = -1;
    metaEnumProvider()->localeToIndex(value.language(), value.country(), &languageIndex, &countryIndex);
    QtEnumPropertyManager* enums = d_ptr->m_enumPropertyManager;
    QtProperty* country = d_ptr->subProperty(property, Country);
    // The sub-properties are not shielded: new country names select the first country, and
    // that edit passes through the value before the final country is set.
    if (value.language() != oldValue.language())
    {
        enums->setValue(d_ptr->subProperty(property, Language), languageIndex);
        enums->setEnumNames(country, metaEnumProvider()->countryEnumNames(value.language()));
    }
    enums->setValue(country, countryIndex);
    d_ptr->emitValueChanged(property, value);
}

void QtLocalePropertyManager::initializeProperty(QtProperty* property)
{
    const QLocale locale;
    d_ptr->m_values[property] = locale;
    int languageIndex = -1;
    int countryIndex = -1;
    const QtMetaEnumProvider* provider = metaEnumProvider();
    provider->localeToIndex(locale.language(), locale.country(), &languageIndex, &countryIndex);

    QtEnumPropertyManager* enums = d_ptr->m_enumPropertyManager;
    QtProperty* language = d_ptr->newSubProperty(enums, tr("Language"));
    enums->setEnumNames(language, provider->languageEnumNames());
    enums->setValue(language, languageIndex);
    d_ptr->m_subProperties[Language].attach(property, language);

    QtProperty* country = d_ptr->newSubProperty(enums, tr("Country"));
    enums->setEnumNames(country, provider->countryEnumNames(locale.language()));
    enums->setValue(country, countryIndex);
    d_ptr->m_subProperties[Country].attach(property, country);
}

void QtLocalePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->uninitialize(property); }
