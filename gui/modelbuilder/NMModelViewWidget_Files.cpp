// The canvas's files: the layout stream of its items, saving and loading model and layout file
// pairs, the layered layout of a model file without its layout, dropped model files and the
// automatic saving.
#include "NMModelViewWidget.h"

#include <functional>

#include <QBuffer>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGraphicsProxyWidget>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QSet>
#include <QtConcurrent>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMIterableComponent.h"
#include "NMLogger.h"
#include "NMModelComponentIterator.h"
#include "NMModelController.h"
#include "NMModelLayeredLayout.h"
#include "NMModelLayoutFile.h"
#include "NMModelScene.h"
#include "NMModelSerialiser.h"
#include "NMModelViewWidget_Internal.h"
#include "NMParameterTable.h"
#include "NMProcess.h"
#include "NMProcessComponentItem.h"
#include "NMSqlTableView.h"
#include "ORVANEMainWin.h"

using nmcanvas::logLine;


// Builds a new helper from the canvas's present state at each call. The callbacks capture this
// widget, so the helper must not outlive it; the callers here use it as a temporary within one
// statement. The callbacks let the layout code connect, embed and drop items through the widget's
// own methods.
NMModelLayoutFile NMModelViewWidget::layoutFile()
{
    NMModelLayoutFile::Canvas canvas;
    canvas.scene = mModelScene;
    canvas.controller = mModelController;
    canvas.root = mRootComponent;
    canvas.logger = mLogger;
    canvas.logError = [this](const QString& msg) { logError(msg); };
    canvas.dialogParent = this;
    canvas.connectProcess = [this](NMProcess* proc, NMProcessComponentItem* item) { connectProcessItem(proc, item); };
    canvas.connectGroup = [this](NMIterableComponent* comp, NMAggregateComponentItem* group) {
        connectAggregateItem(comp, group);
    };
    canvas.embedTable = [this](const QString& name, const QPointF& pos) { return importTableView(name, pos); };
    canvas.dropTable = [this](QGraphicsProxyWidget* proxy) { deleteProxyWidget(proxy); };
    canvas.dropLink = [this](NMComponentLinkItem* link) { dropLink(link); };
    return NMModelLayoutFile(canvas, QString::fromLatin1(ctx));
}

// Writes the two halves of a model at once: the layout goes to the device and the components go to
// the document. The device must be open for writing already, as exportItems() and
// autoSaveCurrentModel() see to.
void NMModelViewWidget::exportModel(QList<QGraphicsItem*> items, QIODevice& device, QDomDocument& doc, bool bSaveRoot)
{
    layoutFile().write(items, device, doc, bSaveRoot);
}

void NMModelViewWidget::exportComponent(QGraphicsItem* item, QDataStream& ovg, QDomDocument& doc,
                                        QList<NMComponentLinkItem*>& writtenLinks, QStringList& savecomps)
{
    layoutFile().writeItem(item, ovg, doc, writtenLinks, savecomps);
}

// Returns the placed proxy, or null if the name is no parameter table or its file exists but no
// view could be opened. With the file absent it returns a placeholder that carries the component's
// name, so the table still has an item in the scene.
QGraphicsProxyWidget* NMModelViewWidget::importTableView(const QString& name, const QPointF& pos)
{
    auto* table = qobject_cast<NMParameterTable*>(mModelController->getComponent(name));
    if (table == nullptr)
    {
        return nullptr;
    }
    // specified: a parameter table's view is opened through the main window's import
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    NMSqlTableView* view =
        mainWin != nullptr
            ? mainWin->importTable(table->getFileName(), ORVANEMainWin::NM_TABVIEW_SCENE, true, table->getTableName())
            : nullptr;
    // a table whose file is not found (moved, or named relative to another folder) stays in the
    // model with its properties, so that the next save writes it back; one that is there but
    // does not open (open in this session already) goes
    if (view == nullptr && QFileInfo::exists(table->getFileName()))
    {
        return nullptr;
    }
    QGraphicsProxyWidget* proxy =
        view != nullptr ? mModelScene->embedTableView(view, name)
                        : mModelScene->embedMissingTable(
                              name, tr("The table '%1' of '%2' cannot be opened.\nIt stays in the model and is saved "
                                       "with it; correct its FileName to see it.")
                                        .arg(table->getTableName(), table->getFileName()));
    proxy->setPos(pos);
    return proxy;
}

