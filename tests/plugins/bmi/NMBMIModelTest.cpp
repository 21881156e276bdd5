#include <algorithm>
#include <csignal>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include "NMBMITestSupport.h"
#include "NMJobProcess.h"
#include "NMPluginTestSupport.h"
#include "nmMemoryLimit.h"

// Models of a reader, the BMI process and a writer, run by the engine, with a Python model that
// the test writes into the workspace.

namespace
{
class NMBMIModel : public nmtest::NMGDALTest
{
protected:
    // a signalled engine ends at once: its run is aborted, Python finalised, the process ends
    // (about 0.1 s); under the sanitizers that end alone takes 2.5 to 3 s of an idle machine (the
    // leak check 1.5 s, then the stacks recorded for each of Python's frees as it is finalised),
    // several times that on a loaded one. A model whose loop is not interrupted never ends.
#if defined(NM_ADDRESS_SANITIZER)
    static constexpr qint64 kEndsWithinMs = 15000;
#else
    static constexpr qint64 kEndsWithinMs = 3000;
#endif

    void SetUp() override
    {
        nmtest::NMGDALTest::SetUp();
        workspace = qpath("ws");
        models = workspace + QStringLiteral("/models");
        ASSERT_TRUE(QDir().mkpath(models));
        // 600 x 520 float pixels of biomass between 0 and 3
        input = nmplugintest::makeGeoTIFF((workspace + QStringLiteral("/in.tif")).toStdString(), 600, 520, "grass");
        ASSERT_TRUE(nmbmitest::writeText(models + QStringLiteral("/grow.py"), nmbmitest::kGrowthModel));
    }

    QString qpath(const std::string& name) const { return QString::fromStdString(path(name)); }

    void configure(const std::string& yaml)
    {
        ASSERT_TRUE(nmbmitest::writeText(workspace + QStringLiteral("/grow.yaml"), yaml));
    }

    /*! The engine's arguments for the growth model, or for the model file \a model. */
    QStringList modelArgs(const QString& model = QStringLiteral(NM_TEST_SOURCE_DIR "/bmi_growth.ovm")) const
    {
        return {QStringLiteral("--model"),     model,
                QStringLiteral("--workspace"), workspace,
                QStringLiteral("--logfile"),   qpath("run.log"),
                QStringLiteral("--logprov")};
    }

    /*! The engine's run of the growth model; the log's text in \a log. */
    nmplugintest::NMEngineRun runModel(QString& log)
    {
        nmplugintest::NMEngineRun r = nmplugintest::runEngine(modelArgs(), qpath("home"));
        log = nmplugintest::fileText(qpath("run.log"));
        return r;
    }

    /*! Starts the growth model in \a engine and waits until its update runs; false when it did
     *  not come so far within a minute. */
    bool startUntilUpdating(QProcess& engine)
    {
        nmplugintest::startEngine(engine, modelArgs(), qpath("home"));
        const QString running = workspace + QStringLiteral("/grow.yaml.running");
        for (int i = 0; i < 1200 && !QFile::exists(running); ++i)
        {
            if (engine.waitForFinished(50))
            {
                return false;
            }
        }
        return QFile::exists(running);
    }

    /*! Sends \a signal to \a engine's process group: true when the engine ended within
     *  kEndsWithinMs, with exit code 1 and \a text on the standard error stream. */
    static bool endsAfter(NMJobProcess& engine, int signal, const QString& text)
    {
        QElapsedTimer timer;
        timer.start();
        engine.signalGroup(signal);
        const bool ended = engine.waitForFinished(kEndsWithinMs + 7000);
        const qint64 ms = timer.elapsed();
        const QString err = QString::fromUtf8(engine.readAllStandardError());
        EXPECT_TRUE(err.contains(text)) << err.toStdString();
        EXPECT_TRUE(ended && engine.exitStatus() == QProcess::NormalExit && engine.exitCode() == 1)
            << "ended " << ended << ", status " << engine.exitStatus() << ", code " << engine.exitCode() << ": "
            << err.toStdString();
        EXPECT_LT(ms, kEndsWithinMs) << "the engine ended " << ms << " ms after the signal";
        return ended && ms < kEndsWithinMs && engine.exitStatus() == QProcess::NormalExit && engine.exitCode() == 1;
    }

