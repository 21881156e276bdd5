/*
 * Checks the variant property manager, which offers properties of many types through one QVariant
 * interface and keeps a wrapped property of a typed manager behind each. Tests create a property
 * by type id, act on it, and compare its value, its attributes or the recorded signals. Recorded
 * variants read as type id, colon and text, so "2:7" is the int 7. Sub-properties of compound
 * values are mirrored as variant properties, and changes have to travel both ways. A parameterized
 * table sets one attribute on a fresh property and reads it back.
 */
#include <QSizePolicy>

#include <gtest/gtest.h>

#include "QtGroupPropertyManager.h"
#include "QtPropertyTestSupport.h"
#include "QtVariantPropertyManager.h"

namespace
{
// Gives "name:type id" for the direct sub-properties in order, for example "X:2,Y:2" for a point
// with two int parts. The cast holds only because the sub-properties of a variant property are
// variant properties too, so do not pass a property of another manager.
QString subNames(const QtProperty* property)
{
    QStringList names;
    for (const QtProperty* sub : property->subProperties())
    {
        names << QStringLiteral("%1:%2").arg(sub->propertyName()).arg(static_cast<const QtVariantProperty*>(sub)->propertyType());
    }
    return names.join(QLatin1Char(','));
}

// Connects three signals to one log, so that their order relative to each other can be checked as
// well. Call it after the preparation of a test, or the signals of the preparation are recorded
// too.
void recordVariant(SignalLog& log, QtVariantPropertyManager& manager)
{
    log.record(&manager, &QtVariantPropertyManager::valueChanged, "value");
    log.record(&manager, &QtVariantPropertyManager::attributeChanged, "attribute");
    log.record(&manager, &QtAbstractPropertyManager::propertyChanged, "changed");
}

TEST(QtVariantPropertyManager, CreatesPropertiesOfSupportedTypesOnly)
{
    QtVariantPropertyManager manager;
    // 27 is the id of QRegExp, which serves as the type of an attribute but not of a property. An
    // unsupported type yields null and a value type of 0.
    for (int type : {0, 27, 1000, static_cast<int>(QMetaType::QPolygon)})
    {
        EXPECT_EQ(manager.addProperty(type, "p"), nullptr) << type;
        EXPECT_FALSE(manager.isPropertyTypeSupported(type));
        EXPECT_EQ(manager.valueType(type), 0);
    }
    // The base class version takes a name without a type. The manager cannot choose a typed
    // manager from that, so it returns null and leaves no half-made property in its list.
    QtAbstractPropertyManager& base = manager;
    EXPECT_EQ(base.addProperty("plain"), nullptr);
    EXPECT_TRUE(manager.properties().isEmpty());

    const int enumType = QtVariantPropertyManager::enumTypeId();
    EXPECT_EQ(enumType, QMetaType::type("QtEnumPropertyType"));
    EXPECT_EQ(QtVariantPropertyManager::flagTypeId(), QMetaType::type("QtFlagPropertyType"));
    EXPECT_EQ(QtVariantPropertyManager::groupTypeId(), QMetaType::type("QtGroupPropertyType"));
    EXPECT_EQ(QtVariantPropertyManager::iconMapTypeId(), QMetaType::type("QtIconMap"));
    QtVariantProperty* choice = manager.addProperty(enumType, "choice");
    ASSERT_NE(choice, nullptr);
    // An enum property has its own property type, but its value is a plain int, the index of the
    // chosen name.
    EXPECT_EQ(choice->valueType(), QMetaType::Int);
    EXPECT_EQ(choice->value().userType(), QMetaType::Int);
    EXPECT_EQ(manager.variantProperty(choice), choice);
    // variantProperty() leads to the outer property and getProperty() to the wrapped one inside
    // the typed manager.
    EXPECT_EQ(manager.getProperty(choice), wrappedProperty(choice));
    EXPECT_NE(manager.getProperty(choice), nullptr);
}

TEST(QtVariantPropertyManager, MirrorsTheSubPropertiesOfACompoundValue)
{
    QtVariantPropertyManager manager;
    QtVariantProperty* point = manager.addProperty(QMetaType::QPoint, "point");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(subNames(point), "X:2,Y:2");
    EXPECT_EQ(manager.addProperty(QMetaType::QSizePolicy, "policy")->subProperties().count(), 4);
    // section() drops the first entry, so the comparison begins with the second sub-property.
    EXPECT_EQ(subNames(manager.addProperty(QMetaType::QFont, "font")).section(',', 1), "Point Size:2,Bold:1,Italic:1,Underline:1,Strikeout:1,Kerning:1");

    SignalLog log;
    recordVariant(log, manager);
    // The point starts at (0, 0), so X stays the same and sends nothing. The second call sets an
    // equal value and sends nothing either, which leaves one pair of signals for Y and one for the
    // point.
    point->setValue(QPoint(0, 7));
    point->setValue(QPoint(0, 7));
    EXPECT_EQ(log.take(), QStringList({"value(Y, 2:7)", "changed(Y)", "value(point, 25:(0, 7))", "changed(point)"}));
    auto* y = static_cast<QtVariantProperty*>(point->subProperties().at(1));
    // the point manager hears its sub-manager first, so the point is announced before the mirror
    y->setValue(-3);
    EXPECT_EQ(point->value().toPoint(), QPoint(0, -3));
    EXPECT_EQ(log.take(), QStringList({"value(point, 25:(0, -3))", "changed(point)", "value(Y, 2:-3)", "changed(Y)"}));
    EXPECT_EQ(point->valueText(), "(0, -3)");

    // new flag names replace the boolean mirrors
    QtVariantProperty* flags = manager.addProperty(QtVariantPropertyManager::flagTypeId(), "flags");
    EXPECT_TRUE(flags->subProperties().isEmpty());
    flags->setAttribute("flagNames", QStringList({"A", "B"}));
    EXPECT_EQ(subNames(flags), "A:1,B:1");
    flags->setAttribute("flagNames", QStringList({"C"}));
    EXPECT_EQ(subNames(flags), "C:1");
    // "C" is now the first flag and so stands for bit 0, which makes the value 1. The mirrors of
    // "A" and "B" no longer count.
    static_cast<QtVariantProperty*>(flags->subProperties().first())->setValue(true);
    EXPECT_EQ(flags->value(), QVariant(1));

    // deleting the compound property takes its mirrors along
    const int count = manager.properties().count();
    delete point;
    // The point and its mirrors X and Y leave the manager together: 1 + 2 = 3.
    EXPECT_EQ(manager.properties().count(), count - 3);
}

TEST(QtVariantPropertyManager, CarriesUnsignedValuesAsIntVariants)
{
    QtVariantPropertyManager manager;
    QtVariantProperty* p = manager.addProperty(QMetaType::UInt, "p");
    EXPECT_EQ(p->valueType(), QMetaType::UInt);
    // The property reports UInt as its value type, yet its variants hold an int. The same goes for
    // the range, whose default upper end is the largest int, 2147483647.
    EXPECT_EQ(p->value().userType(), QMetaType::Int);
    EXPECT_EQ(p->attributeValue("maximum"), QVariant(2147483647));
    EXPECT_EQ(manager.attributeType(QMetaType::UInt, "maximum"), QMetaType::UInt);
    // Input is converted on the way in, so an unsigned variant and a numeric text both end up as
    // int variants.
    p->setValue(QVariant(42u));
    EXPECT_EQ(p->value(), QVariant(42));
    p->setValue(QStringLiteral("17"));
    EXPECT_EQ(p->value(), QVariant(17));
}

TEST(QtVariantPropertyManager, AnnouncesARangeThatMovesTheValueBeforeTheValue)
{
    QtVariantPropertyManager manager;
    QtVariantProperty* p = manager.addProperty(QMetaType::Int, "p");
    // Set before the recording starts, so that the log shows just the effects of the new range.
    p->setValue(3);
    SignalLog log;
    recordVariant(log, manager);
    // The new minimum 5 lies above the value 3, which is raised to 5. Both ends of the range are
    // announced first, including the unchanged maximum, so a listener knows the new range when the
    // value arrives.
    p->setAttribute("minimum", 5);
    EXPECT_EQ(log.take(), QStringList({"attribute(p, \"minimum\", 2:5)", "attribute(p, \"maximum\", 2:2147483647)",
                                       "value(p, 2:5)", "changed(p)"}));
    // None of the three calls may send a signal: an invalid variant and a list cannot be turned
    // into an int, and 5 is already the value.
    p->setValue(QVariant());
    p->setValue(5);
    p->setValue(QVariantList());
    EXPECT_TRUE(log.lines.isEmpty());
}

TEST(QtVariantPropertyManager, GroupsHaveNoValue)
{
    QtVariantPropertyManager manager;
    QtVariantProperty* group = manager.addProperty(QtVariantPropertyManager::groupTypeId(), "group");
    ASSERT_NE(group, nullptr);
    EXPECT_FALSE(group->hasValue());
    EXPECT_EQ(group->valueType(), 0);
    EXPECT_FALSE(group->value().isValid());
    SignalLog log;
    recordVariant(log, manager);
    // A group accepts no value of any kind, so both calls must pass without a signal.
    group->setValue(5);
    group->setValue(QStringLiteral("x"));
    EXPECT_TRUE(log.lines.isEmpty());
    EXPECT_TRUE(manager.attributes(QtVariantPropertyManager::groupTypeId()).isEmpty());
}

TEST(QtVariantPropertyManager, ComparesBaseDataValuesAndValueTypes)
{
    QtVariantPropertyManager manager;
    // All properties here share one name, so that the results depend on value and value type
    // alone.
    QtVariantProperty* a = manager.addProperty(QMetaType::Int, "same");
    QtVariantProperty* b = manager.addProperty(QMetaType::Int, "same");
    QtVariantProperty* unsignedOne = manager.addProperty(QMetaType::UInt, "same");
    a->setValue(4);
    b->setValue(4);
    unsignedOne->setValue(4);
    EXPECT_TRUE(a->compare(b));
    EXPECT_FALSE(a->compare(unsignedOne)) << "equal values of other value types";
    b->setValue(5);
    EXPECT_FALSE(a->compare(b));

    QtGroupPropertyManager groups;
    QtProperty* plain = groups.addProperty("same");
    // A property of another kind of manager has no variant value to compare with, so the same name
    // is not enough.
    EXPECT_FALSE(a->compare(plain));
}

// Sets one attribute on a fresh property of one type and reads it back.
struct AttributeCase
{
    // Becomes part of the test name, so it may contain only letters, digits and underscores, and
    // no two rows may share it.
    const char* name;
    int type;
    QString attribute;
    QVariant value;
    // What toText() gives for the attribute after setting it, as type id, colon and text, or
    // "invalid" when the type has no such attribute.
    QString expected;
};

void PrintTo(const AttributeCase& c, std::ostream* os) { *os << c.name; }

class QtVariantAttributes : public ::testing::TestWithParam<AttributeCase>
{
};

TEST_P(QtVariantAttributes, ReadWhatWasSetOrIgnoreWhatDoesNotApply)
{
    const AttributeCase& c = GetParam();
    QtVariantPropertyManager manager;
    QtVariantProperty* p = manager.addProperty(c.type, "p");
    ASSERT_NE(p, nullptr);
    // An attribute the type does not have is ignored without an error, which is why the reading
    // below can be compared in every case.
    p->setAttribute(c.attribute, c.value);
    EXPECT_EQ(toText(p->attributeValue(c.attribute)), c.expected);
}

// Ids of the manager's own types come from calls and are not compile-time constants. The table and
// the last test share these two.
const int enumType = QtVariantPropertyManager::enumTypeId();
const int flagType = QtVariantPropertyManager::flagTypeId();

// The rows cover conversion, limits and refusal. The text "3" is taken as the int 3 and the float
// 1.5 as a double. Decimals are kept between 0 and 13, so 20 becomes 13 and -2 becomes 0. A string
// list is no number, so the minimum of the double keeps its default of -2147483647.
INSTANTIATE_TEST_SUITE_P(
    Attributes, QtVariantAttributes,
    ::testing::Values(
        AttributeCase{"int_minimum", QMetaType::Int, "minimum", 5, "2:5"},
        AttributeCase{"int_step_from_text", QMetaType::Int, "singleStep", QStringLiteral("3"), "2:3"},
        AttributeCase{"uint_maximum", QMetaType::UInt, "maximum", 7u, "2:7"},
        AttributeCase{"int_has_no_decimals", QMetaType::Int, "decimals", 3, "invalid"},
        AttributeCase{"bool_has_no_maximum", QMetaType::Bool, "maximum", 1, "invalid"},
        AttributeCase{"double_minimum_from_float", QMetaType::Double, "minimum", 1.5f, "6:1.5"},
        AttributeCase{"double_minimum_not_a_list", QMetaType::Double, "minimum", QStringList({"1"}),
                      "6:-2147483647"},
        AttributeCase{"double_decimals_bounded", QMetaType::Double, "decimals", 20, "2:13"},
        AttributeCase{"string_expression", QMetaType::QString, "regExp", QRegExp("[a-z]+"), "27:[a-z]+"},
        AttributeCase{"date_maximum", QMetaType::QDate, "maximum", QDate(2030, 1, 2), "14:2030-01-02"},
        AttributeCase{"pointf_decimals", QMetaType::QPointF, "decimals", 4, "2:4"},
        AttributeCase{"size_maximum", QMetaType::QSize, "maximum", QSize(30, 40), "21:30x40"},
        AttributeCase{"sizef_minimum", QMetaType::QSizeF, "minimum", QSizeF(1.5, 2), "22:1.5x2"},
        AttributeCase{"rect_constraint", QMetaType::QRect, "constraint", QRect(0, 0, 100, 50), "19:(0, 0, 100x50)"},
        AttributeCase{"rectf_decimals", QMetaType::QRectF, "decimals", -2, "2:0"},
        AttributeCase{"enum_names", enumType, "enumNames", QStringList({"a", "b"}), "11:[a|b]"},
        AttributeCase{"flag_names", flagType, "flagNames", QStringList({"x"}), "11:[x]"},
        AttributeCase{"unknown_attribute", QMetaType::QColor, "minimum", QColor(Qt::red), "invalid"}),
    [](const ::testing::TestParamInfo<AttributeCase>& info) { return std::string(info.param.name); });

TEST(QtVariantPropertyManager, ListsTheAttributesOfEachTypeInOrder)
{
    QtVariantPropertyManager manager;
    // The names are expected in alphabetical order, not in the order of importance or of
    // declaration, so a new attribute has to be inserted at its sorted place in these lists.
    EXPECT_EQ(manager.attributes(QMetaType::Double), QStringList({"decimals", "maximum", "minimum", "singleStep"}));
    EXPECT_EQ(manager.attributes(QMetaType::UInt), QStringList({"maximum", "minimum", "singleStep"}));
    EXPECT_EQ(manager.attributes(QMetaType::QRectF), QStringList({"constraint", "decimals"}));
    EXPECT_EQ(manager.attributes(enumType), QStringList({"enumIcons", "enumNames"}));
    EXPECT_TRUE(manager.attributes(QMetaType::Bool).isEmpty());
    // An unknown type id gives an empty list, just like a known type without attributes.
    EXPECT_TRUE(manager.attributes(12345).isEmpty());
    EXPECT_EQ(manager.attributeType(QMetaType::QString, "regExp"), QMetaType::QRegExp);
    EXPECT_EQ(manager.attributeType(enumType, "enumIcons"), QtVariantPropertyManager::iconMapTypeId());
    // 0 means that the type has no such attribute.
    EXPECT_EQ(manager.attributeType(QMetaType::Bool, "maximum"), 0);

    // a string's expression is a QRegExp, the match-all wildcard at first
    const QVariant expression = manager.addProperty(QMetaType::QString, "text")->attributeValue("regExp");
    EXPECT_EQ(expression.userType(), QMetaType::QRegExp);
    EXPECT_EQ(expression.toRegExp(), QRegExp("*", Qt::CaseSensitive, QRegExp::Wildcard));

    // icons travel as icon maps
    QtVariantProperty* choice = manager.addProperty(enumType, "choice");
    QMap<int, QIcon> icons;
    // Even a null icon is an entry of the map, so the map read back below must still contain one
    // element.
    icons[0] = QIcon();
    choice->setAttribute("enumIcons", QVariant::fromValue(icons));
    EXPECT_EQ(choice->attributeValue("enumIcons").userType(), QtVariantPropertyManager::iconMapTypeId());
    // decltype avoids writing the map type out: the preprocessor would take the comma in its
    // template arguments as a separator between macro arguments.
    EXPECT_EQ(choice->attributeValue("enumIcons").value<decltype(icons)>().count(), 1);
}
} // namespace
