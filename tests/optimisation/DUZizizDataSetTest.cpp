/*
 * Runs a small feature table through the DUZizizDataSet facade over three back ends (VTK, SQLite
 * and a Qt SQL model) and pins down where they agree and where they differ. The parameterised
 * fixture builds a new table for a test, binds the facade to it and collects the log messages.
 * Writes go through the facade and are often read back through the table itself, so that a
 * matching error in the facade's own getter cannot hide a wrong write. The tests below the
 * instantiation cover a facade without a table, an OTB in-memory table, hole flags stored as
 * unsigned chars, and typing and logging that belong to the SQL model.
 */
#include <cmath>

#include <QSqlQuery>

#include <vtkTable.h>
#include <vtkUnsignedCharArray.h>

#include "nmOptTestSupport.h"

using nmopt::Backend;
using nmopt::BoundTable;
using DS = DUZizizDataSet;

namespace
{

// A column is its name, a type letter and one text per record; the letters d, i and s come back
// from the facade as double, integer and string. The tests count on three records, and "frac"
// holds both signs so that truncation can be told from rounding down.
const nmopt::Table kFeatures = {
    {"Area", 'd', {"10", "20.5", "30"}},
    {"lu", 's', {"crop", "forest", "crop"}},
    {"flag", 'i', {"0", "1", "2"}},
    {"frac", 'd', {"2.9", "-2.9", "0.5"}},
};

/*! One facade bound to the feature table in the back end of the test's parameter. */
class DUZizizDataSetBackends : public nmtest::TempDirTest, public ::testing::WithParamInterface<Backend>
{
protected:
    // The base class goes first because the table is created in mDir, which comes from it. The
    // facade is bound before a test body starts, so the bodies can read at once.
    void SetUp() override
    {
        nmtest::TempDirTest::SetUp();
        mTable = std::make_unique<BoundTable>(GetParam(), mDir, kFeatures);
        mTable->bind(mDs);
        mDs.setProcObj(mLog.proc);
    }
    // Runs in the reverse order of SetUp(): the table is released while the directory it was
    // created in is still in the base class's care.
    void TearDown() override
    {
        mTable.reset();
        nmtest::TempDirTest::TearDown();
    }
    bool isSql() const { return GetParam() == Backend::QtSql; }

