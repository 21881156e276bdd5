// Runs of a small model on the canvas: an image reader, a kernel script and an image writer, each
// with its item, run by the canvas's controller in its own thread.
#include <algorithm>
#include <functional>
#include <vector>

#include <QAction>
#include <QElapsedTimer>
#include <QGraphicsSceneDragDropEvent>
#include <QMimeData>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include "gdal_priv.h"

#include "NMCanvasTestSupport.h"
#include "NMDialogTestSupport.h"
#include "NMItkDataObjectWrapper.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "nmMemoryLimit.h"

using nmcanvastest::addLink;
using nmcanvastest::addProcessItem;

namespace
{
/** A float GeoTIFF of \a cols x \a rows pixels, written through GDAL. */
void writeImage(const QString& file, int cols, int rows)
{
    // GDAL knows no drivers until they are registered, so the GTiff lookup below depends on this
    // call; repeating it for each test does no harm. A failed ASSERT in this helper leaves only
    // the helper, not the test that called it.
    GDALAllRegister();
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDataset* ds = driver->Create(file.toUtf8().constData(), cols, rows, 1, GDT_Float32, nullptr);
    ASSERT_NE(ds, nullptr);
    // Origin at the top left corner, 30 units per pixel, rows running downwards because of the
    // negative last value: 200 x 150 pixels reach from (350000, 5800000) to (356000, 5795500).
    double transform[6] = {350000.0, 30.0, 0.0, 5800000.0, 0.0, -30.0};
    ds->SetGeoTransform(transform);
    // The cast comes before the multiplication, so the product is formed as size_t and not as int.
    std::vector<float> values(static_cast<std::size_t>(cols) * rows);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The values cycle through 0 to 12 without regard to rows: with 200 columns the second row
        // starts at index 200 and so with the value 5.
        values[i] = static_cast<float>(i % 13);
    }
    EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, cols, rows, values.data(), cols, rows, GDT_Float32, 0, 0),
              CE_None);
    // Closing flushes the pixels to disk and frees the dataset; before that a reader may find an
    // incomplete file.
    GDALClose(ds);
}

} // namespace

