/*
 * Drives a sorting and selecting proxy over an SQL table model on an SQLite file and checks the
 * outcome through the models, their signals and the log, and with SQL on the tables themselves. A
 * test usually begins with open(), which takes the SQL that makes table t; from then on mModel is
 * the source and mProxy lies on top of it. Sorting and the proxy selection go through a mapping
 * table whose nm_proxy_id orders the proxy rows, while source rows are keys minus the smallest
 * key. Changes such as insertColumn() or addRows() leave the connection read-only by themselves;
 * joinTable() needs openWriteModel() before it and openReadModel() after it.
 */
#include <functional>

#include <QAbstractItemModelTester>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include "NMSqlProxyTestSupport.h"

using nmsqltest::NMRange;
using nmsqltest::NMSqlProxyTest;
using nmsqltest::rangesOf;

namespace
{

// Keys 1 to 12; "area > 5" matches the keys 5, 6, 7, 10 and 12.
const std::string kZones = "CREATE TABLE t (id INTEGER PRIMARY KEY, area REAL, name TEXT, class INTEGER, value REAL);"
                           "INSERT INTO t VALUES (1, 1.0, 'a', 1, 10), (2, 2.0, 'b', 2, 20), (3, 3.0, 'c', 1, 30),"
                           "(4, 4.0, 'd', 2, 40), (5, 6.0, 'e', 1, 50), (6, 7.0, 'f', 2, 60), (7, 8.0, 'g', 1, 70),"
                           "(8, 1.5, 'h', 2, 80), (9, 2.5, 'i', 1, 90), (10, 9.0, 'j', 2, 100), (11, 0.5, 'k', 1, 110),"
                           "(12, 10.0, 'l', 2, 120);";

// A range is first row, last row, first column, last column. With 1 as the smallest key a row is
// its key minus 1: keys 5 to 7 become rows 4 to 6, key 10 row 9 and key 12 row 11. The columns 0
// to 4 are the whole width of the table.
const std::vector<NMRange> kAreaAbove5 = {{4, 6, 0, 4}, {9, 9, 0, 4}, {11, 11, 0, 4}};

// the tables of cases name their cases by label
template <class Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(os << c.label)
{
    // The trailing return type removes this template for types without a printable label, so it
    // does not compete for other types. GoogleTest uses it to print the parameter of a failed
    // case.
    return os << c.label;
}

// Joins the database fixture with a parameter of type Case. Each struct of cases gives a class of
// its own, so the aliases below are separate test suites with separate lists of cases.
template <class Case>
class NMProxyCases : public NMSqlProxyTest, public ::testing::WithParamInterface<Case>
{
};

// ---------------------------------------------------------------------------------------------
// connection modes

struct ModeCase
{
    const char* label;
    // Runs one operation on the proxy. The expectations inside it make sure that the operation
    // really succeeded or failed as its label says; otherwise the check of the mode afterwards
    // would prove little.
    std::function<void(NMSelSortSqlTableProxyModel&)> change;
};

using NMProxyConnectionModes = NMProxyCases<ModeCase>;

TEST_P(NMProxyConnectionModes, AreReadOnlyAfterEveryChange)
{
    // Table s is there for the join case alone; its sid 1 matches the record with key 1.
    open(kZones + "CREATE TABLE s (sid INTEGER, label TEXT); INSERT INTO s VALUES (1, 'x');");
    GetParam().change(*mProxy);
    EXPECT_TRUE(readOnly()) << db().connectOptions().toStdString();
    // the model shows the table as it now is
    EXPECT_GT(mModel->rowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, NMProxyConnectionModes,
    ::testing::Values(
        ModeCase{"sort", [](NMSelSortSqlTableProxyModel& p) { p.sort(1, Qt::DescendingOrder); }},
        ModeCase{"proxy selection", [](NMSelSortSqlTableProxyModel& p) {
                     // The proxy selection is asked for as well, because it is the step that needs
                     // the mapping table and so has to write to the database.
                     p.selectRows("area > 5", false);
                     p.getProxySelection();
                 }},
        ModeCase{"insert column", [](NMSelSortSqlTableProxyModel& p) { EXPECT_TRUE(p.insertColumn("n", QVariant::Int)); }},
        ModeCase{"failed insert column", [](NMSelSortSqlTableProxyModel& p) { EXPECT_FALSE(p.insertColumn("area", QVariant::Double)); }},
        ModeCase{"remove column", [](NMSelSortSqlTableProxyModel& p) { EXPECT_TRUE(p.removeColumn("value")); }},
        ModeCase{"remove the key column", [](NMSelSortSqlTableProxyModel& p) { EXPECT_TRUE(p.removeColumn("id")); }},
        ModeCase{"column index", [](NMSelSortSqlTableProxyModel& p) { EXPECT_TRUE(p.createColumnIndex(1)); }},
        ModeCase{"update", [](NMSelSortSqlTableProxyModel& p) {
                     // Column 4 is value, and no records are selected, so the update reaches all
                     // 12 and returns that number.
                     QString error;
                     EXPECT_EQ(p.updateData(4, "value", "value + 1", error), 12);
                 }},
        ModeCase{"failed update", [](NMSelSortSqlTableProxyModel& p) {
                     // A failed statement returns 0. The connection has to go back to read-only on
                     // this path too, not only after success.
                     QString error;
                     EXPECT_EQ(p.updateData(4, "value", "nosuchcolumn + 1", error), 0);
                 }},
        ModeCase{"add rows", [](NMSelSortSqlTableProxyModel& p) { EXPECT_TRUE(p.addRows(2)); }},
        ModeCase{"remove mapping table", [](NMSelSortSqlTableProxyModel& p) {
                     // Sorting comes first so that there is a mapping table to remove; without one
                     // removeTempTables() has nothing to do and the mode would not be tested.
                     p.sort(1, Qt::AscendingOrder);
                     p.removeTempTables();
                 }},
        ModeCase{"join", [](NMSelSortSqlTableProxyModel& p) {
                     // The caller opens the connection for writing around a join. ASSERT_TRUE
                     // leaves only this lambda when it fails, and the test body then goes on to
                     // its own checks.
                     ASSERT_TRUE(p.openWriteModel());
                     EXPECT_TRUE(p.joinTable("s", "sid", "id"));
                     p.openReadModel();
                 }},
        ModeCase{"reload", [](NMSelSortSqlTableProxyModel& p) { p.reloadSourceModel(); }}));

TEST_F(NMSqlProxyTest, ConnectionIsReopenedOnlyForAnotherMode)
{
    open(kZones);
    // temporary tables live as long as the connection: the witness shows whether it was reopened
    const auto makeWitness = [this]() {
        // The query is local to the lambda, so none is still open on the connection when the proxy
        // closes and reopens it.
        QSqlQuery q(db());
        ASSERT_TRUE(q.exec("CREATE TEMP TABLE witness (x)")) << q.lastError().text().toStdString();
    };
    const auto witnessLives = [this]() { return db().tables().contains("witness"); };
    QSignalSpy resets(mModel.get(), &QAbstractItemModel::modelReset);

    makeWitness();
    // open() leaves the connection read-only, so this call asks for the mode it already has: the
    // witness must live on and the model must not be selected again.
    mProxy->openReadModel();
    EXPECT_TRUE(witnessLives());
    EXPECT_EQ(resets.count(), 0) << "a connection already read-only selects the model again";

    ASSERT_TRUE(mProxy->openWriteModel());
    EXPECT_FALSE(witnessLives());
    EXPECT_FALSE(readOnly());
    // The first witness went with the old connection. A second one is needed to show that asking
    // twice for the write mode keeps the connection as well.
    makeWitness();
    ASSERT_TRUE(mProxy->openWriteModel());
    EXPECT_TRUE(witnessLives());

    mProxy->openReadModel();
    EXPECT_FALSE(witnessLives());
    EXPECT_TRUE(readOnly());
    // A single reset for the whole way from reading to writing and back. Each further one would
    // make attached views drop their state and read the table again.
    EXPECT_EQ(resets.count(), 1);
}

TEST_F(NMSqlProxyTest, FailedWritesLeaveTheConnectionReadOnly)
{
    open(kZones);
    // the file itself refuses writes, whatever the connection asks for
    db().close();
    // Qt uses the database name when it opens the connection, so it is set after close(). In an
    // SQLite URI mode=ro opens the file for reading only, which makes every write below fail in
    // the database and not in a check of the proxy.
    db().setDatabaseName(QStringLiteral("file:%1?mode=ro").arg(mFile));
    mProxy->openReadModel();
    ASSERT_TRUE(readOnly());

    EXPECT_FALSE(mProxy->insertColumn("n", QVariant::Int));
    EXPECT_TRUE(readOnly());
    mProxy->sort(1, Qt::DescendingOrder);
    EXPECT_TRUE(readOnly());
    EXPECT_FALSE(mProxy->addRows(1));
    EXPECT_TRUE(readOnly());
    EXPECT_FALSE(mProxy->removeColumn("value"));
    EXPECT_TRUE(readOnly());
    // The failed sort must leave no half-made mapping table, and the model must still show its 12
    // records.
    EXPECT_TRUE(mappingTables().isEmpty());
    EXPECT_EQ(mModel->rowCount(), 12);
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::insertColumn() : ")) << mLog.text().toStdString();
}

// ---------------------------------------------------------------------------------------------
// key, mapping table and sorting

struct KeyCase
{
    // A table of four records, the key column the proxy should find in it, the smallest key, and
    // the keys in the order of falling v. The expected source rows are worked out from the last
    // two.
    const char* label;
    std::string sql;
    const char* key;
    qlonglong minKey;
    std::vector<qlonglong> keysByValueDesc;
};

using NMProxyKeys = NMProxyCases<KeyCase>;

TEST_P(NMProxyKeys, SortWritesTheRecordsInOrderIntoTheMappingTable)
{
    const KeyCase& c = GetParam();
    open(c.sql);
    EXPECT_EQ(mProxy->getSourcePK(), c.key);
    EXPECT_EQ(mProxy->getMinPKVal(), c.minKey);
    // The position of v differs between the tables, so it is looked up by name.
    const int v = mModel->record().indexOf("v");

    mProxy->sort(v, Qt::DescendingOrder);
    EXPECT_EQ(mProxy->getSortColumn(), v);
    EXPECT_EQ(mProxy->getSortOrder(), Qt::DescendingOrder);
    const QStringList mapping = mappingTables();
    ASSERT_EQ(mapping.size(), 1) << mLog.text().toStdString();
    // The name has 15 characters, a letter and 14 letters, digits or underscores, so it is a valid
    // SQL identifier.
    EXPECT_TRUE(QRegularExpression("^[A-Za-z][A-Za-z0-9_]{14}$").match(mapping.at(0)).hasMatch()) << mapping.at(0).toStdString();

    // nm_proxy_id first, the key second, every other column once
    std::vector<QString> names;
    for (const QVariantList& row : rows(QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(mapping.at(0))))
    {
        names.push_back(row.at(0).toString());
    }
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "nm_proxy_id");
    EXPECT_EQ(names[1], c.key);
    // nm_proxy_id and the key make 2. A key that is a column of the model must not be counted
    // again: id, v and name give 2 + 3 - 1 = 4. rowid is not among the model's columns, so name
    // and v give 2 + 2 = 4.
    EXPECT_EQ(int(names.size()), 2 + mModel->columnCount() - (QString(c.key) == "rowid" ? 0 : 1));

    const auto ids = column(QStringLiteral("SELECT nm_proxy_id FROM \"%1\" ORDER BY nm_proxy_id").arg(mapping.at(0)));
    const std::vector<qlonglong> expectedIds{1, 2, 3, 4};
    EXPECT_EQ(ids, expectedIds);
    EXPECT_EQ(column(QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY nm_proxy_id").arg(c.key, mapping.at(0))),
              c.keysByValueDesc);

    // proxy row p holds the p-th record in sort order; its source row is its key minus the
    // smallest key, and it maps back to p
    for (int p = 0; p < 4; ++p)
    {
        const QModelIndex source = mProxy->mapToSource(mProxy->index(p, 1));
        ASSERT_TRUE(source.isValid()) << p;
        // In the table with keys 7 to 10, proxy row 1 holds key 9, so its source row is 9 - 7 = 2.
        // The column passes through the mapping unchanged.
        EXPECT_EQ(source.row(), c.keysByValueDesc[p] - c.minKey);
        EXPECT_EQ(source.column(), 1);
        const QModelIndex back = mProxy->mapFromSource(source);
        EXPECT_EQ(back.row(), p);
        EXPECT_EQ(back.model(), mProxy.get());
    }
    // Four records fill the proxy rows 0 to 3; row 4 finds no record in the mapping table and must
    // give an invalid index.
    EXPECT_FALSE(mProxy->mapToSource(mProxy->index(4, 0)).isValid());
    EXPECT_TRUE(readOnly());
}

// All tables hold v as 3.5, 1.5, 2.5, 0.5, so falling order takes the first, third, second and
// fourth record. A rowidx column serves as key at any position, although it is not declared as
// one. INT PRIMARY KEY is no alias of the row id in SQLite: the codes are 21 to 24 while the row
// ids are 1 to 4, so mixing them up would show.
INSTANTIATE_TEST_SUITE_P(
    Tables, NMProxyKeys,
    ::testing::Values(
        KeyCase{"integer key first", "CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL, name TEXT);"
                                     "INSERT INTO t VALUES (1, 3.5, 'c'), (2, 1.5, 'a'), (3, 2.5, 'b'), (4, 0.5, 'd');",
                "id", 1, {1, 3, 2, 4}},
        KeyCase{"row id key", "CREATE TABLE t (name TEXT, v REAL);"
                              "INSERT INTO t VALUES ('c', 3.5), ('a', 1.5), ('b', 2.5), ('d', 0.5);",
                "rowid", 1, {1, 3, 2, 4}},
        KeyCase{"rowidx first", "CREATE TABLE t (rowidx INTEGER, v REAL, name TEXT);"
                                "INSERT INTO t VALUES (0, 3.5, 'c'), (1, 1.5, 'a'), (2, 2.5, 'b'), (3, 0.5, 'd');",
                "rowidx", 0, {0, 2, 1, 3}},
        KeyCase{"rowidx not first", "CREATE TABLE t (v REAL, rowidx INTEGER, name TEXT);"
                                    "INSERT INTO t VALUES (3.5, 0, 'c'), (1.5, 1, 'a'), (2.5, 2, 'b'), (0.5, 3, 'd');",
                "rowidx", 0, {0, 2, 1, 3}},
        KeyCase{"separate key clause", "CREATE TABLE t (id INTEGER, v REAL, name TEXT, PRIMARY KEY (id));"
                                       "INSERT INTO t VALUES (7, 3.5, 'c'), (8, 1.5, 'a'), (9, 2.5, 'b'), (10, 0.5, 'd');",
                "id", 7, {7, 9, 8, 10}},
        KeyCase{"key not first", "CREATE TABLE t (name TEXT, code INT PRIMARY KEY, v REAL);"
                                 "INSERT INTO t VALUES ('c', 21, 3.5), ('a', 22, 1.5), ('b', 23, 2.5), ('d', 24, 0.5);",
                "code", 21, {21, 23, 22, 24}}));

TEST_F(NMSqlProxyTest, SameSortAgainChangesNothing)
{
    open(kZones);
    QSignalSpy aboutToChange(mProxy.get(), &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(mProxy.get(), &QAbstractItemModel::layoutChanged);
    mProxy->sort(1, Qt::AscendingOrder);
    ASSERT_EQ(aboutToChange.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    // value(0) gives an empty string for an empty list, which the next line reports; at(0) would
    // stop the whole program.
    const QString mapping = mappingTables().value(0);
    ASSERT_FALSE(mapping.isEmpty());
    // a rebuild would bring the record back
    change(QStringLiteral("DELETE FROM \"%1\" WHERE nm_proxy_id = 1").arg(mapping));

    mProxy->sort(1, Qt::AscendingOrder);
    EXPECT_EQ(aboutToChange.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(mapping)), std::vector<qlonglong>{11});

    // Another order is a new sort: the mapping table is filled again, so the deleted record is
    // back and the count goes from 11 to 12.
    mProxy->sort(1, Qt::DescendingOrder);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(mappingTables(), QStringList{mapping}) << "the mapping table keeps its name";
    EXPECT_EQ(column(QStringLiteral("SELECT count(*) FROM \"%1\"").arg(mapping)), std::vector<qlonglong>{12});
    // the window shows the source model in the new order
    EXPECT_EQ(mModel->data(mModel->index(0, 0)).toLongLong(), 12);
}

TEST_F(NMSqlProxyTest, FailedSortKeepsTheNewSortAndLogsTheColumn)
{
    open(kZones);
    // With the source table gone, the mapping table cannot be filled. The sort column is still the
    // one asked for, the log names it by number, and the connection must end up read-only.
    change("DROP TABLE t");
    mProxy->sort(2, Qt::AscendingOrder);
    EXPECT_EQ(mProxy->getSortColumn(), 2);
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::sort() : failed sorting column #2 <br>Try indexing "
                                     "the column and try again."))
        << mLog.text().toStdString();
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::createMappingTable() - fetching source table SQL: "));
    EXPECT_TRUE(readOnly());
}

TEST(NMSelSortSqlTableProxyModelNames, AreIdentifiersWithALetterFirst)
{
    // Zero and negative lengths give a null string, not merely an empty one.
    EXPECT_TRUE(NMSelSortSqlTableProxyModel::getRandomString(0).isNull());
    EXPECT_TRUE(NMSelSortSqlTableProxyModel::getRandomString(-3).isNull());
    const QRegularExpression identifier("^[A-Za-z][A-Za-z0-9_]*$");
    QSet<QString> seen;
    for (int i = 0; i < 200; ++i)
    {
        const QString name = NMSelSortSqlTableProxyModel::getRandomString(15);
        EXPECT_EQ(name.size(), 15);
        EXPECT_TRUE(identifier.match(name).hasMatch()) << name.toStdString();
        seen.insert(name);
    }
    // 200 names without a repeat: names of 15 random characters practically never meet by chance,
    // so a repeat would mean that the generator starts over.
    EXPECT_EQ(seen.size(), 200);
    EXPECT_EQ(NMSelSortSqlTableProxyModel::getRandomString(1).size(), 1);
}

TEST_F(NMSqlProxyTest, NeverDropsATableItDidNotMake)
{
    open(kZones);
    mProxy->sort(1, Qt::AscendingOrder);
    const QString mapping = mappingTables().value(0);
    ASSERT_FALSE(mapping.isEmpty());
    // The proxy drops its own table here, after which the name no longer belongs to it. Because it
    // keeps using the same name, a table put there by someone else gets in its way.
    mProxy->removeTempTables();
    EXPECT_TRUE(mappingTables().isEmpty());

    // another program's table of the same name
    change(QStringLiteral("CREATE TABLE \"%1\" (nm_proxy_id TEXT)").arg(mapping));
    change(QStringLiteral("INSERT INTO \"%1\" VALUES ('theirs')").arg(mapping));
    mProxy->removeTempTables();
    ASSERT_TRUE(mProxy->selectRows("area > 5", false));
    // With the name taken the proxy selection stays empty and the failure goes to the log.
    // Replacing the table that is in the way would destroy another program's data.
    EXPECT_TRUE(mProxy->getProxySelection().isEmpty());
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::updateSelection() : Failed to create selection "
                                     "mapping table!"));
    // A sort needs the same name and is the second temptation to replace the table; the removal
    // after it must not take the table for the proxy's own.
    mProxy->sort(2, Qt::AscendingOrder);
    mProxy->removeTempTables();
    const auto theirs = rows(QStringLiteral("SELECT * FROM \"%1\"").arg(mapping));
    ASSERT_EQ(theirs.size(), 1u);
    EXPECT_EQ(theirs[0].at(0).toString(), "theirs");
    // the source selection needs no mapping table
    EXPECT_EQ(rangesOf(mProxy->getSourceSelection()), kAreaAbove5);
}

