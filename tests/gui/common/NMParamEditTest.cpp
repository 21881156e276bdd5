/*
 * Types into a real NMParamEdit and checks what its completion popup offers, which tips it shows
 * and what a chosen entry puts into the text. The fixture fills a model with tables, a reader and
 * a setting, then opens the editor with a separate list of names: the first part of a reference is
 * completed from that list, columns, values and settings from the model. Keys go to the popup
 * while it is open and to the editor otherwise, so a test has to close the popup before it starts
 * a new text. Later tests cover tables that do not exist until a pipeline runs, typing during a
 * model run, and zooming with the wheel.
 */
#include <atomic>
#include <functional>
#include <memory>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFile>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelWindowTestSupport.h"
#include "NMParamEdit.h"
#include "NMSequentialIterComponent.h"
#include "NMTableReader.h"
#include "NMTestComponents.h"
#include "ORVANEMainWin.h"
#include "nmTableTestSupport.h"

namespace
{
/*! Land use by row id from 0: "urban" in rows 1 and 5. */
otb::AttributeTable::Pointer landuseTable()
{
    auto tab = otb::RAMTable::New();
    tab->AddColumn("lu", otb::AttributeTable::ATTYPE_STRING);
    tab->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE);
    // Chosen for the value lists: "urban" occurs twice but is offered once, "Pasture" shows that
    // sorting ignores case, and the empty last value is not offered at all.
    const char* names[] = {"forest", "urban", "water", "crop", "Pasture", "urban", ""};
    tab->AddRows(7);
    for (long long r = 0; r < 7; ++r)
    {
        tab->SetValue(0, r, std::string(names[r]));
        tab->SetValue(1, r, 1.5 * double(r));
    }
    // The returned smart pointer takes its own reference before the local one is released, so the
    // table survives the function.
    return tab.GetPointer();
}

/*! Crops in an "ovd" file by row id from 1: "maize" in rows 2 and 7. */
otb::AttributeTable::Pointer cropTable(const QString& fileName)
{
    auto tab = otb::SQLiteTable::New();
    // The name has to agree with the first column given to PrepareBulkSet below.
    tab->SetRowIDColName("rid");
    EXPECT_EQ(tab->CreateTable(fileName.toStdString(), ""), otb::SQLiteTable::ATCREATE_CREATED);
    EXPECT_TRUE(tab->AddColumn("crop", otb::AttributeTable::ATTYPE_STRING));
    EXPECT_TRUE(tab->BeginTransaction());
    EXPECT_TRUE(tab->PrepareBulkSet({"rid", "crop"}, true));
    const char* crops[] = {"wheat", "maize", "barley", "oats", "rye", "spelt", "maize", "beet"};
    for (long long id = 1; id <= 8; ++id)
    {
        // The values follow the column order of PrepareBulkSet, rid before crop. Ids start at 1
        // and the array at 0, hence id - 1.
        std::vector<otb::AttributeTable::ColumnValue> row = {nmtest::intValue(id), nmtest::strValue(crops[id - 1])};
        EXPECT_TRUE(tab->DoBulkSet(row, -1));
    }
    EXPECT_TRUE(tab->EndTransaction());
    return tab.GetPointer();
}

QSharedPointer<NMItkDataObjectWrapper> wrap(otb::AttributeTable::Pointer tab)
{
    QSharedPointer<NMItkDataObjectWrapper> data(new NMItkDataObjectWrapper());
    data->setOTBTab(tab);
    return data;
}
} // namespace

/*! An expression editor beside a main window whose model holds the data buffers Landuse, img
 *  and Crops with their tables, the table reader Reader1 that has never read, and the model
 *  setting "Region". */
