/*
 * Checks how the model canvas takes over a configuration, be it from a YAML file or from the
 * settings of a user tool. A typical test writes a file into a temporary folder, loads it or picks
 * an entry in the tool box, and then compares component properties, controller settings, the path
 * field and the collected log lines. Changes to the model are sent to the controller's thread with
 * a blocking call, which also serves to wait for updates queued there earlier. Tools are placed
 * straight into the main window's action map and deleted again at the end of the test. One test
 * works without a main window and holds the canvas against the engine's own configuration
 * function.
 */
#include <memory>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMDataComponent.h"
#include "NMEngineModelRun.h"
#include "NMEngineTestProcess.h"
#include "NMLogger.h"
#include "NMModelAction.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMModelViewWidget.h"
#include "NMSequentialIterComponent.h"
#include "ORVANEMainWin.h"

using SL = QStringList;
using LSL = QList<QStringList>;
using LLSL = QList<QList<QStringList>>;

namespace
{
/*! Values of the same type and content; QVariant learns to compare the nested list types. */
bool sameValue(const QVariant& a, const QVariant& b)
{
    // the hover editor registers them too when it is made first
    static const bool bRegistered =
        (QMetaType::hasRegisteredComparators<LSL>() || QMetaType::registerEqualsComparator<LSL>())
        && (QMetaType::hasRegisteredComparators<LLSL>() || QMetaType::registerEqualsComparator<LLSL>());
    // The types are compared first because QVariant converts before it compares, so the number 7
    // and the text "7" would count as equal. The registration happens once per program run; asking
    // for existing comparators first matters because registering a type a second time reports
    // failure.
    return bRegistered && a.userType() == b.userType() && a == b;
}

/*! A user tool that is no model tool. */
class NMPlainTool : public NMAbstractAction
{
public:
    NMPlainTool() : NMAbstractAction(QStringLiteral("plain"), nullptr) {}
    void updateSettings(const QString& /*key*/, QVariant /*value*/) override {}
};
} // namespace

/*! The canvas of a main window, whose model of "root" holds the aggregate "agg" with a test
 *  process and the aggregate "plain" without one; the canvas logs at every level into
 *  logLines as "LEVEL: text". */
class NMModelConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running on pointers that were not set.
        ASSERT_TRUE(dir.isValid());
        win = std::make_unique<ORVANEMainWin>();
        canvas = win->findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"));
        ASSERT_NE(canvas, nullptr);
        ctrl = canvas->getModelController();
        // The canvas is the logger's parent and deletes it, so TearDown has nothing to do for it.
        logger = new NMLogger(canvas);
        logger->setLogLevel(NMLogger::NM_LOG_DEBUG);
        canvas->setLogger(logger);
        QObject::connect(logger, &NMLogger::sendLogMsg, [this](const QString& line) {
            // Cuts off the first word of a line and the blank and line break at its end, leaving
            // "LEVEL: text". The dot also matches line breaks, so a message of several lines is
            // kept in one piece.
            static const QRegularExpression form(QStringLiteral("^\\S+ (\\w+): (.*) \\n$"),
                                                 QRegularExpression::DotMatchesEverythingOption);
            const QRegularExpressionMatch m = form.match(line);
            // A line of another form is kept whole, so that it shows up in a comparison instead of
            // getting lost.
            logLines << (m.hasMatch() ? m.captured(1) + QStringLiteral(": ") + m.captured(2) : line);
        });

        // The two aggregates differ in one point: agg has a process, so a property written under
        // its name may belong to either object, while plain has just its own.
        inModel([this]() {
            NMModelComponent* root = ctrl->getComponent(QStringLiteral("root"));
            agg = new NMSequentialIterComponent();
            agg->setObjectName(QStringLiteral("agg"));
            ctrl->addComponent(agg, root);
            proc = new NMEngineTestProcess();
            agg->setProcess(proc);
            plain = new NMSequentialIterComponent();
            plain->setObjectName(QStringLiteral("plain"));
            ctrl->addComponent(plain, root);
        });
        toolBox = canvas->findChild<QComboBox*>(QStringLiteral("toolContextBox"));
        configEdit = canvas->findChild<QLineEdit*>(QStringLiteral("configPathEdit"));
    }

    void TearDown() override
    {
        // The tools are made without a parent and belong to the test. The map is emptied as well
        // before the window goes, so that it holds no deleted pointers by then.
        for (NMAbstractAction* tool : qAsConst(win->mUserActions))
        {
            delete tool;
        }
        win->mUserActions.clear();
        win.reset();
        // Cleared after the window is gone, so that anything it stores while closing is removed
        // too and the next test starts from empty settings.
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.clear();
    }

    /*! Runs \a change in the controller's thread, where the model's objects live; it also
     *  delivers what was queued there before. */
    void inModel(const std::function<void()>& change)
    {
        // Returns once the change has run, so the caller may read the results at once and may
        // capture local variables by reference. Called from the controller's own thread it would
        // wait for itself forever.
        QMetaObject::invokeMethod(ctrl, change, Qt::BlockingQueuedConnection);
    }

    QString writeFile(const QString& name, const QByteArray& text) const
    {
        const QString path = QDir(dir.path()).filePath(name);
        // Lets a name contain folders, as in "real/run.yaml" or "my.dir/model".
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is closed when f goes out of scope, so the caller finds the complete text on
        // disk.
        f.write(text);
        return path;
    }

    void load(const QString& yamlFile) { canvas->loadYAMLSettings(yamlFile); }
    void choose(const QString& entry) { toolBox->setCurrentText(entry); }
    // An invalid QVariant means that the setting does not exist; the tests use isValid() to tell
    // that from an empty value.
    QVariant setting(const char* key) const { return ctrl->getSetting(QLatin1String(key)); }
    QStringList entries() const
    {
        QStringList list;
        for (int i = 0; i < toolBox->count(); ++i)
        {
            list << toolBox->itemText(i);
        }
        return list;
    }

    /*! The model tool \a name of the main window, with its own controller holding \a settings. */
    NMModelController* addTool(const QString& name, const QMap<QString, QString>& settings)
    {
        auto* tool = new NMModelAction(name, nullptr);
        // The model name differs from the tool name, so the file shown for the tool alpha is built
        // from "alphaModel".
        tool->setModelName(name + QStringLiteral("Model"));
        tool->setModelPath(dir.path());
        // The controller is a child of the tool, so deleting the tool deletes both.
        auto* toolCtrl = new NMModelController(tool);
        // A reserved setting which the tool has but which must not be copied to the canvas; one of
        // the tests compares it with this folder.
        toolCtrl->updateSettings(QStringLiteral("Workspace"), dir.path());
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
        {
            toolCtrl->updateSettings(it.key(), it.value());
        }
        tool->setModelController(toolCtrl);
        win->mUserActions.insert(name, tool);
        return toolCtrl;
    }

    // take() removes the entry before the tool is deleted, so the map holds no dangling pointer in
    // between.
    void removeTool(const QString& name) { delete win->mUserActions.take(name); }
    void registerTool(const QString& name, NMAbstractAction* tool) { win->mUserActions.insert(name, tool); }
    // The canvas holds a guarded pointer, so this turns null as soon as the followed tool and its
    // controller are deleted, without any refresh.
    NMModelController* followed() const { return canvas->mToolContextController.data(); }
    void showModelFile(const QString& file) { nmcanvastest::modelField(canvas)->setText(file); }

    /*! A YAML file dropped on the canvas. */
    void dropYaml(const QString& yamlFile) { canvas->processModelFileDrop(yamlFile, QPointF()); }

    QTemporaryDir dir;
    std::unique_ptr<ORVANEMainWin> win;
    // The raw pointers from here on own nothing and must not be used once TearDown has reset the
    // window.
    NMModelViewWidget* canvas = nullptr;
    NMModelController* ctrl = nullptr;
    NMLogger* logger = nullptr;
    QStringList logLines;
    NMSequentialIterComponent* agg = nullptr;
    NMSequentialIterComponent* plain = nullptr;
    NMEngineTestProcess* proc = nullptr;
    QComboBox* toolBox = nullptr;
    QLineEdit* configEdit = nullptr;
};

// ---------------------------------------------------------------------------------------------
// converting values

struct CanvasConvertCase
{
    const char* property;
    const char* yaml;
    // The YAML text names agg in either case; this says on which of the two objects the value has
    // to arrive.
    bool onProcess;
    // Carries the exact type as well as the content, since sameValue compares both.
    QVariant expected;
};

// GoogleTest finds this function by the type of its argument and prints the case with it in a
// failure message, instead of the raw bytes of the struct.
void PrintTo(const CanvasConvertCase& c, std::ostream* os)
{
    *os << c.property << ": " << c.yaml;
}

class NMModelConfigConversion : public NMModelConfigTest, public ::testing::WithParamInterface<CanvasConvertCase>
{
};

TEST_P(NMModelConfigConversion, ValuesTakeTheTypeOfTheirProperty)
{
    const CanvasConvertCase& c = GetParam();
    // Both place markers are filled by one call, so a percent sign followed by a digit in a value
    // would not be taken for a marker.
    load(writeFile(QStringLiteral("run.yaml"),
                   QStringLiteral("ModelConfig:\n  agg:\n    %1: %2\n").arg(c.property, c.yaml).toUtf8()));
    QObject* target = c.onProcess ? static_cast<QObject*>(proc) : agg;
    EXPECT_TRUE(sameValue(target->property(c.property), c.expected));
    // the line names the component, also for a property of its process
    ASSERT_EQ(logLines.size(), 1) << logLines.join(QLatin1Char('\n')).toStdString();
    // QVariant gives no text for a list of several entries. For FileNames with a.tif and b.tif the
    // expected line therefore ends right after the equals sign, while a list of one entry shows
    // that entry.
    EXPECT_EQ(logLines.first(),
              QStringLiteral("INFO: agg:%1=%2").arg(c.property, c.expected.toString()));
}

