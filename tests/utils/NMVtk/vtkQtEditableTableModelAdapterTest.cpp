/*
 * Exercises an editable Qt item model laid over a VTK table, checking each change both through the
 * model and in the table itself. The fixture builds a four-column table and a model on top of it.
 * The tests read values, edit cells, rename headers and add or remove columns, and signal spies
 * confirm that accepted edits are announced once and refused ones not at all.
 */
#include <memory>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "vtkDoubleArray.h"
#include "vtkIntArray.h"
#include "vtkLongArray.h"
#include "vtkNew.h"
#include "vtkSmartPointer.h"
#include "vtkStringArray.h"
#include "vtkTable.h"
#include "vtkUnsignedCharArray.h"

#include "vtkQtEditableTableModelAdapter.h"

namespace
{
// Columns: 0 "id" (long), 1 "area" (double), 2 "name" (string), 3 "flag" (unsigned char); three rows.
class EditableAdapterTest : public ::testing::Test
{
protected:
    // Also called by a test to restore the data, so the old model is destroyed first, while the
    // table it was built on still exists. Row r holds id r + 1, area 0.5 * (r + 1), a name and
    // flag r; row 1, for example, is 2, 1.0, "elm", 1.
    void SetUp() override
    {
        mModel.reset();
        mTable = vtkSmartPointer<vtkTable>::New();
        vtkNew<vtkLongArray> id;
        id->SetName("id");
        vtkNew<vtkDoubleArray> area;
        area->SetName("area");
        vtkNew<vtkStringArray> name;
        name->SetName("name");
        vtkNew<vtkUnsignedCharArray> flag;
        flag->SetName("flag");
        const char* names[] = {"oak", "elm", "ash"};
        for (int r = 0; r < 3; ++r)
        {
            id->InsertNextValue(r + 1);
            area->InsertNextValue(0.5 * (r + 1));
            name->InsertNextValue(names[r]);
            flag->InsertNextValue(static_cast<unsigned char>(r));
        }
        mTable->AddColumn(id);
        mTable->AddColumn(area);
        mTable->AddColumn(name);
        mTable->AddColumn(flag);
        mModel = std::make_unique<vtkQtEditableTableModelAdapter>(mTable, nullptr);
    }

    QModelIndex at(int row, int col) const { return mModel->index(row, col); }

    // Declared before the model, so that the model is destroyed first.
    vtkSmartPointer<vtkTable> mTable;
    std::unique_ptr<vtkQtEditableTableModelAdapter> mModel;
};

TEST_F(EditableAdapterTest, ValuesShowAsNumbersOrTextAlignedByKind)
{
    EXPECT_EQ(int(mModel->flags(at(0, 0))), 35);
    EXPECT_EQ(int(mModel->flags(QModelIndex())), 0);
    EXPECT_FALSE(mModel->data(QModelIndex()).isValid());

    // Expected values are those of row 1. The unsigned char column must show as a number like the
    // long column, not as a character, and the three numeric columns share one alignment that
    // differs from the text's.
    struct Case
    {
        int col;
        QVariant::Type type;
        QVariant value;
        int align;
    };
    const Case cases[] = {
        {0, QVariant::LongLong, QVariant(qlonglong(2)), 0x82},
        {1, QVariant::Double, QVariant(1.0), 0x82},
        {2, QVariant::String, QVariant(QStringLiteral("elm")), 0x81},
        {3, QVariant::LongLong, QVariant(qlonglong(1)), 0x82},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.col);
        for (int role : {int(Qt::DisplayRole), int(Qt::EditRole)})
        {
            const QVariant v = mModel->data(at(1, c.col), role);
            // The type is checked on its own because comparing two QVariants may convert one to
            // the type of the other, which would let a wrong type pass.
            EXPECT_EQ(v.type(), c.type);
            EXPECT_EQ(v, c.value);
        }
        EXPECT_EQ(mModel->data(at(1, c.col), Qt::TextAlignmentRole).toInt(), c.align);
        EXPECT_FALSE(mModel->data(at(1, c.col), Qt::ToolTipRole).isValid());
    }
}

