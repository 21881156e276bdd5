/*
 * Checks what the SQL table model reports beyond Qt's own: the column that identifies the rows,
 * and the text, icon and alignment of cells by the type of the value delivered. openModel() builds
 * a small database for a test and returns a selected model on a read-only connection to it. Two
 * parameterised suites run tables of cases through it, while single tests cover a model without a
 * table, invalid indexes and rows that arrive in batches.
 */
#include <memory>

#include <QIcon>
#include <QSqlError>
#include <QSqlRecord>

#include <gtest/gtest.h>

#include "NMModelTesterRun.h"
#include "NMSqlTableModel.h"
#include "NMSqlTestSupport.h"

using nmsqltest::kReadOnly;
using nmsqltest::makeDatabase;
using nmsqltest::NMSqlConnectionTest;

namespace
{

/** Models made as the main window makes them: on a read-only table connection, the table name
 *  escaped by the driver, then selected. */
class NMSqlTableModelTest : public NMSqlConnectionTest
{
protected:
    std::unique_ptr<NMSqlTableModel> openModel(const std::string& sql, const QString& table)
    {
        const QString file = path(QStringLiteral("model%1.ovd").arg(mNames.size()));
        // The checks in this helper are EXPECT and not ASSERT, because a fatal googletest
        // assertion needs a function that returns void.
        EXPECT_TRUE(makeDatabase(file, sql));
        QSqlDatabase db = connect(file, kReadOnly);
        EXPECT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        auto model = std::make_unique<NMSqlTableModel>(nullptr, db);
        model->setDatabaseName(file);
        model->setTable(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
        EXPECT_TRUE(model->select()) << model->lastError().text().toStdString();
        return model;
    }

    // Gives -1 for a name the table does not have. That makes an invalid index, which the cell
    // test stops at.
    int column(const NMSqlTableModel& model, const char* name) { return model.record().indexOf(name); }
};

struct KeyCase
{
    const char* label;
    const char* sql;
    // The expected column. Without a key it is the first column of the table. For PRIMARY KEY (a,
    // b) on the columns x, b, a it is b, so the order of the table counts and not the order in the
    // key.
    const char* key;
};

// googletest finds this overload by argument lookup and prints the label for a failed case instead
// of the bytes of the struct.
void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMSqlTableModelKey : public NMSqlTableModelTest, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(NMSqlTableModelKey, NamesTheColumnThatIdentifiesTheRows)
{
    const auto model = openModel(GetParam().sql, "t");
    EXPECT_EQ(model->getNMPrimaryKey(), GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, NMSqlTableModelKey,
    ::testing::Values(KeyCase{"key on the second column", "CREATE TABLE t (name TEXT, id INTEGER PRIMARY KEY, v REAL);", "id"},
                      KeyCase{"no key", "CREATE TABLE t (name TEXT, v INT);", "name"},
                      KeyCase{"two-column key", "CREATE TABLE t (x TEXT, b INT, a TEXT, PRIMARY KEY (a, b));", "b"},
                      KeyCase{"int key", "CREATE TABLE t (v TEXT, code INT PRIMARY KEY);", "code"}));

TEST(NMSqlTableModelNoTable, HasNoKeyAndAnEmptyDatabaseName)
{
    NMSqlTableModel model(nullptr, QSqlDatabase());
    // A default-constructed connection has no driver, so both getters have to cope without a
    // database. The name must come back as an empty string that is not null.
    EXPECT_TRUE(model.getNMPrimaryKey().isEmpty());
    EXPECT_TRUE(model.getDatabaseName().isEmpty());
    EXPECT_FALSE(model.getDatabaseName().isNull());
}

struct CellCase
{
    int row;
    const char* column;
    // The expected value together with its type: a NULL cell is a null variant of type string,
    // even in the REAL and the BLOB column.
    QVariant display;
    bool icon;
    unsigned alignment;
};

void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << "row " << c.row << " column " << c.column;
}

class NMSqlTableModelCells : public NMSqlTableModelTest, public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(NMSqlTableModelCells, ShowAlignAndDecorateByTheDeliveredType)
{
    const CellCase& c = GetParam();
    // Both blob columns are filled in the first record and NULL in the second, so the column name
    // and the value can be told apart as causes: geometry keeps its bytes and gets an icon, other
    // shows the word BLOB, and a NULL geometry gets no icon.
    const auto model = openModel("CREATE TABLE cells (id INTEGER PRIMARY KEY, r REAL, s TEXT, geometry BLOB, other BLOB, n TEXT);"
                                 "INSERT INTO cells VALUES (1, 2.5, 'txt', x'0102', x'0304', NULL);"
                                 "INSERT INTO cells VALUES (2, NULL, NULL, NULL, NULL, 'x');",
                                 "cells");
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex index = model->index(c.row, column(*model, c.column));
    ASSERT_TRUE(index.isValid()) << c.column;

