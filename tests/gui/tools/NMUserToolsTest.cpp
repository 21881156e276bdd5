/*
 * Tests user tools from end to end: real main windows load small models from a temporary folder,
 * put them on tool bars, run them in the global thread pool and show their outputs. The fixture
 * cuts the models out of the terrain example, points them at data in a temporary workspace and
 * clears the stored settings before and after each test. Tests trigger tools or pick cells, call
 * waitForRuns so that the event loop can finish the runs, and then check layers, tables, settings
 * and log lines. Where a run has to be caught in flight, a PoolBlocker holds the pool's one thread
 * until the checks are done.
 */
#include <chrono>
#include <memory>
#include <thread>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDomDocument>
#include <QDragEnterEvent>
#include <QFile>
#include <QFutureWatcher>
#include <QInputDialog>
#include <QItemSelection>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMetaMethod>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include "vtkImageData.h"
#include "vtkInteractorObserver.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"

#include "gdal_priv.h"
#include "gdal_rat.h"

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMLayerModel.h"
#include "NMLayerTestSupport.h"
#include "NMListWidget.h"
#include "NMModelAction.h"
#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMModelViewWidget.h"
#include "NMToolBar.h"
#include "NMUserToolTestSupport.h"
#include "NMVtkInteractorStyleImage.h"
#include "NMUserTools.h"
#include "ORVANEMainWin.h"
#include "QVTKOpenGLNativeWidget.h"

using nmdesktoptest::NMScriptedDialogs;
using nmtooltest::ToolFolder;

namespace
{
// The build has to define the macro as a string literal, because QStringLiteral works on literals
// alone.
const QString kExamples = QStringLiteral(NM_EXAMPLES_DIR);

/** A layer whose selection box the test sets. */
class NMBoxLayer : public NMTestPolyLayer
{
public:
    using NMTestPolyLayer::NMTestPolyLayer;
    // The order is x minimum, x maximum, y minimum, y maximum; the two z values are 0. The copy
    // goes into a member inherited from the layer classes, which is why a subclass is needed.
    void setBox(double x0, double x1, double y0, double y1)
    {
        const double box[6] = {x0, x1, y0, y1, 0, 0};
        std::copy(box, box + 6, mSelBBox);
    }
};
} // namespace

/** A main window over a temporary folder of user models and a workspace, with an empty
 *  settings store; the tool models read the class table of the terrain example. */
class NMUserToolsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings store outlives the process. Bars left in it by an earlier test would be
        // restored by the next window, so it is emptied at both ends.
        clearStore();
        ASSERT_TRUE(temp.isValid());
        models = QDir(temp.path()).filePath(QStringLiteral("UserModels"));
        workspace = QDir(temp.path()).filePath(QStringLiteral("workspace"));
        ASSERT_TRUE(QDir().mkpath(models));
        ASSERT_TRUE(QDir().mkpath(workspace));
        // the class table the tool models read, as a table database
        ToolFolder classes(QStringLiteral("classes"), workspace);
        // toolModel writes the file name classesTool.ovd into the model, so the name that
        // ToolFolder forms has to agree with classesDb().
        ASSERT_EQ(classes.dbFile(), classesDb());
        // SQLite numbers an INTEGER PRIMARY KEY itself, so the two classes get the row ids 1 and
        // 2.
        classes.exec(QStringLiteral("CREATE TABLE \"%1\" (rowidx INTEGER PRIMARY KEY, name TEXT, upper REAL);"
                                    "INSERT INTO \"%1\" (name, upper) VALUES ('lowland', 150), ('hills', 300);"));
    }
    void TearDown() override
    {
        // The window goes first, so that whatever it might store on its way out is cleared as
        // well.
        win.reset();
        clearStore();
    }

    static void clearStore()
    {
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.clear();
        // Writes the cleared state out at once instead of leaving it to a later flush.
        store.sync();
    }

    QString classesDb() const { return QDir(workspace).filePath(QStringLiteral("classesTool.ovd")); }

    /** A shown main window with the folders set and every log line kept. */
    void openWindow()
    {
        win = std::make_unique<ORVANEMainWin>();
        // Several tests count log lines, so the level is lowered to debug and the lines are
        // collected before the window is shown and the folders are set.
        win->mLogger->setLogLevel(NMLogger::NM_LOG_DEBUG);
        QObject::connect(win->mLogger, &NMLogger::sendLogMsg, [this](const QString& msg) { lines << msg; });
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        // Both folders are set before a tool is loaded: the tools receive them as settings, and
        // the models find their table through "Workspace".
        win->updateSettings(QStringLiteral("Workspace"), workspace);
        win->updateSettings(QStringLiteral("UserModels"), models);
    }

    // Counts the lines that contain the text, matching case. Part of a message is enough, so time
    // stamps or markup around it do not matter; a text that occurs twice in one line counts once.
    int logged(const QString& text) const { return lines.filter(text).size(); }

    /** A shown window with the map tool "Picker" on the bar "Bar", whose model takes the
     *  picked cell as its trigger "cell". */
    NMModelAction* openWithPicker()
    {
        // The trigger row makes this a map tool, which is switched on and then runs on picks. The
        // result is null if loading failed, so callers check it before use.
        writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Picker"),
                   QStringLiteral("INSERT INTO \"%1\" (Trigger, TriggerType) VALUES ('cell', 'NM_ACTION_TRIGGER_ID');"));
        openWindow();
        win->createUserToolBar(QStringLiteral("Bar"));
        win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
        return tool(QStringLiteral("Picker"));
    }


    /** The model file of the terrain example cut down to the reader \a source and the data
     *  buffer it feeds. */
    static QByteArray toolModel(const QString& source)
    {
        // Cuts the example down by working on its XML tree: unwanted components are removed, the
        // root is told its two remaining children, and the reader and buffer are rewired. A failed
        // read is reported here but does not stop the function.
        QFile file(kExamples + QStringLiteral("/terrain/terrain.ovm"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        QDomDocument doc;
        EXPECT_TRUE(doc.setContent(&file));
        QDomElement top = doc.documentElement();
        const QStringList kept = {QStringLiteral("root"), source, QStringLiteral("DataBuffer1")};
        for (QDomElement el = top.firstChildElement(); !el.isNull();)
        {
            // The next sibling has to be fetched before the removal, as a removed element no
            // longer has one.
            const QDomElement next = el.nextSiblingElement();
            // An element without a name gives an empty text, which is not in the list, so it is
            // dropped too.
            if (!kept.contains(el.attribute(QStringLiteral("name"))))
            {
                top.removeChild(el);
            }
            el = next;
        }
        // The first element left is taken to be the root. Its list of children is blank-separated
        // text, for example "TableReader1 DataBuffer1"; names of removed components must not stay
        // in it.
        QDomElement subs = top.firstChildElement().firstChildElement(QStringLiteral("Subcomponents"));
        subs.replaceChild(doc.createTextNode(source + QStringLiteral(" DataBuffer1")), subs.firstChild());
        // the reader takes the table "classesTool" of the workspace's table database
        const QDomNodeList properties = doc.elementsByTagName(QStringLiteral("Property"));
        // The node list is live, but the loop changes texts inside the properties and neither adds
        // nor removes a property, so index and size stay valid.
        for (int i = 0; i < properties.size(); ++i)
        {
            const QDomElement property = properties.at(i).toElement();
            const QString name = property.attribute(QStringLiteral("name"));
            QDomElement value = property.firstChildElement(QStringLiteral("stringlist")).firstChildElement(QStringLiteral("string"));
            if (name == QLatin1String("Inputs"))
            {
                // The innermost first entry names the component that feeds the buffer. With
                // ImageReader1 as the source this text becomes "ImageReader1". On a property
                // without that nesting the element is null and the call does nothing.
                QDomElement input = property.firstChildElement().firstChildElement().firstChildElement();
                input.replaceChild(doc.createTextNode(source), input.firstChild());
            }
            if (name == QLatin1String("FileName") || name == QLatin1String("TableName"))
            {
                // Clears the old content completely and then appends one text node. Unlike
                // replaceChild this also works when the element is empty to begin with.
                while (value.hasChildNodes())
                {
                    value.removeChild(value.firstChild());
                }
                // The workspace expression is stored as it stands and is filled in from the tool's
                // "Workspace" setting, so one model text serves whatever temporary folder is in
                // use.
                value.appendChild(doc.createTextNode(name == QLatin1String("FileName")
                                                         ? QStringLiteral("$[ORVANE:Workspace]$/classesTool.ovd")
                                                         : QStringLiteral("classesTool")));
            }
        }
        return doc.toByteArray();
    }

    /** Writes the model \a model (its model file, the terrain example's layout file and,
     *  unless \a tool is empty, a tool table naming the tool \a tool) into \a folder; the
     *  buffer is fed by the reader \a source. */
    static void writeModel(const QString& folder, const QString& model, const QString& tool,
                           const QString& extraRows = QString(), const QString& source = QStringLiteral("TableReader1"))
    {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile file(QDir(folder).filePath(model + QStringLiteral(".ovm")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(toolModel(source));
        // Closed explicitly so that the content is on disk before the model is used.
        file.close();
        const QString layout = QDir(folder).filePath(model + QStringLiteral(".ovg"));
        // QFile::copy does not overwrite, so a layout left from an earlier call has to go first.
        QFile::remove(layout);
        ASSERT_TRUE(QFile::copy(kExamples + QStringLiteral("/terrain/terrain.ovg"), layout));
        // Without a tool table the model can still be listed as a user model, but it can't be
        // loaded as a tool.
        if (!tool.isEmpty())
        {
            ToolFolder table(model, folder);
            table.create();
            // The two-argument arg() fills both places in one pass: %1 is replaced by itself, so
            // that exec can still put the table name there, and %2 by the quoted name. For
            // "Picker" the text ends in VALUES ('Name', 'Picker'). The extra rows are joined on
            // afterwards and keep their own %1.
            table.exec(QStringLiteral("INSERT INTO \"%1\" (Admin, AdminValue) VALUES ('Name', %2);")
                           .arg(QStringLiteral("%1"), ToolFolder::literal(tool))
                       + extraRows);
        }
    }

    // Each TEST_F body is a class derived from this fixture, and C++ friendship is not inherited.
    // The window's m-members are therefore reached through these small accessors and not from the
    // tests themselves.
    NMListWidget* modelList() const { return win->mUserModelListWidget; }
    QString lastToolBar() const { return win->mLastToolBar; }
    QMap<QString, NMAbstractAction*> userActions() const { return win->mUserActions; }
    QList<QAction*> exclusiveActions() const { return win->mExclusiveActions; }
    QMap<QObject*, NMModelController*> runs() const { return win->mUserTools->runs(); }
    ModelComponentList* layerList() const { return win->mLayerList; }
    void pick(long long cellId, bool bSelection) const { win->processUserPickAction(cellId, bSelection); }

    NMToolBar* bar(const QString& name) const { return win->findUserToolBar(name); }
    // Returns null when no tool of that name is loaded. The map keeps one tool per name, so with
    // two tools of the same name this is the one loaded last; to reach the other, search its bar.
    NMModelAction* tool(const QString& name) const
    {
        return qobject_cast<NMModelAction*>(win->mUserActions.value(name, nullptr));
    }
    // Gives the names in the order in which they stand on the bar. The bar must exist, since its
    // pointer is not checked.
    QStringList toolNames(const QString& barName) const
    {
        QStringList names;
        for (QAction* act : bar(barName)->actions())
        {
            names << act->objectName();
        }
        return names;
    }
    // SafeDownCast gives null if another interactor style is installed.
    NMVtkInteractorStyleImage* style() const
    {
        return NMVtkInteractorStyleImage::SafeDownCast(
            NMGlobalHelper::getVTKWidget()->interactor()->GetInteractorStyle());
    }

    /** Waits until no tool run is in flight and its outputs have been shown. */
    void waitForRuns()
    {
        // message boxes that outputs raise are answered and kept
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            // A modal box runs its own event loop, which would hold up the wait. Timers still fire
            // in there, so the box is closed from here and its text kept for the test to check.
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            {
                boxes << box->text();
                box->reject();
            }
        });
        closer.start(50);
        // Waits up to 500 times 20 ms, about ten seconds. It has to be qWait and not a sleep,
        // because the end of a run is reported through this thread's event loop.
        for (int i = 0; i < 500 && !win->mUserTools->runs().isEmpty(); ++i)
        {
            QTest::qWait(20);
        }
        ASSERT_TRUE(win->mUserTools->runs().isEmpty());
        // One more round for events that the last run has left in the queue.
        QApplication::processEvents();
    }

    /** Keeps the global pool's only thread busy until released, so that runs wait. The blocking
     *  task shares its semaphores: it may still be waking up in one when the blocker is gone. */
    struct PoolBlocker
    {
        // The old limit is read before it is changed. The constructor returns once the task really
        // holds the thread; without that wait a tool's run could get to the single thread first.
        // Runs started later stay queued until release().
        PoolBlocker() : saved(QThreadPool::globalInstance()->maxThreadCount())
        {
            QThreadPool::globalInstance()->setMaxThreadCount(1);
            // The lambda takes its own copy of the shared pointer, so the semaphores last until
            // the task is done with them.
            QThreadPool::globalInstance()->start([gates = gates] {
                gates->started.release();
                gates->open.acquire();
            });
            gates->started.acquire();
        }
        ~PoolBlocker() { release(); }
        void release()
        {
            // release() may be called early, and the destructor calls it again. The flag is a
            // plain bool, so a thread that calls release() has to be joined before the blocker is
            // destroyed.
            if (!released)
            {
                released = true;
                gates->open.release();
                QThreadPool::globalInstance()->setMaxThreadCount(saved);
            }
        }
        struct Gates
        {
            // Both semaphores start at 0, so each acquire waits until the other side has released.
            QSemaphore started;
            QSemaphore open;
        };
        std::shared_ptr<Gates> gates = std::make_shared<Gates>();
        int saved;
        bool released = false;
    };

    /** Whether a registered connection to a table file other than the session's is writable. */
    bool tablesWritable() const
    {
        for (auto it = win->mQSqlDbConnectionNameMap.cbegin(); it != win->mQSqlDbConnectionNameMap.cend(); ++it)
        {
            // The false argument looks the connection up without opening it. One whose options
            // lack READONLY counts as writable. With no table connection registered the result is
            // false as well, so a test should import a table first if it wants to prove a change.
            if (it.key() != win->mSessionDbFileName
                && !QSqlDatabase::database(it.value(), false).connectOptions().contains(QLatin1String("READONLY")))
            {
                return true;
            }
        }
        return false;
    }

    /** The elevation the image tool models read: a GeoTIFF of \a cols by 3 pixels of \a value. */
    void writeDem(int cols, float value) const
    {
        // The drivers have to be registered before one can be looked up by name; calling this
        // again does no harm.
        GDALAllRegister();
        const QByteArray file = QDir(workspace).filePath(QStringLiteral("dem.tif")).toUtf8();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(file.constData(), cols, 3, 1,
                                                                                    GDT_Float32, nullptr);
        ASSERT_NE(ds, nullptr);
        // The upper left corner is at x 100 and y 230, and pixels are 10 wide and 10 high. Four
        // columns reach x 140 and three rows go down to y 200, which gives the box 100, 140, 200,
        // 230 expected by the image test.
        double gt[6] = {100, 10, 0, 230, 0, -10};
        ds->SetGeoTransform(gt);
        // A single value fills the image, so it does not matter which corner a reader treats as
        // its first pixel.
        std::vector<float> values(static_cast<size_t>(cols) * 3, value);
        EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, cols, 3, values.data(), cols, 3, GDT_Float32, 0, 0),
                  CE_None);
        // Closing writes the raster out; a tool that ran before this might read an unfinished
        // file.
        GDALClose(GDALDataset::ToHandle(ds));
    }

    /** The first pixel and the column count of what an image layer shows. */
    static std::pair<float, long> firstPixel(NMImageLayer* layer)
    {
        vtkImageData* img = layer->getVTKImage();
        if (img == nullptr)
        {
            // The test images hold 1.5 and 7 and have 4 or 5 columns, so this pair can't be
            // mistaken for a result.
            return {-1, -1};
        }
        return {static_cast<float>(img->GetScalarComponentAsDouble(0, 0, 0, 0)), static_cast<long>(img->GetDimensions()[0])};
    }

    static const QString outputRow(const char* name, const char* type)
    {
        // As in writeModel, %1 is put back for exec to fill with the table name.
        return QStringLiteral("INSERT INTO \"%1\" (Output, OutputType) VALUES ('%2', '%3');")
            .arg(QStringLiteral("%1"), QString::fromLatin1(name), QString::fromLatin1(type));
    }

    // Declared before the window and so removed after it, should a window still be open when the
    // fixture is destroyed.
    QTemporaryDir temp;
    QString models;
    QString workspace;
    std::unique_ptr<ORVANEMainWin> win;
    QStringList lines;
    QStringList boxes;
};

