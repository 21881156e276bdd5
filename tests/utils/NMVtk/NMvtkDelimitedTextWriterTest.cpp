/*
 * Checks the text a delimited text writer makes of tables with different column types. Each case
 * pairs a function that fills a table with the exact text expected, and the parameterised test
 * runs the writer into a string and compares the two. A separate test writes real files with one
 * writer and follows its error code through a success, a failure and another success.
 */
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "NMVtkTestSupport.h"
#include "NMvtkDelimitedTextWriter.h"
#include "vtkBitArray.h"
#include "vtkDataSetAttributes.h"
#include "vtkDoubleArray.h"
#include "vtkErrorCode.h"
#include "vtkFloatArray.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkSignedCharArray.h"
#include "vtkStringArray.h"
#include "vtkTable.h"
#include "vtkUnsignedCharArray.h"
#include "vtkVariantArray.h"

namespace
{
// The component count is set before the caller inserts values, since it decides how they group
// into rows. A null name is allowed and leaves the column unnamed.
template <class TArray>
vtkSmartPointer<TArray> column(const char* name, int comps = 1)
{
    auto a = vtkSmartPointer<TArray>::New();
    a->SetName(name);
    a->SetNumberOfComponents(comps);
    return a;
}

/*! A table and the text the writer must make of it. */
struct WriterCase
{
    const char* name;
    std::function<void(vtkTable*)> fill;
    bool useStringDelimiter;
    std::string expected;
};

// Found by GoogleTest through the argument's type; without it a failing case would be shown as raw
// bytes instead of its name.
void PrintTo(const WriterCase& c, std::ostream* os)
{
    *os << c.name;
}

std::string written(vtkTable* table, bool useStringDelimiter)
{
    vtkNew<NMvtkDelimitedTextWriter> writer;
    writer->SetInputData(table);
    writer->SetUseStringDelimiter(useStringDelimiter);
    writer->WriteToOutputStringOn();
    writer->Update();
    char* text = writer->RegisterAndGetOutputString();
    const std::string result = text != nullptr ? text : "<none>";
    delete[] text;
    return result;
}

void doubles(vtkTable* t)
{
    auto a = column<vtkDoubleArray>("value");
    // The values cover both notations at 18 significant digits: 100 stays plain, while 1e20 and
    // 0.00001 switch to an exponent. 0.1 shows its nearest double, 0.100000000000000006, and the
    // sign of -0.0 must survive.
    for (const double v : {0.1, 1.0 / 3.0, 2.5, 100.0, 1e20, 0.00001, -0.0, 1e-300})
    {
        a->InsertNextValue(v);
    }
    t->AddColumn(a);
}

void floats(vtkTable* t)
{
    auto a = column<vtkFloatArray>("f");
    // A float widened to double shows its own error: 0.1f is written as 0.100000001490116119, not
    // as 0.1.
    a->InsertNextValue(0.1f);
    a->InsertNextValue(16777216.0f);
    t->AddColumn(a);
}

void integers(vtkTable* t)
{
    // 2^53 + 1 is no double: an integer column must not pass through one
    auto big = column<vtkLongLongArray>("big");
    // Passed through a double, this value would come out as 9007199254740992.
    big->InsertNextValue(9007199254740993LL);
    // The smallest value has no positive counterpart in its type, so a conversion that negates
    // first would fail on it.
    big->InsertNextValue(std::numeric_limits<long long>::min());
    auto i = column<vtkIntArray>("i");
    i->InsertNextValue(-42);
    i->InsertNextValue(0);
    t->AddColumn(big);
    t->AddColumn(i);
}

void characters(vtkTable* t)
{
    auto u = column<vtkUnsignedCharArray>("u");
    // In a character column 65 is written as the letter A, not as a number; the bit column still
    // gives a digit.
    u->InsertNextValue(65);
    auto s = column<vtkSignedCharArray>("s");
    s->InsertNextValue('z');
    auto b = column<vtkBitArray>("bit");
    b->InsertNextValue(1);
    t->AddColumn(u);
    t->AddColumn(s);
    t->AddColumn(b);
}

void texts(vtkTable* t)
{
    auto s = column<vtkStringArray>("name");
    // The text contains the field delimiter. With string delimiters it stays one quoted field;
    // without them its comma is written as it is and looks like a field boundary.
    s->InsertNextValue("oak, old");
    s->InsertNextValue("");
    auto v = column<vtkVariantArray>("var");
    v->InsertNextValue(vtkVariant(7));
    v->InsertNextValue(vtkVariant("pine"));
    t->AddColumn(s);
    t->AddColumn(v);
}

void components(vtkTable* t)
{
    auto xyz = column<vtkDoubleArray>("xyz", 3);
    xyz->InsertNextTuple3(1, 0.5, -2);
    xyz->InsertNextTuple3(0.25, 3, 4);
    auto id = column<vtkIntArray>("id");
    id->InsertNextValue(1);
    id->InsertNextValue(2);
    t->AddColumn(xyz);
    t->AddColumn(id);
}

// A column without a name still needs one header field per component to keep the header in line
// with the rows. The two fields stay empty and get no ":0" or ":1" suffix.
void unnamed(vtkTable* t)
{
    auto a = column<vtkIntArray>(nullptr, 2);
    a->InsertNextTuple2(3, 4);
    auto b = column<vtkIntArray>("b");
    b->InsertNextValue(5);
    t->AddColumn(a);
    t->AddColumn(b);
}

void shortColumn(vtkTable* t)
{
    auto a = column<vtkIntArray>("a");
    auto b = column<vtkDoubleArray>("b");
    auto c = column<vtkIntArray>("c");
    for (int r = 0; r < 3; ++r)
    {
        a->InsertNextValue(r);
        c->InsertNextValue(10 * r);
    }
    b->InsertNextValue(1.5);
    // the table's row count is its first column's; b, added past the table's own check, ends
    // after its first row
    t->AddColumn(a);
    // Added between a and c, so the short column is the middle one. Its missing rows must still
    // give an empty field, as in "1,,10", or c would slide to the left.
    t->GetRowData()->AddArray(b);
    t->AddColumn(c);
}

class NMvtkDelimitedTextWriterCase : public ::testing::TestWithParam<WriterCase>
{
};

TEST_P(NMvtkDelimitedTextWriterCase, WritesTheTableAsDelimitedText)
{
    vtkNew<vtkTable> table;
    GetParam().fill(table);
    EXPECT_EQ(written(table, GetParam().useStringDelimiter), GetParam().expected);
}

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, NMvtkDelimitedTextWriterCase,
    ::testing::Values(
        WriterCase{"DoublesWithEighteenDigits", doubles, false,
                   "value\n0.100000000000000006\n0.333333333333333315\n2.5\n100\n1e+20\n1.00000000000000008e-05\n-0\n"
                   "1.00000000000000003e-300\n"},
        WriterCase{"FloatsWidenedToDouble", floats, false, "f\n0.100000001490116119\n16777216\n"},
        WriterCase{"IntegersInDecimal", integers, false, "big,i\n9007199254740993,-42\n-9223372036854775808,0\n"},
        WriterCase{"CharsAsCharactersAndBitsAsDigits", characters, false, "u,s,bit\nA,z,1\n"},
        // a variant writes itself, in quotes when it holds a text
        WriterCase{"TextsQuotedAndVariantsInTheirOwnForm", texts, true,
                   "\"name\",\"var\"\n\"oak, old\",7\n\"\",\"pine\"\n"},
        WriterCase{"TextsWithoutStringDelimiters", texts, false, "name,var\noak, old,7\n,\"pine\"\n"},
        WriterCase{"ComponentsNumberedInTheHeader", components, true,
                   "\"xyz:0\",\"xyz:1\",\"xyz:2\",\"id\"\n1,0.5,-2,1\n0.25,3,4,2\n"},
        WriterCase{"ComponentsWithoutStringDelimiters", components, false, "xyz:0,xyz:1,xyz:2,id\n1,0.5,-2,1\n0.25,3,4,2\n"},
        WriterCase{"UnnamedColumnHasEmptyHeaderFields", unnamed, false, ",,b\n3,4,5\n"},
        WriterCase{"UnnamedColumnQuoted", unnamed, true, "\"\",\"\",\"b\"\n3,4,5\n"},
        WriterCase{"ShortColumnLeavesEmptyFields", shortColumn, false, "a,b,c\n0,1.5,0\n1,,10\n2,,20\n"}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(NMvtkDelimitedTextWriter, WritesAFileAndReportsOneItCannotOpen)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vtkNew<vtkTable> table;
    components(table);

    vtkNew<NMvtkDelimitedTextWriter> writer;
    EXPECT_STREQ(writer->GetClassName(), "NMvtkDelimitedTextWriter");
    EXPECT_TRUE(writer->IsA("vtkDelimitedTextWriter"));
    // Only the field delimiter is changed, so the quotes expected around the header names come
    // from the writer's default setting.
    writer->SetFieldDelimiter(";");
    writer->SetInputData(table);
    const std::string file = dir.filePath("t.csv").toStdString();
    writer->SetFileName(file.c_str());
    writer->Update();
    EXPECT_EQ(writer->GetErrorCode(), 0ul);
    // The file is read while the writer still exists, so the content must have reached the disk by
    // the end of Update.
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "\"xyz:0\";\"xyz:1\";\"xyz:2\";\"id\"\n1;0.5;-2;1\n0.25;3;4;2\n");

    // the same writer, given the next file, writes it as well; one in a missing folder fails
    const std::string missing = dir.filePath("no/such/t.csv").toStdString();
    // Installed before the failing write, so that the error report lands in the log, where its
    // presence is checked.
    NMVtkMessageCapture capture;
    writer->SetFileName(missing.c_str());
    // The table is unchanged; it is the new file name that marks the writer as modified and makes
    // Update run it again.
    writer->Update();
    EXPECT_NE(writer->GetErrorCode(), 0ul);
    EXPECT_FALSE(std::ifstream(missing).good());
    EXPECT_GT(capture->text().size(), 0u);

    // a failure is the last file's only: the next file that opens clears it
    writer->SetFileName(file.c_str());
    writer->Update();
    EXPECT_EQ(writer->GetErrorCode(), 0ul);
}
} // namespace