/** The model on a canvas: its items show the run as the canvas wires them. */
class NMCanvasRunTest : public nmcanvastest::NMCanvasTest
{
protected:
    void SetUp() override
    {
        NMCanvasTest::SetUp();
        ASSERT_TRUE(workspace.isValid());
        ctrl = widget->getModelController();
        ctrl->updateSettings(QStringLiteral("Workspace"), workspace.path());
        // the canvas hands the program's folder to the process factory; here it is the build's
        NMProcessFactory::instance().setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));
        input = workspace.filePath(QStringLiteral("in.tif"));
        output = workspace.filePath(QStringLiteral("out.tif"));
        writeImage(input, 200, 150);
    }

    /** A process of kind \a alias hosted by a new aggregate \a name below "root", with its
     *  item at \a pos wired to show the run. */
    NMProcess* addProcess(const QString& alias, const QString& name, const QStringList& inputs, const QPointF& pos)
    {
        // An unknown alias is reported here and gives null, which buildModel() checks before it
        // sets a property. No item is appended in that case, so the indexes into items hold only
        // if every call succeeded.
        NMProcess* proc = NMProcessFactory::instance().createProcessFromAlias(alias);
        EXPECT_NE(proc, nullptr) << alias.toStdString();
        if (proc == nullptr)
        {
            return nullptr;
        }
        // Type and dimensions match what writeImage() stores, one band of floats in two
        // dimensions, and are the same for all three processes so that each one can take its
        // predecessor's output.
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setInputNumDimensions(2);
        proc->setOutputNumDimensions(2);
        auto* host = new NMSequentialIterComponent();
        host->setObjectName(name);
        host->setUserID(name.toLower());
        host->setProcess(proc);
        if (!inputs.isEmpty())
        {
            // The outer list holds one entry here, itself the list of input names: the kernel gets
            // {{"ImageReader"}}.
            host->setInputs({inputs});
        }
        NMProcessComponentItem* item = addProcessItem(scene, name, pos);
        items << item;
        // Qt picks the kind of these connections when the signal is emitted: one sent from the
        // run's thread is queued to the item in the GUI thread. The item therefore lags behind the
        // process and changes only while the GUI thread handles events.
        QObject::connect(proc, &NMProcess::signalProgress, item, &NMProcessComponentItem::updateProgress);
        QObject::connect(proc, &NMProcess::signalExecutionStarted, item, &NMProcessComponentItem::reportExecutionStarted);
        QObject::connect(proc, &NMProcess::signalExecutionStopped, item, &NMProcessComponentItem::reportExecutionStopped);
        QObject::connect(proc, &NMProcess::signalExecutionStarted, ctrl, &NMModelController::reportExecutionStarted);
        QObject::connect(proc, &NMProcess::signalExecutionStopped, ctrl, &NMModelController::reportExecutionStopped);
        // A second way to stop an item: it also hears the controller's own stop signal, not just
        // that of its process.
        QObject::connect(ctrl, &NMModelController::signalExecutionStopped, item,
                         &NMProcessComponentItem::reportExecutionStopped);
        // The name must come back unchanged. The inputs of the next component and the lookups by
        // item title refer to it, so an altered name would break both.
        EXPECT_EQ(ctrl->addComponent(host, ctrl->getComponent(QStringLiteral("root"))), name);
        return proc;
    }

    /** Reader, kernel script (adding the pixel \a rounds times) and writer, linked. */
    void buildModel(int rounds)
    {
        // The order of these three calls fixes the indexes the tests use: items.at(0) is the
        // reader, items.at(1) the kernel and items.at(2) the writer.
        NMProcess* reader = addProcess(QStringLiteral("ImageReader"), QStringLiteral("ImageReader"), {}, {0, 0});
        NMProcess* kernel = addProcess(QStringLiteral("MapKernelScript2"), QStringLiteral("MapKernelScript2"),
                                       {QStringLiteral("ImageReader")}, {250, 0});
        NMProcess* writer = addProcess(QStringLiteral("ImageWriter"), QStringLiteral("ImageWriter"),
                                       {QStringLiteral("MapKernelScript2")}, {500, 0});
        ASSERT_TRUE(reader && kernel && writer);
        reader->setProperty("FileNames", QStringList{input});
        // The script refers to its input as "imagereader", the lower-case user ID that
        // addProcess() gave the reader. The number of rounds sets only how long a run takes and
        // how large the sums get: with 3 rounds a pixel of 5 becomes 15.
        kernel->setProperty("KernelScript", QStringList{QStringLiteral(
                                                "s = 0; for (i = 0; i < %1; i = i + 1) { s = s + imagereader; } out = s;")
                                                                .arg(rounds)});
        kernel->setProperty("OutputVarName", QStringList{QStringLiteral("out")});
        kernel->setProperty("Radius", QVariant::fromValue(QList<QStringList>{{QStringLiteral("0"), QStringLiteral("0")}}));
        kernel->setProperty("Nodata", QStringList{QStringLiteral("-9999")});
        // With a single thread the length of the run follows the number of rounds and does not
        // shrink with the number of cores.
        kernel->setProperty("NumThreads", 1U);
        writer->setProperty("FileNames", QStringList{output});
        // The links are drawn for the scene only; the inputs that make up the data flow were
        // already set through addProcess().
        addLink(scene, items.at(0), items.at(1));
        addLink(scene, items.at(1), items.at(2));
    }

    /** Presses "Execute Model" as the main window's tool bar does. */
    void play()
    {
        QAction button(nullptr);
        // executeModel() tells the tool bar's button from other senders by this object name and
        // then runs "root", whichever item was used last.
        button.setObjectName(QStringLiteral("ModelPlayButton"));
        QObject::connect(&button, &QAction::triggered, widget.get(), &NMModelViewWidget::executeModel);
        // trigger() calls the slot directly, as both objects live in the GUI thread, so the action
        // may go out of scope right after it.
        button.trigger();
    }

    /** Right-clicks \a item; the text of the context menu's entry \a key, with "-" in front
     *  while disabled. */
    QString menuEntry(QGraphicsItem* item, const QString& key) const
    {
        nmcanvastest::rightClick(widget.get(), item, item != nullptr ? item->sceneBoundingRect().center() : QPointF());
        QAction* action = widget->mActionMap.value(key);
        return (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
    }
    void setLastItem(QGraphicsItem* item) const { widget->mLastItem = item; }

    bool waitForRun(bool running, int ms) const
    {
        // qWaitFor() handles events between its checks, so timers and queued reports go on while a
        // test waits. After play() the tests wait for true before they wait for false: the run
        // begins in another thread, and an early wait for false could succeed before it has
        // started.
        return QTest::qWaitFor([this, running] { return ctrl->isModelRunning() == running; }, ms);
    }

    QTemporaryDir workspace;
    // Taken from the canvas in SetUp(), so a test that destroys the canvas has to read what it
    // needs from here beforehand.
    NMModelController* ctrl = nullptr;
    QString input;
    QString output;
    QList<NMProcessComponentItem*> items;
};

