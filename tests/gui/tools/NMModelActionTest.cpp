/*
 * Drives a model action against a hand-built model controller and a tool table in a temporary
 * folder, without a main window. The fixture fills the table, then ties the action, its logger and
 * the controller together; the tests call reloadUserConfig or reloadModel themselves when they
 * want stored values to count. Results are read back from the controller's settings and
 * components, from the action's dynamic properties, from signal spies and from the collected log.
 * The last test sends its requests from inside a running model, which the action has to refuse.
 */
#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMDataComponent.h"
#include "NMDialogTestSupport.h"
#include "NMModelAction.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMSequentialIterComponent.h"
#include "NMUserToolTestSupport.h"
#include "QtVariantProperty.h"
#include "QtVariantPropertyManager.h"

using nmtooltest::LogCollector;
using nmtooltest::ToolFolder;

namespace
{
class NMModelActionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the null controller and
        // root pointers are not used then.
        ASSERT_TRUE(folder.dir.isValid());
        folder.create();
        // The blanks inside the quoted type texts are deliberate: one type is padded on both
        // sides, the other on the left. The first test relies on them to show that padded types
        // are still recognised. %1 stands for the table name and is left for exec to fill.
        folder.exec(QStringLiteral("INSERT INTO \"%1\" (Output, OutputType) VALUES ('depth', ' NM_ACTION_DISPLAY_BUFFER ');"
                                   "INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('cell', ' NM_ACTION_TRIGGER_ID');"));
        folder.addInput(QStringLiteral("rain"), QStringLiteral("12.5"), QStringLiteral("NM_ACTION_INPUT_NUMERIC"));
        folder.addInput(QStringLiteral("row"), QStringLiteral("8"), QStringLiteral("NM_ACTION_INPUT_LAYER_SELECTION"));

        action.setModelName(folder.model);
        action.setModelPath(folder.path());
        action.setLogger(&log.logger);
        controller = new NMModelController(&action);
        controller->setLogger(&log.logger);
        // The null host makes this a top-level component. The reload test later expects this very
        // object to survive, so the pointer is kept in the fixture.
        root = addComponent<NMSequentialIterComponent>(*controller, QStringLiteral("root"), nullptr);
        action.setModelController(controller);
    }

    // Builds a component, names it and hands it to the controller under the given host, or at the
    // top when the host is null. The name is set before the component is added, since the tests
    // look components up by it. The returned pointer is for access; callers do not delete it.
    template <class T>
    static T* addComponent(NMModelController& ctrl, const QString& name, NMModelComponent* host)
    {
        auto* comp = new T();
        comp->setObjectName(name);
        ctrl.addComponent(comp, host);
        return comp;
    }

    // Members are destroyed in reverse order, so the action goes first, while the logger it points
    // to and the folder with its table still exist. Keep folder and log above action.
    ToolFolder folder;
    LogCollector log;
    NMModelAction action{QStringLiteral("Flood"), nullptr};
    NMModelController* controller = nullptr;
    NMSequentialIterComponent* root = nullptr;
};

// Checks which settings pass through the action: "UserModels" is refused, "Workspace" is handed
// on, and a reload adds the inputs, outputs and trigger from the table.
TEST_F(NMModelActionTest, SettingsReachTheController)
{
    // One spy covers both updates. The count goes from 0 to 1, so the refused key announced
    // nothing and the accepted one did so once.
    QSignalSpy updated(&action, &NMAbstractAction::updatedActionParameter);
    action.updateSettings(QStringLiteral("UserModels"), QStringLiteral("/elsewhere"));
    EXPECT_EQ(updated.count(), 0);
    EXPECT_NE(controller->getSetting(QStringLiteral("UserModels")).toString(), QStringLiteral("/elsewhere"));

    action.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/work/space"));
    EXPECT_EQ(updated.count(), 1);
    EXPECT_EQ(controller->getSetting(QStringLiteral("Workspace")).toString(), QStringLiteral("/work/space"));

    action.reloadUserConfig();
    EXPECT_EQ(controller->getSetting(QStringLiteral("rain")).toString(), QStringLiteral("12.5"));
    // The table stores 8 for this input, yet -1 is expected: a layer selection input does not take
    // over its stored value on a reload.
    EXPECT_EQ(controller->getSetting(QStringLiteral("row")).toString(), QStringLiteral("-1"));
    EXPECT_TRUE(action.getOutputs().contains(QStringLiteral("depth"))) << "the model action trims type texts";
    EXPECT_EQ(action.getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_ID), QStringLiteral("cell"));
    // The trigger row in the table is what makes the action checkable; a tool without one is a
    // plain click tool.
    EXPECT_TRUE(action.isCheckable());
}