// ---------------------------------------------------------------------------------------------
// the user model list

TEST_F(NMUserToolsTest, ScanListsModelsOnceAndNamesWhatItSkips)
{
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("A tool"));
    // The dot inside the name shows that the ending alone is cut off: my.model.ovm has to be
    // listed as "my.model".
    writeModel(models, QStringLiteral("my.model"), QString());
    writeModel(models, QStringLiteral("a_autosave"), QString());
    // An empty folder is reported as no model, whereas the hidden one below must be passed over
    // without a line.
    ASSERT_TRUE(QDir(models).mkdir(QStringLiteral("b")));
    ASSERT_TRUE(QDir(models).mkdir(QStringLiteral(".hidden")));
    // the unit alone, without a window
    QMap<QString, NMAbstractAction*> tools;
    // The scanner works with a null window here. Its log callback writes into the fixture's list,
    // so logged() works in this test too.
    NMUserTools userTools(nullptr, tools, [](bool) {},
                          [this](NMLogger::LogEventType, const QString& msg) { lines << msg; });
    QListWidget modelList;
    QMap<QString, QString> userModelPath;
    QStringList userModels;
    userTools.scanUserModels(models, &modelList, userModelPath, userModels);

    QStringList listed;
    for (int row = 0; row < modelList.count(); ++row)
    {
        listed << modelList.item(row)->text();
    }
    EXPECT_EQ(listed, QStringList({QStringLiteral("a"), QStringLiteral("my.model")}));
    EXPECT_EQ(userModelPath.value(QStringLiteral("a")), QDir(models).filePath(QStringLiteral("a")));
    EXPECT_EQ(userModelPath.value(QStringLiteral("my.model")), models);
    EXPECT_EQ(userModels, QStringList({QStringLiteral("a")})) << "only a has a tool table";
    EXPECT_TRUE(userModelPath.value(QStringLiteral("nowhere")).isEmpty());
    EXPECT_FALSE(userModelPath.contains(QStringLiteral("nowhere")));

    EXPECT_EQ(logged(QStringLiteral("Scanning User Models: %1/a_autosave.ovm is an automatic backup copy we don't "
                                    "consider here!")
                         .arg(models)),
              1);
    EXPECT_EQ(logged(QStringLiteral("Scanning User Models: %1/b is not a ORVANE model!").arg(models)), 1);
    EXPECT_EQ(logged(QStringLiteral(".hidden")), 0);
    EXPECT_GE(logged(QStringLiteral("No valid user model specified!")), 2) << "'.' and '..'";
}