namespace
{
/** Samples the GUI thread every 10 ms while it lives: the longest delay of a tick and what the
 *  items showed. */
class NMGuiSampler
{
public:
    // The function is copied into the timer's lambda, but what it captures by reference must
    // outlive the sampler; callers declare those variables before it.
    explicit NMGuiSampler(const std::function<void()>& sample)
    {
        mTimer.setInterval(10);
        // A coarse timer may shift its ticks to save wake-ups, and that shift would be counted as
        // delay.
        mTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&mTimer, &QTimer::timeout, [this, sample] {
            // restart() returns the time since the previous tick and begins the next span in one
            // step. While the GUI thread is blocked no tick gets through, so a block of 200 ms
            // shows up as one span of at least that length.
            mLongest = std::max(mLongest, mClock.restart());
            sample();
        });
        // The clock has to run before the first tick, because restart() has no defined result on a
        // clock that was never started.
        mClock.start();
        mTimer.start();
    }
    qint64 longestTick() const { return mLongest; }

private:
    QTimer mTimer;
    QElapsedTimer mClock;
    qint64 mLongest = 0;
};
} // namespace

TEST_F(NMCanvasRunTest, TheRunKeepsTheGuiResponsiveAndTheItemsShowIt)
{
    // 12000 rounds over 30000 pixels are 360 million additions, enough for the sampler to see the
    // kernel at work.
    buildModel(12000);
    bool kernelGlowed = false;
    float kernelProgress = 0;
    NMGuiSampler sampler([&] {
        kernelGlowed = kernelGlowed || items.at(1)->isExecuting();
        if (items.at(1)->isExecuting())
        {
            // The highest progress seen is kept, so it does not matter what the item shows once
            // the kernel has stopped.
            kernelProgress = std::max(kernelProgress, items.at(1)->getProgress());
        }
    });

    QElapsedTimer run;
    run.start();
    play();
    ASSERT_TRUE(waitForRun(true, 10000));
    ASSERT_TRUE(waitForRun(false, 60000));
    // the queued reports of the last steps arrive
    QTest::qWait(100);
    // This includes the 100 ms of waiting above, so the limit of 300 below asks for roughly 200 ms
    // of actual run.
    const qint64 ms = run.elapsed();

    EXPECT_GT(ms, 300) << "the run is too short to watch";
#if defined(NM_ADDRESS_SANITIZER)
    // the sanitizers slow the GUI thread's own share of a run (starting it, the items' repaints)
    // several times over, its longest step to about 280 ms; the run itself takes seconds there,
    // so a GUI thread that waits for it still shows
    constexpr qint64 longestTickMs = 4 * 110;
#else
    constexpr qint64 longestTickMs = 110;
#endif
    // If the GUI thread waited for the run, one tick would last about as long as the run itself.
    EXPECT_LE(sampler.longestTick(), longestTickMs) << "the GUI thread was blocked";
    EXPECT_TRUE(kernelGlowed);
    EXPECT_GT(kernelProgress, 0.0F);
    for (NMProcessComponentItem* item : qAsConst(items))
    {
        EXPECT_FALSE(item->isExecuting()) << item->getTitle().toStdString();
    }
    EXPECT_TRUE(QFileInfo::exists(output));
}

