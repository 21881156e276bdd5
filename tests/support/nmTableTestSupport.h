/*
 * Gives table tests a temporary working folder and short makers for typed column values. SetUp()
 * creates the folder and enters it, and TearDown() goes back before deleting it. The makers set
 * the type tag together with the member that holds the value.
 */
#ifndef nmTableTestSupport_h
#define nmTableTestSupport_h

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "nmLogCollector.h"
#include "otbAttributeTable.h"

namespace nmtest
{

/** A fresh folder under the test temp folder; the working directory moves into it while the
 *  fixture lives, so that generated database names land there. */
class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string tmpl = ::testing::TempDir() + "nmtabXXXXXX";
        std::vector<char> buf(tmpl.begin(), tmpl.end());
        // mkdtemp() replaces the six X in place, so it needs a writable buffer ending in a null
        // character.
        buf.push_back('\0');
        ASSERT_NE(mkdtemp(buf.data()), nullptr);
        mDir = buf.data();
        char cwd[4096];
        ASSERT_NE(getcwd(cwd, sizeof(cwd)), nullptr);
        mOldCwd = cwd;
        ASSERT_EQ(chdir(mDir.c_str()), 0);
    }

    void TearDown() override
    {
        // mOldCwd stays empty if SetUp() stopped before noting the old folder; then there is
        // nothing to return to.
        if (!mOldCwd.empty())
        {
            EXPECT_EQ(chdir(mOldCwd.c_str()), 0);
        }
        std::system(("rm -rf '" + mDir + "'").c_str());
    }

    std::string path(const std::string& name) const { return mDir + "/" + name; }

    std::string mDir;
    std::string mOldCwd;
};

inline bool fileExists(const std::string& name)
{
    struct stat st;
    return stat(name.c_str(), &st) == 0;
}

inline otb::AttributeTable::ColumnValue intValue(long long v)
{
    otb::AttributeTable::ColumnValue cv;
    cv.type = otb::AttributeTable::ATTYPE_INT;
    cv.ival = v;
    return cv;
}

inline otb::AttributeTable::ColumnValue dblValue(double v)
{
    otb::AttributeTable::ColumnValue cv;
    cv.type = otb::AttributeTable::ATTYPE_DOUBLE;
    cv.dval = v;
    return cv;
}

inline otb::AttributeTable::ColumnValue strValue(const std::string& v)
{
    otb::AttributeTable::ColumnValue cv;
    // The last argument counts the terminating null too: "abc" passes 3 and 4.
    cv.setText(v.c_str(), v.size(), v.size() + 1);
    cv.type = otb::AttributeTable::ATTYPE_STRING;
    return cv;
}

} // namespace nmtest

#endif
