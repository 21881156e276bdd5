#ifndef NMATTRTABLETESTSUPPORT_H
#define NMATTRTABLETESTSUPPORT_H

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include "NMLogger.h"
#include "NMModelTesterRun.h"
#include "nmTableTestSupport.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

namespace nmattrtest
{

using otb::AttributeTable;

/*! One row of the tables the tests start from. */
struct Row
{
    long long count;
    double share;
    const char* name;
};

/*! Eight rows of land parcels: 64-bit counts, shares with two NaN, and names whose locale-aware
 *  order differs from their byte order (capitals, an accented letter). */
inline const std::vector<Row>& parcels()
{
    static const double nan = std::numeric_limits<double>::quiet_NaN();
    static const std::vector<Row> rows = {
        {5000000000LL, 0.5, "oak"},  {-3, 2.25, "Birch"}, {42, nan, "ash"},           {7, -1.0, "\xc3\x89lm"},
        {0, 10.0, "beech"},          {-9000000000LL, nan, "alder"}, {13, 3.5, "Yew"}, {100, 0.0, "maple"}};
    return rows;
}

/*! The columns of every fixture table, in this order: id (the row number), count, share, name. */
enum Column
{
    ID = 0,
    COUNT,
    SHARE,
    NAME
};

template <class TTable>
struct TableMaker;

template <>
struct TableMaker<otb::RAMTable>
{
    static constexpr bool canRename = true;

    static AttributeTable::Pointer make(const std::string&, const std::vector<Row>& rows)
    {
        otb::RAMTable::Pointer t = otb::RAMTable::New();
        t->AddColumn("id", AttributeTable::ATTYPE_INT);
        t->AddColumn("count", AttributeTable::ATTYPE_INT);
        t->AddColumn("share", AttributeTable::ATTYPE_DOUBLE);
        t->AddColumn("name", AttributeTable::ATTYPE_STRING);
        t->AddRows(static_cast<long long>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            const long long row = static_cast<long long>(r);
            t->SetValue(ID, row, row);
            t->SetValue(COUNT, row, rows[r].count);
            t->SetValue(SHARE, row, rows[r].share);
            t->SetValue(NAME, row, std::string(rows[r].name));
        }
        return t.GetPointer();
    }
};

template <>
struct TableMaker<otb::SQLiteTable>
{
    // the SQLite table keeps its column names
    static constexpr bool canRename = false;

    static AttributeTable::Pointer make(const std::string& dir, const std::vector<Row>& rows)
    {
        // every table in a database file of its own
        static int made = 0;
        otb::SQLiteTable::Pointer t = otb::SQLiteTable::New();
        t->SetRowIDColName("id");
        EXPECT_EQ(t->CreateTable(dir + "/parcels" + std::to_string(++made) + ".ovd", ""),
                  otb::SQLiteTable::ATCREATE_CREATED);
        EXPECT_TRUE(t->AddColumn("count", AttributeTable::ATTYPE_INT));
        EXPECT_TRUE(t->AddColumn("share", AttributeTable::ATTYPE_DOUBLE));
        EXPECT_TRUE(t->AddColumn("name", AttributeTable::ATTYPE_STRING));
        EXPECT_TRUE(t->BeginTransaction());
        EXPECT_TRUE(t->PrepareBulkSet({"id", "count", "share", "name"}, true));
        for (std::size_t r = 0; r < rows.size(); ++r)
        {
            std::vector<AttributeTable::ColumnValue> v = {nmtest::intValue(static_cast<long long>(r)),
                                                          nmtest::intValue(rows[r].count),
                                                          nmtest::dblValue(rows[r].share),
                                                          nmtest::strValue(rows[r].name)};
            EXPECT_TRUE(t->DoBulkSet(v, -1));
        }
        EXPECT_TRUE(t->EndTransaction());
        return t.GetPointer();
    }
};

using TableTypes = ::testing::Types<otb::RAMTable, otb::SQLiteTable>;

/*! A fresh folder and the parcels table in the table type under test. */
template <class TTable>
class NMParcelTableTest : public nmtest::TempDirTest
{
protected:
    void SetUp() override
    {
        nmtest::TempDirTest::SetUp();
        remakeTable();
    }

    void remakeTable()
    {
        mTable = TableMaker<TTable>::make(mDir, parcels());
        ASSERT_EQ(mTable->GetNumRows(), 8);
        ASSERT_EQ(mTable->GetNumCols(), 4);
    }

    AttributeTable::Pointer mTable;
};

/*! The messages that the logger among \a owner's children sends while this object lives. */
class NMLogCollector
{
public:
    explicit NMLogCollector(QObject* owner)
    {
        NMLogger* logger = owner->findChild<NMLogger*>();
        EXPECT_NE(logger, nullptr);
        if (logger != nullptr)
        {
            mConnection = QObject::connect(logger, &NMLogger::sendLogMsg, [this](const QString& m) { mMsgs << m; });
        }
    }
    ~NMLogCollector() { QObject::disconnect(mConnection); }

    QStringList mMsgs;

private:
    QMetaObject::Connection mConnection;
};

} // namespace nmattrtest

#endif