TEST_F(NMUserToolsTest, DroppedComponentBecomesAUserModelUnderASafeName)
{
    openWindow();
    NMModelViewWidget* view = win->findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"));
    ASSERT_NE(view, nullptr);
    view->loadBenchItems(kExamples + QStringLiteral("/flood/flood.ovm"));
    NMModelController* canvas = NMGlobalHelper::getModelController();
    ASSERT_TRUE(canvas->contains(QStringLiteral("ImageReader1")));
    QWidget* list = modelList()->viewport();

    // Sends the two events of a drag to the list's viewport, which is where an item view receives
    // them. sendEvent handles them on the spot, so events that live on the stack are fine; a
    // posted event would have to be on the heap.
    const auto drop = [&](const QString& component) {
        QMimeData mime;
        mime.setText(QStringLiteral("_NMModelScene_:") + component);
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list, &dropEvent);
        EXPECT_TRUE(dropEvent.isAccepted());
    };

    // ImageReader1 carries the user ID dem
    drop(QStringLiteral("ImageReader1"));
    EXPECT_TRUE(QFileInfo::exists(QDir(models).filePath(QStringLiteral("dem.ovm"))));
    EXPECT_TRUE(QFileInfo::exists(QDir(models).filePath(QStringLiteral("dem.ovg"))));
    ASSERT_EQ(modelList()->count(), 1);
    EXPECT_EQ(modelList()->item(0)->text(), QStringLiteral("dem"));
    EXPECT_EQ(win->getUserModelPath(QStringLiteral("dem")), models);

    // Scripted answers start here, since the first drop of a new name is not expected to ask
    // anything.
    NMScriptedDialogs dialogs;
    QStringList asked;
    dialogs.onExec = [&asked](QDialog* dialog) {
        asked << dialog->windowTitle();
        return int(QMessageBox::Yes);
    };
    // "dem" exists by now, so the second drop asks before it replaces it, and the list must not
    // gain a second entry.
    drop(QStringLiteral("ImageReader1"));
    EXPECT_EQ(asked, QStringList({QStringLiteral("Add User Model")}));
    EXPECT_EQ(modelList()->count(), 1);

    // names that would leave the folder of user models are refused before anything is asked
    const char* unsafe[] = {"../outside", "sub/dir", "back\\slash", ".."};
    for (const char* name : unsafe)
    {
        canvas->getComponent(QStringLiteral("ImageReader1"))->setUserID(QString::fromLatin1(name));
        drop(QStringLiteral("ImageReader1"));
        // The log shows the name with HTML characters escaped, so the expected text is escaped in
        // the same way. Each name is dropped once, hence a count of 1.
        EXPECT_EQ(logged(QStringLiteral("'%1' can't be the name of a user model").arg(QString::fromLatin1(name).toHtmlEscaped())),
                  1)
            << name;
    }
    // Still the one question from the second "dem" drop: a refused name leads to no dialog.
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(temp.path()).filePath(QStringLiteral("outside.ovm"))));
    EXPECT_EQ(modelList()->count(), 1);
}

// ---------------------------------------------------------------------------------------------
// tool bars

