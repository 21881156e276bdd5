/*
 * Runs small scripts through the kernel script filter and compares the images, tables and errors
 * that come out with values worked out in C++. NMKernelScriptRun::model() writes a pattern image
 * and chains a reader, the kernel and a writer of out.tif. A test changes settings on the returned
 * kernel before it calls run(), which returns the logged errors as a list, and then reads the file
 * back. The parameterised fixtures put tables of cases through the same chain. NMKernelScriptTypes
 * does without files: it feeds typed images from memory and links and updates the kernel itself.
 */
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "otbAttributeTable.h"

#include "NMKernelScriptTestSupport.h"
#include "NMTableReader.h"

namespace
{
using nmkerneltest::NMKernelScriptModel;
using nmkerneltest::Raster;

// Width and height differ, so a mix-up of columns and rows cannot go unnoticed. The expected
// values below index the rasters as y * cols + x.
constexpr int cols = 13;
constexpr int rows = 9;

// a pattern without symmetries, so that wrong window positions show
double pattern(int x, int y)
{
    // Gives whole numbers from 0 to 28 at most, which float holds exactly, so simple formulas can
    // be compared with EXPECT_EQ. For example (1, 0) gives 7 + 1 = 8 and (0, 1) gives 13.
    return (x * 7 + y * 13) % 17 + x;
}

/** Sum or mean over the window of radius \a r around (x, y), edges repeated outwards, the
 *  circle keeping the positions within r pixels of the centre. */
double window(const Raster& img, int x, int y, int r, bool circular, bool mean)
{
    double sum = 0;
    int n = 0;
    for (int dy = -r; dy <= r; ++dy)
    {
        for (int dx = -r; dx <= r; ++dx)
        {
            // With radius 2 the offset (2, 1) has 4 + 1 = 5 > 4 and drops out, while (2, 0) stays;
            // 13 of the 25 positions remain.
            if (circular && dx * dx + dy * dy > r * r)
            {
                continue;
            }
            // At x = 0 the offset -1 reads column 0 again. Positions beyond the edge thus still
            // count in n, and the mean divides by the same number everywhere.
            const int cx = std::clamp(x + dx, 0, cols - 1);
            const int cy = std::clamp(y + dy, 0, rows - 1);
            sum += img[static_cast<std::size_t>(cy * cols + cx)];
            ++n;
        }
    }
    return mean ? sum / n : sum;
}

class NMKernelScriptRun : public NMKernelScriptModel
{
protected:
    /** Reader "src" (UserID a) of a pattern image, the kernel, and a writer of out.tif. */
    NMScriptableKernelFilter2Wrapper* model(const QString& script, unsigned int threads = 1)
    {
        // Keeps the written pixel values, so tests can work out their expected results without
        // reading the source file again.
        input = makeImage(path("a.tif"), cols, rows, pattern);
        addReader(QStringLiteral("src"), path("a.tif"), QStringLiteral("a"));
        // The UserID "a" is the name scripts use for the image, and "a_t" for its table. The
        // component name MapKernelScript2 is what the logged errors begin with.
        NMScriptableKernelFilter2Wrapper* kernel = addKernel(QStringLiteral("MapKernelScript2"), {"src"}, script, threads);
        // Replaces the "0" that addKernel() sets.
        kernel->setNodata({"-9999"});
        addWriter(QStringLiteral("ImageWriter"), {"MapKernelScript2"})->setFileNames({qpath("out.tif")});
        return kernel;
    }