// The register leads from the names in the stream to the names the components bear in the model.
// With move set, the reader also gets the last scene position, where a drop took place; without it
// the positions in the stream stand. The change is signalled only if the reading succeeds.
void NMModelViewWidget::importModel(QDataStream& ovg, QMap<QString, QString> nameRegister, bool move)
{
    if (layoutFile().read(ovg, nameRegister, move ? &mLastScenePos : nullptr))
    {
        emit signalModelChanged(QString());
    }
}

// Both halves are produced in memory before a file is touched, then handed over as a pair. Returns
// true only if the pair was written, so that callers can leave the save button and the model path
// alone after a failure.
bool NMModelViewWidget::exportItems(QList<QGraphicsItem*> items, QString filename, bool bSaveRoot)
{
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    QDomDocument doc;
    exportModel(items, layout, doc, bSaveRoot);
    layout.close();
    // An empty string means success; otherwise it holds the message.
    const QString failure =
        NMModelLayoutFile::writeModelFilePair(NMGlobalHelper::getModelFilePairBase(filename), doc.toByteArray(4), layout.data());
    if (!failure.isEmpty())
    {
        // The message's first character joins it to the context in the log; the dialog below drops
        // it with mid(1).
        logError(ctx + failure);
        // the notifications may be hidden: the user learns that nothing was saved
        QMessageBox box(QMessageBox::Warning, tr("Save Model Component(s)"),
                        tr("The model was not saved:%1\nThe files saved before are unchanged.").arg(failure.mid(1)),
                        QMessageBox::Ok, this);
        NMGlobalHelper::execDialog(&box);
        return false;
    }
    return true;
}

// Asks only about files the user did not pick by name: choosing "/m/flood.ovm" while
// "/m/flood.ovg" exists asks about the latter. Returns true without a question if there is no such
// file.
bool NMModelViewWidget::confirmPairOverwrite(const QString& chosen, const QString& base)
{
    const QString chosenPath = QFileInfo(chosen).absoluteFilePath();
    QStringList others;
    for (const QString& file : {base + QStringLiteral(".ovm"), base + QStringLiteral(".ovg")})
    {
        // The comparison is by text against an absolute path, so the base has to be absolute too
        // for the chosen file to be left out.
        if (file != chosenPath && QFileInfo::exists(file))
        {
            others << file;
        }
    }
    return others.isEmpty()
           || NMGlobalHelper::question(this, tr("Save Model Component(s)"),
                                       tr("%1 already exists.\nDo you want to replace it?").arg(others.join(QStringLiteral("\n"))),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                  == QMessageBox::Yes;
}

void NMModelViewWidget::saveCurrentModel()
{
    logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("Save Model"));
    if (mModelPathEdit->text().isEmpty())
    {
        saveCurrentModelAs();
        return;
    }
    // a failed save keeps the button, so the model is not taken for saved; the whole model goes
    // with the root's own properties (its iterations, its user ID)
    if (exportItems(mModelScene->items(), mModelPathEdit->text(), true))
    {
        mSaveModelBtn->setEnabled(false);
    }
}

// The path box and the save button change only after the files are written, so a cancelled or
// failed attempt leaves the model tied to its former file.
void NMModelViewWidget::saveCurrentModelAs()
{
    logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("Save Model As ..."));
    QString proposed = mModelPathEdit->text();
    if (proposed.isEmpty())
    {
        proposed = QStringLiteral("%1/model_%2.ovm")
                       .arg(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), NMGlobalHelper::getRandomString(5));
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(this, tr("Save Model Component(s)"), proposed,
                                                             tr("ORVANE Model Component Files (*.ovm *.ovg)"));
    // A cancelled dialog gives an empty name; testing it first keeps the overwrite question from
    // being asked for it.
    if (fileName.isEmpty() || !confirmPairOverwrite(fileName, NMGlobalHelper::getModelFilePairBase(fileName)))
    {
        return;
    }
    if (exportItems(mModelScene->items(), fileName, true))
    {
        mModelPathEdit->setText(fileName);
        mSaveModelBtn->setEnabled(false);
    }
}