class NMParamEditTest : public NMModelWindowTest
{
protected:
    void SetUp() override
    {
        // Comes first because controller, root() and inModel belong to the base class. A fatal
        // failure in SetUp skips the test body but not TearDown.
        NMModelWindowTest::SetUp();
        ASSERT_TRUE(dir.isValid());

        const otb::AttributeTable::Pointer crops = cropTable(dir.filePath(QStringLiteral("crops.ovd")));
        inModel([&] {
            // landuseTable() is called for each buffer, so the two hold equal tables but do not
            // share one.
            for (const char* name : {"Landuse", "img"})
            {
                auto* buffer = new NMDataComponent();
                buffer->setObjectName(QString::fromLatin1(name));
                buffer->setNthInput(0, wrap(landuseTable()), QString());
                controller->addComponent(buffer, root());
            }
            auto* cropBuffer = new NMDataComponent();
            cropBuffer->setObjectName(QStringLiteral("Crops"));
            cropBuffer->setNthInput(0, wrap(crops), QString());
            controller->addComponent(cropBuffer, root());

            auto* aggr = new NMSequentialIterComponent();
            aggr->setObjectName(QStringLiteral("Reader1"));
            // The reader gets no file name. It stands for a component with process parameters but
            // no table behind it.
            aggr->setProcess(new NMTableReader());
            controller->addComponent(aggr, root());
            controller->updateSettings(QStringLiteral("Region"), QStringLiteral("north"));
        });

        edit = std::make_unique<NMParamEdit>();
        // The names offered after "$[" come from this list and not from the model: roads, rivers
        // and Writer exist only here, while Crops and img exist only in the model. The second
        // string of a pair is shown as the entry's tip.
        edit->setCompList({{"Reader1", "ComponentName"},
                           {"Landuse", "ComponentName"},
                           {"roads", "UserID"},
                           {"rivers", "UserID"},
                           {"Writer", "ComponentName"}},
                          nullptr);
        edit->resize(420, 200);
        edit->show();
        // Popup, focus and tips depend on a window that is really on screen, so the test waits for
        // it before any key is sent.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
        edit->activateWindow();
        edit->setFocus();
        // The completer is a child of the editor and is deleted with it, so this pointer is good
        // only until edit is reset.
        completer = edit->findChild<QCompleter*>();
        ASSERT_NE(completer, nullptr);
    }

    void TearDown() override
    {
        // The editor looks things up in the model while it lives, so it goes before the base class
        // takes window and model down.
        edit.reset();
        NMModelWindowTest::TearDown();
    }

    QAbstractItemView* popup() const { return completer->popup(); }
    /*! Where a key goes: the open popup, else the editor. */
    QWidget* target() const { return popup()->isVisible() ? static_cast<QWidget*>(popup()) : edit.get(); }

    void type(const QString& text)
    {
        for (const QChar ch : text)
        {
            // The target is worked out anew for each character, because the one before may have
            // opened or closed the popup: in "$[R" it is the "R" that opens it.
            QTest::keyClick(target(), ch.toLatin1());
        }
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(target(), k, mods); }

    /*! The entries the open popup offers, in its order; none when it is closed. */
    QStringList offered() const
    {
        QStringList entries;
        if (!popup()->isVisible())
        {
            return entries;
        }
        // The completion model holds just the entries that match the typed prefix; the completer's
        // source model would list them all.
        const QAbstractItemModel* model = completer->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
        {
            entries << model->index(row, 0).data().toString();
        }
        return entries;
    }

    /*! The tip shown when \a entry of the open popup becomes current. */
    QString tipOf(const QString& entry)
    {
        const QAbstractItemModel* model = completer->completionModel();
        for (int row = 0; row < model->rowCount(); ++row)
        {
            if (model->index(row, 0).data().toString() == entry)
            {
                // Making the entry current is what brings up its tip, so this also moves the
                // popup's selection. The text returned for a missing entry equals no real tip, and
                // the comparison then fails with a readable message.
                popup()->setCurrentIndex(model->index(row, 0));
                return QToolTip::text();
            }
        }
        return QStringLiteral("<not offered>");
    }

    static QWidget* tipLabel()
    {
        for (QWidget* widget : QApplication::topLevelWidgets())
        {
            // Qt shows tips in a private widget class, so it can be found only by its class name.
            // A hidden one does not count.
            if (widget->inherits("QTipLabel") && widget->isVisible())
            {
                return widget;
            }
        }
        return nullptr;
    }

    NMParamEdit::CompletionMode mode() const { return edit->mCompletionMode; }

    // Holds the file behind the Crops table. As a member it is removed after TearDown, when the
    // model has been taken down.
    QTemporaryDir dir;
    std::unique_ptr<NMParamEdit> edit;
    QCompleter* completer = nullptr;
};

// ---------------------------------------------------------------------------------------------
// what the popup offers

struct OfferCase
{
    // The parameter being edited. The "__" notation is completed only when it is "MapExpressions".
    const char* parameter;
    const char* before; // the text already there
    int cursor;         // where the typing starts; -1 at the end
    const char* typed;
    const char* offered; // joined by "|"; empty for a closed popup
};

void PrintTo(const OfferCase& c, std::ostream* os)
{
    *os << c.parameter << ": " << c.before << " + " << c.typed;
}