    // Empty until model() runs. It does not follow later changes to a.tif.
    Raster input;
};

TEST_F(NMKernelScriptRun, PixelFormulaOverTwoInputs)
{
    model(QStringLiteral("out = a * 2 + b;"));
    const Raster b = makeImage(path("b.tif"), cols, rows, [](int x, int y) { return x * y; });
    addReader(QStringLiteral("other"), path("b.tif"), QStringLiteral("b"));
    // model() linked only "src". The inner list holds both inputs of the one step, and it has to
    // be replaced before run(), or the script would not know the name b.
    ctrl.getComponent(QStringLiteral("MapKernelScript2"))->setInputs({{"src", "other"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Raster out = written(path("out.tif"));
    // The sizes must match before the loop, because it indexes both rasters with the same i and
    // without a bounds check.
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ(out[i], input[i] * 2 + b[i]) << i;
    }
}

// The shape is passed to the kernel as it stands, and its first letter tells the check whether to
// expect a circle. The label becomes part of the test's name.
struct WindowCase
{
    const char* label;
    const char* shape;
    int radius;
    bool mean;
};

class NMKernelScriptWindows : public NMKernelScriptRun, public ::testing::WithParamInterface<WindowCase>
{
};

TEST_P(NMKernelScriptWindows, SumAndMeanOverTheShape)
{
    const WindowCase& c = GetParam();
    // The script walks the window by position index. Dividing by numPix also tests that numPix
    // counts only the positions in the shape: for a circle of radius 3 that is 29, not the 49 of
    // the square.
    NMScriptableKernelFilter2Wrapper* kernel =
        model(QStringLiteral("s = 0;\nfor (i = 0; i < numPix; i = i + 1)\n{\n  s = s + kwinVal(a, i, thid, addr);\n}\n"
                             "out = %1;")
                  .arg(c.mean ? QStringLiteral("s / numPix") : QStringLiteral("s")),
              4);
    kernel->setRadius({{QString::number(c.radius), QString::number(c.radius)}});
    kernel->setKernelShapeType(QLatin1String(c.shape));
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Raster out = written(path("out.tif"));
    ASSERT_EQ(out.size(), input.size());
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < cols; ++x)
        {
            // A mean such as a sum over 25 has no exact float form, so the comparison allows a few
            // units in the last place. The cast brings the double result to the precision of the
            // file.
            EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(y * cols + x)],
                            static_cast<float>(window(input, x, y, c.radius, c.shape[0] == 'C', c.mean)))
                << x << ", " << y;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, NMKernelScriptWindows,
                         ::testing::Values(WindowCase{"SquareSum1", "RECTANGULAR", 1, false},
                                           WindowCase{"SquareMean2", "RECTANGULAR", 2, true},
                                           WindowCase{"CircleSum2", "CIRCULAR", 2, false},
                                           WindowCase{"CircleMean3", "CIRCULAR", 3, true}),
                         [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.label); });

// The expected result is a plain function pointer, so the lambdas in the case list cannot capture
// anything. They use their arguments and the constants and functions of this file.
struct ScriptCase
{
    const char* label;
    const char* init;
    const char* script;
    double (*expected)(double a, int index); // index: the pixel's place in row order
};

class NMKernelScriptLanguage : public NMKernelScriptRun, public ::testing::WithParamInterface<ScriptCase>
{
};

TEST_P(NMKernelScriptLanguage, ComputesTheScriptsResult)
{
    const ScriptCase& c = GetParam();
    // Runs on model()'s default of one thread. The cases that carry a variable from pixel to pixel
    // need this, since their expected values assume that the pixels are visited in row order.
    NMScriptableKernelFilter2Wrapper* kernel = model(QLatin1String(c.script));
    kernel->setInitScript({QLatin1String(c.init)});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Raster out = written(path("out.tif"));
    ASSERT_EQ(out.size(), input.size());
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        EXPECT_EQ(out[i], c.expected(input[i], static_cast<int>(i))) << i;
    }
}