// The property decides the type, not the look of the YAML value: 1.5, true and 2020 stay text for
// Description, while 7 becomes an unsigned number for NumIterations. The nested cases show that
// the depth of the lists is kept.
INSTANTIATE_TEST_SUITE_P(
    Values, NMModelConfigConversion,
    ::testing::Values(
        CanvasConvertCase{"Description", "1.5", false, QVariant(QStringLiteral("1.5"))},
        CanvasConvertCase{"Description", "true", false, QVariant(QStringLiteral("true"))},
        CanvasConvertCase{"Description", "2020", false, QVariant(QStringLiteral("2020"))},
        CanvasConvertCase{"Description", "''", false, QVariant(QStringLiteral(""))},
        CanvasConvertCase{"Name", "proc", true, QVariant(QStringLiteral("proc"))},
        CanvasConvertCase{"NumIterationsExpression", "[\"$[ORVANE:n]$\"]", false, QVariant(SL{"$[ORVANE:n]$"})},
        CanvasConvertCase{"FileNames", "[a.tif, b.tif]", true, QVariant(SL{"a.tif", "b.tif"})},
        // one list of input components per iteration step
        CanvasConvertCase{"Inputs", "[[plain], [plain, agg]]", false, QVariant::fromValue(LSL{{"plain"}, {"plain", "agg"}})},
        CanvasConvertCase{"NumIterations", "7", false, QVariant(7u)},
        CanvasConvertCase{"Nested", "[[[a], [b, c]], [[d]]]", true, QVariant::fromValue(LLSL{{{"a"}, {"b", "c"}}, {{"d"}}})}));

// as the engine does: a value of another shape than its list would change what the model runs
TEST_F(NMModelConfigTest, ValuesOfAnotherShapeAreRefusedAndThePropertyKeepsItsOwn)
{
    // Two ways to get the shape wrong: a single value where a list is needed, and a list whose
    // entries differ in depth, such as [a, [b]]. The message names agg although these properties
    // belong to its process.
    const struct
    {
        const char* property;
        const char* yaml;
        const char* line;
    } cases[] = {
        {"FileNames", "a.tif", "ERROR: 'agg:FileNames' takes a list, not the single value 'a.tif'!"},
        {"Radius", "x", "ERROR: 'agg:Radius' takes a list, not the single value 'x'!"},
        {"FileNames", "[a, [b]]", "ERROR: Found invalid value for 'agg:FileNames'!"},
        {"Radius", "[x, [2]]", "ERROR: Found invalid value for 'agg:Radius'!"},
        {"Nested", "[[[a], [b, c]], d]", "ERROR: Found invalid value for 'agg:Nested'!"},
    };
    for (const auto& c : cases)
    {
        // Read anew for each case, from the process, as the value that has to survive the refusal.
        const QVariant before = proc->property(c.property);
        logLines.clear();
        load(writeFile(QStringLiteral("run.yaml"),
                       QStringLiteral("ModelConfig:\n  agg:\n    %1: %2\n").arg(c.property, c.yaml).toUtf8()));
        EXPECT_EQ(logLines, SL({c.line})) << c.yaml;
        EXPECT_TRUE(sameValue(proc->property(c.property), before)) << c.yaml;
    }
}

TEST_F(NMModelConfigTest, InvalidValuesAreReportedAndDeclaredPropertiesKeepTheirs)
{
    // Gives the property a known value, so that the refused "seven" can be told from a reset to
    // some default.
    inModel([this]() { agg->setNumIterations(4); });
    load(writeFile(QStringLiteral("run.yaml"), "ModelConfig:\n"
                                               "  nothing:\n"
                                               "  agg:\n"
                                               "    NumIterations: seven\n"
                                               "    Bogus: 1\n"
                                               "    OutputNumBands: [3]\n"));
    // The empty entry "nothing" leaves no line, although no such component exists. An undeclared
    // property leaves two, one for the value and one for the failed setting, whereas a declared
    // one with a bad value leaves one.
    EXPECT_EQ(logLines, SL({"ERROR: Found invalid value for 'agg:NumIterations'!",
                            "ERROR: Found invalid value for 'agg:Bogus'!", "ERROR: Failed setting 'agg:Bogus'!",
                            "ERROR: Found invalid value for 'agg:OutputNumBands'!"}));
    EXPECT_EQ(agg->getNumIterations(), 4u);
    // Setting an undeclared name on a QObject would create a dynamic property. Both objects are
    // checked to show that this did not happen.
    EXPECT_FALSE(agg->property("Bogus").isValid());
    EXPECT_FALSE(proc->property("Bogus").isValid());
}

// ---------------------------------------------------------------------------------------------
// loading a file

