/*
 * Runs NMAbstractAction, by way of TestTool, against a tool table in an SQLite file that each test
 * fills through ToolFolder. Data flows from table rows through reloadUserConfig into outputs,
 * triggers and dynamic properties, and back through saveSettings into the InputValue column. Most
 * tests therefore build the table first, then the tool, then reload, and only then check the
 * state, the emitted signals and the collected log messages. The remaining checks cover the lookup
 * of enumerators by name, the choices offered for an input and the ways loading and saving can
 * fail.
 */
#include <QFile>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMAbstractAction.h"
#include "NMUserToolTestSupport.h"

using nmtooltest::dynamicNames;
using nmtooltest::LogCollector;
using nmtooltest::TestTool;
using nmtooltest::ToolFolder;

namespace
{
// GoogleTest builds a new fixture for each test, so no table or log message carries over from one
// test to the next. The tools are locals of the test bodies and die before these members, which
// keeps the logger pointer handed to them valid for their whole life.
class NMAbstractActionTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs without a usable
    // directory.
    void SetUp() override { ASSERT_TRUE(folder.dir.isValid()); }

    ToolFolder folder;
    LogCollector log;
};

TEST_F(NMAbstractActionTest, EnumeratorsAreTheirExactNames)
{
    // Every text is looked up in all three enums, and -1 stands for "no such name in this enum". A
    // trigger name must thus give -1 as input and as output type. Matching is exact: lower case, a
    // leading space or a number such as "1" finds nothing.
    const struct
    {
        const char* text;
        int trigger;
        int input;
        int output;
    } cases[] = {
        {"NM_ACTION_TRIGGER_ID", NMAbstractAction::NM_ACTION_TRIGGER_ID, -1, -1},
        {"NM_ACTION_TRIGGER_LAYER_BUFFER", NMAbstractAction::NM_ACTION_TRIGGER_LAYER_BUFFER, -1, -1},
        {"NM_ACTION_INPUT_LAYER_SELBBOX", -1, NMAbstractAction::NM_ACTION_INPUT_LAYER_SELBBOX, -1},
        {"NM_ACTION_DISPLAY_FILENAME", -1, -1, NMAbstractAction::NM_ACTION_DISPLAY_FILENAME},
        {"nm_action_trigger_id", -1, -1, -1},
        {" NM_ACTION_INPUT_TEXT", -1, -1, -1},
        {"NULL", -1, -1, -1},
        {"null", -1, -1, -1},
        {"1", -1, -1, -1},
        {"", -1, -1, -1},
    };
    for (const auto& c : cases)
    {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(NMAbstractAction::enumValue<NMAbstractAction::NMActionTriggerType>(text), c.trigger) << c.text;
        EXPECT_EQ(NMAbstractAction::enumValue<NMAbstractAction::NMActionInputType>(text), c.input) << c.text;
        EXPECT_EQ(NMAbstractAction::enumValue<NMAbstractAction::NMActionOutputType>(text), c.output) << c.text;
    }
}