    // Declared before mDs and therefore destroyed after it, since the facade is handed mLog.proc.
    nmopt::Log mLog;
    DS mDs;
    std::unique_ptr<BoundTable> mTable;
};

TEST_P(DUZizizDataSetBackends, ReadsRecordsColumnsAndValues)
{
    EXPECT_EQ(mDs.getNumRecs(), 3);
    EXPECT_TRUE(mDs.hasColumn("Area"));
    EXPECT_FALSE(mDs.hasColumn("nothing"));
    EXPECT_EQ(mDs.getColumnIndex("nothing"), -1);
    // The index is looked up rather than written as 1: the table databases also carry the key
    // column rowidx, which kFeatures does not list, so places can differ between back ends.
    const int lu = mDs.getColumnIndex("lu");
    ASSERT_GE(lu, 0);
    EXPECT_EQ(mDs.getColumnName(lu), "lu");
    // An index past the last column gives an empty name, in the way an unknown name gives the
    // index -1 above.
    EXPECT_EQ(mDs.getColumnName(99), "");
    // only the SQL model compares names without regard to case
    EXPECT_EQ(mDs.hasColumn("AREA"), isSql());
    EXPECT_EQ(mDs.getColumnIndex("AREA"), isSql() ? mDs.getColumnIndex("Area") : -1);

    EXPECT_DOUBLE_EQ(mDs.getDblValue("Area", 1), 20.5);
    EXPECT_DOUBLE_EQ(mDs.getDblValue(mDs.getColumnIndex("Area"), 2), 30);
    EXPECT_EQ(mDs.getIntValue("flag", 2), 2);
    EXPECT_EQ(mDs.getIntValue(mDs.getColumnIndex("flag"), 1), 1);
    // integers of reals are truncated toward zero
    EXPECT_EQ(mDs.getIntValue("frac", 0), 2);
    // Rounding down would give -3 here, and rounding to the nearest would give 3 for the record
    // before.
    EXPECT_EQ(mDs.getIntValue("frac", 1), -2);
    EXPECT_EQ(mDs.getStrValue("lu", 1), "forest");
    EXPECT_EQ(mDs.getStrValue(lu, 2), "crop");
}

TEST_P(DUZizizDataSetBackends, TellsColumnTypes)
{
    EXPECT_EQ(mDs.getColumnType("Area"), DS::NM_ROVEZ_DATATYPE_DOUBLE);
    EXPECT_EQ(mDs.getColumnType("flag"), DS::NM_ROVEZ_DATATYPE_INT);
    EXPECT_EQ(mDs.getColumnType("lu"), DS::NM_ROVEZ_DATATYPE_STRING);
    // the SQL model's cache takes an unknown name as an integer column
    EXPECT_EQ(mDs.getColumnType("nothing"), isSql() ? DS::NM_ROVEZ_DATATYPE_INT : DS::NM_ROVEZ_DATATYPE_STRING);
}

TEST_P(DUZizizDataSetBackends, WritesSingleValues)
{
    mDs.setDblValue("Area", 0, 1234.56789);
    mDs.setIntValue("flag", 1, 7);
    // The apostrophe would end a text literal early if the value were pasted into a statement as
    // it is.
    mDs.setStrValue("lu", 2, "pasture's");
    // the SQL model keeps six significant digits
    EXPECT_DOUBLE_EQ(mTable->value("Area", 0), isSql() ? 1234.57 : 1234.56789);
    EXPECT_DOUBLE_EQ(mTable->value("flag", 1), 7);
    EXPECT_EQ(mDs.getStrValue("lu", 2), "pasture's");
    // The setters are called without looking at any result, so an empty log is the sign that no
    // write failed.
    EXPECT_TRUE(mLog.collector.mMsgs.empty());
}

TEST_P(DUZizizDataSetBackends, AddsColumnsOfEachType)
{
    mDs.addColumn("n_d", DS::NM_ROVEZ_DATATYPE_DOUBLE);
    mDs.addColumn("n_i", DS::NM_ROVEZ_DATATYPE_INT);
    mDs.addColumn("n_s", DS::NM_ROVEZ_DATATYPE_STRING);
    if (isSql())
    {
        // the model shows new columns once it is bound to its table again
        EXPECT_FALSE(mDs.hasColumn("n_d"));
        // Nothing has to be written between the two calls: the pair alone is enough to make the
        // three columns visible to the checks that follow.
        mDs.beginTransaction();
        mDs.endTransaction();
    }
    for (const char* c : {"n_d", "n_i", "n_s"})
    {
        EXPECT_TRUE(mDs.hasColumn(c)) << c;
    }
    EXPECT_EQ(mDs.getColumnType("n_d"), DS::NM_ROVEZ_DATATYPE_DOUBLE);
    EXPECT_EQ(mDs.getColumnType("n_i"), DS::NM_ROVEZ_DATATYPE_INT);
    EXPECT_EQ(mDs.getColumnType("n_s"), DS::NM_ROVEZ_DATATYPE_STRING);
    mDs.setDblValue("n_d", 2, 0.25);
    mDs.setIntValue("n_i", 2, -4);
    mDs.setStrValue("n_s", 2, "new");
    EXPECT_DOUBLE_EQ(mDs.getDblValue("n_d", 2), 0.25);
    EXPECT_EQ(mDs.getIntValue("n_i", 2), -4);
    EXPECT_EQ(mDs.getStrValue("n_s", 2), "new");
}

TEST_P(DUZizizDataSetBackends, ReadsAndUpdatesRowsThroughPreparedStatements)
{
    // The order differs from that of the table (Area, lu, flag), so a statement that went by the
    // table's own order would put values into the wrong places.
    const QStringList cols = {"flag", "Area", "lu"};
    ASSERT_TRUE(mDs.prepareRowGet(cols));
    // The list needs one entry per prepared column. It is both input and output: getRowValues()
    // replaces the entries by place, so values[0] belongs to "flag".
    QVariantList values = {QVariant(0), QVariant(0.0), QVariant(QString())};
    ASSERT_TRUE(mDs.getRowValues(values, 1));
    EXPECT_EQ(values[0].toInt(), 1);
    EXPECT_DOUBLE_EQ(values[1].toDouble(), 20.5);
    EXPECT_EQ(values[2].toString(), "forest");
    if (GetParam() == Backend::Sqlite)
    {
        // The entry went in as an int and comes back as a 64-bit integer. Code that reads rows
        // should convert with toInt() or toLongLong() and not compare the variant's type with what
        // it put in.
        EXPECT_EQ(values[0].type(), QVariant::LongLong);
    }

    ASSERT_TRUE(mDs.prepareRowUpdate(cols, false));
    ASSERT_TRUE(mDs.updateRow({QVariant(5), QVariant(1.5), QVariant(QString("x"))}, 2));
    EXPECT_DOUBLE_EQ(mTable->value("flag", 2), 5);
    EXPECT_DOUBLE_EQ(mTable->value("Area", 2), 1.5);
    EXPECT_EQ(mDs.getStrValue("lu", 2), "x");
    // The neighbouring record keeps its value, which shows that the update was confined to the row
    // id it was given.
    EXPECT_DOUBLE_EQ(mTable->value("Area", 1), 20.5);
}

TEST_P(DUZizizDataSetBackends, ReportsRowReadsOfMissingColumns)
{
    // Where the missing column is noticed depends on the back end: the two table databases refuse
    // to prepare, while a VTK data set prepares and fails at the fetch. Callers therefore have to
    // check both results.
    const bool prepared = mDs.prepareRowGet({"nothing"});
    QVariantList values = {QVariant(0.0)};
    switch (GetParam())
    {
    case Backend::Vtk:
        ASSERT_TRUE(prepared);
        EXPECT_FALSE(mDs.getRowValues(values, 0));
        EXPECT_TRUE(mLog.has(itk::NMLogEvent::NM_LOG_ERROR, "Failed fetching row value for column 'nothing'!"));
        break;
    case Backend::Sqlite:
        EXPECT_FALSE(prepared);
        break;
    case Backend::QtSql:
        EXPECT_FALSE(prepared);
        ASSERT_EQ(mLog.collector.mMsgs.size(), 1u);
        // With rfind() and position 0 this compares the beginning of the message. The text after
        // "ERROR: " comes from the database driver and is left out of the comparison.
        EXPECT_EQ(mLog.collector.mMsgs[0].rfind("Failed preparing 'get row' query: SELECT `nothing` from "
                                                "`features` WHERE `rowidx` == ?\nERROR: ",
                                                0),
                  0u)
            << mLog.collector.mMsgs[0];
        break;
    }
}

TEST_P(DUZizizDataSetBackends, RollsBackOnlyOnTheSqlModel)
{
    // A true result does not promise that changes can be undone. With SQLite the transaction
    // begins, yet the value below stays 99 after rollBack(); with the Qt SQL model it returns to
    // 20.5.
    EXPECT_EQ(mDs.beginTransaction(), GetParam() != Backend::Vtk);
    mDs.setDblValue("Area", 1, 99);
    mDs.rollBack();
    mDs.endTransaction();
    EXPECT_DOUBLE_EQ(mTable->value("Area", 1), isSql() ? 20.5 : 99);
    // the model is bound to its table again
    EXPECT_EQ(mDs.getNumRecs(), 3);
    EXPECT_TRUE(mDs.hasColumn("Area"));
}

TEST_P(DUZizizDataSetBackends, ExportsTheWholeTable)
{
    vtkSmartPointer<vtkTable> t = mDs.getDataSetAsVtkTable();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetNumberOfRows(), 3);
    EXPECT_DOUBLE_EQ(t->GetValueByName(1, "Area").ToDouble(), 20.5);
    EXPECT_EQ(t->GetValueByName(1, "lu").ToString(), "forest");
    EXPECT_EQ(t->GetValueByName(2, "flag").ToInt(), 2);
    if (GetParam() == Backend::Vtk)
    {
        // the cell arrays themselves
        EXPECT_EQ(t->GetColumnByName("Area"), mTable->mVtk->GetCellData()->GetAbstractArray("Area"));
    }
}

