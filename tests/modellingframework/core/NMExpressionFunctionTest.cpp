/*
 * Calls the controller's expression functions by name with text arguments and compares the text
 * they return, including the exact error messages. A fixture creates real files with controlled
 * modification times and a small model with one parameter component. Each table row becomes one
 * test: a leading "@" in arguments and expectation is replaced by the temporary folder, then
 * evalFunc runs with the root as host. Three single tests cover results that a fixed text cannot
 * express and calls without a host.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "NMModelController.h"
#include "NMTestParamComponent.h"

/*! Files for the path functions: an older data.tar.gz, a newer newer.txt, a link to the
 *  newer file and a folder; "@" at the start of an argument stands for their folder. */
class NMExprFunctionTest : public ::testing::Test
{
protected:
    // ASSERT macros return from a void function and cannot stand in a constructor, so the checked
    // steps are in makeFile().
    NMExprFunctionTest()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // One hour older than newer.txt, a gap far wider than the time resolution of a file
        // system, so the comparison of the two is never a tie.
        makeFile(QStringLiteral("data.tar.gz"), now.addSecs(-3600));
        makeFile(QStringLiteral("newer.txt"), now);
        QFile::link(mDir.filePath(QStringLiteral("newer.txt")), mDir.filePath(QStringLiteral("link.txt")));
        QDir(mDir.path()).mkdir(QStringLiteral("sub"));

