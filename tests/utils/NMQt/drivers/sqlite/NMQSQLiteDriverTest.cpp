/*
 * Exercises a Qt SQL driver for SQLite through QSqlDatabase and QSqlQuery, dropping to the raw
 * SQLite API where Qt cannot show the effect. The connection fixtures build a database file with
 * makeDatabase, open it with connect and an option string, then check the driver by what SQL on
 * that connection does and by the exact error texts. The groups run from option parsing through
 * opening, closing and reopening, shared cache, handles and transactions to table metadata and
 * identifier quoting. Metadata tests share a main file with a second one attached as aux, while
 * the quoting and feature tests use a driver that has no connection. Order matters in the
 * reopening tests: queries made before a close are kept and run again afterwards to show that
 * their statements are gone.
 */
#include <iterator>

#include <sqlite3.h>

#include <QFileInfo>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "NMQSQLiteDriver.h"
#include "NMQSQLiteResult.h"
#include "NMSqlTestSupport.h"

using nmsqltest::kReadOnly;
using nmsqltest::kWritable;
using nmsqltest::makeDatabase;
using nmsqltest::NMSqlConnectionTest;

namespace
{

// Gives -1 when the query fails, so a failed read cannot pass for an empty table, which gives 0.
// The name goes into the SQL as it stands, so it must be a plain identifier or already quoted. The
// query object dies on return and leaves no statement open on the connection.
long long countRows(QSqlDatabase db, const QString& table)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !q.next())
    {
        return -1;
    }
    return q.value(0).toLongLong();
}

// ------------------------------------------------------------------ connect options

