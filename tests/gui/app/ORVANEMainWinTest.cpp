/*
 * Exercises the desktop program from the outside in: whole main windows on an emptied settings
 * store, the table connection registry without a window, the map rendering helpers, the chart
 * window, and finally the built program as a child process. Fixtures stack up: the base one clears
 * the store and reaches into window members, the next adds temporary SQLite files and a ready
 * window, and the session one also releases table objects and connections. Order matters
 * throughout, because settings are applied at the first show, signal spies must exist before it,
 * and connections have to be gone before their files. Windows, the global helper and Qt's list of
 * named SQL connections are process-wide state, so each fixture cleans up what its tests register.
 */
#include <csignal>
#include <memory>

#include <sys/resource.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QPointer>
#include <QSplitter>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QtConcurrent>

#include <gtest/gtest.h>

#include "gdal_version.h"
#include "sqlite3.h"
#include "vtkOrientationMarkerWidget.h"
#include "vtkPropCollection.h"
#include "vtkVersionMacros.h"

#include "ModelComponentList.h"
#include "NMChartView.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMLayerTestSupport.h"
#include "NMLogWidget.h"
#include "NMLogger.h"
#include "NMMapRenderers.h"
#include "NMModelController.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMQSQLiteDriver.h"
#include "NMSequentialIterComponent.h"
#include "NMSqlTestSupport.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableConnections.h"
#include "NMUnprivileged.h"
#include "NMVtkMapScale.h"
#include "NMWidgetListView.h"
#include "ORVANEMainWin.h"
#include "otbSQLiteTable.h"
#include "QtBrowserItem.h"
#include "QtProperty.h"
#include "QtTreePropertyBrowser.h"
#include "vtkCamera.h"
#include "vtkContextView.h"
#include "vtkGenericOpenGLRenderWindow.h"
#include "vtkImageWriter.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

using nmdesktoptest::NMScriptedDialogs;

/** Builds main windows on an empty settings store and reads their state. */
class NMMainWinTest : public ::testing::Test
{
protected:
    // A window writes its settings when it closes, so a test that closes one would hand its layout
    // to the next test. Clearing on both sides also covers entries left by an earlier run that
    // stopped half way.
    void SetUp() override { clearStore(); }
    void TearDown() override { clearStore(); }

    // Uses the organisation and application names under which the tests later find the window's
    // own entries. The sync() writes the emptied store to disk at once instead of leaving that to
    // Qt's event loop.
    static void clearStore()
    {
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.clear();
        store.sync();
    }

    static std::unique_ptr<ORVANEMainWin> makeWindow() { return std::make_unique<ORVANEMainWin>(); }
    // An ASSERT inside a helper returns from the helper alone, so the calling test goes on even if
    // the window was not exposed in time. The assertion macro also forces the void return type.
    static void showWindow(ORVANEMainWin& win)
    {
        win.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&win));
    }

    // Looks through all descendants for one with this object name that is also a T, and yields
    // null if either does not match. Callers that dereference the result at once therefore depend
    // on the object names set by the window.
    template <class T>
    static T* find(ORVANEMainWin& win, const char* name)
    {
        return win.findChild<T*>(QString::fromLatin1(name));
    }
    static QAction* action(ORVANEMainWin& win, const char* name) { return find<QAction>(win, name); }
    static NMWidgetListView* stack(ORVANEMainWin& win, const char* name) { return find<NMWidgetListView>(win, name); }
    static QSplitter* splitter(ORVANEMainWin& win) { return find<QSplitter>(win, "MainSplitter"); }

    // TEST_F bodies are classes derived from this fixture, and C++ friendship is not inherited, so
    // window members are reached through static helpers of the fixture itself. This one returns
    // the map by value: a later updateSettings() does not show in a result already taken.
    static QMap<QString, QVariant> settings(ORVANEMainWin& win) { return win.mSettings; }
    // Keeps the order in which the window holds the actions, so a comparison with the result also
    // checks that order.
    static QStringList exclusiveNames(ORVANEMainWin& win)
    {
        QStringList names;
        for (QAction* action : win.mExclusiveActions)
        {
            names << action->objectName();
        }
        return names;
    }
    static QObject* activeWidget(ORVANEMainWin& win) { return win.mActiveWidget; }
    static QLabel* stateMsg(ORVANEMainWin& win) { return win.m_StateMsg; }
    static vtkOrientationMarkerWidget* orientationMarker(ORVANEMainWin& win) { return win.m_orientwidget; }
    static QProgressBar* progress(ORVANEMainWin& win) { return win.mProgressBar; }
    static NMLogger* logger(ORVANEMainWin& win) { return win.mLogger; }
    static QtTreePropertyBrowser* settingsBrowser(ORVANEMainWin& win) { return win.mSettingsBrowser; }
    // Returned by reference so that tests can register a table without importing it. The key is
    // the database file's path and the value a table in it; one file may have several entries.
    static QMultiMap<QString, QString>& tableDbNames(ORVANEMainWin& win) { return win.mTableDbNames; }
    // A reference as well, which lets a test name a session database that has not been created
    // yet.
    static QString& sessionDbFileName(ORVANEMainWin& win) { return win.mSessionDbFileName; }
    static const QMultiMap<QString, QString>& connectionNames(ORVANEMainWin& win)
    {
        return win.mQSqlDbConnectionNameMap;
    }
    static QString checkMime(ORVANEMainWin& win, const QMimeData* mime) { return win.checkMimeDataForModelComponent(mime); }

    // Hands the line straight to the logger with a fixed time, so the resulting text does not
    // depend on the clock.
    static void log(ORVANEMainWin& win, const QString& msg)
    {
        win.mLogger->processLogMsg(QStringLiteral("10:00:00"), NMLogger::NM_LOG_INFO, msg, true);
    }

    /** Registers a component named \a name with the model builder's controller, in its thread. */
    static void addComponent(const QString& name)
    {
        NMModelController* controller = NMGlobalHelper::getModelController();
        ASSERT_NE(controller, nullptr);
        // The call waits until the lambda has run in the controller's thread, so the component is
        // created there and belongs to that thread. Blocking like this would deadlock if the
        // controller lived in the calling thread.
        QMetaObject::invokeMethod(
            controller,
            [controller, name] {
                auto* comp = new NMSequentialIterComponent();
                comp->setObjectName(name);
                controller->addComponent(comp);
            },
            Qt::BlockingQueuedConnection);
        ASSERT_TRUE(controller->contains(name));
    }

    /** The anchor targets of the log's text fragments that read \a text. */
    static QStringList anchorsOf(NMLogWidget* log, const QString& text)
    {
        // A text fragment is a run of characters of one format, so a linked word stands in a
        // fragment of its own while an unlinked one is buried in a longer run. The comparison is
        // exact: in a plain "Running X, done" no fragment reads "X", and that line adds nothing to
        // the result.
        QStringList hrefs;
        for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next())
        {
            for (auto it = block.begin(); !it.atEnd(); ++it)
            {
                const QTextFragment fragment = it.fragment();
                if (fragment.text() == text)
                {
                    // A matching fragment that is no link adds an empty string instead of being
                    // skipped, so it spoils the expected list rather than going unnoticed.
                    hrefs << (fragment.charFormat().isAnchor() ? fragment.charFormat().anchorHref() : QString());
                }
            }
        }
        return hrefs;
    }
};

// ---------------------------------------------------------------------------------------------
// construction and the first show

TEST_F(NMMainWinTest, BuiltButNotShown)
{
    auto win = makeWindow();
    // The window is known to the global helper as soon as it is constructed; tests that use the
    // helper rely on this without showing the window.
    EXPECT_EQ(NMGlobalHelper::getMainWindow(), win.get());
    EXPECT_EQ(win->objectName(), "ORVANEMainWin");
    EXPECT_FALSE(win->isVisible());

    NMWidgetListView* info = stack(*win, "infoWidgetList");
    NMWidgetListView* comps = stack(*win, "compWidgetList");
    ASSERT_NE(info, nullptr);
    ASSERT_NE(comps, nullptr);
    EXPECT_EQ(info->getWidgetItemName(0), "Layer Attributes");
    EXPECT_TRUE(info->isWidgetItemVisible(0));
    EXPECT_EQ(info->getWidgetItemName(1), "Component Properties");
    EXPECT_FALSE(info->isWidgetItemVisible(1));
    const QStringList panels = {"Map Layers", "Table Objects", "Model Components", "User Models"};
    ASSERT_EQ(comps->getWidgetItemCount(), 4);
    for (int idx = 0; idx < 4; ++idx)
    {
        EXPECT_EQ(comps->getWidgetItemName(idx), panels.at(idx));
        EXPECT_TRUE(comps->isWidgetItemVisible(idx)) << idx;
    }

    // Nothing is on screen yet, so isVisible() would be false for every child. isVisibleTo() asks
    // whether the child would appear once the window is shown, which is the state the constructor
    // has set up.
    EXPECT_FALSE(find<QDockWidget>(*win, "logDock")->isVisibleTo(win.get()));
    EXPECT_TRUE(find<QDockWidget>(*win, "componentsWidget")->isVisibleTo(win.get()));
    EXPECT_TRUE(find<QDockWidget>(*win, "componentInfoDock")->isVisibleTo(win.get()));
    EXPECT_TRUE(find<QWidget>(*win, "qvtkWidget")->isVisibleTo(win.get()));
    EXPECT_TRUE(find<QWidget>(*win, "modelViewWidget")->isVisibleTo(win.get()));
    EXPECT_TRUE(action(*win, "actHorzLayout")->isChecked());
    EXPECT_EQ(action(*win, "actHorzLayout")->text(), "Views: Left | Right");
    EXPECT_FALSE(action(*win, "actVertLayout")->isChecked());
    EXPECT_FALSE(action(*win, "FocusFollowAction")->isChecked());
    QAction* stereo = action(*win, "actionToggle3DStereoMode");
    EXPECT_EQ(stereo->text(), "3D &Stereo View");
    EXPECT_FALSE(stereo->isChecked());
    EXPECT_FALSE(stereo->isEnabled());
    EXPECT_EQ(splitter(*win)->orientation(), Qt::Horizontal);
    EXPECT_EQ(splitter(*win)->widget(0), find<QWidget>(*win, "qvtkWidget")) << "the map on the left";

    EXPECT_EQ(exclusiveNames(*win), QStringList({"zoomInAction", "zoomOutAction", "panAction", "linkAction", "selAction"}));
    const QMap<QString, QVariant> user = settings(*win);
    // QMap returns its keys sorted, so this list is alphabetical whatever order the settings were
    // entered in. The two folders start as the home folder and the program path as the folder of
    // the running executable.
    EXPECT_EQ(user.keys(), QStringList({"ORVANEPath", "UserModels", "Workspace"}));
    EXPECT_EQ(user.value("Workspace").toString(), QDir::homePath());
    EXPECT_EQ(user.value("UserModels").toString(), QDir::homePath());
    EXPECT_EQ(user.value("ORVANEPath").toString(), QCoreApplication::applicationDirPath());
    EXPECT_EQ(find<QWidget>(*win, "MainTools")->windowTitle(), "Main ORVANE Tools");

    // the scale bar knows the map window's DPI; the 3-D orientation marker takes no mouse input
    auto* scale = NMVtkMapScale::SafeDownCast(win->getScaleRenderer()->GetViewProps()->GetLastProp());
    // The cast yields null unless the last prop of the scale renderer is the scale bar, so the bar
    // has to stay the prop added last.
    ASSERT_NE(scale, nullptr);
    EXPECT_GT(scale->mDPI, 0);
    EXPECT_EQ(scale->mDPI, win->getRenderWindow()->GetDPI());
    EXPECT_EQ(orientationMarker(*win)->GetInteractive(), 0);
    EXPECT_EQ(orientationMarker(*win)->GetEnabled(), 0);
}