TEST_F(NMSqlProxyTest, RemovingWithoutAMappingTableDoesNothing)
{
    open(kZones);
    QSignalSpy resets(mModel.get(), &QAbstractItemModel::modelReset);
    // Nothing was sorted or selected, so there is no table to drop. The call must not reopen the
    // connection or select the model again, which a reset would reveal.
    mProxy->removeTempTables();
    EXPECT_EQ(resets.count(), 0);
    EXPECT_TRUE(mLog.lines.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// selection

TEST_F(NMSqlProxyTest, SelectionIsRunsOfRowsInBothRowSystems)
{
    open(kZones);
    ASSERT_TRUE(mProxy->selectRows("area > 5", false));
    EXPECT_EQ(mProxy->getFilter(), "area > 5");
    const QItemSelection source = mProxy->getSourceSelection();
    EXPECT_EQ(rangesOf(source), kAreaAbove5);
    EXPECT_EQ(mProxy->getSelCount(), 5);
    for (const QItemSelectionRange& r : source)
    {
        // The ranges hold source row numbers, yet their indexes belong to the proxy. Code that
        // uses them must not take model() as a sign of which row system is meant.
        EXPECT_EQ(r.topLeft().model(), mProxy.get());
    }
    // unsorted, the mapping table lists the records in key order
    EXPECT_EQ(rangesOf(mProxy->getProxySelection()), kAreaAbove5);
    EXPECT_EQ(mModel->rowCount(), 12) << "all records stay shown";

    // proxy rows follow a descending sort: keys 12, 10, 7, 6, 5 are rows 0, 2, 5, 6, 7
    mProxy->sort(0, Qt::DescendingOrder);
    const std::vector<NMRange> sorted{{0, 0, 0, 4}, {2, 2, 0, 4}, {5, 7, 0, 4}};
    EXPECT_EQ(rangesOf(mProxy->getProxySelection()), sorted);
    // Sorting moves the proxy rows only: source rows come from the keys, and the number of
    // selected records does not depend on order.
    EXPECT_EQ(rangesOf(mProxy->getSourceSelection()), kAreaAbove5);
    EXPECT_EQ(mProxy->getSelCount(), 5);
}

struct ClauseCase
{
    const char* clause;
    // The expected runs are used for both row systems. That works because the table is unsorted
    // and its keys have no gaps.
    std::vector<NMRange> ranges;
    qint64 count;
};

// GoogleTest finds this function by its name and argument type. The struct has no label, so the
// general operator<< does not cover it; the quotes make the empty clause visible.
void PrintTo(const ClauseCase& c, std::ostream* os)
{
    *os << '"' << c.clause << '"';
}

class NMProxyClauses : public NMSqlProxyTest, public ::testing::WithParamInterface<ClauseCase>
{
};

TEST_P(NMProxyClauses, GiveTheMatchingRuns)
{
    open(kZones);
    // One record is selected beforehand. Without it, a call that left the old selection in place
    // would go unnoticed in the cases that expect no ranges.
    ASSERT_TRUE(mProxy->selectRows("id = 3", false));
    ASSERT_EQ(mProxy->getSourceSelection().size(), 1);

    EXPECT_TRUE(mProxy->selectRows(GetParam().clause, false));
    EXPECT_EQ(rangesOf(mProxy->getSourceSelection()), GetParam().ranges);
    EXPECT_EQ(rangesOf(mProxy->getProxySelection()), GetParam().ranges);
    EXPECT_EQ(mProxy->getSelCount(), GetParam().count);
}

// An empty clause selects nothing, whereas the clause 1 is true for every record and gives a
// single run. With class = 2 every second record matches, so no two rows join and six records make
// six ranges.
INSTANTIATE_TEST_SUITE_P(Clauses, NMProxyClauses,
                         ::testing::Values(ClauseCase{"", {}, 0}, ClauseCase{"area > 100", {}, 0},
                                           ClauseCase{"id <= 3", {{0, 2, 0, 4}}, 3},
                                           ClauseCase{"class = 2", {{1, 1, 0, 4}, {3, 3, 0, 4}, {5, 5, 0, 4},
                                                                    {7, 7, 0, 4}, {9, 9, 0, 4}, {11, 11, 0, 4}},
                                                      6},
                                           ClauseCase{"1", {{0, 11, 0, 4}}, 12}));

TEST_F(NMSqlProxyTest, KeysAboveOneGiveRowsFromZero)
{
    // The keys start at 101 and leave out 104, so key differences and positions in the table are
    // not the same thing here.
    open("CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL);"
         "INSERT INTO t VALUES (101, 5), (102, 1), (103, 7), (105, 9);");
    EXPECT_EQ(mProxy->getMinPKVal(), 101);
    ASSERT_TRUE(mProxy->selectRows("v > 4", false));
    // Source rows are key differences: 103 - 101 = 2 and 105 - 101 = 4, hence two separate runs.
    // Proxy rows count records, where 103 and 105 are neighbours at 2 and 3 and form one run.
    const std::vector<NMRange> source{{0, 0, 0, 1}, {2, 2, 0, 1}, {4, 4, 0, 1}};
    EXPECT_EQ(rangesOf(mProxy->getSourceSelection()), source);
    const std::vector<NMRange> proxy{{0, 0, 0, 1}, {2, 3, 0, 1}};
    EXPECT_EQ(rangesOf(mProxy->getProxySelection()), proxy);

    // unsorted, rows pass through; sorted, a record maps there and back to the same row
    EXPECT_EQ(mProxy->mapToSource(mProxy->index(2, 1)).row(), 2);
    // By rising v the keys come as 102, 101, 103, 105, so key 103 is at proxy row 2.
    mProxy->sort(1, Qt::AscendingOrder);
    const QModelIndex source103 = mModel->index(2, 0);
    const QModelIndex proxy103 = mProxy->mapFromSource(source103);
    EXPECT_EQ(proxy103.row(), 2) << "key 103 has the third smallest value";
    EXPECT_EQ(mProxy->mapToSource(proxy103).row(), 2);
}

TEST_F(NMSqlProxyTest, ShowingSelectedRecordsOnlyFiltersTheModel)
{
    open(kZones);
    QSignalSpy changed(mProxy.get(), &QAbstractItemModel::layoutChanged);
    // With true the clause also becomes the filter of the model, so 5 of the 12 records are left
    // to show, and the change is announced once.
    ASSERT_TRUE(mProxy->selectRows("area > 5", true));
    EXPECT_EQ(mModel->rowCount(), 5);
    EXPECT_EQ(changed.count(), 1);

    // When the model has to be filtered, a bad clause is found at once and false is returned. The
    // old filter is back afterwards, and the announced layout change is still closed, hence the
    // second signal.
    EXPECT_FALSE(mProxy->selectRows("nosuchcolumn > 5", true));
    EXPECT_EQ(mModel->rowCount(), 5) << "a failed clause keeps the records shown before";
    EXPECT_EQ(mProxy->getFilter(), "area > 5");
    EXPECT_EQ(changed.count(), 2);

    // The same clause with false lifts the filter but keeps the selection: 12 records are shown
    // and three runs are selected.
    ASSERT_TRUE(mProxy->selectRows("area > 5", false));
    EXPECT_EQ(mModel->rowCount(), 12);
    EXPECT_EQ(mProxy->getSourceSelection().size(), 3);

    mProxy->clearSelection();
    EXPECT_TRUE(mProxy->getFilter().isEmpty());
    EXPECT_EQ(mProxy->getSelCount(), 0);
    EXPECT_TRUE(mProxy->getSourceSelection().isEmpty());
    EXPECT_TRUE(mProxy->getProxySelection().isEmpty());
}

TEST_F(NMSqlProxyTest, InvalidClauseShowsAsTheSelectionsError)
{
    open(kZones);
    ASSERT_TRUE(mProxy->selectRows("id < 3", false));
    ASSERT_EQ(mProxy->getSourceSelection().size(), 1);
    ASSERT_EQ(mProxy->getSelCount(), 2);
    // Without filtering, selectRows() returns true even for a bad clause. The error appears in the
    // log of updateSelection(), while ranges and count keep the values of the last good clause.
    ASSERT_TRUE(mProxy->selectRows("nosuchcolumn > 1", false));
    EXPECT_EQ(mProxy->getSourceSelection().size(), 1) << "the last selection stays";
    EXPECT_EQ(mProxy->getSelCount(), 2);
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::updateSelection() : no such column: nosuchcolumn"))
        << mLog.text().toStdString();
}

// ---------------------------------------------------------------------------------------------
// record count

TEST_F(NMSqlProxyTest, RecordCountCoversEveryRecordAndIsKeptUntilTheModelChanges)
{
    // Two of the names are NULL. SQL's count(name) would give 1 here, so the 3 shows that records
    // are counted and not values.
    open("CREATE TABLE t (name TEXT, v REAL); INSERT INTO t VALUES (NULL, 1), ('a', 2), (NULL, 3);");
    EXPECT_EQ(mProxy->getNumTableRecords(), 3);
    // This insert goes past the model, so the proxy hears nothing of it and keeps its number.
    // select() makes the model change and thereby the proxy count again.
    change("INSERT INTO t VALUES ('b', 4)");
    EXPECT_EQ(mProxy->getNumTableRecords(), 3) << "counted again although the model did not change";
    ASSERT_TRUE(mModel->select());
    EXPECT_EQ(mProxy->getNumTableRecords(), 4);

    const QItemSelection all = mProxy->getSelectAll();
    EXPECT_EQ(rangesOf(all), (std::vector<NMRange>{{0, 3, 0, 1}}));

    NMSelSortSqlTableProxyModel withoutSource;
    // -1 means that no count is possible, as distinct from 0 for an empty table.
    EXPECT_EQ(withoutSource.getNumTableRecords(), -1);
    EXPECT_TRUE(withoutSource.getSelectAll().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// columns, rows and values

struct ColumnTypeCase
{
    // The type asked for and the type the column must have in the table definition.
    QVariant::Type type;
    const char* sqlType;
};

class NMProxyColumnTypes : public NMSqlProxyTest, public ::testing::WithParamInterface<ColumnTypeCase>
{
};

TEST_P(NMProxyColumnTypes, AreAppendedAndAnnounced)
{
    open(kZones);
    QSignalSpy inserted(mProxy.get(), &QAbstractItemModel::columnsInserted);
    QSignalSpy sourceInserted(mModel.get(), &QAbstractItemModel::columnsInserted);
    ASSERT_TRUE(mProxy->insertColumn("added", GetParam().type)) << mLog.text().toStdString();
    // The type is read from the table definition in the database, not from the model, which would
    // report its own mapping of types.
    const auto info = rows("SELECT type FROM pragma_table_info('t') WHERE name = 'added'");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].at(0).toString(), GetParam().sqlType);
    EXPECT_EQ(mModel->columnCount(), 6);
    // Five columns exist, so the new one has index 5 as first and last. Proxy and source model
    // each announce it once, since views can be attached to either.
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 5);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 5);
    EXPECT_EQ(sourceInserted.count(), 1) << "views on the table model hear of it";
}