TEST_F(NMModelConfigTest, SettingsAndConfigPathComeFromTheFileInItsCanonicalFolder)
{
    // Besides the model part, the file has an engine part whose modelfile entry must not turn into
    // a setting of the canvas.
    writeFile(QStringLiteral("real/run.yaml"), "EngineConfig:\n"
                                               "  modelfile: elsewhere.ovm\n"
                                               "ModelConfig:\n"
                                               "  Settings:\n"
                                               "    S: [a, b, c]\n"
                                               "    T: 500\n"
                                               "  plain: {Description: holder}\n");
    // A second way to the same folder. It brings out the difference between the path as it was
    // given, which the field shows, and the resolved folder, which goes into ConfigPath.
    ASSERT_TRUE(QFile::link(QDir(dir.path()).filePath(QStringLiteral("real")),
                            QDir(dir.path()).filePath(QStringLiteral("link"))));
    const QString viaLink = QDir(dir.path()).filePath(QStringLiteral("link/run.yaml"));
    QSignalSpy changed(canvas, &NMModelViewWidget::modelConfigurationChanged);

    load(viaLink);
    // A list given as a setting is stored as one text with blanks between its entries.
    EXPECT_EQ(setting("S").toString(), QStringLiteral("a b c"));
    EXPECT_EQ(setting("T").toString(), QStringLiteral("500"));
    EXPECT_EQ(plain->getDescription(), QStringLiteral("holder"));
    EXPECT_EQ(logLines, SL({"INFO: ORVANE: S=a b c", "INFO: ORVANE: T=500", "INFO: plain:Description=holder"}));
    EXPECT_EQ(setting("ConfigPath").toString(),
              QFileInfo(QDir(dir.path()).filePath(QStringLiteral("real"))).canonicalFilePath());
    EXPECT_EQ(configEdit->text(), viaLink);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(setting("modelfile").isValid());
}

// Entries are applied in the order of the file. The one for agg comes before the unknown X and
// stays applied; plain and Settings come after it and are not reached. The folder is still
// recorded and the change still announced once.
TEST_F(NMModelConfigTest, AnUnknownComponentStopsTheRestOfTheFile)
{
    QSignalSpy changed(canvas, &NMModelViewWidget::modelConfigurationChanged);
    load(writeFile(QStringLiteral("run.yaml"), "ModelConfig:\n"
                                               "  agg: {Description: before}\n"
                                               "  X: {Description: lost}\n"
                                               "  plain: {Description: after}\n"
                                               "  Settings: {B: 2}\n"));
    EXPECT_EQ(agg->getDescription(), QStringLiteral("before"));
    EXPECT_EQ(plain->getDescription(), QString());
    EXPECT_FALSE(setting("B").isValid());
    EXPECT_EQ(logLines.last(), QStringLiteral("ERROR: Model Configuration: Couldn't find component 'X'!"));
    EXPECT_EQ(setting("ConfigPath").toString(), QFileInfo(dir.path()).canonicalFilePath());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(NMModelConfigTest, AFileWithoutModelConfigAppliesNothingButIsTheSource)
{
    // Three files that are readable but have no model part: an empty one, one with another
    // section, and one whose top level is a list that merely contains the word ModelConfig.
    for (const QByteArray& text : {QByteArray(), QByteArray("EngineConfig: {modelfile: m.ovm}\n"),
                                   QByteArray("- ModelConfig\n- Settings\n")})
    {
        QSignalSpy changed(canvas, &NMModelViewWidget::modelConfigurationChanged);
        const QString file = writeFile(QStringLiteral("run.yaml"), text);
        load(file);
        // ConfigPath counts as a model setting once it is set, so the empty list also shows that
        // none was written.
        EXPECT_EQ(ctrl->getModelSettingsList(), SL()) << text.toStdString();
        EXPECT_EQ(configEdit->text(), file);
        EXPECT_EQ(changed.count(), 1);
        // A file without a model part is not an error, so nothing is logged.
        EXPECT_EQ(logLines, SL());
    }
}

struct BadFileCase
{
    const char* name;
    const char* yaml; // null: the file does not exist
    bool appliedBefore; // "plain" holder and the setting Early were applied before the error
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMModelConfigErrors : public NMModelConfigTest, public ::testing::WithParamInterface<BadFileCase>
{
};

// every case starts from a setting and a source of an earlier configuration; what the file set
// before its error stays applied
TEST_P(NMModelConfigErrors, AreLoggedClearTheSourceAndSetNoConfigPath)
{
    const BadFileCase& c = GetParam();
    // Together with the path text below, this is the state left by an earlier configuration. After
    // the error the setting must still be there, while the path text must be gone.
    ctrl->updateSettings(QStringLiteral("Earlier"), QStringLiteral("kept"));
    configEdit->setText(QStringLiteral("earlier.yaml"));
    const QString file = c.yaml != nullptr ? writeFile(QStringLiteral("bad.yaml"), c.yaml)
                                           : QDir(dir.path()).filePath(QStringLiteral("missing.yaml"));
    QSignalSpy changed(canvas, &NMModelViewWidget::modelConfigurationChanged);

    load(file);
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().startsWith(QStringLiteral("ERROR: "))) << logLines.last().toStdString();
    // The prefix "ERROR: " has seven characters, so a size above 8 means that at least two
    // characters of actual message follow.
    EXPECT_GT(logLines.last().size(), 8);
    EXPECT_EQ(configEdit->text(), QString());
    EXPECT_FALSE(setting("ConfigPath").isValid());
    EXPECT_EQ(setting("Earlier").toString(), QStringLiteral("kept"));
    EXPECT_EQ(changed.count(), 1);
    // The description and the setting Early must agree: either both were applied before the error
    // or neither was.
    EXPECT_EQ(plain->getDescription(), c.appliedBefore ? QStringLiteral("holder") : QString());
    EXPECT_EQ(setting("Early").isValid(), c.appliedBefore);
}

// A syntax error anywhere in the file prevents the earlier entries from being applied as well,
// since the text is parsed as a whole first. The last three files parse, so whatever comes before
// the bad entry stays in force, including Early, which stands in the same mapping as the bad
// setting M. The function at the end turns each case name into a test name.
INSTANTIATE_TEST_SUITE_P(
    Files, NMModelConfigErrors,
    ::testing::Values(BadFileCase{"missing", nullptr, false},
                      BadFileCase{"syntax", "ModelConfig:\n  Settings: {Early: 1}\n  plain: {Description: holder\n  agg: [\n",
                                  false},
                      BadFileCase{"rootScalar", "just text\n", false},
                      BadFileCase{"sequenceForText", "ModelConfig:\n"
                                                     "  Settings: {Early: 1}\n"
                                                     "  plain: {Description: holder}\n"
                                                     "  agg: {Description: [a, b]}\n",
                                  true},
                      BadFileCase{"mappingSetting", "ModelConfig:\n  plain: {Description: holder}\n"
                                                    "  Settings: {Early: 1, M: {x: 1}}\n",
                                  true},
                      BadFileCase{"componentSequence", "ModelConfig:\n  Settings: {Early: 1}\n  plain: {Description: holder}\n"
                                                       "  agg: [Description, x]\n",
                                  true}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.name); });