    /*! The growth model run alone by Python on the input values: the new biomass and the growth. */
    std::vector<double> runAlone(const char* output)
    {
        std::string values;
        for (const double v : input)
        {
            values += std::to_string(v) + "\n";
        }
        const QString valueFile = qpath("values.txt");
        EXPECT_TRUE(nmbmitest::writeText(valueFile, values));
        const QString script = QStringLiteral(
                                   "import sys\nimport numpy as np\nsys.path.insert(0, '%1')\nimport grow\n"
                                   "m = grow.Grow()\nm.initialize('%2')\n"
                                   "m.set_value('biomass', np.loadtxt('%3', dtype=np.float32))\nm.update()\n"
                                   "print('\\n'.join(repr(float(v)) for v in m.get_value_ptr('%4')))\n")
                                   .arg(models, workspace + QStringLiteral("/grow.yaml"), valueFile,
                                        QString::fromLatin1(output));
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
        EXPECT_TRUE(python.waitForFinished(60000));
        EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
        std::vector<double> out;
        for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        {
            out.push_back(line.toDouble());
        }
        return out;
    }

    std::string file(const char* stem, int step) const
    {
        return (workspace + QStringLiteral("/%1_%2.tif").arg(QLatin1String(stem)).arg(step)).toStdString();
    }

