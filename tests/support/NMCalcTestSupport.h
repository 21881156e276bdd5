#ifndef NMCALCTESTSUPPORT_H
#define NMCALCTESTSUPPORT_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QItemSelection>
#include <QLocale>
#include <QSqlError>
#include <QVariantList>

#include <gtest/gtest.h>

#include "NMQtOtbAttributeTableModel.h"
#include "NMSqlTableModel.h"
#include "NMSqlTestSupport.h"
#include "NMTableCalculator.h"
#include "itkExceptionObject.h"
#include "otbRAMTable.h"

namespace nmcalctest
{

using otb::AttributeTable;

/*! One column of a fixture table: its name, type and the value of every row. */
struct NMColumn
{
    std::string name;
    AttributeTable::TableColumnType type;
    QVariantList values;
};

/*! A table in memory with \a columns, all of the same length. */
inline otb::RAMTable::Pointer makeTable(const std::vector<NMColumn>& columns)
{
    otb::RAMTable::Pointer t = otb::RAMTable::New();
    for (const NMColumn& c : columns)
    {
        t->AddColumn(c.name, c.type);
    }
    t->AddRows(columns.empty() ? 0 : columns.front().values.size());
    for (int c = 0; c < static_cast<int>(columns.size()); ++c)
    {
        const QVariantList& values = columns[static_cast<std::size_t>(c)].values;
        for (int r = 0; r < values.size(); ++r)
        {
            switch (columns[static_cast<std::size_t>(c)].type)
            {
            case AttributeTable::ATTYPE_INT:
                t->SetValue(c, r, static_cast<long long>(values[r].toLongLong()));
                break;
            case AttributeTable::ATTYPE_DOUBLE:
                t->SetValue(c, r, values[r].toDouble());
                break;
            default:
                t->SetValue(c, r, values[r].toString().toStdString());
                break;
            }
        }
    }
    return t;
}

/*! The rows 0 .. n-1 as values. */
inline QVariantList sequence(int n, double factor = 1.0)
{
    QVariantList v;
    for (int r = 0; r < n; ++r)
    {
        v << r * factor;
    }
    return v;
}

/*! The same value in \a n rows. */
inline QVariantList repeated(int n, const QVariant& value)
{
    QVariantList v;
    for (int r = 0; r < n; ++r)
    {
        v << value;
    }
    return v;
}

/*! A selection's ranges as (top, bottom) rows; every range must cover column 0 only. */
inline std::vector<std::pair<int, int>> rangesOf(const QItemSelection& sel)
{
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& r : sel)
    {
        EXPECT_EQ(r.left(), 0);
        EXPECT_EQ(r.right(), 0);
        ranges.emplace_back(r.top(), r.bottom());
    }
    return ranges;
}

/*! The exception that \a run throws; a failure when it throws none. */
template <class TRun>
itk::ExceptionObject errorOf(TRun run)
{
    try
    {
        run();
    }
    catch (const itk::ExceptionObject& e)
    {
        return e;
    }
    ADD_FAILURE() << "no exception";
    return itk::ExceptionObject();
}

/*! An attribute table item model over a table in memory, in an English locale, so that texts
 *  compare the same on every machine. */
class NMCalcTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void open(const std::vector<NMColumn>& columns)
    {
        mModel.reset();
        mTable = makeTable(columns);
        mModel = std::make_unique<NMQtOtbAttributeTableModel>(mTable.GetPointer());
    }

    /*! The display values of a column. */
    QVariantList values(int column) const
    {
        QVariantList v;
        for (int r = 0; r < mModel->rowCount(); ++r)
        {
            v << mModel->data(mModel->index(r, column));
        }
        return v;
    }

    QItemSelectionRange rows(int top, int bottom) const
    {
        return QItemSelectionRange(mModel->index(top, 0), mModel->index(bottom, 0));
    }

    otb::RAMTable::Pointer mTable;
    std::unique_ptr<NMQtOtbAttributeTableModel> mModel;
};

/*! An SQL table model as the SQL table window opens it: SQLite keeps NULLs and texts in numeric
 *  columns as they were written. */
class NMCalcSqlTest : public nmsqltest::NMSqlConnectionTest
{
protected:
    void open(const std::string& sql)
    {
        const QString file = path(QStringLiteral("calc.ovd"));
        ASSERT_TRUE(nmsqltest::makeDatabase(file, sql));
        QSqlDatabase db = connect(file, nmsqltest::kReadOnly);
        ASSERT_TRUE(db.isOpen()) << db.lastError().text().toStdString();
        mModel = std::make_unique<NMSqlTableModel>(nullptr, db);
        mModel->setTable(QStringLiteral("t"));
        ASSERT_TRUE(mModel->select()) << mModel->lastError().text().toStdString();
    }

    void TearDown() override
    {
        mModel.reset();
        nmsqltest::NMSqlConnectionTest::TearDown();
    }

    std::unique_ptr<NMSqlTableModel> mModel;
};

} // namespace nmcalctest

#endif
