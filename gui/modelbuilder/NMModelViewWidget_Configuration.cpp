// The canvas's model configuration: applying a YAML model configuration to the model, the tool
// context box and the configuration of the chosen tool context.
#include "NMModelViewWidget.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>

#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMModelAction.h"
#include "NMModelController.h"
#include "NMModelViewWidget_Internal.h"
#include "NMYamlModelConfig.h"
#include "ORVANEMainWin.h"

using nmcanvas::logLine;

namespace
{
/*! The canvas logs every setting and property that a model configuration applies. */
class NMCanvasConfigReport : public NMYamlConfigReport
{
public:
    // The logger is only borrowed and may be null, in which case logLine() writes nothing.
    explicit NMCanvasConfigReport(NMLogger* logger) : mLogger(logger) {}

    // Both texts go into one arg() call, so a "%2" inside a key is printed as it stands; with
    // chained calls the second one would fill it in.
    void settingApplied(const QString& key, const QString& text) override
    {
        logLine(mLogger, NMLogger::NM_LOG_INFO, QStringLiteral("ORVANE: %1=%2").arg(key, text));
    }
    void componentNotFound(const QString& name) override
    {
        logLine(mLogger, NMLogger::NM_LOG_ERROR,
                QStringLiteral("Model Configuration: Couldn't find component '%1'!").arg(name));
    }
    void invalidValue(const QString& fullName, const QStringList& /*properties*/) override
    {
        logLine(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("Found invalid value for '%1'!").arg(fullName));
    }
    void listExpected(const QString& fullName, const QString& text) override
    {
        logLine(mLogger, NMLogger::NM_LOG_ERROR,
                QStringLiteral("'%1' takes a list, not the single value '%2'!").arg(fullName, text));
    }
    // Serves both outcomes of a write: success logs the new value, failure logs an error with the
    // property's name alone.
    void propertyWritten(const QString& fullName, const QVariant& value, bool bWritten) override
    {
        if (bWritten)
        {
            logLine(mLogger, NMLogger::NM_LOG_INFO, QStringLiteral("%1=%2").arg(fullName, value.toString()));
        }
        else
        {
            logLine(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("Failed setting '%1'!").arg(fullName));
        }
    }

private:
    NMLogger* mLogger;
};
} // namespace

// Returns true when the change must not go ahead, and has then logged the reason. With no model
// running it returns false and logs nothing.
bool NMModelViewWidget::refuseConfigWhileRunning() const
{
    if (!mModelController->isModelRunning())
    {
        return false;
    }
    logError(QStringLiteral("%1: You cannot change the model configuration while there is a model running. "
                            "Please try again later!")
                 .arg(ctx));
    return true;
}

// Applies a node that is already parsed. It neither checks for a running model nor clears earlier
// settings, so its caller has to see to both where they matter; exceptions pass through to that
// caller.
void NMModelViewWidget::configureModel(const YAML::Node& modelConfig)
{
    NMCanvasConfigReport report(mLogger);
    applyYamlModelConfig(modelConfig, mModelController, report);
}

// Applies the file on top of the settings the controller holds, so a caller that wants only the
// file's settings clears them first, as updateToolContext() does. The path box tells the outcome:
// the file's path when all went through, empty after an exception. While a model runs nothing is
// read and the box keeps its text, yet the signal at the end is still emitted.
void NMModelViewWidget::loadYAMLSettings(const QString& yamlFile)
{
    if (!refuseConfigWhileRunning())
    {
        try
        {
            // yaml-cpp throws when the file cannot be opened or parsed, which is why the reading
            // sits inside the try block.
            const YAML::Node root = YAML::LoadFile(yamlFile.toUtf8().toStdString());
            // read through a const node: subscripting a sequence would turn it into a map
            const YAML::Node modelConfig = root["ModelConfig"];
            // A file without this section is no error: its path is shown, but no setting changes.
            if (modelConfig.IsDefined())
            {
                configureModel(modelConfig);
                // canonicalPath() yields the folder, with symbolic links resolved: for
                // /data/run/flood.yaml it is /data/run. It is set after configureModel(), so it
                // comes after any ConfigPath that the file itself sets.
                mModelController->updateSettings(QStringLiteral("ConfigPath"), QFileInfo(yamlFile).canonicalPath());
            }
            mConfigPathEdit->setText(yamlFile);
        }
        catch (const std::exception& e)
        {
            logError(QString::fromStdString(e.what()));
            mConfigPathEdit->clear();
        }
        catch (...)
        {
            logError(QStringLiteral("Something went horribly wrong! Unfortnately, I've got no clue what!"));
            mConfigPathEdit->clear();
        }
    }
    emit modelConfigurationChanged();
}

// Rebuilds the entries from the current list of user tools and keeps the user's choice where it
// still exists. The choice is then applied again, even if unchanged, so that the model takes up
// the tool's present settings.
void NMModelViewWidget::updateToolContextBox()
{
    if (mToolContext == nullptr)
    {
        return;
    }
    const QString current = mToolContext->currentText();
    // Both the choice and this flag must be read before the box is cleared, because the "YAML
    // File" entry is known nowhere but in the box itself.
    const bool bYamlFile = mToolContext->findText(QStringLiteral("YAML File"), Qt::MatchExactly) >= 0;
    // specified: the user tools are the main window's list, reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    QStringList entries{QStringLiteral("None")};
    if (bYamlFile)
    {
        entries << QStringLiteral("YAML File");
    }
    entries << QStringLiteral("Model's YAML");
    if (mainWin != nullptr)
    {
        entries << mainWin->getUserToolsList();
    }

    {
        // the entries in between are never applied: only the one current after the refill
        const QSignalBlocker blocker(mToolContext);
        mToolContext->clear();
        mToolContext->addItems(entries);
        const int index = mToolContext->findText(current, Qt::MatchExactly);
        // findText() gives -1 for an entry that is gone, for example a tool that was removed; the
        // choice then falls back to index 0, "None".
        mToolContext->setCurrentIndex(index > 0 ? index : 0);
    }
    // only a drop loads a dropped file, so its settings stay as they are
    const QString chosen = mToolContext->currentText();
    if (chosen == QLatin1String("YAML File") && mAppliedToolContext == chosen)
    {
        return;
    }
    updateToolContext(chosen);
}

