/*
 * Checks the editors that factories make for properties: user input must reach the manager, and a
 * change in the manager must reach the open editors without being written back. Most tests bind
 * one factory to two browsers in the same window and show one property in both, so that one editor
 * acts and the other follows. Signal spies count the manager's changes, which exposes an editor
 * that echoes an update. The order is to bind the factory, set up and add the property, and then
 * look up the editor widgets.
 */
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

#include "QtCursorEditorFactory.h"
#include "QtDoubleSpinBoxFactory.h"
#include "QtEnumPropertyManager.h"
#include "QtGroupBoxPropertyBrowser.h"
#include "QtLineEditFactory.h"
#include "QtPropertyTestSupport.h"
#include "QtScrollBarFactory.h"
#include "QtSliderFactory.h"
#include "QtSpinBoxFactory.h"
#include "QtTextEditFactory.h"
#include "QtTreePropertyBrowser.h"

namespace
{
// runs the deferred deletions of closed editors
void settle()
{
    // Outside a running event loop processEvents() does not carry out deleteLater(), so those
    // events are sent explicitly. The first pass lets queued work request its deletions, and the
    // last handles what the deletions leave behind.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

/*! Two group-box browsers side by side in one shown, active window; each builds its editors as
 *  soon as a property is added. */
class QtTwoBrowsers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto* layout = new QHBoxLayout(&window);
        // The layout makes the window the parent of both browsers, which is why they are created
        // without a parent and not deleted by the fixture.
        layout->addWidget(first);
        layout->addWidget(second);
        window.show();
        QApplication::setActiveWindow(&window);
        // Keyboard focus works only in an active window. Without this wait, simulated keys and the
        // loss of focus that ends an edit could be missed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Must run before show(), because the browsers build their editors while the property is added
    // and need the factory by then.
    template <class Manager, class Factory>
    void bind(Manager* manager, Factory* factory)
    {
        first->setFactoryForManager(manager, factory);
        second->setFactoryForManager(manager, factory);
    }

    void show(QtProperty* property)
    {
        first->addProperty(property);
        second->addProperty(property);
    }

    QWidget window;
    QtGroupBoxPropertyBrowser* first = new QtGroupBoxPropertyBrowser;
    QtGroupBoxPropertyBrowser* second = new QtGroupBoxPropertyBrowser;
};

TEST_F(QtTwoBrowsers, EditOneIntegerPropertyAndFollowEachOther)
{
    QtIntPropertyManager manager;
    QtSpinBoxFactory factory;
    bind(&manager, &factory);
    QtProperty* p = manager.addProperty("p");
    manager.setRange(p, 0, 100);
    manager.setSingleStep(p, 5);
    manager.setValue(p, 7);
    show(p);
    auto* typed = first->findChild<QSpinBox*>();
    auto* follower = second->findChild<QSpinBox*>();
    ASSERT_NE(typed, nullptr);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->value(), 7);
    EXPECT_EQ(follower->singleStep(), 5);
    EXPECT_EQ(follower->maximum(), 100);

    // Created after the setup, so the counts below start at zero and cover just the edits.
    QSignalSpy changes(&manager, &QtIntPropertyManager::valueChanged);
    typed->setFocus();
    // With the old 7 selected, typing replaces it; otherwise the digits would be added to it.
    typed->selectAll();
    QTest::keyClicks(typed, "42");
    EXPECT_EQ(changes.count(), 0) << "no value while typing";
    QTest::keyClick(typed, Qt::Key_Return);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.value(p), 42);
    EXPECT_EQ(follower->value(), 42);

    // a range that moves the value: each editor takes the range and the manager's value, and
    // nothing is written back
    manager.setRange(p, 50, 60);
    EXPECT_EQ(changes.count(), 2);
    for (QSpinBox* editor : {typed, follower})
    {
        EXPECT_EQ(editor->minimum(), 50);
        EXPECT_EQ(editor->value(), 50);
    }

    // an editor closed by its browser stops following; the other one goes on
    second->removeProperty(p);
    manager.setValue(p, 55);
    EXPECT_EQ(typed->value(), 55);
}

template <class Pair>
class QtIntegerBarFactories : public QtTwoBrowsers
{
};

// A typed test receives one type per run, so the factory and the widget it creates are packed
// together.
template <class FactoryType, class EditorType>
struct QtFactoryAndEditor
{
    using Factory = FactoryType;
    using Editor = EditorType;
};

using QtBarFactoryTypes =
    ::testing::Types<QtFactoryAndEditor<QtSliderFactory, QSlider>, QtFactoryAndEditor<QtScrollBarFactory, QScrollBar>>;
TYPED_TEST_SUITE(QtIntegerBarFactories, QtBarFactoryTypes);