    const QVariant display = model->data(index, Qt::DisplayRole);
    // The types are compared on their own because comparing two variants may convert one of them:
    // a number and its text could pass as equal.
    EXPECT_EQ(display.userType(), c.display.userType()) << display.typeName();
    EXPECT_EQ(display, c.display);
    EXPECT_EQ(display.isNull(), c.display.isNull());

    const QVariant decoration = model->data(index, Qt::DecorationRole);
    if (c.icon)
    {
        ASSERT_EQ(decoration.userType(), QMetaType::QIcon);
        const QIcon icon = decoration.value<QIcon>();
        EXPECT_FALSE(icon.isNull());
        EXPECT_FALSE(icon.availableSizes().isEmpty());
    }
    else
    {
        EXPECT_FALSE(decoration.isValid());
    }

    const QVariant alignment = model->data(index, Qt::TextAlignmentRole);
    EXPECT_EQ(alignment.userType(), QMetaType::UInt);
    EXPECT_EQ(alignment.toUInt(), c.alignment);

    // other roles are the table model's
    EXPECT_EQ(model->data(index, Qt::EditRole), model->QSqlTableModel::data(index, Qt::EditRole));
}

// right and left, both vertically centred, as the table views read them
const unsigned kRight = 130;
// Qt::AlignVCenter is 128; with AlignLeft (1) it makes 129, with AlignRight (2) 130. A NULL in the
// REAL column arrives as a string and is therefore aligned to the left.
const unsigned kLeft = 129;

INSTANTIATE_TEST_SUITE_P(
    Cells, NMSqlTableModelCells,
    ::testing::Values(CellCase{0, "id", QVariant(qlonglong(1)), false, kRight},
                      CellCase{0, "r", QVariant(2.5), false, kRight},
                      CellCase{0, "s", QVariant(QStringLiteral("txt")), false, kLeft},
                      CellCase{0, "geometry", QVariant(QByteArray("\x01\x02")), true, kLeft},
                      CellCase{0, "other", QVariant(QStringLiteral("BLOB")), false, kLeft},
                      CellCase{0, "n", QVariant(QVariant::String), false, kLeft},
                      CellCase{1, "r", QVariant(QVariant::String), false, kLeft},
                      CellCase{1, "geometry", QVariant(QVariant::String), false, kLeft}));

TEST_F(NMSqlTableModelTest, InvalidIndexGetsTheTableModelsAnswer)
{
    const auto model = openModel("CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('a');", "t");
    for (const int role : {Qt::DisplayRole, Qt::DecorationRole, Qt::TextAlignmentRole})
    {
        EXPECT_EQ(model->data(QModelIndex(), role), model->QSqlTableModel::data(QModelIndex(), role));
    }
}

TEST_F(NMSqlTableModelTest, ModelTesterFindsNoFaultWhileRowsAreFetched)
{
    const auto model =
        openModel("CREATE TABLE big (id INTEGER PRIMARY KEY, v REAL, s TEXT, geometry BLOB);"
                  "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000) "
                  "INSERT INTO big SELECT x, x * 0.5, 'row ' || x, CASE WHEN x % 2 THEN x'00' END FROM c;",
                  "big");
    {
        NMModelTesterRun tester(model.get());
        // Selecting again with the tester attached lets it watch the reset as well as the rows
        // inserted by each fetchMore().
        ASSERT_TRUE(model->select());
        // Qt's SQLite driver does not report the size of a result, so the model starts with a
        // first batch. With all 1000 rows present at once the loop below would test nothing.
        EXPECT_LT(model->rowCount(), 1000);
        while (model->canFetchMore())
        {
            model->fetchMore();
        }
        EXPECT_EQ(model->rowCount(), 1000);
        // Row 999 counts from zero, so it holds x = 1000, the last record inserted.
        EXPECT_EQ(model->data(model->index(999, 2)).toString(), "row 1000");
    }
    EXPECT_TRUE(NMModelTesterRun::faults().isEmpty()) << NMModelTesterRun::faults().join('\n').toStdString();
}

} // namespace
