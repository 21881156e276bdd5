#include <QBitmap>

#include <gtest/gtest.h>

#include "QtBoolPropertyManager.h"
#include "QtCharPropertyManager.h"
#include "QtCursorPropertyManager.h"
#include "QtDatePropertyManager.h"
#include "QtDateTimePropertyManager.h"
#include "QtDoublePropertyManager.h"
#include "QtEnumPropertyManager.h"
#include "QtGroupPropertyManager.h"
#include "QtKeySequencePropertyManager.h"
#include "QtPropertyTestSupport.h"
#include "QtStringPropertyManager.h"
#include "QtTimePropertyManager.h"
#include "QtUIntPropertyManager.h"

namespace
{
template <class Manager>
QString integerState(const Manager& manager, const QtProperty* p)
{
    return QStringLiteral("value %1 in %2..%3 step %4")
        .arg(manager.value(p))
        .arg(manager.minimum(p))
        .arg(manager.maximum(p))
        .arg(manager.singleStep(p));
}

template <class Manager>
void recordRanged(SignalLog& log, Manager& manager)
{
    log.record(&manager, &Manager::propertyChanged, "changed");
    log.record(&manager, &Manager::valueChanged, "value");
    log.record(&manager, &Manager::rangeChanged, "range");
}

template <class Manager>
void recordSimple(SignalLog& log, Manager& manager)
{
    log.record(&manager, &Manager::propertyChanged, "changed");
    log.record(&manager, &Manager::valueChanged, "value");
}

QStringList integerRange()
{
    QtIntPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    recordRanged(log, manager);
    log.record(&manager, &QtIntPropertyManager::singleStepChanged, "step");
    log.lines << integerState(manager, p);
    manager.setValue(p, -2147483647 - 1);
    log.lines << integerState(manager, p);
    manager.setRange(p, 10, 5);
    manager.setRange(p, 5, 10);
    manager.setRange(p, 10, 5);
    manager.setValue(p, 99);
    manager.setValue(p, 11);
    manager.setSingleStep(p, -3);
    log.lines << integerState(manager, p);
    return log.lines;
}

QStringList integerBorders()
{
    QtIntPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    manager.setRange(p, 0, 10);
    manager.setValue(p, 3);
    recordRanged(log, manager);
    manager.setMinimum(p, 20);
    log.lines << integerState(manager, p);
    manager.setMinimum(p, 20);
    manager.setRange(p, 0, 10);
    manager.setMaximum(p, -5);
    log.lines << integerState(manager, p);
    return log.lines;
}

QStringList unsignedRange()
{
    QtUIntPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    recordRanged(log, manager);
    log.lines << integerState(manager, p);
    manager.setValue(p, 7);
    manager.setValue(p, -1);
    log.lines << integerState(manager, p);
    return log.lines;
}

QStringList doubleDecimals()
{
    QtDoublePropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    log.lines << manager.valueText(p) << QString::number(manager.minimum(p), 'f', 0);
    manager.setValue(p, 3.14159);
    recordRanged(log, manager);
    log.record(&manager, &QtDoublePropertyManager::decimalsChanged, "decimals");
    log.lines << p->valueText();
    manager.setDecimals(p, 20);
    manager.setDecimals(p, 20);
    log.lines << QString::number(manager.decimals(p)) << toText(manager.value(p));
    manager.setDecimals(p, -1);
    log.lines << p->valueText();
    manager.setRange(p, 0.5, 0.25);
    return log.lines;
}

QStringList enumerationRules()
{
    QtEnumPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    recordSimple(log, manager);
    log.record(&manager, &QtEnumPropertyManager::enumNamesChanged, "names");
    log.record(&manager, &QtEnumPropertyManager::enumIconsChanged, "icons");
    log.lines << toText(manager.value(p));
    manager.setValue(p, -7);
    manager.setEnumNames(p, {"a", "b"});
    manager.setEnumNames(p, {"a", "b"});
    manager.setValue(p, 5);
    manager.setValue(p, -1);
    manager.setValue(p, 1);
    log.lines << p->valueText();
    manager.setEnumIcons(p, {});
    manager.setEnumIcons(p, {});
    manager.setEnumNames(p, {});
    log.lines << toText(manager.value(p)) << p->valueText();
    return log.lines;
}

QStringList stringExpression()
{
    QtStringPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    recordSimple(log, manager);
    log.record(&manager, &QtStringPropertyManager::regExpChanged, "regExp");
    // a new property takes every text, paths and line breaks included
    manager.setValue(p, "/data/a b\nc");
    manager.setRegExp(p, QRegExp("[0-9]+"));
    manager.setRegExp(p, QRegExp("[0-9]+"));
    log.lines << p->valueText();
    manager.setValue(p, "abc");
    manager.setValue(p, "12x");
    manager.setValue(p, "123");
    manager.setRegExp(p, QRegExp("[0-9]"));
    log.lines << manager.value(p);
    // an invalid expression lets every text through
    manager.setRegExp(p, QRegExp("[0-9"));
    manager.setValue(p, "letters");
    return log.lines;
}

QStringList dateRange()
{
    QtDatePropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    log.lines << toText(manager.minimum(p)) << toText(manager.maximum(p))
              << QString(manager.value(p) == QDate::currentDate() ? "today" : "not today");
    recordRanged(log, manager);
    manager.setValue(p, QDate());
    manager.setRange(p, QDate(2020, 1, 1), QDate(2000, 1, 1));
    manager.setValue(p, QDate(2030, 6, 1));
    log.lines << p->valueText();
    return log.lines;
}

QStringList simpleValues()
{
    QtBoolPropertyManager bools;
    QtCharPropertyManager chars;
    QtKeySequencePropertyManager keys;
    QtTimePropertyManager times;
    QtDateTimePropertyManager dateTimes;
    SignalLog log;
    QtProperty* b = bools.addProperty("b");
    QtProperty* c = chars.addProperty("c");
    QtProperty* k = keys.addProperty("k");
    QtProperty* t = times.addProperty("t");
    QtProperty* dt = dateTimes.addProperty("dt");
    recordSimple(log, bools);
    recordSimple(log, chars);
    recordSimple(log, keys);
    recordSimple(log, times);
    recordSimple(log, dateTimes);
    log.lines << b->valueText() << toText(b->valueIcon().isNull()) << toText(c->valueText());
    for (int round = 0; round < 2; ++round)
    {
        bools.setValue(b, true);
        chars.setValue(c, QChar('x'));
        keys.setValue(k, QKeySequence("Ctrl+S"));
        times.setValue(t, QTime(12, 30));
        dateTimes.setValue(dt, QDateTime(QDate(2024, 2, 29), QTime(8, 0)));
    }
    log.lines << b->valueText() << c->valueText() << toText(k->valueText().isEmpty());
    return log.lines;
}

QStringList cursorValues()
{
    QtCursorPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    recordSimple(log, manager);
    log.lines << p->valueText();
    manager.setValue(p, QCursor(Qt::ArrowCursor));
    manager.setValue(p, QCursor(Qt::OpenHandCursor));
    log.lines << p->valueText();
    QBitmap bitmap(16, 16);
    bitmap.clear();
    const QCursor custom(bitmap, bitmap);
    manager.setValue(p, custom);
    manager.setValue(p, custom);
    log.lines << toText(p->valueText().isEmpty());
    return log.lines;
}

QStringList propertiesOfOthers()
{
    QtIntPropertyManager ints;
    QtEnumPropertyManager enums;
    QtDatePropertyManager dates;
    QtGroupPropertyManager groups;
    QtProperty* foreign = groups.addProperty("foreign");
    SignalLog log;
    recordSimple(log, ints);
    ints.setValue(foreign, 3);
    enums.setEnumNames(foreign, {"a"});
    return {integerState(ints, foreign), toText(enums.value(foreign)), toText(enums.enumNames(foreign)),
            toText(dates.value(foreign).isNull()), toText(ints.valueText(foreign)), toText(foreign->hasValue()),
            toText(foreign->valueText()), toText(foreign->valueIcon().isNull()), log.lines.join(";")};
}

class QtPropertyManagerCases : public ::testing::TestWithParam<ManagerCase>
{
};

TEST_P(QtPropertyManagerCases, EmitAndStore) { EXPECT_EQ(GetParam().run(), GetParam().expected); }

INSTANTIATE_TEST_SUITE_P(
    Managers, QtPropertyManagerCases,
    ::testing::Values(
        ManagerCase{"integer range",
                    integerRange,
                    {"value 0 in -2147483647..2147483647 step 1", "changed(p)", "value(p, -2147483647)",
                     "value -2147483647 in -2147483647..2147483647 step 1", "range(p, 5, 10)", "changed(p)",
                     "value(p, 5)", "changed(p)", "value(p, 10)", "step(p, 0)", "value 10 in 5..10 step 0"}},
        ManagerCase{"integer borders",
                    integerBorders,
                    {"range(p, 20, 20)", "changed(p)", "value(p, 20)", "value 20 in 20..20 step 1", "range(p, 0, 10)",
                     "changed(p)", "value(p, 10)", "range(p, -5, -5)", "changed(p)", "value(p, -5)",
                     "value -5 in -5..-5 step 1"}},
        ManagerCase{"unsigned range",
                    unsignedRange,
                    {"value 0 in 0..2147483647 step 1", "changed(p)", "value(p, 7)", "changed(p)", "value(p, 0)",
                     "value 0 in 0..2147483647 step 1"}},
        ManagerCase{"double decimals",
                    doubleDecimals,
                    {"0.00", "-2147483647", "3.14", "decimals(p, 13)", "13", "3.14159", "decimals(p, 0)", "3",
                     "range(p, 0.25, 0.5)", "changed(p)", "value(p, 0.5)"}},
        ManagerCase{"enumeration rules",
                    enumerationRules,
                    {"-1", "names(p, [a|b])", "changed(p)", "value(p, 0)", "changed(p)", "value(p, 1)", "b",
                     "icons(p, 0 icons)", "changed(p)", "icons(p, 0 icons)", "changed(p)", "names(p, [])",
                     "changed(p)", "value(p, -1)", "-1", ""}},
        ManagerCase{"string expression",
                    stringExpression,
                    {"changed(p)", "value(p, \"/data/a b\nc\")", "regExp(p, [0-9]+)", "/data/a b\nc", "changed(p)",
                     "value(p, \"123\")", "regExp(p, [0-9])", "123", "regExp(p, [0-9)", "changed(p)",
                     "value(p, \"letters\")"}},
        ManagerCase{"date range",
                    dateRange,
                    {"1752-09-14", "7999-12-31", "today", "changed(p)", "value(p, 1752-09-14)",
                     "range(p, 2000-01-01, 2020-01-01)", "changed(p)", "value(p, 2000-01-01)", "changed(p)",
                     "value(p, 2020-01-01)", QDate(2020, 1, 1).toString(QLocale().dateFormat(QLocale::ShortFormat))}},
        ManagerCase{"simple values",
                    simpleValues,
                    {"False", "false", "\"\"", "changed(b)", "value(b, true)", "changed(c)", "value(c, 120)",
                     "changed(k)", "value(k, Ctrl+S)", "changed(t)", "value(t, 12:30:00.000)", "changed(dt)",
                     "value(dt, 2024-02-29T08:00:00.000)", "True", "x", "false"}},
        ManagerCase{"cursor shapes",
                    cursorValues,
                    {"Arrow", "changed(p)", "value(p, shape 17)", "Open Hand", "changed(p)", "value(p, shape 24)",
                     "changed(p)", "value(p, shape 24)", "true"}},
        ManagerCase{"properties of other managers",
                    propertiesOfOthers,
                    {"value 0 in 0..0 step 0", "-1", "[]", "true", "\"\"", "false", "\"\"", "true", ""}}),
    managerCaseName);

TEST(QtStringPropertyManager, StartsWithTheCaseSensitiveMatchAllWildcard)
{
    QtStringPropertyManager manager;
    QtProperty* p = manager.addProperty("p");
    const QRegExp expression = manager.regExp(p);
    EXPECT_EQ(expression.pattern(), "*");
    EXPECT_EQ(expression.patternSyntax(), QRegExp::Wildcard);
    EXPECT_EQ(expression.caseSensitivity(), Qt::CaseSensitive);
    QtStringPropertyManager other;
    EXPECT_TRUE(other.regExp(p).isEmpty()) << "a property that the manager does not hold";
}

TEST(QtBoolPropertyManager, ShowsACheckBoxImageOfTheState)
{
    QtBoolPropertyManager manager;
    QtProperty* on = manager.addProperty("on");
    QtProperty* off = manager.addProperty("off");
    manager.setValue(on, true);
    const QImage onImage = on->valueIcon().pixmap(32).toImage();
    const QImage offImage = off->valueIcon().pixmap(32).toImage();
    ASSERT_FALSE(onImage.isNull());
    EXPECT_EQ(onImage.size(), offImage.size());
    EXPECT_NE(onImage, offImage);
    EXPECT_EQ(onImage, manager.valueIcon(on).pixmap(32).toImage()) << "drawn once and kept";
}
} // namespace