struct OptionCase
{
    // Names the case in test output; it has no effect on the connection.
    const char* label;
    const char* options;
    bool readOnly;
    // Expected timeout in milliseconds, as SQLite itself reports it.
    int busyTimeout;
    bool spatialite;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// OptionCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os)
{
    *os << c.label;
}

// WithParamInterface is used instead of TestWithParam because the fixture already derives from a
// test class; TestWithParam would bring in a second testing::Test base.
class NMQSQLiteConnectOptions : public NMSqlConnectionTest, public ::testing::WithParamInterface<OptionCase>
{
};

// Checks the options by their effect: the timeout is read back, a write is tried, and a SpatiaLite
// function is called. An option that is parsed but not applied therefore still fails the test.
TEST_P(NMQSQLiteConnectOptions, OpenAsTheOptionsSay)
{
    const OptionCase& c = GetParam();
    const QString file = path("options.ovd");
    // The file must exist beforehand, since the read-only cases cannot create it.
    ASSERT_TRUE(makeDatabase(file, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);"));
    QSqlDatabase db = connect(file, QString::fromLatin1(c.options));
    ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();

    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("PRAGMA busy_timeout") && q.next());
    EXPECT_EQ(q.value(0).toInt(), c.busyTimeout);

    // The insert must succeed exactly when the case is writable, so the same line covers both
    // outcomes.
    EXPECT_EQ(q.exec("INSERT INTO t (v) VALUES ('x')"), !c.readOnly);
    if (c.readOnly)
    {
        EXPECT_EQ(q.lastError().databaseText(), "attempt to write a readonly database");
    }

    // The function is known to SQLite only if SpatiaLite was initialised on this very connection;
    // otherwise exec already fails while preparing the statement.
    const bool answered = q.exec("SELECT spatialite_version()") && q.next();
    EXPECT_EQ(answered, c.spatialite);
    if (c.spatialite)
    {
        // The query still stands on the row fetched above, so the value can be read without
        // another next().
        EXPECT_FALSE(q.value(0).toString().isEmpty());
    }
    else
    {
        EXPECT_EQ(q.lastError().databaseText(), "no such function: spatialite_version");
    }
}

// 5000 is expected wherever no usable timeout is given, including "fast", which is not a number
// and must not stop the read-only option after it from working. In ";; QSQLITE_BUSY_TIMEOUT = 1200
// ;" the empty pieces are skipped and the blanks around the equals sign dropped, giving 1200.
// Option names are case-sensitive: the lower-case pieces leave the connection writable and without
// SpatiaLite, while the upper-case timeout beside them gives 250.
INSTANTIATE_TEST_SUITE_P(
    Options, NMQSQLiteConnectOptions,
    ::testing::Values(OptionCase{"none", "", false, 5000, false},
                      OptionCase{"blanks around the pieces", " QSQLITE_INIT_SPATIALITE ; QSQLITE_OPEN_READONLY ", true,
                                 5000, true},
                      OptionCase{"lower case ignored", "qsqlite_open_readonly;qsqlite_init_spatialite;QSQLITE_BUSY_TIMEOUT=250",
                                 false, 250, false},
                      OptionCase{"timeout that does not parse", "QSQLITE_BUSY_TIMEOUT=fast;QSQLITE_OPEN_READONLY", true,
                                 5000, false},
                      OptionCase{"blanks inside, empty pieces", ";; QSQLITE_BUSY_TIMEOUT = 1200 ;", false, 1200, false},
                      OptionCase{"writable table connection",
                                 "QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI", false, 5000, true},
                      OptionCase{"read-only table connection",
                                 "QSQLITE_OPEN_READONLY;QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI",
                                 true, 5000, true},
                      OptionCase{"legend reader", "QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY", true, 5000, false}));

// ------------------------------------------------------------------ opening and closing

using NMQSQLiteOpenTest = NMSqlConnectionTest;

// The same missing path is opened twice, read-only first. The order matters, because the writable
// open creates the file and the read-only failure could not be seen after that.
TEST_F(NMQSQLiteOpenTest, MissingFileFailsReadOnlyAndIsCreatedReadWrite)
{
    const QString file = path("missing.ovd");
    QSqlDatabase ro = connect(file, kReadOnly);
    EXPECT_FALSE(ro.isOpen());
    EXPECT_TRUE(ro.isOpenError());
    const QSqlError e = ro.lastError();
    EXPECT_EQ(e.driverText(), "Error opening database");
    EXPECT_EQ(e.databaseText(), "unable to open database file");
    EXPECT_EQ(e.type(), QSqlError::ConnectionError);
    // The native code is the text "-1", not SQLite's own number for a file that cannot be opened,
    // so callers have to tell the cause from the database text.
    EXPECT_EQ(e.nativeErrorCode(), "-1");
    EXPECT_EQ(driverOf(ro)->getConnectionPtr(), nullptr);
    // The failed open must not leave an empty file behind, which a later read-only open would
    // accept as a valid empty database.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_FALSE(QSqlQuery(ro).exec("SELECT 1"));

    QSqlDatabase rw = connect(file, kWritable);
    EXPECT_TRUE(rw.isOpen()) << rw.lastError().text().toStdString();
    EXPECT_TRUE(QFileInfo::exists(file));
}

// Opens a working connection, then makes a second open on the same driver fail. The earlier
// connection must not survive that, or queries would go on reading the old file under the new
// name.
TEST_F(NMQSQLiteOpenTest, FailedReopenLeavesTheDriverClosedWithoutHandle)
{
    const QString file = path("open.ovd");
    ASSERT_TRUE(makeDatabase(file, "CREATE TABLE t (v TEXT);"));
    QSqlDatabase db = connect(file, kWritable);
    ASSERT_TRUE(db.isOpen());

    // Name and options are only stored here; they take effect at the next open().
    db.setDatabaseName(path("nothere.ovd"));
    db.setConnectOptions(kReadOnly);
    EXPECT_FALSE(db.open());
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(driverOf(db)->getConnectionPtr(), nullptr);
    EXPECT_EQ(db.lastError().driverText(), "Error opening database");

    // the driver opens again once the name is right
    db.setDatabaseName(file);
    // The read-only options set above are still in force, which is enough for counting rows. The 0
    // proves that the table was reached, since a failure would give -1.
    ASSERT_TRUE(db.open());
    EXPECT_EQ(countRows(db, "t"), 0);
}

// Walks one named connection from read-only to writable and back, holding on to two queries across
// the switch. The driver object stays the same while the SQLite connection beneath it is replaced.
TEST_F(NMQSQLiteOpenTest, ReopeningSwitchesTheNamedConnectionAndFinalisesItsStatements)
{
    const QString file = path("switch.ovd");
    ASSERT_TRUE(makeDatabase(file, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t (v) VALUES ('a');"));
    QSqlDatabase db = connect(file, kReadOnly);
    ASSERT_TRUE(db.isOpen());
    const QSqlDriver* const driver = db.driver();

    QSqlQuery insert(db);
    // SQLite prepares an INSERT on a read-only connection without complaint; the refusal comes
    // when the statement runs, so prepare is asserted and exec is expected to fail.
    ASSERT_TRUE(insert.prepare("INSERT INTO t (v) VALUES (?)"));
    insert.addBindValue(QStringLiteral("b"));
    EXPECT_FALSE(insert.exec());
    EXPECT_EQ(insert.lastError().databaseText(), "attempt to write a readonly database");
    // This query is left standing on a row, so its statement is still active at the close below.
    // SQLite's plain close refuses a connection that has unfinalised statements, so the driver has
    // to finalise them first.
    QSqlQuery select(db);
    ASSERT_TRUE(select.exec("SELECT v FROM t") && select.next());

    // writable, as the table proxy switches a connection before a change
    db.close();
    db.setConnectOptions(kWritable);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    EXPECT_EQ(QSqlDatabase::database(db.connectionName()).driver(), driver);

    // the statements of the first connection are gone and fail cleanly
    EXPECT_EQ(insert.result()->handle().value<sqlite3_stmt*>(), nullptr);
    // Bound values are kept in the Qt result object, so binding works even with no statement; exec
    // is where the missing statement shows.
    insert.addBindValue(QStringLiteral("b"));
    EXPECT_FALSE(insert.exec());
    EXPECT_EQ(insert.lastError().driverText(), "Unable to fetch row");
    EXPECT_EQ(insert.lastError().databaseText(), "No query");
    EXPECT_FALSE(select.exec());

    // prepared again, they run on the new connection
    ASSERT_TRUE(insert.prepare("INSERT INTO t (v) VALUES (?)"));
    insert.addBindValue(QStringLiteral("b"));
    EXPECT_TRUE(insert.exec()) << insert.lastError().text().toStdString();

    // opening the open driver with the read-only options closes it first
    db.setConnectOptions(kReadOnly);
    ASSERT_TRUE(db.open());
    // Two rows: 'a' from the setup and 'b' from the writable phase. The failed inserts in between
    // added none.
    EXPECT_EQ(countRows(db, "t"), 2);
    ASSERT_TRUE(insert.prepare("INSERT INTO t (v) VALUES ('c')"));
    EXPECT_FALSE(insert.exec());
    EXPECT_EQ(insert.lastError().databaseText(), "attempt to write a readonly database");
}

// Uses an uncommitted row as a probe for which connections share the writer's cache. The private
// reader is opened between the two sharing ones, so a cache setting that leaked from one open to
// the next would change a count.
TEST_F(NMQSQLiteOpenTest, SharedCacheIsChosenPerConnection)
{
    const QString file = path("cache.ovd");
    ASSERT_TRUE(makeDatabase(file, "CREATE TABLE t (v TEXT);"));
    QSqlDatabase writer = connect(file, kWritable);
    // the legend reader opens without shared cache between two connections that ask for it
    QSqlDatabase privateReader = connect(file, "QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY");
    QSqlDatabase sharedReader = connect(file, kReadOnly);
    ASSERT_TRUE(writer.isOpen() && privateReader.isOpen() && sharedReader.isOpen());
    // and other code opens connections of its own that do not ask for shared cache either
    sqlite3* other = nullptr;
    // No cache flag is passed, so this connection follows SQLite's process-wide default. It would
    // see the uncommitted row if the driver had turned shared cache on for the whole process
    // instead of for its own connections.
    ASSERT_EQ(sqlite3_open_v2(file.toUtf8().constData(), &other, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);

    // The explicit transaction keeps the insert uncommitted while the readers look; in autocommit
    // mode the row would be visible to them all.
    ASSERT_TRUE(writer.transaction());
    ASSERT_TRUE(QSqlQuery(writer).exec("INSERT INTO t VALUES ('uncommitted')"));

    // only a connection on the writer's shared cache sees the row before the commit
    for (QSqlDatabase* db : {&privateReader, &sharedReader})
    {
        ASSERT_TRUE(QSqlQuery(*db).exec("PRAGMA read_uncommitted = 1"));
    }
    EXPECT_EQ(countRows(sharedReader, "t"), 1);
    EXPECT_EQ(countRows(privateReader, "t"), 0);

    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA read_uncommitted = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_prepare_v2(other, "SELECT count(*) FROM t", -1, &stmt, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(stmt, 0), 0);
    // The statement has to be finalised before the close, because sqlite3_close refuses a
    // connection that still has one.
    sqlite3_finalize(stmt);
    sqlite3_close(other);

    EXPECT_TRUE(writer.rollback());
}

// Code that takes the native pointer out of the QVariant depends on the registered type name:
// value<T>() gives null when the stored type does not match. Both the names and the pointers are
// therefore checked.
TEST_F(NMQSQLiteOpenTest, HandlesCarryTheirRegisteredTypes)
{
    QSqlDatabase db = connect(path("handles.ovd"), kWritable);
    ASSERT_TRUE(db.isOpen());
    const QVariant connection = db.driver()->handle();
    EXPECT_STREQ(connection.typeName(), "sqlite3*");
    EXPECT_NE(connection.value<sqlite3*>(), nullptr);
    EXPECT_EQ(connection.value<sqlite3*>(), driverOf(db)->getConnectionPtr());

    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare("SELECT 1"));
    const QVariant statement = q.result()->handle();
    EXPECT_STREQ(statement.typeName(), "sqlite3_stmt*");
    EXPECT_NE(statement.value<sqlite3_stmt*>(), nullptr);

    // Closing has to clear the query's handle as well as the driver's, since the query object
    // outlives the connection and would otherwise hand out a dangling pointer.
    db.close();
    EXPECT_EQ(driverOf(db)->getConnectionPtr(), nullptr);
    EXPECT_EQ(q.result()->handle().value<sqlite3_stmt*>(), nullptr);
}

// A driver built on an existing SQLite handle counts as open at once, without open() being called,
// and then works through QSqlDatabase like one that opened its own file.
TEST_F(NMQSQLiteOpenTest, AdoptsAnOpenConnection)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path("adopted.ovd").toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              nullptr),
              SQLITE_OK);
    auto* driver = new NMQSQLiteDriver(raw, nullptr);
    EXPECT_TRUE(driver->isOpen());
    EXPECT_FALSE(driver->isOpenError());
    QSqlDatabase db = add(driver);
    EXPECT_TRUE(db.isOpen());
    EXPECT_EQ(driver->getConnectionPtr(), raw);
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec("CREATE TABLE a (x INTEGER)"));
    EXPECT_TRUE(q.exec("INSERT INTO a VALUES (3)"));
    EXPECT_EQ(countRows(db, "a"), 1);
    db.close();
    EXPECT_FALSE(db.isOpen());
    EXPECT_EQ(driver->getConnectionPtr(), nullptr);
}

