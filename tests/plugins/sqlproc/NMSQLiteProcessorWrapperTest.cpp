/*
 * Tests the process that runs SQL scripts over the tables of its inputs, mostly through small
 * models run by the engine. The fixture writes SQLite files, adds a reader for each and then the
 * processor over the readers collected so far, so tables have to be added before the processor.
 * After run() the tests open the files again with plain SQLite, to see what reached the disk, and
 * read the provenance records that were signalled. The later tests cover inputs that must be
 * refused or kept from changing the SQL: quotes in names, bound values, a missing script and an
 * image of the wrong type.
 */
#include <string>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "otbImage.h"
#include "otbSQLiteTable.h"

#include "NMPluginTestSupport.h"
#include "NMSQLiteProcessorWrapper.h"
#include "NMSQLiteProcessorWrapperFactory.h"
#include "NMTableReader.h"

namespace
{

TEST(NMSQLProcessorPlugin, IsLoadedFromTheLibFolderAsTheSinkSQLProcessor)
{
    nmplugintest::expectPlugin<NMSQLiteProcessorWrapper, NMSQLiteProcessorWrapperFactory>(
        "libsqlprocplugin.so", "NMSQLiteProcessorWrapper", "SQLProcessor", true);
}

TEST(NMSQLiteProcessorWrapper, FreshProcessHasTheDefaults)
{
    NMSQLiteProcessorWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMSQLiteProcessorWrapper"));
    // Int and two dimensions are the type an image input is held to until a model says otherwise;
    // AnImageOfAnotherTypeFailsTheStep relies on it.
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::INT);
    EXPECT_EQ(w.getInputNumDimensions(), 2u);
    EXPECT_TRUE(w.getOutput(0).isNull());
    EXPECT_TRUE(w.getRAT(0).isNull());
    EXPECT_EQ(w.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("PixelType"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("InputNumDimensions")), QStringLiteral("NumDimensions"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("SQLStatement")), QStringLiteral("SQLStatement"));
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMOutputComponentType")).isEmpty());
}

/** A model of table readers of small databases (table "t": id, v = 10, 20, 30) and the SQL
 *  processor "SQLProcessor1" over them. */
class NMSQLProcessorModel : public nmplugintest::NMWriterModelTest
{
protected:
    // Creates the database, closes it and leaves it to a reader. The order of the calls matters:
    // the first table becomes the processor's main one, which the scripts reach without a prefix.
    void addTable(const QString& name, const std::string& file, const QString& userId = QString())
    {
        otb::SQLiteTable::Pointer tab = otb::SQLiteTable::New();
        ASSERT_TRUE(tab->SetDbFileName(path(file)));
        ASSERT_TRUE(tab->openConnection());
        ASSERT_TRUE(tab->SqlExec("CREATE TABLE t (id INTEGER PRIMARY KEY, v INTEGER);"
                                 "INSERT INTO t VALUES (1, 10), (2, 20), (3, 30);"));
        // The test's own connection is given up before the reader opens the same file.
        tab->CloseTable(false);
        auto* reader = addProcess(name, new NMTableReader());
        reader->setFileName({qpath(file)});
        reader->setTableName({QStringLiteral("t")});
        if (!userId.isEmpty())
        {
            ctrl.getComponent(name)->setUserID(userId);
        }
        inputs << name;
    }

    // Takes the inputs as they are at this moment, so a table added afterwards would not reach the
    // processor.
    NMSQLiteProcessorWrapper* addProcessor(const QStringList& scripts)
    {
        auto* proc = qobject_cast<NMSQLiteProcessorWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMSQLiteProcessorWrapper")));
        EXPECT_NE(proc, nullptr);
        proc->setSQLStatement(scripts);
        addProcess(QStringLiteral("SQLProcessor1"), proc, inputs);
        return proc;
    }