/*! A fault of the key column of a table database, made with \a update on a copy of the table
 *  without its key constraint ("%1" names it), and what the facade says of it. */
struct KeyCase
{
    // Also forms the table name, as in keys_twice. It has to be unique among the cases and,
    // because the statements use it unquoted, a plain SQL identifier.
    const char* name;
    const char* update;
    // Empty when the keys number the records properly, which is also what keyProblem() returns
    // then.
    const char* problem;
};

TEST_P(DUZizizDataSetBackends, NamesWhatKeepsTheKeysFromNumberingTheRecords)
{
    // The keys start as 0, 1, 2. "twice" turns them into 0, 1, 1, "empty" into 0, 1, NULL and
    // "fromOne" into 1, 2, 3, where 3 lies past the highest key that three records may have.
    const KeyCase cases[] = {
        {"numbered", "", ""},
        {"twice", "UPDATE %1 SET rowidx = 1 WHERE rowidx = 2;", "the key column 'rowidx' holds 1 in more than one record!"},
        {"empty", "UPDATE %1 SET rowidx = NULL WHERE rowidx = 2;", "the key column 'rowidx' holds no value (NULL) in a record!"},
        {"fromOne", "UPDATE %1 SET rowidx = rowidx + 1;",
         "the key column 'rowidx' holds 3: the 3 records need the keys 0 to 2, once each!"},
    };
    for (const KeyCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString base = QStringLiteral("keys_") + QLatin1String(c.name);
        // CREATE TABLE AS SELECT copies columns and values but no constraints, which is what
        // allows the updates to store a duplicate or a NULL. The rename comes first to free the
        // name for the copy.
        const QString keyless =
            QStringLiteral("ALTER TABLE %1 RENAME TO t; CREATE TABLE %1 AS SELECT * FROM t; DROP TABLE t; ").arg(base);
        // The name is put in with replace() and not arg(), because the update of the "numbered"
        // case is empty and arg() warns when it finds no placeholder.
        BoundTable t(GetParam(), mDir, kFeatures, base.toStdString(),
                     (keyless + QString::fromLatin1(c.update).replace(QLatin1String("%1"), base)).toStdString());
        DS ds;
        t.bind(ds);
        // a VTK data set numbers its records by their places
        EXPECT_EQ(ds.keyProblem().toStdString(), GetParam() == Backend::Vtk ? "" : c.problem);
    }
}