class NMOfferCases : public NMParamEditTest, public ::testing::WithParamInterface<OfferCase>
{
};

TEST_P(NMOfferCases, OffersTheEntriesOfTheReferenceUnderTheCursor)
{
    const OfferCase& c = GetParam();
    edit->setEditParameter(QString::fromLatin1(c.parameter));
    // Puts the text in without any key events, so completion is driven by the typed characters
    // alone.
    edit->setPlainText(QString::fromLatin1(c.before));
    QTextCursor cursor = edit->textCursor();
    // In "x = $[Wr:FileNames]$" position 8 lies between "r" and ":". Typing "i" there makes the
    // name "Wri" and offers Writer, although more text follows the cursor.
    cursor.setPosition(c.cursor < 0 ? edit->toPlainText().length() : c.cursor);
    edit->setTextCursor(cursor);
    type(QString::fromLatin1(c.typed));
    // Joining the entries compares their order and number too. A closed popup gives an empty
    // string.
    EXPECT_EQ(offered().join(QLatin1Char('|')).toStdString(), c.offered);
}

// Matching is by prefix, so "img__a" drops columncount, lu and rowcount. A bare "$[" opens nothing
// until a letter follows, and a name is completed even without the "$[". ORVANE is offered
// although it is not in the list given to the editor. Values appear once each and sorted: of the
// eight crops, seven entries remain because maize occurs twice.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMOfferCases,
    ::testing::Values(
        // component names, ignoring case
        OfferCase{"FileNames", "", -1, "$[", ""}, OfferCase{"FileNames", "", -1, "$[R", "Reader1|rivers|roads"},
        OfferCase{"FileNames", "", -1, "$[O", "ORVANE"}, OfferCase{"FileNames", "", -1, "Rea", "Reader1"},
        OfferCase{"FileNames", "x = $[Wr:FileNames]$", 8, "i", "Writer"},
        OfferCase{"FileNames", "", -1, "$[ri", "rivers"},
        // functions, settings, nothing for an unknown name
        OfferCase{"FileNames", "", -1, "$[func:strL",
                  "strLength|strListItem|strListLength"},
        OfferCase{"FileNames", "", -1, "$[ORVANE:", "ORVANEPath|Region|UserModels|Workspace"},
        OfferCase{"FileNames", "", -1, "$[orvane:", "ORVANEPath|Region|UserModels|Workspace"},
        OfferCase{"FileNames", "", -1, "$[Nobody:", ""},
        // the "__" notation: columns only, in map expressions only
        OfferCase{"MapExpressions", "", -1, "img__", "area|columncount|lu|rowcount"},
        OfferCase{"FileNames", "", -1, "img__", ""},
        OfferCase{"MapExpressions", "", -1, "img__a", "area"},
        // values of a column, and of a user setting
        OfferCase{"FileNames", "", -1, "$[Landuse:lu:", "crop|forest|Pasture|urban|water"},
        OfferCase{"FileNames", "", -1, "$[Landuse:lu:w", "water"},
        OfferCase{"FileNames", "", -1, "$[Crops:crop:", "barley|beet|maize|oats|rye|spelt|wheat"},
        OfferCase{"FileNames", "", -1, "$[Landuse:nocolumn:", ""}));

TEST_F(NMParamEditTest, MathOffersItsFortyTwoEntriesWithTheirTips)
{
    type(QStringLiteral("$[math:"));
    EXPECT_EQ(QToolTip::text(), "not equel") << "the tip of the first entry, not of the name before";
    const QStringList entries = offered();
    // An exact count, so an entry added to or removed from the math list has to be matched here
    // and in the test's name.
    EXPECT_EQ(entries.size(), 42);
    EXPECT_TRUE(entries.contains("sin(x)") && entries.contains("?:") && entries.contains("pi"));
    EXPECT_EQ(tipOf(QStringLiteral("!=")), "not equel");
    EXPECT_EQ(tipOf(QStringLiteral("rand(a, b)")), "integer random number x with a <= x <= b");
}

