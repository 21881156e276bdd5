/*
 * Writes small delimited texts to a temporary file, reads them with a fresh table and compares the
 * header and each cell in type and value. The cases cover how a column's type is settled, quoting,
 * empty cells, line ends and short lines. A second test checks that a file which is missing or
 * holds no record is refused and leaves the table empty.
 */
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include "NMDelimitedTextTable.h"

namespace
{
using Row = QVariantList;
// An invalid QVariant, which is what an empty cell must give. Its type differs from that of an
// empty text or a zero.
const QVariant Null;

// Integer cells are expected as 64-bit values. A plain int in the rows would give another user
// type and fail the type check.
QVariant integer(qlonglong v)
{
    return QVariant(v);
}

struct Case
{
    const char* what;
    QByteArray text;
    QStringList header;
    QList<Row> rows;
};

TEST(NMDelimitedTextTableTest, ReadsHeaderTypesQuotesAndEmptyCells)
{
    // A single fraction makes the whole column real: in the first case "share" holds 0.5 and 1, so
    // the 1 is expected as 1.0. Quotes likewise make '7' a text although it could be read as a
    // number.
    const Case cases[] = {
        {"a column of integers, one of numbers, one of texts", "id,share,name\n1,0.5,oak\n2,1,elm\n",
         {"id", "share", "name"}, {{integer(1), 0.5, "oak"}, {integer(2), 1.0, "elm"}}},
        {"the first line names the columns even when it holds numbers", "1\t2\n3\t4\n", {"1", "2"}, {{integer(3), integer(4)}}},
        {"quoted texts keep separators, line breaks and doubled quotes; a quoted number is text",
         "\"note\",'owner',code\n\"a, b\",'o''brien, \"jr\"\nfarm','7'\n\"say \"\"hi\"\"\",x,'8'\n",
         {"note", "owner", "code"}, {{"a, b", "o'brien, \"jr\"\nfarm", "7"}, {"say \"hi\"", "x", "8"}}},
        {"empty cells are null, in numeric and text columns, at the end of the file too",
         "n,t,r\n1,,2.5\n,x,\n3,y,", {"n", "t", "r"}, {{integer(1), Null, 2.5}, {Null, "x", Null}, {integer(3), "y", Null}}},
        {"blank numbers are null, blank texts stay", "n,t\n 4 , \n  ,b\n", {"n", "t"}, {{integer(4), " "}, {Null, "b"}}},
        {"a quote never closed is taken as it stands", "a,b\n'ends\",z\n", {"a", "b"}, {{"'ends\"", "z"}}},
        {"line ends of either kind, blank lines holding no record", "a\r\n\r\n1\r\n\n2", {"a"}, {{integer(1)}, {integer(2)}}},
        {"a short line leaves its last cells null", "a,b\n1\n2,3\n", {"a", "b"}, {{integer(1), Null}, {integer(2), integer(3)}}},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath(QStringLiteral("table.csv"));
        QFile file(name);
        // The cases share one file name, so Truncate is needed to keep the rest of a longer
        // earlier text out of the next case.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.text);
        file.close();

        NMDelimitedTextTable table;
        ASSERT_TRUE(table.read(name));
        // The counts are asserted, not just expected, because the loops below take their limits
        // from the expected header and rows.
        ASSERT_EQ(table.columnCount(), c.header.size());
        ASSERT_EQ(table.rowCount(), c.rows.size());
        for (int col = 0; col < c.header.size(); ++col)
        {
            EXPECT_EQ(table.headerData(col, Qt::Horizontal).toString(), c.header.at(col));
        }
        for (int r = 0; r < c.rows.size(); ++r)
        {
            for (int col = 0; col < c.header.size(); ++col)
            {
                const QVariant expected = c.rows.at(r).at(col);
                const QVariant got = table.data(table.index(r, col));
                // The type is compared apart from the value, since QVariant can find an integer
                // and a real equal: 1 and 1.0 would pass the second check alone.
                EXPECT_EQ(got.userType(), expected.userType()) << r << "," << col << " " << got.toString().toStdString();
                EXPECT_EQ(got, expected) << r << "," << col;
            }
        }
    }
}

TEST(NMDelimitedTextTableTest, AMissingOrEmptyFileIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    NMDelimitedTextTable table;
    EXPECT_FALSE(table.read(dir.filePath(QStringLiteral("missing.csv"))));
    const QString empty = dir.filePath(QStringLiteral("empty.csv"));
    QFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two line breaks make a file that is not empty in bytes but has no line to name the columns.
    file.write("\n\n");
    file.close();
    EXPECT_FALSE(table.read(empty));
    EXPECT_EQ(table.columnCount(), 0);
    EXPECT_EQ(table.rowCount(), 0);
}
} // namespace
