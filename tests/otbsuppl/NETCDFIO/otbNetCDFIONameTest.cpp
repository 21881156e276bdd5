/*
 * Checks how NetCDFIO takes apart a name made of a file, a colon, a group path and a variable:
 * which variable it selects, which names it accepts, and what it logs or throws when it refuses.
 * The lookup cases read a file built from one CDL text in which each variable is filled with its
 * own number, so the pixels read back tell which variable was chosen. The parameterised cases
 * share a directory created once at suite setup, while the other tests make their own or need
 * none.
 */
#include <unistd.h>

#include "NetCDFTestSupport.h"

using nmtest::LogCollector;
using otb::NetCDFIO;

namespace
{

// "names" repeats the base name of the file, which is what a bare "names.nc" resolves to. The
// group "a" exists both at the root (3) and under "deep" (6), so a search that picks the deeper
// one shows up as 6. The group "c" exists only under "deep".
const char* const kNamesCdl = R"(netcdf names {
dimensions:
  x = 2 ;
  y = 2 ;
variables:
  int v(y, x) ;
  int names(y, x) ;
data:
  v = 1, 1, 1, 1 ;
  names = 2, 2, 2, 2 ;
group: a {
  variables:
    int v(y, x) ;
  data:
    v = 3, 3, 3, 3 ;
  group: b {
    variables:
      int v(y, x) ;
    data:
      v = 4, 4, 4, 4 ;
  }
}
group: deep {
  group: a {
    variables:
      int v(y, x) ;
    data:
      v = 6, 6, 6, 6 ;
  }
  group: c {
    variables:
      int v(y, x) ;
    data:
      v = 5, 5, 5, 5 ;
  }
}
group: empty {
}
}
)";

struct NameCase
{
    const char* suffix;  // appended to ".../names.nc"
    int value;           // first pixel of the variable found; 0 when the check fails
    // Null in the cases that succeed; the test builds a std::string from it only when value is 0.
    const char* message; // logged error, "%s" standing for the image name
};

// googletest prints the parameter of a failing case through this operator instead of dumping its
// bytes.
std::ostream& operator<<(std::ostream& os, const NameCase& c) { return os << "names.nc" << c.suffix; }

class NetCDFNameCases : public ::testing::TestWithParam<NameCase>
{
protected:
    static void SetUpTestSuite()
    {
        // CTest runs every case in a process of its own, possibly at the same time.
        sDir = ::testing::TempDir() + "nctest_names_" + std::to_string(getpid());
        // The fixture doesn't delete its directory afterwards and process ids get reused, so
        // leftovers under the same name are removed first.
        std::system(("rm -rf '" + sDir + "' && mkdir -p '" + sDir + "'").c_str());
        nctest::ncgen(sDir + "/names.nc", kNamesCdl);
    }
    static std::string sDir;
};
std::string NetCDFNameCases::sDir;

TEST_P(NetCDFNameCases, SpecificationSelectsGroupAndVariable)
{
    const NameCase& c = GetParam();
    const std::string spec = sDir + "/names.nc" + c.suffix;
    auto io = NetCDFIO::New();
    LogCollector log(io);
    io->SetFileName(spec);

    // Zero can stand for "refused" because no variable in the CDL holds it. A mismatch ends the
    // test here, before anything is read from a name that was not accepted.
    ASSERT_EQ(c.value != 0, io->CanReadFile(spec.c_str()));
    if (c.value == 0)
    {
        std::string expected = c.message;
        const size_t pos = expected.find("%s");
        if (pos != std::string::npos)
        {
            // The whole name goes in, suffix included: for ":/a/c/v" the quoted part ends in
            // "names.nc:/a/c/v". Messages without "%s" are compared as they stand.
            expected.replace(pos, 2, spec);
        }
        EXPECT_TRUE(log.has(expected, itk::NMLogEvent::NM_LOG_ERROR)) << expected;
        return;
    }
    io->ReadImageInformation();
    EXPECT_EQ(otb::ImageIOBase::INT, io->GetComponentType());
    const auto pixels = nctest::readRegion<int>(io, nctest::wholeRegion(io));
    EXPECT_EQ(std::vector<int>(4, c.value), pixels);
}

