/*
 * Runs the BMI test program as a child process and compares its exit code and complete standard
 * output with expected values. The parameterized test writes a row's instructions to a fresh
 * model.yaml, which the stub library reads in its initialize, so one stub build can play both
 * success and failure. Expected texts thus mix the stub's own log lines with the program's
 * messages. A separate test covers calls with too few arguments.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The BMI test program against the stub BMI libraries of this folder.

namespace
{
struct ProgramCase
{
    // Becomes the test's name suffix, so it must be unique among the rows and hold no blanks.
    const char* label;
    const char* library;   // a stub library, or a path of none
    const char* config;    // the stub's instructions
    int exitCode;
    const char* output;    // the whole standard output
};

class OrvaneBMITestProgram : public ::testing::TestWithParam<ProgramCase>
{
};

TEST_P(OrvaneBMITestProgram, RunsTheLibraryOnceAndReports)
{
    const ProgramCase& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("model.yaml"));
    QFile f(config);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.config);
    // Closing flushes the buffered text before the child opens the file; otherwise "init=1" might
    // not be there yet and the run would succeed.
    f.close();

    QProcess p;
    p.start(QStringLiteral(NM_BMITEST_PATH), {QString::fromUtf8(c.library), config});
    // Also false when the program cannot be started or runs beyond 30 seconds.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), c.exitCode);
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(), c.output)
        << QString::fromUtf8(p.readAllStandardError()).toStdString();
}

// The stub logs this before it opens its configuration, so even "init=1" yields it.
#define NM_TRACE "--DEBUG-- stub initialize\n"
#define NM_DONE "--INFO-- OrvaneBMITest successfully completed!\n\n"

// A failing step ends the expected trace: with "update=1" no "stub finalize" follows. In
// LevelNames, "log=3:hi" is split at the colon into level 3 and text "hi", printed as WARNING; it
// precedes "stub update" because initialize logs it.
INSTANTIATE_TEST_SUITE_P(
    Runs, OrvaneBMITestProgram,
    ::testing::Values(
        ProgramCase{"Success", NM_STUB_FULL, "", 0,
                    NM_TRACE "--DEBUG-- stub update\n--DEBUG-- stub finalize\n" NM_DONE},
        ProgramCase{"LevelNames", NM_STUB_FULL, "log=3:hi\nlog=7:odd\nlog=4:inside\n", 0,
                    NM_TRACE "--WARNING-- hi\n--NONE-- odd\n--ERROR-- inside\n--DEBUG-- stub update\n"
                             "--DEBUG-- stub finalize\n" NM_DONE},
        ProgramCase{"UpdateFails", NM_STUB_FULL, "update=1\n", 1,
                    NM_TRACE "--DEBUG-- stub update\n--ERROR-- bmi_update failed!\n\n"},
        ProgramCase{"InitialiseFails", NM_STUB_FULL, "init=1\n", 1, NM_TRACE "--ERROR-- bmi_init failed!\n\n"},
        ProgramCase{"FinaliseFails", NM_STUB_FULL, "finalize=1\n", 1,
                    NM_TRACE "--DEBUG-- stub update\n--DEBUG-- stub finalize\n--ERROR-- bmi_finalize failed!\n\n"},
        ProgramCase{"EndsTheInterpreterTheLibraryStarted", NM_STUB_FULL, "python\n", 0,
                    NM_TRACE "--DEBUG-- stub update\n--DEBUG-- stub finalize\n" NM_DONE},
        ProgramCase{"NoSuchLibrary", "/nonexistent/libmodel.so", "", 1,
                    "Init of /nonexistent/libmodel.so failed!--ERROR-- Initialization of ORVANE BMI interface "
                    "failed!\n\n"},
        ProgramCase{"NameLookedUpNowhereElse", "libc.so.6", "", 1,
                    "Init of libc.so.6 failed!--ERROR-- Initialization of ORVANE BMI interface failed!\n\n"},
        ProgramCase{"NoInitialize", NM_STUB_NO_INITIALIZE, "", 1,
                    "_bmi_init not initialised\n--ERROR-- Initialization of ORVANE BMI interface failed!\n\n"},
        ProgramCase{"NoSetLogger", NM_STUB_NO_SET_LOGGER, "", 1,
                    "--ERROR-- Initialization of ORVANE BMI interface failed!\n\n"}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) { return std::string(info.param.label); });

TEST(OrvaneBMITestUsage, NeedsTheLibraryAndTheConfiguration)
{
    // First no argument at all, then a library without a configuration.
    for (const QStringList& args : {QStringList(), QStringList{QStringLiteral(NM_STUB_FULL)}})
    {
        QProcess p;
        p.start(QStringLiteral(NM_BMITEST_PATH), args);
        ASSERT_TRUE(p.waitForFinished(30000));
        EXPECT_EQ(p.exitCode(), 1);
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).toStdString(),
                  "Usage: OrvaneBMITest <ORVANE BMI library path> <yaml configuration file>\n");
    }
}
} // namespace