// Worked values: Conditional turns 12 into 2, but 10 into -10, since 10 is not above 10.
// NestedLoops adds 0 for i = 1, 0 + 1 for i = 2 and 0 + 1 + 2 for i = 3, so t ends at 4.
// CounterFromTheInitScript gives 101 at the first pixel and one more at each next, which holds
// only if the init script runs once and n survives between pixels.
INSTANTIATE_TEST_SUITE_P(
    Scripts, NMKernelScriptLanguage,
    ::testing::Values(
        ScriptCase{"Conditional", "", "out = a > 10 ? a - 10 : -a;",
                   [](double a, int) { return a > 10 ? a - 10 : -a; }},
        ScriptCase{"LoopWithCondition", "",
                   "c = 0; for (i = 0; i < a; i = i + 1) { c = c + (fmod(i, 2) == 0 ? i : 0); } out = c;",
                   [](double a, int) {
                       // For a = 5 the loop adds 0, 2 and 4 and skips the odd numbers, which gives
                       // 6.
                       double c = 0;
                       for (int i = 0; i < a; ++i)
                       {
                           c += i % 2 == 0 ? i : 0;
                       }
                       return c;
                   }},
        ScriptCase{"NestedLoops", "",
                   "t = 0; for (i = 0; i < 4; i = i + 1) { for (j = 0; j < i; j = j + 1) { t = t + j; } } out = t + a;",
                   [](double a, int) { return a + 4; }},
        ScriptCase{"CounterFromTheInitScript", "n = 100;", "n = n + 1; out = n;",
                   [](double, int i) { return 101.0 + i; }},
        ScriptCase{"RunningMaximumWithoutInit", "", "m = m < a ? a : m; out = m;",
                   [](double, int i) {
                       // Lies below every pattern value, so the first pass replaces it with
                       // pattern(0, 0) = 0.
                       double m = -1;
                       for (int k = 0; k <= i; ++k)
                       {
                           // Turns the place in row order back into column and row: with 13
                           // columns, k = 14 is the pixel (1, 1).
                           m = std::max(m, pattern(k % cols, k / cols));
                       }
                       return m;
                   }}),
    [](const ::testing::TestParamInfo<ScriptCase>& info) { return std::string(info.param.label); });

TEST_F(NMKernelScriptRun, CallbacksReadNeighboursDistancesAndTables)
{
    // north neighbour (edge repeated), corner distance on the 30 m grid, and the band table's
    // Share column (Value, Class, Share) at the row of the pixel's class
    NMScriptableKernelFilter2Wrapper* kernel =
        model(QStringLiteral("n = kwinVal(a, 1, thid, addr); d = neigDist(numPix - 1, addr); "
                             "r = fmod(kwinVal(a, centrePixIdx, thid, addr), 3); "
                             "t = tabVal(a_t, 2, r, addr); out = n * 1000 + d + t;"));
    // Makes a window of 3 x 3, so numPix is 9. Index 1 is then the middle of the top row, the
    // north neighbour, and index 8 the bottom right corner.
    kernel->setRadius({{"1", "1"}});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Raster out = written(path("out.tif"));
    ASSERT_EQ(out.size(), input.size());
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < cols; ++x)
        {
            const double north = input[static_cast<std::size_t>(std::max(y - 1, 0) * cols + x)];
            // The Share column holds 0.25, 0.5 and 0.75 in its three rows. A pixel value of 8
            // leaves 2 when divided by 3 and so reads 0.75.
            const double share = 0.25 * (std::fmod(input[static_cast<std::size_t>(y * cols + x)], 3) + 1);
            // The factor 1000 keeps the parts apart: distance and share together stay below 44, so
            // a wrong neighbour cannot be made up for by the other two terms.
            EXPECT_FLOAT_EQ(out[static_cast<std::size_t>(y * cols + x)],
                            static_cast<float>(north * 1000 + 30 * std::sqrt(2.0) + share))
                << x << ", " << y;
        }
    }
}

// The radius is part of the case because the range of valid kernel indices depends on it.
struct ErrorCase
{
    const char* label;
    int radius;
    const char* script;
    const char* part; // expected in the logged error
};

class NMKernelScriptErrors : public NMKernelScriptRun, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(NMKernelScriptErrors, FailTheRunWithTheParserReport)
{
    const ErrorCase& c = GetParam();
    // The kernel pointer is needed only for the radius; the script and all other settings are
    // those of model().
    model(QLatin1String(c.script))->setRadius({{QString::number(c.radius), QString::number(c.radius)}});
    const QStringList errors = run();
    // the kernel's error event, then the run's report of the step's exception
    ASSERT_EQ(errors.size(), 2) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.at(0).contains(QLatin1String("MapKernelScript2: "))) << errors.at(0).toStdString();
    EXPECT_TRUE(errors.at(0).contains(QLatin1String(c.part))) << errors.at(0).toStdString();
    EXPECT_TRUE(errors.at(1).contains(QLatin1String(c.part))) << errors.at(1).toStdString();
    // The writer must not leave an image behind that could be taken for a result.
    EXPECT_EQ(nmtest::open(path("out.tif")), nullptr);
}

