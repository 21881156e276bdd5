/*
 * Checks how a table component turns a file name into an open SQLite table and how model
 * expressions then read its cells. Each loading test puts a database or text file into a temporary
 * folder, or leaves it out on purpose, passes the path to setFileName and reads the outcome back
 * through expressions, getters and the output object. Failures reach the caller in two ways, as an
 * exception or as a log line, and the tests fix which one applies and what state the component is
 * left in. The parameterised test at the end covers creation of the component through the factory.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <sqlite3.h>

#include "otbSQLiteTable.h"

#include "NMMfwException.h"
#include "NMModelComponentFactory.h"
#include "NMModelSerialiser.h"
#include "NMParameterTable.h"
#include "NMTableTestFixture.h"

namespace
{
// A failed assertion here leaves only this helper, so the calling test would go on without the
// file. The QFile destructor closes the file, which makes the text complete on disk when the
// helper returns.
void writeText(const QString& fileName, const char* text)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

/*! A database holding the table \a table: landuse and factor in the rows with the keys 1 to 3. */
void createDatabase(const QString& fileName, const char* table)
{
    auto db = otb::SQLiteTable::New();
    ASSERT_TRUE(db->SetDbFileName(fileName.toStdString()));
    ASSERT_TRUE(db->openConnection());
    // The table name is spliced in as a quoted SQL identifier, so it must not contain a double
    // quote itself. Both statements travel in one string, and the keys are given explicitly
    // because the tests use them as row numbers.
    const std::string sql = std::string("CREATE TABLE \"") + table +
                            "\" (id INTEGER PRIMARY KEY, landuse TEXT, factor REAL);"
                            "INSERT INTO \"" + table + "\" VALUES (1, 'forest', 0.5), (2, 'urban', 1.5), (3, 'water', 2.5);";
    ASSERT_TRUE(db->SqlExec(sql)) << db->getLastLogMsg();
}
} // namespace

// Puts one table component into the inherited controller before each test. Expressions and
// expected messages are built from the name read back from the component, so they hold whatever
// name it carries after being added.
class NMParameterTableTest : public NMTableTestFixture
{
protected:
    NMParameterTableTest()
    {
        table = add(new NMParameterTable(), QStringLiteral("ParameterTable"));
        name = table->objectName();
    }

    QString path(const char* fileName) const { return dir.filePath(QString::fromLatin1(fileName)); }
    /*! The value of the expression "$[<table>:<spec>]$", or of the table's answer to \a spec
     *  when it has no index (expressions ask the step of a loop for it). */
    QString cell(const char* spec)
    {
        const QString text = QString::fromLatin1(spec);
        if (!text.contains(QLatin1Char(':')))
        {
            return table->getModelParameter(text).toString();
        }
        // With a component called ParameterTable, the spec "landuse:2" becomes
        // "$[ParameterTable:landuse:2]$". The two-argument form of arg replaces both markers in
        // one pass, so a percent sign in the name is not taken for a marker.
        return ctrl.processStringParameter(table, QStringLiteral("$[%1:%2]$").arg(name, text));
    }
    /*! The description of the exception that setFileName(\a fn) throws, or "no exception". */
    std::string setFileNameError(const QString& fn)
    {
        // Only the framework's exception is turned into text; any other type leaves the helper and
        // fails the test. A wrong exception type is reported, but the description is still
        // returned for the caller's comparison.
        try
        {
            table->setFileName(fn);
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMModelComponent_InvalidParameter);
            return e.getDescription();
        }
        return "no exception";
    }

    // Being a member of the derived class, the folder is deleted before the inherited parts of the
    // fixture are destroyed.
    QTemporaryDir dir;
    NMParameterTable* table = nullptr;
    QString name;
};