// A type without a counterpart of its own, here Bool, becomes TEXT.
INSTANTIATE_TEST_SUITE_P(Types, NMProxyColumnTypes,
                         ::testing::Values(ColumnTypeCase{QVariant::Int, "INTEGER"}, ColumnTypeCase{QVariant::LongLong, "INTEGER"},
                                           ColumnTypeCase{QVariant::Double, "REAL"}, ColumnTypeCase{QVariant::String, "TEXT"},
                                           ColumnTypeCase{QVariant::Bool, "TEXT"}));

TEST_F(NMSqlProxyTest, RefusedColumnsAreNotAnnounced)
{
    open(kZones);
    QSignalSpy aboutToInsert(mProxy.get(), &QAbstractItemModel::columnsAboutToBeInserted);
    QSignalSpy inserted(mProxy.get(), &QAbstractItemModel::columnsInserted);
    // An invalid type, an empty name, and a name that differs from area only in letter case, which
    // SQLite treats as the same column. The last refusal comes from the database, yet no
    // announcement may have gone out before it.
    EXPECT_FALSE(mProxy->insertColumn("n", QVariant::Invalid));
    EXPECT_FALSE(mProxy->insertColumn("", QVariant::Int));
    EXPECT_FALSE(mProxy->insertColumn("AREA", QVariant::Int));
    EXPECT_EQ(aboutToInsert.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(mModel->columnCount(), 5);
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::insertColumn() : duplicate column name: AREA"))
        << mLog.text().toStdString();
}

TEST_F(NMSqlProxyTest, ColumnIndexIsMadeOnce)
{
    open(kZones);
    ASSERT_TRUE(mProxy->createColumnIndex(1));
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = 't'").size(), 1u);
    // The index is named after its column with _idx added. Names are in double quotes, so unusual
    // column names do not break the statement.
    EXPECT_EQ(rows("SELECT sql FROM sqlite_master WHERE name = 'area_idx'").at(0).at(0).toString(),
              "CREATE INDEX \"area_idx\" on \"t\" (\"area\")");
    // An index that already exists counts as success, so callers need not look for it first.
    // Column 9 does not exist and is the failure.
    EXPECT_TRUE(mProxy->createColumnIndex(1));
    EXPECT_EQ(mModel->rowCount(), 12);
    EXPECT_FALSE(mProxy->createColumnIndex(9));
}

struct AddRowsCase
{
    const char* label;
    std::string sql;
    bool ok;
    std::vector<qlonglong> keys;
};

using NMProxyAddRows = NMProxyCases<AddRowsCase>;

TEST_P(NMProxyAddRows, AppendKeysAfterTheLargest)
{
    const AddRowsCase& c = GetParam();
    open(c.sql);
    // New keys follow the largest one: after 10 come 11, 12 and 13, and the gaps at 2 and 3 stay.
    // An empty table starts at 1.
    EXPECT_EQ(mProxy->addRows(3), c.ok) << mLog.text().toStdString();
    // An INTEGER PRIMARY KEY is the row id itself, so this one query reads the keys of both kinds
    // of table.
    EXPECT_EQ(column("SELECT rowid FROM t ORDER BY rowid"), c.keys);
    EXPECT_EQ(mModel->rowCount(), int(c.keys.size()));
    if (!c.ok)
    {
        EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel: Failed to add rows! Please double check primary key!"));
    }
}

// In the last table no key is declared and the first column holds text, so there is no number to
// continue from. The call must fail as a whole and leave the one record alone.
INSTANTIATE_TEST_SUITE_P(
    Tables, NMProxyAddRows,
    ::testing::Values(AddRowsCase{"largest key 10", "CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL);"
                                                    "INSERT INTO t VALUES (1, 1), (4, 2), (10, 3);",
                                  true, {1, 4, 10, 11, 12, 13}},
                      AddRowsCase{"empty table", "CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL);", true, {1, 2, 3}},
                      AddRowsCase{"text first column without key", "CREATE TABLE t (name TEXT, v REAL);"
                                                                   "INSERT INTO t VALUES ('a', 1);",
                                  false, {1}}));

TEST_F(NMSqlProxyTest, UpdatesTheSelectedRecordsOnly)
{
    open(kZones);
    ASSERT_TRUE(mProxy->selectRows("area > 5", false));
    QSignalSpy changed(mProxy.get(), &QAbstractItemModel::dataChanged);
    QString error;
    // length('nowhere') is 7, so key 5 goes from 50 to 50 * 2 + 7 = 107. The literal contains the
    // letters of where inside a longer word, which must not be taken for a where clause of the
    // user's own.
    EXPECT_EQ(mProxy->updateData(4, "value", "value * 2 + length('nowhere')", error), 5) << error.toStdString();
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(column("SELECT value FROM t ORDER BY id"),
              (std::vector<qlonglong>{10, 20, 30, 40, 107, 127, 147, 80, 90, 207, 110, 247}));
    // every row of the column, so that every record that changed is covered
    ASSERT_EQ(changed.count(), 1);
    const QModelIndex top = changed.at(0).at(0).value<QModelIndex>();
    const QModelIndex bottom = changed.at(0).at(1).value<QModelIndex>();
    EXPECT_EQ(top.row(), 0);
    EXPECT_EQ(top.column(), 4);
    EXPECT_EQ(bottom.row(), 11);
    EXPECT_EQ(bottom.column(), 4);
    EXPECT_EQ(rangesOf(mProxy->getSourceSelection()), kAreaAbove5) << "the selection stays";
}

class NMProxyOwnWhere : public NMSqlProxyTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(NMProxyOwnWhere, IsRefusedWhileRecordsAreSelected)
{
    open(kZones);
    // The argument puts the word in the spelling under test into a subquery, which makes it a
    // statement with a where of its own.
    const QString expression = QStringLiteral("(SELECT max(id) FROM t %1 id < 3)").arg(GetParam());
    ASSERT_TRUE(mProxy->selectRows("area > 5", false));
    QString error;
    EXPECT_EQ(mProxy->updateData(4, "value", expression, error), 0);
    EXPECT_EQ(error, "Double where clause! Please clear the current selection  before using a where clause in your "
                     "update statement!");
    // 10 + 20 + ... + 120 is 780, the sum before the call, so the refusal came before anything was
    // written.
    EXPECT_EQ(column("SELECT sum(value) FROM t"), std::vector<qlonglong>{780});

    // without a selection the where clause is the user's own
    mProxy->clearSelection();
    error.clear();
    EXPECT_EQ(mProxy->updateData(4, "value", expression, error), 12) << error.toStdString();
    // The largest id below 3 is 2, and it goes into all 12 records: 12 * 2 = 24.
    EXPECT_EQ(column("SELECT sum(value) FROM t"), std::vector<qlonglong>{24});
}

INSTANTIATE_TEST_SUITE_P(Words, NMProxyOwnWhere, ::testing::Values("where", "WHERE", "WhErE"));

TEST_F(NMSqlProxyTest, FailedUpdateReportsTheDatabaseError)
{
    open(kZones);
    QString error;
    EXPECT_EQ(mProxy->updateData(4, "value", "nosuchcolumn + 1", error), 0);
    EXPECT_TRUE(error.startsWith("NMSelSortSqlTableProxyModel::updateData() : no such column: nosuchcolumn"))
        << error.toStdString();
    // An empty expression or an empty column name also gives 0 instead of a malformed update.
    EXPECT_EQ(mProxy->updateData(4, "value", "", error), 0);
    EXPECT_EQ(mProxy->updateData(4, "", "1", error), 0);
}

// ---------------------------------------------------------------------------------------------
// removing columns

TEST_F(NMSqlProxyTest, RemovingTheSortColumnUnsorts)
{
    open(kZones);
    mProxy->sort(2, Qt::DescendingOrder);
    ASSERT_TRUE(mProxy->removeColumn("name"));
    // -1 stands for unsorted. The first row shows key 1 again, the order of the table, because the
    // column behind the old order is gone.
    EXPECT_EQ(mProxy->getSortColumn(), -1);
    EXPECT_EQ(mModel->columnCount(), 4);
    EXPECT_EQ(mModel->data(mModel->index(0, 0)).toLongLong(), 1);
}

TEST_F(NMSqlProxyTest, RemovingAColumnBeforeTheSortColumnKeepsTheSort)
{
    open(kZones);
    mProxy->sort(4, Qt::DescendingOrder);
    ASSERT_TRUE(mProxy->removeColumn("NAME"));
    // Column 2 goes, so value moves from 4 to 3 and the sort has to follow it. A number left at 4
    // would lie past the last column. The name is given in capitals, so the column is found
    // whatever its letter case.
    EXPECT_EQ(mProxy->getSortColumn(), 3);
    EXPECT_EQ(mModel->record().fieldName(3), "value");
    EXPECT_EQ(mModel->data(mModel->index(0, 0)).toLongLong(), 12) << "still sorted by value";
}

TEST_F(NMSqlProxyTest, RemovingAColumnOfTheClauseClearsTheSelection)
{
    open(kZones);
    ASSERT_TRUE(mProxy->selectRows("area > 5", true));
    ASSERT_EQ(mProxy->getSourceSelection().size(), 3);
    ASSERT_TRUE(mProxy->removeColumn("area"));
    // The clause can no longer be evaluated without area. Filter, count and selection go together,
    // and since the clause was also the filter, all 12 records must be shown again.
    EXPECT_TRUE(mProxy->getFilter().isEmpty());
    EXPECT_EQ(mProxy->getSelCount(), 0);
    EXPECT_TRUE(mProxy->getSourceSelection().isEmpty());
    EXPECT_EQ(mModel->rowCount(), 12);
}

TEST_F(NMSqlProxyTest, RemovingAnUnknownColumnAnnouncesNothing)
{
    open(kZones);
    QSignalSpy aboutToRemove(mProxy.get(), &QAbstractItemModel::columnsAboutToBeRemoved);
    QSignalSpy removed(mProxy.get(), &QAbstractItemModel::columnsRemoved);
    QSignalSpy resets(mModel.get(), &QAbstractItemModel::modelReset);
    EXPECT_FALSE(mProxy->removeColumn("nosuchcolumn"));
    EXPECT_FALSE(mProxy->removeColumn(""));
    EXPECT_EQ(aboutToRemove.count(), 0);
    EXPECT_EQ(removed.count(), 0);
    // Unknown and empty names are recognised before the connection is touched: no announcement
    // goes out and the model is not selected again.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(mModel->columnCount(), 5);
}

struct RemovalCase
{
    const char* label;
    // SQL for further indexes or views that depend on the column to be removed.
    std::string extraSql;
    const char* remove;
    bool ok;
};

using NMProxyRemoval = NMProxyCases<RemovalCase>;

TEST_P(NMProxyRemoval, KeepsRowsKeyTypesAndOtherIndexes)
{
    const RemovalCase& c = GetParam();
    // The keys 3, 5 and 9 have gaps, so a removal that numbered the records anew would be noticed.
    // The default, NOT NULL, UNIQUE and the length in VARCHAR(20) are details that a plain copy of
    // the table would lose.
    open("CREATE TABLE t (id INTEGER PRIMARY KEY, area REAL NOT NULL DEFAULT 0, name VARCHAR(20), code INT UNIQUE);"
         "INSERT INTO t VALUES (3, 1.5, 'a', 30), (5, 2.5, 'b', 50), (9, 3.5, NULL, 90);"
         "CREATE INDEX t_name ON t (name);" +
         c.extraSql);
    const auto before = rows("SELECT * FROM t ORDER BY id");
    QSignalSpy removed(mProxy.get(), &QAbstractItemModel::columnsRemoved);
    // Looked up before the removal, as the column has no position afterwards.
    const int position = mModel->record().indexOf(c.remove);

    EXPECT_EQ(mProxy->removeColumn(c.remove), c.ok) << mLog.text().toStdString();
    EXPECT_TRUE(readOnly());
    const auto info = rows("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('t') ORDER BY cid");
    const auto after = rows("SELECT * FROM t ORDER BY id");
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(mModel->rowCount(), 3);
    // Table t must be the only one: a copy or mapping table used on the way has to be gone after
    // success and failure alike.
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE type = 'table'").size(), 1u) << "no table left behind";
    EXPECT_EQ(rows("SELECT name FROM sqlite_master WHERE name = 't_name'").size(), 1u);

    // A refused removal must be complete: same records, same four columns, id still the key, and
    // no signal that would make views drop a column.
    if (!c.ok)
    {
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(after, before);
        EXPECT_EQ(info.size(), 4u);
        EXPECT_EQ(info.at(0).at(4).toInt(), 1);
        EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::removeColumn() - ")) << mLog.text().toStdString();
        return;
    }
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), position);
    ASSERT_EQ(info.size(), 3u);
    for (size_t r = 0; r < after.size(); ++r)
    {
        QVariantList expected = before[r];
        // What must be left of a record is the record as it was, less the value at the old
        // position.
        expected.removeAt(position);
        EXPECT_EQ(after[r], expected) << r;
    }
    // the key, the declared types and the constraints of the kept columns stay
    const std::vector<std::array<const char*, 2>> declared{{"id", "INTEGER"}, {"area", "REAL"}, {"name", "VARCHAR(20)"}, {"code", "INT"}};
    for (const QVariantList& column : info)
    {
        const QString name = column.at(0).toString();
        for (const auto& d : declared)
        {
            if (name == d[0])
            {
                EXPECT_EQ(column.at(1).toString(), d[1]) << d[0];
            }
        }
        EXPECT_EQ(column.at(4).toInt(), name == "id" ? 1 : 0) << name.toStdString();
        if (name == "area")
        {
            EXPECT_EQ(column.at(2).toInt(), 1);
            // A default may come back from the table definition with or without parentheses, as 0
            // or (0); both mean the same.
            EXPECT_EQ(column.at(3).toString().remove('(').remove(')'), "0");
        }
    }
    // integer keys stay the row ids: a new record gets the next one
    change("INSERT INTO t (name) VALUES ('new')");
    // The insert gives only a name, so area has to take its default of 0 and id has to be
    // assigned. The largest key is 9, and both queries give 10 only if id is still the row id.
    EXPECT_EQ(column("SELECT max(rowid) FROM t"), std::vector<qlonglong>{10});
    EXPECT_EQ(column("SELECT max(id) FROM t"), std::vector<qlonglong>{10});
}