TEST_F(NMMainWinTest, FirstShowLoadsOnceAndFillsThePalette)
{
    auto win = makeWindow();
    // The spy has to exist before the window is shown, since the signal comes with the first show.
    // The second show() below must not raise it again, which keeps the count at 1.
    QSignalSpy loaded(win.get(), &ORVANEMainWin::windowLoaded);
    showWindow(*win);
    win->show();
    EXPECT_EQ(loaded.count(), 1);

    // the test program's folder has no plug-in folder beside it: the built-in kinds only
    auto* palette = find<QListWidget>(*win, "processComponents");
    ASSERT_NE(palette, nullptr);
    QStringList kinds;
    for (int row = 0; row < palette->count(); ++row)
    {
        kinds << palette->item(row)->text();
    }
    // The comparison covers order as well as content, so a new built-in kind has to be entered
    // here at the place where the palette lists it.
    EXPECT_EQ(kinds, QStringList({"DataBuffer", "DataBufferReference", "ImageReader", "ParameterTable", "TableReader",
                                  "TextLabel"}));

    // the first show keeps the docks as they were built
    EXPECT_TRUE(find<QDockWidget>(*win, "componentsWidget")->isVisible());
    EXPECT_TRUE(find<QDockWidget>(*win, "componentInfoDock")->isVisible());
    EXPECT_FALSE(find<QDockWidget>(*win, "logDock")->isVisible());
    EXPECT_TRUE(action(*win, "actionComponents_View")->isChecked());
    EXPECT_FALSE(action(*win, "actionShow_Notifications")->isChecked());
}

// ---------------------------------------------------------------------------------------------
// views, modes, docks and layout

TEST_F(NMMainWinTest, LayoutActionsTurnTheSplitter)
{
    auto win = makeWindow();
    QAction* horz = action(*win, "actHorzLayout");
    QAction* vert = action(*win, "actVertLayout");
    // trigger() acts like a click: it toggles the checkable action and also emits triggered(),
    // which setChecked() would not do.
    vert->trigger();
    EXPECT_TRUE(vert->isChecked());
    EXPECT_FALSE(horz->isChecked()) << "the two layouts exclude each other";
    EXPECT_EQ(splitter(*win)->orientation(), Qt::Vertical);
    EXPECT_EQ(splitter(*win)->widget(0), find<QWidget>(*win, "qvtkWidget")) << "the map above";

    // an unchecked action or another text changes nothing
    vert->setChecked(false);
    win->swapWindowLayout(vert);
    EXPECT_EQ(splitter(*win)->orientation(), Qt::Vertical);
    QAction other(QStringLiteral("Views: left | right"), nullptr);
    other.setCheckable(true);
    other.setChecked(true);
    // This action is checked, so its text alone decides. It differs from the real entry just in
    // case, "left | right" against "Left | Right", and is still refused: the text must match
    // exactly.
    win->swapWindowLayout(&other);
    EXPECT_EQ(splitter(*win)->orientation(), Qt::Vertical);

    horz->trigger();
    EXPECT_EQ(splitter(*win)->orientation(), Qt::Horizontal);
}

// Closing a dock by its frame bypasses the menu entry, so the entry has to follow the dock. The
// loop runs the full circle for three docks: open by the entry, close by the frame, open by the
// entry again.
TEST_F(NMMainWinTest, ClosingADockUnchecksItsEntry)
{
    auto win = makeWindow();
    showWindow(*win);
    for (const auto& dock : {std::make_pair("logDock", "actionShow_Notifications"),
                             std::make_pair("componentsWidget", "actionComponents_View"),
                             std::make_pair("componentInfoDock", "actionShow_Components_Info")})
    {
        QDockWidget* widget = find<QDockWidget>(*win, dock.first);
        QAction* entry = action(*win, dock.second);
        entry->setChecked(true);
        // Lets pending show, hide and layout events be delivered before the state is read.
        QApplication::processEvents();
        EXPECT_TRUE(widget->isVisible()) << dock.first;
        widget->close();
        QApplication::processEvents();
        EXPECT_FALSE(widget->isVisible()) << dock.first;
        EXPECT_FALSE(entry->isChecked()) << dock.second;
        // This works only if the close has really unchecked the entry. On an entry still checked,
        // setChecked(true) would be no change, toggled() would not be emitted and the dock would
        // stay hidden.
        entry->setChecked(true);
        QApplication::processEvents();
        EXPECT_TRUE(widget->isVisible()) << dock.first;
    }
}

TEST_F(NMMainWinTest, HidingAViewMakesTheOtherActive)
{
    auto win = makeWindow();
    QWidget* map = find<QWidget>(*win, "qvtkWidget");
    QWidget* model = find<QWidget>(*win, "modelViewWidget");
    win->showMapView(false);
    EXPECT_FALSE(map->isVisibleTo(win.get()));
    // Both map entries have to be off at this point, because switching the button on further down
    // emits toggled() only if its state changes.
    EXPECT_FALSE(action(*win, "actMapBtn")->isChecked());
    EXPECT_FALSE(action(*win, "actionShow_Map_View")->isChecked());
    EXPECT_EQ(activeWidget(*win), model);
    win->showModelView(false);
    // The map becomes the active view although it was hidden a moment ago: hiding one view names
    // the other, without regard to an earlier hide.
    EXPECT_EQ(activeWidget(*win), map);

    // the tool bar button and the View entry follow each other
    action(*win, "actMapBtn")->setChecked(true);
    EXPECT_TRUE(map->isVisibleTo(win.get()));
    EXPECT_TRUE(action(*win, "actionShow_Map_View")->isChecked());
}

TEST_F(NMMainWinTest, ViewModesOpenTheirPanels)
{
    auto win = makeWindow();
    NMWidgetListView* comps = stack(*win, "compWidgetList");
    NMWidgetListView* info = stack(*win, "infoWidgetList");
    // Panel 3 starts visible, so it is hidden first. If it stayed visible, the test could not tell
    // a mode that leaves this panel alone from one that shows it.
    comps->setWidgetItemVisible(3, false);

    win->modelViewMode();
    // The indices follow the order in which the panels were built: 0 map layers, 1 table objects,
    // 2 model components, 3 user models. In the information stack 0 holds the layer attributes and
    // 1 the component properties.
    EXPECT_FALSE(comps->isWidgetItemVisible(0));
    EXPECT_TRUE(comps->isWidgetItemVisible(1));
    EXPECT_TRUE(comps->isWidgetItemVisible(2));
    EXPECT_FALSE(comps->isWidgetItemVisible(3)) << "the user models keep their state";
    EXPECT_FALSE(info->isWidgetItemVisible(0));
    EXPECT_TRUE(info->isWidgetItemVisible(1));
    EXPECT_FALSE(find<QWidget>(*win, "qvtkWidget")->isVisibleTo(win.get()));
    EXPECT_TRUE(find<QWidget>(*win, "modelViewWidget")->isVisibleTo(win.get()));

    // Runs straight after the model mode, so the panels and views checked below, apart from the
    // user models, have to change over from the state just verified.
    win->mapViewMode();
    EXPECT_TRUE(comps->isWidgetItemVisible(0));
    EXPECT_FALSE(comps->isWidgetItemVisible(1));
    EXPECT_FALSE(comps->isWidgetItemVisible(3));
    EXPECT_TRUE(info->isWidgetItemVisible(0));
    EXPECT_FALSE(info->isWidgetItemVisible(1));
    EXPECT_TRUE(find<QWidget>(*win, "qvtkWidget")->isVisibleTo(win.get()));
    EXPECT_FALSE(find<QWidget>(*win, "modelViewWidget")->isVisibleTo(win.get()));
}

TEST_F(NMMainWinTest, HidingAndShowingBringsBackTheOpenDocks)
{
    auto win = makeWindow();
    showWindow(*win);
    // The log starts closed and the information dock open, and both are turned round before
    // hiding. A window that merely went back to its built-in layout would therefore fail the
    // checks below.
    action(*win, "actionShow_Notifications")->setChecked(true);
    find<QDockWidget>(*win, "componentInfoDock")->close();
    QApplication::processEvents();
    win->hide();
    QApplication::processEvents();
    win->show();
    QApplication::processEvents();
    EXPECT_TRUE(find<QDockWidget>(*win, "logDock")->isVisible());
    EXPECT_TRUE(find<QDockWidget>(*win, "componentsWidget")->isVisible());
    EXPECT_FALSE(find<QDockWidget>(*win, "componentInfoDock")->isVisible());
}

TEST_F(NMMainWinTest, BusyIndicatorNests)
{
    auto win = makeWindow();
    // The override cursor belongs to the whole application, so one left over from another test
    // would make the later null checks meaningless.
    ASSERT_EQ(QApplication::overrideCursor(), nullptr);
    NMGlobalHelper::startBusy();
    NMGlobalHelper::startBusy();
    // Two starts and one end leave one start open, so the indicator has to stay on. The second end
    // further down brings the balance to zero and clears text, bar and cursor together.
    NMGlobalHelper::endBusy();
    EXPECT_EQ(stateMsg(*win)->text(), "processing ...");
    EXPECT_TRUE(progress(*win)->isVisibleTo(win.get()));
    // A QProgressBar whose range runs from 0 to 0 has no percentage to show and moves back and
    // forth instead.
    EXPECT_EQ(progress(*win)->maximum(), 0) << "the busy animation";
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

    NMGlobalHelper::endBusy();
    EXPECT_TRUE(stateMsg(*win)->text().isEmpty());
    EXPECT_FALSE(progress(*win)->isVisibleTo(win.get()));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // an end without a start changes nothing, and the next start still shows
    QApplication::setOverrideCursor(Qt::CrossCursor);
    // Override cursors form a stack. A surplus end that restored the cursor regardless would take
    // away the cross cursor set just before.
    NMGlobalHelper::endBusy();
    EXPECT_NE(QApplication::overrideCursor(), nullptr) << "somebody else's cursor stays";
    QApplication::restoreOverrideCursor();
    // Guards against a balance below zero: had the surplus end counted down to -1, this start
    // would only reach 0 and the bar would stay hidden.
    NMGlobalHelper::startBusy();
    EXPECT_TRUE(progress(*win)->isVisibleTo(win.get()));
    NMGlobalHelper::endBusy();
    EXPECT_FALSE(progress(*win)->isVisibleTo(win.get()));
}

// ---------------------------------------------------------------------------------------------
// the notifications log