TEST_F(EditableAdapterTest, EditsReachTheTableOrAreRefusedWithoutASignal)
{
    // The last field is what the table must hold afterwards. For a refused edit that is row 0's
    // original value: "4x" starts with a digit but is no number, so the id stays 1.
    struct Case
    {
        int col;
        QVariant value;
        int role;
        bool accepted;
        const char* stored;
    };
    const Case cases[] = {
        {1, QVariant(QStringLiteral("2.25")), Qt::EditRole, true, "2.25"},
        {1, QVariant(QStringLiteral("wide")), Qt::EditRole, false, "0.5"},
        {0, QVariant(QStringLiteral("42")), Qt::DisplayRole, true, "42"},
        {0, QVariant(QStringLiteral("4x")), Qt::EditRole, false, "1"},
        {2, QVariant(QStringLiteral("beech")), Qt::EditRole, true, "beech"},
        {3, QVariant(7), Qt::EditRole, true, "7"},
        {2, QVariant(QStringLiteral("pine")), Qt::ToolTipRole, false, "oak"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        // every case starts from the fixture's row 0
        SetUp();
        // Created after SetUp, which replaces the model; a spy on the former model would see
        // nothing.
        QSignalSpy spy(mModel.get(), &QAbstractItemModel::dataChanged);
        EXPECT_EQ(mModel->setData(at(0, c.col), c.value, c.role), c.accepted);
        EXPECT_EQ(spy.count(), c.accepted ? 1 : 0);
        EXPECT_EQ(mTable->GetValue(0, c.col).ToString(), c.stored);
    }
    // The model is now the one left by the last case; an invalid index must be refused without a
    // signal.
    QSignalSpy spy(mModel.get(), &QAbstractItemModel::dataChanged);
    EXPECT_FALSE(mModel->setData(QModelIndex(), QVariant(1), Qt::EditRole));
    EXPECT_EQ(spy.count(), 0);
}

TEST_F(EditableAdapterTest, HeaderRenamesTheColumnForTextOnly)
{
    // The spy stores the signal's arguments as QVariants, which needs the enum registered as a
    // meta type.
    qRegisterMetaType<Qt::Orientation>();
    QSignalSpy header(mModel.get(), &QAbstractItemModel::headerDataChanged);
    // The orientation passed in does not matter for the result: a vertical request renames the
    // column too, and the signal still reports a horizontal header.
    EXPECT_TRUE(mModel->setHeaderData(2, Qt::Vertical, QVariant(QStringLiteral("species")), Qt::DisplayRole));
    EXPECT_STREQ(mTable->GetColumn(2)->GetName(), "species");
    ASSERT_EQ(header.count(), 1);
    EXPECT_EQ(header.at(0).at(0).value<Qt::Orientation>(), Qt::Horizontal);

    // Three refusals, each for one reason: a value that is no text, section 4 when the columns are
    // 0..3, and a role other than display.
    EXPECT_FALSE(mModel->setHeaderData(2, Qt::Horizontal, QVariant(12), Qt::DisplayRole));
    EXPECT_FALSE(mModel->setHeaderData(4, Qt::Horizontal, QVariant(QStringLiteral("x")), Qt::DisplayRole));
    EXPECT_FALSE(mModel->setHeaderData(1, Qt::Horizontal, QVariant(QStringLiteral("x")), Qt::EditRole));
    EXPECT_STREQ(mTable->GetColumn(1)->GetName(), "area");
}

TEST_F(EditableAdapterTest, ColumnsAreAppendedByTypeCodeAndRemovedOneAtATime)
{
    struct Case
    {
        int code;
        int vtkType;
        const char* filled;
    };
    const Case cases[] = {{6, VTK_DOUBLE, "0"}, {10, VTK_STRING, ""}, {2, VTK_LONG, "0"}};
    int ncols = 4;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        // The count argument carries the type code, one column is added per call, and it goes to
        // the end although position 0 is given.
        EXPECT_TRUE(mModel->insertColumns(0, c.code, QModelIndex()));
        ++ncols;
        ASSERT_EQ(mTable->GetNumberOfColumns(), ncols);
        EXPECT_EQ(mModel->columnCount(), ncols);
        vtkAbstractArray* added = mTable->GetColumn(ncols - 1);
        EXPECT_EQ(added->GetDataType(), c.vtkType);
        // The number in the name is the column count after the insertion, so the first column
        // added to the four is "Col_5".
        EXPECT_EQ(QString::fromUtf8(added->GetName()), QStringLiteral("Col_%1").arg(ncols));
        // A new column must be filled up to the table's row count, and the check of row 2 below
        // reads its last row.
        EXPECT_EQ(added->GetNumberOfTuples(), 3);
        EXPECT_EQ(mTable->GetValue(2, ncols - 1).ToString(), c.filled);
        EXPECT_EQ(mModel->headerData(ncols - 1, Qt::Horizontal).toString(), QStringLiteral("Col_%1").arg(ncols));
    }
    EXPECT_FALSE(mModel->insertColumns(0, 0, QModelIndex()));

    // One column goes although the count says 3: "area" at index 1 disappears and "name" moves
    // into its place.
    EXPECT_TRUE(mModel->removeColumns(1, 3, QModelIndex()));
    EXPECT_EQ(mTable->GetNumberOfColumns(), ncols - 1);
    EXPECT_STREQ(mTable->GetColumn(1)->GetName(), "name");
    EXPECT_EQ(mModel->columnCount(), ncols - 1);
    // Seven columns have become six, so index 6 is just past the end.
    EXPECT_FALSE(mModel->removeColumns(ncols - 1, 1, QModelIndex()));
    EXPECT_FALSE(mModel->removeColumns(-1, 1, QModelIndex()));
}
} // namespace