TEST_F(NMCanvasRunTest, RequestsWhileAModelRunsShowABoxAndQueueNothing)
{
    buildModel(20000);
    nmdesktoptest::NMScriptedDialogs dialogs;
    QStringList boxes;
    dialogs.onExec = [&boxes](QDialog* dialog) {
        // The cast is unchecked and relies on message boxes being the only dialogs opened in this
        // test. Title and text are joined by "|" so that one comparison covers both, along with
        // the order of the boxes.
        auto* box = static_cast<QMessageBox*>(dialog);
        boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        return int(QMessageBox::Ok);
    };
    // The spies are set up before the first play(), so the single run counted below is the one
    // that really started.
    QSignalSpy runs(widget.get(), &NMModelViewWidget::requestModelExecution);
    QSignalSpy resets(widget.get(), &NMModelViewWidget::requestModelReset);
    play();
    ASSERT_TRUE(waitForRun(true, 10000));
    // the abort below reaches the process that started last: let the long one be running
    ASSERT_TRUE(QTest::qWaitFor([this] { return items.at(1)->isExecuting(); }, 20000));

    play();
    // The same refusal must come when the slot is called directly, without an action as its
    // sender; hence two equal boxes for execution and one for the reset.
    widget->executeModel();
    widget->resetModel();
    EXPECT_EQ(runs.count(), 1);
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(boxes, (QStringList{
                         "Execute Model Component|There's already a model running at the moment! Pleasetry again later!",
                         "Execute Model Component|There's already a model running at the moment! Pleasetry again later!",
                         "Reset Model Component|You cannot reset a model component while a modelis running! Please try "
                         "again later!"}));

    // The run is ended here, while the scripted dialogs still exist, and not left to the
    // destruction of the canvas.
    emit widget->requestModelAbortion();
    ASSERT_TRUE(waitForRun(false, 10000));
}

