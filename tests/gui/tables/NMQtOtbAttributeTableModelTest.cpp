// The item model over the system's table type, on a table in memory and on one in SQLite:
// what the memory table window, the sort proxy and the calculator read and change through it.
#include <climits>
#include <memory>

#include <QColor>
#include <QDate>
#include <QSignalSpy>

#include "NMAttrTableTestSupport.h"
#include "NMQtOtbAttributeTableModel.h"

using nmattrtest::COUNT;
using nmattrtest::ID;
using nmattrtest::NAME;
using nmattrtest::NMLogCollector;
using nmattrtest::NMParcelTableTest;
using nmattrtest::SHARE;
using nmattrtest::TableMaker;
using otb::AttributeTable;

namespace
{

// Runs the model over the table class TTable. The base is a template on that class, so its members
// are dependent names and have to be reached through this->; a plain mTable would not compile.
template <class TTable>
class NMAttrModelTest : public NMParcelTableTest<TTable>
{
protected:
    void SetUp() override
    {
        NMParcelTableTest<TTable>::SetUp();
        mModel = std::make_unique<NMQtOtbAttributeTableModel>(this->mTable);
    }

    /*! A new table and model for the next case of a table of cases. */
    void restart()
    {
        // The model goes before its table is replaced, so no model is left on the old one.
        // Whatever is bound to the old model, such as an index from cell() or a signal spy, ends
        // with it; the loops below therefore make theirs after restart().
        mModel.reset();
        this->remakeTable();
        mModel = std::make_unique<NMQtOtbAttributeTableModel>(this->mTable);
    }

    QModelIndex cell(int row, int column) const { return mModel->index(row, column); }
    QString columnName(int column) const { return mModel->headerData(column, Qt::Horizontal).toString(); }

    std::unique_ptr<NMQtOtbAttributeTableModel> mModel;
};

// Each TYPED_TEST is compiled and run once for every class in TableTypes, with TypeParam naming
// the class. An expectation must hold for all of them or branch on the class, as the renaming test
// does.
TYPED_TEST_SUITE(NMAttrModelTest, nmattrtest::TableTypes);

// One cell per column with what data() must give for it. The alignment is the number of the Qt
// flags: 0x82 is AlignRight (0x02) with AlignVCenter (0x80), 0x81 is AlignLeft (0x01) with
// AlignVCenter.
struct CellCase
{
    int column;
    QVariant::Type type;
    unsigned alignment;
    int row;
    QVariant value;
};

TYPED_TEST(NMAttrModelTest, CellsCarryTheirColumnTypeAlignmentAndBlackText)
{
    NMQtOtbAttributeTableModel& m = *this->mModel;
    ASSERT_EQ(m.rowCount(), 8);
    ASSERT_EQ(m.columnCount(), 4);

    // -9000000000 does not fit into 32 bits, so a model that read integers as int would show
    // another number. The bytes c3 89 are one UTF-8 letter; read as Latin-1 the name would have
    // four characters instead of three.
    const CellCase cases[] = {
        {ID, QVariant::LongLong, 0x82, 6, QVariant(qlonglong(6))},
        {COUNT, QVariant::LongLong, 0x82, 5, QVariant(qlonglong(-9000000000LL))},
        {SHARE, QVariant::Double, 0x82, 1, QVariant(2.25)},
        {NAME, QVariant::String, 0x81, 3, QVariant(QString::fromUtf8("\xc3\x89lm"))},
    };
    for (const CellCase& c : cases)
    {
        SCOPED_TRACE(c.column);
        const QModelIndex idx = this->cell(c.row, c.column);
        for (int role : {Qt::DisplayRole, Qt::EditRole})
        {
            // The type is checked on its own because QVariant compares numbers across types:
            // QVariant(6) equals QVariant(qlonglong(6)), so comparing values alone would accept
            // the wrong type.
            EXPECT_EQ(m.data(idx, role).type(), c.type);
            EXPECT_EQ(m.data(idx, role), c.value);
        }
        EXPECT_EQ(m.data(idx, Qt::TextAlignmentRole).type(), QVariant::UInt);
        EXPECT_EQ(m.data(idx, Qt::TextAlignmentRole).toUInt(), c.alignment);
        EXPECT_EQ(m.data(idx, Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0, 255));
        EXPECT_FALSE(m.data(idx, Qt::ToolTipRole).isValid());
        EXPECT_EQ(m.flags(idx), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    }
    EXPECT_EQ(m.flags(QModelIndex()), Qt::NoItemFlags);
    EXPECT_FALSE(m.data(QModelIndex()).isValid());
    // a flat table: no cell has rows or columns below it
    EXPECT_EQ(m.rowCount(this->cell(0, 0)), 0);
    EXPECT_EQ(m.columnCount(this->cell(0, 0)), 0);
}

// A model constructed with a table starts without a key column. A call that names no existing
// column leaves the key as it was, so the labels stay at the nodata text.
TYPED_TEST(NMAttrModelTest, HeadersNameColumnsAndLabelRowsByTheKeyColumn)
{
    NMQtOtbAttributeTableModel& m = *this->mModel;
    EXPECT_EQ(this->columnName(SHARE), "share");
    // Section 4 is one past the last column. columnName() makes a string of the answer, so an
    // invalid QVariant and an empty name look the same here.
    EXPECT_EQ(this->columnName(4), "");
    EXPECT_FALSE(m.headerData(SHARE, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // no key column yet: every row shows the table's text nodata value
    for (int r = 0; r < 8; ++r)
    {
        EXPECT_EQ(m.headerData(r, Qt::Vertical).toString(), "NULL");
    }

    m.setKeyColumn(QStringLiteral("Name"));   // names compare with their letter case
    m.setKeyColumn(4);
    m.setKeyColumn(-1);
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), "NULL");

    m.setKeyColumn(QStringLiteral("name"));
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), "oak");
    EXPECT_EQ(m.headerData(3, Qt::Vertical).toString(), QString::fromUtf8("\xc3\x89lm"));
    // The key can be set by position as well as by name. 5000000000 is above the 32-bit range, so
    // the label must come from the full 64-bit number.
    m.setKeyColumn(COUNT);
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toString(), "5000000000");
    EXPECT_FALSE(m.headerData(0, Qt::Vertical, Qt::ToolTipRole).isValid());
}

