/*
 * Runs SQL through QSqlQuery against a small SQLite file and checks what the driver hands back:
 * errors, values, column descriptions and cursor movement. The fixture builds the file, opens a
 * connection to it and keeps the handle in mDb, from which the tests make their queries. Three
 * parameterized suites send a table of cases through one test body, while the plain tests follow a
 * longer sequence of steps on one query. Tests that need many rows call fill first, so that a
 * row's position predicts its contents.
 */
#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "NMQSQLiteDriver.h"
#include "NMSqlTestSupport.h"

using nmsqltest::kWritable;
using nmsqltest::makeDatabase;
using nmsqltest::NMSqlConnectionTest;

namespace
{

/** A writable table connection to a database with t (id, v NOT NULL) holding one row. */
class NMQSQLiteResultTest : public NMSqlConnectionTest
{
protected:
    // A failed ASSERT in here makes GoogleTest skip the test body, so the tests may rely on mDb
    // being open and on the row (1, 'a') being there.
    void SetUp() override
    {
        const QString file = path("result.ovd");
        ASSERT_TRUE(makeDatabase(file, "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT NOT NULL);"
                                       "INSERT INTO t VALUES (1, 'a');"));
        mDb = connect(file, kWritable);
        ASSERT_TRUE(mDb.isOpen()) << mDb.lastError().text().toStdString();
    }

    void TearDown() override
    {
        // The member handle is let go before the base class cleans up, so the fixture no longer
        // refers to the connection at that point.
        mDb = QSqlDatabase();
        NMSqlConnectionTest::TearDown();
    }