    QString workspace;
    QString models;
    std::vector<double> input;
};

TEST_F(NMBMIModel, EachStepRunsTheModelOverTheStripsAndWritesWhatItComputesAlone)
{
    configure(nmbmitest::growthConfig(models));
    QString log;
    const nmplugintest::NMEngineRun r = runModel(log);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral(" ERROR: "))) << log.toStdString();

    const std::vector<double> biomass = runAlone("biomass");
    const std::vector<double> growth = runAlone("growth");
    ASSERT_EQ(biomass.size(), input.size());
    for (int step = 1; step <= 2; ++step)
    {
        const nmplugintest::Grid b = nmplugintest::readGrid(file("biomass", step));
        const nmplugintest::Grid g = nmplugintest::readGrid(file("growth", step));
        ASSERT_EQ(b.values.size(), input.size()) << "step " << step;
        ASSERT_EQ(g.values.size(), input.size()) << "step " << step;
        EXPECT_EQ(b.values, biomass) << "step " << step;
        EXPECT_EQ(g.values, growth) << "step " << step;

        // each piece the writer asked for was one exchange: a rectangle of one update, the updates
        // numbered in the order their first pixels come, more than one of them
        const nmplugintest::Grid pieces = nmplugintest::readGrid(file("piece", step));
        ASSERT_EQ(pieces.values.size(), input.size());
        struct Box
        {
            int row0, col0, row1, col1;
            std::size_t count;
        };
        std::map<double, Box> boxes;
        double last = 0;
        for (int row = 0; row < 520; ++row)
        {
            for (int col = 0; col < 600; ++col)
            {
                const double v = pieces.values[static_cast<std::size_t>(row) * 600 + col];
                auto it = boxes.find(v);
                if (it == boxes.end())
                {
                    ASSERT_EQ(v, last + 1) << row << ", " << col << ": the updates came out of order";
                    last = v;
                    boxes[v] = Box{row, col, row, col, 1};
                    continue;
                }
                Box& b = it->second;
                b.row1 = std::max(b.row1, row);
                b.col0 = std::min(b.col0, col);
                b.col1 = std::max(b.col1, col);
                ++b.count;
            }
        }
        for (const auto& entry : boxes)
        {
            const Box& b = entry.second;
            EXPECT_EQ(b.count, static_cast<std::size_t>(b.row1 - b.row0 + 1) * (b.col1 - b.col0 + 1))
                << "update " << entry.first << " is no rectangle";
        }
        EXPECT_GT(last, 1) << "step " << step << " ran the model once over the whole image";
    }
    // an output of its own, not the model's memory, at every pixel the model computed
    EXPECT_NE(growth, std::vector<double>(growth.size(), 0.0));

    // the second step reloaded the module and initialised a fresh instance
    EXPECT_EQ(log.count(QStringLiteral("Module 'grow' imported")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Re-loading module 'grow' ...")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("Successfully initialised 'Logistic growth'!")), 2) << log.toStdString();

    const QStringList provFiles = QDir(workspace).entryList({QStringLiteral("*.provn")}, QDir::Files);
    ASSERT_EQ(provFiles.size(), 1);
    const QString prov = nmplugintest::fileText(QDir(workspace).filePath(provFiles.first()));
    for (const QString& attr : {QStringLiteral("nm:YamlConfigFileName=\"%1/grow.yaml\"").arg(workspace),
                                QStringLiteral("nm:InputNames=\"biomass\""),
                                QStringLiteral("nm:OutputNames=\"biomass growth piece\"")})
    {
        EXPECT_TRUE(prov.contains(attr)) << attr.toStdString() << "\n" << prov.toStdString();
    }
}

struct FailureCase
{
    const char* label;
    const char* yaml;      // "" for the growth model's configuration, with extra lines below
    const char* extra;
    const char* messages[3];
};

class NMBMIModelFailures : public NMBMIModel, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(NMBMIModelFailures, FailTheRunWithTheirReason)
{
    const FailureCase& c = GetParam();
    std::string yaml = *c.yaml != '\0' ? std::string(c.yaml) : nmbmitest::growthConfig(models, c.extra);
    const std::string models_ = models.toStdString();
    for (std::size_t at = yaml.find("@MODELS@"); at != std::string::npos; at = yaml.find("@MODELS@"))
    {
        yaml.replace(at, 8, models_);
    }
    configure(yaml);
    QString log;
    const nmplugintest::NMEngineRun r = runModel(log);
    EXPECT_EQ(r.exitCode, 1) << log.toStdString();
    for (const char* message : c.messages)
    {
        if (message != nullptr)
        {
            const QString text = QString::fromUtf8(message).replace(QStringLiteral("@MODELS@"), models);
            EXPECT_TRUE(log.contains(text)) << text.toStdString() << "\n" << log.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, NMBMIModelFailures,
    ::testing::Values(
        FailureCase{"MissingModule",
                    "OrvaneBMIConfig:\n  type: bmi-python\n  class_name: Grow\n  library_name: @MODELS@/nosuch.py\n"
                    "  path: @MODELS@\n",
                    "",
                    {"ModuleNotFoundError: No module named 'nosuch'", "Failed initialising '@MODELS@/nosuch.py'!",
                     "BMI library initialisation failed!"}},
        FailureCase{"BadYaml", "OrvaneBMIConfig:\n  type: [bmi-python\n", "",
                    {"yaml-cpp: error at line", "BMI library initialisation failed!", nullptr}},
        FailureCase{"PathAsSequence", "OrvaneBMIConfig:\n  type: bmi-python\n  path: [a, b]\n", "",
                    {"yaml-cpp: error at line 3", "BMI library initialisation failed!", nullptr}},
        FailureCase{"NoConfigKey", "Config:\n  type: bmi-python\n", "",
                    {"OrvaneBMIConfig not found in yaml!", "BMI library initialisation failed!", nullptr}},
        FailureCase{"NativeModel", "OrvaneBMIConfig:\n  type: BMI-Python\n", "",
                    {"type 'BMI-Python' is none of bmi-python; a native model is used.",
                     "Oopsi - can't handle native libs yet :-(", "BMI library initialisation failed!"}},
        FailureCase{"UnreadableFolder",
                    "OrvaneBMIConfig:\n  type: bmi-python\n  class_name: Grow\n  library_name: grow.py\n"
                    "  path: @MODELS@:/nonexistent/models\n",
                    "",
                    {"path: '/nonexistent/models' is not a readable path!", "BMI library initialisation failed!",
                     nullptr}},
        FailureCase{"WrongShape", "", "bug: short\n",
                    {"PythonBMI::GetValuePtr(): 'growth' is no C-contiguous NumPy array of", "The BMI model gives no "
                                                                                             "values for 'growth'!",
                     nullptr}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

TEST_F(NMBMIModel, AThreadTheModelLeavesRunningDoesNotKeepTheEngineFromEnding)
{
    configure(nmbmitest::growthConfig(models, "bug: thread\n"));
    QString log;
    const nmplugintest::NMEngineRun r = runModel(log);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << log.toStdString();
    // one thread per initialised model
    EXPECT_TRUE(r.err.contains(QStringLiteral("Python threads still running ('forever'")) &&
                r.err.contains(QStringLiteral("): the program ends without waiting for them!")))
        << r.err.toStdString();
}

TEST_F(NMBMIModel, AProcessTheModelLeavesRunningDoesNotKeepTheEngineFromEnding)
{
    configure(nmbmitest::growthConfig(models, "bug: process\n"));
    QString log;
    const nmplugintest::NMEngineRun r = runModel(log);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString() << log.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("Python processes still running ('sleeper'")) &&
                r.err.contains(QStringLiteral("): they end with the program!")))
        << r.err.toStdString();
}

// SIGTERM (a kill), SIGINT (a terminal's Ctrl-C, which the interpreter has a handler of its own
// for) and SIGHUP (a closed terminal) hand the model its KeyboardInterrupt.
TEST_F(NMBMIModel, ATerminationSignalInterruptsAModelThatLoops)
{
    configure(nmbmitest::growthConfig(models, "bug: loop\n"));
    const struct
    {
        int number;
        const char* name;
    } requests[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& request : requests)
    {
        QFile::remove(workspace + QStringLiteral("/grow.yaml.running"));
        NMJobProcess engine;
        ASSERT_TRUE(startUntilUpdating(engine)) << engine.readAllStandardError().toStdString();
        EXPECT_TRUE(
            endsAfter(engine, request.number,
                      QStringLiteral("Terminated (%1): the model run is aborted!").arg(QLatin1String(request.name))))
            << request.name;
    }
}

TEST_F(NMBMIModel, ASecondSIGTERMEndsTheEngineAtOnce)
{
    // a model asleep in a system call learns of the interrupt only when it wakes up
    configure(nmbmitest::growthConfig(models, "bug: sleep\n"));
    NMJobProcess engine;
    ASSERT_TRUE(startUntilUpdating(engine)) << engine.readAllStandardError().toStdString();
    engine.signalGroup(SIGTERM);
    EXPECT_FALSE(engine.waitForFinished(1000));
    EXPECT_TRUE(endsAfter(engine, SIGTERM, QStringLiteral("Terminated (SIGTERM) again: the engine ends at once!")));
}

// Once the model has run, the interpreter's own SIGINT handler would only note a Ctrl-C for Python
// code that no longer runs: the program that runs next, and the one it started, end with the run.
TEST_F(NMBMIModel, ACtrlCAfterTheModelEndsTheRunAndItsPrograms)
{
    configure(nmbmitest::growthConfig(models));
    const QString pidFile = workspace + QStringLiteral("/sleep.pid");
    QFile fixture(QStringLiteral(NM_TEST_SOURCE_DIR "/bmi_growth.ovm"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    // the growth model's pipeline and the program in aggregates of their own, which run in the
    // order of their names
    const QString model =
        QString::fromUtf8(fixture.readAll())
            .replace(QStringLiteral("<Subcomponents>ImageReader1 BMIModel1 ImageWriter1</Subcomponents>"),
                     QStringLiteral("<Subcomponents>AggrComp1 AggrComp2</Subcomponents>"))
            .replace(
                QStringLiteral("</Model>"),
                QStringLiteral("    <NMSequentialIterComponent name=\"AggrComp1\">\n"
                               "        <Property name=\"objectName\"><string>AggrComp1</string></Property>\n"
                               "        <Subcomponents>ImageReader1 BMIModel1 ImageWriter1</Subcomponents>\n"
                               "    </NMSequentialIterComponent>\n"
                               "    <NMSequentialIterComponent name=\"AggrComp2\">\n"
                               "        <Property name=\"objectName\"><string>AggrComp2</string></Property>\n"
                               "        <Subcomponents>ExternalExec1</Subcomponents>\n"
                               "    </NMSequentialIterComponent>\n"
                               "    <NMSequentialIterComponent name=\"ExternalExec1\">\n"
                               "        <Property name=\"objectName\"><string>ExternalExec1</string></Property>\n"
                               "        <Process name=\"NMExternalExecWrapper\">\n"
                               "            <Property name=\"Command\"><stringlist><string>sh -c \"sleep 1000 &amp; "
                               "echo $! > %1; wait; true\"</string></stringlist></Property>\n"
                               "        </Process>\n"
                               "    </NMSequentialIterComponent>\n</Model>")
                    .arg(pidFile));
    const QString modelFile = workspace + QStringLiteral("/after.ovm");
    ASSERT_TRUE(nmbmitest::writeText(modelFile, model.toStdString()));

    NMJobProcess engine;
    nmplugintest::startEngine(engine, modelArgs(modelFile), qpath("home"));
    QString pidText;
    for (int i = 0; i < 1200 && pidText.isEmpty() && !engine.waitForFinished(50); ++i)
    {
        const QString text = nmplugintest::fileText(pidFile).trimmed();
        pidText = text == QStringLiteral("<missing>") ? QString() : text;
    }
    ASSERT_FALSE(pidText.isEmpty()) << engine.readAllStandardError().toStdString();
    EXPECT_FALSE(QDir(workspace).entryList({QStringLiteral("biomass_*.tif")}).isEmpty()) << "the model ran first";
    EXPECT_TRUE(endsAfter(engine, SIGINT, QStringLiteral("Terminated (SIGINT): the model run is aborted!")));
    EXPECT_TRUE(nmEndsSoon(static_cast<pid_t>(pidText.toLong()))) << "the program's program outlived the engine";
}

TEST_F(NMBMIModel, AConfigurationThatCannotBeReadIsNamedAsTheModelGivesIt)
{
    // no grow.yaml in the workspace
    QString log;
    const nmplugintest::NMEngineRun r = runModel(log);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(log.contains(
        QStringLiteral("Failed reading BMI model configuration from '$[ORVANE:Workspace]$/grow.yaml'!")))
        << log.toStdString();
}

} // namespace