// Position 3 is the "*" in "a +* 2", counted from 0 and without the "out = " in front. With radius
// 1 the valid kernel indices are 0 to 8, so numPix = 9 is the first one outside.
INSTANTIATE_TEST_SUITE_P(
    Scripts, NMKernelScriptErrors,
    ::testing::Values(ErrorCase{"Syntax", 0, "out = a +* 2;", "Position:   3"},
                      ErrorCase{"UnknownName", 0, "out = a + nowhere;", "Token:      nowhere"},
                      ErrorCase{"ColumnOutOfRange", 0, "out = tabVal(a_t, 99, 0, addr);",
                                "tabVal: column index 99 is out of range"},
                      ErrorCase{"KernelIndexOutOfRange", 1, "out = kwinVal(a, numPix, thid, addr);",
                                "kwinVal: kernel index 9 is out of range (0 to 9 - 1)!"},
                      ErrorCase{"MissingLoopBrace", 0, "for (i = 0; i < 2; i = i + 1) { out = i;",
                                "Malformed for-loop"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

TEST_F(NMKernelScriptRun, EmptyScriptFailsTheRun)
{
    // model() stores a list with one empty string; this replaces it with a list that has no entry
    // at all.
    model(QString())->setKernelScript({});
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String("Parsing Error: Empty KernelScript object!"))) << errors.toStdString();
}

// an empty list names no variable: the step fails as a script that never sets its output does
TEST_F(NMKernelScriptRun, AnEmptyOutputNameListNamesNoVariableAndFailsTheRun)
{
    // The script itself is valid and does set "out". Only the missing name makes the step fail.
    model(QStringLiteral("out = a;"))->setOutputVarName({});
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String("The output variable '' is not set by the scripts!")))
        << errors.toStdString();
    EXPECT_EQ(nmtest::open(path("out.tif")), nullptr);
}

TEST_F(NMKernelScriptRun, WithoutAWorkspaceTheImageIsWrittenAndTheAuxTableFailsAsALoggedError)
{
    model(QStringLiteral("out = a;"));
    // Takes away the workspace that SetUp() set. The failed aux table is logged but does not stop
    // the run, so the image is still written with the source's values.
    ctrl.updateSettings(QStringLiteral("Workspace"), QString());
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String("MapKernelScript2: failed creating AUX table! No workspace set: the aux "
                                              "table needs an existing workspace folder!")))
        << errors.toStdString();
    EXPECT_EQ(written(path("out.tif")), input);
    // Looks in the test's own folder, which was the workspace until it was taken away above.
    EXPECT_TRUE(auxFiles().isEmpty());
}

TEST_F(NMKernelScriptRun, AWorkspaceNamedInTheFileSystemsEncodingHoldsTheAuxTable)
{
    model(QStringLiteral("out = a;"));
    // Has to come before the folder name is built and stay alive until the listing below, so that
    // every file name in between is handled under the same encoding.
    nmplugintest::Latin1FileNames latin1;
    const QString workspace = qpath("r\u00e9sultats");
    ASSERT_TRUE(QDir().mkpath(workspace));
    // The kernel is already in the model at this point, so the test also shows that a workspace
    // set later is the one that counts.
    ctrl.updateSettings(QStringLiteral("Workspace"), workspace);
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    EXPECT_EQ(QDir(workspace).entryList({QStringLiteral("aux_*.ovd")}, QDir::Files).size(), 1);
}

TEST_F(NMKernelScriptRun, ATableThatNoStepHasReadFailsTheRunNamingIt)
{
    // a TableReader's table as an input of its own, with no DataBuffer to read it first
    makeImage(path("a.tif"), cols, rows, pattern);
    addReader(QStringLiteral("src"), path("a.tif"), QStringLiteral("a"));
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // before any reader opens it.
    std::ofstream(path("classes.csv")) << "code,factor\n1,0.5\n2,1.5\n";
    auto* table = new NMTableReader();
    table->setFileName({qpath("classes.csv")});
    addProcess(QStringLiteral("TableReader1"), table);
    // The UserID is the name the script passes to tabVal().
    ctrl.getComponent(QStringLiteral("TableReader1"))->setUserID(QStringLiteral("classes"));
    addKernel(QStringLiteral("MapKernelScript2"), {"src", "TableReader1"},
              QStringLiteral("out = a * tabVal(classes, 2, 0, addr);"));
    addWriter(QStringLiteral("ImageWriter"), {"MapKernelScript2"})->setFileNames({qpath("out.tif")});
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String("The table 'classes' holds no columns: it has not been read! A "
                                              "TableReader's table reaches a kernel script through a DataBuffer that "
                                              "reads it before the script runs.")))
        << errors.toStdString();
    // Asking an unread table for column 2 could also be reported as a bad index, which would point
    // the user to the script and not to the missing DataBuffer.
    EXPECT_FALSE(errors.contains(QLatin1String("out of range"))) << errors.toStdString();
}