// An index on the column goes along with it, even one that also covers name. A view or an index on
// an expression that uses the column blocks the removal, since it could not work without it.
INSTANTIATE_TEST_SUITE_P(
    Tables, NMProxyRemoval,
    ::testing::Values(
        RemovalCase{"plain column", "", "area", true},
        RemovalCase{"indexed column", "CREATE INDEX t_area ON t (area, name);", "area", true},
        RemovalCase{"unique column", "", "code", true},
        RemovalCase{"column a view needs", "CREATE INDEX t_area ON t (area); CREATE VIEW v AS SELECT area FROM t;", "area", false},
        RemovalCase{"column an expression index needs", "CREATE INDEX t_double ON t (area * 2);", "area", false}));

// ---------------------------------------------------------------------------------------------
// joins

TEST_F(NMSqlProxyTest, JoinAddsTheColumnsOfTheOtherTable)
{
    // Key 2 has one partner in s and key 5 has two, so the join both fills records and multiplies
    // one.
    open(kZones + "CREATE TABLE s (sid INTEGER, label TEXT, weight REAL);"
                  "INSERT INTO s VALUES (2, 'two', 0.5), (5, 'five', 1.5), (5, 'five again', 2.5);");
    QSignalSpy aboutToInsert(mProxy.get(), &QAbstractItemModel::columnsAboutToBeInserted);
    QSignalSpy inserted(mProxy.get(), &QAbstractItemModel::columnsInserted);
    ASSERT_TRUE(mProxy->openWriteModel());
    ASSERT_TRUE(mProxy->joinTable("s", "sid", "id")) << mLog.text().toStdString();
    mProxy->openReadModel();
    EXPECT_EQ(mModel->columnCount(), 8);
    ASSERT_EQ(inserted.count(), 1);
    EXPECT_EQ(aboutToInsert.count(), 1);
    // The three columns of s, sid included, come in one announcement as 5 to 7.
    EXPECT_EQ(inserted.at(0).at(1).toInt(), 5);
    EXPECT_EQ(inserted.at(0).at(2).toInt(), 7);
    // every target record, once per match
    EXPECT_EQ(column("SELECT count(*) FROM t"), std::vector<qlonglong>{13});
    // Keys 2 and 5 found a partner, which leaves 12 - 2 = 10 records with NULL. Key 5 appears
    // twice, so the total is 12 + 1 = 13.
    EXPECT_EQ(column("SELECT count(*) FROM t WHERE label IS NULL"), std::vector<qlonglong>{10});
    EXPECT_EQ(column("SELECT count(*) FROM t WHERE id = 5"), std::vector<qlonglong>{2});
}