TEST_F(NMUserToolsTest, BarsAreUniqueAndTheirMenuActsOnTheLastOneRightPressed)
{
    openWindow();
    win->createUserToolBar(QStringLiteral("Analysis"));
    win->createUserToolBar(QStringLiteral("Analysis"));
    win->createUserToolBar(QStringLiteral("Other"));
    EXPECT_EQ(logged(QStringLiteral("There is already a Tool Bar 'Analysis'!")), 1);
    EXPECT_EQ(win->findChildren<NMToolBar*>().size(), 2);

    const auto menuTexts = [this] {
        // createPopupMenu hands the menu over to the caller, so it is owned here and the texts are
        // copied out before it goes.
        std::unique_ptr<QMenu> menu(win->createPopupMenu());
        QStringList texts;
        for (QAction* act : menu->actions())
        {
            texts << act->text();
        }
        return texts;
    };
    // No bar has been right-pressed so far, so there is no bar that the entry could act on.
    EXPECT_FALSE(menuTexts().contains(QStringLiteral("Add User Tool ...")));

    QTest::mousePress(bar(QStringLiteral("Analysis")), Qt::RightButton);
    EXPECT_EQ(lastToolBar(), QStringLiteral("Analysis"));
    QTest::mousePress(bar(QStringLiteral("Other")), Qt::LeftButton);
    EXPECT_EQ(lastToolBar(), QStringLiteral("Analysis")) << "left presses change nothing";
    const QStringList texts = menuTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("Remove 'Analysis'")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Add User Tool ...")));

    QMimeData mime;
    // The model list accepts this kind of text, so the refusal below is down to the bar and not to
    // the data.
    mime.setText(QStringLiteral("_NMModelScene_:x"));
    QDragEnterEvent enter(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar(QStringLiteral("Analysis")), &enter);
    EXPECT_FALSE(enter.isAccepted());

    // the three drag handlers are protected slots too, reached by name, and take nothing
    const QMetaObject* meta = bar(QStringLiteral("Analysis"))->metaObject();
    for (const char* slot : {"dragEnterEvent(QDragEnterEvent*)", "dragMoveEvent(QDragMoveEvent*)",
                             "dragLeaveEvent(QDragLeaveEvent*)"})
    {
        // The signature has to be in Qt's normalised form, without blanks; indexOfSlot gives -1
        // for a name that is not a slot.
        const int index = meta->indexOfSlot(slot);
        ASSERT_GE(index, 0) << slot;
        EXPECT_EQ(meta->method(index).access(), QMetaMethod::Protected) << slot;
    }
    QDragMoveEvent move(QPoint(3, 3), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // The direct call keeps the event on the stack valid and lets its state be read right
    // afterwards.
    ASSERT_TRUE(QMetaObject::invokeMethod(bar(QStringLiteral("Analysis")), "dragMoveEvent", Qt::DirectConnection,
                                          Q_ARG(QDragMoveEvent*, &move)));
    EXPECT_FALSE(move.isAccepted());
}

TEST_F(NMUserToolsTest, RemovingABarRemovesItsToolsAndItsSettings)
{
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Tool A"));
    openWindow();
    win->createUserToolBar(QStringLiteral("Analysis"));
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Analysis"));
    ASSERT_NE(tool(QStringLiteral("Tool A")), nullptr);
    {
        // Adds one entry for the tool and one for another bar, "Keep", which must outlast the
        // removal. The block ends the object's life, which flushes the values.
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.setValue(QStringLiteral("UserToolBars/Analysis/Tool A/ModelName"), QStringLiteral("a"));
        store.setValue(QStringLiteral("UserToolBars/Keep/geometry"), QByteArray("x"));
    }

    // a running tool keeps its bar whole
    {
        // While the blocker lives, the triggered run stays queued and counts as running. Both the
        // bar and the tool then have to refuse their removal.
        PoolBlocker blocker;
        tool(QStringLiteral("Tool A"))->trigger();
        // removeUserToolBar acts on the bar that was right-pressed last, so this press chooses its
        // target.
        QTest::mousePress(bar(QStringLiteral("Analysis")), Qt::RightButton);
        win->removeUserToolBar();
        EXPECT_NE(bar(QStringLiteral("Analysis")), nullptr);
        EXPECT_NE(tool(QStringLiteral("Tool A")), nullptr);
        EXPECT_EQ(logged(QStringLiteral("Can't remove Tool Bar 'Analysis' while its tool 'Tool A' is still running!")), 1);
        win->removeUserTool(tool(QStringLiteral("Tool A")));
        EXPECT_EQ(logged(QStringLiteral("Can't remove User Tool while model is still running!")), 1);
    }
    waitForRuns();

    // A QPointer turns null when its object is deleted. It is checked after the events have been
    // processed, so a deletion left to the event loop is covered too.
    QPointer<QAction> removed = tool(QStringLiteral("Tool A"));
    win->removeUserToolBar();
    EXPECT_EQ(bar(QStringLiteral("Analysis")), nullptr);
    EXPECT_TRUE(userActions().isEmpty());
    EXPECT_TRUE(lastToolBar().isEmpty());
    EXPECT_FALSE(exclusiveActions().contains(removed.data()));
    QApplication::processEvents();
    EXPECT_TRUE(removed.isNull());
    QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
    EXPECT_FALSE(store.childGroups().isEmpty());
    store.beginGroup(QStringLiteral("UserToolBars"));
    EXPECT_EQ(store.childGroups(), QStringList({QStringLiteral("Keep")}));
    store.endGroup();

    std::unique_ptr<QMenu> menu(win->createPopupMenu());
    for (QAction* act : menu->actions())
    {
        EXPECT_FALSE(act->text().startsWith(QStringLiteral("Remove '"))) << act->text().toStdString();
    }
}

TEST_F(NMUserToolsTest, BarsAndToolsComeBackAfterARestart)
{
    // The tool names sort the other way round from the model names: alpha holds "Zulu", beta holds
    // "Echo". The order Echo, Zulu after the restart can therefore come neither from the models
    // nor from the order of loading.
    writeModel(QDir(models).filePath(QStringLiteral("alpha")), QStringLiteral("alpha"), QStringLiteral("Zulu"));
    writeModel(QDir(models).filePath(QStringLiteral("beta")), QStringLiteral("beta"), QStringLiteral("Echo"));
    const QString elsewhere = QDir(temp.path()).filePath(QStringLiteral("elsewhere/alpha"));
    // A second model of the same name, outside the folder of user models and with the same tool
    // name. If the stored path were ignored, bar "B" would get the copy from the scanned folder.
    writeModel(elsewhere, QStringLiteral("alpha"), QStringLiteral("Zulu"));
    openWindow();
    win->createUserToolBar(QStringLiteral("A"));
    win->createUserToolBar(QStringLiteral("B"));
    win->loadUserModelTool(models, QStringLiteral("alpha"), QStringLiteral("A"));
    win->loadUserModelTool(models, QStringLiteral("beta"), QStringLiteral("A"));
    win->loadUserModelTool(elsewhere, QStringLiteral("alpha"), QStringLiteral("B"));
    EXPECT_EQ(toolNames(QStringLiteral("A")), QStringList({QStringLiteral("Zulu"), QStringLiteral("Echo")}));
    // Closing stores the bars and their tools; the window is then destroyed so that the next one
    // starts from the store alone.
    ASSERT_TRUE(win->close());
    win.reset();
    lines.clear();

    QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
    EXPECT_FALSE(store.value(QStringLiteral("UserToolBars/A/geometry")).toByteArray().isEmpty());
    EXPECT_FALSE(store.value(QStringLiteral("UserToolBars/B/geometry")).toByteArray().isEmpty());
    EXPECT_EQ(store.value(QStringLiteral("UserToolBars/B/Zulu/ModelPath")).toString(), elsewhere);

    // Built by hand and not by openWindow, which would set the folders again and hide a failure to
    // restore them.
    win = std::make_unique<ORVANEMainWin>();
    win->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
    ASSERT_NE(bar(QStringLiteral("A")), nullptr);
    ASSERT_NE(bar(QStringLiteral("B")), nullptr);
    EXPECT_EQ(toolNames(QStringLiteral("A")), QStringList({QStringLiteral("Echo"), QStringLiteral("Zulu")}))
        << "loaded in ascending name order";
    EXPECT_EQ(toolNames(QStringLiteral("B")), QStringList({QStringLiteral("Zulu")}));
    // Looked up on its bar, since two tools are called "Zulu" and the map by name holds just one
    // of them. For the same reason the list below names it once.
    const auto* restored = bar(QStringLiteral("B"))->findChild<NMAbstractAction*>(QStringLiteral("Zulu"));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->getModelPath(), elsewhere) << "the stored folder wins over the scanned one";
    EXPECT_EQ(win->getUserToolsList(), QStringList({QStringLiteral("Echo"), QStringLiteral("Zulu")}));
}

// ---------------------------------------------------------------------------------------------
// loading tools