TEST_F(NMMainWinTest, LogLinksTheModelsComponents)
{
    auto win = makeWindow();
    addComponent(QStringLiteral("X"));
    addComponent(QStringLiteral("a.b"));
    NMLogWidget* logWidget = NMGlobalHelper::getLogWidget();
    ASSERT_EQ(logWidget, find<NMLogWidget>(*win, "logEdit"));

    // The name followed directly by a colon is recognised as a component, and the link's target is
    // the name with a "#" in front.
    log(*win, QStringLiteral("Running X: done"));
    EXPECT_TRUE(logWidget->toPlainText().contains(QLatin1String("INFO: Running X: done")));
    EXPECT_EQ(anchorsOf(logWidget, QStringLiteral("X")), QStringList({"#X"}));

    log(*win, QStringLiteral("Running X, done"));
    // The list still holds just the link from the first message, because the unlinked line offers
    // no fragment that reads "X".
    EXPECT_EQ(anchorsOf(logWidget, QStringLiteral("X")), QStringList({"#X"})) << "'X,' names nothing";

    // once named, a component is linked wherever it stands as a word
    log(*win, QStringLiteral("X, then X again"));
    // Within this message the second X, which has a space after it, names the component, and then
    // both words are linked, the one before the comma too. That makes one link from the first
    // message plus two from this one.
    EXPECT_EQ(anchorsOf(logWidget, QStringLiteral("X")), QStringList({"#X", "#X", "#X"}));

    // a name is its own text, not a pattern
    log(*win, QStringLiteral("Running a.b: aXb and a.b"));
    // The name contains a dot, which in a regular expression stands for any character. Put into a
    // pattern without escaping, "a.b" would also match "aXb" and link it; here exactly the two
    // literal occurrences become links.
    EXPECT_EQ(anchorsOf(logWidget, QStringLiteral("a.b")), QStringList({"#a.b", "#a.b"}));
    EXPECT_TRUE(logWidget->toPlainText().contains(QLatin1String("aXb")));
    EXPECT_TRUE(anchorsOf(logWidget, QStringLiteral("aXb")).isEmpty());

    // a message is text: mark-up in it is shown, not obeyed
    log(*win, QStringLiteral("<img src=x> <a href=\"#X\">spoof</a>"));
    EXPECT_TRUE(logWidget->toPlainText().contains(QLatin1String("<img src=x> <a href=\"#X\">spoof</a>")));
    // Escaped mark-up appears as "&lt;img" in the document's HTML, so a literal "<img" would mean
    // that the message had been parsed as HTML.
    EXPECT_FALSE(logWidget->document()->toHtml().contains(QLatin1String("<img")));
}

TEST_F(NMMainWinTest, PlainLinesAndComponentDrags)
{
    auto win = makeWindow();
    addComponent(QStringLiteral("Reader"));
    // This goes through the global helper rather than the logger, so the rule that messages are
    // plain text is checked for this way in as well.
    NMGlobalHelper::appendLogMsg(QStringLiteral("<b>plain</b>"));
    EXPECT_TRUE(NMGlobalHelper::getLogWidget()->toPlainText().contains(QLatin1String("<b>plain</b>")));

    // The line counted further down is a debug message, which would be missing at a higher log
    // level.
    logger(*win)->setLogLevel(NMLogger::NM_LOG_DEBUG);
    // Pairs a drag's text with the component name it should give, empty meaning refused. Text in
    // the source part after the scene prefix is accepted ("_NMModelScene_42"), empty parts between
    // colons do not count ("::_NMModelScene_::Reader::" leaves two), but a third real part,
    // another source or a name the controller does not hold gives nothing.
    const struct
    {
        const char* text;
        const char* name;
    } drags[] = {{"_NMModelScene_:Reader", "Reader"}, {"_NMModelScene_42:Reader", "Reader"},
                 {"_NMModelScene_:Reader:more", ""}, {"Reader", ""}, {"_UserModelList_:Reader", ""},
                 {"_NMModelScene_:Writer", ""}, {"::_NMModelScene_::Reader::", "Reader"}};
    for (const auto& drag : drags)
    {
        QMimeData mime;
        mime.setText(QString::fromLatin1(drag.text));
        EXPECT_EQ(checkMime(*win, &mime).toStdString(), drag.name) << drag.text;
    }
    // Three of the seven rows name a component, the first, the second and the last, and the debug
    // line is expected for those three.
    EXPECT_EQ(NMGlobalHelper::getLogWidget()->toPlainText().count(QLatin1String("DEBUG: on the hook: _NMModelScene_")), 3);
    QMimeData html;
    // This drag carries HTML and no plain text, so it is refused although its visible words would
    // match.
    html.setHtml(QStringLiteral("<b>_NMModelScene_:Reader</b>"));
    EXPECT_TRUE(checkMime(*win, &html).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// the settings store

TEST_F(NMMainWinTest, SettingsComeBackAtTheNextStart)
{
    QTemporaryDir temp;
    // The space in the folder name checks that such a path comes back from the store unchanged.
    const QString workspace = QDir(temp.path()).filePath(QStringLiteral("work space"));
    ASSERT_TRUE(QDir().mkpath(workspace));
    // This folder is not created. Its path is still stored and restored below, so the setting is
    // kept as text whether or not the folder exists.
    const QString models = QDir(temp.path()).filePath(QStringLiteral("models"));
    {
        auto win = makeWindow();
        // a panel whose label holds a mnemonic
        stack(*win, "infoWidgetList")->addWidgetItem(new QLabel(QStringLiteral("runs")), QStringLiteral("Model &Runs"));
        // The extra panel is added before the window is shown, as it will be at the second start,
        // so it has its place in the stack when settings are applied. It becomes index 2, after
        // the two built-in panels.
        showWindow(*win);
        win->resize(812, 634);
        win->move(40, 30);
        // From here on the test turns the defaults round, such as log shown, table list hidden,
        // map off and splitter vertical, so that a second window which ignored the store could not
        // pass.
        action(*win, "actionShow_Notifications")->setChecked(true);
        stack(*win, "compWidgetList")->setWidgetItemVisible(1, false);
        stack(*win, "infoWidgetList")->setWidgetItemVisible(2, false);
        action(*win, "actMapBtn")->setChecked(false);
        action(*win, "actVertLayout")->trigger();
        splitter(*win)->setSizes({100, 400});
        win->updateSettings(QStringLiteral("Workspace"), workspace);
        win->updateSettings(QStringLiteral("UserModels"), models);
        QApplication::processEvents();
        // Closing writes the store. The end of this block then destroys the first window, so the
        // next one can get its state from nowhere but the store.
        EXPECT_TRUE(win->close());
    }

    QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
    // The panel's label serves as part of the key, with the mnemonic mark taken out: "Model &Runs"
    // is stored under "Model Runs".
    EXPECT_TRUE(store.contains(QStringLiteral("ORVANEMainWin/Model Runs/visible")));
    EXPECT_FALSE(store.contains(QStringLiteral("ORVANEMainWin/Model &Runs/visible")));
    EXPECT_FALSE(store.value(QStringLiteral("ORVANEMainWin/HorzLayout")).toBool());
    EXPECT_EQ(store.value(QStringLiteral("Directories/Workspace")).toString(), workspace);
    EXPECT_FALSE(store.contains(QStringLiteral("Directories/ORVANEPath"))) << "every start sets it again";

    auto win = makeWindow();
    stack(*win, "infoWidgetList")->addWidgetItem(new QLabel(QStringLiteral("runs")), QStringLiteral("Model &Runs"));
    // Attached after construction and before the first show, so it records just the settings read
    // back from the store. Two signals are expected, the workspace first; the program path is not
    // among them because it is not stored.
    QSignalSpy updated(win.get(), &ORVANEMainWin::settingsUpdated);
    showWindow(*win);
    QApplication::processEvents();
    EXPECT_EQ(win->size(), QSize(812, 634));
    EXPECT_TRUE(find<QDockWidget>(*win, "logDock")->isVisible());
    EXPECT_FALSE(stack(*win, "compWidgetList")->isWidgetItemVisible(1));
    EXPECT_TRUE(stack(*win, "compWidgetList")->isWidgetItemVisible(0));
    EXPECT_FALSE(stack(*win, "infoWidgetList")->isWidgetItemVisible(2));
    EXPECT_FALSE(find<QWidget>(*win, "qvtkWidget")->isVisible());
    EXPECT_FALSE(action(*win, "actMapBtn")->isChecked());
    EXPECT_TRUE(find<QWidget>(*win, "modelViewWidget")->isVisible());
    EXPECT_TRUE(action(*win, "actVertLayout")->isChecked());
    EXPECT_FALSE(action(*win, "actHorzLayout")->isChecked());
    EXPECT_EQ(splitter(*win)->orientation(), Qt::Vertical);
    EXPECT_EQ(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), workspace);
    EXPECT_EQ(NMGlobalHelper::getUserSetting(QStringLiteral("UserModels")), models);
    ASSERT_EQ(updated.count(), 2);
    EXPECT_EQ(updated.at(0).at(0).toString(), "Workspace");
    EXPECT_EQ(updated.at(0).at(1).toString(), workspace);
    EXPECT_EQ(updated.at(1).at(0).toString(), "UserModels");
}

TEST_F(NMMainWinTest, UserToolEntriesOfTheOlderLayoutAreTidiedAndLostToolsReported)
{
    {
        // Written before a window exists, since user tools are read at the first show. The block
        // ends the store object after an explicit sync().
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.setValue(QStringLiteral("UserToolBars/Bar/geometry"), QByteArray("bar"));
        // the older layout named the model under the tool's own name
        store.setValue(QStringLiteral("UserToolBars/Bar/T"), QStringLiteral("M"));
        // Tool T now has its model name twice, as a value of its own key and as "ModelName" below
        // it; QSettings allows one key to be a value and a group at once. This duplicate is what
        // the window is expected to tidy up.
        store.setValue(QStringLiteral("UserToolBars/Bar/T/ModelName"), QStringLiteral("M"));
        store.setValue(QStringLiteral("UserToolBars/Bar/T/ModelPath"), QStringLiteral("/models/M"));
        store.setValue(QStringLiteral("UserToolBars/Bar/Old"), QStringLiteral("OldModel"));
        // a model without folder that is no user model either
        store.setValue(QStringLiteral("UserToolBars/Bar/U/ModelName"), QStringLiteral("N"));
        // a folder without model name is neither loaded nor reported
        store.setValue(QStringLiteral("UserToolBars/Bar/V/ModelPath"), QStringLiteral("/models/V"));
        store.sync();
    }
    auto win = makeWindow();
    // The message about the removed key is a debug line, so the level is lowered before the show
    // that triggers it.
    logger(*win)->setLogLevel(NMLogger::NM_LOG_DEBUG);
    QSignalSpy lines(logger(*win), &NMLogger::sendLogMsg);
    showWindow(*win);

    QStringList logged;
    for (const QList<QVariant>& line : lines)
    {
        // The first argument of the logger's signal is the finished text of the line.
        logged << line.at(0).toString();
    }
    const QString all = logged.join(QLatin1Char('\n'));
    // Only T has both forms of the name, so one removal is expected. Tool "Old" has just the older
    // form: it is reported by its model name and keeps its key, because removing that would lose
    // the one record of it.
    EXPECT_EQ(logged.filter(QStringLiteral("DEBUG: removed old UserTool name key: T <br>")).size(), 1) << all.toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("The referenced user tool 'N'  could not be found at the previously specified "
                                           "location! Please double check your settings and add the tool manually agin."))
                  .size(),
              1)
        << all.toStdString();
    EXPECT_EQ(logged.filter(QStringLiteral("'OldModel'")).size(), 1) << "an older entry alone still names its model";
    // the tool with a stored folder is loaded from there, not reported lost
    EXPECT_TRUE(logged.filter(QStringLiteral("user tool 'M'")).isEmpty());
    // This message shows that a load was attempted for M, which has a stored folder; nothing lies
    // at that path, so reading its tool table fails.
    EXPECT_EQ(logged.filter(QStringLiteral("Load User Tool: Couldn't read tool table for 'M'!")).size(), 1);
    // Narrows the lines to those that contain a capital V and then to those about a user tool;
    // none may remain, as an entry without a model name is passed over.
    EXPECT_TRUE(logged.filter(QStringLiteral("V")).filter(QStringLiteral("user tool")).isEmpty());

    QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
    EXPECT_FALSE(store.contains(QStringLiteral("UserToolBars/Bar/T")));
    EXPECT_TRUE(store.contains(QStringLiteral("UserToolBars/Bar/T/ModelName")));
    EXPECT_TRUE(store.contains(QStringLiteral("UserToolBars/Bar/Old"))) << "only duplicates are removed";
}