TEST_F(NMCanvasRunTest, DropsAndDrawnLinksWhileAModelRunsAreRefused)
{
    buildModel(20000);
    recordLog();
    nmdesktoptest::NMScriptedDialogs dialogs;
    QStringList boxes;
    dialogs.onExec = [&boxes](QDialog* dialog) {
        auto* box = static_cast<QMessageBox*>(dialog);
        boxes << box->windowTitle() + QLatin1Char('|') + box->text();
        return int(QMessageBox::Ok);
    };
    play();
    ASSERT_TRUE(waitForRun(true, 10000));
    // the abort at the end reaches the process that started last: let the long one be running
    ASSERT_TRUE(QTest::qWaitFor([this] { return items.at(1)->isExecuting(); }, 20000));
    // Counted before the link is drawn, so the later comparison holds only if the refused link has
    // left the scene as well.
    const int before = scene->items().size();

    for (const QString& text : {QStringLiteral("_NMProcCompList_:DataBuffer"), QStringLiteral("_NMModelScene_:1"),
                                QStringLiteral("_UserModelList_:landuse")})
    {
        QMimeData mime;
        mime.setText(text);
        QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
        event.setScenePos(QPointF(0, 400));
        event.setMimeData(&mime);
        event.setDropAction(Qt::CopyAction);
        // sendEvent() delivers the drop before it returns, so the event and its mime data can live
        // on the stack of one pass.
        QApplication::sendEvent(scene, &event);
    }
    // A link past the kernel, from reader to writer. It is put into the scene first and then
    // announced, so the canvas has to undo something that is already there.
    NMComponentLinkItem* drawn = addLink(scene, items.at(0), items.at(2));
    QPointer<NMComponentLinkItem> guard(drawn);
    emit scene->linkItemCreated(drawn);
    const QList<QStringList> writerInputs = ctrl->getComponent(QStringLiteral("ImageWriter"))->getInputs();
    // Objects given to deleteLater() normally wait for the event loop; sending these events now
    // lets the guard show whether the link was destroyed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_EQ(scene->items().size(), before);
    EXPECT_FALSE(ctrl->contains(QStringLiteral("DataBuffer")));
    EXPECT_TRUE(guard.isNull());
    // Only the address is compared here; the link itself is gone and must not be dereferenced.
    EXPECT_FALSE(items.at(0)->getOutputLinks().contains(drawn));
    EXPECT_EQ(writerInputs, (QList<QStringList>{{QStringLiteral("MapKernelScript2")}}));
    const QString drop = QStringLiteral(
        "Invalid user request!|You cannot create new model components\nwhile a model is being executed! Please try "
        "again later!");
    EXPECT_EQ(boxes, (QStringList{drop, drop, drop,
                                  "Invalid user request!|You cannot link model components\nwhile a model is being "
                                  "executed! Please try again later!"}));
    ASSERT_GE(logLines.size(), 4);
    // The last line belongs to the link and the one before it to the third drop: with exactly four
    // lines these are indexes 3 and 2.
    EXPECT_TRUE(logLines.at(logLines.size() - 2).contains(QStringLiteral(
        "NMModelScene: You cannot create new model components while there is a model running. Please try again later!")));
    EXPECT_TRUE(logLines.last().contains(QStringLiteral(
        "NMModelViewWidget: You cannot link model components while there is a model running. Please try again later!")));

    emit widget->requestModelAbortion();
    ASSERT_TRUE(waitForRun(false, 10000));
}