// The back end's name becomes the suffix of the test name; GoogleTest accepts letters, digits and
// underscores there and wants the names to be unique.
INSTANTIATE_TEST_SUITE_P(AllBackEnds, DUZizizDataSetBackends,
                         ::testing::Values(Backend::Vtk, Backend::Sqlite, Backend::QtSql),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nmopt::backendName(info.param); });

// The answers 0.0 and "" could also be stored values, so a caller learns that no table is bound
// from getDataSetType() and not from a value it has read.
TEST(DUZizizDataSet, AnswersFailureValuesWithoutATable)
{
    DS ds;
    EXPECT_EQ(ds.getDataSetType(), DS::NM_ROVEZ_DS_NONE);
    EXPECT_EQ(ds.getNumRecs(), 0);
    EXPECT_FALSE(ds.hasColumn("x"));
    EXPECT_EQ(ds.getColumnIndex("x"), -1);
    EXPECT_EQ(ds.getColumnType("x"), DS::NM_ROVEZ_DATATYPE_STRING);
    EXPECT_EQ(ds.getStrValue("x", 0), "");
    EXPECT_EQ(ds.getDblValue("x", 0), 0.0);
    EXPECT_EQ(ds.getNMPrimaryKey(), "");
    EXPECT_FALSE(ds.getQSqlTableValue("x", 0).isValid());
    EXPECT_FALSE(ds.prepareRowGet({"x"}));
    EXPECT_FALSE(ds.beginTransaction());
    EXPECT_EQ(ds.getDataSetAsVtkTable(), nullptr);
}