TEST_F(NMParameterTableTest, DatabaseFileOpensTheTableNamedAfterItsBaseName)
{
    createDatabase(path("landuse.db"), "landuse");
    // The spy must exist before the file name is set, as it counts only the signals sent after its
    // construction.
    QSignalSpy changed(table, &NMDataComponent::NMDataComponentChanged);
    table->setFileName(path("landuse.db"));

    EXPECT_EQ(table->getTableName(), QStringLiteral("landuse"));
    EXPECT_EQ(table->getFileName(), path("landuse.db"));
    EXPECT_EQ(changed.count(), 2);
    // The counts include the key column: id, landuse and factor give three columns beside the
    // three rows.
    EXPECT_EQ(cell("rowcount"), QStringLiteral("3"));
    EXPECT_EQ(cell("ColumnCount"), QStringLiteral("3"));
    // keys start at 1, so row numbers are the keys
    EXPECT_EQ(cell("landuse:2"), QStringLiteral("urban"));
    EXPECT_EQ(cell("factor:3"), QStringLiteral("2.5"));
    // An index that is no number searches the column instead: "water" stands in row 3, so the
    // answer is 3. A text found in no cell, such as "desert", yields an error string as the value
    // and no exception.
    EXPECT_EQ(cell("landuse:water"), QStringLiteral("3"));
    EXPECT_EQ(cell("landuse:desert"),
              QStringLiteral("ERROR - %1::getModelParameter(landuse:desert): invalid row number: desert").arg(name));
}

TEST_F(NMParameterTableTest, ImportedTextFileIsReadAndNotReloadedForTheSameName)
{
    // The first line supplies the column names, so three lines of text make two rows. The import
    // leaves its database as params.ovd beside the source.
    writeText(path("params.csv"), "crop,yield\nwheat,7.5\nmaize,9.25\n");
    table->setFileName(path("params.csv"));
    ASSERT_EQ(cell("rowcount"), QStringLiteral("2")) << log();
    EXPECT_TRUE(QFile::exists(path("params.ovd")));
    EXPECT_EQ(cell("crop:maize"), QStringLiteral("2"));
    // The inner expression is resolved first: crop:maize gives row 2, and yield:2 then gives 9.25.
    EXPECT_EQ(ctrl.processStringParameter(table, QStringLiteral("$[%1:yield:$[%1:crop:maize]$]$").arg(name)),
              QStringLiteral("9.25"));

    // Created after the first load, so a count of zero means that neither repeated call changed
    // anything. The second path holds an extra "/./" and must still be recognised as the same
    // file.
    QSignalSpy changed(table, &NMDataComponent::NMDataComponentChanged);
    table->setFileName(path("params.csv"));
    table->setFileName(dir.path() + QStringLiteral("/./params.csv"));
    EXPECT_EQ(changed.count(), 0);
}

// Needs a file system that tells upper from lower case. Otherwise the second writeText would
// replace the first file, and the first row count would be 2 instead of 1.
TEST_F(NMParameterTableTest, FileNamesDifferingInCaseAreDifferentFiles)
{
    writeText(path("data.csv"), "crop\nwheat\n");
    writeText(path("Data.csv"), "crop\nrice\nbeans\n");
    table->setFileName(path("data.csv"));
    ASSERT_EQ(cell("rowcount"), QStringLiteral("1")) << log();
    table->setFileName(path("Data.csv"));
    EXPECT_EQ(cell("rowcount"), QStringLiteral("2")) << log();
    EXPECT_EQ(cell("crop:1"), QStringLiteral("rice"));
}

// The content is a valid SQLite database; only the suffix differs. It is therefore not opened
// directly, and the failing import raises an exception. The file name stays set afterwards, while
// the table name and the output remain empty.
TEST_F(NMParameterTableTest, CapitalDatabaseSuffixGoesToTheImport)
{
    createDatabase(path("landuse.DB"), "landuse");
    EXPECT_EQ(setFileNameError(path("landuse.DB")),
              QStringLiteral("%1 failed opening '%2'!").arg(name, path("landuse.DB")).toStdString());
    EXPECT_EQ(table->getFileName(), path("landuse.DB"));
    EXPECT_TRUE(table->getTableName().isEmpty());
    EXPECT_TRUE(table->getOutput(0u).isNull());
}

TEST_F(NMParameterTableTest, ADatabaseLockedByAnotherProgramIsNamedAsTheCause)
{
    createDatabase(path("landuse.db"), "landuse");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path("landuse.db").toUtf8().constData(), &other), SQLITE_OK);
    // The exclusive transaction stays open on this second connection, so the component cannot read
    // the table while it loads. SQLite reports this as error 5, the number expected in the log
    // line.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE landuse SET factor = 0;", nullptr, nullptr, nullptr), SQLITE_OK);
    table->setTableName(QStringLiteral("landuse"));
    table->setFileName(path("landuse.db"));
    // The lock is needed only during setFileName. Releasing it before the checks means that a
    // failed expectation cannot leave it behind.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(count(QStringLiteral("Failed populating table 'landuse' of '%1'! SQLite3 ERROR #5: database is locked")
                        .arg(path("landuse.db"))),
              1)
        << log();
    EXPECT_TRUE(table->getOutput(0u).isNull());
}