TEST_F(NMSqlProxyTest, FailedJoinLeavesTheTableAndAnnouncesNothing)
{
    open(kZones + "CREATE TABLE s (sid INTEGER, label TEXT);");
    QSignalSpy aboutToInsert(mProxy.get(), &QAbstractItemModel::columnsAboutToBeInserted);
    ASSERT_TRUE(mProxy->openWriteModel());
    // The first call fails at the other table, the second at a field the target lacks. Both must
    // fail before the target is replaced, so t keeps its 5 columns and 12 records.
    EXPECT_FALSE(mProxy->joinTable("nosuchtable", "sid", "id"));
    EXPECT_FALSE(mProxy->joinTable("s", "sid", "nosuchfield"));
    mProxy->openReadModel();
    EXPECT_EQ(aboutToInsert.count(), 0);
    EXPECT_EQ(mModel->columnCount(), 5);
    EXPECT_EQ(mModel->rowCount(), 12);
    EXPECT_EQ(rows("SELECT name FROM pragma_table_info('t')").size(), 5u);
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::joinTable() - create temp table: no such table: "
                                     "nosuchtable"))
        << mLog.text().toStdString();
    EXPECT_TRUE(mLog.text().contains("NMSelSortSqlTableProxyModel::joinTable() - create temp joined table: "));

    // on a read-only connection the join cannot drop the target
    EXPECT_FALSE(mProxy->joinTable("s", "sid", "id"));
    EXPECT_EQ(column("SELECT count(*) FROM t"), std::vector<qlonglong>{12});
}

