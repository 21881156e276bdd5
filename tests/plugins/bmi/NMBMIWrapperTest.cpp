/*
 * Tests the BMI process by itself, with a small Python model in place of a real one and without
 * running an update. The fixture makes the process through the plug-in's factory, puts it into a
 * pipeline model and writes the Python module to a scratch folder. A test then writes a YAML
 * configuration, links one step, which is when the Python model is initialised, and checks the
 * captured log, the provenance attributes and the outputs. The configuration must therefore be in
 * place before the step is linked.
 */
#include <string>

#include <QDir>

#include <gtest/gtest.h>

#include "NMBMITestSupport.h"
#include "NMBMIWrapper.h"
#include "NMPluginTestSupport.h"

// The BMI process from the plug-in, linked in a model of its own: the configuration it reads, the
// model it initialises, its messages and its outputs.

namespace
{
// Holds just what linking calls for: there is no update or set_value, so a pipeline with this
// model can be linked but not executed. The class body ends the text, so a further method indented
// by four spaces can be appended to it, as the failure test does.
const char* const kSnowModel = R"(
class Snow:
    def initialize(self, config):
        pass

    def get_component_name(self):
        return "snow model"

    def get_input_var_names(self):
        return ("precip",)

    def get_output_item_count(self):
        return 1

    def get_output_var_names(self):
        return ("swe",)
)";

class NMBMIWrapperTest : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        nmplugintest::NMWriterModelTest::SetUp();
        proc = qobject_cast<NMBMIWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMBMIWrapper")));
        // The cast gives null when the factory returns nothing or another type. A fatal failure in
        // SetUp makes GoogleTest skip the test body, so the tests can use proc unchecked.
        ASSERT_NE(proc, nullptr);
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
        addProcess(QStringLiteral("Snow1"), proc);
        ASSERT_TRUE(QDir().mkpath(qpath("models")));
        ASSERT_TRUE(QDir().mkpath(qpath("lib")));
        ASSERT_TRUE(nmbmitest::writeText(qpath("models/snow.py"), kSnowModel));
    }

    // Replaces any earlier snow.yaml. A failed ASSERT leaves just this function: the test is
    // marked as failed, but its body goes on.
    void configure(const std::string& yaml)
    {
        ASSERT_TRUE(nmbmitest::writeText(qpath("snow.yaml"), yaml));
        proc->setYamlConfigFileName(qpath("snow.yaml"));
    }

    /*! Whether a logged line holds \a text. */
    bool logged(const QString& text) const
    {
        for (const QList<QVariant>& args : logSpy)
        {
            if (args.at(0).toString().contains(text))
            {
                return true;
            }
        }
        return false;
    }

    // The captured messages in one string, for the text of a failed expectation.
    std::string logText() const
    {
        QStringList lines;
        for (const QList<QVariant>& args : logSpy)
        {
            lines << args.at(0).toString();
        }
        return lines.join(QString()).toStdString();
    }

    NMBMIWrapper* proc = nullptr;
};

TEST_F(NMBMIWrapperTest, OffersItsPropertiesUnderTheirNames)
{
    EXPECT_EQ(proc->objectName(), QStringLiteral("NMBMIWrapper"));
    // A property on offer maps to its display name, which may differ from its own, as
    // OutputNumDimensions does; one that is not on offer gives an empty string.
    EXPECT_EQ(proc->getUserProperty(QStringLiteral("YamlConfigFileName")), QStringLiteral("YamlConfigFileName"));
    EXPECT_EQ(proc->getUserProperty(QStringLiteral("OutputNumDimensions")), QStringLiteral("NumDimensions"));
    EXPECT_EQ(proc->getUserProperty(QStringLiteral("InputNumDimensions")), QString());
    EXPECT_EQ(proc->getUserProperty(QStringLiteral("InputNumBands")), QString());
    // before the filter exists
    EXPECT_TRUE(proc->getOutput(0u).isNull());
    EXPECT_TRUE(proc->getOutput(QStringLiteral("swe")).isNull());
}

