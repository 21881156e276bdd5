/*
 * Checks property managers that split one value into sub-properties: a change made on the whole
 * must reach the parts, a change made on a part must reach the whole, and the signals must come in
 * a fixed order. Scenario functions drive a manager and return lines of text, in which signals
 * caught by a SignalLog stand between values read directly. One parameterised test compares those
 * lines with an expected list, so an extra, missing or reordered signal fails just as a wrong
 * value does. Separate tests cover the enumeration lists, the refresh of font families, and
 * sub-properties deleted from outside.
 */
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include "QtBoolPropertyManager.h"
#include "QtColorPropertyManager.h"
#include "QtDoublePropertyManager.h"
#include "QtEnumPropertyManager.h"
#include "QtFlagPropertyManager.h"
#include "QtFontPropertyManager.h"
#include "QtLocalePropertyManager.h"
#include "QtMetaEnumProvider.h"
#include "QtPointFPropertyManager.h"
#include "QtPointPropertyManager.h"
#include "QtPropertyTestSupport.h"
#include "QtRectFPropertyManager.h"
#include "QtRectPropertyManager.h"
#include "QtSizeFPropertyManager.h"
#include "QtSizePolicyPropertyManager.h"
#include "QtSizePropertyManager.h"

namespace
{
//! The sub-property of \a property named \a name, or null.
QtProperty* sub(const QtProperty* property, const QString& name)
{
    // Looks at direct sub-properties and stops at the first match. The names are the display names
    // the managers give, such as "Horizontal Stretch", so renaming one there makes this return
    // null.
    for (QtProperty* candidate : property->subProperties())
    {
        if (candidate->propertyName() == name)
        {
            return candidate;
        }
    }
    return nullptr;
}

// Reads value and limits from the sub-manager instead of the compound one, which shows whether a
// new range was really passed down. The result looks like "Width 5 in 5..10".
template <class SubManager>
QString subState(const SubManager& manager, const QtProperty* property, const QString& name)
{
    const QtProperty* s = sub(property, name);
    return QStringLiteral("%1 %2 in %3..%4")
        .arg(name, toText(manager.value(s)), toText(manager.minimum(s)), toText(manager.maximum(s)));
}

// Signals sent before this call leave no line. Several scenarios use that by setting a starting
// value first, so that their log holds just the steps under test.
template <class Manager>
void recordValues(SignalLog& log, Manager& manager)
{
    log.record(&manager, &Manager::propertyChanged, "changed");
    log.record(&manager, &Manager::valueChanged, "value");
}

// Joins the names in the order the property holds them, so an expected text such as "X,Y" checks
// the order of the rows as well as their presence.
QString names(const QtProperty* property)
{
    QStringList list;
    for (const QtProperty* s : property->subProperties())
    {
        list << s->propertyName();
    }
    return list.join(QLatin1Char(','));
}

QStringList pointCoordinates()
{
    QtPointPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    recordValues(log, manager);
    // the manager hears its sub-manager first, so a sub-property's signal follows the point's
    log.record(manager.subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "sub");
    log.lines << names(p) << p->valueText();
    manager.setValue(p, QPoint(3, -4));
    // Setting the value it already has must stay silent: the expected list has one "changed" and
    // one "value" line for both calls together.
    manager.setValue(p, QPoint(3, -4));
    // Goes the other way, from part to whole. Y becomes 9 and the point (3, 9), while X keeps its
    // 3. Here "sub(Y, 9)" comes after the point's own two lines, whereas setting the whole point
    // logs the sub-properties first.
    manager.subIntPropertyManager()->setValue(sub(p, "Y"), 9);
    log.lines << p->valueText();
    return log.lines;
}

QStringList sizeRange()
{
    QtSizePropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    log.lines << toText(manager.minimum(p)) << toText(manager.maximum(p)) << p->valueText();
    // Set before recording starts, so it leaves no line. The 0x30 is chosen to break both limits
    // that follow: the width is too small and the height too large.
    manager.setValue(p, QSize(0, 30));
    recordValues(log, manager);
    log.record(&manager, &QtSizePropertyManager::rangeChanged, "range");
    // The limits are ordered separately for width and height. Widths 10 and 5 become 5..10,
    // heights 10 and 20 stay 10..20, and the value 0x30 is pulled to 5x20.
    manager.setRange(p, QSize(10, 10), QSize(5, 20));
    // With the two corners swapped, ordering gives the same 5x10 to 10x20, so this call sends no
    // signal.
    manager.setRange(p, QSize(5, 20), QSize(10, 10));
    log.lines << toText(manager.value(p)) << subState(*manager.subIntPropertyManager(), p, "Width")
              << subState(*manager.subIntPropertyManager(), p, "Height");
    // A value outside the range is clamped per dimension and not refused: 100 comes down to 10 and
    // -3 goes up to 10.
    manager.setValue(p, QSize(100, -3));
    // A minimum above the current maximum pushes the maximum up. Width 30 exceeds 10, so the width
    // range becomes 30..30; height gets 0..20. The value 10x10 then moves to 30x10.
    manager.setMinimum(p, QSize(30, 0));
    log.lines << toText(manager.maximum(p));
    return log.lines;
}

QStringList sizeDecimals()
{
    QtSizeFPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    manager.setValue(p, QSizeF(1.25, 2.5));
    recordValues(log, manager);
    log.record(&manager, &QtSizeFPropertyManager::decimalsChanged, "decimals");
    // The number of decimals is held within 0 to 13: -1 is taken as 0, and 20 as 13. It affects
    // the text and not the stored value, so no "value" line appears, and 1.25 is still complete
    // after having been shown with no decimals.
    manager.setDecimals(p, -1);
    manager.setDecimals(p, 20);
    log.lines << p->valueText() << QString::number(manager.subDoublePropertyManager()->decimals(sub(p, "Height")));
    return log.lines;
}

QStringList rectConstraint()
{
    QtRectPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    QtIntPropertyManager& subs = *manager.subIntPropertyManager();
    recordValues(log, manager);
    log.record(&manager, &QtRectPropertyManager::constraintChanged, "constraint");
    // The empty rectangle at the origin already fits, so the constraint is announced without a
    // value change. The limits of the four sub-properties still follow it.
    manager.setConstraint(p, QRect(0, 0, 100, 50));
    log.lines << subState(subs, p, "X") << subState(subs, p, "Y") << subState(subs, p, "Width")
              << subState(subs, p, "Height");
    // A rectangle that partly sticks out is cut to the common area: from x 80 only 20 of the 50
    // fit below 100, and from y 40 only 10 of the 30 fit below 50.
    manager.setValue(p, QRect(80, 40, 50, 30));
    // This one shares no area with the constraint, so it is refused without a signal and the text
    // read next still shows (80, 40), 20 x 10.
    manager.setValue(p, QRect(200, 200, 10, 10));
    log.lines << p->valueText();
    // a wider rectangle that would pass the right edge moves left
    manager.setValue(p, QRect(60, 10, 30, 20));
    // Editing the width behaves differently from setting the whole rectangle: the width is kept
    // and the position gives way. 60 + 70 would end at 130, so x drops to 30, where 30 + 70 meets
    // the edge at 100.
    subs.setValue(sub(p, "Width"), 70);
    log.lines << toText(manager.value(p));
    return log.lines;
}

QStringList rectFitting()
{
    QtRectFPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    manager.setValue(p, QRectF(0, 0, 100, 100));
    recordValues(log, manager);
    log.record(&manager, &QtRectFPropertyManager::constraintChanged, "constraint");
    // The old value is larger than the new constraint on all sides, so it shrinks to exactly that
    // rectangle, and the constraint signal comes before the value signals.
    manager.setConstraint(p, QRectF(10, 10, 50, 50));
    // A null rectangle lifts the constraint. The value stays as it is, and the upper limit of X,
    // read next, is wide again. Nine significant digits are printed because the default of six
    // would round the number.
    manager.setConstraint(p, QRectF());
    log.lines << QString::number(manager.subDoublePropertyManager()->maximum(sub(p, "X")), 'g', 9);
    manager.setValue(p, QRectF(1.5, 2, 10, 20));
    log.lines << p->valueText();
    return log.lines;
}

QStringList flagBits()
{
    QtFlagPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    QtBoolPropertyManager& bools = *manager.subBoolPropertyManager();
    recordValues(log, manager);
    log.record(&manager, &QtFlagPropertyManager::flagNamesChanged, "names");
    log.lines << toText(manager.value(p));
    // Before any names are set the value is -1. Naming the flags resets it to 0, which is why
    // "changed" and "value(p, 0)" follow "names". Giving the same list again does nothing.
    manager.setFlagNames(p, {"A", "B", "C"});
    manager.setFlagNames(p, {"A", "B", "C"});
    // Each flag takes the bit of its position, so 5 is 1 + 4, meaning A and C. With three flags
    // the highest value is 7; the 8 and the -1 that follow are ignored and 5 remains.
    manager.setValue(p, 5);
    manager.setValue(p, 8);
    manager.setValue(p, -1);
    log.lines << p->valueText() << toText(bools.value(sub(p, "C")));
    bools.setValue(sub(p, "B"), true);
    // a flag deleted from outside keeps the bits of the later ones
    delete sub(p, "B");
    // C must still stand for bit 4 although it is now the second sub-property: 7 without 4 is 3.
    // Were the bit taken from the current position, B's bit 2 would be cleared and the result
    // would be 5.
    bools.setValue(sub(p, "C"), false);
    // The value can still hold the bit of the deleted flag, because the names are kept apart from
    // the sub-properties. The rows read "A,C" while the text reads "A|B|C".
    manager.setValue(p, 7);
    log.lines << names(p) << p->valueText();
    return log.lines;
}

QStringList flagLimit()
{
    QtFlagPropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    QStringList many;
    for (int i = 0; i < 40; ++i)
    {
        many << QString::number(i);
    }
    // The value is a signed int, which leaves 31 usable bits, so 31 of the 40 names are kept.
    // 2147483647 has all 31 set and is accepted, and the last name in the text is "30", the one at
    // index 30.
    manager.setFlagNames(p, many);
    manager.setValue(p, 2147483647);
    return {QString::number(manager.flagNames(p).count()), QString::number(p->subProperties().count()),
            toText(manager.value(p)), p->valueText().section(QLatin1Char('|'), -1)};
}

QStringList sizePolicyParts()
{
    QtSizePolicyPropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    QStringList lines{names(p), p->valueText()};
    // A stretch ends at 255, so 300 is stored as 255.
    manager.subIntPropertyManager()->setValue(sub(p, "Horizontal Stretch"), 300);
    manager.subEnumPropertyManager()->setValue(
        sub(p, "Vertical Policy"), metaEnumProvider()->policyEnumNames().indexOf(QStringLiteral("Expanding")));
    lines << p->valueText();
    QSizePolicy odd = manager.value(p);
    // Qt has no policy with the number 2, so it has no place in the list of names. The manager
    // keeps the value and shows "<Invalid>", and the enumeration sub-property still reads index 0.
    odd.setHorizontalPolicy(static_cast<QSizePolicy::Policy>(2));
    manager.setValue(p, odd);
    lines << p->valueText() << QString::number(manager.subEnumPropertyManager()->value(sub(p, "Horizontal Policy")));
    return lines;
}

QStringList colourChannels()
{
    QtColorPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    QtIntPropertyManager& channels = *manager.subIntPropertyManager();
    recordValues(log, manager);
    // The colour starts out invalid, yet its channels read as opaque black, alpha 255 and red 0.
    // Editing one channel therefore makes a valid colour: green 7 gives #ff000700.
    log.lines << toText(manager.value(p)) << subState(channels, p, "Alpha") << subState(channels, p, "Red");
    channels.setValue(sub(p, "Green"), 7);
    log.lines << p->valueText();
    return log.lines;
}

QStringList localeChoices()
{
    QtLocalePropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    QtEnumPropertyManager& lists = *manager.subEnumPropertyManager();
    QtProperty* language = sub(p, "Language");
    QtProperty* country = sub(p, "Country");
    // The expected text is built from the default locale of the running machine, and the scenario
    // reports the word "default" on a match. This keeps the expected list the same whatever the
    // locale is.
    const QLocale standard;
    const QString standardText =
        QLocale::languageToString(standard.language()) + ", " + QLocale::countryToString(standard.country());
    QStringList lines{names(p), p->valueText() == standardText ? "default" : p->valueText()};
    manager.setValue(p, QLocale(QLocale::German, QLocale::Switzerland));
    lines << toText(manager.value(p)) << language->valueText() << country->valueText();
    // another country keeps the language; another language keeps the country when it has it
    lists.setValue(country, lists.enumNames(country).indexOf("Austria"));
    lines << toText(manager.value(p));
    manager.setValue(p, QLocale(QLocale::German, QLocale::Switzerland));
    lists.setValue(language, lists.enumNames(language).indexOf("French"));
    lines << toText(manager.value(p));
    // Japanese has no entry for Switzerland, so the country cannot be kept as it was for French,
    // and the locale becomes ja_JP.
    lists.setValue(language, lists.enumNames(language).indexOf("Japanese"));
    lines << toText(manager.value(p)) << p->valueText();
    return lines;
}

class QtCompoundManagerCases : public ::testing::TestWithParam<ManagerCase>
{
};

// The table holds the functions uncalled, so the managers are built while a test runs and not when
// the table is registered, which may be before the Qt application exists.
TEST_P(QtCompoundManagerCases, EmitAndStore) { EXPECT_EQ(GetParam().run(), GetParam().expected); }

// A line such as "range(p, 5x10, 10x20)" is the label given to record() followed by the signal's
// arguments; the rest are texts the scenario added itself. Lines stand in the order of events, so
// a new step in a scenario needs its lines at the matching place.
INSTANTIATE_TEST_SUITE_P(
    Managers, QtCompoundManagerCases,
    ::testing::Values(
        ManagerCase{"point coordinates",
                    pointCoordinates,
                    {"X,Y", "(0, 0)", "sub(X, 3)", "sub(Y, -4)", "changed(p)", "value(p, (3, -4))", "changed(p)",
                     "value(p, (3, 9))", "sub(Y, 9)", "(3, 9)"}},
        ManagerCase{"size range",
                    sizeRange,
                    {"0x0", "2147483647x2147483647", "0 x 0", "range(p, 5x10, 10x20)", "changed(p)",
                     "value(p, 5x20)", "5x20", "Width 5 in 5..10", "Height 20 in 10..20", "changed(p)",
                     "value(p, 10x10)", "range(p, 30x0, 30x20)", "changed(p)", "value(p, 30x10)", "30x20"}},
        ManagerCase{"size decimals",
                    sizeDecimals,
                    {"decimals(p, 0)", "decimals(p, 13)", "1.2500000000000 x 2.5000000000000", "13"}},
        ManagerCase{"rectangle constraint",
                    rectConstraint,
                    {"constraint(p, (0, 0, 100x50))", "X 0 in 0..100", "Y 0 in 0..50", "Width 0 in 0..100",
                     "Height 0 in 0..50", "changed(p)", "value(p, (80, 40, 20x10))", "[(80, 40), 20 x 10]",
                     "changed(p)", "value(p, (60, 10, 30x20))", "changed(p)", "value(p, (30, 10, 70x20))",
                     "(30, 10, 70x20)"}},
        ManagerCase{"rectangle fitting",
                    rectFitting,
                    {"constraint(p, (10, 10, 50x50))", "changed(p)", "value(p, (10, 10, 50x50))",
                     "constraint(p, (0, 0, 0x0))", "3.40282347e+38", "changed(p)", "value(p, (1.5, 2, 10x20))",
                     "[(1.50, 2.00), 10.00 x 20.00]"}},
        ManagerCase{"flag bits",
                    flagBits,
                    {"-1", "names(p, [A|B|C])", "changed(p)", "value(p, 0)", "changed(p)", "value(p, 5)", "A|C",
                     "true", "changed(p)", "value(p, 7)", "changed(p)", "value(p, 3)", "changed(p)", "value(p, 7)",
                     "A,C", "A|B|C"}},
        ManagerCase{"flag limit", flagLimit, {"31", "31", "2147483647", "30"}},
        ManagerCase{"size policy parts",
                    sizePolicyParts,
                    {"Horizontal Policy,Vertical Policy,Horizontal Stretch,Vertical Stretch", "[Fixed, Fixed, 0, 0]",
                     "[Fixed, Expanding, 255, 0]", "[<Invalid>, Expanding, 255, 0]", "0"}},
        ManagerCase{"colour channels",
                    colourChannels,
                    {"invalid", "Alpha 255 in 0..255", "Red 0 in 0..255", "changed(p)", "value(p, #ff000700)",
                     "[0, 7, 0] (255)"}},
        ManagerCase{"locale choices",
                    localeChoices,
                    {"Language,Country", "default", "de_CH", "German", "Switzerland", "de_AT",
                     "fr_CH", "ja_JP", "Japanese, Japan"}}),
    managerCaseName);

TEST(QtMetaEnumProvider, ListsQtsLanguagesToTheLastAndReadsNoIndexOutsideTheLists)
{
    const QtMetaEnumProvider* provider = metaEnumProvider();
    EXPECT_EQ(provider, metaEnumProvider()) << "built once for the program";
    const QStringList languages = provider->languageEnumNames();
    ASSERT_FALSE(languages.isEmpty());
    EXPECT_TRUE(std::is_sorted(languages.cbegin(), languages.cend()));

    // the last language of the Qt in use, when Qt has data for it
    const auto last = QLocale::LastLanguage;
    int languageIndex = -1;
    int countryIndex = -1;
    // QLocale falls back to another locale when it has no data for the language asked for. The
    // condition below therefore compares the language really obtained, and the two checks are
    // skipped after a fallback.
    const QLocale lastLocale(last);
    provider->localeToIndex(lastLocale.language(), lastLocale.country(), &languageIndex, &countryIndex);
    if (lastLocale.language() == last)
    {
        EXPECT_EQ(languages.value(languageIndex), QLocale::languageToString(last));
        EXPECT_EQ(provider->countryEnumNames(last).value(countryIndex), QLocale::countryToString(lastLocale.country()));
    }

    // a country the language has no data for gets no index
    provider->localeToIndex(QLocale::German, QLocale::Japan, &languageIndex, &countryIndex);
    EXPECT_EQ(languages.value(languageIndex), "German");
    EXPECT_EQ(countryIndex, -1);
    // Both start with values that differ from the expected ones, so a call that left them
    // untouched would fail.
    QLocale::Language language = QLocale::AnyLanguage;
    QLocale::Country country = QLocale::Japan;
    // The count is the first index past the end. A bad country index gives AnyCountry but keeps
    // the language, while a bad language index, as in the next call, gives the C locale.
    provider->indexToLocale(languageIndex, provider->countryEnumNames(QLocale::German).count(), &language, &country);
    EXPECT_EQ(language, QLocale::German);
    EXPECT_EQ(country, QLocale::AnyCountry);
    provider->indexToLocale(languages.count(), 0, &language, &country);
    EXPECT_EQ(language, QLocale::C);
    EXPECT_EQ(country, QLocale::AnyCountry);
    // A negative index is handled like one past the end, and the country pointer may be null when
    // the caller does not need it.
    provider->indexToLocale(-1, -1, &language, nullptr);
    EXPECT_EQ(language, QLocale::C);
    EXPECT_TRUE(provider->countryEnumNames(QLocale::AnyLanguage).isEmpty());

    EXPECT_EQ(provider->policyEnumNames(), QStringList({"Fixed", "Minimum", "Maximum", "Preferred",
                                                        "MinimumExpanding", "Expanding", "Ignored"}));
    EXPECT_EQ(provider->indexToSizePolicy(6), QSizePolicy::Ignored);
    EXPECT_EQ(provider->sizePolicyToIndex(static_cast<QSizePolicy::Policy>(2)), -1);
}

/*! A copy of a font the machine has, under a family name of its own: adding it to the
 *  application changes the family list. The name table holds the family as Latin-1 and as
 *  UTF-16, both of the same length as the new name. */
QByteArray renamedFont(const QByteArray& newFamily)
{
    QFile file(QStringLiteral("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"));
    if (!file.open(QIODevice::ReadOnly))
    {
        return QByteArray();
    }
    // The new name needs the same length because a font file finds its tables and names by offset;
    // a longer or shorter one would shift everything behind it. Both names here have 16
    // characters.
    QByteArray data = file.readAll();
    const QByteArray oldFamily("DejaVu Sans Mono");
    data.replace(oldFamily, newFamily);
    QByteArray oldWide;
    QByteArray newWide;
    for (int i = 0; i < oldFamily.size(); ++i)
    {
        // Builds big-endian UTF-16, in which a Latin letter is a zero byte followed by its code.
        // The loop runs over the old name, so the new one must not be shorter.
        oldWide.append('\0').append(oldFamily.at(i));
        newWide.append('\0').append(newFamily.at(i));
    }
    return data.replace(oldWide, newWide);
}

TEST(QtFontPropertyManager, RefreshesItsFamiliesOnceForNoticesWithinOnePassOfTheEventLoop)
{
    const QByteArray family("Orvane Test Mono");
    const QByteArray font = renamedFont(family);
    if (font.isEmpty())
    {
        GTEST_SKIP() << "no DejaVu Sans Mono font to copy";
    }
    QtFontPropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    QtEnumPropertyManager& enums = *manager.subEnumPropertyManager();
    QtProperty* familySub = sub(p, "Family");
    SignalLog log;
    log.record(&enums, &QtEnumPropertyManager::enumNamesChanged, "names");
    // Makes sure the family is really new; if it were already listed, the later check that it
    // appears would prove nothing.
    ASSERT_FALSE(enums.enumNames(familySub).contains(family));

    // one notice comes with the new font, a second one follows
    const int id = QFontDatabase::addApplicationFontFromData(font);
    ASSERT_GE(id, 0);
    emit qGuiApp->fontDatabaseChanged();
    EXPECT_TRUE(log.lines.isEmpty()) << "the refresh waits for the event loop";
    // Runs the waiting refresh. Two notices have arrived by now, and the single "names" line shows
    // that they were merged into one rebuild of the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines.count(), 1);
    EXPECT_TRUE(enums.enumNames(familySub).contains(family));

    QFont chosen = manager.value(p);
    chosen.setFamily(family);
    // The added family must be the selected one before it is removed, or the removal would not
    // test what happens to a font whose family disappears.
    manager.setValue(p, chosen);
    EXPECT_EQ(familySub->valueText(), family);

    // the family goes away: the font takes the first family of the new list
    QFontDatabase::removeApplicationFont(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.lines.count(), 2);
    EXPECT_EQ(enums.value(familySub), 0);
    EXPECT_EQ(manager.value(p).family(), enums.enumNames(familySub).first());
}

TEST(QtFontPropertyManager, CountsAFontThatDiffersOnlyInItsExplicitAttributesAsAChange)
{
    QtFontPropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    SignalLog log;
    log.record(&manager, &QtFontPropertyManager::valueChanged, "value");
    QFont font = manager.value(p);
    // Setting the size it already has changes no visible attribute but marks the size as
    // explicitly set. QFont's == ignores that mark, as the next line confirms, so the manager has
    // to compare more than ==. The second setValue has nothing new and stays silent.
    font.setPointSize(font.pointSize());
    ASSERT_EQ(font, manager.value(p));
    manager.setValue(p, font);
    manager.setValue(p, font);
    EXPECT_EQ(log.lines.count(), 1);

    manager.subBoolPropertyManager()->setValue(sub(p, "Bold"), true);
    EXPECT_EQ(manager.value(p).weight(), QFont::Bold);
    manager.subIntPropertyManager()->setValue(sub(p, "Point Size"), 0);
    EXPECT_EQ(manager.value(p).pointSize(), 1) << "the point size stays at 1 or more";
}

TEST(QtCompoundManagers, KeepWorkingWhenASubPropertyIsDeletedFromOutside)
{
    QtRectPropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    // The manager must notice that Y is gone. If it kept the old pointer, the next setValue would
    // write to a deleted object. The value itself still carries y = 2.
    delete sub(p, "Y");
    manager.setValue(p, QRect(1, 2, 3, 4));
    EXPECT_EQ(manager.value(p), QRect(1, 2, 3, 4));
    EXPECT_EQ(names(p), "X,Width,Height");
    EXPECT_EQ(manager.subIntPropertyManager()->value(sub(p, "Height")), 4);
    // The rectangle (1, 2, 3x4) is too big in both directions, so it becomes the constraint
    // itself. This also passes new limits to the parts while Y is missing.
    manager.setConstraint(p, QRect(0, 0, 2, 2));
    EXPECT_EQ(manager.value(p), QRect(0, 0, 2, 2));
    // Deleting the whole must take the remaining parts with it, so none stay behind in the
    // sub-manager.
    delete p;
    EXPECT_TRUE(manager.subIntPropertyManager()->properties().isEmpty());
}
} // namespace