// ---------------------------------------------------------------------------------------------
// views on the table model

QStringList gModelTestMessages;

// A Qt message handler is a plain function and cannot capture anything, so the messages go into a
// variable of the namespace. While it is installed, messages of other categories are dropped.
void collectModelTestMessages(QtMsgType, const QMessageLogContext& context, const QString& msg)
{
    if (context.category != nullptr && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
    {
        gModelTestMessages << msg;
    }
}

TEST_F(NMSqlProxyTest, ViewsOnTheTableModelStayConsistentThroughEveryChange)
{
    // 600 records are more than Qt's SQL model fetches in one go from SQLite, so the changes below
    // also meet a model that is only partly loaded.
    open("CREATE TABLE t (id INTEGER PRIMARY KEY, area REAL, name TEXT);"
         "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 600) "
         "INSERT INTO t SELECT x, x % 13, 'n' || x FROM c;"
         "CREATE TABLE s (sid INTEGER, label TEXT); INSERT INTO s VALUES (1, 'one');");
    gModelTestMessages.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectModelTestMessages);
    {
        // In Warning mode the tester logs a fault under qt.modeltest and carries on, so one run
        // can collect several faults instead of stopping at the first.
        QAbstractItemModelTester tester(mModel.get(), QAbstractItemModelTester::FailureReportingMode::Warning);
        QString error;
        EXPECT_TRUE(mProxy->insertColumn("n", QVariant::Int));
        EXPECT_TRUE(mProxy->addRows(3));
        EXPECT_TRUE(mProxy->selectRows("area > 6", true));
        EXPECT_GT(mProxy->updateData(3, "n", "id * 2", error), 0) << error.toStdString();
        mProxy->sort(1, Qt::DescendingOrder);
        EXPECT_TRUE(mProxy->createColumnIndex(2));
        // Column area is at this point both the sort column and part of the filter, so removing it
        // ends the sort and the selection as well. The key column follows, which leaves the table
        // without its declared key.
        EXPECT_TRUE(mProxy->removeColumn("area"));
        EXPECT_TRUE(mProxy->removeColumn("id"));
        ASSERT_TRUE(mProxy->openWriteModel());
        EXPECT_TRUE(mProxy->joinTable("s", "sid", "n"));
        mProxy->openReadModel();
        // rowCount() counts the records fetched so far, so the rest is loaded before comparing
        // with 600 + 3 added records. n is NULL or an even number, so sid 1 finds no partner and
        // the join adds no record.
        while (mModel->canFetchMore())
        {
            mModel->fetchMore();
        }
        EXPECT_EQ(mModel->rowCount(), 603);
    }
    // The tester has been destroyed by now, so it can send nothing more and the previous handler
    // may take over again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(gModelTestMessages.isEmpty()) << gModelTestMessages.join('\n').toStdString();
}