TEST_F(NMAbstractActionTest, ReadsOutputsTriggersAndInputs)
{
    folder.create();
    // Each row fills only the columns of one role. Of the six outputs just 'writer' and 'depth'
    // survive: the name 'NULL', the types 'NULL' and 'null', and the type padded with blanks are
    // all dropped. Of the five triggers 'cellid' and 'file' remain, for the same reasons.
    folder.exec(QStringLiteral(
        "INSERT INTO \"%1\" (Admin, AdminValue) VALUES ('Name', 'Flood tool');"
        "INSERT INTO \"%1\" (Output, OutputType) VALUES ('writer', 'NM_ACTION_DISPLAY_FILENAME');"
        "INSERT INTO \"%1\" (Output, OutputType) VALUES ('depth', 'NM_ACTION_DISPLAY_BUFFER');"
        "INSERT INTO \"%1\" (Output, OutputType) VALUES ('NULL', 'NM_ACTION_DISPLAY_BUFFER');"
        "INSERT INTO \"%1\" (Output, OutputType) VALUES ('nulltype', 'NULL');"
        "INSERT INTO \"%1\" (Output, OutputType) VALUES ('lowertype', 'null');"
        "INSERT INTO \"%1\" (Output, OutputType) VALUES ('blanks', ' NM_ACTION_DISPLAY_BUFFER ');"
        "INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('cellid', 'NM_ACTION_TRIGGER_ID');"
        "INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('NULL', 'NM_ACTION_TRIGGER_REGION');"
        "INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('poly', 'NULL');"
        "INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('column', 'null');"
        "INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('file', 'NM_ACTION_TRIGGER_FILENAME');"));
    folder.addInput(QStringLiteral("depthFile"), QStringLiteral("/data/depth.tif"), QStringLiteral("NM_ACTION_INPUT_OPEN_FILENAME"));
    folder.addInput(QStringLiteral("plain"), QStringLiteral("7"), QStringLiteral(""));
    folder.addInput(QStringLiteral("odd"), QStringLiteral("x"), QStringLiteral("NM_ACTION_INPUT_SOMETHING"));
    folder.addInput(QStringLiteral("row"), QStringLiteral("12"), QStringLiteral("NM_ACTION_INPUT_LAYER_SELECTION"));

    TestTool tool(folder, &log.logger);
    // The spy has to be connected before the reload, because the signals counted below are emitted
    // during it.
    QSignalSpy updated(&tool, &NMAbstractAction::updatedActionParameter);
    tool.reloadUserConfig();

    const NMAbstractAction::NMOutputMap outputs = tool.getOutputs();
    // The keys are expected in alphabetical order, although 'writer' was inserted before 'depth'.
    EXPECT_EQ(outputs.keys(), (QList<QString>{QStringLiteral("depth"), QStringLiteral("writer")}))
        << "the plain tool takes type texts as they stand";
    EXPECT_EQ(outputs.value(QStringLiteral("writer")), NMAbstractAction::NM_ACTION_DISPLAY_FILENAME);

    EXPECT_EQ(tool.getTriggerCount(), 2);
    EXPECT_EQ(tool.getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_ID), QStringLiteral("cellid"));
    EXPECT_EQ(tool.getTriggerType(QStringLiteral("file")), NMAbstractAction::NM_ACTION_TRIGGER_FILENAME);
    EXPECT_TRUE(tool.getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_REGION).isEmpty());
    EXPECT_TRUE(tool.isCheckable()) << "an id trigger makes a map tool";

    // Unlike the outputs, the dynamic properties keep the order in which the inputs were added to
    // the table.
    EXPECT_EQ(dynamicNames(tool), (QStringList{QStringLiteral("depthFile"), QStringLiteral("plain"),
                                               QStringLiteral("odd"), QStringLiteral("row")}))
        << "rows without input add none, also no input \"NULL\"";
    EXPECT_EQ(tool.property("depthFile").toString(), QStringLiteral("/data/depth.tif"));
    EXPECT_EQ(tool.getInputType(QStringLiteral("depthFile")), NMAbstractAction::NM_ACTION_INPUT_OPEN_FILENAME);
    EXPECT_EQ(tool.getInputType(QStringLiteral("plain")), NMAbstractAction::NM_ACTION_INPUT_UNKNOWN);
    // A type text that is no enumerator leaves the -1 of enumValue as the type, hence the
    // comparison as int.
    EXPECT_EQ(int(tool.getInputType(QStringLiteral("odd"))), -1);
    // A layer selection does not take its stored value: the table holds 12, yet after loading the
    // property reads -1.
    EXPECT_EQ(tool.property("row").toString(), QStringLiteral("-1"));
    // One signal for each of the four inputs; the output and trigger rows add none.
    EXPECT_EQ(updated.count(), 4);

    ASSERT_NE(tool.menu(), nullptr);
    QStringList entries;
    for (QAction* act : tool.menu()->actions())
    {
        if (!act->isSeparator())
        {
            entries << act->text();
        }
    }
    EXPECT_EQ(entries, (QStringList{QStringLiteral("Configure ..."), QStringLiteral("Stop!"), QStringLiteral("Reset"),
                                    QStringLiteral("Reload"), QStringLiteral("Remove")}));
    QSignalSpy removal(&tool, &NMAbstractAction::signalRemoveUserTool);
    // Remove has to stay the last action of the menu, since it is reached by position here.
    tool.menu()->actions().last()->trigger();
    EXPECT_EQ(removal.count(), 1);
}