TEST_F(NMParamEditTest, SettingsAndPropertiesCarryTheirTips)
{
    type(QStringLiteral("$[ORVANE:"));
    // User settings and model settings share one list; only the tip tells them apart.
    EXPECT_EQ(tipOf(QStringLiteral("Workspace")), "ORVANE Setting");
    EXPECT_EQ(tipOf(QStringLiteral("Region")), "Model Setting");
    // Closes the popup. Were it still open, the characters typed next would go to it.
    key(Qt::Key_Escape);

    edit->clear();
    type(QStringLiteral("$[Landuse:"));
    QStringList props = offered();
    for (const char* name : {"lu", "area", "rowcount", "columncount", "UserID", "TimeLevel"})
    {
        EXPECT_TRUE(props.contains(QString::fromLatin1(name))) << name;
    }
    for (const char* banned : {"objectName", "Description", "Inputs", "InputComponents", "ParameterHandling",
                               "NMInputComponentType", "NMOutputComponentType", "InputNumDimensions",
                               "OutputNumDimensions", "InputNumBands", "OutputNumBands"})
    {
        EXPECT_FALSE(props.contains(QString::fromLatin1(banned))) << banned;
    }
    // removeDuplicates returns how many entries it took out, so 0 means that no name was offered
    // twice.
    EXPECT_EQ(props.removeDuplicates(), 0);
    // The list for a buffer is put together from the table's columns, the table's counts and the
    // component's own properties. The tip names the source of each entry.
    EXPECT_EQ(tipOf(QStringLiteral("lu")), "TableColumn");
    EXPECT_EQ(tipOf(QStringLiteral("rowcount")), "TableProperty");
    EXPECT_EQ(tipOf(QStringLiteral("UserID")), "Component Property");
    key(Qt::Key_Escape);

    // a process's parameters come first under their own tip; a reader that never read has no columns
    edit->clear();
    type(QStringLiteral("$[Reader1:"));
    EXPECT_EQ(tipOf(QStringLiteral("FileName")), "Process Parameter");
    EXPECT_EQ(tipOf(QStringLiteral("UserID")), "Component Property");
    EXPECT_FALSE(offered().contains(QStringLiteral("rowcount")));
}

// ---------------------------------------------------------------------------------------------
// what a choice inserts

struct InsertCase
{
    const char* typed;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    // The whole text of the editor after the key. A choice adds no closing "]$".
    const char* text;
};

void PrintTo(const InsertCase& c, std::ostream* os)
{
    *os << c.typed << " + key " << int(c.key) << " mods " << int(c.mods);
}

class NMInsertCases : public NMParamEditTest, public ::testing::WithParamInterface<InsertCase>
{
};

TEST_P(NMInsertCases, ChoosingAnEntryReplacesThePrefix)
{
    const InsertCase& c = GetParam();
    type(QString::fromLatin1(c.typed));
    // Fatal, because with the popup closed the key would go to the editor, where Return starts a
    // new line, and the comparison would mislead.
    ASSERT_TRUE(popup()->isVisible());
    key(c.key, c.mods);
    EXPECT_EQ(edit->toPlainText().toStdString(), c.text);
    EXPECT_FALSE(popup()->isVisible());
}

// On a column's value, Return inserts a row number counted from 1, whatever id the table starts
// with: urban has the ids 1 and 5 in a table that starts at 0 and gives 6, while wheat with id 1
// in a table that starts at 1 stays 1. Ctrl with Return, or Tab, inserts the value itself. Escape
// leaves what was typed. On the other levels Return and Enter insert the entry's text.
INSTANTIATE_TEST_SUITE_P(
    Keys, NMInsertCases,
    ::testing::Values(InsertCase{"$[math:si", Qt::Key_Return, Qt::NoModifier, "$[math:sin(x)"},
                      InsertCase{"$[Landuse:ar", Qt::Key_Return, Qt::NoModifier, "$[Landuse:area"},
                      InsertCase{"$[ORVANE:Work", Qt::Key_Enter, Qt::NoModifier, "$[ORVANE:Workspace"},
                      // row ids from 0: Pasture is row id 4, row number 5
                      InsertCase{"$[Landuse:lu:Pa", Qt::Key_Return, Qt::NoModifier, "$[Landuse:lu:5"},
                      InsertCase{"$[Landuse:lu:Pa", Qt::Key_Return, Qt::ControlModifier, "$[Landuse:lu:Pasture"},
                      InsertCase{"$[Landuse:lu:Pa", Qt::Key_Tab, Qt::NoModifier, "$[Landuse:lu:Pasture"},
                      InsertCase{"$[Landuse:lu:Pa", Qt::Key_Escape, Qt::NoModifier, "$[Landuse:lu:Pa"},
                      // a value met again keeps its last row
                      InsertCase{"$[Landuse:lu:ur", Qt::Key_Return, Qt::NoModifier, "$[Landuse:lu:6"},
                      // row ids from 1: maize in rows 2 and 7
                      InsertCase{"$[Crops:crop:ma", Qt::Key_Return, Qt::NoModifier, "$[Crops:crop:7"},
                      InsertCase{"$[Crops:crop:w", Qt::Key_Return, Qt::NoModifier, "$[Crops:crop:1"},
                      InsertCase{"$[ORVANE:Region", Qt::Key_Escape, Qt::NoModifier, "$[ORVANE:Region"}));