TYPED_TEST(QtIntegerBarFactories, EditAnIntegerPropertyWithAHorizontalBar)
{
    QtIntPropertyManager manager;
    typename TypeParam::Factory factory;
    this->bind(&manager, &factory);
    QtProperty* p = manager.addProperty("p");
    manager.setRange(p, 0, 100);
    manager.setSingleStep(p, 5);
    manager.setValue(p, 7);
    this->show(p);
    // The test body is a template whose base class depends on the type parameter, hence "this->"
    // for inherited members and "template" before findChild.
    auto* moved = this->first->template findChild<typename TypeParam::Editor*>();
    auto* follower = this->second->template findChild<typename TypeParam::Editor*>();
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower->orientation(), Qt::Horizontal);
    EXPECT_EQ(follower->value(), 7);
    EXPECT_EQ(follower->singleStep(), 5);
    EXPECT_EQ(follower->maximum(), 100);

    QSignalSpy changes(&manager, &QtIntPropertyManager::valueChanged);
    // One step of 5 takes 7 to 12. Unlike typing in the spin box, which waits for Return, moving a
    // bar is written to the manager at once.
    moved->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.value(p), 12);
    EXPECT_EQ(follower->value(), 12);

    // the range and the manager's value reach every bar, and nothing is written back
    manager.setRange(p, 50, 60);
    EXPECT_EQ(changes.count(), 2);
    manager.setSingleStep(p, 2);
    for (auto* editor : {moved, follower})
    {
        EXPECT_EQ(editor->minimum(), 50);
        EXPECT_EQ(editor->value(), 50);
        EXPECT_EQ(editor->singleStep(), 2);
    }

    // unbound, the manager's changes no longer reach the bars
    const QPointer<typename TypeParam::Editor> kept(follower);
    this->first->unsetFactoryForManager(&manager);
    this->second->unsetFactoryForManager(&manager);
    manager.setValue(p, 55);
    ASSERT_FALSE(kept.isNull());
    // The bar still shows 50 although the manager holds 55, which proves that the connection was
    // cut and the widget left alone.
    EXPECT_EQ(kept->value(), 50);
}

TEST_F(QtTwoBrowsers, ReadTheValueAgainWhenTheDecimalsChange)
{
    QtDoublePropertyManager manager;
    QtDoubleSpinBoxFactory factory;
    bind(&manager, &factory);
    QtProperty* p = manager.addProperty("p");
    manager.setValue(p, 1.2345);
    show(p);
    const QList<QDoubleSpinBox*> editors = {first->findChild<QDoubleSpinBox*>(), second->findChild<QDoubleSpinBox*>()};
    ASSERT_NE(editors.at(1), nullptr);
    EXPECT_DOUBLE_EQ(editors.at(0)->value(), 1.23) << "shown with two decimals";

    QSignalSpy changes(&manager, &QtDoublePropertyManager::valueChanged);
    // The editors have to fetch the value from the manager again. Widening their own 1.23 would
    // show 1.2300, and writing that back would lose the digits the manager still holds.
    manager.setDecimals(p, 4);
    for (QDoubleSpinBox* editor : editors)
    {
        EXPECT_EQ(editor->decimals(), 4);
        EXPECT_DOUBLE_EQ(editor->value(), 1.2345);
    }
    EXPECT_EQ(changes.count(), 0);
    EXPECT_DOUBLE_EQ(manager.value(p), 1.2345);
}