TEST_F(NMUserToolsTest, LoadingReportsWhatIsMissing)
{
    const QString own = QDir(models).filePath(QStringLiteral("a"));
    writeModel(own, QStringLiteral("a"), QStringLiteral("Tool A"));
    writeModel(QDir(models).filePath(QStringLiteral("nomodel")), QStringLiteral("nomodel"), QStringLiteral("N"));
    // The tool table stays while its model file goes. Together with "notable" and the unknown bar
    // this gives three cases that each lack one thing.
    QFile::remove(QDir(models).filePath(QStringLiteral("nomodel/nomodel.ovm")));
    writeModel(QDir(models).filePath(QStringLiteral("notable")), QStringLiteral("notable"), QString());
    openWindow();
    win->createUserToolBar(QStringLiteral("Bar"));

    const struct
    {
        const char* model;
        const char* bar;
        QString message;
    } cases[] = {
        {"notable", "Bar", QStringLiteral("Load User Tool: Couldn't read tool table for 'notable'!")},
        {"nomodel", "Bar",
         QStringLiteral("Load User Tool: Couldn't read tool's user model '%1/nomodel/nomodel.ovm'!").arg(models)},
        {"a", "NoBar", QStringLiteral("Load User Tool: Couldn't find specified tool bar!")},
    };
    for (const auto& c : cases)
    {
        win->loadUserModelTool(models, QString::fromLatin1(c.model), QString::fromLatin1(c.bar));
        // The log keeps growing through the loop, but the three messages differ, so each can be
        // counted by itself.
        EXPECT_EQ(logged(c.message), 1) << c.model;
        EXPECT_TRUE(userActions().isEmpty()) << c.model;
    }

    // the tool table in the model's own folder, reached through the folder of user models
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
    NMModelAction* loaded = tool(QStringLiteral("Tool A"));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->getModelPath(), own);
    EXPECT_EQ(loaded->getModelController()->getSetting(QStringLiteral("UserModels")).toString(), models);
    EXPECT_EQ(loaded->getModelController()->getSetting(QStringLiteral("Workspace")).toString(), workspace);
    EXPECT_EQ(loaded->getModelController()->objectName(), QStringLiteral("Tool A"));
    EXPECT_TRUE(loaded->getModelController()->contains(QStringLiteral("TableReader1")));
    EXPECT_FALSE(loaded->isCheckable()) << "a table without trigger makes a click tool";
    // The table has no trigger row, yet the count is 1: the tool is given a default trigger.
    EXPECT_EQ(loaded->getTriggerCount(), 1);
    EXPECT_EQ(logged(QStringLiteral("Load User Tool: No trigger parameters specified!")), 1);
    EXPECT_TRUE(exclusiveActions().contains(loaded));

    // The same tool on the same bar is refused, although the path given is now the model's own
    // folder.
    win->loadUserModelTool(own, QStringLiteral("a"), QStringLiteral("Bar"));
    EXPECT_EQ(logged(QStringLiteral("User Tool 'Tool A' has already been loaded!")), 1);
    EXPECT_EQ(bar(QStringLiteral("Bar"))->actions().size(), 1);

    // loaded from its own folder the tool's user models are that folder's parent
    win->createUserToolBar(QStringLiteral("Second"));
    // On another bar the same tool may be loaded again. The map then points to the new object,
    // which is why it differs from the first.
    win->loadUserModelTool(own, QStringLiteral("a"), QStringLiteral("Second"));
    NMModelAction* second = tool(QStringLiteral("Tool A"));
    ASSERT_NE(second, loaded) << "the last one loaded is the one of that name";
    EXPECT_EQ(second->getModelController()->getSetting(QStringLiteral("UserModels")).toString(), models);
}

TEST_F(NMUserToolsTest, AddUserToolOffersTheToolModels)
{
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Tool A"));
    writeModel(models, QStringLiteral("plain"), QString());
    openWindow();
    win->createUserToolBar(QStringLiteral("Bar"));
    // The right press chooses the bar that will receive the tool.
    QTest::mousePress(bar(QStringLiteral("Bar")), Qt::RightButton);

    NMScriptedDialogs dialogs;
    QStringList offered;
    dialogs.onExec = [&offered](QDialog* dialog) {
        // Reads the choices out of the input dialog and accepts it with its preselected item,
        // which is the lone "a". Another kind of dialog would leave an empty list and fail the
        // check.
        auto* input = qobject_cast<QInputDialog*>(dialog);
        offered = input != nullptr ? input->comboBoxItems() : QStringList();
        return int(QDialog::Accepted);
    };
    win->addUserModelToolToToolBar();
    EXPECT_EQ(offered, QStringList({QStringLiteral("a")}));
    EXPECT_NE(tool(QStringLiteral("Tool A")), nullptr);
    EXPECT_EQ(toolNames(QStringLiteral("Bar")), QStringList({QStringLiteral("Tool A")}));
}

// ---------------------------------------------------------------------------------------------
// running tools

TEST_F(NMUserToolsTest, AClickRunsTheModelAndShowsItsOutputs)
{
    // The four outputs cover a reader named by component, a buffer named by user ID, a name that
    // does not exist, and the root, which has no process of its own.
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Tool A"),
               outputRow("TableReader1", "NM_ACTION_DISPLAY_FILENAME") + outputRow("classes", "NM_ACTION_DISPLAY_BUFFER")
                   + outputRow("nothing", "NM_ACTION_DISPLAY_BUFFER")
                   + outputRow("root", "NM_ACTION_DISPLAY_FILENAME"));
    openWindow();
    win->createUserToolBar(QStringLiteral("Bar"));
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
    NMModelAction* click = tool(QStringLiteral("Tool A"));
    ASSERT_NE(click, nullptr);
    QSignalSpy started(click->getModelController(), &NMModelController::signalModelStarted);

    {
        PoolBlocker blocker;
        // With the pool blocked the first click stays in flight, so the refusal of the second does
        // not depend on how fast the model runs.
        click->trigger();
        click->trigger();
        EXPECT_EQ(logged(QStringLiteral("Tool A is already running - try again once its finished!")), 1);
    }
    waitForRuns();
    EXPECT_EQ(started.count(), 1) << "the second click started nothing";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(win->getTableList().contains(QStringLiteral("classesTool"))) << lines.join(QLatin1Char('\n')).toStdString()
        << "the reader's file was imported as a table object";
    EXPECT_TRUE(win->getTableList().contains(QStringLiteral("mem_classesTool")))
        << "the buffer named by its user ID shows its table";
    EXPECT_EQ(logged(QStringLiteral("Tool A: Invalid output component 'nothing'!")), 1);
    EXPECT_EQ(logged(QStringLiteral("Tool A: Invalid output component 'root'!")), 1)
        << "an aggregate without process";
    EXPECT_FALSE(tablesWritable());
}

