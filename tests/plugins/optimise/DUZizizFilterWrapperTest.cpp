/*
 * Runs the optimisation step as part of a model: an image reader supplies image and table, the
 * step reads its settings file and allocates an option to the plots, and a writer may take the
 * image on from there. Results are checked in the table's database, in the files of the workspace
 * and in the provenance records. In a run, parameters are expanded, checked, handed to the filter
 * and recorded one after the other, so a refused value leaves the earlier ones recorded. Errors
 * come back from run() as a list of texts, which is empty on success.
 */
#include <fstream>
#include <string>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "DUZizizFilterWrapper.h"
#include "DUZizizFilterWrapperFactory.h"
#include "NMImageReader.h"
#include "NMOptimiseTestSupport.h"
#include "NMPluginTestSupport.h"

namespace
{
using nmopttest::filesIn;
using nmopttest::matching;

/** A model over the plots image: the reader "ImageReader1" (its table in SQLite unless a test
 *  says otherwise) and the step "SpatialOptimisation1" on its output, with the settings file
 *  "plots.ovs" and the workspace "ws". */
class DUZizizFilterWrapperModel : public nmplugintest::NMWriterModelTest
{
protected:
    // Tests change the reader, the step or the settings file after this and before run(); the
    // values set here are the valid starting point.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        nmopttest::makePlotsImage(path("plots.tif"));
        writeSettings(nmopttest::settings());
        ASSERT_TRUE(QDir().mkpath(qpath("ws")));
        // The workspace is a setting of the model controller and not a property of the step. It
        // reaches the filter from there, and $[ORVANE:Workspace]$ refers to it.
        ctrl.updateSettings(QStringLiteral("Workspace"), qpath("ws"));

        reader = addProcess(QStringLiteral("ImageReader1"), new NMImageReader());
        reader->setFileNames({qpath("plots.tif")});
        reader->setRATType(QStringLiteral("ATTABLE_TYPE_SQLITE"));
        // Must agree with the input type set on the optimisation step below.
        reader->setOutputNMComponentType(NMItkDataObjectWrapper::NM_INT);

        // Made by the plug-in's factory, by class name, as a model would do it. The cast gives
        // null if the factory returns nothing or another type.
        opt = qobject_cast<DUZizizFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("DUZizizFilterWrapper")));
        ASSERT_NE(opt, nullptr);
        opt->setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
        opt->setOvsFileName({qpath("plots.ovs")});
        // A time-out has to be given, since an empty list is refused when the step is linked.
        opt->setTimeOut({QStringLiteral("-1")});
        addProcess(QStringLiteral("SpatialOptimisation1"), opt, {QStringLiteral("ImageReader1")});
    }

    void writeSettings(const std::string& text)
    {
        // Replaces the whole file. The temporary stream is closed at the end of the statement, so
        // the text is on disk before a run reads it.
        std::ofstream(path("plots.ovs")) << text;
    }

    /** The allocated option of every plot, as the table database holds it after the run. */
    std::string allocation()
    {
        // The inner SELECT sorts by row index so that the names come out in the order of the
        // plots. Error output is merged in, so if the query fails the result is the error text of
        // sqlite3 and not an empty string.
        return nmtest::run("sqlite3 '" + path("plots.ovd") + "' 'SELECT group_concat(OPT_STR, \" \") FROM "
                           "(SELECT OPT_STR FROM plots_1 ORDER BY rowidx)' 2>&1");
    }

    /** Runs the model with the standard error stream captured into \a err. */
    QString runCapturing(std::string& err)
    {
        ::testing::internal::CaptureStderr();
        const QString errors = run().join(QLatin1Char('\n'));
        // Also ends the capture. GoogleTest allows one capture of a stream at a time, so the two
        // calls have to stay paired.
        err = ::testing::internal::GetCapturedStderr();
        return errors;
    }

    NMImageReader* reader = nullptr;
    DUZizizFilterWrapper* opt = nullptr;
};