/*! A canvas without a main window, whose process factory loads the plug-ins of the build. */
class NMModelConfigExampleTest : public nmcanvastest::NMCanvasTest
{
protected:
    void SetUp() override
    {
        // The base class makes the widget, so it has to run before the controller is fetched.
        NMCanvasTest::SetUp();
        ctrl = widget->getModelController();
        // the model reader points the process factory at the controller's program folder
        inModel([this]() { ctrl->updateSettings(QStringLiteral("ORVANEPath"), QStringLiteral(NM_PLUGIN_BIN_DIR)); });
    }

    QVariant setting(const char* key) const { return ctrl->getSetting(QLatin1String(key)); }
    void inModel(const std::function<void()>& change)
    {
        QMetaObject::invokeMethod(ctrl, change, Qt::BlockingQueuedConnection);
    }

    NMModelController* ctrl = nullptr;
};

TEST_F(NMModelConfigExampleTest, ARunFileOfTheExamplesConfiguresTheModelAsTheEngineDoes)
{
    const QString model = QStringLiteral(NM_SOURCE_DIR "/examples/terrain/terrain.ovm");
    const QString runFile = QStringLiteral(NM_SOURCE_DIR "/examples/terrain/terrain.yaml");

    // The reference model: the engine's controller reads the same file and is configured by the
    // engine's own function, without a canvas.
    NMModelController engine;
    engine.updateSettings(QStringLiteral("ORVANEPath"), QStringLiteral(NM_PLUGIN_BIN_DIR));
    auto* engineRoot = new NMSequentialIterComponent();
    engineRoot->setObjectName(QStringLiteral("root"));
    // The root is added by hand, as there is no canvas here to provide one before the model file
    // is read.
    engine.addComponent(engineRoot);
    NMModelSerialiser engineReader;
    engineReader.setModelController(&engine);
    engineReader.parseComponent(model, nullptr, &engine);
    int nErrors = 0;
    configureModel(YAML::LoadFile(runFile.toStdString())["ModelConfig"], &engine, nErrors);
    // Errors in the reference itself would make the comparison below worthless.
    ASSERT_EQ(nErrors, 0);

    // the canvas reads a model file in the GUI thread
    NMModelSerialiser reader;
    reader.setModelController(ctrl);
    reader.parseComponent(model, nullptr, ctrl);
    // Called by name through the meta object, which returns false when no slot of that name takes
    // these arguments. The widget lives in this thread, so the file is fully loaded when the call
    // returns.
    ASSERT_TRUE(QMetaObject::invokeMethod(widget.get(), "loadYAMLSettings", Q_ARG(QString, runFile)));

    NMModelComponent* classes = ctrl->getComponent(QStringLiteral("MapKernelScript22"));
    ASSERT_NE(classes, nullptr);
    EXPECT_EQ(classes->getDescription(),
              QStringLiteral("lowland (1) below 300 m, hills (2) below 500 m, uplands (3) above"));
    EXPECT_EQ(setting("Example").toString(), QStringLiteral("terrain classes"));
    EXPECT_EQ(setting("ConfigPath").toString(), QFileInfo(QStringLiteral(NM_SOURCE_DIR "/examples/terrain")).canonicalFilePath());
    // Nothing beyond the one setting of the file and the folder it came from may be added by the
    // canvas.
    EXPECT_EQ(ctrl->getModelSettingsList(), SL({"ConfigPath", "Example"}));
    EXPECT_EQ(engine.getSetting(QStringLiteral("Example")), setting("Example"));

    // every value a configuration can write is the engine's, on every component and process
    ASSERT_EQ(ctrl->getRepository().keys(), engine.getRepository().keys());
    // Counts the values compared, so that the test cannot pass by finding nothing to compare.
    int nCompared = 0;
    for (NMModelComponent* engineComp : engine.getRepository())
    {
        NMModelComponent* comp = ctrl->getComponent(engineComp->objectName());
        // Starts with the component itself; its process is added as a second pair below, since a
        // configuration addresses both under one name.
        QList<QPair<QObject*, QObject*>> objects{qMakePair<QObject*, QObject*>(engineComp, comp)};
        auto* engineAggr = qobject_cast<NMIterableComponent*>(engineComp);
        auto* aggr = qobject_cast<NMIterableComponent*>(comp);
        if (engineAggr != nullptr && engineAggr->getProcess() != nullptr)
        {
            // Needed before the process is read: a model whose process was not created on the
            // canvas side has to fail here and not crash below.
            ASSERT_NE(aggr->getProcess(), nullptr);
            objects << qMakePair<QObject*, QObject*>(engineAggr->getProcess(), aggr->getProcess());
        }
        for (const auto& pair : objects)
        {
            for (const QString& name : engine.getPropertyList(pair.first))
            {
                const QVariant expected = pair.first->property(name.toUtf8().constData());
                const QByteArray type = expected.typeName();
                // Texts and lists of texts are compared; properties of other types are passed
                // over. The blank between the last two brackets belongs to the type name as Qt
                // spells it, and without it the deepest lists would be skipped.
                if (type == "QString" || type == "QStringList" || type == "QList<QStringList>"
                    || type == "QList<QList<QStringList> >")
                {
                    ++nCompared;
                    EXPECT_TRUE(sameValue(pair.second->property(name.toUtf8().constData()), expected))
                        << engineComp->objectName().toStdString() << ":" << name.toStdString();
                }
            }
        }
    }
    EXPECT_GT(nCompared, 20);
}