// The counterpart to the restoring test: with no stored values, a missing entry must not be read
// as "off". Both views stay visible, the layout stays horizontal, and the log holds no error about
// absent keys.
TEST_F(NMMainWinTest, AnEmptyStoreKeepsTheBuiltLayout)
{
    auto win = makeWindow();
    showWindow(*win);
    EXPECT_TRUE(action(*win, "actHorzLayout")->isChecked());
    EXPECT_TRUE(find<QWidget>(*win, "qvtkWidget")->isVisible());
    EXPECT_TRUE(find<QWidget>(*win, "modelViewWidget")->isVisible());
    EXPECT_EQ(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), QDir::homePath());
    EXPECT_FALSE(NMGlobalHelper::getLogWidget()->toPlainText().contains(QLatin1String("ERROR")));
}

TEST_F(NMMainWinTest, TheFirstStartSplitsMapAndModelBuilderInHalvesAndALaterOneAsLeft)
{
    const auto widths = [](ORVANEMainWin& win) {
        // Delivers pending layout events first, as widths read straight after a show or resize
        // could still be the old ones.
        QApplication::processEvents();
        return std::make_pair(find<QWidget>(win, "qvtkWidget")->width(), find<QWidget>(win, "modelViewWidget")->width());
    };
    QList<int> saved;
    {
        auto win = makeWindow();
        showWindow(*win);
        const auto [map, builder] = widths(*win);
        EXPECT_GT(map, 0);
        // One pixel of difference is allowed because an odd width cannot be halved: 801 pixels
        // become 400 and 401.
        EXPECT_LE(std::abs(map - builder), 1) << map << " | " << builder;
        // a wider window keeps the halves
        win->resize(win->width() + 300, win->height());
        const auto [wideMap, wideBuilder] = widths(*win);
        EXPECT_LE(std::abs(wideMap - wideBuilder), 1) << wideMap << " | " << wideBuilder;

        const int total = wideMap + wideBuilder;
        // The second part is the remainder, not a separate two-thirds calculation, so integer
        // division loses no pixel: a total of 1000 gives 333 and 667.
        splitter(*win)->setSizes({total / 3, total - total / 3});
        // The splitter may adjust requested sizes, for instance to minimum widths, so the sizes it
        // really took are what the next start is compared with.
        saved = splitter(*win)->sizes();
        EXPECT_TRUE(win->close());
    }
    auto win = makeWindow();
    showWindow(*win);
    QApplication::processEvents();
    // Exact equality requires the window's own size to come back too, since a window of another
    // width would share its space out differently.
    EXPECT_EQ(splitter(*win)->sizes(), saved);
}

// Makes the store unwritable by putting a plain file where its folder belongs. A failed write must
// not keep the window open; it ends as an error line in the log.
TEST_F(NMMainWinTest, ACloseThatCannotWriteItsSettingsSaysSoAndCloses)
{
    // the store's folder cannot be made where a file of its name lies
    const QString folder = QDir(QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"))).filePath(QStringLiteral("ORVANE"));
    // Requires XDG_CONFIG_HOME to point to a scratch folder of the test run, because the ORVANE
    // folder below it is deleted with everything in it. QSettings keeps its files under that
    // variable's folder on Linux.
    QDir(folder).removeRecursively();
    QDir().mkpath(QFileInfo(folder).path());
    QFile blocker(folder);
    // Opening for writing is enough to create the file; it can stay empty, since its mere presence
    // prevents a folder of the same name.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto win = makeWindow();
    showWindow(*win);
    EXPECT_TRUE(win->close());
    EXPECT_FALSE(win->isVisible());
    const QString text = NMGlobalHelper::getLogWidget()->toPlainText();
    EXPECT_TRUE(text.contains(QLatin1String("ERROR: ORVANEMainWin::writeSettings() - Couldn't write the settings to '")))
        << text.toStdString();
    // The blocking file has to go before TearDown() clears the store, and later tests need the
    // folder again.
    QFile::remove(folder);
}

// ---------------------------------------------------------------------------------------------
// the settings dialog and the About box

TEST_F(NMMainWinTest, SettingsDialogEditsTheUserSettings)
{
    QTemporaryDir temp;
    const QString chosen = QDir(temp.path()).filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(chosen));
    auto win = makeWindow();
    // Sets the folder in which the chooser should start. It happens before the spy is attached, so
    // this change is not one of the two signals counted at the end.
    win->updateSettings(QStringLiteral("Workspace"), QDir::homePath());
    QSignalSpy updated(win.get(), &ORVANEMainWin::settingsUpdated);

    // Stands in for modal dialogs: a dialog that would run is handed to onExec, and a folder
    // chooser records its caption and start folder and answers with folderAnswer. Without it the
    // test would wait for a user.
    NMScriptedDialogs dialogs;
    dialogs.folderAnswer = chosen;
    QStringList shown;
    QStringList refilled;
    // clicks the "..." button of the browser's row of \a name
    auto requestFolder = [&win](QDialog* dialog, const QString& name) {
        QtTreePropertyBrowser* browser = settingsBrowser(*win);
        for (QtBrowserItem* item : browser->topLevelItems())
        {
            if (item->property()->propertyName() != name)
            {
                continue;
            }
            // The "..." button is part of the row's editor, so the row has to be put into editing,
            // and events processed, before the button can be found.
            browser->editItem(item);
            QApplication::processEvents();
            for (QPushButton* button : dialog->findChildren<QPushButton*>())
            {
                // Looks for the button in the whole dialog and takes a visible one, so that a
                // hidden editor of another row is not clicked by mistake.
                if (button->text() == QLatin1String("...") && button->isVisible())
                {
                    button->click();
                    QApplication::processEvents();
                    return true;
                }
            }
        }
        return false;
    };
    // Runs inside configureSettings(), in the place of the modal loop. It has to show the dialog
    // itself, because row editors and their buttons become visible only in a shown dialog.
    dialogs.onExec = [&](QDialog* dialog) {
        EXPECT_EQ(dialog->parent(), win.get());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        QtTreePropertyBrowser* browser = settingsBrowser(*win);
        EXPECT_NE(browser, nullptr);
        // An ASSERT cannot be used in a lambda that returns a value, so the null case is left by
        // an explicit return after the failed expectation.
        if (browser == nullptr)
        {
            return int(QDialog::Rejected);
        }
        for (QtProperty* prop : browser->properties())
        {
            shown << prop->propertyName();
        }
        // The button exists for the program path too, and the click succeeds; what must not happen
        // is a request for a folder, as the next check shows.
        EXPECT_TRUE(requestFolder(dialog, QStringLiteral("ORVANEPath")));
        EXPECT_TRUE(dialogs.folderRequests.isEmpty()) << "the program folder is not chosen here";
        EXPECT_TRUE(requestFolder(dialog, QStringLiteral("Workspace")));
        EXPECT_TRUE(requestFolder(dialog, QStringLiteral("UserModels")));
        QApplication::processEvents();
        // The property list is read again instead of reusing the earlier one, since the changes
        // may have refilled the browser.
        for (QtProperty* prop : settingsBrowser(*win)->properties())
        {
            refilled << prop->valueText();
        }
        dialog->hide();
        return int(QDialog::Accepted);
    };
    win->configureSettings();

    EXPECT_EQ(shown, QStringList({"ORVANEPath", "UserModels", "Workspace"}));
    // Three rows were clicked and two requests arrived, in the order of the clicks: the workspace,
    // then the user models.
    ASSERT_EQ(dialogs.folderRequests.size(), 2);
    EXPECT_EQ(dialogs.folderRequests.at(0).caption, "Set 'Workspace' Path");
    EXPECT_EQ(dialogs.folderRequests.at(0).dir, QDir::homePath()) << "the chooser starts in the current folder";
    EXPECT_EQ(dialogs.folderRequests.at(1).caption, "Set 'UserModels' Path");
    EXPECT_EQ(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), chosen);
    EXPECT_EQ(NMGlobalHelper::getUserSetting(QStringLiteral("UserModels")), chosen);
    ASSERT_EQ(updated.count(), 2);
    EXPECT_EQ(updated.at(0).at(0).toString(), "Workspace");
    EXPECT_EQ(updated.at(1).at(0).toString(), "UserModels");
    EXPECT_EQ(updated.at(1).at(1).toString(), chosen);
    EXPECT_EQ(refilled, QStringList({QCoreApplication::applicationDirPath(), chosen, chosen})) << "the browser shows the change";
    EXPECT_EQ(settingsBrowser(*win), nullptr) << "the browser goes with the dialog";
}

TEST_F(NMMainWinTest, UpdatingSettingsStoresTextsAndAnnouncesEverything)
{
    auto win = makeWindow();
    QSignalSpy updated(win.get(), &ORVANEMainWin::settingsUpdated);
    win->updateSettings(QStringLiteral("Extra"), QStringLiteral("value"));
    // A number is announced like any other change but not stored, so the signal count reaches 2
    // while the settings list grows by "Extra" alone.
    win->updateSettings(QStringLiteral("Number"), 7);
    EXPECT_EQ(NMGlobalHelper::getUserSettingsList(), QStringList({"Extra", "ORVANEPath", "UserModels", "Workspace"}));
    EXPECT_EQ(NMGlobalHelper::getUserSetting(QStringLiteral("Extra")), "value");
    EXPECT_TRUE(NMGlobalHelper::getUserSetting(QStringLiteral("Number")).isEmpty()) << "only texts are stored";
    ASSERT_EQ(updated.count(), 2);
    EXPECT_EQ(updated.at(1).at(1).toInt(), 7);

    // a look-up of an unknown name changes nothing
    EXPECT_TRUE(NMGlobalHelper::getUserSetting(QStringLiteral("nope")).isEmpty());
    // Three built-in settings and "Extra" make four. A look-up with QMap's operator[] on a
    // non-const map would have inserted "nope" and made it five.
    EXPECT_EQ(settings(*win).size(), 4);

    // the model builder's auto-save reads the settings from a worker of the global pool
    const QString fromWorker =
        QtConcurrent::run([] { return NMGlobalHelper::getUserSetting(QStringLiteral("Extra")); }).result();
    // result() blocks this thread until the worker is done. The look-up therefore must not need
    // the GUI thread's event loop, or the two would wait for each other for ever.
    EXPECT_EQ(fromWorker, "value");
}