// Chooses what to save in three steps: the selection, else the last item, else the whole scene.
// The root's own properties go along only in the last case. As the result may be just a part of
// the model, the model path and the save button stay untouched.
void NMModelViewWidget::saveBenchItems()
{
    QList<QGraphicsItem*> items = mModelScene->selectedItems();
    bool saveRoot = false;
    QString proposed;
    if (items.isEmpty())
    {
        if (mLastItem != nullptr)
        {
            items << mLastItem;
            if (NMModelComponent* comp = componentFromItem(mLastItem))
            {
                // The proposed name is the component's user ID, or its object name when it has
                // none. For a selection or the whole scene the proposal is the bare workspace
                // folder.
                proposed = comp->getUserID().isEmpty() ? comp->objectName() : comp->getUserID();
            }
        }
        else
        {
            items = mModelScene->items();
            saveRoot = true;
        }
    }
    if (items.isEmpty())
    {
        return;
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(
        this, tr("Save Model Component(s)"),
        QStringLiteral("%1/%2").arg(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), proposed),
        tr("ORVANE Model Component Files (*.ovm *.ovg)"));
    if (fileName.isEmpty() || !confirmPairOverwrite(fileName, NMGlobalHelper::getModelFilePairBase(fileName)))
    {
        return;
    }
    // The result can be ignored here because exportItems() tells the user about a failure itself.
    exportItems(items, fileName, saveRoot);
}

// Loads in a fixed order: the components come first, then the layout that refers to them by name,
// then generated items for components the layout left out. An empty file name opens a file dialog,
// and nothing happens while a model runs.
void NMModelViewWidget::loadBenchItems(QString fileName)
{
    if (modelIsRunning())
    {
        return;
    }
    if (fileName.isEmpty())
    {
        fileName = NMGlobalHelper::getOpenFileName(this, tr("Load ORVANE Model Component"), QStringLiteral("~"),
                                                   tr("ORVANE Model Component Files (*.ovm *.ovg)"));
        if (fileName.isEmpty())
        {
            return;
        }
    }
    // a file loaded into an empty canvas is the model; one added to an open model leaves the
    // open model's root as it is
    const bool asTheModel = mModelScene->items().isEmpty();
    if (asTheModel)
    {
        mModelPathEdit->setText(fileName);
    }
    // components only go into a group: a process's host holds nothing but its process
    auto* host = qobject_cast<NMIterableComponent*>(componentFromItem(mLastItem));
    if (host != nullptr && host->getProcess() != nullptr)
    {
        host = nullptr;
    }
    const QString base = NMGlobalHelper::getModelFilePairBase(fileName);
    NMModelSerialiser serialiser;
    serialiser.setModelController(mModelController);
    serialiser.setLogger(mLogger);
    serialiser.setTakeRootProperties(asTheModel);
    // The register's values are the names the components have in this model, and both steps below
    // find the components through them.
    const QMap<QString, QString> nameRegister =
        serialiser.parseComponent(base + QStringLiteral(".ovm"), host, mModelController);

    QFile layout(base + QStringLiteral(".ovg"));
    // A missing layout file is logged but does not stop the load, because the components are
    // already in the model by now.
    const bool laidOut = layout.open(QIODevice::ReadOnly);
    if (laidOut)
    {
        QDataStream ovg(&layout);
        importModel(ovg, nameRegister, true);
    }
    else
    {
        logError(QStringLiteral("%1: unable to open file '%2'!").arg(ctx, layout.fileName()));
    }
    // a hand-written model has no layout: its components are shown all the same, so that it
    // can be edited and saved whole
    layOutComponentsWithoutItems(nameRegister, !laidOut);
}