TEST(DUZizizFilterWrapperTest, ThePluginOffersTheSinkSpatialOptimisation)
{
    // The last argument expects a sink.
    nmplugintest::expectPlugin<DUZizizFilterWrapper, DUZizizFilterWrapperFactory>(
        "liboptimiseplugin.so", "DUZizizFilterWrapper", "SpatialOptimisation", true);

    DUZizizFilterWrapper proc;
    EXPECT_EQ(proc.objectName(), QStringLiteral("DUZizizFilterWrapper"));
    EXPECT_TRUE(proc.getOvsFileName().isEmpty());
    // File name and time-out start empty, and both are refused in that state, so a new step can't
    // run until they are set.
    EXPECT_TRUE(proc.getTimeOut().isEmpty());
    EXPECT_TRUE(proc.getScenarioName().isEmpty());
    EXPECT_FALSE(proc.getGenerateReports());
    EXPECT_EQ(proc.getParameterHandling(), NMProcess::NM_USE_UP);
    for (const char* property : {"OvsFileName", "TimeOut", "ScenarioName", "GenerateReports"})
    {
        EXPECT_EQ(proc.getUserProperty(QLatin1String(property)), QLatin1String(property));
    }
    // The input type is shown under another name, and the number of output bands isn't shown at
    // all.
    EXPECT_EQ(proc.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("PixelType"));
    EXPECT_TRUE(proc.getUserProperty(QStringLiteral("OutputNumBands")).isEmpty());
}

TEST(DUZizizFilterWrapperTest, APixelTypeOrDimensionWithoutFilterLeavesItsUpdateToSaySo)
{
    // The nearest values outside the supported range of 1 to 3 dimensions, one on either side.
    for (int dims : {0, 4})
    {
        DUZizizFilterWrapper proc;
        proc.setInputNMComponentType(NMItkDataObjectWrapper::NM_UINT);
        proc.setInputNumDimensions(static_cast<unsigned int>(dims));
        nmplugintest::expectNoFilter(proc, true);
    }
    DUZizizFilterWrapper unknown;
    unknown.setInputNMComponentType(NMItkDataObjectWrapper::NM_UNKNOWN);
    nmplugintest::expectNoFilter(unknown, false);

    // every pixel type and dimension has its filter
    for (int code = 1; code <= 10; ++code)
    {
        // Ten pixel types times three dimensions give 30 combinations, each on a fresh wrapper, so
        // that no filter is left over from the one before.
        for (unsigned int dims = 1; dims <= 3; ++dims)
        {
            DUZizizFilterWrapper proc;
            proc.setInputNMComponentType(nmplugintest::nmType(code));
            proc.setInputNumDimensions(dims);
            proc.instantiateObject();
            ASSERT_NE(proc.getInternalProc(), nullptr) << code << " " << dims;
            EXPECT_EQ(std::string(proc.getInternalProc()->GetNameOfClass()), "DUZizizFilter");
            // no table bound yet: the output holds the image only
            QSharedPointer<NMItkDataObjectWrapper> out = proc.getOutput(0);
            ASSERT_FALSE(out.isNull());
            EXPECT_NE(out->getDataObject(), nullptr);
            EXPECT_TRUE(out->getOTBTab().IsNull());
        }
    }
}