TEST_F(NMParameterTableTest, MissingTableKeepsTheFileNameAndRetriesOnlyForAnotherFile)
{
    createDatabase(path("landuse.db"), "landuse");
    createDatabase(path("soils.db"), "soils");
    // A table name set beforehand takes precedence over the base name of the file, so the load
    // looks for "nope" although the database holds "landuse".
    table->setTableName(QStringLiteral("nope"));
    table->setFileName(path("landuse.db"));

    const QString failed =
        QStringLiteral("NMParameterTable: Failed populating table 'nope' of '%1'!").arg(path("landuse.db"));
    EXPECT_EQ(count(failed), 1) << log();
    EXPECT_TRUE(table->getTableName().isEmpty());
    EXPECT_EQ(table->getFileName(), path("landuse.db"));
    EXPECT_TRUE(table->getOutput(0u).isNull());

    // The file name survived the failure, so the same name counts as no change: the log still
    // holds one message and no second attempt is made.
    table->setFileName(path("landuse.db"));
    EXPECT_EQ(count(failed), 1);
    EXPECT_TRUE(table->getOutput(0u).isNull());

    // The failure cleared the table name, so the base name decides again and "soils" is found.
    table->setFileName(path("soils.db"));
    EXPECT_EQ(table->getTableName(), QStringLiteral("soils"));
    EXPECT_EQ(cell("landuse:1"), QStringLiteral("forest"));
}

TEST_F(NMParameterTableTest, DatabaseThatDoesNotOpenClearsTheFileNameSoTheSameNameRetries)
{
    // SQLite does not create missing folders, so opening this path must fail.
    const QString missing = path("no/such/folder/landuse.db");
    table->setFileName(missing);
    const QString failed = QStringLiteral("NMParameterTable: %1 failed opening '%2'!").arg(name, missing);
    EXPECT_EQ(count(failed), 1) << log();
    EXPECT_TRUE(table->getFileName().isEmpty());

    // Unlike after a missing table, the file name was cleared, so the same path is new to the
    // component and a second failure is logged.
    table->setFileName(missing);
    EXPECT_EQ(count(failed), 2);
}

TEST_F(NMParameterTableTest, EmptyFileNameThrowsAndKeepsTheHeldTable)
{
    createDatabase(path("landuse.db"), "landuse");
    table->setFileName(path("landuse.db"));
    // The exception comes with a side effect: the file name is emptied while the table opened
    // before still answers. The two can therefore be out of step after this call.
    EXPECT_EQ(setFileNameError(QString()), "Invalid FileName ''!");
    EXPECT_TRUE(table->getFileName().isEmpty());
    EXPECT_EQ(cell("landuse:1"), QStringLiteral("forest"));
}

TEST_F(NMParameterTableTest, ModelRunsAndResetsKeepTheTable)
{
    createDatabase(path("landuse.db"), "landuse");
    table->setFileName(path("landuse.db"));
    // Holding the shared pointer allows an identity check later: the same object must come back
    // after the run and both resets, not an equal table loaded anew.
    const auto held = table->getOutput(0u);

    ctrl.executeModel(name);
    table->reset();
    ctrl.resetComponent(QStringLiteral("root"));
    EXPECT_EQ(table->getOutput(0u), held);
    EXPECT_EQ(cell("landuse:3"), QStringLiteral("water")) << log();
}

TEST_F(NMParameterTableTest, WithoutTableCellsFallBackToProperties)
{
    // Without a table the row count is 0 and not an error. A plain name such as TableName is
    // answered from the component's property, whereas a spec with a row index needs a table and
    // yields an error text.
    EXPECT_EQ(cell("rowcount"), QStringLiteral("0"));
    table->setTableName(QStringLiteral("landuse"));
    EXPECT_EQ(cell("TableName"), QStringLiteral("landuse"));
    EXPECT_EQ(cell("landuse:1"), QStringLiteral("ERROR - %1::getModelParameter(landuse:1) - ERROR - no parameter "
                                                 "table found!!")
                                     .arg(name));
}

