/*
 * Checks how brace-notation text becomes the flat string list of a string-list property, and how a
 * manager stores such a list. A table of texts drives one parameterized test, which compares the
 * reported nesting level and the parsed list for every row. The second test works on a manager,
 * where the text is what is kept: setting joins the items and reading parses the joined text
 * again. A list can therefore come back split differently from the way it was set.
 */
#include <gtest/gtest.h>

#include "QtPropertyTestSupport.h"
#include "QtStringListPropertyManager.h"

namespace
{
struct BraceCase
{
    const char* name;
    const char* text;
    // Expected result of validateExpression(): the list levels around the strings, counted up to
    // 3, or -1 for text that cannot be read as a list. "{{a}{b}}" gives 1, because the innermost
    // braces belong to the strings.
    int level;
    QStringList flat;
};

// GoogleTest finds this by argument lookup and uses it in failure messages; the test names carry
// just an index, so this is where the readable case name appears.
void PrintTo(const BraceCase& c, std::ostream* os) { *os << c.name << ": " << c.text; }

class QtBraceNotation : public ::testing::TestWithParam<BraceCase>
{
};

TEST_P(QtBraceNotation, ConvertsTextToTheFlatList)
{
    const BraceCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    EXPECT_EQ(QtStringListPropertyManager::validateExpression(text), c.level);
    EXPECT_EQ(QtStringListPropertyManager::StringToStringList(text), c.flat);
}

// First item of the list returned for unreadable text; the text itself follows as the second item,
// even when it is empty.
const QString marker = QStringLiteral("invalid expression: ");

INSTANTIATE_TEST_SUITE_P(
    StringLists, QtBraceNotation,
    ::testing::Values(
        BraceCase{"list of strings", "{{a}{b}}", 1, {"{", "{a}", "{b}", "}"}},
        BraceCase{"list of lists", "{{{a}{b}}{{c}}}", 2, {"{", "{", "{a}", "{b}", "}", "{", "{c}", "}", "}"}},
        BraceCase{"separators open the next string", "{{a}, {b}}", 1, {"{", "{a}", ", {b}", "}"}},
        BraceCase{"text outside the lists is dropped", "x{{a}}y", 1, {"{", "{a}", "}"}},
        BraceCase{"text before a closing brace joins it", "{{a} x}", 1, {"{", "{a}", " x}"}},
        BraceCase{"quotes protect braces", "{{\"x}y\"}}", 1, {"{", "{\"x}y\"}", "}"}},
        BraceCase{"five levels count as three", "{{{{{a}}}}}", 3, {"{", "{", "{", "{a}", "}", "}", "}", "}"}},
        BraceCase{"unbalanced braces", "{{a}}}", -1, {marker, "{{a}}}"}},
        BraceCase{"no string level", "{}", -1, {marker, "{}"}},
        BraceCase{"empty text", "", -1, {marker, ""}},
        BraceCase{"a marker is not marked again", "invalid expression: {}", -1, {"invalid expression: {}"}}),
    [](const ::testing::TestParamInfo<BraceCase>& info) { return "case" + std::to_string(info.index); });

TEST(QtStringListPropertyManager, StoresTheJoinedTextAndEmitsTheListAsGiven)
{
    QtStringListPropertyManager manager;
    SignalLog log;
    QtProperty* p = manager.addProperty("p");
    log.record(&manager, &QtStringListPropertyManager::propertyChanged, "changed");
    log.record(&manager, &QtStringListPropertyManager::valueChanged, "value");

    // a fresh property holds "{}", which reads back as a marker list
    EXPECT_EQ(p->valueText(), "{}");
    EXPECT_EQ(manager.value(p), QStringList({marker, "{}"}));

    // Both calls join to "{{a}}", since items are concatenated without a separator. The second
    // call therefore changes nothing and stays silent, and the log holds the signals of the first
    // one.
    manager.setValue(p, {"{", "{a}", "}"});
    manager.setValue(p, {"{{a}", "}"});
    EXPECT_EQ(log.take(), QStringList({"changed(p)", "value(p, [{|{a}|}])"}));
    EXPECT_EQ(p->valueText(), "{{a}}");
    EXPECT_EQ(manager.value(p), QStringList({"{", "{a}", "}"}));

    // a marker list written back reads as one item
    manager.setValue(p, {marker, "{"});
    EXPECT_EQ(manager.value(p), QStringList({"invalid expression: {"}));
    manager.setValue(p, {});
    EXPECT_EQ(p->valueText(), "");
    EXPECT_EQ(manager.value(p), QStringList({marker, ""}));
    // Two stored texts changed, each with one propertyChanged and one valueChanged: 2 x 2 = 4.
    EXPECT_EQ(log.take().size(), 4);
}
} // namespace