TEST_F(NMUserToolsTest, ABufferedImageIsShownAsALayerThatFollowsItsBuffer)
{
    writeDem(4, 1.5f);
    // With ImageReader1 as the source the buffer receives an image and not a table, and so is
    // shown as a layer.
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Tool A"),
               outputRow("DataBuffer1", "NM_ACTION_DISPLAY_BUFFER"), QStringLiteral("ImageReader1"));
    openWindow();
    win->createUserToolBar(QStringLiteral("Bar"));
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
    NMModelAction* click = tool(QStringLiteral("Tool A"));
    ASSERT_NE(click, nullptr);

    click->trigger();
    waitForRuns();
    ASSERT_EQ(layerList()->getLayerCount(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    auto* first = qobject_cast<NMImageLayer*>(layerList()->getLayer(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->objectName(), QStringLiteral("DataBuffer1"));
    // 1.5 and 7 are exact in a float, so comparing for equality is sound.
    EXPECT_EQ(firstPixel(first), std::make_pair(1.5f, 4L));
    double box[6];
    first->getBBox(box);
    EXPECT_EQ(std::vector<double>(box, box + 4), (std::vector<double>{100, 140, 200, 230}));

    // the next run reads a changed file: a second layer, and the first one shows the new image too
    writeDem(5, 7.0f);
    click->trigger();
    waitForRuns();
    ASSERT_EQ(layerList()->getLayerCount(), 2);
    auto* second = qobject_cast<NMImageLayer*>(layerList()->getLayer(1));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->objectName(), QStringLiteral("DataBuffer1"));
    EXPECT_EQ(firstPixel(second), std::make_pair(7.0f, 5L));
    EXPECT_EQ(firstPixel(first), std::make_pair(7.0f, 5L)) << "the first layer follows its buffer";
    EXPECT_EQ(logged(QStringLiteral("Invalid output component")), 0);
}

TEST_F(NMUserToolsTest, TablesStayWritableUntilTheLastRunEnds)
{
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Tool A"));
    writeModel(QDir(models).filePath(QStringLiteral("b")), QStringLiteral("b"), QStringLiteral("Tool B"));
    openWindow();
    // Registers a read-only connection for tablesWritable to look at; without one, the checks for
    // false would hold for lack of a table.
    ASSERT_NE(win->importTable(classesDb(), ORVANEMainWin::NM_TABVIEW_STANDALONE, false, QStringLiteral("classesTool")),
              nullptr);
    ASSERT_FALSE(tablesWritable());
    win->createUserToolBar(QStringLiteral("Bar"));
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
    win->loadUserModelTool(models, QStringLiteral("b"), QStringLiteral("Bar"));
    {
        PoolBlocker blocker;
        // Both runs are queued behind the blocker and so overlap. Tables are writable for that
        // whole time and go back to read-only once neither run is left.
        tool(QStringLiteral("Tool A"))->trigger();
        tool(QStringLiteral("Tool B"))->trigger();
        EXPECT_TRUE(tablesWritable());
        EXPECT_EQ(runs().size(), 2);
    }
    waitForRuns();
    EXPECT_FALSE(tablesWritable());
}

TEST_F(NMUserToolsTest, ClosingWaitsForTheRunningTools)
{
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("Tool A"));
    openWindow();
    win->createUserToolBar(QStringLiteral("Bar"));
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
    NMModelController* controller = tool(QStringLiteral("Tool A"))->getModelController();
    QSignalSpy stopped(controller, &NMModelController::signalModelStopped);

    PoolBlocker blocker;
    tool(QStringLiteral("Tool A"))->trigger();
    ASSERT_EQ(runs().size(), 1);
    // The map's keys are the watchers of the runs, held as QObject pointers; the cast depends on
    // them being QFutureWatcher<void>. firstKey() needs the size check above, as it must not be
    // called on an empty map.
    auto* run = static_cast<QFutureWatcher<void>*>(runs().firstKey());
    // the run can start only once the pool is free again, well after the close began
    std::thread releaser([&blocker] {
        // close() blocks this thread while it waits for the run, so the pool has to be freed from
        // another one. The pause of 300 ms lets the close begin first.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        blocker.release();
    });
    EXPECT_TRUE(win->close());
    // The join must come before the blocker's destructor reads its flag. A std::thread destroyed
    // while still joinable would also end the program.
    releaser.join();
    EXPECT_TRUE(run->future().isFinished()) << "the close returned before the tool's run ended";
    EXPECT_FALSE(controller->isModelRunning());
    // Lets a stop signal that comes through the event queue arrive before it is counted.
    QApplication::processEvents();
    EXPECT_EQ(stopped.count(), 1);
}

TEST_F(NMUserToolsTest, MapToolsRunOnPicksWithTheCellAsTrigger)
{
    NMModelAction* picker = openWithPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(picker->isCheckable());
    QSignalSpy started(picker->getModelController(), &NMModelController::signalModelStarted);

    // Starts in another mode, so that the switch to MULTI by the tool can be seen.
    style()->setNMInteractorMode(NMVtkInteractorStyleImage::NM_INTERACT_PAN);
    picker->trigger();
    EXPECT_TRUE(picker->isChecked());
    EXPECT_EQ(style()->getUserTool(), "Picker");
    EXPECT_EQ(style()->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_MULTI);
    EXPECT_EQ(started.count(), 0) << "switching on runs nothing";

    {
        PoolBlocker blocker;
        // The first pick is in flight when the second arrives. The second must be refused before
        // it stores its cell, which is why the setting is still 42 and not 43 after the run.
        pick(42, false);
        pick(43, false);
        EXPECT_EQ(logged(QStringLiteral("Picker is already running - try again once its finished!")), 1);
    }
    waitForRuns();
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(picker->getModelController()->getSetting(QStringLiteral("cell")).toLongLong(), 42);

    // Triggering the checked tool switches it off again, so the later pick of 44 finds no tool and
    // the count stays at 1.
    picker->trigger();
    EXPECT_FALSE(picker->isChecked());
    EXPECT_TRUE(style()->getUserTool().empty());
    pick(44, false);
    waitForRuns();
    EXPECT_EQ(started.count(), 1) << "a pick with no tool on runs nothing";
}