// A name ending in "/" gives a group but no variable. It is refused whether the group holds a
// variable or is empty, with a different message for each.
INSTANTIATE_TEST_SUITE_P(
    Specs, NetCDFNameCases,
    ::testing::Values(NameCase{"", 2, nullptr}, NameCase{":/a/b/v", 4, nullptr}, NameCase{":v", 1, nullptr},
                      NameCase{":/v", 1, nullptr},
                      // everything up to the first "/" after the colon is skipped
                      NameCase{":a/v", 1, nullptr},
                      // a direct child wins over a group of the same name further down
                      NameCase{":/a/v", 3, nullptr},
                      // the first group may sit anywhere, later ones must be direct children
                      NameCase{":/c/v", 5, nullptr},
                      NameCase{":/a/c/v", 0, "ERROR reading image '%s': Invalid group 'c'!"},
                      NameCase{":/nogroup/v", 0, "ERROR reading image '%s': Invalid group 'nogroup'!"},
                      NameCase{":/a/nov", 0, "Failed reading image '%s': Invalid variable 'nov'!"},
                      NameCase{":/a/b/", 0,
                               "Sorry, we're not reading any multi-band images at this stage ..., but it'll come!"},
                      NameCase{":/empty/", 0, "Failed reading image! Couldn't find any variable in this group!"}));

TEST(NetCDFNames, ContainerPartDecidesWhetherANameIsNetCDF)
{
    // name and its container file; names without one are no NetCDF names
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/data/img.nc", "/data/img.nc"},
        {"/data/f.nc:/a/b/v", "/data/f.nc"},
        {"/data/f.nc:v", "/data/f.nc"},
        {"/data/a.nc.d/img.nc", "/data/a.nc.d/img.nc"},
        {"/data/a:b/img.nc", "/data/a:b/img.nc"},
        {"/data/x.nc_old/img.tif", ""},
        {"/data/x.ncdump/img.tif", ""},
        {"/data/a.NC", ""},
        {"/data/img.tif", ""},
        {"/data/img.tif:/g/v", ""}};
    // The two functions must agree: a name counts as NetCDF exactly when its container is not
    // empty. The ".nc" has to be lower case and end the name or stand before a colon, so
    // "x.nc_old" and "a.NC" don't qualify.
    for (const auto& c : cases)
    {
        EXPECT_EQ(NetCDFIO::GetContainerName(c.first), c.second) << c.first;
        EXPECT_EQ(!c.second.empty(), NetCDFIO::IsNetCDFImageSpec(c.first)) << c.first;
    }
}

TEST(NetCDFNames, OtherNamesAreRefusedWithoutTouchingTheDisk)
{
    const std::string dir = nctest::freshDir();
    const std::string name = dir + "/x.nc_old/img.tif";
    auto io = NetCDFIO::New();
    LogCollector log(io);
    io->SetFileName(name);
    EXPECT_FALSE(io->CanReadFile(name.c_str()));
    EXPECT_FALSE(io->CanWriteFile(name.c_str()));
    EXPECT_TRUE(log.mMsgs.empty());
    // The -A option lists dot files too, so even a hidden temporary file would fail the test.
    EXPECT_EQ("", nctest::run("ls -A '" + dir + "'"));
}

TEST(NetCDFNames, EmptySpecificationThrows)
{
    auto io = NetCDFIO::New();
    EXPECT_THROW(io->SetFileName(""), itk::ExceptionObject);
    EXPECT_THROW(io->CanReadFile(""), itk::ExceptionObject);
    EXPECT_THROW(io->CanWriteFile(""), itk::ExceptionObject);
}

TEST(NetCDFNames, MissingFileIsLoggedWithTheLibraryText)
{
    const std::string spec = nctest::freshDir() + "/missing.nc:/g/v";
    auto io = NetCDFIO::New();
    LogCollector log(io);
    EXPECT_FALSE(io->CanReadFile(spec.c_str()));
    // Must hold before mMsgs[0] is used. The library's own wording is not fixed here, only that
    // some text follows the prefix.
    ASSERT_EQ(1u, log.mMsgs.size());
    EXPECT_EQ(0u, log.mMsgs[0].find("ERROR reading file '" + spec + "': "));
    EXPECT_GT(log.mMsgs[0].size(), ("ERROR reading file '" + spec + "': ").size());
}

TEST(NetCDFNames, FileNameWithoutFolderNamesItsBaseVariable)
{
    const std::string dir = nctest::freshDir();
    nctest::ncgen(dir + "/names.nc", kNamesCdl);
    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof(cwd)));
    ASSERT_EQ(0, chdir(dir.c_str()));
    auto io = NetCDFIO::New();
    io->SetFileName("names.nc");
    const bool ok = io->CanReadFile("names.nc");
    io->ReadImageInformation();
    const auto pixels = ok ? nctest::readRegion<int>(io, nctest::wholeRegion(io)) : std::vector<int>();
    // The working directory belongs to the whole process, so it is restored before "ok" is
    // asserted; a failed assertion returns at once and would leave later code in the wrong folder.
    // The pixels are read before this point because the relative name resolves only there.
    ASSERT_EQ(0, chdir(cwd));
    ASSERT_TRUE(ok);
    EXPECT_EQ(std::vector<int>(4, 2), pixels);
}

} // namespace