TEST_F(NMAbstractActionTest, ReloadReplacesInputsAndKeepsTriggers)
{
    folder.create();
    folder.exec(QStringLiteral("INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('area', 'NM_ACTION_TRIGGER_POLY');"));
    folder.addInput(QStringLiteral("sel"), QStringLiteral("3"), QStringLiteral("NM_ACTION_INPUT_LAYER_SELECTION"));
    folder.addInput(QStringLiteral("gone"), QStringLiteral("a"), QString());
    TestTool tool(folder, &log.logger);
    tool.reloadUserConfig();
    // Changes the property only, not the table, so that the next reload has a live value to
    // overwrite.
    tool.setProperty("sel", QStringLiteral("42"));

    folder.exec(QStringLiteral("DELETE FROM \"%1\" WHERE Trigger = 'area' OR Input = 'gone';"));
    tool.reloadUserConfig();
    // Neither the 42 set above nor the stored 3 survives, as loading puts a selection input back
    // to -1.
    EXPECT_EQ(tool.property("sel").toString(), QStringLiteral("-1"));
    // An input whose row has gone loses its property altogether; an invalid QVariant is what Qt
    // returns for a property that does not exist.
    EXPECT_FALSE(tool.property("gone").isValid());
    EXPECT_EQ(tool.getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_POLY), QStringLiteral("area"))
        << "a trigger stays recorded until it is replaced";

    // without a readable table nothing changes
    ASSERT_TRUE(QFile::remove(folder.dbFile()));
    tool.reloadUserConfig();
    EXPECT_TRUE(log.contains(QStringLiteral("flood: Reloading tool configuration failed!")));
    EXPECT_EQ(dynamicNames(tool), QStringList{QStringLiteral("sel")});
}

