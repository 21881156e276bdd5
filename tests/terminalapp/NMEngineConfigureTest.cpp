/*
 * Checks how YAML text configures a small tree of model components. The parameterised test hands
 * single settings to parseYamlSetting() and compares the resulting variant, while the fixture
 * tests pass whole documents to configureModel(). Those then look at the receiving objects, the
 * controller's settings, the log text and the error count together, since a refused value has to
 * show in the log and count yet leave its target unchanged.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <yaml-cpp/yaml.h>

#include "NMQStringPrinter.h"

#include "NMEngineModelRun.h"
#include "NMEngineTestProcess.h"
#include "NMLoggingProvider.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"

namespace
{
// A model of root, an aggregate "agg" holding a test process and an aggregate "plain"
// without one; configuration messages go to a log file of the test's own.
class NMEngineConfigureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mLogFile = mDir.filePath(QStringLiteral("config.log"));
        // The log file is set before the model is built, so messages from here on go to the file
        // that log() reads.
        NMLoggingProvider::This()->setLogFileName(mLogFile);

        auto* root = new NMSequentialIterComponent();
        root->setObjectName(QStringLiteral("root"));
        mController.addComponent(root);
        mAgg = new NMSequentialIterComponent();
        mAgg->setObjectName(QStringLiteral("agg"));
        mController.addComponent(mAgg, root);
        mProc = new NMEngineTestProcess();
        mAgg->setProcess(mProc);
        mPlain = new NMSequentialIterComponent();
        mPlain->setObjectName(QStringLiteral("plain"));
        mController.addComponent(mPlain, root);
    }

    // Hands on the result of configureModel(): the tests expect true when an unknown component
    // stops the run, but false when values were merely refused, which shows in mErrors and the log
    // instead. YAML errors pass through as exceptions.
    bool configure(const char* yaml)
    {
        return configureModel(YAML::Load(yaml), &mController, mErrors);
    }

    QString log() const
    {
        QFile f(mLogFile);
        // A log that cannot be opened reads as empty, so a comparison with QString() also holds if
        // no message ever created the file.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Declared first and thus destroyed last, so the folder with the log outlives the controller.
    QTemporaryDir mDir;
    QString mLogFile;
    NMModelController mController;
    NMSequentialIterComponent* mAgg = nullptr;
    NMSequentialIterComponent* mPlain = nullptr;
    NMEngineTestProcess* mProc = nullptr;
    // Handed to configureModel() as its error counter; GoogleTest builds a new fixture for a test,
    // so it starts at 0 there.
    int mErrors = 0;
};

// One setting as it would stand in a YAML map, and the variant it should become. A default
// QVariant() as the expected value means that the conversion must be refused.
struct ConvertCase
{
    const char* property;
    const char* yaml;
    QVariant expected;
};

class NMYamlConversion : public ::testing::TestWithParam<ConvertCase>
{
};

using SL = QStringList;
using LSL = QList<QStringList>;
using LLSL = QList<QList<QStringList>>;

// QVariant cannot compare the list types it does not know, so they are compared as lists
bool sameValue(const QVariant& a, const QVariant& b)
{
    // Types are compared first because QVariant may convert when comparing: an int 3 must not pass
    // for the unsigned 3 that OutputNumBands needs. Two invalid variants share the same type and
    // reach the last line, where they are equal.
    if (a.userType() != b.userType())
    {
        return false;
    }
    if (a.userType() == qMetaTypeId<LSL>())
    {
        return a.value<LSL>() == b.value<LSL>();
    }
    if (a.userType() == qMetaTypeId<LLSL>())
    {
        return a.value<LLSL>() == b.value<LLSL>();
    }
    if (a.userType() == qMetaTypeId<NMItkDataObjectWrapper::NMComponentType>())
    {
        return a.value<NMItkDataObjectWrapper::NMComponentType>() == b.value<NMItkDataObjectWrapper::NMComponentType>();
    }
    return a == b;
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ConvertCase; without it a failing case would be printed as raw bytes.
void PrintTo(const ConvertCase& c, std::ostream* os)
{
    *os << c.property << ": " << c.yaml;
}
} // namespace

TEST_P(NMYamlConversion, ConvertsByPropertyType)
{
    const ConvertCase& c = GetParam();
    NMEngineTestProcess proc;
    // Builds a map with one entry, such as "{Radius: [[1, 1], [2]]}", because parseYamlSetting()
    // takes an iterator to a key and its value rather than a bare node.
    const YAML::Node map = YAML::Load(std::string("{") + c.property + ": " + c.yaml + "}");
    const QVariant v = parseYamlSetting(map.begin(), c.property[0] == '-' ? nullptr : &proc);
    EXPECT_TRUE(sameValue(v, c.expected)) << c.property << ": " << c.yaml;
}

// The type of the named property decides the conversion, not the look of the text: 3 becomes an
// unsigned number for OutputNumBands but is refused for Unknown. List depth must match too, so
// Radius takes lists of lists and Nested goes one level deeper.
INSTANTIATE_TEST_SUITE_P(
    Values, NMYamlConversion,
    ::testing::Values(
        ConvertCase{"Name", "some text", QVariant(QStringLiteral("some text"))},
        ConvertCase{"Name", "''", QVariant(QStringLiteral(""))},
        ConvertCase{"FileNames", "[a.tif, b.tif]", QVariant(SL{"a.tif", "b.tif"})},
        // a single value for a list is refused, also inside a nested list
        ConvertCase{"FileNames", "a.tif", QVariant()},
        ConvertCase{"FileNames", "[a.tif, [b.tif]]", QVariant()},
        ConvertCase{"Radius", "[[1, 1], [2]]", QVariant::fromValue(LSL{{"1", "1"}, {"2"}})},
        ConvertCase{"Radius", "[x, [2]]", QVariant()},
        ConvertCase{"Radius", "x", QVariant()},
        ConvertCase{"Nested", "[[[a], [b, c]], [[d]]]", QVariant::fromValue(LLSL{{{"a"}, {"b", "c"}}, {{"d"}}})},
        ConvertCase{"Nested", "[[[a], [b, c]], d]", QVariant()},
        // numbers, flags and pixel types as a model file gives them
        ConvertCase{"OutputNumBands", "3", QVariant(3u)},
        ConvertCase{"OutputNumBands", "-3", QVariant()},
        ConvertCase{"OutputNumBands", "three", QVariant()},
        ConvertCase{"OutputNumBands", "[3]", QVariant()},
        ConvertCase{"Compressed", "true", QVariant(true)},
        ConvertCase{"Compressed", "off", QVariant(false)},
        ConvertCase{"Compressed", "maybe", QVariant()},
        ConvertCase{"NMOutputComponentType", "uchar",
                    QVariant::fromValue(NMItkDataObjectWrapper::NM_UCHAR)},
        ConvertCase{"NMOutputComponentType", "Int16", QVariant()},
        ConvertCase{"Unknown", "3", QVariant()},
        // a leading '-' marks a setting (no receiving object)
        ConvertCase{"-s", "[a, b, c]", QVariant(QStringLiteral("a b c"))},
        ConvertCase{"-s", "/data/x y", QVariant(QStringLiteral("/data/x y"))},
        ConvertCase{"-s", "[a, [b]]", QVariant()}));

// One map under "agg" feeds two objects: FileNames reaches the process and Description the
// component. The Settings map goes to the controller, where a sequence is kept as one text joined
// by blanks, so [low, mid, high] reads "low mid high".
TEST_F(NMEngineConfigureTest, ProcessAndAggregatePropertiesLandOnTheirOwnObjects)
{
    EXPECT_FALSE(configure("agg: {FileNames: [in.tif], Description: smoothing}\n"
                           "plain: {Description: holder}\n"
                           "Settings: {Threshold: 500, Names: [low, mid, high]}"));
    EXPECT_EQ(mProc->getFileNames(), SL{"in.tif"});
    EXPECT_EQ(mAgg->getDescription(), QStringLiteral("smoothing"));
    EXPECT_EQ(mPlain->getDescription(), QStringLiteral("holder"));
    EXPECT_EQ(mController.getSetting(QStringLiteral("Threshold")).toString(), QStringLiteral("500"));
    EXPECT_EQ(mController.getSetting(QStringLiteral("Names")).toString(), QStringLiteral("low mid high"));
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(mErrors, 0);
}

// Names are case-sensitive: "settings" is taken for a component and not found. Entries are applied
// in document order, so "agg" before it keeps its new description, while "plain" and the later
// Settings are not reached.
TEST_F(NMEngineConfigureTest, UnknownComponentStopsTheConfigurationThere)
{
    EXPECT_TRUE(configure("agg: {Description: before}\n"
                          "settings: {A: 1}\n"
                          "plain: {Description: after}\n"
                          "Settings: {B: 2}"));
    EXPECT_EQ(mAgg->getDescription(), QStringLiteral("before"));
    EXPECT_EQ(mPlain->getDescription(), QString());
    EXPECT_FALSE(mController.getSetting(QStringLiteral("B")).isValid());
    EXPECT_EQ(log(), QStringLiteral("ERROR - Model Configuration: Couldn't find component 'settings'!"));
    EXPECT_EQ(mErrors, 1);
}

// Refused values do not end the run: Name comes last in the map and still reaches the process. The
// null entry names no component, yet it neither stops the configuration nor adds a message.
TEST_F(NMEngineConfigureTest, InvalidValuesAreReportedAndLeaveDeclaredPropertiesAlone)
{
    mAgg->setNumIterations(4);
    mProc->setFileNames({"in.tif"});
    EXPECT_FALSE(configure("nullentry: ~\n"
                           "agg: {Bogus: 1, NumIterations: many, FileNames: out.tif, Name: proc}"));
    // the key that is no property is followed by the properties there are, of the component
    // and of its process
    const QString hint = QStringLiteral("ERROR - 'Bogus' is no property of 'agg'; its properties are: ");
    const QString text = log();
    const int from = text.indexOf(hint);
    // Must be above 0, not just found, because the message about the invalid value comes before
    // the hint.
    ASSERT_GT(from, 0) << text.toStdString();
    const int to = text.indexOf(QStringLiteral("ERROR - Failed setting"), from);
    // The log has no line breaks between messages, so the property list is what lies between the
    // end of the hint and the start of the next message.
    const QStringList properties = text.mid(from + hint.size(), to - from - hint.size()).split(QStringLiteral(", "));
    EXPECT_TRUE(properties.contains(QStringLiteral("NumIterations"))) << text.toStdString();
    EXPECT_TRUE(properties.contains(QStringLiteral("FileNames"))) << text.toStdString();
    EXPECT_FALSE(properties.contains(QStringLiteral("objectName"))) << text.toStdString();
    // With the hint cut out, the remaining messages can be compared exactly, without fixing the
    // full list of properties in this test.
    EXPECT_EQ(text.left(from) + text.mid(to),
              QStringLiteral("ERROR - Found invalid value for 'agg:Bogus'!"
                             "ERROR - Failed setting 'agg:Bogus'!"
                             "ERROR - Found invalid value for 'agg:NumIterations'!"
                             "ERROR - 'agg:FileNames' takes a list, not the single value 'out.tif'!"));
    EXPECT_EQ(mAgg->getNumIterations(), 4u);
    EXPECT_EQ(mProc->getFileNames(), SL{"in.tif"});
    EXPECT_EQ(mProc->getName(), QStringLiteral("proc"));
    // QObject::setProperty() would add a dynamic property for an undeclared name, so this shows
    // that the unknown key was not simply set.
    EXPECT_FALSE(mAgg->property("Bogus").isValid());
    EXPECT_EQ(mErrors, 4);
}

// NumIterations lands on the component and the other three on its process, which shows that values
// are converted by declared type on both objects.
TEST_F(NMEngineConfigureTest, NumbersFlagsAndPixelTypesAreSetAsTheModelFileSetsThem)
{
    EXPECT_FALSE(configure("agg: {NumIterations: 7, Compressed: true, NMOutputComponentType: short, "
                           "OutputNumBands: 3}"));
    EXPECT_EQ(log(), QString());
    EXPECT_EQ(mErrors, 0);
    EXPECT_EQ(mAgg->getNumIterations(), 7u);
    EXPECT_TRUE(mProc->getCompressed());
    EXPECT_EQ(mProc->getOutputComponentType(), otb::ImageIOBase::SHORT);
    EXPECT_EQ(mProc->getOutputNumBands(), 3u);
}

// Unlike a refused value, which is logged and counted, this failure leaves configureModel() as an
// exception that its caller has to handle.
TEST_F(NMEngineConfigureTest, ASequenceForATextPropertyIsAConversionError)
{
    EXPECT_THROW(configure("agg: {Name: [a, b]}"), YAML::Exception);
}