TEST_F(NMModelActionTest, ChoosersStartInTheModelsWorkspace)
{
    // This row is added after SetUp, so the reload below is needed before the action can treat
    // "result" as an output file.
    folder.addInput(QStringLiteral("result"), QStringLiteral("out.tif"), QStringLiteral("NM_ACTION_INPUT_SAVE_FILENAME"));
    action.reloadUserConfig();
    action.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/model/space"));
    nmdesktoptest::NMScriptedDialogs dialogs;
    // The two answers differ, so the setting that arrives also tells which kind of chooser was
    // opened.
    dialogs.folderAnswer = QStringLiteral("/chosen/folder");
    dialogs.fileAnswer = QStringLiteral("/chosen/result.tif");
    QtVariantPropertyManager manager;
    // The three properties have the same string type, so the action can tell them apart by name
    // but not by type.
    QtVariantProperty* workspace = manager.addProperty(QVariant::String, QStringLiteral("Workspace"));
    QtVariantProperty* result = manager.addProperty(QVariant::String, QStringLiteral("result"));
    QtVariantProperty* rain = manager.addProperty(QVariant::String, QStringLiteral("rain"));

    action.settingsFeeder(rain, {QStringLiteral("12.5")});
    action.settingsFeeder(result, {});
    EXPECT_TRUE(dialogs.fileRequests.isEmpty() && dialogs.folderRequests.isEmpty())
        << "a numeric input and an empty request open nothing";

    action.settingsFeeder(result, {QStringLiteral("out.tif")});
    // Fatal on purpose: first() on an empty list is undefined, so the checks below must not run
    // without a request.
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_TRUE(dialogs.fileRequests.first().save);
    EXPECT_EQ(dialogs.fileRequests.first().caption, QStringLiteral("Select Output File ..."));
    EXPECT_EQ(dialogs.fileRequests.first().dir, QStringLiteral("/model/space"));
    EXPECT_EQ(controller->getSetting(QStringLiteral("result")).toString(), QStringLiteral("/chosen/result.tif"));

    // "Workspace" is no input of the tool but a folder
    action.settingsFeeder(workspace, {QString()});
    ASSERT_EQ(dialogs.folderRequests.size(), 1);
    EXPECT_EQ(dialogs.folderRequests.first().caption, QStringLiteral("Select Directory ..."));
    EXPECT_EQ(controller->getSetting(QStringLiteral("Workspace")).toString(), QStringLiteral("/chosen/folder"));
}

// Sets up three kinds of setting: the reserved "Workspace", values that come from the table, and
// "stale", which is put straight into the controller and has no row. A reload has to keep the
// first, rebuild the second and drop the third.
TEST_F(NMModelActionTest, ReloadClearsAllButReservedSettings)
{
    action.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/work/space"));
    action.reloadUserConfig();
    controller->updateSettings(QStringLiteral("stale"), QStringLiteral("1"));
    folder.exec(QStringLiteral("DELETE FROM \"%1\" WHERE Input = 'rain';"));

    action.reloadUserConfig();
    EXPECT_FALSE(controller->getSetting(QStringLiteral("stale")).isValid());
    EXPECT_FALSE(controller->getSetting(QStringLiteral("rain")).isValid());
    // The input's dynamic property on the action must go as well; property() returns an invalid
    // variant for a name that is not set.
    EXPECT_FALSE(action.property("rain").isValid());
    EXPECT_EQ(controller->getSetting(QStringLiteral("Workspace")).toString(), QStringLiteral("/work/space"));
    EXPECT_EQ(controller->getSetting(QStringLiteral("row")).toString(), QStringLiteral("-1"));

    // without a tool table the settings stay
    ASSERT_TRUE(QFile::remove(folder.dbFile()));
    action.reloadUserConfig();
    EXPECT_TRUE(log.contains(QStringLiteral("flood: Reloading tool configuration failed!")));
    // This -1 dates from the reload before. Had the settings been cleared ahead of the failed
    // read, the variant would be invalid and its text empty.
    EXPECT_EQ(controller->getSetting(QStringLiteral("row")).toString(), QStringLiteral("-1"));
}