// Both ways to have no table, the default constructor and a null pointer, must give an empty model
// that answers with invalid values or false instead of reaching into a table.
TEST(NMAttrModelWithoutTable, HasNothingAndRefusesEveryChange)
{
    NMQtOtbAttributeTableModel m;
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.columnCount(), 0);
    EXPECT_FALSE(m.index(0, 0).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Horizontal).isValid());
    EXPECT_FALSE(m.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(m.setHeaderData(0, Qt::Horizontal, QStringLiteral("a"), Qt::DisplayRole));
    EXPECT_FALSE(m.insertColumns(0, QVariant::Int));
    EXPECT_FALSE(m.removeColumns(0, 1));
    EXPECT_TRUE(m.getTable().IsNull());

    // a model made with a null table is the same
    NMQtOtbAttributeTableModel n(AttributeTable::Pointer(nullptr));
    EXPECT_EQ(n.rowCount(), 0);
    EXPECT_FALSE(n.insertColumns(0, QVariant::Double));
}

TEST(NMAttrModelWithoutTable, SetTableResetsAndKeepsTheFirstColumnAsKey)
{
    NMQtOtbAttributeTableModel m;
    // Watching starts before the table arrives: the single reset is what tells views that rows and
    // columns now exist.
    QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
    m.setTable(TableMaker<otb::RAMTable>::make("", nmattrtest::parcels()));
    EXPECT_EQ(resets.count(), 1);
    EXPECT_EQ(m.rowCount(), 8);
    // made without a table, the model labels rows by column 0
    EXPECT_EQ(m.headerData(7, Qt::Vertical).toString(), "7");
    EXPECT_EQ(m.data(m.index(4, NAME)).toString(), "beech");
}