TEST_F(NMKernelScriptRun, AbortStopsAnEndlessLoop)
{
    // The counter only grows, so the condition never turns false and nothing but the abort can end
    // the script.
    model(QStringLiteral("x = 0; for (i = 0; i >= 0; i = i + 1) { x = i; } out = x;"), 2);
    // Written by this thread and read by the aborter, hence atomic.
    std::atomic<bool> done{false};
    std::thread aborter([&] {
        // Gives the run time to reach the script. The abort is then repeated every 50 ms, because
        // one that arrives before the run has started might have no effect.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        while (!done)
        {
            ctrl.abortModel();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    const auto start = std::chrono::steady_clock::now();
    run();
    // Must be set before join(), or the aborter would keep looping and join() would never return.
    done = true;
    aborter.join();
    // Bounds how long an abort may take to work. If it had no effect at all, run() would not
    // return and this line would not be reached.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(nmtest::open(path("out.tif")), nullptr);
}

// The text is what the user enters; the number is what the band must carry in the given type.
struct WrittenNodataCase
{
    const char* label;
    NMItkDataObjectWrapper::NMComponentType type;
    const char* nodata;
    double written;
};

class NMKernelScriptWrittenNodata : public NMKernelScriptRun, public ::testing::WithParamInterface<WrittenNodataCase>
{
};

// a result beyond the output type's range is written as the nodata value, which the band
// carries; an integer type takes the value without its fraction
TEST_P(NMKernelScriptWrittenNodata, BecomesTheWrittenBandsNodataValue)
{
    const WrittenNodataCase& c = GetParam();
    // 1e40 is beyond the largest float, about 3.4e38, and so beyond short as well. One script
    // therefore serves both cases.
    NMScriptableKernelFilter2Wrapper* kernel = model(QStringLiteral("out = a > 10 ? 1e40 : 3;"));
    kernel->setOutputNMComponentType(c.type);
    kernel->setNodata({QLatin1String(c.nodata)});
    // The component is only the holder of the process in the model; the pixel types are set on the
    // process.
    NMProcess* writer =
        qobject_cast<NMIterableComponent*>(ctrl.getComponent(QStringLiteral("ImageWriter")))->getProcess();
    // The writer has to take and write the type the kernel produces, so both of its types follow
    // the case.
    writer->setInputNMComponentType(c.type);
    writer->setOutputNMComponentType(c.type);
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    nmtest::DatasetPtr ds = nmtest::open(path("out.tif"));
    ASSERT_NE(ds, nullptr);
    int has = FALSE;
    // GDAL reports through the flag whether the band has a nodata value at all; the returned
    // number means little without it.
    EXPECT_EQ(ds->GetRasterBand(1)->GetNoDataValue(&has), c.written);
    EXPECT_TRUE(has);
    const std::vector<double> pixels = nmtest::pixels(ds.get(), 1);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        EXPECT_EQ(pixels[i], input[i] > 10 ? c.written : 3.0) << i;
    }
}

// The short case cuts -1.7 down to -1, for the band's nodata value and for the pixels alike.
INSTANTIATE_TEST_SUITE_P(
    Values, NMKernelScriptWrittenNodata,
    ::testing::Values(WrittenNodataCase{"Float", NMItkDataObjectWrapper::NM_FLOAT, "-9999", -9999},
                      WrittenNodataCase{"FractionForShort", NMItkDataObjectWrapper::NM_SHORT, "-1.7", -1}),
    [](const ::testing::TestParamInfo<WrittenNodataCase>& info) { return std::string(info.param.label); });

// Holds the ITK type, which the test maps to the wrapper's own type, and the part of the log that
// must appear.
struct NodataCase
{
    const char* label;
    otb::ImageIOBase::IOComponentType out;
    QStringList nodata;
    const char* error;
};

class NMKernelScriptNodata : public NMKernelScriptRun, public ::testing::WithParamInterface<NodataCase>
{
};

// -9999 in a uchar band would be written as 241, a valid class the next tool cannot tell apart
TEST_P(NMKernelScriptNodata, ValueTheOutputTypeCannotHoldFailsTheStepBeforeItRuns)
{
    const NodataCase& c = GetParam();
    NMScriptableKernelFilter2Wrapper* kernel = model(QStringLiteral("out = a;"));
    kernel->setOutputNMComponentType(NMItkDataObjectWrapper::mapItkToNMComponentType(c.out));
    kernel->setNodata(c.nodata);
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String(c.error))) << errors.toStdString();
    // The writer keeps its default types here, since the step has to fail before any pixel reaches
    // it.
    EXPECT_EQ(nmtest::open(path("out.tif")), nullptr);
}