// ---------------------------------------------------------------------------------------------
// the tool context

TEST_F(NMModelConfigTest, TheBoxHoldsNoneTheDroppedFileTheModelsYamlAndTheTools)
{
    EXPECT_EQ(entries(), SL({"None", "Model's YAML"}));
    // Added in the order beta, alpha, while the box is expected to list them by name. It learns of
    // new tools when it is refilled.
    addTool(QStringLiteral("beta"), {});
    addTool(QStringLiteral("alpha"), {});
    canvas->updateToolContextBox();
    EXPECT_EQ(entries(), SL({"None", "Model's YAML", "alpha", "beta"}));
    EXPECT_EQ(toolBox->currentText(), QStringLiteral("None"));

    // a refill keeps the dropped file second and its settings applied
    const QString file = writeFile(QStringLiteral("drop.YML"), "ModelConfig: {Settings: {D: dropped}}\n");
    // Dropping the same file twice must leave a single entry for it. The first drop puts that
    // entry at the end; the refill further down moves it to second place.
    dropYaml(file);
    dropYaml(file);
    EXPECT_EQ(entries(), SL({"None", "Model's YAML", "alpha", "beta", "YAML File"}));
    canvas->updateToolContextBox();
    EXPECT_EQ(entries(), SL({"None", "YAML File", "Model's YAML", "alpha", "beta"}));
    EXPECT_EQ(toolBox->currentText(), QStringLiteral("YAML File"));
    EXPECT_EQ(setting("D").toString(), QStringLiteral("dropped"));
    EXPECT_EQ(configEdit->text(), file);

    // any other choice ends the dropped file's configuration
    choose(QStringLiteral("alpha"));
    // The entry for the dropped file goes away as soon as something else is chosen, and its
    // setting D goes with it.
    EXPECT_EQ(entries(), SL({"None", "Model's YAML", "alpha", "beta"}));
    EXPECT_EQ(toolBox->currentText(), QStringLiteral("alpha"));
    EXPECT_FALSE(setting("D").isValid());
}

struct NextToModelCase
{
    const char* name;
    const char* modelFile;
    // The files that lie in the folder, given relative to it; each is written with its own name as
    // the setting From.
    QStringList yamlFiles;
    const char* loaded; // null: none is found
};