struct InsertCase
{
    const char* label;
    int column;   // ignored: new columns always come last
    int code;
    AttributeTable::TableColumnType type;   // ATTYPE_UNKNOWN: refused
};

// The new name is Col_ with the new number of columns: four exist, so the fifth is Col_5 at index
// 4. The position asked for changes nothing, be it 0, 99 or -5.
TYPED_TEST(NMAttrModelTest, InsertedColumnsComeLastWithTheTypeOfTheirCode)
{
    // Three integer codes lead to the one integer type of the table. UInt is refused as a column
    // type, although setData() takes a uint as a cell value.
    const InsertCase cases[] = {
        {"Int", 0, QVariant::Int, AttributeTable::ATTYPE_INT},
        {"LongLong", 2, QVariant::LongLong, AttributeTable::ATTYPE_INT},
        {"ULongLong", 99, QVariant::ULongLong, AttributeTable::ATTYPE_INT},
        {"Double", -5, QVariant::Double, AttributeTable::ATTYPE_DOUBLE},
        {"String", 4, QVariant::String, AttributeTable::ATTYPE_STRING},
        {"Invalid", 0, QVariant::Invalid, AttributeTable::ATTYPE_UNKNOWN},
        {"Bool", 0, QVariant::Bool, AttributeTable::ATTYPE_UNKNOWN},
        {"UInt", 0, QVariant::UInt, AttributeTable::ATTYPE_UNKNOWN},
        {"Date", 0, QVariant::Date, AttributeTable::ATTYPE_UNKNOWN},
    };
    for (const InsertCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        this->restart();
        NMQtOtbAttributeTableModel& m = *this->mModel;
        QSignalSpy announced(&m, &QAbstractItemModel::columnsAboutToBeInserted);
        QSignalSpy inserted(&m, &QAbstractItemModel::columnsInserted);
        NMLogCollector log(&m);

        const bool added = m.insertColumns(c.column, c.code, QModelIndex());
        if (c.type == AttributeTable::ATTYPE_UNKNOWN)
        {
            EXPECT_FALSE(added);
            EXPECT_EQ(m.columnCount(), 4);
            // A refusal has to be known before the announcement. Once views hear that columns are
            // about to come, the model owes them the closing signal.
            EXPECT_EQ(announced.count(), 0);
            EXPECT_EQ(inserted.count(), 0);
            continue;
        }
        ASSERT_TRUE(added);
        ASSERT_EQ(m.columnCount(), 5);
        EXPECT_EQ(this->columnName(4), "Col_5");
        EXPECT_EQ(this->mTable->GetColumnType(4), c.type);
        ASSERT_EQ(announced.count(), 1);
        EXPECT_EQ(announced.at(0).at(1).toInt(), 4);
        EXPECT_EQ(announced.at(0).at(2).toInt(), 4);
        EXPECT_EQ(inserted.count(), 1);
        EXPECT_TRUE(log.mMsgs.isEmpty());
        // the earlier columns keep their place and values
        EXPECT_EQ(m.data(this->cell(2, NAME)).toString(), "ash");
    }
}

TYPED_TEST(NMAttrModelTest, TypeCodeZeroIsLoggedAsAnError)
{
    NMLogCollector log(this->mModel.get());
    EXPECT_FALSE(this->mModel->insertColumns(0, 0, QModelIndex()));
    ASSERT_EQ(log.mMsgs.size(), 1);
    EXPECT_TRUE(log.mMsgs[0].contains("ERROR")) << log.mMsgs[0].toStdString();
    EXPECT_TRUE(log.mMsgs[0].contains("NMQtOtbAttributeTableModel: Invalid column type!")) << log.mMsgs[0].toStdString();
}

TEST(NMAttrModelColumns, ANewColumnNameThatIsTakenIsRefusedUnannounced)
{
    AttributeTable::Pointer t = TableMaker<otb::RAMTable>::make("", nmattrtest::parcels());
    NMQtOtbAttributeTableModel m(t);
    // The model will choose Col_5 for a fifth column, so giving that name to an existing column
    // forces the clash. This step needs a table whose columns can be renamed, hence the one in
    // memory.
    ASSERT_TRUE(m.setHeaderData(NAME, Qt::Horizontal, QStringLiteral("Col_5"), Qt::DisplayRole));
    QSignalSpy announced(&m, &QAbstractItemModel::columnsAboutToBeInserted);
    EXPECT_FALSE(m.insertColumns(0, QVariant::Double));
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(m.columnCount(), 4);
}