TEST_F(NMMainWinTest, AboutBoxNamesTheVersionAndTheConfiguredLibraries)
{
    auto win = makeWindow();
    NMScriptedDialogs dialogs;
    QString title;
    QString text;
    // Title and text are copied while the dialog runs, so the checks below do not depend on the
    // box still existing after the action returns.
    dialogs.onExec = [&](QDialog* dialog) {
        title = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
        {
            text = box->text();
        }
        return int(QDialog::Accepted);
    };
    action(*win, "actionORVANE")->trigger();
    EXPECT_EQ(title, "About ORVANE");
    const QStringList lines = text.split(QLatin1Char('\n'));
    // Guards the index accesses below, which need a text of enough lines.
    ASSERT_GT(lines.size(), 20);
    EXPECT_EQ(lines.at(0), "ORVANE - Spatial Modelling and Optimisation");
    // The version is spelled out here, so it changes together with the program's version. The
    // build type comes from a macro set by the build.
    EXPECT_EQ(lines.at(1), QStringLiteral("Version 0.9.66-rc21 (%1)").arg(QStringLiteral(ORVANE_TEST_BUILD_TYPE)));
    EXPECT_TRUE(lines.at(2).startsWith(QLatin1String("Commit ")));
    EXPECT_TRUE(lines.at(3).startsWith(QLatin1String("Last updated ")));
    // contact, source code and user group: three lines between two empty ones
    const int libraries = lines.indexOf(QStringLiteral("ORVANE builds on the following open source libraries "));
    ASSERT_GE(libraries, 9);
    EXPECT_TRUE(lines.at(libraries - 1).isEmpty());
    EXPECT_TRUE(lines.at(libraries - 2).startsWith(QLatin1String("User group: ")));
    EXPECT_TRUE(lines.at(libraries - 3).startsWith(QLatin1String("Source code: ")));
    EXPECT_TRUE(lines.at(libraries - 4).startsWith(QLatin1String("Contact: ")));
    EXPECT_TRUE(lines.at(libraries - 5).isEmpty());
    EXPECT_TRUE(lines.contains(QStringLiteral("lp_solve 5.5 - https://lpsolve.sourceforge.net"))) << text.toStdString();
    // the versions of the headers this test is built with
    for (const QString& start : {QStringLiteral("Qt %1 - ").arg(QLatin1String(QT_VERSION_STR)),
                                 QStringLiteral("VTK %1 - ").arg(QLatin1String(VTK_VERSION)),
                                 QStringLiteral("GDAL %1 - ").arg(QLatin1String(GDAL_RELEASE_NAME)),
                                 QStringLiteral("SQLite %1 - ").arg(QLatin1String(SQLITE_VERSION))})
    {
        // The " - " after the version keeps a longer version with the same beginning from
        // matching. A size of 1 also rules out a library listed twice.
        EXPECT_EQ(lines.filter(start).size(), 1) << start.toStdString() << "\n" << text.toStdString();
    }
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
}

// ---------------------------------------------------------------------------------------------
// table databases through the main window's registry

/** Table database files in a temporary folder, and the test's own connections to them. */
class NMTableDbFiles
{
protected:
    // Removes the connections before the temporary folder goes, since members are destroyed after
    // this body has run. Tests must have let go of their queries and handles by then, because Qt
    // warns when a connection still in use is removed.
    ~NMTableDbFiles()
    {
        for (const QString& name : mConnections)
        {
            // The false keeps database() from opening the connection again just to close it. The
            // handle is a temporary that ends with this statement, so it is gone when the name is
            // removed.
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    /** A database file \a file (absolute) with the table \a table(id, v) of three rows. */
    QString makeDb(const QString& file, const QString& table)
    {
        // filePath() returns an absolute argument unchanged and puts a relative name into the
        // temporary folder, so the returned path is absolute for both.
        const QString path = QDir(mTemp.path()).filePath(file);
        // The list of names only grows while a test runs, so its size gives an unused number: the
        // first database of a test is made through "make_0".
        QSqlDatabase db = connectTo(path, QStringLiteral("make_%1").arg(mConnections.size()));
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("create table \"%1\" (id integer primary key, v integer)").arg(table)))
            << query.lastError().text().toStdString();
        // The integer primary key numbers the rows 1 to 3. Later checks build on these values:
        // their sum is 60 and their maximum 30.
        EXPECT_TRUE(query.exec(QStringLiteral("insert into \"%1\" (v) values (10), (20), (30)").arg(table)));
        // Releases the statement before the connection closes; the query object itself lives on
        // until the function returns.
        query.finish();
        db.close();
        return path;
    }

    // The name is noted for the destructor. Reusing a name within a test would make Qt replace the
    // earlier connection, so each call needs one of its own.
    QSqlDatabase connectTo(const QString& path, const QString& name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
        mConnections << name;
        return db;
    }

    // Reads the open mode from the connection's options rather than trying a write, and does not
    // open a closed connection.
    static bool readOnly(const QString& conName)
    {
        return QSqlDatabase::database(conName, false).connectOptions().contains(QLatin1String("READONLY"));
    }

    QTemporaryDir mTemp;
    QStringList mConnections;
};

// Combines a window on an empty store with temporary databases. The window is built after the
// store is cleared and goes first in TearDown(), so whatever it leaves in the store is wiped too.
// The test's own connections are removed last, by the destructor of the file helper.
class NMMainWinDbTest : public NMMainWinTest, protected NMTableDbFiles
{
protected:
    void SetUp() override
    {
        NMMainWinTest::SetUp();
        ASSERT_TRUE(mTemp.isValid());
        mWin = makeWindow();
    }
    void TearDown() override
    {
        mWin.reset();
        NMMainWinTest::TearDown();
    }

    // SQLite lists "main" first and attached databases after it in the order they were attached,
    // so tests can compare the whole list.
    static QStringList attached(QSqlDatabase db)
    {
        QStringList schemas;
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("select name from pragma_database_list")));
        while (query.next())
        {
            schemas << query.value(0).toString();
        }
        return schemas;
    }

    std::unique_ptr<ORVANEMainWin> mWin;
};

