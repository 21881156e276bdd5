/*
 * Checks which editors the variant editor factory makes for the value types, how it attaches to
 * the typed managers inside a variant manager, and what is left when the factory or the manager is
 * destroyed. A group-box browser asks for an editor as soon as a property is added, so a recording
 * subclass can note the editor classes in creation order, a compound row before its parts. Two
 * helpers read protected members of QObject and the factory base to count connections and served
 * managers. The last test uses a tree browser, which asks for an editor when an item is edited.
 */
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "QtGroupBoxPropertyBrowser.h"
#include "QtIntPropertyManager.h"
#include "QtPointPropertyManager.h"
#include "QtPropertyTestSupport.h"
#include "QtSpinBoxFactory.h"
#include "QtTreePropertyBrowser.h"
#include "QtVariantEditorFactory.h"

namespace
{
void settle()
{
    // Deferred deletions are sent explicitly, since no event loop runs around a test to carry them
    // out. The passes before and after deliver the events that lead to the deletions and those
    // that follow from them.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

//! A group-box browser that notes the class of every editor it gets, or "none".
class RecordingGroupBoxBrowser : public QtGroupBoxPropertyBrowser
{
public:
    // Entries read "name:class" in the order of the requests and pile up until a test clears them,
    // so tests clear the list between batches.
    QStringList made;
    // Guarded pointers that turn null when an editor is deleted. A row without an editor also adds
    // a null entry, so a null proves a deletion only for rows known to have had an editor.
    QList<QPointer<QWidget>> editors;

protected:
    // The browser calls this hook for every row it builds, including sub-property rows. The base
    // class does the real work and its result passes through unchanged; null means the row gets no
    // editor.
    QWidget* createEditor(QtProperty* property, QWidget* parent) override
    {
        QWidget* editor = QtGroupBoxPropertyBrowser::createEditor(property, parent);
        made << property->propertyName() + QLatin1Char(':')
                    + (editor != nullptr ? QString(editor->metaObject()->className()) : QStringLiteral("none"));
        editors << editor;
        return editor;
    }
};

//! The number of connections to a signal, which QObject keeps to itself.
struct ConnectionCount : QObject
{
    // The signal must be given in the form the SIGNAL() macro produces, because
    // QObject::receivers() looks it up by that string.
    static int of(const QObject* sender, const char* signal)
    {
        // receivers() is protected. Naming it through the derived class is allowed, and the
        // resulting pointer has the type of a QObject member, so it can be applied to a sender
        // that is not a ConnectionCount.
        int (QObject::*receivers)(const char*) const = &ConnectionCount::receivers;
        return (sender->*receivers)(signal);
    }
};

//! The number of managers a factory serves.
template <class Manager>
struct ServedCount : QtAbstractEditorFactory<Manager>
{
    static int of(QtAbstractEditorFactory<Manager>* factory)
    {
        // The same access rule applied to a data member: the pointer is formed through the derived
        // class but belongs to the base, so it works on a factory of another derived type.
        QSet<Manager*> QtAbstractEditorFactory<Manager>::*managers = &ServedCount::m_managers;
        return (factory->*managers).count();
    }
};

//! A variant factory whose service can be started directly.
struct OpenVariantFactory : QtVariantEditorFactory
{
    using QtVariantEditorFactory::connectPropertyManager;
};

class QtVariantSheet : public ::testing::Test
{
protected:
    // The row and its editors are built before this returns. A property that needs attributes
    // first has to be created through the manager and added to the browser by hand.
    QtVariantProperty* add(int type, const QString& name)
    {
        QtVariantProperty* property = manager.addProperty(type, name);
        browser.addProperty(property);
        return property;
    }

    QtVariantPropertyManager manager;
    QtVariantEditorFactory factory;
    RecordingGroupBoxBrowser browser;
};

TEST_F(QtVariantSheet, GivesCompoundRowsNoEditorAndTheirPartsEditorsOfTheirOwnTypes)
{
    browser.setFactoryForManager(&manager, &factory);
    QtVariantProperty* flags = manager.addProperty(QtVariantPropertyManager::flagTypeId(), "flags");
    // The flag names are set before the row is added, so the mirror "A" is already linked to its
    // flag and gets an editor. The next test uses the opposite order.
    flags->setAttribute("flagNames", QStringList({"A"}));
    browser.addProperty(flags);
    add(QMetaType::QPoint, "point");
    add(QMetaType::QRect, "rect");
    add(QMetaType::QSizeF, "size");
    add(QMetaType::QLocale, "locale");
    add(QMetaType::QSizePolicy, "policy");
    add(QtVariantPropertyManager::groupTypeId(), "group");
    add(QMetaType::QStringList, "list");
    EXPECT_EQ(browser.made,
              QStringList({"flags:none",
                           "A:QtBoolEdit",
                           "point:none",
                           "X:QSpinBox",
                           "Y:QSpinBox",
                           "rect:none",
                           "X:QSpinBox",
                           "Y:QSpinBox",
                           "Width:QSpinBox",
                           "Height:QSpinBox",
                           "size:none",
                           "Width:QDoubleSpinBox",
                           "Height:QDoubleSpinBox",
                           "locale:none",
                           "Language:QComboBox",
                           "Country:QComboBox",
                           "policy:none",
                           "Horizontal Policy:QComboBox",
                           "Vertical Policy:QComboBox",
                           "Horizontal Stretch:QSpinBox",
                           "Vertical Stretch:QSpinBox",
                           "group:none",
                           "list:none"}));
    browser.made.clear();

    // The id of the enum type comes from a call, unlike the QMetaType constants. The casts give
    // all elements of the list the type int, which the initializer list needs to be deduced.
    const int enumType = QtVariantPropertyManager::enumTypeId();
    for (int type : {static_cast<int>(QMetaType::Int), static_cast<int>(QMetaType::UInt),
                     static_cast<int>(QMetaType::Double), static_cast<int>(QMetaType::Bool),
                     static_cast<int>(QMetaType::QString), static_cast<int>(QMetaType::QDate),
                     static_cast<int>(QMetaType::QTime), static_cast<int>(QMetaType::QDateTime),
                     static_cast<int>(QMetaType::QKeySequence), static_cast<int>(QMetaType::QChar), enumType,
                     static_cast<int>(QMetaType::QCursor), static_cast<int>(QMetaType::QColor)})
    {
        // The type name doubles as the property name, so the recorded entries read as "type:editor
        // class".
        add(type, QMetaType::typeName(type));
    }
    // A string is edited in a plain QWidget that contains a line edit. A colour has an editor of
    // its own and also four channel rows with spin boxes.
    EXPECT_EQ(browser.made,
              QStringList({"int:QSpinBox", "uint:QSpinBox", "double:QDoubleSpinBox", "bool:QtBoolEdit",
                           "QString:QWidget", "QDate:QDateEdit", "QTime:QTimeEdit", "QDateTime:QDateTimeEdit",
                           "QKeySequence:QtKeySequenceEdit", "QChar:QtCharEdit", "QtEnumPropertyType:QComboBox",
                           "QCursor:QComboBox", "QColor:QtColorEditWidget", "Red:QSpinBox", "Green:QSpinBox",
                           "Blue:QSpinBox", "Alpha:QSpinBox"}));
    browser.made.clear();
    add(QMetaType::QFont, "font");
    // Like a colour, a font has its own editor as well as part rows; the comparison stops after
    // the first four entries.
    EXPECT_EQ(browser.made.mid(0, 4), QStringList({"font:QtFontEditWidget", "Family:QComboBox",
                                                   "Point Size:QSpinBox", "Bold:QtBoolEdit"}));
}

TEST_F(QtVariantSheet, MakesNoEditorForAMirrorThatIsNotLinkedYet)
{
    browser.setFactoryForManager(&manager, &factory);
    QtVariantProperty* flags = add(QtVariantPropertyManager::flagTypeId(), "flags");
    // the browser hears of the new mirrors before they are linked to their flags
    flags->setAttribute("flagNames", QStringList({"A", "B"}));
    EXPECT_EQ(browser.made, QStringList({"flags:none", "A:none", "B:none"}));
    ASSERT_EQ(flags->subProperties().count(), 2);
    // "B" is the second flag name and stands for bit 1, so switching it on gives 1 << 1 = 2. This
    // shows that the link exists once setAttribute() has returned, although the rows got no
    // editors.
    static_cast<QtVariantProperty*>(flags->subProperties().at(1))->setValue(true);
    EXPECT_EQ(flags->value(), QVariant(2));
    // once linked, a row built again gets its editors
    browser.removeProperty(flags);
    browser.made.clear();
    browser.addProperty(flags);
    EXPECT_EQ(browser.made, QStringList({"flags:none", "A:QtBoolEdit", "B:QtBoolEdit"}));
}

TEST_F(QtVariantSheet, RequestsTheLargerEditorOfAListWithTheVisibleNameAndTip)
{
    browser.setFactoryForManager(&manager, &factory);
    // The spy has to exist before the row is added, because the request is emitted while the
    // browser builds the row.
    QSignalSpy requests(&manager, &QtVariantPropertyManager::signalCallAuxEditor);
    QtVariantProperty* list = manager.addProperty(QMetaType::QStringList, "InputImages");
    list->setToolTip("QStringList");
    list->setValue(QStringList({"{", "{a.tif}", "}"}));
    browser.addProperty(list);
    ASSERT_EQ(requests.count(), 1);
    // The variant property shown in the browser wraps a property of a typed manager, and the
    // request carries that inner one. Name and tool tip must therefore have been passed on to it,
    // or a receiver would see neither.
    auto* requested = requests.at(0).at(0).value<QtProperty*>();
    EXPECT_NE(requested, list) << "the request carries the wrapped property";
    EXPECT_EQ(requested, wrappedProperty(list));
    EXPECT_EQ(requested->propertyName(), "InputImages");
    EXPECT_EQ(requested->toolTip(), "QStringList");
    EXPECT_EQ(requests.at(0).at(1).toStringList(), QStringList({"{", "{a.tif}", "}"}));

    // a renamed row is asked for again under its new name
    list->setPropertyName("Images");
    browser.removeProperty(list);
    browser.addProperty(list);
    // Renaming, removing and adding again make one further request altogether.
    ASSERT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(1).at(0).value<QtProperty*>()->propertyName(), "Images");
}

TEST(QtVariantEditorFactory, ServesEachTypedManagerOnceAndForgetsADestroyedManager)
{
    OpenVariantFactory factory;
    auto* ints = factory.findChild<QtSpinBoxFactory*>();
    ASSERT_NE(ints, nullptr);
    auto* manager = new QtVariantPropertyManager;
    // The direct-children search picks the variant manager's own integer manager. Others are
    // nested inside typed managers, such as the one of the point manager fetched next, and must be
    // served as well.
    auto* typedInts = manager->findChild<QtIntPropertyManager*>(QString(), Qt::FindDirectChildrenOnly);
    auto* pointInts = manager->findChild<QtPointPropertyManager*>()->subIntPropertyManager();
    const char* valueSignal = SIGNAL(valueChanged(QtProperty*, int));
    // The managers may already have listeners of their own on this signal, so the test compares
    // against these starting counts instead of fixed numbers.
    const int before = ConnectionCount::of(typedInts, valueSignal);
    const int pointBefore = ConnectionCount::of(pointInts, valueSignal);

    // Connecting twice must count once: a second connection would show up as + 2 in the checks
    // below.
    factory.connectPropertyManager(manager);
    factory.connectPropertyManager(manager);
    EXPECT_EQ(ConnectionCount::of(typedInts, valueSignal), before + 1);
    EXPECT_EQ(ConnectionCount::of(pointInts, valueSignal), pointBefore + 1);
    // the integer managers of the variant manager and of its point, size, rectangle, colour,
    // size policy and font managers
    EXPECT_EQ(ServedCount<QtIntPropertyManager>::of(ints), 7);

    // the end of the service detaches every typed manager; a new start attaches them again
    QtTreePropertyBrowser browser;
    browser.setFactoryForManager(manager, static_cast<QtVariantEditorFactory*>(&factory));
    browser.unsetFactoryForManager(manager);
    // Ending the service empties the factory's own set and that of its inner spin box factory, and
    // the nested integer manager is back at its starting connection count.
    EXPECT_EQ(ServedCount<QtVariantPropertyManager>::of(&factory), 0);
    EXPECT_EQ(ServedCount<QtIntPropertyManager>::of(ints), 0);
    EXPECT_EQ(ConnectionCount::of(pointInts, valueSignal), pointBefore);
    browser.setFactoryForManager(manager, static_cast<QtVariantEditorFactory*>(&factory));
    EXPECT_EQ(ServedCount<QtVariantPropertyManager>::of(&factory), 1);
    EXPECT_EQ(ServedCount<QtIntPropertyManager>::of(ints), 7);
    // The manager is deleted without ending the service first, so the factories have to drop it
    // and its typed managers in response to the destruction itself.
    delete manager;
    EXPECT_EQ(ServedCount<QtVariantPropertyManager>::of(&factory), 0);
    EXPECT_EQ(ServedCount<QtIntPropertyManager>::of(ints), 0);
}

TEST(QtVariantEditorFactory, ClosesItsOpenEditorsWhenDestroyed)
{
    QtVariantPropertyManager manager;
    auto* factory = new QtVariantEditorFactory;
    RecordingGroupBoxBrowser browser;
    browser.setFactoryForManager(&manager, factory);
    for (int type : {static_cast<int>(QMetaType::Int), static_cast<int>(QMetaType::QString),
                     static_cast<int>(QMetaType::QCursor), static_cast<int>(QMetaType::QColor)})
    {
        browser.addProperty(manager.addProperty(type, "p"));
    }
    // One editor each for the integer, the string and the cursor, and five for the colour: its own
    // and one for each of the four channels. 3 + 5 = 8.
    ASSERT_EQ(browser.editors.count(), 8);
    delete factory;
    for (const QPointer<QWidget>& editor : qAsConst(browser.editors))
    {
        // the string editor's container stays with the browser; its line edit goes
        if (!editor.isNull())
        {
            EXPECT_STREQ(editor->metaObject()->className(), "QWidget");
            EXPECT_EQ(editor->findChild<QLineEdit*>(), nullptr);
        }
    }
    // All but the container of the string editor are gone: 8 - 1 = 7.
    EXPECT_EQ(std::count_if(browser.editors.cbegin(), browser.editors.cend(),
                            [](const QPointer<QWidget>& e) { return e.isNull(); }),
              7);
    browser.clear();
}

TEST(QtVariantTreeSheet, EditsARowAndAsksForTheLargerEditorOfAList)
{
    QtVariantPropertyManager manager;
    QtVariantEditorFactory factory;
    QtTreePropertyBrowser browser;
    browser.setFactoryForManager(&manager, &factory);
    QtVariantProperty* number = manager.addProperty(QMetaType::Int, "number");
    QtVariantProperty* list = manager.addProperty(QMetaType::QStringList, "list");
    QtVariantProperty* point = manager.addProperty(QMetaType::QPoint, "point");
    for (QtProperty* p : {static_cast<QtProperty*>(number), static_cast<QtProperty*>(list),
                          static_cast<QtProperty*>(point)})
    {
        browser.addProperty(p);
    }
    browser.show();
    // Keyboard focus needs an active window, so the test waits for activation before it opens an
    // editor and types into it.
    QApplication::setActiveWindow(&browser);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    QSignalSpy values(&manager, &QtVariantPropertyManager::valueChanged);
    QSignalSpy requests(&manager, &QtVariantPropertyManager::signalCallAuxEditor);

    browser.editItem(browser.topLevelItem(number));
    settle();
    auto* spin = browser.findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    // Selects the initial "0" so that the typed digits replace it.
    spin->selectAll();
    QTest::keyClicks(spin, "12");
    QTest::keyClick(spin, Qt::Key_Return);
    // Two digits were typed but one change is expected: the intermediate "1" must not reach the
    // manager, and the value 12 arrives once.
    ASSERT_EQ(values.count(), 1);
    EXPECT_EQ(values.at(0).at(1), QVariant(12));
    EXPECT_EQ(number->valueText(), "12");

    // Adding the list row has made no request yet. In the tree it is made when the item is edited,
    // unlike in the group-box browser.
    EXPECT_EQ(requests.count(), 0);
    browser.editItem(browser.topLevelItem(list));
    settle();
    EXPECT_EQ(requests.count(), 1);

    // a coordinate of the point is edited in its own row
    QtBrowserItem* x = browser.topLevelItem(point)->children().first();
    browser.editItem(x);
    settle();
    // The spin box of "number" has to be gone by now, or this search could return it instead of
    // the editor of X.
    spin = browser.findChild<QSpinBox*>();
    ASSERT_NE(spin, nullptr);
    // One step takes X from 0 to 1. The change travels from the mirror to the point, so both its
    // value and the text of its row become (1, 0).
    spin->stepUp();
    EXPECT_EQ(point->value(), QVariant(QPoint(1, 0)));
    EXPECT_EQ(browser.findChild<QTreeWidget*>()->findItems("point", Qt::MatchExactly).first()->text(1), "(1, 0)");

    // deleting a shown compound row takes its mirror rows along
    delete point;
    settle();
    // "number" and "list" remain, and the browser's items and the rows of the view must agree on
    // that.
    EXPECT_EQ(browser.topLevelItems().count(), 2);
    EXPECT_EQ(browser.findChild<QTreeWidget*>()->topLevelItemCount(), 2);
    EXPECT_TRUE(browser.findChild<QTreeWidget*>()->findItems("X", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());
}
} // namespace