TEST_F(DUZizizFilterWrapperModel, WritesTheAllocationIntoTheReadersTableAndHandsTheImageOn)
{
    // The step counts as a sink, yet its output can still feed another step; the writer here makes
    // use of that.
    NMStreamingImageFileWriterWrapper* writer =
        addWriter(QStringLiteral("ImageWriter1"), {QStringLiteral("SpatialOptimisation1")});
    writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    writer->setFileNames({qpath("out.tif")});
    // The allocation is looked up in the reader's database, so the output file needs no table.
    writer->setWriteTable(false);
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    // Three of the six plots get crop, in line with the limit of 50 percent in the settings. The
    // line break at the end comes from sqlite3.
    EXPECT_EQ(allocation(), "crop forest crop forest forest crop\n");
    const QStringList files = filesIn(path("ws"));
    EXPECT_EQ(matching(files, QStringLiteral("(report|ovs)_SpatialOptimisation1_<S>\\.txt")).size(), 2)
        << files.join(' ').toStdString();
    EXPECT_EQ(matching(files, QStringLiteral("lp_SpatialOptimisation1_<S>\\.lp")).size(), 1);
    // The pixels pass through unchanged; the allocation is found in the table and not in the
    // image.
    EXPECT_EQ(nmplugintest::readGrid(path("out.tif")).values, std::vector<double>({0, 1, 2, 3, 4, 5}));

    const QStringList prov = opt->getRunTimeParaProvN();
    for (const QString& record :
         {QStringLiteral("nm:Workspace=\"%1\"").arg(qpath("ws")), QStringLiteral("nm:ComponentName=\"SpatialOptimisation1\""),
          QStringLiteral("nm:OvsFileName=\"%1\"").arg(qpath("plots.ovs")), QStringLiteral("nm:GenerateReports=\"false\"")})
    {
        EXPECT_TRUE(prov.contains(record)) << record.toStdString() << "\n" << prov.join('\n').toStdString();
    }
}

TEST_F(DUZizizFilterWrapperModel, AnInMemoryTableFailsTheCheck)
{
    reader->setRATType(QStringLiteral("ATTABLE_TYPE_RAM"));
    const QString errors = run().join(QLatin1Char('\n'));
    // Messages carry the component's name in front, which tells the user which step of the model
    // failed.
    EXPECT_TRUE(errors.contains(QStringLiteral("SpatialOptimisation1: optimisation failed!"))) << errors.toStdString();
    EXPECT_TRUE(matching(filesIn(path("ws")), QStringLiteral("lp_.*")).isEmpty());
}

TEST_F(DUZizizFilterWrapperModel, AScenarioWithoutSolutionFailsTheStepWithTheSolversOutcome)
{
    std::string text = nmopttest::settings();
    const std::string bound = "crop <= 50 percent_of_total";
    // At least 150 percent of the total can't be reached, which leaves the problem without a
    // solution. If the settings no longer held the old text, find() would give npos and replace()
    // would throw, so the test can't go on with unchanged settings by accident.
    text.replace(text.find(bound), bound.size(), "crop >= 150 percent_of_total");
    writeSettings(text);
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QStringLiteral("SpatialOptimisation1: No solution to map back: lp_solve returned INFEASIBLE!")))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("SpatialOptimisation1: optimisation failed!"))) << errors.toStdString();
    // the report tells the outcome, and the table holds no allocation
    const QStringList reports = matching(filesIn(path("ws")), QStringLiteral("report_SpatialOptimisation1_<S>\\.txt"));
    ASSERT_EQ(reports.size(), 1);
    EXPECT_NE(nmplugintest::fileText(qpath("ws/" + reports.front().toStdString())).indexOf(QStringLiteral("Solver returned: INFEASIBLE")), -1);
    // Holds both for a missing column, where the text is the error of sqlite3, and for a column
    // without values.
    EXPECT_EQ(allocation().find("crop"), std::string::npos) << allocation();
}