TEST_F(NMParamEditTest, AfterAChoiceTheNextReferenceIsCompletedAfresh)
{
    type(QStringLiteral("$[Landuse:lu:Pa"));
    key(Qt::Key_Return);
    // The text is now "$[Landuse:lu:5]$ $[Wr". Completion has to begin at the second "$[" and
    // offer component names again, not values of the lu column.
    type(QStringLiteral("]$ $[Wr"));
    EXPECT_EQ(offered().join(QLatin1Char('|')).toStdString(), "Writer");
}

// ---------------------------------------------------------------------------------------------
// tables the model has not made yet, and runs under way

TEST_F(NMParamEditTest, AReadersAndItsBuffersColumnsAndValuesAreOfferedBeforeTheModelHasRun)
{
    const QString csv = dir.filePath(QStringLiteral("fields.csv"));
    {
        // The inner block closes the file, so its content is on disk before a reader opens it.
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("field,owner\n1,Ada\n2,Ben\n3,Ada\n");
    }
    inModel([&] {
        auto* fields = new NMSequentialIterComponent();
        fields->setObjectName(QStringLiteral("Fields"));
        auto* reader = new NMTableReader();
        reader->setFileName({csv});
        fields->setProcess(reader);
        controller->addComponent(fields, root());
        auto* owners = new NMDataComponent();
        owners->setObjectName(QStringLiteral("Owners"));
        controller->addComponent(owners, root());
        // The buffer itself holds nothing; it only names Fields as its source. The columns and
        // values offered for Owners can therefore only come through the reader.
        owners->setInputs({{QStringLiteral("Fields")}});
    });
    struct Case
    {
        const char* typed;
        const char* offered;
    };
    // Column first, then values, once at the reader and once at the buffer behind it. Ada stands
    // in two rows of the file and is offered once.
    for (const Case& c : {Case{"$[Fields:own", "owner"}, Case{"$[Fields:owner:", "Ada|Ben"},
                          Case{"$[Owners:own", "owner"}, Case{"$[Owners:owner:", "Ada|Ben"}})
    {
        edit->clear();
        type(QString::fromLatin1(c.typed));
        EXPECT_EQ(offered().join(QLatin1Char('|')).toStdString(), c.offered) << c.typed;
        key(Qt::Key_Escape);
    }
    // Fetching a table for the popup must not leave the model marked as running.
    EXPECT_FALSE(controller->isModelRunning());
}

TEST_F(NMParamEditTest, TypingWhileAModelRunsRunsNothing)
{
    // a process upstream of a data buffer that holds nothing yet
    int upstreamRuns = 0;
    inModel([&] {
        auto* upstream = new NMTestAggregate(QStringLiteral("Upstream"));
        upstream->setProcess(new NMTableReader());
        // Counts each update of the component, so a run set off by mere typing leaves a trace.
        upstream->onUpdate = [&upstreamRuns] { ++upstreamRuns; };
        controller->addComponent(upstream, root());
        auto* pending = new NMDataComponent();
        pending->setObjectName(QStringLiteral("Pending"));
        controller->addComponent(pending, root());
        pending->setInputs({{QStringLiteral("Upstream")}});
    });
    // Atomic because the blocker may read it in another thread while the test sets it. It is
    // passed by reference, so the run has to end before this function does.
    std::atomic<bool> release{false};
    addBlocker(QStringLiteral("Blocker"), release);
    // The call is carried out in the thread the controller lives in. qWaitFor keeps handling
    // events here until the run is reported as started; typing earlier would test an idle model.
    QMetaObject::invokeMethod(controller, [&] { controller->executeModel(QStringLiteral("Blocker")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isModelRunning(); }));

    QStringList logged;
    // With a direct connection each line is stored as it is emitted, so none is still waiting in
    // an event queue when the list is checked.
    QObject::connect(controller->getLogger(), &NMLogger::sendLogMsg, edit.get(),
                     [&](const QString& line) { logged << line; }, Qt::DirectConnection);
    const auto typeAll = [&] {
        // One text for each way of asking for a table: a buffer's columns, a column's values, a
        // reader's values and the "__" notation. The last of them is the reason for setting
        // MapExpressions.
        for (const char* text : {"$[Pending:", "$[Pending:lu:", "$[Reader1:FileName:", "Pending__"})
        {
            edit->setEditParameter(QStringLiteral("MapExpressions"));
            edit->clear();
            type(QString::fromLatin1(text));
            key(Qt::Key_Escape);
        }
    };
    typeAll();
    // The count is checked only after the blocker has ended, so a run that had merely been held
    // back by it and started by then would be noticed too.
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isModelRunning(); }));
    EXPECT_EQ(upstreamRuns, 0);
    EXPECT_EQ(logged.filter(QStringLiteral("There is already a model running")).size(), 0)
        << logged.join(QString()).toStdString();

    // once the run has ended, the buffer's pipeline is run for its table
    typeAll();
    // Shows that the zero above was due to the running model and not to an unconnected buffer.
    // More than one of the texts may start the pipeline, so only a lower bound is checked.
    EXPECT_GE(upstreamRuns, 1);
}