TEST_F(NMModelActionTest, ReloadModelReadsTheModelFile)
{
    // This buffer is put into the live controller but not into the model file, so its
    // disappearance proves that the old content was removed.
    addComponent<NMDataComponent>(*controller, QStringLiteral("oldBuffer"), root);

    // the model file holds one buffer under its root
    {
        // A second controller builds the model to be stored. It is gone at the end of this block,
        // so the reload can get the new buffer from nowhere but the file.
        NMModelController source;
        auto* srcRoot = addComponent<NMSequentialIterComponent>(source, QStringLiteral("root"), nullptr);
        addComponent<NMDataComponent>(source, QStringLiteral("newBuffer"), srcRoot);
        NMModelSerialiser writer;
        writer.setModelController(&source);
        writer.setLogger(&log.logger);
        const QString file = QDir(folder.path()).filePath(QStringLiteral("flood.ovm"));
        // The root is written first with false as the last argument, the buffer second with true,
        // so that the second call adds to the file instead of replacing it.
        writer.serialiseComponent(srcRoot, file, 4, false);
        writer.serialiseComponent(source.getComponent(QStringLiteral("newBuffer")), file, 4, true);
    }
    action.reloadModel();
    EXPECT_EQ(controller->getComponent(QStringLiteral("oldBuffer")), nullptr);
    ASSERT_NE(controller->getComponent(QStringLiteral("newBuffer")), nullptr);
    EXPECT_EQ(root->countComponents(), 1);
    EXPECT_EQ(controller->getComponent(QStringLiteral("root")), root);
    // This test does not call reloadUserConfig, so the value must have been read by reloadModel
    // itself.
    EXPECT_EQ(controller->getSetting(QStringLiteral("rain")).toString(), QStringLiteral("12.5")) << "the tool table is read again";
    EXPECT_TRUE(log.contains(QStringLiteral("flood: Model reloaded from '%1/flood.ovm'").arg(folder.path())));

    // with the model file gone only the empty root stays
    ASSERT_TRUE(QFile::remove(QDir(folder.path()).filePath(QStringLiteral("flood.ovm"))));
    action.reloadModel();
    EXPECT_EQ(controller->getComponent(QStringLiteral("newBuffer")), nullptr);
    EXPECT_EQ(root->countComponents(), 0);
    EXPECT_EQ(controller->getComponent(QStringLiteral("root")), root);
}

TEST_F(NMModelActionTest, RunningModelRefusesRemovalAndReloads)
{
    // The table is read before "duringRun" is set, because a successful reload would clear a
    // setting that has no row. Its survival further down shows that the reload during the run was
    // refused.
    action.reloadUserConfig();
    addComponent<NMDataComponent>(*controller, QStringLiteral("buffer"), root);
    controller->updateSettings(QStringLiteral("duringRun"), QStringLiteral("kept"));
    QSignalSpy removal(&action, &NMAbstractAction::signalRemoveUserTool);
    bool sawRunning = false;
    // the requests arrive while the model runs
    QObject::connect(controller, &NMModelController::signalModelStarted, &action, [&]() {
        // With a direct connection this body runs inside the signal's emission, while the model
        // counts as running; a queued call would arrive too late. The flag guards against a slot
        // that is not reached, which would let the zero removal count pass unnoticed.
        sawRunning = controller->isModelRunning();
        QMetaObject::invokeMethod(&action, "requestRemoveTool", Qt::DirectConnection);
        action.reloadModel();
        action.reloadUserConfig();
    }, Qt::DirectConnection);
    controller->executeModel(QStringLiteral("root"));
    ASSERT_TRUE(sawRunning);
    EXPECT_EQ(removal.count(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("flood: The model cannot be removed while being executed!")));
    EXPECT_TRUE(log.contains(QStringLiteral("flood: The model cannot be reloaded while being executed!")));
    EXPECT_TRUE(log.contains(QStringLiteral("flood: The model cannot be reconfigured while being executed!")));
    EXPECT_NE(controller->getComponent(QStringLiteral("buffer")), nullptr);
    EXPECT_EQ(controller->getSetting(QStringLiteral("duringRun")).toString(), QStringLiteral("kept"));

    // once it has stopped the removal goes ahead
    QMetaObject::invokeMethod(&action, "requestRemoveTool", Qt::DirectConnection);
    // The spy has been counting since before the run, so 1 means that the refused request added
    // nothing.
    EXPECT_EQ(removal.count(), 1);
    EXPECT_EQ(removal.first().first().value<NMAbstractAction*>(), &action);
}

} // namespace