// Rolls back one insert and commits another, counting rows after each: 0, then 1. After the commit
// no transaction is active, which makes the next commit and rollback fail with their own driver
// texts.
TEST_F(NMQSQLiteOpenTest, TransactionsRunOnTheConnection)
{
    const QString file = path("tx.ovd");
    ASSERT_TRUE(makeDatabase(file, "CREATE TABLE t (v TEXT);"));
    QSqlDatabase db = connect(file, kWritable);
    ASSERT_TRUE(db.isOpen());

    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO t VALUES ('a')"));
    EXPECT_TRUE(db.rollback());
    EXPECT_EQ(countRows(db, "t"), 0);

    ASSERT_TRUE(db.transaction());
    ASSERT_TRUE(QSqlQuery(db).exec("INSERT INTO t VALUES ('b')"));
    EXPECT_TRUE(db.commit());
    EXPECT_EQ(countRows(db, "t"), 1);

    EXPECT_FALSE(db.commit());
    EXPECT_EQ(db.lastError().driverText(), "Unable to commit transaction");
    EXPECT_EQ(db.lastError().databaseText(), "cannot commit - no transaction is active");
    EXPECT_EQ(db.lastError().type(), QSqlError::TransactionError);
    EXPECT_FALSE(db.rollback());
    EXPECT_EQ(db.lastError().driverText(), "Unable to rollback transaction");

    db.close();
    // With no connection, starting a transaction must simply report failure.
    EXPECT_FALSE(db.driver()->beginTransaction());
}