TYPED_TEST(NMAttrModelTest, RemovingTakesTheOneColumnNamedByItsFirstArgument)
{
    NMQtOtbAttributeTableModel& m = *this->mModel;
    m.setKeyColumn(QStringLiteral("name"));
    QSignalSpy announced(&m, &QAbstractItemModel::columnsAboutToBeRemoved);
    QSignalSpy removed(&m, &QAbstractItemModel::columnsRemoved);

    // The count of 3 is not followed. Columns 2 to 4 would run past the end, yet exactly one
    // column, share, goes, and both bounds in the signal are 2.
    ASSERT_TRUE(m.removeColumns(2, 3, QModelIndex()));
    ASSERT_EQ(m.columnCount(), 3);
    EXPECT_EQ(this->columnName(0), "id");
    EXPECT_EQ(this->columnName(1), "count");
    EXPECT_EQ(this->columnName(2), "name");
    ASSERT_EQ(announced.count(), 1);
    EXPECT_EQ(announced.at(0).at(1).toInt(), 2);
    EXPECT_EQ(announced.at(0).at(2).toInt(), 2);
    EXPECT_EQ(removed.count(), 1);
    // the key column moved one place to the left and still labels the rows
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), "Birch");

    // Three columns are left, so positions 0 to 2 are valid and 3 is the first one refused. The
    // number of announcements must stay at 1.
    for (int column : {-1, 3})
    {
        EXPECT_FALSE(m.removeColumns(column, 1));
    }
    EXPECT_EQ(announced.count(), 1);

    // This time the key column itself goes. No other column takes over: the labels fall back to
    // the text nodata value.
    ASSERT_TRUE(m.removeColumns(2, 1));
    EXPECT_EQ(m.headerData(1, Qt::Vertical).toString(), "NULL");
}

using NMAttrModelSQLite = NMParcelTableTest<otb::SQLiteTable>;

// In SQLite column 0 is the row id and cannot be removed, while a memory table gives up its column
// 0, as the end of the model tester run shows.
TEST_F(NMAttrModelSQLite, TheRowIdColumnStaysAndIsNotAnnounced)
{
    NMQtOtbAttributeTableModel m(mTable);
    QSignalSpy announced(&m, &QAbstractItemModel::columnsAboutToBeRemoved);
    EXPECT_FALSE(m.removeColumns(ID, 1));
    EXPECT_EQ(announced.count(), 0);
    EXPECT_EQ(m.columnCount(), 4);
}

TYPED_TEST(NMAttrModelTest, RenamingAnnouncesTheOneSectionAndIsRefusedForOtherInput)
{
    NMQtOtbAttributeTableModel& m = *this->mModel;
    QSignalSpy changed(&m, &QAbstractItemModel::headerDataChanged);

    // Refused are a name that is not a string, a role other than DisplayRole, a position before
    // the first or after the last column, and an empty name.
    EXPECT_FALSE(m.setHeaderData(COUNT, Qt::Horizontal, QVariant(5), Qt::DisplayRole));
    EXPECT_FALSE(m.setHeaderData(COUNT, Qt::Horizontal, QStringLiteral("total"), Qt::EditRole));
    EXPECT_FALSE(m.setHeaderData(-1, Qt::Horizontal, QStringLiteral("total"), Qt::DisplayRole));
    EXPECT_FALSE(m.setHeaderData(4, Qt::Horizontal, QStringLiteral("total"), Qt::DisplayRole));
    EXPECT_FALSE(m.setHeaderData(COUNT, Qt::Horizontal, QString(), Qt::DisplayRole));
    EXPECT_EQ(changed.count(), 0);

    const bool renamed = m.setHeaderData(COUNT, Qt::Horizontal, QStringLiteral("total"), Qt::DisplayRole);
    if (!TableMaker<TypeParam>::canRename)
    {
        // a table that keeps its names must not be reported renamed
        EXPECT_FALSE(renamed);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(this->columnName(COUNT), "count");
        return;
    }
    ASSERT_TRUE(renamed);
    EXPECT_EQ(this->columnName(COUNT), "total");
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);
    EXPECT_EQ(changed.at(0).at(1).toInt(), COUNT);
    EXPECT_EQ(changed.at(0).at(2).toInt(), COUNT);
}