TEST_F(NMCanvasRunTest, TheModelsStructureStaysWhileItRuns)
{
    buildModel(20000);
    recordLog();
    nmdesktoptest::NMScriptedDialogs dialogs;
    int asked = 0;
    dialogs.onExec = [&asked](QDialog*) {
        // Every dialog is counted and answered with Yes, so a slot that asked first would go on to
        // change the model and fail the checks on names and parents too.
        ++asked;
        return int(QMessageBox::Yes);
    };
    // a group to ungroup, collapse and delete, and something copied to paste
    scene->clearSelection();
    // Qt ignores setSelected() on an item without this flag, and the grouping below works on the
    // selection.
    items.at(0)->setFlag(QGraphicsItem::ItemIsSelectable, true);
    items.at(0)->setSelected(true);
    widget->createSequentialIterComponent();
    scene->clearSelection();
    auto* group = static_cast<NMAggregateComponentItem*>(items.at(0)->parentItem());
    ASSERT_NE(group, nullptr);
    setLastItem(items.at(2));
    // Copying has to happen before the run, since "Copy" is disabled during it; without a copy,
    // paste() below would have nothing to insert and would prove nothing.
    widget->copy();

    play();
    ASSERT_TRUE(waitForRun(true, 10000));
    ASSERT_TRUE(QTest::qWaitFor([this] { return items.at(1)->isExecuting(); }, 20000));
    // The state to compare with is taken once the kernel is running, after the group was made, so
    // the group belongs to it.
    const QStringList names = ctrl->getRepository().keys();
    const short level = ctrl->getComponent(items.at(2)->getTitle())->getTimeLevel();

    // the menu offers nothing that changes the model; saving stays
    struct Case
    {
        QGraphicsItem* clicked;
        const char* key;
        QString expected;
    };
    const QString kernel = items.at(1)->getTitle();
    const QString userId = ctrl->getComponent(kernel)->getUserID();
    // With the IDs from addProcess() the entry reads "Save mapkernelscript2 (MapKernelScript2) As
    // ..."; the key by which it is looked up remains "Save As ...".
    const QString subject = userId.isEmpty() ? kernel : QStringLiteral("%1 (%2)").arg(userId, kernel);
    for (const Case& k : QList<Case>{{items.at(1), "Execute", "-Execute"},
                                     {items.at(1), "Reset", "-Reset"},
                                     {items.at(1), "Delete", "-Delete"},
                                     {items.at(1), "Copy", "-Copy"},
                                     {items.at(1), "Cut", "-Cut"},
                                     {items.at(1), "Save As ...", "Save " + subject + " As ..."},
                                     {nullptr, "Load ...", "-Load ..."},
                                     {group, "Collapse", "-Collapse"},
                                     {group, "Ungroup Components", "-Ungroup Components"}})
    {
        EXPECT_EQ(menuEntry(k.clicked, QLatin1String(k.key)), k.expected) << k.key;
    }

    // and the slots refuse, whoever calls them
    items.at(2)->setFlag(QGraphicsItem::ItemIsSelectable, true);
    // The writer is selected so that the slots for grouping, time levels and deleting have
    // something to act on; with an empty selection they could pass without refusing anything.
    items.at(2)->setSelected(true);
    widget->createSequentialIterComponent();
    widget->setGroupTimeLevel();
    widget->addDeltaTimeLevel();
    widget->deleteItem();
    widget->cut();
    scene->clearSelection();
    // Ungrouping and the second deletion are aimed at the group, the item whose loss would also
    // change the reader's parent.
    setLastItem(group);
    widget->ungroupComponents();
    widget->deleteItem(false);
    widget->paste();
    widget->callLoadItems();
    EXPECT_EQ(ctrl->getRepository().keys(), names);
    EXPECT_EQ(ctrl->getComponent(items.at(2)->getTitle())->getTimeLevel(), level);
    EXPECT_EQ(items.at(0)->parentItem(), group);
    EXPECT_EQ(asked, 0);

    emit widget->requestModelAbortion();
    ASSERT_TRUE(waitForRun(false, 10000));
}

TEST_F(NMCanvasRunTest, StopAbortsTheRunAndEveryItemStops)
{
    // far more work than the test waits for
    buildModel(200000);
    play();
    ASSERT_TRUE(QTest::qWaitFor([this] { return items.at(1)->isExecuting(); }, 20000));
    QElapsedTimer stop;
    stop.start();
    emit widget->requestModelAbortion();
    ASSERT_TRUE(waitForRun(false, 10000));
    // This is the limit that counts; the 10 seconds above only keep a failed abort from hanging
    // the test.
    EXPECT_LT(stop.elapsed(), 5000);
    // The controller may report the end before the items' queued stop signals are delivered, so
    // their state is waited for and not read at once.
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return std::none_of(items.begin(), items.end(), [](auto* item) { return item->isExecuting(); }); },
        5000));
}

TEST_F(NMCanvasRunTest, ClosingTheCanvasWhileAModelRunsAbortsItAndReturns)
{
    buildModel(200000);
    play();
    ASSERT_TRUE(QTest::qWaitFor([this] { return items.at(1)->isExecuting(); }, 20000));
    // Fetched before the canvas goes, because the controller must not be asked afterwards; the
    // QPointer turns null when the thread object is deleted.
    QPointer<QThread> runThread = ctrl->thread();
    QElapsedTimer close;
    close.start();
    widget.reset();
    EXPECT_LT(close.elapsed(), 5000);
    // the run thread ended and went with the canvas
    EXPECT_TRUE(runThread.isNull());
}