// The driver is never opened here, so the answers cannot depend on a connection. Callers adapt to
// them: without NamedPlaceholders, for example, Qt rewrites named placeholders to positional ones
// before the driver sees the statement.
TEST(NMQSQLiteDriverFeatures, AnswerAsTheDriverWorks)
{
    NMQSQLiteDriver driver(nullptr);
    using F = QSqlDriver::DriverFeature;
    for (F f : {QSqlDriver::Transactions, QSqlDriver::BLOB, QSqlDriver::Unicode, QSqlDriver::PreparedQueries,
                QSqlDriver::PositionalPlaceholders, QSqlDriver::LastInsertId, QSqlDriver::SimpleLocking,
                QSqlDriver::LowPrecisionNumbers, QSqlDriver::FinishQuery})
    {
        EXPECT_TRUE(driver.hasFeature(f)) << f;
    }
    for (F f : {QSqlDriver::QuerySize, QSqlDriver::NamedPlaceholders, QSqlDriver::BatchOperations,
                QSqlDriver::EventNotifications, QSqlDriver::MultipleResultSets, QSqlDriver::CancelQuery})
    {
        EXPECT_FALSE(driver.hasFeature(f)) << f;
    }
    EXPECT_EQ(driver.dbmsType(), QSqlDriver::SQLite);
}

