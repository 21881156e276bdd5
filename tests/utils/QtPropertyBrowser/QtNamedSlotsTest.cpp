// The kit's private slots are members of the meta-objects: callers reach them by name, with
// QMetaObject::invokeMethod or a connection made by signature, and they do what their signals
// would make them do.
#include <functional>
#include <memory>
#include <vector>

#include <QMetaMethod>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "QtCharEdit.h"
#include "QtCharEditorFactory.h"
#include "QtCheckBoxFactory.h"
#include "QtColorEditorFactory.h"
#include "QtColorPropertyManager.h"
#include "QtCursorEditorFactory.h"
#include "QtDateEditFactory.h"
#include "QtDateTimeEditFactory.h"
#include "QtDoubleSpinBoxFactory.h"
#include "QtEnumEditorFactory.h"
#include "QtFlagPropertyManager.h"
#include "QtFontEditorFactory.h"
#include "QtFontPropertyManager.h"
#include "QtGroupBoxPropertyBrowser.h"
#include "QtKeySequenceEdit.h"
#include "QtKeySequenceEditorFactory.h"
#include "QtLineEditFactory.h"
#include "QtLocalePropertyManager.h"
#include "QtPointFPropertyManager.h"
#include "QtPointPropertyManager.h"
#include "QtPropertyTestSupport.h"
#include "QtRectFPropertyManager.h"
#include "QtRectPropertyManager.h"
#include "QtScrollBarFactory.h"
#include "QtSizeFPropertyManager.h"
#include "QtSizePolicyPropertyManager.h"
#include "QtSizePropertyManager.h"
#include "QtSliderFactory.h"
#include "QtSpinBoxFactory.h"
#include "QtTimeEditFactory.h"
#include "QtUIntSpinBoxFactory.h"
#include "QtVariantPropertyManager.h"

namespace
{
// One test case: a label for the output, a way to create the object and the slot signatures it
// must have.
struct SlotCase
{
    const char* owner;
    // Returns a new object that the caller owns. Creation waits until the test body runs, because
    // the cases themselves are built when tests are registered and the widgets among the objects
    // need a QApplication.
    std::function<QObject*()> make;
    // Normalised signatures, as the meta-object stores them: no spaces, and the plain type in
    // place of a const reference.
    std::vector<const char*> names;
};

// GoogleTest finds this through the argument's namespace, so it has to stay beside SlotCase. It
// makes a failing case show its label instead of the raw bytes of the struct.
void PrintTo(const SlotCase& c, std::ostream* os) { *os << c.owner; }

// Shared by four factories. The unsigned spin box factory is among them, since its slots take int
// as well.
const std::vector<const char*> integerFactorySlots = {
    "slotPropertyChanged(QtProperty*,int)", "slotRangeChanged(QtProperty*,int,int)",
    "slotSingleStepChanged(QtProperty*,int)", "slotSetValue(int)", "slotEditorDestroyed(QObject*)"};

// Builds the list for factories that follow a value but no range or step. Both arguments are full
// signatures, because the value type is part of the slot's name in the meta-object.
std::vector<const char*> valueFactorySlots(const char* propertyChanged, const char* setValue)
{
    return {propertyChanged, setValue, "slotEditorDestroyed(QObject*)"};
}

// Wraps the creation of a T for SlotCase. T needs a default constructor and has to derive from
// QObject.
template <class T>
std::function<QObject*()> maker()
{
    return [] { return new T; };
}

// Empty by design: it does no more than tie the parameter type to the test.
class QtNamedSlots : public ::testing::TestWithParam<SlotCase>
{
};
} // namespace