TEST(DUZizizDataSet, InMemoryTablesHaveValuesButNoTransactionsRowsOrExport)
{
    otb::RAMTable::Pointer ram = otb::RAMTable::New();
    ASSERT_TRUE(ram->AddColumn("Area", otb::AttributeTable::ATTYPE_DOUBLE));
    ASSERT_TRUE(ram->AddRows(2));
    // Record 0 is left without a value; the test reads record 1 alone.
    ram->SetValue("Area", 1, 4.5);
    DS ds;
    // The RAMTable is passed as a pointer to its base class. Both smart pointers count references
    // on the same object, so the facade sees the value set above.
    ds.setDataSet(otb::AttributeTable::Pointer(ram.GetPointer()));
    EXPECT_EQ(ds.getDataSetType(), DS::NM_ROVEZ_DS_OTBTAB);
    EXPECT_EQ(ds.getNumRecs(), 2);
    EXPECT_DOUBLE_EQ(ds.getDblValue("Area", 1), 4.5);
    EXPECT_FALSE(ds.beginTransaction());
    EXPECT_FALSE(ds.prepareRowGet({"Area"}));
    EXPECT_FALSE(ds.prepareRowUpdate({"Area"}, false));
    EXPECT_EQ(ds.getDataSetAsVtkTable(), nullptr);

    // A null pointer is a valid argument and detaches the facade, which then reports the same type
    // as a new one.
    ds.setDataSet(otb::AttributeTable::Pointer());
    EXPECT_EQ(ds.getDataSetType(), DS::NM_ROVEZ_DS_NONE);
    EXPECT_TRUE(ds.getOtbAttributeTable().IsNull());
}

TEST(DUZizizDataSet, ReadsHoleFlagsOfVectorLayersWhateverTheirIntegerType)
{
    vtkSmartPointer<vtkPolyData> pd = nmopt::makeVtk({{"Area", 'd', {"1", "2"}}});
    vtkSmartPointer<vtkUnsignedCharArray> hole = vtkSmartPointer<vtkUnsignedCharArray>::New();
    hole->SetName("nm_hole");
    // One flag per cell is needed, and the table has two records.
    hole->InsertNextValue(0);
    hole->InsertNextValue(1);
    pd->GetCellData()->AddArray(hole);
    DS ds;
    ds.setDataSet(pd.GetPointer());
    ASSERT_TRUE(ds.prepareRowGet({"nm_hole"}));
    // The entry starts at -1, a value no flag has, so the 1 found below must come from the fetch.
    QVariantList v = {QVariant(-1)};
    ASSERT_TRUE(ds.getRowValues(v, 1));
    EXPECT_EQ(v[0].toInt(), 1);
    EXPECT_EQ(ds.getIntValue("nm_hole", 1), 1);
}

// A fixture of its own keeps these tests out of the parameterised suite: they use the Qt SQL back
// end throughout and run once.
class DUZizizDataSetSql : public nmtest::TempDirTest
{
};