// Gives items to those imported components that have none. It collects them from the component
// tree, computes positions, writes a layout stream for them and reads that back through
// importModel(), then adds links and group membership. If all components have items it returns
// without a change.
void NMModelViewWidget::layOutComponentsWithoutItems(const QMap<QString, QString>& nameRegister, bool move)
{
    QSet<QString> imported;
    // Iterating a QMap yields its values, so these are the names in the model and not those in the
    // file.
    for (const QString& name : nameRegister)
    {
        if (name != QLatin1String("root"))
        {
            imported.insert(name);
        }
    }
    // the imported components without an item, in execution order; the members of a collapsed
    // group are off the scene and stay with their group
    QList<NMLayoutNode> nodes;
    // A std::function is used because the function calls itself for nested groups. A group's node
    // is appended before its members are visited.
    const std::function<void(NMIterableComponent*)> visit = [&](NMIterableComponent* aggr) {
        for (NMModelComponentIterator it = aggr->getComponentIterator(); !it.isAtEnd(); ++it)
        {
            NMModelComponent* comp = *it;
            auto* sub = qobject_cast<NMIterableComponent*>(comp);
            NMProcess* proc = sub != nullptr ? sub->getProcess() : nullptr;
            // An iterable component with a process is shown as one process item; only one without
            // a process counts as a group and is descended into.
            const bool group = sub != nullptr && proc == nullptr;
            QGraphicsItem* item = mModelScene->getComponentItem(comp->objectName());
            if (imported.contains(comp->objectName()) && item == nullptr)
            {
                NMLayoutNode node;
                node.name = comp->objectName();
                node.host = aggr->objectName();
                node.isGroup = group;
                // A process host takes its inputs from its process, any other component from
                // itself. The inputs of all steps are gathered, so a source may turn up more than
                // once.
                for (const QStringList& step : proc != nullptr ? proc->getInputComponents() : comp->getInputs())
                {
                    for (const QString& spec : step)
                    {
                        // Only the component name before the first colon counts for the layout:
                        // "dem:band1" gives "dem", and "dem" stays as it is.
                        node.sources << spec.section(QLatin1Char(':'), 0, 0);
                    }
                }
                nodes << node;
            }
            // The type test has to come before the cast. A group without an item is not hidden, so
            // its members get items as well.
            const bool hidden = item != nullptr && item->type() == NMAggregateComponentItem::Type
                                && static_cast<NMAggregateComponentItem*>(item)->isCollapsed();
            // Groups that were in the model before are searched too, since the imported components
            // may have been loaded into one of them.
            if (group && !hidden)
            {
                visit(sub);
            }
        }
    };
    visit(mRootComponent);
    if (nodes.isEmpty())
    {
        return;
    }

    const QRectF taken = mModelScene->itemsBoundingRect();
    // Scene coordinates grow downwards, so the new items start 100 units below the present ones,
    // flush with their left edge: a rectangle with left -50 and bottom 400 gives (-50, 500).
    const QPointF origin = taken.isEmpty() ? QPointF(0, 0) : QPointF(taken.left(), taken.bottom() + 100);
    const QHash<QString, QPointF> positions = nmLayeredPositions(nodes, origin);
    QSet<QString> groups;
    // The generated stream already uses the names in the model, so its register maps each name to
    // itself.
    QMap<QString, QString> identity;
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        identity.insert(node.name, node.name);
        if (node.isGroup)
        {
            groups.insert(node.name);
        }
    }

    // the items are made by the layout reader from a layout stream of their own
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    QDataStream ovg(&layout);
    NMModelLayoutFile::writeHeader(ovg);
    const QColor groupColour = NMAggregateComponentItem().getColor();
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        const QPointF pos = positions.value(node.name);
        NMModelComponent* comp = mModelController->getComponent(node.name);
        if (node.isGroup)
        {
            QStringList members;
            // Only direct members are listed; a nested group appears here by its own name and
            // lists its members in its own record.
            for (const NMLayoutNode& other : qAsConst(nodes))
            {
                if (other.host == node.name)
                {
                    members << other.name;
                }
            }
            NMModelLayoutFile::writeGroupRecord(ovg, node.name, pos, groupColour, members);
        }
        else if (qobject_cast<NMParameterTable*>(comp) != nullptr)
        {
            // a table in a group is placed from the group's corner
            const QPointF corner = groups.contains(node.host) ? positions.value(node.host) : QPointF(0, 0);
            // With the table at (300, 200) and its group at (250, 150) the record holds (50, 50).
            // A table whose group is not among the generated ones keeps its scene position.
            NMModelLayoutFile::writeTableRecord(ovg, node.name, pos - corner);
        }
        else
        {
            NMModelLayoutFile::writeProcessRecord(ovg, node.name, pos, qobject_cast<NMDataComponent*>(comp) != nullptr);
        }
    }
    layout.close();
    // Reopening the buffer for reading puts it back at the start of the bytes just written.
    layout.open(QIODevice::ReadOnly);
    QDataStream generated(&layout);
    importModel(generated, identity, move);

    // Links are made in a pass of their own, after all items have been read, because a source may
    // come later in the list than the component it feeds.
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        QGraphicsItem* item = mModelScene->getComponentItem(node.name);
        auto* sub = qobject_cast<NMIterableComponent*>(mModelController->getComponent(node.name));
        NMModelComponent* comp = mModelController->getComponent(node.name);
        // Tables and groups are passed over here; the type test also makes the cast below valid.
        if (item == nullptr || item->type() != NMProcessComponentItem::Type || comp == nullptr)
        {
            continue;
        }
        NMProcess* proc = sub != nullptr ? sub->getProcess() : nullptr;
        linkItemInputs(static_cast<NMProcessComponentItem*>(item),
                       proc != nullptr ? proc->getInputComponents() : comp->getInputs());
    }
    // a generated member whose group came with the layout joins that group
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        QGraphicsItem* item = mModelScene->getComponentItem(node.name);
        // Members of generated groups are left out, as their group's record has named them
        // already. An item that has a parent is left where it is.
        QGraphicsItem* hostItem = groups.contains(node.host) ? nullptr : mModelScene->getComponentItem(node.host);
        if (item != nullptr && item->parentItem() == nullptr && hostItem != nullptr
            && hostItem->type() == NMAggregateComponentItem::Type)
        {
            static_cast<NMAggregateComponentItem*>(hostItem)->addToGroup(item);
        }
    }
}