    // Gives the first column of the first row as text, "NULL" for a null value, or SQLite's
    // message when the query fails or has no row. A failure thus shows up in the comparison
    // itself. The file is opened for reading only, so a check cannot change what it checks.
    std::string query(const std::string& file, const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out;
        sqlite3_open_v2(path(file).c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        {
            const unsigned char* text = sqlite3_column_text(stmt, 0);
            // Copies the text into a string, because SQLite's pointer is valid only until the
            // statement is finalized.
            out = text != nullptr ? reinterpret_cast<const char*>(text) : "NULL";
        }
        else
        {
            out = sqlite3_errmsg(db);
        }
        // The statement has to go before the connection: sqlite3_close() refuses to close while
        // one is open. Finalizing a null statement, left by a failed prepare, does nothing.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    // Picks the records that contain the given text from those the spy has caught, in the order
    // they were signalled.
    QStringList provRecords(const QString& part) const
    {
        QStringList records;
        for (const QList<QVariant>& args : provSpy)
        {
            if (args.at(0).toString().contains(part))
            {
                records << args.at(0).toString();
            }
        }
        return records;
    }

    QStringList inputs;
};

TEST_F(NMSQLProcessorModel, ScriptsReachEveryInputsTableUnderItsName)
{
    addTable(QStringLiteral("TableReader1"), "main.ovd");
    addTable(QStringLiteral("TableReader2"), "second.ovd");
    addTable(QStringLiteral("TableReader3"), "landuse.ovd", QStringLiteral("lu"));
    // the quotes and the line end must not break the provenance record
    addProcessor({QStringLiteral("ALTER TABLE \"t\" ADD COLUMN w INTEGER;\n"
                                     "UPDATE t SET w = v + (SELECT sum(v) FROM L1.t) + (SELECT max(v) FROM lu.t);")});
    EXPECT_TRUE(run().isEmpty()) << run().join(QLatin1Char('\n')).toStdString();

    // The sum over the second table is 60 and the maximum of the third is 30, so v = 10, 20, 30
    // gives 100, 110 and 120. The second input is reached as L1, the third by its UserID lu.
    EXPECT_EQ(query("main.ovd", "SELECT group_concat(w, ',') FROM t;"), "100,110,120");

    const QStringList script = provRecords(QStringLiteral("nm:SQLStatement="));
    ASSERT_FALSE(script.isEmpty());
    EXPECT_TRUE(script.first().contains(
        QStringLiteral("nm:SQLStatement=\"ALTER TABLE \\\"t\\\" ADD COLUMN w INTEGER;\\nUPDATE t SET")))
        << script.first().toStdString();
    // One usage record per input table, but a single revision: the main table is the one the
    // script changes.
    EXPECT_EQ(provRecords(QStringLiteral("used(nm:SQLProcessor1_Update-1,db:t,")).size(), 3);
    EXPECT_EQ(provRecords(QStringLiteral("wasDerivedFrom(")).filter(QStringLiteral("prov:Revision")).size(), 1);
}

TEST_F(NMSQLProcessorModel, QuotesInFileNamesAndLoadingExtensionsDoNoHarm)
{
    addTable(QStringLiteral("TableReader1"), "main.ovd");
    // The file name holds both kinds of quotes, and the UserID would end a quoted name and start a
    // statement of its own if it were pasted into the SQL.
    addTable(QStringLiteral("TableReader2"), "o\"dd' name.ovd", QStringLiteral("x\"; DROP TABLE t; --"));
    addProcessor({QStringLiteral("UPDATE t SET v = 0; SELECT load_extension('libm.so.6');")});
    const QStringList errors = run();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(QStringLiteral("SQL processing failed - not authorized")))
        << errors.join(QLatin1Char('\n')).toStdString();
    // 10 + 20 + 30 is still there, so the UPDATE that ran before the refused call was undone with
    // it.
    EXPECT_EQ(query("main.ovd", "SELECT sum(v) FROM t;"), "60");
    EXPECT_EQ(query("o\"dd' name.ovd", "SELECT sum(v) FROM t;"), "60");
}

TEST_F(NMSQLProcessorModel, ParameterValuesAreBoundWholeAndNeverBecomeSQL)
{
    addTable(QStringLiteral("TableReader1"), "main.ovd");
    auto* proc = addProcessor({QStringLiteral("ALTER TABLE t ADD COLUMN name TEXT; "
                                              "UPDATE t SET name = :label WHERE id = :row;")});
    // blanks, quotes and a statement end inside a value
    proc->setSQLParameters({{QStringLiteral("label=x'; DROP TABLE t; -- \"two words\""), QStringLiteral("row=2")}});
    EXPECT_TRUE(run().isEmpty()) << run().join(QLatin1Char('\n')).toStdString();
    // The value comes back with its quotes and semicolon, and the table still has three rows, so
    // its DROP TABLE was stored as text and not run.
    EXPECT_EQ(query("main.ovd", "SELECT name FROM t WHERE id = 2;"), "x'; DROP TABLE t; -- \"two words\"");
    EXPECT_EQ(query("main.ovd", "SELECT count(*) FROM t;"), "3");
    EXPECT_EQ(provRecords(QStringLiteral("nm:SQLParameters=")).size(), 1);
}

TEST_F(NMSQLProcessorModel, AStepWithoutScriptFails)
{
    addTable(QStringLiteral("TableReader1"), "main.ovd");
    addProcessor({});
    const QStringList errors = run();
    EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(QStringLiteral("SQL statement is empy!")))
        << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NMSQLProcessorModel, AnImageOfAnotherTypeFailsTheStep)
{
    // No table has been added, so the processor has no inputs; the test hands it one directly
    // below.
    auto* proc = addProcessor({QStringLiteral("SELECT 1;")});
    // Creates the internal object for the default int type, against which the float image is then
    // checked.
    proc->instantiateObject();
    auto image = otb::Image<float, 2>::New();
    auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image.GetPointer(), otb::ImageIOBase::FLOAT,
                                                                  2, 1);
    try
    {
        proc->setNthInput(0, wrapper, QStringLiteral("floats"));
        FAIL() << "an image of float pixels was taken";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        // Checks just the end of the message, which names the process by its display name.
        EXPECT_NE(e.getDescription().find("which SQLProcessor takes!"), std::string::npos);
    }
}

} // namespace