TEST_F(DUZizizFilterWrapperModel, SettingsAndScenarioNameAreExpandedOnce)
{
    // The expression stands inside the settings file, so it is the file's content that has to be
    // expanded, not just the properties of the step. The time-out of 5 is there to be replaced by
    // the 30 below.
    writeSettings(nmopttest::settings("DATAPATH=$[ORVANE:Workspace]$/out\nTIMEOUT=5\n"));
    ASSERT_TRUE(QDir().mkpath(qpath("ws/out")));
    // 40 + 2 is evaluated, which gives "run42" in the file names and in the provenance record.
    opt->setScenarioName({QStringLiteral("run$[math:40 + 2]$")});
    opt->setTimeOut({QStringLiteral("30")});
    opt->setGenerateReports(true);
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const QStringList files = filesIn(path("ws/out"));
    EXPECT_EQ(files.size(), 6) << files.join(' ').toStdString();
    const QStringList copy = matching(files, QStringLiteral("ovs_run42_<S>\\.txt"));
    ASSERT_EQ(copy.size(), 1) << files.join(' ').toStdString();
    // The copy holds the expanded text, so it shows the folder that was used and not the
    // expression written in plots.ovs.
    EXPECT_NE(nmplugintest::fileText(qpath("ws/out/" + copy.front().toStdString()))
                  .indexOf(QStringLiteral("DATAPATH=%1/out\n").arg(qpath("ws"))),
              -1);
    EXPECT_EQ(matching(files, QStringLiteral("tab_run42_<S>\\.csv")).size(), 1);
    const QStringList prov = opt->getRunTimeParaProvN();
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:ScenarioName=\"run42\""))) << prov.join('\n').toStdString();
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:TimeOut=\"30\"")));
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:GenerateReports=\"true\"")));
    QStringList log;
    for (const QList<QVariant>& args : logSpy)
    {
        // An entry of the spy is the argument list of one signal; the first argument is the
        // message.
        log << args.at(0).toString();
    }
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("solver times out after 30 seconds!"))) << log.join('\n').toStdString();
}

TEST_F(DUZizizFilterWrapperModel, RefusedParametersFailTheStepWithTheirSpelling)
{
    // One refused value, with the text expected in the step's error and the one expected on the
    // standard error stream. Both are compared letter by letter, so the wrapper's wording can't
    // change without these.
    struct Case
    {
        QStringList ovsFileName;
        QStringList timeOut;
        const char* description;
        const char* errLine;
    };
    const Case cases[] = {
        {{}, {QStringLiteral("10")}, "Ivalid value for 'OvsFileName'!", "Invlid value for 'OvsFileName'!"},
        {{QStringLiteral("missing.ovs")}, {}, "Ivalid value for 'OvsFileName'!", "Invlid value for 'OvsFileName'!"},
        {{QString()}, {}, "Invalid value for 'TimeOut'!", "Invalid value for 'TimeOut'!"},
        {{QString()}, {QStringLiteral("ten")}, "Invalid value for 'TimeOut'!", "Invalid value for 'TimeOut'!"},
    };
    for (const Case& c : cases)
    {
        // an empty entry stands for the valid settings file
        opt->setOvsFileName(c.ovsFileName.value(0, QStringLiteral("<none>")).isEmpty() ? QStringList{qpath("plots.ovs")}
                                                                                       : c.ovsFileName);
        opt->setTimeOut(c.timeOut);
        logSpy.clear();
        std::string err;
        const QString errors = runCapturing(err);
        EXPECT_TRUE(errors.contains(QLatin1String(c.description))) << c.description << "\n" << errors.toStdString();
        // The text stops before the source line number, so edits to the wrapper that move the line
        // don't break the test.
        EXPECT_NE(err.find(std::string("ERROR - DUZizizFilterWrapper_Internal::internalLinkParameters, l. ")), std::string::npos)
            << err;
        EXPECT_NE(err.find(std::string(": ") + c.errLine), std::string::npos) << err;

        // what came before the refused value was handed over and recorded
        const QStringList prov = opt->getRunTimeParaProvN();
        EXPECT_TRUE(prov.contains(QStringLiteral("nm:ComponentName=\"SpatialOptimisation1\"")));
        // The settings file is handled before the time-out: it is recorded once when the time-out
        // is refused, and not at all when it is refused itself. The exact count of 1 also shows
        // that records of earlier runs don't pile up.
        EXPECT_EQ(prov.filter(QStringLiteral("nm:OvsFileName=")).size(),
                  QString(c.description).contains(QStringLiteral("TimeOut")) ? 1 : 0);
        EXPECT_TRUE(prov.filter(QStringLiteral("nm:TimeOut=")).isEmpty());
    }
    // Checked after all four cases: the values are refused before the filter writes anything.
    EXPECT_TRUE(filesIn(path("ws")).isEmpty());
}
} // namespace