// ---------------------------------------------------------------------------------------------
// item model basics

TEST_F(NMSqlProxyTest, ItemModelFollowsTheSource)
{
    open(kZones);
    EXPECT_EQ(mProxy->rowCount(), 12);
    EXPECT_EQ(mProxy->columnCount(), 5);
    for (int section = 0; section < 3; ++section)
    {
        // Row labels are plain positions counted from 1, not the keys.
        EXPECT_EQ(mProxy->headerData(section, Qt::Vertical), section + 1);
    }
    EXPECT_EQ(mProxy->headerData(1, Qt::Horizontal), "area");
    EXPECT_EQ(mProxy->data(mProxy->index(4, 2)), "e");
    // Row 5000 is far beyond the 12 records: index() does not check the row against the count, so
    // a valid index is no proof that a record exists.
    const QModelIndex beyond = mProxy->index(5000, 1);
    EXPECT_TRUE(beyond.isValid()) << "indexes for records not fetched yet";
    EXPECT_EQ(beyond.internalPointer(), mProxy.get());
    EXPECT_FALSE(mProxy->parent(beyond).isValid());
    EXPECT_EQ(mProxy->flags(beyond), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    EXPECT_EQ(mProxy->flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_EQ(mProxy->sourceModel(), mModel.get());
}

TEST(NMSelSortSqlTableProxyModelSource, MustBeAnSqlTableModel)
{
    QStandardItemModel items(3, 2);
    NMSelSortSqlTableProxyModel proxy;
    // A model of another kind is not taken over, so the proxy remains without a source. Every call
    // after this has to cope with that and answer with an invalid value, an empty string or false.
    proxy.setSourceModel(&items);
    EXPECT_EQ(proxy.sourceModel(), nullptr);
    EXPECT_EQ(proxy.rowCount(), 0);
    EXPECT_FALSE(proxy.data(proxy.index(0, 0)).isValid());
    EXPECT_FALSE(proxy.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(proxy.selectRows("1", false));
    EXPECT_FALSE(proxy.openWriteModel());
    EXPECT_FALSE(proxy.insertColumn("x", QVariant::Int));
    EXPECT_FALSE(proxy.addRows(1));
    EXPECT_TRUE(proxy.getSourcePK().isEmpty());
    EXPECT_FALSE(proxy.mapToSource(proxy.index(0, 0)).isValid());
}

} // namespace