// Handles model pairs and YAML files by suffix, whatever its case, so "Flood.OVM" counts as a
// model. For other files only the position is remembered.
void NMModelViewWidget::processModelFileDrop(QString fileName, QPointF scenePos)
{
    // This must come before the load, because importModel() reads the position from this member.
    mLastScenePos = scenePos;
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("ovm"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("ovg"), Qt::CaseInsensitive) == 0)
    {
        loadBenchItems(fileName);
    }
    else if (suffix.compare(QLatin1String("yaml"), Qt::CaseInsensitive) == 0
             || suffix.compare(QLatin1String("yml"), Qt::CaseInsensitive) == 0)
    {
        const QString yamlFileEntry = QStringLiteral("YAML File");
        // The entry exists only while a dropped file is the source: updateToolContext() removes it
        // when another one is applied, so it may have to be added again.
        if (mToolContext->findText(yamlFileEntry, Qt::MatchExactly) < 0)
        {
            mToolContext->addItem(yamlFileEntry);
        }
        mToolContext->setCurrentText(yamlFileEntry);
        // The dropped file replaces the former settings and is not merged into them.
        mModelController->clearModelSettings();
        loadYAMLSettings(fileName);
    }
}

void NMModelViewWidget::callAutoSaveModel()
{
    logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("callAutoSaveModel - called!"));
    autoSaveCurrentModel();
}

// Saves the whole model to a pair of its own next to the model file, or in the workspace if the
// model has no file yet. The save button and the model path stay as they are, so the model still
// counts as unsaved. Does nothing while a model runs or with an empty scene.
void NMModelViewWidget::autoSaveCurrentModel()
{
    if (mModelController->isModelRunning() || mModelScene->items().isEmpty())
    {
        return;
    }
    const QString modelFile = mModelPathEdit->text();
    if (!modelFile.isEmpty())
    {
        QString base = NMGlobalHelper::getModelFilePairBase(modelFile);
        // "/m/flood.ovm" is saved as "/m/flood_autosave.ovm"; a model opened from an automatic
        // save keeps its name and gets no second "_autosave".
        if (!base.endsWith(QLatin1String("_autosave")))
        {
            base += QStringLiteral("_autosave");
        }
        mAutoSaveName = base + QStringLiteral(".ovm");
    }
    else if (mAutoSaveName.isEmpty())
    {
        mAutoSaveName = QStringLiteral("%1/model_%2_autosave.ovm")
                            .arg(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")),
                                 NMGlobalHelper::getRandomString(5));
    }

    // the scene and the components are read here, in their own thread; the task gets bytes
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    QDomDocument doc;
    exportModel(mModelScene->items(), layout, doc, true);
    layout.close();
    const QString base = NMGlobalHelper::getModelFilePairBase(mAutoSaveName);
    const QByteArray model = doc.toByteArray(4);
    const QByteArray layoutBytes = layout.data();

    auto* watcher = new QFutureWatcher<QString>(this);
    // With this widget as the context object, the function runs in the widget's thread, where it
    // may log, and is not called once the widget is gone.
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        if (!watcher->result().isEmpty())
        {
            logError(ctx + watcher->result());
        }
        watcher->deleteLater();
    });
    // The future is set after the connection, so a task that finishes at once is still noticed.
    // The task captures its data by value and no pointer to the widget, because the local buffer
    // and document are gone by the time it may run.
    watcher->setFuture(QtConcurrent::run([base, model, layoutBytes] {
        return NMModelLayoutFile::writeModelFilePair(base, model, layoutBytes);
    }));
}