// ------------------------------------------------------------------ metadata

class NMQSQLiteMetadataTest : public NMSqlConnectionTest
{
protected:
    // The declared types are mixed in case, length and spelling because the record test maps them
    // one by one. A failed assertion here stops the test body from running on a half-built
    // database.
    void SetUp() override
    {
        mFile = path("meta.ovd");
        ASSERT_TRUE(makeDatabase(mFile, "CREATE TABLE keyed (id integer primary key, name TEXT NOT NULL DEFAULT 'it''s', "
                                        "v double, n NUMERIC(10,2), b BLOB, f bool, big bigint, u, r REAL, i INT, "
                                        "fl float, bo boolean, vc varchar(20));"
                                        "CREATE TABLE intkey (id int primary key, v text);"
                                        "CREATE TABLE nokey (a text, b integer);"
                                        "CREATE TABLE twokey (x text, b int, a text, primary key (a, b));"
                                        "CREATE VIEW keyview AS SELECT id, name FROM keyed;"));
        ASSERT_TRUE(makeDatabase(path("aux.ovd"), "CREATE TABLE other (k integer primary key, w real);"));
        mDb = connect(mFile, "");
        ASSERT_TRUE(mDb.isOpen());
        QSqlQuery attach(mDb);
        // The path is bound as a value, so quotes or blanks in it cannot break the statement.
        ASSERT_TRUE(attach.prepare("ATTACH DATABASE ? AS aux"));
        attach.addBindValue(path("aux.ovd"));
        ASSERT_TRUE(attach.exec()) << attach.lastError().text().toStdString();
    }

    void TearDown() override
    {
        // Qt warns when a connection is removed while a QSqlDatabase copy still refers to it, so
        // the member lets go before the base class cleans up.
        mDb = QSqlDatabase();
        NMSqlConnectionTest::TearDown();
    }

    QString mFile;
    QSqlDatabase mDb;
};

struct FieldCase
{
    const char* name;
    QVariant::Type type;
    // True for a column declared NOT NULL. The id column stays false, as a primary key alone does
    // not set it.
    bool required;
    // True for an "integer primary key" column, to which SQLite assigns a value when none is
    // given.
    bool autoValue;
};

TEST_F(NMQSQLiteMetadataTest, RecordFollowsTheDeclaredTypes)
{
    // Entries are matched by position, so they must follow the column order in SetUp. Type names
    // are compared without regard to case, and a length does not matter: NUMERIC(10,2) gives
    // Double and varchar(20) gives String. A bigint column and one with no declared type both come
    // out as String.
    const FieldCase cases[] = {
        {"id", QVariant::Int, false, true},           {"name", QVariant::String, true, false},
        {"v", QVariant::Double, false, false},        {"n", QVariant::Double, false, false},
        {"b", QVariant::ByteArray, false, false},     {"f", QVariant::Bool, false, false},
        {"big", QVariant::String, false, false},      {"u", QVariant::String, false, false},
        {"r", QVariant::Double, false, false},        {"i", QVariant::Int, false, false},
        {"fl", QVariant::Double, false, false},       {"bo", QVariant::Bool, false, false},
        {"vc", QVariant::String, false, false},
    };
    const QSqlRecord rec = mDb.record("keyed");
    // Has to be an assertion, since the loop uses the record's count to index the cases array.
    ASSERT_EQ(rec.count(), int(std::size(cases)));
    for (int i = 0; i < rec.count(); ++i)
    {
        const FieldCase& c = cases[i];
        const QSqlField f = rec.field(i);
        EXPECT_EQ(f.name(), c.name);
        EXPECT_EQ(f.type(), c.type) << c.name;
        EXPECT_EQ(f.requiredStatus() == QSqlField::Required, c.required) << c.name;
        EXPECT_EQ(f.isAutoValue(), c.autoValue) << c.name;
    }
    // The schema holds the default as the SQL literal 'it''s'; the outer quotes must go and the
    // doubled one become single.
    EXPECT_EQ(rec.field("name").defaultValue().toString(), "it's");
}