        root = new NMTestAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
        param = new NMTestParamComponent(QStringLiteral("Param1"));
        ctrl.addComponent(param, root);
    }

    void makeFile(const QString& name, const QDateTime& modified)
    {
        QFile f(mDir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // written data must not touch the time afterwards
        ASSERT_TRUE(f.flush());
        // Qt needs the file open to set its time. Buffered data written later would move the time
        // to the present again, hence the flush before.
        ASSERT_TRUE(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // "@/newer.txt" becomes the folder path followed by "/newer.txt". An "@" further inside an
    // argument is left as it is.
    QStringList withDir(const QStringList& args) const
    {
        QStringList out;
        for (const QString& a : args)
        {
            out << (a.startsWith(QLatin1Char('@')) ? mDir.path() + a.mid(1) : a);
        }
        return out;
    }

    // The folder and its files are deleted when the fixture goes away, so every test starts with a
    // new set.
    QTemporaryDir mDir;
    NMModelController ctrl;
    NMTestAggregate* root = nullptr;
    NMTestParamComponent* param = nullptr;
};

struct FuncCase
{
    const char* name;
    QStringList args;
    const char* expected; // "@" at the start stands for the test folder
};

// Shows a failing row as a call such as cond(1|a|b).
void PrintTo(const FuncCase& c, std::ostream* os)
{
    *os << c.name << "(" << c.args.join(QLatin1Char('|')).toStdString() << ")";
}

class NMExprFunctionCases : public NMExprFunctionTest, public ::testing::WithParamInterface<FuncCase>
{
};

TEST_P(NMExprFunctionCases, GivesExactResult)
{
    const FuncCase& c = GetParam();
    QString expected = QString::fromUtf8(c.expected);
    if (expected.startsWith(QLatin1Char('@')))
    {
        expected = mDir.path() + expected.mid(1);
    }
    // Compared as std::string so that a mismatch is printed as readable text.
    EXPECT_EQ(ctrl.evalFunc(QString::fromUtf8(c.name), withDir(c.args), root).toStdString(), expected.toStdString());
}

// The condition may be a word, matched without regard to case or surrounding blanks, or a formula,
// where any value but 0 is true. 0/0 is not a number and differs from 0, so it selects "a". Fewer
// than three arguments are an error, while a fourth is ignored. A formula that cannot be parsed
// returns the parser's message as the result; its position counts from 0, so '*' in "1 +* 2" is at
// 3.
INSTANTIATE_TEST_SUITE_P(
    Cond, NMExprFunctionCases,
    ::testing::Values(FuncCase{"cond", {"1", "a", "b"}, "a"}, FuncCase{"cond", {"-3", "a", "b"}, "a"},
                      FuncCase{"cond", {"0", "a", "b"}, "b"}, FuncCase{"cond", {"0.0", "a", "b"}, "b"},
                      FuncCase{"cond", {"Yes", "a", "b"}, "a"}, FuncCase{"cond", {"TRUE", "a", "b"}, "a"},
                      FuncCase{"cond", {" no ", "a", "b"}, "b"}, FuncCase{"cond", {"False", "a", "b"}, "b"},
                      FuncCase{"cond", {"2>1", "a", "b"}, "a"}, FuncCase{"cond", {"2<1", "a", "b"}, "b"},
                      // not a number is not 0
                      FuncCase{"cond", {"0/0", "a", "b"}, "a"}, FuncCase{"cond", {"1", "a", "b", "c"}, "a"},
                      FuncCase{"cond", {"1", "a"}, "ERROR: Not enough arguments!"},
                      FuncCase{"cond", {"1 +* 2", "a", "b"},
                               "ERROR:ModelController\nMath expression evaluation: \nMessage:    Unexpected operator "
                               "\"*\" found at position 3\nFormula:    1 +* 2\nToken:      *\nPosition:   3\n\n"}));

// For data.tar.gz the base name ends at the first dot and the complete base name at the last; the
// suffixes split the other way round. With the trailing slash in "@/sub/" the file name is empty,
// so the path is the folder sub itself. A link to a file counts as a file. An existing file is
// newer than a missing one, and a missing first file or a single argument gives 0.
INSTANTIATE_TEST_SUITE_P(
    Files, NMExprFunctionCases,
    ::testing::Values(
        FuncCase{"hasAttribute", {"Param1", "value"}, "0"}, FuncCase{"hasAttribute", {"Nobody", "value"}, "0"},
        FuncCase{"hasAttribute", {"Param1"}, "0"}, FuncCase{"isFile", {"@/newer.txt"}, "1"},
        FuncCase{"isFile", {"@/link.txt"}, "1"}, FuncCase{"isFile", {"@/sub"}, "0"},
        FuncCase{"isFile", {"@/missing"}, "0"}, FuncCase{"isFile", {}, "0"}, FuncCase{"isDir", {"@/sub"}, "1"},
        FuncCase{"isDir", {"@/newer.txt"}, "0"}, FuncCase{"isDir", {}, "0"},
        FuncCase{"fileBaseName", {"/a/b/data.tar.gz"}, "data"}, FuncCase{"fileBaseName", {}, ""},
        FuncCase{"fileCompleteBaseName", {"/a/b/data.tar.gz"}, "data.tar"}, FuncCase{"fileCompleteBaseName", {}, ""},
        FuncCase{"filePath", {"@/data.tar.gz"}, "@"}, FuncCase{"filePath", {"@/sub/"}, "@/sub"},
        FuncCase{"filePath", {}, ""}, FuncCase{"fileSuffix", {"/a/b/data.tar.gz"}, "gz"},
        FuncCase{"fileSuffix", {}, ""}, FuncCase{"fileCompleteSuffix", {"/a/b/data.tar.gz"}, "tar.gz"},
        FuncCase{"fileCompleteSuffix", {}, ""}, FuncCase{"fileOneIsNewer", {"@/newer.txt", "@/data.tar.gz"}, "1"},
        FuncCase{"fileOneIsNewer", {"@/data.tar.gz", "@/newer.txt"}, "0"},
        FuncCase{"fileOneIsNewer", {"@/data.tar.gz", "@/missing"}, "1"},
        FuncCase{"fileOneIsNewer", {"@/missing", "@/newer.txt"}, "0"},
        FuncCase{"fileOneIsNewer", {"@/newer.txt"}, "0"}));

// List functions skip empty items, so "a;;b" has 2; ";;" has none and comes back whole. Item
// indexes are clamped: for "a b c", 7 gives c and -3 gives a. A separator is trimmed unless it is
// just a blank, and a fourth argument leads back to the first item. strSubstring takes start and
// length: 2 and 3 on "abcdef" give cde, and -1 runs to the end. The non-ASCII text has two
// characters but length 3, since QString counts UTF-16 units and the second needs two. Function
// names must match exactly.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMExprFunctionCases,
    ::testing::Values(
        FuncCase{"strReplace", {}, "ERROR: Not enough arguments!"}, FuncCase{"strReplace", {"abc"}, "abc"},
        FuncCase{"strReplace", {"abc", "b"}, "abc"}, FuncCase{"strReplace", {"abcb", "b", "X"}, "aXcX"},
        FuncCase{"strReplace", {"aBc", "b", "X"}, "aBc"}, FuncCase{"strIsEmpty", {}, "1"},
        FuncCase{"strIsEmpty", {""}, "1"}, FuncCase{"strIsEmpty", {"a"}, "0"}, FuncCase{"strLength", {}, "0"},
        FuncCase{"strLength", {"abcd"}, "4"}, FuncCase{"strLength", {"\xc3\xa4\xf0\x9f\x99\x82"}, "3"},
        FuncCase{"strListItem", {}, "ERROR: Not enough arguments!"},
        FuncCase{"strListItem", {"  a;b  "}, "a;b"}, FuncCase{"strListItem", {"a b c", " ", "1"}, "b"},
        FuncCase{"strListItem", {"a b c", " ", "2"}, "c"}, FuncCase{"strListItem", {"a b c", " ", "7"}, "c"},
        FuncCase{"strListItem", {"a b c", " ", "-3"}, "a"}, FuncCase{"strListItem", {"a b c", " "}, "a"},
        FuncCase{"strListItem", {"a;b;c", " ; ", "1"}, "b"}, FuncCase{"strListItem", {"a;b;c", ";", "1", "x"}, "a"},
        FuncCase{"strListItem", {";;", ";", "1"}, ";;"},
        FuncCase{"strListItem", {"a;b", ";", "x"}, "ERROR: strListItem() - argument 3 (x) is invalid!"},
        FuncCase{"strListLength", {}, "ERROR: Not enough arguments!"}, FuncCase{"strListLength", {"a;b"}, "1"},
        FuncCase{"strListLength", {"a;;b", ";"}, "2"}, FuncCase{"strListLength", {"a b c", " "}, "3"},
        FuncCase{"strListLength", {"", ";"}, "0"},
        FuncCase{"strListLength", {"a", ";", "x"}, "ERROR: Too many arguments!"},
        FuncCase{"strSubstring", {}, "ERROR: Not enough arguments!"}, FuncCase{"strSubstring", {"abcdef"}, "abcdef"},
        FuncCase{"strSubstring", {"abcdef", "2"}, "abcdef"}, FuncCase{"strSubstring", {"abcdef", "2", "3"}, "cde"},
        FuncCase{"strSubstring", {"abcdef", "2", "-1"}, "cdef"}, FuncCase{"strSubstring", {"abc", "9", "1"}, ""},
        FuncCase{"strSubstring", {"abc", "x", "1"}, "ERROR: Argument #2 is not an integer number!"},
        FuncCase{"strSubstring", {"abc", "1", "y"}, "ERROR: Argument #3 is not an integer number!"},
        FuncCase{"strCompare", {"abc", "ABC"}, "0"}, FuncCase{"strCompare", {"abc", "ABC", "0"}, "0"},
        FuncCase{"strCompare", {"abc", "ABC", "1", "x"}, "0"},
        FuncCase{"strCompare", {"abc"}, "ERROR: Need two strings to compare!"},
        FuncCase{"strContains", {"Hello", "ELL"}, "1"}, FuncCase{"strContains", {"Hello", "ELL", "1"}, "0"},
        FuncCase{"strContains", {"Hello", "ell", "1"}, "1"}, FuncCase{"strContains", {"Hello", "xyz"}, "0"},
        FuncCase{"strContains", {"Hello", ""}, "ERROR: Need a string to look for!"},
        FuncCase{"strContains", {"Hello"}, "ERROR: Need a string to look for!"},
        FuncCase{"Cond", {"1", "a", "b"}, "ERROR: Unknown function 'Cond'"},
        FuncCase{" cond", {"1", "a", "b"}, "ERROR: Unknown function ' cond'"}));

// Qt promises the sign of a comparison and not its size, so these results cannot be rows of the
// exact table.
TEST_F(NMExprFunctionTest, CompareGivesTheSignOfTheOrder)
{
    // The third argument "1" makes case count, and 'a' has a higher code than 'A'. Without it the
    // same two strings compare as equal.
    EXPECT_GT(ctrl.evalFunc(QStringLiteral("strCompare"), {"abc", "ABC", "1"}, nullptr).toInt(), 0);
    EXPECT_LT(ctrl.evalFunc(QStringLiteral("strCompare"), {"a", "b"}, nullptr).toInt(), 0);
    EXPECT_GT(ctrl.evalFunc(QStringLiteral("strCompare"), {"b", "A"}, nullptr).toInt(), 0);
}

// Without a host there is no place to look for the component, and the answer is "0" instead of an
// error.
TEST_F(NMExprFunctionTest, HasAttributeWithoutHostIsFalse)
{
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("hasAttribute"), {"Param1", "value"}, nullptr), QStringLiteral("0"));
}

TEST_F(NMExprFunctionTest, FilePathOfARelativePathIsAbsolute)
{
    // Resolved against the working directory of the test run, not the fixture's folder, so the
    // expectation is computed at run time. The path need not exist.
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("filePath"), {"sub/x.txt"}, nullptr),
              QDir::current().absoluteFilePath(QStringLiteral("sub")));
}