// One edit in row 2, whose untouched cells read 42 in count and ash in name. Those are the stored
// values of the refused cases.
struct EditCase
{
    const char* label;
    int column;
    QVariant value;
    bool written;
    QVariant stored;   // what the cell then reads; for refusals its unchanged value
};

TYPED_TEST(NMAttrModelTest, EditsAreWrittenByValueTypeAndConvertedByTheTable)
{
    // The values probe the limits. 4000000000 is above INT_MAX, so an unsigned value must not pass
    // through int. 2.75 becomes 2, cut off and not rounded to 3. ULLONG_MAX taken as a signed
    // number would be stored as -1, so it is refused. A bool is refused for number and text alike,
    // although QVariant could convert it to either.
    const EditCase cases[] = {
        {"int into integer", COUNT, QVariant(12), true, QVariant(qlonglong(12))},
        {"64-bit into integer", COUNT, QVariant(qlonglong(5000000001LL)), true, QVariant(qlonglong(5000000001LL))},
        {"unsigned into integer", COUNT, QVariant(uint(4000000000U)), true, QVariant(qlonglong(4000000000LL))},
        {"unsigned 64-bit into integer", COUNT, QVariant(qulonglong(9)), true, QVariant(qlonglong(9))},
        {"text into integer", COUNT, QVariant(QStringLiteral("123")), true, QVariant(qlonglong(123))},
        {"real into integer", COUNT, QVariant(2.75), true, QVariant(qlonglong(2))},
        {"int into real", SHARE, QVariant(3), true, QVariant(3.0)},
        {"text into real", SHARE, QVariant(QStringLiteral("4.5")), true, QVariant(4.5)},
        {"64-bit into text", NAME, QVariant(qlonglong(77)), true, QVariant(QStringLiteral("77"))},
        {"text into text", NAME, QVariant(QString::fromUtf8("Linde \xc3\xa4")), true,
         QVariant(QString::fromUtf8("Linde \xc3\xa4"))},
        {"date into text", NAME, QVariant(QDate(2024, 1, 2)), true, QVariant(QStringLiteral("2024-01-02"))},
        {"boolean", COUNT, QVariant(true), false, QVariant(qlonglong(42))},
        {"boolean into text", NAME, QVariant(false), false, QVariant(QStringLiteral("ash"))},
        {"unsigned 64-bit beyond the signed range", COUNT, QVariant(qulonglong(ULLONG_MAX)), false,
         QVariant(qlonglong(42))},
        {"list", NAME, QVariant(QStringList{QStringLiteral("a")}), false, QVariant(QStringLiteral("ash"))},
    };
    for (const EditCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        this->restart();
        NMQtOtbAttributeTableModel& m = *this->mModel;
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        const QModelIndex idx = this->cell(2, c.column);
        EXPECT_EQ(m.setData(idx, c.value, Qt::EditRole), c.written);
        EXPECT_EQ(m.data(idx), c.stored);
        // This asserts because at(0) below needs the entry. A written edit names its own cell as
        // both corners; a refused one must emit nothing.
        ASSERT_EQ(changed.count(), c.written ? 1 : 0);
        if (c.written)
        {
            EXPECT_EQ(changed.at(0).at(0).toModelIndex(), idx);
            EXPECT_EQ(changed.at(0).at(1).toModelIndex(), idx);
        }
        // the neighbouring rows are untouched
        EXPECT_EQ(m.data(this->cell(1, NAME)).toString(), "Birch");
        EXPECT_EQ(m.data(this->cell(3, COUNT)).toLongLong(), 7);
    }
}