TEST_F(NMAbstractActionTest, RowsAreReadAsTheyExist)
{
    folder.create();
    // The row keys are 1, 2, 5 and 9, inserted out of order. Counting from 1 up to the number of
    // rows, 4, would miss 'third' and 'out', and reading in insertion order would put 'third'
    // first.
    folder.exec(QStringLiteral(
        "INSERT INTO \"%1\" (rowidx, Input, InputValue) VALUES (5, 'third', 'c');"
        "INSERT INTO \"%1\" (rowidx, Input, InputValue) VALUES (1, 'first', 'a');"
        "INSERT INTO \"%1\" (rowidx, Input, InputValue) VALUES (2, 'second', 'b');"
        "INSERT INTO \"%1\" (rowidx, Input, Output, OutputType) VALUES (9, 'NULL', 'out', 'NM_ACTION_DISPLAY_BUFFER');"));
    TestTool tool(folder, &log.logger);
    tool.reloadUserConfig();
    EXPECT_EQ(dynamicNames(tool), (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")}));
    EXPECT_EQ(tool.property("third").toString(), QStringLiteral("c"));
    EXPECT_FALSE(tool.property("NULL").isValid());
    EXPECT_TRUE(tool.getOutputs().contains(QStringLiteral("out")));
    EXPECT_EQ(tool.getTriggerCount(), 0);
    EXPECT_FALSE(tool.isCheckable());
    EXPECT_EQ(tool.menu(), nullptr) << "the menu comes with the first trigger";
    // Even an empty name with the NIL type counts as a trigger, and that is enough to create the
    // menu.
    tool.setTrigger(QString(), NMAbstractAction::NM_ACTION_TRIGGER_NIL);
    EXPECT_EQ(tool.getTriggerCount(), 1);
    EXPECT_NE(tool.menu(), nullptr);
}

TEST_F(NMAbstractActionTest, ChoicesOfAnInput)
{
    // The choices of the input "kind" come from the column "kindEnum", one per row, so the table
    // needs this extra column.
    folder.create(QStringLiteral(", kindEnum TEXT"));
    const char* kinds[] = {"a", "NULL", "", "b", "null", "a", "c", nullptr};
    for (const char* kind : kinds)
    {
        // Both arguments are filled in during one pass: %1 is replaced by itself and so is left
        // for exec, while %2 gets the value. A single arg() call with the value alone would put it
        // in place of %1, the lowest marker.
        folder.exec(QStringLiteral("INSERT INTO \"%1\" (kindEnum) VALUES (%2);")
                        .arg(QStringLiteral("%1"), ToolFolder::literal(kind != nullptr ? QString::fromLatin1(kind) : QString())));
    }
    folder.addInput(QStringLiteral("kind"), QStringLiteral("c"), QStringLiteral("NM_ACTION_INPUT_ENUM"));
    folder.addInput(QStringLiteral("flag"), QStringLiteral("YES"), QStringLiteral("NM_ACTION_INPUT_BOOLEAN"));
    folder.addInput(QStringLiteral("name"), QStringLiteral("yes"), QStringLiteral("NM_ACTION_INPUT_TEXT"));
    TestTool tool(folder, &log.logger);
    tool.reloadUserConfig();

    // From a, NULL, an empty text, b, null, a and c only three choices remain: both spellings of
    // null, the empty text and the second 'a' are left out, and first appearance sets the order.
    const QStringList abc{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    const QStringList yesNo{QStringLiteral("yes"), QStringLiteral("no")};
    // The index is the position of the current value among the choices. Enum values match by case,
    // so "B" gives -1, whereas "YES" still finds "yes" at 0. An empty flag counts as "no", index
    // 1, and a plain text input has no choices and gives -1.
    const struct
    {
        const char* input;
        const char* value;
        QStringList choices;
        int index;
    } cases[] = {
        {"kind", "c", abc, 2},    {"kind", "B", abc, -1},   {"kind", "a", abc, 0},
        {"flag", "YES", yesNo, 0}, {"flag", "no", yesNo, 1}, {"flag", "", yesNo, 1},
        {"name", "yes", {}, -1},
    };
    for (const auto& c : cases)
    {
        // The index follows the property rather than the table: the stored kind stays 'c' while
        // "a" yields 0.
        tool.setProperty(c.input, QString::fromLatin1(c.value));
        // The leftover entry shows that the list is replaced, not appended to, even when the input
        // has no choices.
        QStringList choices{QStringLiteral("stale")};
        EXPECT_EQ(tool.fetchEnumValues(QString::fromLatin1(c.input), choices), c.index) << c.input << " " << c.value;
        EXPECT_EQ(choices, c.choices) << c.input << " " << c.value;
    }
}

TEST_F(NMAbstractActionTest, SavingStoresValuesUnchanged)
{
    folder.create();
    folder.addInput(QStringLiteral("label"), QStringLiteral("old"));
    folder.addInput(QStringLiteral("it's"), QStringLiteral("old"));
    TestTool tool(folder, &log.logger);
    tool.reloadUserConfig();
    // The quote and the embedded statement must come back character for character, which fails if
    // the value is pasted into the SQL text unescaped.
    const QString tricky = QStringLiteral("O'Brien; DROP TABLE \"floodTool\"; --");
    tool.setProperty("label", tricky);
    tool.setProperty("it's", QStringLiteral("quoted name"));
    tool.setProperty("notInTable", QStringLiteral("nowhere"));

    EXPECT_TRUE(tool.saveSettings());
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'label'")), tricky);
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'it''s'")), QStringLiteral("quoted name"));
    // The condition 1 selects all rows. The count stays 2 because saving updates existing rows and
    // adds none for "notInTable".
    EXPECT_EQ(folder.value(QStringLiteral("count(*)"), QStringLiteral("1")), QStringLiteral("2"));
    EXPECT_TRUE(log.contains(QStringLiteral("saving settings ...")));
    EXPECT_TRUE(log.contains(QStringLiteral("UserTool 'flood': Configuration saved!")));
}

TEST_F(NMAbstractActionTest, SavingFailures)
{
    // a table without InputValue
    folder.exec(QStringLiteral("CREATE TABLE \"%1\" (rowidx INTEGER PRIMARY KEY, Input TEXT);"
                               "INSERT INTO \"%1\" (Input) VALUES ('a');"));
    TestTool tool(folder, &log.logger);
    // No reload is needed before saving: setting a dynamic property is enough to make it a value
    // to be saved.
    tool.setProperty("a", QStringLiteral("1"));
    EXPECT_FALSE(tool.saveSettings());
    EXPECT_TRUE(log.contains(QStringLiteral("Invalid tool table field 'InputValue' is missing!")));

    // an update that SQLite refuses stops the saving; earlier values stay written
    folder.exec(QStringLiteral("DROP TABLE \"%1\";"));
    // The tool built above is kept and meets this new table at its next save. Its property "a"
    // still holds 1.
    folder.create();
    folder.addInput(QStringLiteral("a"), QStringLiteral("0"));
    folder.addInput(QStringLiteral("b"), QStringLiteral("0"));
    folder.addInput(QStringLiteral("c"), QStringLiteral("0"));
    // The properties were set in the order a, b, c. Saving writes a = 1, is refused at b and never
    // reaches c, which keeps its 0. There is no rollback of a.
    folder.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON \"%1\" WHEN NEW.Input = 'b' "
                               "BEGIN SELECT RAISE(ABORT, 'b is locked'); END;"));
    tool.setProperty("b", QStringLiteral("2"));
    tool.setProperty("c", QStringLiteral("3"));
    EXPECT_FALSE(tool.saveSettings());
    EXPECT_TRUE(log.contains(QStringLiteral("SQLite3 ERROR")));
    EXPECT_TRUE(log.contains(QStringLiteral("b is locked")));
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'a'")), QStringLiteral("1"));
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'c'")), QStringLiteral("0"));

    // no tool table at all
    ASSERT_TRUE(QFile::remove(folder.dbFile()));
    EXPECT_FALSE(tool.saveSettings());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed saving the tool setting!")));
}

} // namespace