// 65536 is one more than ushort can hold. A blank is no number, so it fails even for float, which
// has room for the other values.
INSTANTIATE_TEST_SUITE_P(
    Values, NMKernelScriptNodata,
    ::testing::Values(NodataCase{"NegativeForUChar", otb::ImageIOBase::UCHAR, {"-9999"},
                                 "Invalid value for 'Nodata'! The output pixel type uchar cannot hold -9999."},
                      NodataCase{"BeyondUShort", otb::ImageIOBase::USHORT, {"65536"},
                                 "Invalid value for 'Nodata'! The output pixel type ushort cannot hold 65536."},
                      NodataCase{"Blank", otb::ImageIOBase::FLOAT, {" "}, "Invalid value for 'Nodata'!"}),
    [](const ::testing::TestParamInfo<NodataCase>& info) { return std::string(info.param.label); });

TEST_F(NMKernelScriptRun, OneAndEightThreadsGiveTheSameImage)
{
    // The script mixes neighbour values, distances and coordinates. These depend on the pixel's
    // place, so a thread that worked with another thread's position or window would change the
    // result.
    NMScriptableKernelFilter2Wrapper* one =
        model(QStringLiteral("s = 0; for (i = 0; i < numPix; i = i + 1) { s = s + kwinVal(a, i, thid, addr) * "
                             "neigDist(i, addr); } out = s / numPix + xcoord - ycoord;"),
              1);
    one->setRadius({{"2", "2"}});
    // Reads the same source in the same run. The script is copied from the first kernel, so the
    // two can differ only in the number of threads.
    NMScriptableKernelFilter2Wrapper* eight =
        addKernel(QStringLiteral("eight"), {"src"}, one->getKernelScript().first(), 8);
    eight->setRadius({{"2", "2"}});
    // addKernel() leaves "0" here; this matches the value model() gives the first kernel.
    eight->setNodata({"-9999"});
    addWriter(QStringLiteral("ImageWriter8"), {"eight"})->setFileNames({qpath("out8.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Raster a = written(path("out.tif"));
    // Without this check two images that could not be read would compare as equal, both being
    // empty.
    ASSERT_EQ(a.size(), input.size());
    // Exact comparison is right here: no pixel uses the result of another, so the split into
    // threads may not change even the last digit.
    EXPECT_EQ(a, written(path("out8.tif")));
}

TEST_F(NMKernelScriptRun, AuxTableHoldsTheStatisticsOfTheWorkingThreads)
{
    NMScriptableKernelFilter2Wrapper* kernel = model(QStringLiteral("out = a; m = a * 2;"), 8);
    // eight threads on two rows: two threads compute pixels, each gives one sample, the value
    // of its row's last pixel
    makeImage(path("a.tif"), 4, 2, [](int x, int y) { return 10 * y + x; });
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    ASSERT_EQ(auxFiles().size(), 1);
    // Output 0 is the image and output 1 the aux table.
    otb::AttributeTable::Pointer aux = kernel->getOutput(1)->getOTBTab();
    ASSERT_TRUE(aux.IsNotNull());
    ASSERT_EQ(aux->GetNumRows(), 4);
    ASSERT_EQ(aux->GetNumCols(), 3);
    // rows 1 to 4, numbered by the table: minimum, maximum, mean (sum / 8 pixels), sum
    const double expected[4] = {3, 13, 2, 16};
    EXPECT_EQ(aux->GetMinPKValue(), 1);
    EXPECT_EQ(aux->GetMaxPKValue(), 4);
    for (long long r = 0; r < 4; ++r)
    {
        EXPECT_DOUBLE_EQ(aux->GetDblValue("out", r + 1), expected[r]) << r;
        // Each of the four statistics scales with the values, so m = a * 2 gives 6, 26, 4 and 32.
        // Variables other than the output variable get a column too.
        EXPECT_DOUBLE_EQ(aux->GetDblValue("m", r + 1), 2 * expected[r]) << r;
    }
}

// ------------------------------------------------------------------ pixel types

struct TypeCase
{
    otb::ImageIOBase::IOComponentType in;
    otb::ImageIOBase::IOComponentType out;
    unsigned int dims;
};

// Builds on the model fixture directly, since the chain with its float files would not carry the
// other pixel types.
class NMKernelScriptTypes : public NMKernelScriptModel, public ::testing::WithParamInterface<TypeCase>
{
};

// A buffer holding an image of the input type feeds the kernel, whose output has its own type.
TEST_P(NMKernelScriptTypes, ComputeInTheirPixelTypes)
{
    const TypeCase& c = GetParam();
    // The values run from 0 to 14, so the results reach at most 29. Even the smallest integer type
    // holds them, and every pair can be compared exactly.
    auto data = nmkerneltest::typedImage(c.in, c.dims, 5, 3, [](int x, int y) { return x + 5 * y; });
    // No UserID is given, so the script addresses the image as L0, the name from its place in the
    // input list.
    addData(QStringLiteral("src"), data, QString());
    NMScriptableKernelFilter2Wrapper* kernel =
        addKernel(QStringLiteral("MapKernelScript2"), {"src"},
                  QStringLiteral("out = kwinVal(L0, centrePixIdx, thid, addr) * 2 + 1;"));
    QStringList radius;
    // The radius needs one value for each dimension of the image.
    for (unsigned int d = 0; d < c.dims; ++d)
    {
        radius << QStringLiteral("1");
    }
    kernel->setRadius({radius});
    kernel->setInputNMComponentType(NMItkDataObjectWrapper::mapItkToNMComponentType(c.in));
    kernel->setOutputNMComponentType(NMItkDataObjectWrapper::mapItkToNMComponentType(c.out));
    kernel->setOutputNumDimensions(c.dims);
    // Linking comes after all settings, because it hands them to the filter, and before update(),
    // which computes the pixels.
    kernel->linkInPipeline(0, ctrl.getRepository());
    kernel->update();

    const Raster in = nmkerneltest::values(data, c.in, c.dims);
    const Raster out = nmkerneltest::values(kernel->getOutput(0), c.out, c.dims);
    ASSERT_EQ(out.size(), in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
    {
        EXPECT_EQ(out[i], in[i] * 2 + 1) << i;
    }
}

std::vector<TypeCase> typeCases()
{
    std::vector<TypeCase> cases;
    // Counts through the enum, which relies on the types from UCHAR to DOUBLE having consecutive
    // numbers.
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            cases.push_back({static_cast<otb::ImageIOBase::IOComponentType>(in),
                             static_cast<otb::ImageIOBase::IOComponentType>(out), 2});
        }
    }
    // One and three dimensions get a sample of three pairs each: widening, narrowing and the same
    // type. The full grid is run in two dimensions only.
    for (unsigned int dims : {1u, 3u})
    {
        cases.push_back({otb::ImageIOBase::UCHAR, otb::ImageIOBase::DOUBLE, dims});
        cases.push_back({otb::ImageIOBase::LONG, otb::ImageIOBase::SHORT, dims});
        cases.push_back({otb::ImageIOBase::FLOAT, otb::ImageIOBase::FLOAT, dims});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Pairs, NMKernelScriptTypes, ::testing::ValuesIn(typeCases()),
                         [](const ::testing::TestParamInfo<TypeCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique. The dimension has to be part of the name, since a pair
                             // such as UCHAR to DOUBLE occurs in one, two and three dimensions.
                             return "In" + std::to_string(info.param.in) + "Out" + std::to_string(info.param.out) +
                                    "D" + std::to_string(info.param.dims);
                         });

} // namespace