TEST_F(DUZizizDataSetSql, TypesColumnsFromTheCreationStatement)
{
    BoundTable t(Backend::QtSql, mDir, {{"b", 'd', {"1"}}}, "typed");
    QSqlQuery(t.mModel->database()).exec("ALTER TABLE typed ADD COLUMN c NUMERIC");
    // A doubled quote inside a quoted SQL identifier stands for a single one, so the column is
    // named we"ird. Both columns are added before the facade is bound.
    QSqlQuery(t.mModel->database()).exec("ALTER TABLE typed ADD COLUMN \"we\"\"ird\" INT");
    DS ds;
    t.bind(ds);
    EXPECT_EQ(ds.getNMPrimaryKey(), "rowidx");
    EXPECT_EQ(ds.getColumnType("rowidx"), DS::NM_ROVEZ_DATATYPE_INT);
    EXPECT_EQ(ds.getColumnType("b"), DS::NM_ROVEZ_DATATYPE_DOUBLE);
    // NUMERIC is taken neither as a real nor as an integer type and falls back to string.
    EXPECT_EQ(ds.getColumnType("c"), DS::NM_ROVEZ_DATATYPE_STRING);
    EXPECT_EQ(ds.getColumnType("we\"ird"), DS::NM_ROVEZ_DATATYPE_INT);
    EXPECT_EQ(ds.getColumnType("absent"), DS::NM_ROVEZ_DATATYPE_INT);

    // names are quoted, values bound: neither can change what a statement does
    ds.addColumn("x` REAL, y", DS::NM_ROVEZ_DATATYPE_DOUBLE);
    // Placed between backticks without escaping, this name would close the identifier after x and
    // go on as a second column definition. It stays one column, which the table finds again under
    // the full name.
    ds.setDblValue("x` REAL, y", 0, 2.5);
    EXPECT_DOUBLE_EQ(t.value("x` REAL, y", 0), 2.5);

    // The cast chooses the overload; a bare nullptr would fit more than one version of
    // setDataSet().
    ds.setDataSet(static_cast<QSqlTableModel*>(nullptr));
    EXPECT_EQ(ds.getDataSetType(), DS::NM_ROVEZ_DS_NONE);
    EXPECT_EQ(ds.getNMPrimaryKey(), "");
    EXPECT_FALSE(ds.beginTransaction());
}

TEST_F(DUZizizDataSetSql, LogsFailedStatementsThroughItsProcessObjectAfterAReset)
{
    BoundTable t(Backend::QtSql, mDir, {{"b", 'd', {"1"}}}, "logged");
    nmopt::Log log;
    DS ds;
    ds.setProcObj(log.proc);
    t.bind(ds);
    // The value is shortened to six significant digits in the message as well, hence 1234.57.
    ds.setDblValue("absent", 0, 1234.56789);
    EXPECT_TRUE(log.has(itk::NMLogEvent::NM_LOG_ERROR, "Failed to set value='1234.57' for column 'absent' in row=0!"));
    // The table already has a column b, so the database refuses the statement.
    ds.addColumn("b", DS::NM_ROVEZ_DATATYPE_DOUBLE);
    EXPECT_TRUE(log.has(itk::NMLogEvent::NM_LOG_ERROR, "Failed adding column 'b'!"));

    // reset() lets go of the table but keeps the process object: the error expected at the end is
    // logged without another call of setProcObj().
    ds.reset();
    EXPECT_EQ(ds.getDataSetType(), DS::NM_ROVEZ_DS_NONE);
    t.bind(ds);
    // The model stays bound while the name now points to a table that does not exist. The count is
    // then 0, as for an empty table, and the log is what tells the two apart.
    ds.setTableName("gone");
    log.clear();
    EXPECT_EQ(ds.getNumRecs(), 0);
    EXPECT_TRUE(log.has(itk::NMLogEvent::NM_LOG_ERROR, "Failed retrieving the number of records in 'gone'!"));
}

} // namespace