void PrintTo(const NextToModelCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMModelsYaml : public NMModelConfigTest, public ::testing::WithParamInterface<NextToModelCase>
{
};

TEST_P(NMModelsYaml, IsTheYamlFileBesideTheModelFile)
{
    const NextToModelCase& c = GetParam();
    for (const QString& yaml : c.yamlFiles)
    {
        // The name inside the file tells afterwards which of several candidates was loaded.
        writeFile(yaml, QStringLiteral("ModelConfig: {Settings: {From: %1}}\n").arg(yaml).toUtf8());
    }
    const QString modelFile = writeFile(QLatin1String(c.modelFile), "<Model/>\n");
    showModelFile(modelFile);
    // This setting and the path text below show what a choice replaces. When a file is found both
    // are replaced; when none is found the setting stays and just the path text is emptied.
    ctrl->updateSettings(QStringLiteral("Before"), QStringLiteral("kept"));
    configEdit->setText(QStringLiteral("before"));

    choose(QStringLiteral("Model's YAML"));
    if (c.loaded != nullptr)
    {
        const QString loaded = QDir(dir.path()).filePath(QLatin1String(c.loaded));
        EXPECT_EQ(setting("From").toString(), QLatin1String(c.loaded));
        EXPECT_FALSE(setting("Before").isValid());
        EXPECT_EQ(configEdit->text(), loaded);
        EXPECT_EQ(setting("ConfigPath").toString(), QFileInfo(loaded).canonicalPath());
    }
    else
    {
        EXPECT_EQ(logLines.last(), QStringLiteral("ERROR: Couldn't find a YAML next to the model files!"));
        EXPECT_EQ(setting("Before").toString(), QStringLiteral("kept"));
        EXPECT_EQ(configEdit->text(), QString());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NMModelsYaml,
    ::testing::Values(NextToModelCase{"yamlBeforeYml", "model.ovm", {"model.yml", "model.yaml"}, "model.yaml"},
                      NextToModelCase{"yml", "model.ovm", {"model.yml", "other.yaml"}, "model.yml"},
                      NextToModelCase{"noSuffix", "model", {"modelyaml", "model.yaml"}, "modelyaml"},
                      // only the file's own suffix is cut, never a dotted folder's
                      NextToModelCase{"dottedFolder", "my.dir/model", {"my.yaml", "my.dir/modelyml"}, "my.dir/modelyml"},
                      NextToModelCase{"secondDot", "my.model.ovm", {"my.yaml"}, nullptr},
                      NextToModelCase{"none", "model.ovm", {"model.json"}, nullptr}),
    [](const ::testing::TestParamInfo<NextToModelCase>& info) { return std::string(info.param.name); });

// With no model file shown there is nowhere to look, so the choice is announced as a change but
// neither clears a setting nor logs an error.
TEST_F(NMModelConfigTest, TheModelsYamlWithoutAModelFileDoesNothing)
{
    ctrl->updateSettings(QStringLiteral("Before"), QStringLiteral("kept"));
    QSignalSpy changed(canvas, &NMModelViewWidget::modelConfigurationChanged);
    choose(QStringLiteral("Model's YAML"));
    EXPECT_EQ(setting("Before").toString(), QStringLiteral("kept"));
    EXPECT_FALSE(setting("From").isValid());
    EXPECT_EQ(logLines, SL());
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(NMModelConfigTest, AFollowedToolsSettingsAreCopiedAndKeptInStepUntilTheNextChoice)
{
    NMModelController* tool = addTool(QStringLiteral("alpha"), {{"A", "1"}, {"B", "2"}});
    canvas->updateToolContextBox();
    // A setting from before the choice, which the copied settings have to replace rather than
    // join.
    ctrl->updateSettings(QStringLiteral("Before"), QStringLiteral("gone"));

    choose(QStringLiteral("alpha"));
    EXPECT_EQ(ctrl->getModelSettingsList(), SL({"A", "B"}));
    EXPECT_EQ(setting("A").toString(), QStringLiteral("1"));
    EXPECT_EQ(logLines.last(), QStringLiteral("INFO: adding settings: A B"));
    // The path is made up of the tool's model folder and its model name: alphaModel becomes
    // alphaModelTool.ovd.
    EXPECT_EQ(configEdit->text(), QDir(dir.path()).filePath(QStringLiteral("alphaModelTool.ovd")));
    // the tool's reserved settings stay the tool's
    EXPECT_NE(setting("Workspace").toString(), dir.path());

    // The three kinds of change a followed tool can pass on: a new value, a new setting, and a
    // removal, which is written as an invalid QVariant.
    tool->updateSettings(QStringLiteral("A"), QStringLiteral("5"));
    tool->updateSettings(QStringLiteral("C"), QStringLiteral("new"));
    tool->updateSettings(QStringLiteral("B"), QVariant());
    // The empty call waits until the updates queued in the controller's thread have been carried
    // out. Without it the checks could run too early.
    inModel([]() {});
    EXPECT_EQ(ctrl->getModelSettingsList(), SL({"A", "C"}));
    EXPECT_EQ(setting("A").toString(), QStringLiteral("5"));

    // a choice without a YAML file beside the model keeps what was copied, and follows no more
    choose(QStringLiteral("Model's YAML"));
    // A change made after following has ended. The value 5 copied earlier has to stay, even after
    // the queue has been emptied once more.
    tool->updateSettings(QStringLiteral("A"), QStringLiteral("6"));
    inModel([]() {});
    EXPECT_EQ(setting("A").toString(), QStringLiteral("5"));
    EXPECT_EQ(setting("C").toString(), QStringLiteral("new"));
}

TEST_F(NMModelConfigTest, ARemovedToolLeavesNoneAndNothingFollowed)
{
    addTool(QStringLiteral("alpha"), {{"A", "1"}});
    // The second tool is the one removed later, so alpha is still there to show that the box falls
    // back to None and not to another tool.
    NMModelController* beta = addTool(QStringLiteral("beta"), {{"B", "1"}});
    canvas->updateToolContextBox();
    choose(QStringLiteral("beta"));
    ASSERT_EQ(setting("B").toString(), QStringLiteral("1"));

    // a refill while the followed tool is still there follows it again
    canvas->updateToolContextBox();
    EXPECT_EQ(toolBox->currentText(), QStringLiteral("beta"));
    EXPECT_EQ(setting("B").toString(), QStringLiteral("1"));
    // The refill rebuilds the list of entries, so the connection to the tool must be in place
    // again afterwards.
    EXPECT_EQ(followed(), beta);

    removeTool(QStringLiteral("beta"));
    // Checked before the box is refilled: the pointer must be gone at once, although the box still
    // lists the tool.
    EXPECT_EQ(followed(), nullptr);
    canvas->updateToolContextBox();
    EXPECT_EQ(entries(), SL({"None", "Model's YAML", "alpha"}));
    EXPECT_EQ(toolBox->currentText(), QStringLiteral("None"));
    // With the tool gone, the settings copied from it are dropped as well.
    EXPECT_EQ(ctrl->getModelSettingsList(), SL());
    EXPECT_EQ(configEdit->text(), QString());
}

TEST_F(NMModelConfigTest, NamesThatAreNoModelToolClearTheSettings)
{
    // A registered action of another class. It is reported with the same message as a name that is
    // not in the map at all.
    registerTool(QStringLiteral("plain"), new NMPlainTool());
    for (const QString& name : {QStringLiteral("plain"), QStringLiteral("unknown"), QString()})
    {
        ctrl->updateSettings(QStringLiteral("Before"), QStringLiteral("gone"));
        logLines.clear();
        // Called directly, since names like "unknown" are not entries of the box and could not be
        // chosen there.
        canvas->updateToolContext(name);
        EXPECT_EQ(ctrl->getModelSettingsList(), SL()) << name.toStdString();
        EXPECT_EQ(logLines, SL({name.isEmpty() ? QStringLiteral("DEBUG: Update tool context: No tool name specified!")
                                               : QStringLiteral("DEBUG: Update tool context: Tool '%1' is not registered!")
                                                     .arg(name)}));
        EXPECT_EQ(followed(), nullptr);
    }
}

// Holds a run at its start, tries both ways of changing the configuration, and then lets the run
// finish to see that the refused requests were not merely put off.
TEST_F(NMModelConfigTest, WhileAModelRunsTheConfigurationStaysAsItIs)
{
    addTool(QStringLiteral("alpha"), {{"A", "1"}});
    canvas->updateToolContextBox();
    inModel([this]() {
        auto* buffer = new NMDataComponent();
        buffer->setObjectName(QStringLiteral("buffer"));
        ctrl->addComponent(buffer, ctrl->getComponent(QStringLiteral("root")));
    });
    // the run holds on until the test has made its requests
    QSemaphore release;
    // The direct connection makes the function run inside the emission, in the thread of the run,
    // and so holds the run up. A queued one would let it go on. The limit of 10000 milliseconds
    // keeps a failed test from hanging.
    QObject::connect(ctrl, &NMModelController::signalModelStarted, ctrl,
                     [&release]() { release.tryAcquire(1, 10000); }, Qt::DirectConnection);
    const QString file = writeFile(QStringLiteral("run.yaml"), "ModelConfig: {Settings: {Y: 1}}\n");
    emit canvas->requestModelExecution(QStringLiteral("root"));
    // Waits with a running event loop, because the run starts in another thread and needs time to
    // get there.
    ASSERT_TRUE(QTest::qWaitFor([this]() { return ctrl->isModelRunning(); }, 10000));

    QSignalSpy changed(canvas, &NMModelViewWidget::modelConfigurationChanged);
    load(file);
    choose(QStringLiteral("alpha"));
    const QString refusal = QStringLiteral("ERROR: NMModelViewWidget: You cannot change the model configuration while "
                                           "there is a model running. Please try again later!");
    // One refusal for the loaded file and one for the chosen tool. The box has to jump back to
    // None, so that it does not show a tool whose settings were not taken.
    EXPECT_EQ(logLines.filter(refusal).size(), 2);
    EXPECT_EQ(toolBox->currentText(), QStringLiteral("None"));
    EXPECT_EQ(changed.count(), 1);
    release.release();
    ASSERT_TRUE(QTest::qWaitFor([this]() { return !ctrl->isModelRunning(); }, 10000));
    // Read after the run has ended: neither Y from the file nor A from the tool may have been
    // applied late.
    EXPECT_EQ(ctrl->getModelSettingsList(), SL());

    // The same choice works now, which shows that the refusal depended on the run and left nothing
    // blocked.
    choose(QStringLiteral("alpha"));
    EXPECT_EQ(setting("A").toString(), QStringLiteral("1"));
}