// Key columns come in table order, not in the order of the key clause: twokey declares x, b, a
// with primary key (a, b), and the index gives b, a. Code that pairs key values by position
// depends on this.
TEST_F(NMQSQLiteMetadataTest, PrimaryIndexKeepsTheKeyColumnsInTableOrder)
{
    struct KeyCase
    {
        const char* table;
        QStringList key;
        bool autoValue;
    };
    // intkey is declared "int", not "integer", so SQLite does not make its key an alias of the row
    // id and it is no auto value. Quoted and schema-qualified names must give the same answers as
    // plain ones, and an unknown table gives an empty index.
    const KeyCase cases[] = {
        {"keyed", {"id"}, true},
        {"intkey", {"id"}, false},
        {"nokey", {}, false},
        {"twokey", {"b", "a"}, false},
        {"\"keyed\"", {"id"}, true},
        {"aux.other", {"k"}, true},
        {"\"aux\".\"other\"", {"k"}, true},
        {"missing", {}, false},
    };
    for (const KeyCase& c : cases)
    {
        const QSqlIndex key = mDb.primaryIndex(c.table);
        QStringList names;
        for (int i = 0; i < key.count(); ++i)
        {
            names << key.fieldName(i);
        }
        EXPECT_EQ(names, c.key) << c.table;
        // An empty index has no field 0, so for nokey and missing the autoValue entry is not
        // compared.
        if (!names.isEmpty())
        {
            EXPECT_EQ(key.field(0).isAutoValue(), c.autoValue) << c.table;
        }
    }
    const QSqlRecord other = mDb.record("aux.other");
    ASSERT_EQ(other.count(), 2);
    EXPECT_EQ(other.fieldName(1), "w");
    EXPECT_EQ(other.field(1).type(), QVariant::Double);
}

TEST_F(NMQSQLiteMetadataTest, TablesByType)
{
    ASSERT_TRUE(QSqlQuery(mDb).exec("CREATE TEMP TABLE scratch (y)"));
    // The order counts in this comparison: main tables as they were created, then the temporary
    // one. The attached table "other" does not appear in this list or in the later ones.
    const QStringList all = {"keyed", "intkey", "nokey", "twokey", "scratch"};
    EXPECT_EQ(mDb.tables(QSql::Tables), all);
    EXPECT_EQ(mDb.tables(QSql::Views), QStringList{"keyview"});
    EXPECT_EQ(mDb.tables(QSql::SystemTables), QStringList{"sqlite_master"});
    QStringList everything = mDb.tables(QSql::AllTables);
    // Sorted so that the check does not depend on how the driver joins tables, views and system
    // tables.
    everything.sort();
    EXPECT_EQ(everything, (QStringList{"intkey", "keyed", "keyview", "nokey", "scratch", "sqlite_master", "twokey"}));
}

// Metadata calls on a closed connection must return empty results, not the tables seen while it
// was open.
TEST_F(NMQSQLiteMetadataTest, ClosedDriverAnswersEmpty)
{
    mDb.close();
    EXPECT_TRUE(mDb.tables(QSql::AllTables).isEmpty());
    EXPECT_TRUE(mDb.record("keyed").isEmpty());
    EXPECT_TRUE(mDb.primaryIndex("keyed").isEmpty());
}

// ------------------------------------------------------------------ identifiers

struct IdentifierCase
{
    const char* in;
    const char* out;
};

void PrintTo(const IdentifierCase& c, std::ostream* os)
{
    *os << c.in;
}

class NMQSQLiteEscapeIdentifier : public ::testing::TestWithParam<IdentifierCase>
{
};