// Makes the given entry the source of the model's settings: the former source is detached first,
// then the new one is read. While a model runs nothing is changed, and asking for the source
// already in use passes without a message.
void NMModelViewWidget::updateToolContext(const QString& tool)
{
    if (mModelController->isModelRunning())
    {
        if (tool != mAppliedToolContext && refuseConfigWhileRunning())
        {
            // the box keeps showing the source in use
            const QSignalBlocker blocker(mToolContext);
            const int applied = mToolContext->findText(mAppliedToolContext, Qt::MatchExactly);
            if (applied >= 0)
            {
                mToolContext->setCurrentIndex(applied);
            }
        }
        return;
    }
    mAppliedToolContext = tool;

    if (mToolContextController != nullptr)
    {
        // Without this, a tool chosen earlier would go on writing its changes into the model's
        // settings after another source has taken over.
        disconnect(mToolContextController, &NMModelController::settingsUpdated, mModelController,
                   &NMModelController::updateSettings);
    }
    mToolContextController.clear();

    const QString yamlFileEntry = QStringLiteral("YAML File");
    const int yamlFileIndex = mToolContext->findText(yamlFileEntry, Qt::MatchExactly);
    // The entry stands for one dropped file, so it goes as soon as another source is chosen,
    // together with that file's settings and path.
    if (tool != yamlFileEntry && yamlFileIndex >= 0)
    {
        mModelController->clearModelSettings();
        mConfigPathEdit->clear();
        // the entry being applied stays current, so its removal need not be reported again
        const QSignalBlocker blocker(mToolContext);
        mToolContext->removeItem(yamlFileIndex);
    }

    if (tool == QLatin1String("None"))
    {
        mModelController->clearModelSettings();
        mConfigPathEdit->clear();
    }
    else if (tool == QLatin1String("Model's YAML"))
    {
        const QString modelFile = mModelPathEdit->text();
        if (!modelFile.isEmpty())
        {
            // only the file name's suffix is cut: a folder name may hold a dot too
            const QFileInfo info(modelFile);
            const int dot = info.fileName().lastIndexOf(QLatin1Char('.'));
            // The stem keeps its dot, so that only the new suffix has to be added. For
            // "/my.dir/flood.ovm" the length is 17, the file name's length 9 and the dot's index
            // 5; left(14) gives "/my.dir/flood.".
            const QString stem = dot >= 0 ? modelFile.left(modelFile.length() - info.fileName().length() + dot + 1)
                                          : modelFile;
            QString found;
            // The order decides when both files exist: the first readable one wins, so "yaml" goes
            // before "yml".
            for (const QString& candidate : {stem + QStringLiteral("yaml"), stem + QStringLiteral("yml")})
            {
                const QFileInfo file(candidate);
                if (file.isFile() && file.isReadable())
                {
                    found = candidate;
                    break;
                }
            }
            if (found.isEmpty())
            {
                logError(QStringLiteral("Couldn't find a YAML next to the model files!"));
                mConfigPathEdit->clear();
            }
            else
            {
                // Loading only adds and overwrites, so settings that the new file does not mention
                // would otherwise survive from the former source.
                mModelController->clearModelSettings();
                loadYAMLSettings(found);
            }
        }
    }
    else
    {
        // specified: the chosen tool is looked up on the main window, reached through the helper
        ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
        // A missing main window, an unknown name and a tool that is no model action all end as a
        // null pointer here, and are sorted out by the checks on toolController below.
        const NMAbstractAction* action = mainWin != nullptr ? mainWin->getUserTool(tool) : nullptr;
        const auto* modelTool = qobject_cast<const NMModelAction*>(action);
        mModelController->clearModelSettings();
        NMModelController* toolController = modelTool != nullptr ? modelTool->getModelController() : nullptr;
        if (toolController != nullptr)
        {
            const QStringList keys = toolController->getModelSettingsList();
            logLine(mLogger, NMLogger::NM_LOG_INFO,
                    QStringLiteral("adding settings: %1").arg(keys.join(QLatin1Char(' '))));
            // The present values are copied once; the connection made below only brings the
            // changes that come later.
            for (const QString& key : keys)
            {
                mModelController->updateSettings(key, toolController->getSetting(key));
            }
            // For a model path "/models" and a model name "Flood" the box shows
            // "/models/FloodTool.ovd".
            mConfigPathEdit->setText(
                QStringLiteral("%1/%2.ovd").arg(modelTool->mModelPath, QStringLiteral("%1Tool").arg(modelTool->mModelName)));
            // later changes of the tool arrive in the controller's own thread
            mToolContextController = toolController;
            connect(toolController, &NMModelController::settingsUpdated, mModelController,
                    &NMModelController::updateSettings);
        }
        else if (tool.isEmpty())
        {
            logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("Update tool context: No tool name specified!"));
        }
        else
        {
            logLine(mLogger, NMLogger::NM_LOG_DEBUG,
                    QStringLiteral("Update tool context: Tool '%1' is not registered!").arg(tool));
        }
    }
    emit modelConfigurationChanged();
}