TEST_P(QtNamedSlots, AreDeclaredPrivateInTheMetaObject)
{
    // The objects are made without a parent, so the unique_ptr is their sole owner.
    const std::unique_ptr<QObject> object(GetParam().make());
    const QMetaObject* meta = object->metaObject();
    for (const char* slot : GetParam().names)
    {
        // The lookup compares the whole signature and includes base classes. It gives -1 for an
        // unknown name and for a method that is not a slot, and the assertion stops there because
        // -1 is no index to pass to method().
        const int index = meta->indexOfSlot(slot);
        ASSERT_GE(index, 0) << slot;
        // Private access does not hinder a call by name or a connection by signature; it shuts out
        // direct calls and pointer-to-member connections from outside the class.
        EXPECT_EQ(meta->method(index).access(), QMetaMethod::Private) << slot;
    }
}

// Each case becomes one test under the Kit prefix. Overloads are told apart by their arguments, so
// the variant manager lists slotValueChanged several times. That list is a selection: the QString
// overload called further down is not in it. To cover another class, add a SlotCase with its
// normalised signatures.
INSTANTIATE_TEST_SUITE_P(
    Kit, QtNamedSlots,
    ::testing::Values(
        SlotCase{"spin box factory", maker<QtSpinBoxFactory>(), integerFactorySlots},
        SlotCase{"slider factory", maker<QtSliderFactory>(), integerFactorySlots},
        SlotCase{"scroll bar factory", maker<QtScrollBarFactory>(), integerFactorySlots},
        SlotCase{"unsigned spin box factory", maker<QtUIntSpinBoxFactory>(), integerFactorySlots},
        SlotCase{"check box factory", maker<QtCheckBoxFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,bool)", "slotSetValue(bool)")},
        SlotCase{"double spin box factory", maker<QtDoubleSpinBoxFactory>(),
                 {"slotPropertyChanged(QtProperty*,double)", "slotRangeChanged(QtProperty*,double,double)",
                  "slotSingleStepChanged(QtProperty*,double)", "slotDecimalsChanged(QtProperty*,int)",
                  "slotSetValue(double)", "slotEditorDestroyed(QObject*)"}},
        SlotCase{"date factory", maker<QtDateEditFactory>(),
                 {"slotPropertyChanged(QtProperty*,QDate)", "slotRangeChanged(QtProperty*,QDate,QDate)",
                  "slotSetValue(QDate)", "slotEditorDestroyed(QObject*)"}},
        SlotCase{"time factory", maker<QtTimeEditFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,QTime)", "slotSetValue(QTime)")},
        SlotCase{"date-time factory", maker<QtDateTimeEditFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,QDateTime)", "slotSetValue(QDateTime)")},
        SlotCase{"key sequence factory", maker<QtKeySequenceEditorFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,QKeySequence)", "slotSetValue(QKeySequence)")},
        SlotCase{"character factory", maker<QtCharEditorFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,QChar)", "slotSetValue(QChar)")},
        SlotCase{"enumeration factory", maker<QtEnumEditorFactory>(),
                 {"slotPropertyChanged(QtProperty*,int)", "slotEnumNamesChanged(QtProperty*,QStringList)",
                  "slotSetValue(int)", "slotEditorDestroyed(QObject*)"}},
        SlotCase{"cursor factory", maker<QtCursorEditorFactory>(),
                 {"slotPropertyChanged(QtProperty*,QCursor)", "slotEnumChanged(QtProperty*,int)",
                  "slotEditorDestroyed(QObject*)"}},
        SlotCase{"colour factory", maker<QtColorEditorFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,QColor)", "slotSetValue(QColor)")},
        SlotCase{"font factory", maker<QtFontEditorFactory>(),
                 valueFactorySlots("slotPropertyChanged(QtProperty*,QFont)", "slotSetValue(QFont)")},
        SlotCase{"line edit factory", maker<QtLineEditFactory>(),
                 {"slotPropertyChanged(QtProperty*,QString)", "slotRegExpChanged(QtProperty*,QRegExp)",
                  "slotSetValue(QObject*)", "slotEditorDestroyed(QObject*)"}},
        SlotCase{"point manager", maker<QtPointPropertyManager>(),
                 {"slotIntChanged(QtProperty*,int)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"size manager", maker<QtSizePropertyManager>(),
                 {"slotIntChanged(QtProperty*,int)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"rectangle manager", maker<QtRectPropertyManager>(),
                 {"slotIntChanged(QtProperty*,int)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"floating point manager", maker<QtPointFPropertyManager>(),
                 {"slotDoubleChanged(QtProperty*,double)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"floating size manager", maker<QtSizeFPropertyManager>(),
                 {"slotDoubleChanged(QtProperty*,double)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"floating rectangle manager", maker<QtRectFPropertyManager>(),
                 {"slotDoubleChanged(QtProperty*,double)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"flag manager", maker<QtFlagPropertyManager>(),
                 {"slotBoolChanged(QtProperty*,bool)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"locale manager", maker<QtLocalePropertyManager>(),
                 {"slotEnumChanged(QtProperty*,int)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"size policy manager", maker<QtSizePolicyPropertyManager>(),
                 {"slotIntChanged(QtProperty*,int)", "slotEnumChanged(QtProperty*,int)",
                  "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"font manager", maker<QtFontPropertyManager>(),
                 {"slotIntChanged(QtProperty*,int)", "slotEnumChanged(QtProperty*,int)",
                  "slotBoolChanged(QtProperty*,bool)", "slotPropertyDestroyed(QtProperty*)",
                  "slotFontDatabaseChanged()", "slotFontDatabaseDelayedChange()"}},
        SlotCase{"colour manager", maker<QtColorPropertyManager>(),
                 {"slotIntChanged(QtProperty*,int)", "slotPropertyDestroyed(QtProperty*)"}},
        SlotCase{"variant manager", maker<QtVariantPropertyManager>(),
                 {"slotValueChanged(QtProperty*,int)", "slotValueChanged(QtProperty*,QKeySequence)",
                  "slotValueChanged(QtProperty*,QSizePolicy)", "slotValueChanged(QtProperty*,QCursor)",
                  "slotRangeChanged(QtProperty*,QSizeF,QSizeF)", "slotSingleStepChanged(QtProperty*,double)",
                  "slotDecimalsChanged(QtProperty*,int)", "slotRegExpChanged(QtProperty*,QRegExp)",
                  "slotConstraintChanged(QtProperty*,QRectF)", "slotEnumNamesChanged(QtProperty*,QStringList)",
                  "slotEnumIconsChanged(QtProperty*,QMap<int,QIcon>)", "slotFlagNamesChanged(QtProperty*,QStringList)",
                  "slotPropertyInserted(QtProperty*,QtProperty*,QtProperty*)",
                  "slotPropertyRemoved(QtProperty*,QtProperty*)"}},
        SlotCase{"key sequence editor", maker<QtKeySequenceEdit>(), {"slotClearShortcut()"}},
        SlotCase{"character editor", maker<QtCharEdit>(), {"slotClearChar()"}}));

TEST(QtNamedFactorySlots, FollowTheManagerAndWriteBackOnlyForARecordedEditor)
{
    // The browser is declared last and so destroyed first, while the factory and the manager its
    // editors refer to still exist.
    QtIntPropertyManager manager;
    QtSpinBoxFactory factory;
    QtGroupBoxPropertyBrowser browser;
    browser.setFactoryForManager(&manager, &factory);
    QtProperty* p = manager.addProperty("p");
    // The range is set before the value, and 0 to 100 leaves room for the numbers used below, so
    // the manager itself has no reason to refuse one of them.
    manager.setRange(p, 0, 100);
    manager.setValue(p, 7);
    browser.addProperty(p);
    // The browser holds a single property, so the first spin box found is its editor.
    auto* editor = browser.findChild<QSpinBox*>();
    ASSERT_NE(editor, nullptr);

    // a value and a range delivered by name reach the editor, not the manager
    ASSERT_TRUE(QMetaObject::invokeMethod(&factory, "slotPropertyChanged", Q_ARG(QtProperty*, p), Q_ARG(int, 9)));
    // The editor shows 9 while the manager still holds 7: a value delivered this way is not
    // written back.
    EXPECT_EQ(editor->value(), 9);
    // Narrows the editor alone. The manager keeps its range of 0 to 100, so its 7 remains valid
    // there although the editor cannot show it.
    ASSERT_TRUE(QMetaObject::invokeMethod(&factory, "slotRangeChanged", Q_ARG(QtProperty*, p), Q_ARG(int, 20),
                                          Q_ARG(int, 30)));
    EXPECT_EQ(editor->minimum(), 20);
    EXPECT_EQ(editor->value(), 20) << "the range re-reads the manager's value, clamped";
    EXPECT_EQ(manager.value(p), 7);

    // slotSetValue writes back only what a recorded editor sends
    ASSERT_TRUE(QMetaObject::invokeMethod(&factory, "slotSetValue", Q_ARG(int, 55)));
    // A call by name has no sender, so the factory cannot match it to an editor. 55 lies within
    // the manager's range, which means it was dropped for want of a sender and not for its size.
    EXPECT_EQ(manager.value(p), 7);
    QSpinBox stranger;
    // The string form is needed because the slot is private. The stranger is a real sender, but
    // one the factory did not create.
    QObject::connect(&stranger, SIGNAL(valueChanged(int)), &factory, SLOT(slotSetValue(int)));
    // 56 fits the default range of a QSpinBox, 0 to 99, so the signal is emitted and the slot does
    // run.
    stranger.setValue(56);
    EXPECT_EQ(manager.value(p), 7);
    // 25 lies within the editor's 20 to 30 as well as the manager's 0 to 100, so it arrives
    // unclamped.
    editor->setValue(25);
    EXPECT_EQ(manager.value(p), 25);

    // an editor forgotten by name follows the manager no more
    ASSERT_TRUE(QMetaObject::invokeMethod(&factory, "slotEditorDestroyed", Q_ARG(QObject*, editor)));
    // The editor itself still exists and is owned by the browser; the slot removed just the
    // factory's record of it. 28 would fit its range, so staying at 25 shows that the link is
    // gone.
    manager.setValue(p, 28);
    EXPECT_EQ(editor->value(), 25);
}

TEST(QtNamedManagerSlots, PassTheirSignalsOnAsTheSignalsWould)
{
    // a coordinate edited through the point manager's slot moves the point
    QtPointPropertyManager points;
    QtProperty* point = points.addProperty("point");
    points.setValue(point, QPoint(1, 2));
    // The first sub-property stands for the x coordinate, as the change from (1, 2) to (5, 2)
    // below confirms.
    QtProperty* x = point->subProperties().at(0);
    ASSERT_TRUE(QMetaObject::invokeMethod(&points, "slotIntChanged", Q_ARG(QtProperty*, x), Q_ARG(int, 5)));
    EXPECT_EQ(points.value(point), QPoint(5, 2));
    // a sub-property forgotten by name is edited no more
    ASSERT_TRUE(QMetaObject::invokeMethod(&points, "slotPropertyDestroyed", Q_ARG(QtProperty*, x)));
    // The same call as before with 8 instead of 5. With the record of the sub-property gone it has
    // no point to change, so (5, 2) stays.
    ASSERT_TRUE(QMetaObject::invokeMethod(&points, "slotIntChanged", Q_ARG(QtProperty*, x), Q_ARG(int, 8)));
    EXPECT_EQ(points.value(point), QPoint(5, 2));

    // a flag switched through the flag manager's slot sets its bit
    QtFlagPropertyManager flags;
    QtProperty* flagProperty = flags.addProperty("flags");
    // Two names make two sub-properties, one for each bit in order. Switching on index 1 gives 1
    // << 1 = 2, and the exact result shows that the bit of "A" stayed clear.
    flags.setFlagNames(flagProperty, {"A", "B"});
    ASSERT_TRUE(QMetaObject::invokeMethod(&flags, "slotBoolChanged",
                                          Q_ARG(QtProperty*, flagProperty->subProperties().at(1)), Q_ARG(bool, true)));
    EXPECT_EQ(flags.value(flagProperty), 2);

    // the variant manager forwards a typed manager's value and attribute as its own signals
    QtVariantPropertyManager variants;
    QtVariantProperty* text = variants.addProperty(QMetaType::QString, "text");
    // A variant property is backed by a property of the typed manager. The slots take that inner
    // one, and the signals have to name the outer one.
    QtProperty* wrapped = variants.getProperty(text);
    ASSERT_NE(wrapped, nullptr);
    QSignalSpy values(&variants, &QtVariantPropertyManager::valueChanged);
    QSignalSpy attributes(&variants, &QtVariantPropertyManager::attributeChanged);
    // The overload is chosen by the type names in Q_ARG, so they have to match the slot's
    // parameter types exactly.
    ASSERT_TRUE(QMetaObject::invokeMethod(&variants, "slotValueChanged", Q_ARG(QtProperty*, wrapped),
                                          Q_ARG(QString, QStringLiteral("abc"))));
    ASSERT_EQ(values.count(), 1);
    // The signal carries the variant property, not the wrapped one that was passed in.
    EXPECT_EQ(values.at(0).at(0).value<QtProperty*>(), text);
    EXPECT_EQ(values.at(0).at(1).value<QVariant>(), QVariant(QStringLiteral("abc")));
    ASSERT_TRUE(QMetaObject::invokeMethod(&variants, "slotRegExpChanged", Q_ARG(QtProperty*, wrapped),
                                          Q_ARG(QRegExp, QRegExp("[a-z]+"))));
    // An attribute change is reported with the property, the attribute's name and its new value,
    // hence the checks at positions 1 and 2.
    ASSERT_EQ(attributes.count(), 1);
    EXPECT_EQ(attributes.at(0).at(1).toString(), QStringLiteral("regExp"));
    EXPECT_EQ(attributes.at(0).at(2).value<QVariant>().toRegExp().pattern(), QStringLiteral("[a-z]+"));
    // a property of no variant counterpart is dropped
    QtIntPropertyManager others;
    // This property belongs to a separate integer manager, so the lookup for an outer property
    // finds none. The call itself succeeds, and the value count stays at 1.
    ASSERT_TRUE(QMetaObject::invokeMethod(&variants, "slotValueChanged", Q_ARG(QtProperty*, others.addProperty("x")),
                                          Q_ARG(int, 1)));
    EXPECT_EQ(values.count(), 1);
}

TEST(QtNamedEditorSlots, ClearASetValueOnceAndAnEmptyOneNever)
{
    QtKeySequenceEdit keys;
    QSignalSpy keyChanges(&keys, &QtKeySequenceEdit::keySequenceChanged);
    keys.setKeySequence(QKeySequence(QStringLiteral("Ctrl+S")));
    // The first round clears the value, the second meets an empty editor. One signal in total
    // shows that neither the second call nor the setter above emitted.
    for (int n = 0; n < 2; ++n)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(&keys, "slotClearShortcut"));
    }
    ASSERT_EQ(keyChanges.count(), 1);
    // The one signal carries the empty sequence, which is the new value, not the one that was
    // cleared.
    EXPECT_TRUE(keyChanges.at(0).at(0).value<QKeySequence>().isEmpty());

    QtCharEdit chars;
    QSignalSpy charChanges(&chars, &QtCharEdit::valueChanged);
    chars.setValue(QChar('x'));
    // The same two rounds for the character editor: 'x' is cleared once, and the null character
    // that remains is not reported again.
    for (int n = 0; n < 2; ++n)
    {
        ASSERT_TRUE(QMetaObject::invokeMethod(&chars, "slotClearChar"));
    }
    ASSERT_EQ(charChanges.count(), 1);
    EXPECT_TRUE(chars.value().isNull());
}