TEST_F(QtTwoBrowsers, ShareOneInnerEnumerationBetweenTheCursorEditorsOfAProperty)
{
    QtCursorPropertyManager manager;
    QtCursorEditorFactory factory;
    bind(&manager, &factory);
    // The factory keeps the list of cursor shapes in an enumeration manager that is its child
    // object. Counting the properties there shows how many inner properties serve the open
    // editors.
    auto* inner = factory.findChild<QtEnumPropertyManager*>();
    ASSERT_NE(inner, nullptr);
    QtProperty* p = manager.addProperty("pointer");
    manager.setValue(p, QCursor(Qt::IBeamCursor));
    show(p);
    auto* chooser = first->findChild<QComboBox*>();
    auto* follower = second->findChild<QComboBox*>();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(inner->properties().count(), 1);
    EXPECT_EQ(chooser->currentText(), p->valueText());

    QSignalSpy changes(&manager, &QtCursorPropertyManager::valueChanged);
    // The choice travels from the combo box through the inner property to the cursor manager, and
    // the same inner property updates the second combo box.
    chooser->setCurrentIndex(chooser->findText("Open Hand"));
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(manager.value(p).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(follower->currentText(), "Open Hand");
    manager.setValue(p, QCursor(Qt::WaitCursor));
    EXPECT_EQ(chooser->currentText(), p->valueText());
    EXPECT_EQ(changes.count(), 2) << "the factory's own update is not written back";

    first->removeProperty(p);
    // The inner property must outlive the first editor because the second still uses it. It goes
    // away with the last one, and adding the property again builds a new one with the current
    // cursor.
    EXPECT_EQ(inner->properties().count(), 1);
    second->removeProperty(p);
    EXPECT_TRUE(inner->properties().isEmpty());
    first->addProperty(p);
    EXPECT_EQ(first->findChild<QComboBox*>()->currentText(), p->valueText());
}

TEST_F(QtTwoBrowsers, WriteTextBackOnlyOnLeavingOrReturnAndRequestTheLargerEditorOncePerClick)
{
    QtStringPropertyManager manager;
    QtLineEditFactory factory;
    first->setFactoryForManager(&manager, &factory);
    QtProperty* p = manager.addProperty("path");
    first->addProperty(p);
    QSignalSpy changes(&manager, &QtStringPropertyManager::valueChanged);
    QSignalSpy requests(&manager, &QtAbstractPropertyManager::signalCallAuxEditor);

    auto* edit = first->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    QTest::keyClicks(edit, "abc");
    EXPECT_EQ(changes.count(), 0);
    QTest::keyClick(edit, Qt::Key_Enter);
    EXPECT_EQ(manager.value(p), "abc");
    QTest::keyClicks(edit, "d");
    // The "d" is in the editor but not yet in the manager, so the count stays at the one change
    // made by Enter.
    EXPECT_EQ(changes.count(), 1);

    // the click takes the focus first, so the request carries the typed text
    QTest::mouseClick(first->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(manager.value(p), "abcd");
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<QtProperty*>(), p);
    EXPECT_EQ(requests.at(0).at(1).toStringList(), QStringList("abcd"));
    settle();
    EXPECT_EQ(first->findChild<QLineEdit*>(), nullptr) << "the click closed the editor";

    // a row built again has a new editor, whose click makes one request
    first->removeProperty(p);
    first->addProperty(p);
    QTest::mouseClick(first->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_EQ(requests.count(), 2);
    // The two changes are "abc" and "abcd". Closing and rebuilding the row, and clicking without
    // typing, write nothing.
    EXPECT_EQ(changes.count(), 2);
}

TEST_F(QtTwoBrowsers, CheckTextAgainstTheExpressionOfTheProperty)
{
    QtStringPropertyManager manager;
    QtLineEditFactory factory;
    first->setFactoryForManager(&manager, &factory);
    QtProperty* p = manager.addProperty("digits");
    manager.setRegExp(p, QRegExp("[0-9]+"));
    first->addProperty(p);
    auto* edit = first->findChild<QLineEdit*>();
    ASSERT_NE(edit->validator(), nullptr);
    // Looks the slot up by its text signature, which gives -1 when the name or the argument types
    // differ. Changing the slot's declaration therefore needs the same change here.
    EXPECT_GE(factory.metaObject()->indexOfSlot("slotRegExpChanged(QtProperty*,QRegExp)"), 0);
    manager.setRegExp(p, QRegExp("[0-9"));
    EXPECT_EQ(edit->validator(), nullptr) << "an invalid expression removes the validator";
    // The validator has to come back after an invalid expression had removed it, and it must use
    // the new pattern: "ab1" fails at the digit, which more typing could not mend.
    manager.setRegExp(p, QRegExp("[a-z]+"));
    ASSERT_NE(edit->validator(), nullptr);
    // validate() takes both arguments by reference and may change them, so they have to be
    // variables.
    QString text = "ab1";
    int position = 0;
    EXPECT_EQ(edit->validator()->validate(text, position), QValidator::Invalid);
}

TEST(QtTextEditFactory, AsksForTheLargerEditorInsteadOfMakingOne)
{
    QtStringListPropertyManager manager;
    QtTextEditFactory factory;
    QtProperty* p = manager.addProperty("list");
    manager.setValue(p, {"{", "{a}", "}"});
    QSignalSpy requests(&manager, &QtAbstractPropertyManager::signalCallAuxEditor);

    // the group-box browser asks when it builds the row
    QtGroupBoxPropertyBrowser box;
    box.setFactoryForManager(&manager, &factory);
    box.addProperty(p);
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(1).toStringList(), QStringList({"{", "{a}", "}"}));

    // the tree browser when editing starts
    QtTreePropertyBrowser tree;
    tree.setFactoryForManager(&manager, &factory);
    tree.addProperty(p);
    tree.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Adding the row and showing the tree must not ask for the editor; the count is still the one
    // from the group box.
    EXPECT_EQ(requests.count(), 1);
    tree.editItem(tree.topLevelItem(p));
    settle();
    EXPECT_EQ(requests.count(), 2);
    EXPECT_EQ(requests.at(1).at(0).value<QtProperty*>(), p);
}
} // namespace