TEST_F(NMUserToolsTest, APixelValueThatNamesNoRecordStillReachesTheMapTool)
{
    NMModelAction* picker = openWithPicker();
    ASSERT_NE(picker, nullptr);
    QSignalSpy started(picker->getModelController(), &NMModelController::signalModelStarted);
    picker->trigger();

    // classes -1 and 1 side by side, with an attribute table
    const QString file = QDir(workspace).filePath(QStringLiteral("signed.img"));
    GDALAllRegister();
    GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("HFA")->Create(file.toUtf8().constData(), 2, 1, 1,
                                                                              GDT_Int16, nullptr);
    ASSERT_NE(ds, nullptr);
    // Pixels are one unit wide and high with the upper left corner at x 0, y 1. The pixel of class
    // -1 covers x 0 to 1, so its centre is the point 0.5, 0.5 picked below.
    double gt[6] = {0, 1, 0, 1, 0, -1};
    ds->SetGeoTransform(gt);
    short classes[2] = {-1, 1};
    EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 2, 1, classes, 2, 1, GDT_Int16, 0, 0), CE_None);
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("name", GFT_String, GFU_Name);
    // The attribute table has the rows 0 and 1. The pixel value -1 matches neither, which is the
    // case under test.
    rat.SetValue(0, 0, "a");
    rat.SetValue(1, 0, "b");
    EXPECT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
    // Closing writes image and attribute table to disk before the window opens them.
    GDALClose(GDALDataset::ToHandle(ds));
    win->loadImageLayer(file);
    ASSERT_EQ(layerList()->getLayerCount(), 1);
    // The pick works on the selected layer, so the new one is made current first.
    layerList()->setCurrentIndex(layerList()->getLayerModel()->getItemLayerModelIndex(layerList()->getLayer(0)->objectName()));
    ASSERT_NE(layerList()->getSelectedLayer(), nullptr);
    // The view has to be final before world coordinates are turned into display ones, and the
    // pixel has to lie inside it.
    win->zoomFullExtent();

    double display[3];
    vtkInteractorObserver::ComputeWorldToDisplay(win->getBkgRenderer(), 0.5, 0.5, 0, display);
    vtkRenderWindowInteractor* iren = win->getRenderWindow()->GetInteractor();
    // Adding 0.5 before the cast rounds to the nearest pixel: 149.7 becomes 150 and not 149.
    iren->SetEventInformation(static_cast<int>(display[0] + 0.5), static_cast<int>(display[1] + 0.5), 0, 0);
    win->pickObject(iren);
    waitForRuns();
    EXPECT_EQ(started.count(), 1);
    // -1 also stands for "nothing selected" in selection inputs, yet as a picked value it has to
    // reach the trigger unchanged.
    EXPECT_EQ(picker->getModelController()->getSetting(QStringLiteral("cell")).toLongLong(), -1);
}

TEST_F(NMUserToolsTest, ARightPressOnTheMainToolBarForgetsTheLastUserToolBar)
{
    openWindow();
    win->createUserToolBar(QStringLiteral("Analysis"));
    QTest::mousePress(bar(QStringLiteral("Analysis")), Qt::RightButton);
    ASSERT_EQ(lastToolBar(), QStringLiteral("Analysis"));
    auto* mainTools = win->findChild<QToolBar*>(QStringLiteral("MainTools"));
    ASSERT_NE(mainTools, nullptr);
    QTest::mousePress(mainTools, Qt::LeftButton, Qt::NoModifier, QPoint(mainTools->width() - 2, mainTools->height() / 2));
    EXPECT_EQ(lastToolBar(), QStringLiteral("Analysis")) << "left presses change nothing";
    // The position is the same as for the left press, so the button alone makes the difference.
    QTest::mousePress(mainTools, Qt::RightButton, Qt::NoModifier, QPoint(mainTools->width() - 2, mainTools->height() / 2));
    EXPECT_TRUE(lastToolBar().isEmpty());
}

TEST_F(NMUserToolsTest, SelectionChangesFeedOnlyTheFirstTool)
{
    // Both models get the same two inputs, so a difference between the tools can't come from their
    // tables.
    const QString inputs =
        QStringLiteral("INSERT INTO \"%1\" (Input, InputValue, InputValueType) VALUES ('row', '7', "
                       "'NM_ACTION_INPUT_LAYER_SELECTION'), ('box', '', 'NM_ACTION_INPUT_LAYER_SELBBOX');");
    writeModel(QDir(models).filePath(QStringLiteral("a")), QStringLiteral("a"), QStringLiteral("A"), inputs);
    writeModel(QDir(models).filePath(QStringLiteral("b")), QStringLiteral("b"), QStringLiteral("B"), inputs);
    openWindow();
    win->createUserToolBar(QStringLiteral("Bar"));
    // "B" is loaded before "A", and still "A" is the one expected to be fed: the first tool is the
    // first by name, not by loading.
    win->loadUserModelTool(models, QStringLiteral("b"), QStringLiteral("Bar"));
    win->loadUserModelTool(models, QStringLiteral("a"), QStringLiteral("Bar"));
    NMModelAction* first = tool(QStringLiteral("A"));
    NMModelAction* second = tool(QStringLiteral("B"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    auto* layer = new NMBoxLayer(win->getRenderWindow(), win.get());
    layer->setObjectName(QStringLiteral("plots"));
    // Ten rows, so that the indexes 3 to 5 used for the selection are valid.
    auto* table = new QStandardItemModel(10, 1);
    layer->setTableModel(table);
    layerList()->addLayer(layer);
    layerList()->setCurrentIndex(layerList()->model()->index(0, 0));
    ASSERT_EQ(layerList()->getSelectedLayer(), layer);

    // The second tool's values are noted before the pick, so that the comparison holds whatever a
    // freshly loaded tool starts with.
    const QVariant secondRow = second->property("row");
    const QVariant secondBox = second->property("box");
    layer->setSelection(QItemSelection(table->index(3, 0), table->index(5, 0)));
    layer->setBox(0, 1500000.5, 10, 20);
    pick(3, true);
    EXPECT_EQ(first->property("row").toInt(), 3);
    // The numbers are written with six significant digits, so 1500000.5 becomes 1.5e+06 and the
    // half is lost.
    EXPECT_EQ(first->property("box").toString(), QStringLiteral("0 1.5e+06 10 20"));
    EXPECT_EQ(first->getModelController()->getSetting(QStringLiteral("box")).toString(), QStringLiteral("0 1.5e+06 10 20"));
    EXPECT_EQ(second->property("row"), secondRow) << "only the first tool is fed";
    EXPECT_EQ(second->property("box"), secondBox);

    layer->setSelection(QItemSelection());
    // With the selection cleared, the input must change from 3 back to -1 and not keep the last
    // row.
    pick(-1, true);
    EXPECT_EQ(first->property("row").toInt(), -1);
    waitForRuns();
    EXPECT_TRUE(runs().isEmpty()) << "selections run nothing";
}