// ---------------------------------------------------------------------------------------------
// the popup's tip, tab stops and zoom

TEST_F(NMParamEditTest, TheTipFollowsTheSelectionBetweenEntriesWithTheSameTip)
{
    // Row 0 has the tip "ComponentName", rows 1 and 2 both have "UserID". Between the last two the
    // text does not change, so only the position of the label can show that the tip has followed.
    type(QStringLiteral("$[r"));
    ASSERT_EQ(offered(), QStringList({"Reader1", "rivers", "roads"}));
    ASSERT_EQ(popup()->currentIndex().row(), 0);
    key(Qt::Key_Down);
    ASSERT_EQ(popup()->currentIndex().row(), 1);
    EXPECT_EQ(QToolTip::text(), "UserID");
    QWidget* label = tipLabel();
    ASSERT_NE(label, nullptr);
    // Taken at row 1, so the next step down must add exactly the height of one row.
    const int first = label->y();

    key(Qt::Key_Down);
    ASSERT_EQ(popup()->currentIndex().row(), 2);
    EXPECT_EQ(QToolTip::text(), "UserID");
    EXPECT_EQ(tipLabel()->y() - first, popup()->sizeHintForRow(0)) << "the same tip moves one row down";
}

TEST_F(NMParamEditTest, CtrlAndTheWheelZoomAndKeepTabStopsAtFourBlanks)
{
    // Sends the event to the viewport, which is where a scroll area receives its wheel events. A
    // delta of 120 is one notch of a usual wheel, positive away from the user.
    auto wheel = [&](int delta, Qt::KeyboardModifiers mods) {
        const QPointF pos(20, 20);
        QWheelEvent event(pos, edit->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(edit->viewport(), &event);
    };
    auto tabIsFourBlanks = [&] {
        // Measured with the font of the current text format, the one that zooming is seen to
        // change below. A wider blank needs a wider tab, so the distance has to be set again after
        // each zoom.
        const QFontMetricsF metrics(edit->currentCharFormat().font());
        return qFuzzyCompare(edit->tabStopDistance(), 4 * metrics.horizontalAdvance(QLatin1Char(' ')));
    };
    // Far more lines than fit into the 200 pixels of the editor. Without something to scroll, the
    // unchanged scroll bar at the end would prove nothing.
    edit->setPlainText(QString(QStringLiteral("line\n")).repeated(200));
    const qreal start = edit->currentCharFormat().font().pointSizeF();
    EXPECT_TRUE(tabIsFourBlanks());

    wheel(120, Qt::ControlModifier);
    // One notch is worth two points. The next two notches go up to start + 4 and back to start +
    // 2, so both directions use the same step.
    EXPECT_DOUBLE_EQ(edit->currentCharFormat().font().pointSizeF(), start + 2);
    EXPECT_TRUE(tabIsFourBlanks());
    wheel(120, Qt::ControlModifier);
    wheel(-120, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(edit->currentCharFormat().font().pointSizeF(), start + 2);
    EXPECT_TRUE(tabIsFourBlanks());

    // without Ctrl the wheel neither zooms nor scrolls
    const int scrolled = edit->verticalScrollBar()->value();
    // Turns downwards, because the view may be at its top, where an upward turn could not move it
    // anyway.
    wheel(-120, Qt::NoModifier);
    EXPECT_EQ(edit->verticalScrollBar()->value(), scrolled);
    EXPECT_DOUBLE_EQ(edit->currentCharFormat().font().pointSizeF(), start + 2);
}