// Quoting must be stable: a name may pass through it more than once on its way into a statement,
// and a second pass must not add more quotes. Table and field names follow the same rules.
TEST_P(NMQSQLiteEscapeIdentifier, QuotesEveryNameThatIsNotAQuotedName)
{
    const NMQSQLiteDriver driver(nullptr);
    const QString in = QString::fromUtf8(GetParam().in);
    const QString out = QString::fromUtf8(GetParam().out);
    for (const auto type : {QSqlDriver::TableName, QSqlDriver::FieldName})
    {
        EXPECT_EQ(driver.escapeIdentifier(in, type), out);
        // its own output passes unchanged
        EXPECT_EQ(driver.escapeIdentifier(out, type), out);
        // An empty name stays empty and has no quotes to recognise, so it is left out of this
        // check.
        EXPECT_TRUE(out.isEmpty() || driver.isIdentifierEscaped(out, type));
    }
}

// A name counts as already quoted only when its parts are wrapped in quotes and the quotes inside
// are doubled. Starting and ending with a quote is not enough: "a"b" has a single quote inside, so
// it is quoted again as a whole with its quotes doubled. In "a".b the second part is bare, so the
// text is split at the dot and the quotes around a become part of that name.
INSTANTIATE_TEST_SUITE_P(
    Names, NMQSQLiteEscapeIdentifier,
    ::testing::Values(IdentifierCase{"", ""}, IdentifierCase{"area", "\"area\""},
                      IdentifierCase{"land use", "\"land use\""}, IdentifierCase{"a.b", "\"a\".\"b\""},
                      IdentifierCase{"a\"b", "\"a\"\"b\""}, IdentifierCase{"\"a\"", "\"a\""},
                      IdentifierCase{"\"a\".\"b\"", "\"a\".\"b\""}, IdentifierCase{"\"a\"\"b\"", "\"a\"\"b\""},
                      IdentifierCase{"\"open", "\"\"\"open\""}, IdentifierCase{"close\"", "\"close\"\"\""},
                      IdentifierCase{"\"a\"b\"", "\"\"\"a\"\"b\"\"\""},
                      IdentifierCase{"\"x\" , (select 1) , \"y\"", "\"\"\"x\"\" , (select 1) , \"\"y\"\"\""},
                      IdentifierCase{"\"a\".b", "\"\"\"a\"\"\".\"b\""}));

// The reverse of quoting: the parts lose their outer quotes, doubled quotes become single, and the
// dot between parts stays. An unquoted name comes back unchanged.
TEST(NMQSQLiteStripDelimiters, GivesThePlainNameOfAQuotedName)
{
    const NMQSQLiteDriver driver(nullptr);
    EXPECT_EQ(driver.stripDelimiters("\"a\"\"b\"", QSqlDriver::TableName), "a\"b");
    EXPECT_EQ(driver.stripDelimiters("\"aux\".\"other\"", QSqlDriver::TableName), "aux.other");
    EXPECT_EQ(driver.stripDelimiters("plain", QSqlDriver::TableName), "plain");
}

using NMQSQLiteIdentifierTest = NMSqlConnectionTest;

// The third column's name begins and ends with a quote and has SQL in between. A check of the
// outer characters alone would take it for a quoted name and put it into the statement as it
// stands.
TEST_F(NMQSQLiteIdentifierTest, ColumnNameFromAFileNeverRunsAsSql)
{
    const QString file = path("names.ovd");
    // a table imported from a file whose header holds SQL
    ASSERT_TRUE(makeDatabase(file, "CREATE TABLE imported (x INTEGER, y INTEGER, \"\"\"x\"\" , (select 1) , \"\"y\"\"\" TEXT);"
                                   "INSERT INTO imported VALUES (1, 2, 'three');"));
    QSqlDatabase db = connect(file, kReadOnly);
    ASSERT_TRUE(db.isOpen());
    // The quoted form is used from here on, so both the metadata lookup and the statement builder
    // have to accept a name that is already quoted.
    const QString table = db.driver()->escapeIdentifier("imported", QSqlDriver::TableName);
    const QSqlRecord rec = db.record(table);
    ASSERT_EQ(rec.count(), 3);
    EXPECT_EQ(rec.fieldName(2), "\"x\" , (select 1) , \"y\"");

    const QString sql = db.driver()->sqlStatement(QSqlDriver::SelectStatement, table, rec, false);
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << " in " << sql.toStdString();
    ASSERT_TRUE(q.next());
    // The count shows whether the name stayed a name. Pasted in raw, it would split into "x",
    // (select 1) and "y", giving five columns instead of three, and column 2 would hold the 1 from
    // x instead of 'three'.
    EXPECT_EQ(q.record().count(), 3);
    EXPECT_EQ(q.value(2).toString(), "three");
}

} // namespace