    /** Fills t with the rows 2 .. n, v being twice the id. */
    void fill(int n)
    {
        // One transaction spans the inserts; without it SQLite would commit after each row, which
        // is slow for 300 rows.
        ASSERT_TRUE(mDb.transaction());
        QSqlQuery q(mDb);
        ASSERT_TRUE(q.prepare("INSERT INTO t VALUES (?, ?)"));
        // Starts at 2 because SetUp has already stored id 1, whose v stays 'a'. With n = 300 the
        // last row is (300, '600').
        for (int id = 2; id <= n; ++id)
        {
            // Positional binding begins at the first placeholder again after exec(), so the
            // statement is prepared once and reused for the whole loop.
            q.addBindValue(id);
            q.addBindValue(QString::number(2 * id));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        ASSERT_TRUE(mDb.commit());
    }

    QSqlDatabase mDb;
};

// ------------------------------------------------------------------ errors

struct ErrorCase
{
    const char* label;
    const char* sql;
    // How many values get bound, whatever number of placeholders the SQL has; a difference
    // provokes the mismatch error.
    int bindCount;
    const char* driverText;  // null: the statement succeeds
    // Null leaves the database text unchecked, whereas "" demands an empty one.
    const char* databaseText;
    QSqlError::ErrorType type;
    // SQLite's result code as text, empty when the error does not come from SQLite, as with the
    // parameter count mismatch.
    const char* number;
};

// GoogleTest finds this overload through the argument's namespace and prints the label instead of
// the struct's raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMQSQLiteErrors : public NMQSQLiteResultTest, public ::testing::WithParamInterface<ErrorCase>
{
};

// Prepare and exec are folded into one result, because a bad statement may be refused at either
// step and the case only says which error must come out.
TEST_P(NMQSQLiteErrors, ReportTextTypeAndNumber)
{
    const ErrorCase& c = GetParam();
    QSqlQuery q(mDb);
    bool ok = q.prepare(QString::fromUtf8(c.sql));
    for (int i = 0; i < c.bindCount; ++i)
    {
        q.addBindValue(i);
    }
    // The short circuit skips exec() after a failed prepare(), so lastError() still describes the
    // prepare.
    ok = ok && q.exec();
    // A succeeding case ends here, so its type and number columns are never compared.
    if (c.driverText == nullptr)
    {
        EXPECT_TRUE(ok) << q.lastError().text().toStdString();
        return;
    }
    EXPECT_FALSE(ok);
    const QSqlError e = q.lastError();
    EXPECT_EQ(e.driverText(), c.driverText);
    if (c.databaseText != nullptr)
    {
        EXPECT_EQ(e.databaseText(), c.databaseText);
    }
    EXPECT_EQ(e.type(), c.type);
    EXPECT_EQ(e.nativeErrorCode(), c.number);
    EXPECT_FALSE(q.isActive());
}

// Errors met before a row is fetched are expected as StatementError, those raised by running the
// statement as ConnectionError. In SQLite's numbering 1 is the generic error, 19 a violated
// constraint and 21 misuse. Blanks after a final semicolon do not count as a second statement.
INSTANTIATE_TEST_SUITE_P(
    Statements, NMQSQLiteErrors,
    ::testing::Values(
        ErrorCase{"two statements in one text", "SELECT 1; DELETE FROM t", 0,
                  "Unable to execute multiple statements at a time", nullptr, QSqlError::StatementError, "21"},
        ErrorCase{"trailing semicolon and blanks", "SELECT 1;  \n\t ", 0, nullptr, nullptr, QSqlError::NoError, ""},
        ErrorCase{"unknown table", "SELECT * FROM nosuch", 0, "Unable to execute statement", "no such table: nosuch",
                  QSqlError::StatementError, "1"},
        ErrorCase{"parameter count mismatch", "INSERT INTO t (v) VALUES (?)", 2, "Parameter count mismatch", "",
                  QSqlError::StatementError, ""},
        ErrorCase{"unique key violated while fetching", "INSERT INTO t VALUES (1, 'again')", 0, "Unable to fetch row",
                  "UNIQUE constraint failed: t.id", QSqlError::ConnectionError, "19"},
        ErrorCase{"not null violated while fetching", "INSERT INTO t (v) VALUES (NULL)", 0, "Unable to fetch row",
                  "NOT NULL constraint failed: t.v", QSqlError::ConnectionError, "19"},
        ErrorCase{"extension loading stays off", "SELECT load_extension('x')", 0, "Unable to fetch row",
                  "not authorized", QSqlError::ConnectionError, "1"}));

// A constraint failure must not leave the prepared statement stuck: id 1 collides with the
// existing row, then id 2 goes in through the same statement without another prepare().
TEST_F(NMQSQLiteResultTest, StatementThatFailedWhileFetchingRunsAgain)
{
    QSqlQuery q(mDb);
    ASSERT_TRUE(q.prepare("INSERT INTO t VALUES (?, 'x')"));
    q.addBindValue(1);
    EXPECT_FALSE(q.exec());
    q.addBindValue(2);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.numRowsAffected(), 1);
}

// ------------------------------------------------------------------ values

struct ValueCase
{
    const char* label;
    const char* expr;
    // Bears on real values; the integer cases expect LongLong under LowPrecisionDouble.
    QSql::NumericalPrecisionPolicy policy;
    int type;
    // Expected toString() of the value, in UTF-8.
    const char* text;
    bool null;
};

void PrintTo(const ValueCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMQSQLiteValues : public NMQSQLiteResultTest, public ::testing::WithParamInterface<ValueCase>
{
};

// The expression is pasted into a SELECT without a table, so the result column has no declared
// type and the variant's type must come from the value itself.
TEST_P(NMQSQLiteValues, ArriveByStorageClass)
{
    const ValueCase& c = GetParam();
    QSqlQuery q(mDb);
    // Set before exec() so that it already holds when the row is fetched.
    q.setNumericalPrecisionPolicy(c.policy);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT %1").arg(c.expr)) && q.next()) << q.lastError().text().toStdString();
    const QVariant v = q.value(0);
    // Holds for NULL too: it arrives as a null QString, which is a valid variant, and not as an
    // invalid QVariant.
    EXPECT_TRUE(v.isValid());
    EXPECT_EQ(v.userType(), c.type) << v.typeName();
    EXPECT_EQ(v.isNull(), c.null);
    EXPECT_EQ(q.isNull(0), c.null);
    EXPECT_EQ(v.toString(), QString::fromUtf8(c.text));
}

// 9007199254740993 is 2^53 + 1, which a double cannot represent, so a detour through double would
// change the last digit. The case -2.75 gives -2, showing that reals are cut towards zero and not
// rounded down to -3.
INSTANTIATE_TEST_SUITE_P(
    StorageClasses, NMQSQLiteValues,
    ::testing::Values(ValueCase{"integer", "7", QSql::LowPrecisionDouble, QMetaType::LongLong, "7", false},
                      ValueCase{"integer above 2^53", "9007199254740993", QSql::LowPrecisionDouble, QMetaType::LongLong,
                                "9007199254740993", false},
                      ValueCase{"real", "2.75", QSql::LowPrecisionDouble, QMetaType::Double, "2.75", false},
                      ValueCase{"real as 32-bit integer", "2.75", QSql::LowPrecisionInt32, QMetaType::Int, "2", false},
                      ValueCase{"real as 64-bit integer", "-2.75", QSql::LowPrecisionInt64, QMetaType::LongLong, "-2",
                                false},
                      ValueCase{"text", "'Wald \xc3\xa4'", QSql::LowPrecisionDouble, QMetaType::QString,
                                "Wald \xc3\xa4", false},
                      ValueCase{"null is a null string", "NULL", QSql::LowPrecisionDouble, QMetaType::QString, "", true},
                      ValueCase{"blob", "x'4142'", QSql::LowPrecisionDouble, QMetaType::QByteArray, "AB",
                                false}));

TEST_F(NMQSQLiteResultTest, BlobKeepsItsBytes)
{
    QSqlQuery q(mDb);
    ASSERT_TRUE(q.exec("SELECT x'00ff4100'") && q.next());
    // The length is passed explicitly because the bytes start and end with a zero, at which a
    // plain C string would stop.
    EXPECT_EQ(q.value(0).toByteArray(), QByteArray("\x00\xff\x41\x00", 4));
}

struct BindCase
{
    const char* label;
    QVariant value;
    // Storage class as named by SQLite's typeof().
    const char* storage;
    // The value as an SQL literal, the way SQLite's quote() writes it.
    const char* literal;
};

void PrintTo(const BindCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMQSQLiteBoundValues : public NMQSQLiteResultTest, public ::testing::WithParamInterface<BindCase>
{
};

TEST_P(NMQSQLiteBoundValues, BindByVariantType)
{
    const BindCase& c = GetParam();
    QSqlQuery q(mDb);
    // ?1 appears twice but is a single parameter, so one bound value reaches both functions.
    ASSERT_TRUE(q.prepare("SELECT typeof(?1), quote(?1)"));
    q.addBindValue(c.value);
    ASSERT_TRUE(q.exec() && q.next()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.value(0).toString(), c.storage);
    EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(c.literal));
}

// A null string is stored as NULL while an empty one stays text. 4000000000 exceeds a signed
// 32-bit integer and must not turn negative; 1 << 40 is 1099511627776. quote() doubles the
// apostrophe in "it's", and times keep their milliseconds.
INSTANTIATE_TEST_SUITE_P(
    Types, NMQSQLiteBoundValues,
    ::testing::Values(BindCase{"invalid", QVariant(), "null", "NULL"},
                      BindCase{"null string", QVariant(QVariant::String), "null", "NULL"},
                      BindCase{"bool", QVariant(true), "integer", "1"}, BindCase{"int", QVariant(-5), "integer", "-5"},
                      BindCase{"unsigned int", QVariant(4000000000u), "integer", "4000000000"},
                      BindCase{"64-bit integer", QVariant(qlonglong(1) << 40), "integer", "1099511627776"},
                      BindCase{"double", QVariant(0.5), "real", "0.5"},
                      BindCase{"string", QVariant(QString::fromUtf8("it's \xc3\xa4")), "text", "'it''s \xc3\xa4'"},
                      BindCase{"empty string", QVariant(QStringLiteral("")), "text", "''"},
                      BindCase{"byte array", QVariant(QByteArray("\x01\x00\x02", 3)), "blob", "X'010002'"},
                      BindCase{"time", QVariant(QTime(13, 4, 5, 6)), "text", "'13:04:05.006'"},
                      BindCase{"date-time", QVariant(QDateTime(QDate(2024, 2, 3), QTime(13, 4, 5, 6))), "text",
                               "'2024-02-03T13:04:05.006'"},
                      BindCase{"date as its string form", QVariant(QDate(2024, 2, 3)), "text", "'2024-02-03'"}));

TEST_F(NMQSQLiteResultTest, NamedPlaceholdersAreBoundByPosition)
{
    QSqlQuery q(mDb);
    ASSERT_TRUE(q.prepare("INSERT INTO t (id, v) VALUES (:id, :v)"));
    // Bound in the opposite order to the SQL, so the values land in the right columns only if the
    // names are mapped to their positions.
    q.bindValue(":v", QStringLiteral("named"));
    q.bindValue(":id", 7);
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    EXPECT_EQ(q.lastInsertId(), QVariant(qlonglong(7)));
    ASSERT_TRUE(q.exec("SELECT v FROM t WHERE id = 7") && q.next());
    EXPECT_EQ(q.value(0).toString(), "named");
}

TEST_F(NMQSQLiteResultTest, RowsAffectedAndLastInsertId)
{
    QSqlQuery q(mDb);
    ASSERT_TRUE(q.exec("INSERT INTO t (v) VALUES ('b')"));
    EXPECT_FALSE(q.isSelect());
    // SQLite gives the new row the largest id plus one, here 1 + 1.
    EXPECT_EQ(q.lastInsertId(), QVariant(qlonglong(2)));
    ASSERT_TRUE(q.exec("UPDATE t SET v = 'c'"));
    EXPECT_EQ(q.numRowsAffected(), 2);
    ASSERT_TRUE(q.exec("SELECT * FROM t"));
    // -1 means that the number of rows is not known in advance.
    EXPECT_EQ(q.size(), -1);
}

// ------------------------------------------------------------------ column description

TEST_F(NMQSQLiteResultTest, ColumnsTakeTheDeclaredTypeElseTheFirstValue)
{
    // Of the six columns selected below, k and big have a declared type, which decides theirs:
    // INTEGER gives Int and bigint gives String. The other four are expressions and take the type
    // of the first row's value.
    ASSERT_TRUE(QSqlQuery(mDb).exec("CREATE TABLE b (k INTEGER PRIMARY KEY, big bigint)"));
    ASSERT_TRUE(QSqlQuery(mDb).exec("INSERT INTO b VALUES (1, 5000000000)"));
    QSqlQuery q(mDb);
    // The doubled quote makes the alias x"y; the record is expected to name the column xy, without
    // the quote.
    ASSERT_TRUE(q.exec("SELECT k, big, k * 1.5 AS \"x\"\"y\", 'a' AS s, NULL AS n, x'00' AS bl FROM b")) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    const QSqlRecord rec = q.record();
    const QStringList names = {"k", "big", "xy", "s", "n", "bl"};
    const QVariant::Type types[] = {QVariant::Int,    QVariant::String,  QVariant::Double,
                                    QVariant::String, QVariant::Invalid, QVariant::ByteArray};
    ASSERT_EQ(rec.count(), names.size());
    for (int i = 0; i < rec.count(); ++i)
    {
        EXPECT_EQ(rec.fieldName(i), names.at(i));
        EXPECT_EQ(rec.field(i).type(), types[i]) << names.at(i).toStdString();
    }
    // a bigint column is described as a string field, yet its values arrive as integers
    EXPECT_EQ(q.value(1).userType(), QMetaType::LongLong);
    // 5000000000 does not fit 32 bits, so this also shows that nothing was narrowed.
    EXPECT_EQ(q.value(1).toLongLong(), 5000000000LL);
}

TEST_F(NMQSQLiteResultTest, EmptyResultIsASelectWithItsColumns)
{
    QSqlQuery q(mDb);
    ASSERT_TRUE(q.exec("SELECT id, v, id + 1 AS n FROM t WHERE id < 0"));
    // Being a select depends on having columns, not on finding rows; no id is below 0.
    EXPECT_TRUE(q.isSelect());
    EXPECT_TRUE(q.isActive());
    EXPECT_FALSE(q.next());
    const QSqlRecord rec = q.record();
    ASSERT_EQ(rec.count(), 3);
    EXPECT_EQ(rec.field(0).type(), QVariant::Int);
    EXPECT_EQ(rec.field(1).type(), QVariant::String);
    // id + 1 has neither a declared type nor a first value to take one from, so its type stays
    // Invalid.
    EXPECT_EQ(rec.field(2).type(), QVariant::Invalid);
}

// ------------------------------------------------------------------ row cache

TEST_F(NMQSQLiteResultTest, ScrollableResultServesEveryRowInAnyOrder)
{
    // Position p now holds id p + 1 and v = 2 * (p + 1), so position 250 is (251, "502"); position
    // 0 is the exception with v = 'a'.
    fill(300);
    QSqlQuery q(mDb);
    ASSERT_TRUE(q.exec("SELECT id, v FROM t ORDER BY id"));
    // beyond the first room of 128 rows, back into the cached ones, to the end and back
    ASSERT_TRUE(q.seek(250));
    EXPECT_EQ(q.value(0).toInt(), 251);
    EXPECT_EQ(q.value(1).toString(), "502");
    ASSERT_TRUE(q.seek(5));
    EXPECT_EQ(q.value(0).toInt(), 6);
    ASSERT_TRUE(q.last());
    EXPECT_EQ(q.at(), 299);
    EXPECT_EQ(q.value(0).toInt(), 300);
    ASSERT_TRUE(q.previous());
    EXPECT_EQ(q.value(0).toInt(), 299);
    ASSERT_TRUE(q.first());
    EXPECT_EQ(q.value(1).toString(), "a");
    // The last position is 299. Seeking past it fails and leaves the query after the last row,
    // where values are invalid.
    EXPECT_FALSE(q.seek(300));
    EXPECT_EQ(q.at(), QSql::AfterLastRow);
    EXPECT_FALSE(q.value(0).isValid());

    // Puts the query before the first row, so next() begins at id 1; seek() returns false for
    // this, hence the ignored result.
    q.seek(-1);
    int rows = 0;
    long long sum = 0;
    while (q.next())
    {
        ++rows;
        sum += q.value(0).toLongLong();
    }
    EXPECT_EQ(rows, 300);
    // 300 * 301 / 2 = 45150. Together with the count it catches a row served twice in place of
    // another.
    EXPECT_EQ(sum, 300LL * 301 / 2);
}

TEST_F(NMQSQLiteResultTest, ForwardOnlyResultMovesForwardOnly)
{
    fill(300);
    QSqlQuery q(mDb);
    // Has to be set before exec(), which is when the result is set up.
    q.setForwardOnly(true);
    ASSERT_TRUE(q.exec("SELECT id, v FROM t ORDER BY id"));
    // Skipping ahead is allowed, as it only moves forward.
    ASSERT_TRUE(q.seek(250));
    EXPECT_EQ(q.value(0).toInt(), 251);
    EXPECT_EQ(q.value(1).toString(), "502");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 252);
    // The query stands on id 252, so going to the first row would mean moving back.
    EXPECT_FALSE(q.first());

    ASSERT_TRUE(q.exec("SELECT id, v FROM t ORDER BY id"));
    ASSERT_TRUE(q.last());
    EXPECT_EQ(q.value(0).toInt(), 300);
    EXPECT_EQ(q.value(1).toString(), "600");
    EXPECT_FALSE(q.next());

    // reading to the end once more does not start the statement over
    ASSERT_TRUE(q.exec("SELECT id FROM t ORDER BY id"));
    int rows = 0;
    while (q.next())
    {
        ++rows;
    }
    EXPECT_EQ(rows, 300);
    // SQLite restarts a finished statement when it is stepped again, so the end has to be
    // remembered for next() and seek() to keep failing.
    EXPECT_FALSE(q.next());
    EXPECT_FALSE(q.seek(400));
}

TEST_F(NMQSQLiteResultTest, FinishReleasesTheReadLock)
{
    fill(10);
    // private caches and a short busy timeout, so that a held lock shows as "database is locked"
    const QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=20");
    // The file name is read from mDb, so both connections are made before it is closed; closing it
    // leaves reader and writer as the two parties in the test.
    QSqlDatabase reader = connect(mDb.databaseName(), options);
    QSqlDatabase writer = connect(mDb.databaseName(), options);
    mDb.close();
    QSqlQuery read(reader);
    // One of ten rows gets read, so the statement stays open in the middle of the table and keeps
    // its shared lock.
    read.setForwardOnly(true);
    ASSERT_TRUE(read.exec("SELECT id FROM t") && read.next());

    QSqlQuery write(writer);
    EXPECT_FALSE(write.exec("DELETE FROM t"));
    EXPECT_EQ(write.lastError().databaseText(), "database is locked");

    // Ends the read without closing the connection; the same DELETE that was refused before must
    // now get its lock.
    read.finish();
    EXPECT_FALSE(read.isActive());
    EXPECT_TRUE(write.exec("DELETE FROM t")) << write.lastError().text().toStdString();
}

} // namespace