TEST_F(NMBMIWrapperTest, ReadsTheConfigurationAndInitialisesTheModelItNames)
{
    // Two details of the parsing are covered here: the module name ends at the first dot, so
    // snow.model.py imports 'snow', and the empty entry between the two colons of the path is
    // dropped, so the folders are logged as 'models:lib'.
    configure("OrvaneBMIConfig:\n  type: bmi-python\n  class_name: Snow\n  library_name: " + path("models") +
              "/snow.model.py\n  path: " + path("models") + "::" + path("lib") + "\n  issink: false\n");
    // Set before linking, so that debug messages written during initialisation reach the log as
    // well.
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
    const QStringList prov = linkStep(proc);
    EXPECT_TRUE(logged(QStringLiteral("Successfully initialised 'snow model'!"))) << logText();
    EXPECT_TRUE(logged(QStringLiteral("Module 'snow' imported"))) << logText();
    EXPECT_TRUE(logged(QStringLiteral("PythonBMI::initialize - added '%1:%2' to system path!")
                           .arg(qpath("models"), qpath("lib"))))
        << logText();
    // Flags are logged as 0 or 1. The YAML sets issink but neither streamable nor threadable, so
    // the last two lines show their defaults.
    for (const char* line : {"type = bmi-python", "class_name = Snow", "issink = 0", "streamable = 1", "threadable = 0"})
    {
        EXPECT_TRUE(logged(QString::fromLatin1(line))) << line << "\n" << logText();
    }
    // InputNames is expected to be empty although the model itself names 'precip' as an input.
    EXPECT_EQ(prov, (QStringList{QStringLiteral("nm:YamlConfigFileName=\"%1\"").arg(qpath("snow.yaml")),
                                 QStringLiteral("nm:InputNames=\"\""), QStringLiteral("nm:OutputNames=\"swe\"")}));

    // the model's output by its name; other names and indices give no image
    ASSERT_FALSE(proc->getOutput(QStringLiteral("swe")).isNull());
    EXPECT_NE(proc->getOutput(QStringLiteral("swe"))->getDataObject(), nullptr);
    EXPECT_EQ(proc->getOutput(QStringLiteral("swe"))->getDataObject(), proc->getOutput(0u)->getDataObject());
    // An unknown name gives a wrapper without a data object, whereas an index past the last output
    // gives a null pointer, so callers have to check for both.
    EXPECT_EQ(proc->getOutput(QStringLiteral("snow"))->getDataObject(), nullptr);
    EXPECT_EQ(proc->getOutput(QStringLiteral("AuxTab"))->getDataObject(), nullptr);
    EXPECT_TRUE(proc->getOutput(1u).isNull());
}

struct LevelCase
{
    int level;
    const char* shown; // the level's word in the log, or "" for none
};

class NMBMIWrapperLevels : public NMBMIWrapperTest, public ::testing::WithParamInterface<LevelCase>
{
};

TEST_P(NMBMIWrapperLevels, MapTheModelsLevelsToTheLogs)
{
    const LevelCase& c = GetParam();
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
    // Drops what was logged during set-up, so that the counts below concern this one message.
    logSpy.clear();
    proc->bmilog(c.level, "a model message");
    if (*c.shown == '\0')
    {
        EXPECT_EQ(logSpy.count(), 0) << logText();
    }
    else
    {
        ASSERT_EQ(logSpy.count(), 1);
        EXPECT_TRUE(logSpy.at(0).at(0).toString().contains(QStringLiteral("%1: a model message").arg(QLatin1String(c.shown))))
            << logText();
    }
}

// Covers levels 0 to 5 and one value beyond each end. The model's scale is finer than the log's: 0
// and 1 both become DEBUG, 4 and 5 both ERROR, while -1 and 6 log nothing.
INSTANTIATE_TEST_SUITE_P(Levels, NMBMIWrapperLevels,
                         ::testing::Values(LevelCase{-1, ""}, LevelCase{0, "DEBUG"}, LevelCase{1, "DEBUG"},
                                           LevelCase{2, "INFO"}, LevelCase{3, "WARNING"}, LevelCase{4, "ERROR"},
                                           LevelCase{5, "ERROR"}, LevelCase{6, ""}));

TEST_F(NMBMIWrapperTest, AStepWhoseModelFailsDoesNotDriveTheModelOfTheStepBefore)
{
    // Here library_name is a bare file name, so the module is found through the path entry.
    configure("OrvaneBMIConfig:\n  type: bmi-python\n  class_name: Snow\n  library_name: snow.py\n  path: " +
              path("models") + "\n");
    linkStep(proc);
    ASSERT_TRUE(logged(QStringLiteral("Successfully initialised 'snow model'!"))) << logText();

    // the next step's model raises in initialize
    ASSERT_TRUE(nmbmitest::writeText(qpath("models/snow.py"),
                                     std::string(kSnowModel) + "\n    def initialize(self, config):\n"
                                                               "        raise ValueError('no snow today')\n"));
    // as the aggregate does after each step
    proc->reset();
    try
    {
        // Called directly, not through linkStep, so that the exception can be examined here. The
        // appended initialize replaces the first one, since the later definition in a Python class
        // body wins, but it takes effect only if the module is loaded anew.
        proc->linkInPipeline(1, ctrl.getRepository());
        ADD_FAILURE() << "the step went on";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getDescription(), "BMI library initialisation failed!");
    }
    // The exception carries just the general message; the Python error and the library's name are
    // found in the log.
    EXPECT_TRUE(logged(QStringLiteral("ValueError: no snow today"))) << logText();
    EXPECT_TRUE(logged(QStringLiteral("Failed initialising 'snow.py'!"))) << logText();
}

} // namespace