TEST_F(NMMainWinDbTest, IdentifiesTheFilesOfTheNamedTables)
{
    const QString mainFile = makeDb(QStringLiteral("main.ovd"), QStringLiteral("tm"));
    const QString one = makeDb(QStringLiteral("one.ovd"), QStringLiteral("t1"));
    const QString two = makeDb(QStringLiteral("two.ovd"), QStringLiteral("t2"));
    const QString three = makeDb(QStringLiteral("three.ovd"), QStringLiteral("t3"));
    tableDbNames(*mWin).insert(two, QStringLiteral("t2"));
    tableDbNames(*mWin).insert(one, QStringLiteral("t1"));
    tableDbNames(*mWin).insert(mainFile, QStringLiteral("tm"));
    tableDbNames(*mWin).insert(three, QStringLiteral("t3"));
    QSqlDatabase db = connectTo(mainFile, QStringLiteral("target"));
    // Attached beforehand, so that t3 is already reachable and its file need not be named by the
    // look-up.
    ASSERT_TRUE(NMGlobalHelper::attachDatabase(db, three, QStringLiteral("three")));

    // Each row holds a statement and the files expected for it, in order of first mention and
    // without repeats. Names may be quoted or carry a schema prefix. A table of the database
    // itself (tm) or of an attached one (t3) adds no file. Words are taken between spaces: "t1,"
    // with its comma is not recognised while t2 is, and a line break does not separate a name.
    const struct
    {
        const char* sql;
        QStringList files;
    } cases[] = {
        {"select * from \"t1\" join t2", {one, two}},
        {"select * from t2 join 't1' join t2", {two, one}},
        {"select * from tm join t3", {}},
        {"select * from t1, t2", {two}},
        {"select x.v from main.t1 as x", {one}},
        {"select * from\nt1", {}},
        {"", {}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(NMGlobalHelper::identifyExternalDbs(db, QString::fromLatin1(c.sql)), c.files) << c.sql;
    }
    db.close();
    // A closed connection gives an empty list, although t1 is registered and was found while it
    // was open.
    EXPECT_TRUE(NMGlobalHelper::identifyExternalDbs(db, QStringLiteral("select * from t1")).isEmpty());
}

TEST_F(NMMainWinDbTest, AttachBindsTheFileName)
{
    const QString mainFile = makeDb(QStringLiteral("main.ovd"), QStringLiteral("keep"));
    // The name holds a quote, a semicolon and a comment mark. Pasted into the statement's text,
    // the quote would end the file name and the rest would run as SQL; as a bound value it is just
    // a name.
    const QString quoted = makeDb(QStringLiteral("it's'; DROP TABLE keep; --.ovd"), QStringLiteral("q"));
    QSqlDatabase db = connectTo(mainFile, QStringLiteral("target"));

    ASSERT_TRUE(NMGlobalHelper::attachDatabase(db, quoted, QStringLiteral("its")));
    EXPECT_EQ(attached(db), QStringList({"main", "its"}));
    QSqlQuery query(db);
    ASSERT_TRUE(query.exec(QStringLiteral("select sum(v) from its.q")));
    ASSERT_TRUE(query.next());
    // The rows 10, 20 and 30 add up to 60, so the attached schema really is the oddly named file
    // and not a new, empty one.
    EXPECT_EQ(query.value(0).toInt(), 60);
    ASSERT_TRUE(query.exec(QStringLiteral("select count(*) from keep")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 3) << "nothing else ran";
    // SQLite refuses to detach a database that a statement is still reading, so the query is
    // finished first.
    query.finish();

    EXPECT_TRUE(NMGlobalHelper::detachDatabase(db, QStringLiteral("its")));
    EXPECT_EQ(attached(db), QStringList({"main"}));

    // a missing file runs nothing; the session database is exempt from the check
    const QString missing = QDir(mTemp.path()).filePath(QStringLiteral("missing.ovd"));
    EXPECT_FALSE(NMGlobalHelper::attachDatabase(db, missing, QStringLiteral("missing")));
    // Attaching a file that does not exist would normally let SQLite create it, hence the check
    // for existence before anything runs.
    EXPECT_FALSE(QFile::exists(missing));
    sessionDbFileName(*mWin) = QDir(mTemp.path()).filePath(QStringLiteral("session"));
    // The session database may be named before its file exists, so it has to be attachable without
    // one.
    EXPECT_TRUE(NMGlobalHelper::attachDatabase(db, sessionDbFileName(*mWin), QStringLiteral("session")));
    EXPECT_EQ(attached(db), QStringList({"main", "session"}));

    // failures are reported in the notifications
    EXPECT_FALSE(NMGlobalHelper::detachDatabase(db, QStringLiteral("nosuch")));
    EXPECT_TRUE(NMGlobalHelper::getLogWidget()->toPlainText().contains(QLatin1String("DETACH DATABASE ERROR: ")));
    db.close();
    EXPECT_FALSE(NMGlobalHelper::detachDatabase(db, QStringLiteral("session")));
    // On a closed connection no statement can run; the failure is reported with the schema name
    // and the path of the main database.
    EXPECT_TRUE(NMGlobalHelper::getLogWidget()->toPlainText().contains(
        QStringLiteral("Failed detaching database 'session' from '%1': Target database is not open!").arg(mainFile)));
}

TEST_F(NMMainWinDbTest, SeveralFilesAttachUnderTheirBaseNames)
{
    const QString mainFile = makeDb(QStringLiteral("main.ovd"), QStringLiteral("m"));
    // The schema name is the part before the first dot: "one.v2.ovd" attaches as "one".
    const QString one = makeDb(QStringLiteral("one.v2.ovd"), QStringLiteral("t1"));
    const QString two = makeDb(QStringLiteral("two.ovd"), QStringLiteral("t2"));
    QSqlDatabase db = connectTo(mainFile, QStringLiteral("target"));
    const QString missing = QDir(mTemp.path()).filePath(QStringLiteral("missing.ovd"));
    EXPECT_TRUE(NMGlobalHelper::attachMultipleDbs(db, {one, missing, two})) << "a failure does not stop the rest";
    EXPECT_EQ(attached(db), QStringList({"main", "one", "two"}));
    // Detaching judges more strictly than attaching. Attaching succeeded with one of three files
    // absent, whereas here the one schema that was not attached makes the result false, even
    // though "one" and "two" are detached.
    EXPECT_FALSE(NMGlobalHelper::detachMultipleDbs(db, {one, missing, two}));
    EXPECT_EQ(attached(db), QStringList({"main"}));
    EXPECT_FALSE(NMGlobalHelper::attachMultipleDbs(db, {missing}));
}

TEST_F(NMMainWinDbTest, ProxyUpdatesAttachTheDatabasesOfOtherTables)
{
    const QString mainFile = makeDb(QStringLiteral("zones.ovd"), QStringLiteral("t"));
    const QString other = makeDb(QStringLiteral("other.ovd"), QStringLiteral("o"));
    tableDbNames(*mWin).insert(other, QStringLiteral("o"));
    // a read-only table connection, as the desktop program opens it
    QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(nullptr), QStringLiteral("model"));
    // This connection is not made by connectTo(), so its name is noted by hand for removal.
    mConnections << QStringLiteral("model");
    // Options take effect when the connection opens, so they are set before open().
    db.setConnectOptions(nmsqltest::kReadOnly);
    db.setDatabaseName(mainFile);
    ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
    NMSqlTableModel model(nullptr, db);
    model.setDatabaseName(mainFile);
    model.setTable(db.driver()->escapeIdentifier(QStringLiteral("t"), QSqlDriver::TableName));
    ASSERT_TRUE(model.select());
    NMSelSortSqlTableProxyModel proxy;
    proxy.setSourceModel(&model);

    QString error;
    // The new value comes from table o in another file, which the proxy has to find through the
    // window's registry and attach. It is 30 + 1 = 31 for each of the three rows, and the result
    // is the number of rows changed.
    EXPECT_EQ(proxy.updateData(1, QStringLiteral("v"), QStringLiteral("(select max(v) + 1 from o where 1)"), error), 3)
        << error.toStdString();
    // A second connection sees only what has been committed to the file, so the sum of 3 * 31 = 93
    // proves that the update was written.
    QSqlDatabase look = connectTo(mainFile, QStringLiteral("look"));
    QSqlQuery query(look);
    ASSERT_TRUE(query.exec(QStringLiteral("select sum(v) from t")));
    ASSERT_TRUE(query.next());
    EXPECT_EQ(query.value(0).toInt(), 93);
    query.finish();

    // the proxy reports to the notifications
    ASSERT_TRUE(proxy.selectRows(QStringLiteral("nosuchcolumn > 1"), false));
    // A faulty condition does not make selectRows() return false; it shows in an empty selection
    // and in the log line checked next.
    EXPECT_TRUE(proxy.getSourceSelection().isEmpty());
    EXPECT_TRUE(NMGlobalHelper::getLogWidget()->toPlainText().contains(
        QLatin1String("NMSelSortSqlTableProxyModel::updateSelection() : no such column: nosuchcolumn")))
        << NMGlobalHelper::getLogWidget()->toPlainText().toStdString();
}

// ---------------------------------------------------------------------------------------------
// the map view's layers and the chart window

// ---------------------------------------------------------------------------------------------
// the session database and the table connections

class NMMainWinSessionTest : public NMMainWinDbTest
{
protected:
    // Table objects go first because their models use the connections, then the registered
    // connections, then the window in the base class. The window may be null if SetUp() stopped
    // early.
    void TearDown() override
    {
        if (mWin)
        {
            mWin->removeAllObjects();
            // A copy, because removing a connection also takes its entry out of the window's map,
            // which would invalidate the iterators.
            const QMultiMap<QString, QString> names = connectionNames(*mWin);
            for (auto it = names.cbegin(); it != names.cend(); ++it)
            {
                mWin->removeDbConnection(it.key(), it.value());
            }
        }
        NMMainWinDbTest::TearDown();
    }

    /** Starts the session database in the folder \a workspace. */
    void startSession(const QString& workspace)
    {
        // The session file is placed in the current workspace, so the setting has to be changed
        // before the session is started.
        mWin->updateSettings(QStringLiteral("Workspace"), workspace);
        mWin->createNewSessionDb();
    }

    static QString logText() { return NMGlobalHelper::getLogWidget()->toPlainText(); }
    QListWidget* tableList() { return find<QListWidget>(*mWin, "tableListWidget"); }
};

TEST_F(NMMainWinSessionTest, FirstShowNamesTheSessionDatabaseInTheWorkspace)
{
    // The session database is named by a file: URI, where "?" starts the query, "#" the fragment
    // and "%" an escape. Left as they are, they would cut the path short or change it.
    const QString workspace = QDir(mTemp.path()).filePath(QStringLiteral("a?b#c%d"));
    ASSERT_TRUE(QDir().mkpath(workspace));
    mWin->updateSettings(QStringLiteral("Workspace"), workspace);
    showWindow(*mWin);

    const QString session = mWin->getSessionDbFileName();
    // The time in the name uses hyphens instead of colons. The optional number at the end keeps
    // two sessions of the same second apart.
    const QRegularExpression stamp(QStringLiteral("orvane_session_\\d{4}-\\d\\d-\\d\\dT\\d\\d-\\d\\d-\\d\\d(_\\d+)?$"));
    EXPECT_TRUE(session.contains(stamp)) << session.toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Session database created: file:"))) << logText().toStdString();

    // the folder's ?, # and % stay part of the path: the database lands inside it
    const QString con = mWin->getDbConnection(session, true, QString());
    ASSERT_FALSE(con.isEmpty());
    QSqlQuery query(QSqlDatabase::database(con, false));
    // Creates a table so that something is really written and the database file must exist on
    // disk.
    ASSERT_TRUE(query.exec(QStringLiteral("create table t (v integer)")));
    query.finish();
    // Finds the file inside the workspace itself. Had the path been cut at the question mark, the
    // file would lie under a shorter name outside this folder.
    EXPECT_EQ(QDir(workspace).entryList(QDir::Files).filter(QStringLiteral("orvane_session_")).size(), 1);

    // a second start within the same second gets a name of its own
    const QString first = session;
    mWin->createNewSessionDb();
    EXPECT_NE(mWin->getSessionDbFileName(), first);
}

// ---------------------------------------------------------------------------------------------
// the table connections, without a window

class NMTableConnectionsTest : public ::testing::Test, protected NMTableDbFiles
{
protected:
    void SetUp() override { ASSERT_TRUE(mTemp.isValid()); }
    // Works on a copy, since each removal also changes the registry. It runs before the base
    // destructor, so the files still exist while their connections are removed.
    void TearDown() override
    {
        const QMultiMap<QString, QString> names = mConnectionNames;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
        {
            mConnectionsUnit.removeDbConnection(it.key(), it.value());
        }
    }

    // These members are handed to the unit below, which reports back through them: tests read the
    // session's file name and the registered connections here. They are declared first so that
    // they exist before the unit and outlive it.
    QString mSessionDbFileName;
    QString mSessionDbConName;
    QMultiMap<QString, QString> mConnectionNames;
    QStringList mLog;
    // The logger argument collects the message texts in a list, which lets the tests run without a
    // log widget. The event type is ignored.
    NMTableConnections mConnectionsUnit{mSessionDbFileName, mSessionDbConName, mConnectionNames,
                                        [this](NMLogger::LogEventType, const QString& msg) { mLog << msg; }};
};

TEST_F(NMTableConnectionsTest, MissingWorkspaceLeavesNoSessionDatabase)
{
    mConnectionsUnit.createSessionDb(QDir(mTemp.path()).filePath(QStringLiteral("missing")));
    EXPECT_TRUE(mLog.join(QLatin1Char('\n')).contains(QStringLiteral("Failed creating new session database!")));
    EXPECT_TRUE(mSessionDbFileName.isEmpty());
    // With no session file the name is empty, and an empty name yields no connection, even when a
    // writable one is asked for.
    EXPECT_TRUE(mConnectionsUnit.getDbConnection(mSessionDbFileName, true, QString()).isEmpty());
}

TEST_F(NMTableConnectionsTest, ConnectionsAreNamedAfterTheFileAndTheSuffix)
{
    const QString file = makeDb(QStringLiteral("t.ovd"), QStringLiteral("tab"));
    const QString first = mConnectionsUnit.getDbConnection(file, false, QString());
    const QString second = mConnectionsUnit.getDbConnection(file, false, QString());
    EXPECT_EQ(first, QStringLiteral("t"));
    // Without a suffix a further request opens a connection of its own, and a counter keeps the
    // names apart.
    EXPECT_EQ(second, QStringLiteral("t_1"));

    // one suffix twice: one connection, reopened in the mode asked for
    const QString own = mConnectionsUnit.getDbConnection(file, false, QStringLiteral("Xy3z"));
    EXPECT_EQ(own, QStringLiteral("t_Xy3z"));
    EXPECT_TRUE(readOnly(own));
    EXPECT_EQ(mConnectionsUnit.getDbConnection(file, true, QStringLiteral("Xy3z")), own);
    // The second request returned the same name but asked for write access, so the existing
    // connection was switched instead of a new one being made.
    EXPECT_FALSE(readOnly(own));

    EXPECT_TRUE(mConnectionsUnit.getDbConnection(QDir(mTemp.path()).filePath(QStringLiteral("none.ovd")), false, QString())
                    .isEmpty());

    // another file's name is no reason to remove a connection
    EXPECT_FALSE(mConnectionsUnit.removeDbConnection(QStringLiteral("/other.ovd"), own));
    // File and connection name have to match an entry together; after that both Qt's list and the
    // registry have forgotten the connection.
    EXPECT_TRUE(mConnectionsUnit.removeDbConnection(file, own));
    EXPECT_FALSE(QSqlDatabase::contains(own));
    EXPECT_FALSE(mConnectionNames.contains(file, own));
}

TEST_F(NMTableConnectionsTest, ReadOnlyFilesGetNoWritableConnection)
{
    const QString file = makeDb(QStringLiteral("fixed.ovd"), QStringLiteral("tab"));
    // the unprivileged user keeps root's group
    ASSERT_TRUE(QFile::setPermissions(mTemp.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                                        | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                                        | QFile::ExeOther));
    // Permissions are set while the process still owns the files with full rights. The folder
    // stays readable and searchable for others, because a temporary folder is private to its owner
    // and the database could not be reached otherwise.
    ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    // Root can open a file for writing whatever its permission bits say, so the process takes on
    // an ordinary user's rights before it asks for connections.
    NMUnprivileged asUser;
    EXPECT_TRUE(mConnectionsUnit.getDbConnection(file, true, QString()).isEmpty());
    EXPECT_FALSE(mConnectionsUnit.getDbConnection(file, false, QString()).isEmpty()) << mLog.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NMTableConnectionsTest, SessionConnectionKeepsItsNameAcrossModes)
{
    mConnectionsUnit.createSessionDb(mTemp.path());
    // Keeps the name as it was at the start, so all requests below are for the same session file.
    const QString session = mSessionDbFileName;
    // the first writable connection makes the file
    const QString con = mConnectionsUnit.getDbConnection(session, true, QString());
    ASSERT_FALSE(con.isEmpty());
    EXPECT_TRUE(con.startsWith(QStringLiteral("ORVANE_SESSION_")));
    // Unlike an ordinary file, whose second request without a suffix gives a numbered connection,
    // the session database keeps one connection that changes its mode. The count at the end
    // confirms it.
    EXPECT_EQ(mConnectionsUnit.getDbConnection(session, false, QString()), con);
    EXPECT_TRUE(readOnly(con));
    EXPECT_EQ(mConnectionsUnit.getDbConnection(session, true, QString()), con);
    EXPECT_FALSE(readOnly(con));
    EXPECT_EQ(mConnectionNames.count(session), 1);
}

TEST_F(NMTableConnectionsTest, SwitchesReopenTheRegisteredConnectionsInPlace)
{
    const QString file = makeDb(QStringLiteral("sw.ovd"), QStringLiteral("tab"));
    const QString con = mConnectionsUnit.getDbConnection(file, false, QString());
    ASSERT_FALSE(con.isEmpty());
    // The model keeps a handle taken before the switches. It stays usable only if connections are
    // reopened under the same name rather than removed and added again.
    NMSqlTableModel model(nullptr, QSqlDatabase::database(con, false));
    model.setTable(QStringLiteral("tab"));
    ASSERT_TRUE(model.select());
    const int registered = mConnectionNames.size();

    for (int n = 0; n < 20; ++n)
    {
        // Starts with read/write at n = 0 and ends with read-only at n = 19, hence the read-only
        // check after the loop. Twenty rounds would also show a registry that grows with each
        // switch.
        mConnectionsUnit.switchTables(n % 2 == 0);
    }
    EXPECT_EQ(mConnectionNames.size(), registered);
    EXPECT_TRUE(readOnly(con));

    // the model sees the new mode: it can write only while the tables are read/write
    mConnectionsUnit.switchTables(true);
    QSqlQuery write(model.database());
    EXPECT_TRUE(write.exec(QStringLiteral("update tab set v = 11 where id = 1"))) << write.lastError().text().toStdString();
    mConnectionsUnit.switchTables(false);
    // The same query object fails now, so the write access went with the connection beneath it and
    // not with the query.
    EXPECT_FALSE(write.exec(QStringLiteral("update tab set v = 12 where id = 1")));
    ASSERT_TRUE(model.select());
    EXPECT_EQ(model.rowCount(), 3);
}

// ---------------------------------------------------------------------------------------------
// table objects

TEST_F(NMMainWinSessionTest, ImportedCsvBecomesAListedTableObject)
{
    const QString csv = QDir(mTemp.path()).filePath(QStringLiteral("data.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id,name,value\n1,a,1.5\n2,b,2.5\n3,c,3.5\n");
    }
    // Remembers the file's bytes, to show at the end that neither the import nor the deletion has
    // touched it.
    const QByteArray before = [&] {
        QFile file(csv);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();

    // The import puts a database "data.ovd" beside the CSV file and names the table after the
    // file. The view, the list entry and the registry key all carry that name.
    NMSqlTableView* view = mWin->importTable(csv, ORVANEMainWin::NM_TABVIEW_STANDALONE, true);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QFileInfo::exists(QDir(mTemp.path()).filePath(QStringLiteral("data.ovd"))));
    EXPECT_TRUE(mWin->getTableList().contains(QStringLiteral("data")));
    EXPECT_EQ(view->windowTitle(), QStringLiteral("data"));
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->getModel()->rowCount(), 3);
    ASSERT_EQ(tableList()->count(), 1);
    QListWidgetItem* item = tableList()->item(0);
    EXPECT_EQ(item->text(), QStringLiteral("data"));

    // the same file again shows the window it has; one name, one entry
    EXPECT_EQ(mWin->importTable(csv, ORVANEMainWin::NM_TABVIEW_STANDALONE, true), view);
    EXPECT_EQ(tableList()->count(), 1);

    // the icon hides and shows the window
    const auto shows = [&](const char* icon) {
        // QIcon has no comparison, so both icons are drawn at 16 pixels and compared as images.
        return item->icon().pixmap(16).toImage() == QIcon(QString::fromLatin1(icon)).pixmap(16).toImage();
    };
    EXPECT_TRUE(shows(":table_object.png"));
    // Called directly with the list entry, and each call turns the window's visibility round; the
    // mouse path to it has a test of its own.
    mWin->tableObjectVisibility(item);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(shows(":table_object_invisible.png"));
    mWin->tableObjectVisibility(item);
    EXPECT_TRUE(view->isVisible());
    EXPECT_TRUE(shows(":table_object.png"));
    // closing by the frame marks the entry hidden
    view->close();
    EXPECT_TRUE(shows(":table_object_invisible.png"));

    // deleting an imported table leaves its files alone
    mWin->deleteTableObject(QStringLiteral("data"));
    // Deleting the object ends the view and its registration. The CSV file and the table in the
    // .ovd file stay, which the checks below confirm by reading both again.
    EXPECT_FALSE(mWin->getTableList().contains(QStringLiteral("data")));
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    QSqlDatabase db = connectTo(QDir(mTemp.path()).filePath(QStringLiteral("data.ovd")), QStringLiteral("check_ovd"));
    EXPECT_TRUE(db.tables().contains(QStringLiteral("data")));
}