TYPED_TEST(NMAttrModelTest, AnEditorHandsBackWhatDataGaveIt)
{
    NMQtOtbAttributeTableModel& m = *this->mModel;
    // data() gives LongLong, Double and String for these columns, and setData() must take those
    // types back without loss. Row 0 is copied over row 7.
    for (int column : {COUNT, SHARE, NAME})
    {
        const QModelIndex from = this->cell(0, column);
        const QModelIndex to = this->cell(7, column);
        EXPECT_TRUE(m.setData(to, m.data(from, Qt::EditRole), Qt::EditRole)) << column;
        EXPECT_EQ(m.data(to), m.data(from)) << column;
    }
    // DisplayRole writes just as EditRole does. The refused calls carry 9.5, so the final 8.5
    // shows that neither of them wrote.
    EXPECT_TRUE(m.setData(this->cell(1, SHARE), 8.5, Qt::DisplayRole));
    EXPECT_FALSE(m.setData(this->cell(1, SHARE), 9.5, Qt::ToolTipRole));
    EXPECT_FALSE(m.setData(QModelIndex(), 9.5, Qt::EditRole));
    EXPECT_EQ(m.data(this->cell(1, SHARE)).toDouble(), 8.5);
}

TYPED_TEST(NMAttrModelTest, ModelTesterFindsNoFaultWhileColumnsAndCellsChange)
{
    NMQtOtbAttributeTableModel& m = *this->mModel;
    {
        NMModelTesterRun tester(&m);
        ASSERT_TRUE(m.insertColumns(0, QVariant::Double));
        EXPECT_FALSE(m.insertColumns(0, QVariant::Invalid));
        ASSERT_TRUE(m.insertColumns(3, QVariant::String));
        // Two new columns make six, so 5 is the last. The result is not asserted because not every
        // table class can rename; the tester has to be content either way.
        m.setHeaderData(5, Qt::Horizontal, QStringLiteral("remark"), Qt::DisplayRole);
        ASSERT_TRUE(m.setData(this->cell(0, 5), QStringLiteral("checked")));
        ASSERT_TRUE(m.removeColumns(1, 1));
        EXPECT_FALSE(m.removeColumns(9, 1));
        m.setKeyColumn(QStringLiteral("name"));
        m.setTable(TableMaker<otb::RAMTable>::make("", nmattrtest::parcels()));
        ASSERT_TRUE(m.removeColumns(0, 1));
    }
    EXPECT_TRUE(NMModelTesterRun::faults().isEmpty()) << NMModelTesterRun::faults().join('\n').toStdString();
}

TEST_F(NMAttrModelSQLite, AReadOnlyTableRefusesColumnChangesAndViewsStayInStep)
{
    // The file name is kept and the fixture's table let go first, so that the file is opened anew
    // by a table that is read-only from the start. ATCREATE_READ confirms the mode.
    const std::string file = static_cast<otb::SQLiteTable*>(mTable.GetPointer())->GetDbFileName();
    mTable = nullptr;
    otb::SQLiteTable::Pointer t = otb::SQLiteTable::New();
    t->SetOpenReadOnly(true);
    ASSERT_EQ(t->CreateTable(file, ""), otb::SQLiteTable::ATCREATE_READ);

    NMQtOtbAttributeTableModel m(t.GetPointer());
    {
        NMModelTesterRun tester(&m);
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        // the checks pass, then the database refuses: the announcement is closed and the
        // views read the unchanged table again
        EXPECT_FALSE(m.insertColumns(0, QVariant::Double));
        EXPECT_FALSE(m.removeColumns(SHARE, 1));
        EXPECT_EQ(m.columnCount(), 4);
        // One reset for each of the two refused changes: views had already been told that a column
        // was coming or going, so they must read the model anew.
        EXPECT_EQ(resets.count(), 2);
        EXPECT_EQ(m.data(m.index(6, NAME)).toString(), "Yew");
    }
    EXPECT_TRUE(NMModelTesterRun::faults().isEmpty()) << NMModelTesterRun::faults().join('\n').toStdString();
}

} // namespace