TEST_F(NMParameterTableTest, ModelFileWhoseTableFileIsGoneLoadsWithALoggedError)
{
    writeText(path("params.csv"), "crop\nwheat\n");
    table->setFileName(path("params.csv"));
    auto* buffer = add(new NMDataComponent(), QStringLiteral("DataBuffer1"));
    buffer->setInputs({{name}});

    NMModelSerialiser serialiser;
    serialiser.setModelController(&ctrl);
    serialiser.setLogger(ctrl.getLogger());
    const QString model = path("model.ovm");
    // The three components share one model file. Only the first call passes false as its last
    // argument, and the parse below must find the components of the later calls too.
    serialiser.serialiseComponent(root, model, 4, false);
    serialiser.serialiseComponent(table, model, 4, true);
    serialiser.serialiseComponent(buffer, model, 4, true);
    // Both the source and its import have to go: the load must fail, and the last check must be
    // able to tell whether a new params.ovd was created.
    ASSERT_TRUE(QFile::remove(path("params.csv")));
    ASSERT_TRUE(QFile::remove(path("params.ovd")));

    NMModelController other;
    QStringList otherLines;
    QObject::connect(other.getLogger(), &NMLogger::sendLogMsg, [&otherLines](const QString& line) { otherLines << line; });
    auto* otherRoot = new NMTestAggregate(QStringLiteral("root"));
    other.addComponent(otherRoot);
    serialiser.setModelController(&other);
    serialiser.setLogger(other.getLogger());
    const QMap<QString, QString> reg = serialiser.parseComponent(model, nullptr, &other);

    EXPECT_EQ(reg.value(name), name) << otherLines.join(QString()).toStdString();
    EXPECT_EQ(reg.value(QStringLiteral("DataBuffer1")), QStringLiteral("DataBuffer1"));
    // Each text must occur in exactly one log line, which may be the same line for both. The
    // failed property stops neither the table component nor the buffer that reads from it from
    // being loaded.
    EXPECT_EQ(otherLines.filter(QStringLiteral("failed setting 'FileName'")).size(), 1)
        << otherLines.join(QString()).toStdString();
    EXPECT_EQ(otherLines.filter(QStringLiteral("failed opening")).size(), 1);
    // a missing source is no reason to leave an empty import database behind
    EXPECT_FALSE(QFile::exists(path("params.ovd")));
}

TEST_F(NMParameterTableTest, AMissingDatabaseFileIsNotCreated)
{
    table->setFileName(path("landuse.db"));
    EXPECT_EQ(count(QStringLiteral("NMParameterTable: %1 failed opening '%2'!").arg(name, path("landuse.db"))), 1) << log();
    // SQLite creates a missing database file on a default open, so a failed load alone would not
    // prove that the folder was left untouched.
    EXPECT_FALSE(QFile::exists(path("landuse.db")));
}

struct FactoryCase
{
    const char* name;
    const char* className;
};

// Carries no state; it only binds the parameter type to the suite name.
class NMDataComponentKinds : public ::testing::TestWithParam<FactoryCase>
{
};

TEST_P(NMDataComponentKinds, FactoryCreatesThemByClassNameOrAlias)
{
    NMModelComponent* comp = NMModelComponentFactory::instance().createModelComponent(QString::fromLatin1(GetParam().name));
    ASSERT_NE(comp, nullptr);
    // The meta-object reports the class that was really constructed, so an alias mapped to the
    // wrong type is noticed even though the pointer is of the base type.
    EXPECT_STREQ(comp->metaObject()->className(), GetParam().className);
    delete comp;
}

// Each class is requested once by its alias and once by its class name. DataBufferReference shows
// that an alias need not be the class name without its prefix.
INSTANTIATE_TEST_SUITE_P(Names, NMDataComponentKinds,
                         ::testing::Values(FactoryCase{"ParameterTable", "NMParameterTable"},
                                           FactoryCase{"NMParameterTable", "NMParameterTable"},
                                           FactoryCase{"DataBufferReference", "NMDataRefComponent"},
                                           FactoryCase{"NMDataRefComponent", "NMDataRefComponent"}));