TEST_F(NMMainWinSessionTest, OnlyAStandAloneRequestIsAnsweredWithTheListedWindow)
{
    const QString csv = QDir(mTemp.path()).filePath(QStringLiteral("costs.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id,cost\n1,10\n2,20\n");
    }
    const QString imported = QStringLiteral("Import Table Data: Table has already been imported!");
    // A QPointer turns null when its window is deleted, which is how the test later sees that the
    // embedded table has replaced this one.
    QPointer<NMSqlTableView> listed = mWin->importTable(csv, ORVANEMainWin::NM_TABVIEW_STANDALONE, true);
    ASSERT_NE(listed, nullptr);
    EXPECT_FALSE(logText().contains(imported));
    // Closing only hides the window: the object stays listed, and the next request returns this
    // same pointer.
    listed->close();

    // asked for again stand-alone: the listed window, shown again, and the information line
    EXPECT_EQ(mWin->importTable(csv, ORVANEMainWin::NM_TABVIEW_STANDALONE, true), listed.data());
    EXPECT_TRUE(listed->isVisible());
    EXPECT_EQ(logText().count(imported), 1);
    EXPECT_EQ(tableList()->count(), 1);

    // the canvas embeds a window of its own, which replaces the listed object of that name
    NMSqlTableView* embedded = mWin->importTable(csv, ORVANEMainWin::NM_TABVIEW_SCENE, true);
    ASSERT_NE(embedded, nullptr);
    EXPECT_NE(embedded, listed.data());
    EXPECT_EQ(embedded->getViewMode(), NMSqlTableView::NMTABVIEW_PARATABLE);
    EXPECT_EQ(embedded->getModel()->rowCount(), 2);
    // The count is still 1, so the request for the canvas was not answered with the note that the
    // table is already there.
    EXPECT_EQ(logText().count(imported), 1);
    EXPECT_EQ(mWin->getTableList().value(QStringLiteral("costs")).second.data(), embedded);
    // The stand-alone window is deleted, not merely taken off the list. The list is empty
    // afterwards because tables on the canvas get no entry in it.
    EXPECT_TRUE(listed.isNull());
    EXPECT_EQ(tableList()->count(), 0);
}

TEST_F(NMMainWinSessionTest, DbaseFileWrittenByOgr2ogrImports)
{
    const QString csv = QDir(mTemp.path()).filePath(QStringLiteral("src.csv"));
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id,name\n1,north\n2,south\n");
    }
    const QString dbf = QDir(mTemp.path()).filePath(QStringLiteral("zones.dbf"));
    // Needs ogr2ogr on the search path. A program that cannot be started or that crashes gives a
    // negative result, so that case stops the test here too.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ogr2ogr"), {"-f", "ESRI Shapefile", dbf, csv}), 0);

    NMSqlTableView* view = mWin->importTable(dbf, ORVANEMainWin::NM_TABVIEW_STANDALONE, true);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->windowTitle(), QStringLiteral("zones"));
    EXPECT_EQ(view->getModel()->rowCount(), 2);
    // The registry holds the converted .ovd file, not the .dbf file that was asked for.
    EXPECT_TRUE(mWin->getTableDbNamesList().contains(QDir(mTemp.path()).filePath(QStringLiteral("zones.ovd")),
                                                     QStringLiteral("zones")));
}

TEST_F(NMMainWinSessionTest, ClickOnTheIconTogglesTheWindow)
{
    const QString file = makeDb(QStringLiteral("click.ovd"), QStringLiteral("tab"));
    showWindow(*mWin);
    // A database file can hold several tables, so the last argument names the one to show.
    NMSqlTableView* view = mWin->importTable(file, ORVANEMainWin::NM_TABVIEW_STANDALONE, true, QStringLiteral("tab"));
    ASSERT_NE(view, nullptr);
    QListWidget* list = tableList();
    list->scrollToItem(list->item(0));
    // The rectangle is in coordinates of the list's viewport, which is also the widget that has to
    // receive the clicks. The main window is shown beforehand so that the list has been laid out.
    const QRect rect = list->visualItemRect(list->item(0));
    ASSERT_TRUE(rect.isValid());

    // a click on the text leaves the window alone, one on the icon hides it and the next shows it
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(rect.right() - 2, rect.center().y()));
    EXPECT_TRUE(view->isVisible());
    const QPoint icon(rect.left() + 4, rect.center().y());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, icon);
    // Four pixels from the left edge of the entry lies on the icon, while the first click, near
    // the right edge, was outside it.
    EXPECT_FALSE(view->isVisible());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, icon);
    EXPECT_TRUE(view->isVisible());
}

TEST_F(NMMainWinSessionTest, FilesThatCannotBeTablesAreRefused)
{
    const QString bare = QDir(mTemp.path()).filePath(QStringLiteral("noextension"));
    // Creates an empty file and closes it with the end of the statement. The file exists, so what
    // is refused is the lack of an extension, as the log line says.
    QFile(bare).open(QIODevice::WriteOnly);
    EXPECT_EQ(mWin->importTable(bare, ORVANEMainWin::NM_TABVIEW_STANDALONE, true), nullptr);
    EXPECT_TRUE(logText().contains(QStringLiteral("has no file name extension")));
    EXPECT_EQ(mWin->importTable(QString(), ORVANEMainWin::NM_TABVIEW_STANDALONE, true), nullptr);
    EXPECT_TRUE(mWin->getTableList().isEmpty());
}

TEST_F(NMMainWinSessionTest, SceneTableOfATakenNameIsRefused)
{
    const QString file = makeDb(QStringLiteral("para.ovd"), QStringLiteral("params"));
    NMSqlTableView* view = mWin->importTable(file, ORVANEMainWin::NM_TABVIEW_SCENE, true, QStringLiteral("params"));
    ASSERT_NE(view, nullptr);
    // A table for the canvas is registered but neither shown as a window nor entered in the list.
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(tableList()->count(), 0);
    // A second table of that name for the canvas is refused with null, whereas a stand-alone table
    // of the same name would be replaced.
    EXPECT_EQ(mWin->importTable(file, ORVANEMainWin::NM_TABVIEW_SCENE, true, QStringLiteral("params")), nullptr);
    EXPECT_TRUE(logText().contains(QStringLiteral("The model already contains a ParameterTable 'params'!")));
}

TEST_F(NMMainWinSessionTest, SessionResultsAreDroppedWithTheirObject)
{
    startSession(mTemp.path());
    const QString session = mWin->getSessionDbFileName();
    const QString con = mWin->getDbConnection(session, true, QString());
    ASSERT_FALSE(con.isEmpty());
    {
        QSqlQuery query(QSqlDatabase::database(con, false));
        // The space in the table's name checks that names are quoted when the table is viewed and
        // when it is dropped. The block ends the query so that no statement still holds the table
        // by then.
        ASSERT_TRUE(query.exec(QStringLiteral("create table \"res ult\" (v integer)")));
        ASSERT_TRUE(query.exec(QStringLiteral("insert into \"res ult\" values (1), (2)")));
    }

    EXPECT_EQ(mWin->createTableView(session, QStringLiteral("missing"), QStringLiteral("m")), nullptr);
    EXPECT_TRUE(logText().contains(QStringLiteral("Table 'missing' is not part of '")));

    NMSqlTableView* view = mWin->createTableView(session, QStringLiteral("res ult"), QStringLiteral("res ult"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getModel()->rowCount(), 2);
    EXPECT_EQ(tableList()->count(), 1);

    // A table in the session database is a temporary result, so deleting its object also drops the
    // table. Imported tables keep theirs.
    mWin->deleteTableObject(QStringLiteral("res ult"));
    EXPECT_FALSE(mWin->getTableList().contains(QStringLiteral("res ult")));
    EXPECT_FALSE(QSqlDatabase::database(con, false).tables().contains(QStringLiteral("res ult")));
}

TEST_F(NMMainWinSessionTest, TableClassObjectsGetNamesOfTheirOwn)
{
    const QString file = makeDb(QStringLiteral("mem.ovd"), QStringLiteral("t"));
    // Each call opens a table object of its own on the same file and table, so the two views below
    // show the same data and still need different names.
    auto table = [&] {
        otb::SQLiteTable::Pointer tab = otb::SQLiteTable::New();
        EXPECT_TRUE(tab->SetDbFileName(file.toStdString()));
        EXPECT_TRUE(tab->openConnection());
        EXPECT_TRUE(tab->SetTableName("t"));
        return tab;
    };
    NMSqlTableView* first = mWin->createTableView(table());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->windowTitle(), QStringLiteral("mem_t"));
    NMSqlTableView* second = mWin->createTableView(table());
    ASSERT_NE(second, nullptr);
    // The name is the file's base name joined to the table's, here "mem" and "t"; as that one is
    // taken, the second view gets "_2".
    EXPECT_EQ(second->windowTitle(), QStringLiteral("mem_t_2"));
    EXPECT_TRUE(mWin->getTableList().contains(QStringLiteral("mem_t")));
    EXPECT_EQ(second->getModel()->rowCount(), 3);
}

TEST_F(NMMainWinTest, LayerRenderersStackBelowTheScaleBar)
{
    auto win = makeWindow();
    auto* layers = find<ModelComponentList>(*win, "modelCompList");
    ASSERT_NE(layers, nullptr);
    vtkRenderWindow* renWin = win->getRenderWindow();
    auto* first = new NMTestPolyLayer(renWin, win.get());
    first->setObjectName(QStringLiteral("first"));
    auto* second = new NMTestPolyLayer(renWin, win.get());
    second->setObjectName(QStringLiteral("second"));
    layers->addLayer(first);
    layers->addLayer(second);
    // A null layer is ignored: the numbers below count two layers.
    layers->addLayer(nullptr);

    EXPECT_EQ(win->getBkgRenderer()->GetLayer(), 0);
    EXPECT_EQ(first->getRenderer()->GetLayer(), 1);
    EXPECT_EQ(second->getRenderer()->GetLayer(), 2);
    EXPECT_EQ(win->getScaleRenderer()->GetLayer(), 3);
    // VTK draws layers from 0 upwards, so the background is at the bottom and the scale bar on
    // top. With two map layers the numbers run 0, 1, 2, 3, and the window's layer count has to be
    // 4, since it must exceed the highest number in use.
    EXPECT_EQ(renWin->GetNumberOfLayers(), 4);
    // All layers share the background's camera, so they pan and zoom together.
    EXPECT_EQ(first->getRenderer()->GetActiveCamera(), win->getBkgRenderer()->GetActiveCamera());
    EXPECT_TRUE(renWin->HasRenderer(second->getRenderer()));

    emit win->signalIsIn3DMode(true);
    EXPECT_TRUE(first->isIn3DMode());

    // Keeps the renderer alive after its layer is removed. A bare pointer could dangle in the last
    // check of this block.
    vtkSmartPointer<vtkRenderer> firstRenderer = first->getRenderer();
    EXPECT_TRUE(layers->removeLayer(QStringLiteral("first")));
    EXPECT_FALSE(layers->removeLayer(QStringLiteral("first")));
    // The remaining layers close the gap: the second moves from 2 to 1 and the scale bar from 3 to
    // 2.
    EXPECT_EQ(second->getRenderer()->GetLayer(), 1);
    EXPECT_EQ(win->getScaleRenderer()->GetLayer(), 2);
    EXPECT_FALSE(renWin->HasRenderer(firstRenderer));

    // the map keeps drawing with the layers in it
    showWindow(*win);
    renWin->Render();
    win->removeAllObjects();
    EXPECT_EQ(layers->getLayerCount(), 0);
    // With no layers left the scale bar sits directly above the background again.
    EXPECT_EQ(win->getScaleRenderer()->GetLayer(), 1);
}

TEST(NMMapRenderersTest, TheScaleBarSitsAboveTheBackgroundOnItsCamera)
{
    const vtkSmartPointer<vtkRenderer> background = nmmaprenderers::makeBackgroundRenderer();
    EXPECT_EQ(background->GetLayer(), 0);
    EXPECT_TRUE(background->GetActiveCamera()->GetParallelProjection());
    const vtkSmartPointer<vtkRenderer> scaleRenderer = nmmaprenderers::makeScaleRenderer(background, 96);
    EXPECT_EQ(scaleRenderer->GetLayer(), 1);
    EXPECT_EQ(scaleRenderer->GetActiveCamera(), background->GetActiveCamera());
    ASSERT_EQ(scaleRenderer->GetViewProps()->GetNumberOfItems(), 1);
    auto* scale = NMVtkMapScale::SafeDownCast(scaleRenderer->GetViewProps()->GetLastProp());
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->mDPI, 96);
    EXPECT_FALSE(scale->GetLegendVisibility());
    // A new render window has two layers, enough for the background and the scale bar before any
    // map layer is added.
    EXPECT_EQ(nmmaprenderers::makeRenderWindow()->GetNumberOfLayers(), 2);
}

TEST(NMMapRenderersTest, TheMapImagesEndingPicksItsWriter)
{
    // One file name and the class of the writer expected for it; null means that no writer is
    // given. "png" alone is refused because that ending needs its dot, and in "map.png.txt" just
    // the last ending counts.
    struct Case
    {
        const char* file;
        const char* writer;
    };
    // the ending is read in lower case, and "jpeg" needs no dot
    const Case cases[] = {{"map.png", "vtkPNGWriter"},   {"map.PNG", "vtkPNGWriter"}, {"map.jpg", "vtkJPEGWriter"},
                          {"map.JPEG", "vtkJPEGWriter"}, {"mapjpeg", "vtkJPEGWriter"}, {"map.tif", nullptr},
                          {"map.png.txt", nullptr},      {"png", nullptr}};
    for (const Case& c : cases)
    {
        const vtkSmartPointer<vtkImageWriter> writer = nmmaprenderers::imageWriterFor(QLatin1String(c.file));
        if (c.writer == nullptr)
        {
            EXPECT_EQ(writer, nullptr) << c.file;
        }
        else
        {
            ASSERT_NE(writer, nullptr) << c.file;
            EXPECT_STREQ(writer->GetClassName(), c.writer) << c.file;
        }
    }
    QTemporaryDir dir;
    const QString tif = dir.filePath(QStringLiteral("map.tif"));
    // An ending without a writer makes saving fail before anything is written, so no empty file is
    // left behind.
    EXPECT_FALSE(nmmaprenderers::saveMapImage(nmmaprenderers::makeRenderWindow(), 1, tif));
    EXPECT_FALSE(QFile::exists(tif));
}

TEST(NMChartViewTest, OpensAsAWindowOfItsOwn)
{
    QWidget owner;
    auto* chart = new NMChartView(&owner);
    // The chart has a parent, which owns and deletes it, and is still a top-level window.
    EXPECT_TRUE(chart->isWindow());
    const qreal ratio = chart->devicePixelRatioF();
    // The size grows with the screen's pixel ratio: at 1.5 the window measures 900 by 750.
    EXPECT_EQ(chart->size(), QSize(int(600 * ratio), int(500 * ratio)));
    ASSERT_NE(chart->getContextView(), nullptr);
    // The chart's context view draws into the widget's own render window; with a separate one the
    // chart would not appear in the widget.
    EXPECT_EQ(chart->getContextView()->GetRenderWindow(), chart->getRenderWindow());
    chart->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chart));
    chart->getRenderWindow()->Render();
}

// ---------------------------------------------------------------------------------------------
// the program

namespace
{
/*! Whether the process \a pid has a handler of its own for \a sig (its mask of caught signals). */
bool catchesSignal(qint64 pid, int sig)
{
    // Reads Linux's process information. If the file cannot be opened, as when the process has
    // gone, the answer is false, and a caller that polls simply goes on waiting.
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
    {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n'))
    {
        if (line.startsWith("SigCgt:"))
        {
            // The seven characters of "SigCgt:" are cut off, and the rest is a hexadecimal mask in
            // which signal n has bit n - 1. For SIGTERM, number 15, a mask of 4000 shifted right
            // by 14 leaves 1, so the signal is caught. Text that is no number reads as 0 and gives
            // false.
            return ((line.mid(7).trimmed().toULongLong(nullptr, 16) >> (sig - 1)) & 1U) != 0;
        }
    }
    return false;
}
} // namespace

TEST(NMOrvaneProgram, SaysGoodByeOnceWhenTerminatedAndAborts)
{
    // the abort is wanted: no core file
    const rlimit noCore{0, 0};
    // Limits are inherited by child processes, so this has to come before the program is started.
    setrlimit(RLIMIT_CORE, &noCore);

    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program gets an empty home and settings folder of its own. Its workspace defaults to the
    // home folder, so files it makes for the session land there and go with the temporary folder.
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral(".config")));
    QProcess orvane;
    orvane.setProcessEnvironment(env);
    orvane.start(QStringLiteral(ORVANE_PROGRAM_FILE), QStringList());
    ASSERT_TRUE(orvane.waitForStarted());
    // the program's first step installs the handler; before it a signal ends the program as the
    // system does, and loading the libraries can take seconds (many more on a loaded machine or
    // under the sanitizers)
    ASSERT_TRUE(QTest::qWaitFor([&orvane] { return catchesSignal(orvane.processId(), SIGTERM); }, 60000))
        << "the program never handles SIGTERM";
    // Here a timeout is the expected result: three seconds without an exit show that the program
    // did not end by itself.
    EXPECT_FALSE(orvane.waitForFinished(3000)) << "the program runs until it is told to stop";
    ASSERT_EQ(::kill(static_cast<pid_t>(orvane.processId()), SIGTERM), 0);
    ASSERT_TRUE(orvane.waitForFinished(30000));
    // The program ends by aborting after its message, which QProcess reports as a crash, and on
    // Unix the exit code of a crash is the number of the signal.
    EXPECT_EQ(orvane.exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(orvane.exitCode(), SIGABRT);
    // Compares the whole of standard output, so the farewell must appear exactly once and nothing
    // else may be printed there. The 15 is SIGTERM, which means the abort that follows does not
    // print a second message.
    EXPECT_EQ(orvane.readAllStandardOutput().toStdString(),
              "ORVANE received SIGNAL=15 and gracefully bows out ... good bye!\n");
}
