/*
 * Drives a real NMHoverEdit window against a small model and checks what it binds, shows, stores
 * and previews. The fixture puts three components into the model, opens the window beside it and
 * gives the tests short accessors to the window's widgets. A test usually binds a component and
 * property with setProperty, selects an element in the tree, changes the editor text and then
 * reads the value back from Shapes or the text in the preview pane. Changes to the model go
 * through inModel or the controller, and the window may pick them up later, so some tests wait on
 * a condition. The write counter of Shapes and signal spies show where nothing may happen.
 */
#include <atomic>
#include <functional>
#include <memory>

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QTextBrowser>
#include <QThread>

#include <gtest/gtest.h>

#include "NMDataComponent.h"
#include "NMFindReplaceDialog.h"
#include "NMGlobalHelper.h"
#include "NMHoverEdit.h"
#include "NMHoverEditTree.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelWindowTestSupport.h"
#include "NMParamEdit.h"
#include "NMParamHighlighter.h"
#include "NMSequentialIterComponent.h"
#include "NMImageReader.h"
#include "NMTestComponents.h"
#include "ORVANEMainWin.h"

using NestedList = QList<QStringList>;
using NestedList3 = QList<QList<QStringList>>;

/*! A component with a property of each value shape; it counts the writes. */
class NMShapesComponent : public NMTestComponent
{
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(QStringList Steps READ steps WRITE setSteps)
    Q_PROPERTY(QList<QStringList> Lists READ lists WRITE setLists)
    Q_PROPERTY(QList<QList<QStringList> > Lists3 READ lists3 WRITE setLists3)
    Q_PROPERTY(QString KernelScript READ text WRITE setText)
    Q_PROPERTY(QString WhereSqlClause READ text WRITE setText)
    Q_PROPERTY(QString MapExpressions READ text WRITE setText)

public:
    explicit NMShapesComponent(const QString& name) : NMTestComponent(name) {}

    QString text() const { return mText; }
    QStringList steps() const { return mSteps; }
    NestedList lists() const { return mLists; }
    NestedList3 lists3() const { return mLists3; }
    // The comma runs the assignment first and the count second, so storing an equal value counts
    // as a write too. UnchangedValueWritesNothing relies on this: comparing values alone could not
    // tell a skipped write from a repeated one.
    void setText(const QString& v) { mText = v, ++writes; }
    void setSteps(const QStringList& v) { mSteps = v, ++writes; }
    void setLists(const NestedList& v) { mLists = v, ++writes; }
    void setLists3(const NestedList3& v) { mLists3 = v, ++writes; }

    // Incremented by the four setters and set back to 0 at the end of the filling in SetUp, so a
    // test starts with a count of its own writes.
    int writes = 0;

private:
    QString mText;
    QStringList mSteps;
    NestedList mLists;
    NestedList3 mLists3;
};

/*! A parameter window beside a main window whose model holds the component Shapes, the table
 *  image reader aggregate Reader1 and the empty data buffer Buf. */
class NMHoverEditTest : public NMModelWindowTest
{
protected:
    // The base SetUp must run first, since root() and controller are used right after it. The
    // window is created last, when the components that the tests bind by name are in the model.
    void SetUp() override
    {
        NMModelWindowTest::SetUp();
        NMModelComponent* root = this->root();
        inModel([&] {
            shapes = new NMShapesComponent(QStringLiteral("Shapes"));
            // Mark-up characters in the text let the tests notice an editor or preview that treats
            // the value as rich text: the tags would vanish from toPlainText().
            shapes->setText(QStringLiteral("<b>Note</b>"));
            shapes->setSteps({"a", "b"});
            shapes->setLists({{"p1", "p2"}, {"q1"}});
            // One step holding two lists: path {0, 0, 0} is "x", {0, 1, 0} is "y" and {0, 1, 1} is
            // "z".
            shapes->setLists3({{{"x"}, {"y", "z"}}});
            // The four setters above have counted to 4 by now; without this reset the tests that
            // expect 0 writes would fail.
            shapes->writes = 0;
            controller->addComponent(shapes, root);

            auto* reader = new NMSequentialIterComponent();
            reader->setObjectName(QStringLiteral("Reader1"));
            // The process brings properties such as FileNames and PixelType, which the tests ask
            // for under the component name Reader1.
            reader->setProcess(new NMImageReader());
            controller->addComponent(reader, root);

            auto* buffer = new NMDataComponent();
            buffer->setObjectName(QStringLiteral("Buf"));
            controller->addComponent(buffer, root);
        });

        edit = std::make_unique<NMHoverEdit>();
        edit->setLogger(&logger);
        edit->resize(600, 400);
        edit->show();
        // Visibility and splitter sizes are meaningful once the window is shown. A failed
        // assertion in SetUp makes googletest skip the test body, so no test runs on a window that
        // did not appear.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(edit.get()));
    }

    void TearDown() override
    {
        // The window goes before the base class takes the model down, so it is not left bound to a
        // component of a model that is being dismantled.
        edit.reset();
        NMModelWindowTest::TearDown();
    }

    NMHoverEditTree* tree() const { return edit->mTreeWidget; }
    NMParamEdit* editor() const { return edit->mEdit; }
    QString label() const { return edit->mLabel->text(); }
    // Selects the element at an index path from the outermost list inwards, so {0, 1} is the
    // second entry of the first step. The assertion leaves this helper alone: after a bad path the
    // calling test carries on with the old selection.
    void select(const QList<int>& path)
    {
        QTreeWidgetItem* item = tree()->itemFromIndices(path);
        ASSERT_NE(item, nullptr);
        tree()->showoffItem(item);
    }
    void apply() { edit->applyChanges(); }
    // The box is checked before the text is set, because text that arrives while the preview is
    // off is not evaluated. After the call previewText() can be read at once.
    void preview(const QString& text)
    {
        edit->btnPreview->setChecked(true);
        editor()->setPlainText(text);
    }
    QSplitter* splitter() const { return edit->mMainSplitter; }
    NMParamHighlighter* highlighter() const { return edit->mHighlighter; }
    NMParamHighlighter* previewHighlighter() const { return edit->mPreviewHighlighter; }
    QTextBrowser* pane() const { return edit->mPreview; }
    QCheckBox* box() const { return edit->btnPreview; }
    QString previewText() const { return edit->mPreview->toPlainText(); }

    // Handed to the controller in SetUp; the fixture keeps the plain pointer for reading values
    // and does not delete it.
    NMShapesComponent* shapes = nullptr;
    // Declared before the window, which holds a pointer to it: members are destroyed in reverse
    // order, so the logger outlives the window even if TearDown did not reset it.
    NMLogger logger;
    std::unique_ptr<NMHoverEdit> edit;
};

// setProperty looks for the name on the component and on its process. The requested name, the
// bound name and the name in the title can all differ, hence the separate columns.
TEST_F(NMHoverEditTest, BindsComponentOrProcessProperty)
{
    struct Case
    {
        const char* comp;
        const char* prop;
        const char* boundProp;
        const char* title;
    };
    // PixelType shows the difference: the window is bound to NMOutputComponentType, while the
    // title still says PixelType.
    const Case cases[] = {
        {"Shapes", "Lists", "Lists", "Edit Lists of Shapes"},
        {"Reader1", "FileNames", "FileNames", "Edit FileNames of Reader1"},
        {"Reader1", "PixelType", "NMOutputComponentType", "Edit PixelType of Reader1"},
        // a process property without a display name is named by nothing
        {"Reader1", "InputNumBands", "InputNumBands", "Edit  of Reader1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prop);
        edit->setProperty(QString::fromLatin1(c.comp), QString::fromLatin1(c.prop));
        EXPECT_EQ(edit->getComponentName(), QString::fromLatin1(c.comp));
        EXPECT_EQ(edit->getPropertyName(), QString::fromLatin1(c.boundProp));
        EXPECT_EQ(edit->windowTitle(), QString::fromLatin1(c.title));
    }

    // With a user ID the title puts that ID first and the component name in brackets. The property
    // is bound again afterwards, so the title is built with the new ID.
    inModel([&] { shapes->setUserID(QStringLiteral("roads")); });
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Steps"));
    EXPECT_EQ(edit->windowTitle(), QStringLiteral("Edit Steps of roads (Shapes)"));

    // a property on neither leaves the window unbound; an unknown component resets it
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Nope"));
    EXPECT_TRUE(edit->getPropertyName().isEmpty());
    EXPECT_TRUE(editor()->toPlainText().isEmpty());
    edit->setProperty(QStringLiteral("Nobody"), QStringLiteral("Steps"));
    EXPECT_TRUE(edit->getComponentName().isEmpty());
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
    EXPECT_TRUE(label().isEmpty());
}

// The order of the rows matters. Text comes first, then again after two list properties, then
// Lists3 follows, so the tree has to be hidden after being shown and shown again after being
// hidden.
TEST_F(NMHoverEditTest, ShowsLevelAndHidesTreeForSingleText)
{
    struct Case
    {
        const char* prop;
        const char* label;
        bool treeShown;
        QString editorText;
    };
    const Case cases[] = {
        {"Text", "Single parameter for all iterations", false, "<b>Note</b>"},
        {"Steps", "One parameter per iteration", true, "a"},
        {"Lists", "List of parameters per iteration", true, "p1"},
        {"Text", "Single parameter for all iterations", false, "<b>Note</b>"},
        {"Lists3", "List of list of pameters per iteration", true, "x"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prop);
        edit->setProperty(QStringLiteral("Shapes"), QString::fromLatin1(c.prop));
        EXPECT_EQ(label(), QString::fromLatin1(c.label));
        EXPECT_EQ(tree()->isVisible(), c.treeShown);
        // texts enter the editor as plain text: mark-up is kept as typed
        EXPECT_EQ(editor()->toPlainText(), c.editorText);
        // the tree pane comes back narrow (40 of 120, Qt spreads the rest of the width)
        const QList<int> sizes = splitter()->sizes();
        if (c.treeShown)
        {
            EXPECT_GT(sizes.at(0), 0);
            EXPECT_LT(sizes.at(0) * 4, sizes.at(1));
        }
        else
        {
            EXPECT_EQ(sizes.at(0), 0);
        }
    }
}

// Both highlighters, the editor's and the preview's, must take the same expression type.
// KernelScript occurs twice with different results, so the component's name counts as well as the
// property's.
TEST_F(NMHoverEditTest, HighlightingFollowsPropertyName)
{
    struct Case
    {
        const char* comp;
        const char* prop;
        NMParamHighlighter::NMParamExpressionType type;
    };
    // KernelScript, WhereSqlClause and MapExpressions all read the same member of Shapes, so the
    // value gives no hint and the type has to come from the names.
    const Case cases[] = {
        {"Shapes", "KernelScript", NMParamHighlighter::NM_SCRIPT_EXP},
        {"Shapes", "WhereSqlClause", NMParamHighlighter::NM_SQLITE_EXP},
        {"Shapes", "MapExpressions", NMParamHighlighter::NM_MATH_EXP},
        {"Shapes", "Steps", NMParamHighlighter::NM_PARM_EXP},
        {"JSMapKernelScript1", "KernelScript", NMParamHighlighter::NM_JS_EXP},
    };
    // The same class as Shapes under another name, so the name is the one difference that can turn
    // NM_SCRIPT_EXP into NM_JS_EXP.
    inModel([&] {
        auto* js = new NMShapesComponent(QStringLiteral("JSMapKernelScript1"));
        controller->addComponent(js, root());
    });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.prop);
        edit->setProperty(QString::fromLatin1(c.comp), QString::fromLatin1(c.prop));
        EXPECT_EQ(highlighter()->getExpressionType(), c.type);
        EXPECT_EQ(previewHighlighter()->getExpressionType(), c.type);
    }
}

TEST_F(NMHoverEditTest, ColoursExpressionInEditorAndPreview)
{
    // a reference: the component, the first colon, the property, and the second colon with the index
    const QString expression = QStringLiteral("$[Reader1:FileNames:1]$");
    // Counts the formats laid over the first line that set a text colour. A syntax highlighter
    // puts its colours into the block's layout and not into the document's own character formats,
    // so they have to be read there.
    const auto colouredRanges = [](const QTextEdit* text) {
        int ranges = 0;
        for (const QTextLayout::FormatRange& range : text->document()->firstBlock().layout()->formats())
        {
            ranges += range.format.hasProperty(QTextFormat::ForegroundBrush) ? 1 : 0;
        }
        return ranges;
    };
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Text"));
    // The count is read straight after the text is set, with no event loop in between, so the
    // colouring must be done within setPlainText. The four ranges are "Reader1", ":", "FileNames"
    // and ":1".
    editor()->setPlainText(expression);
    EXPECT_EQ(colouredRanges(editor()), 4);
    // Writing to the pane directly leaves out the evaluation, which would otherwise replace the
    // expression before its colours could be counted.
    pane()->setPlainText(expression);
    EXPECT_EQ(colouredRanges(pane()), 4);
}

TEST_F(NMHoverEditTest, FollowsBoundObjectUntilReset)
{
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Text"));
    inModel([&] {
        shapes->setText(QStringLiteral("first"));
        emit shapes->nmChanged();
    });
    // The change is announced through nmChanged and may reach the window after inModel has
    // returned, so the test waits on the text itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return editor()->toPlainText() == QLatin1String("first"); }));

    edit->setProperty(QString(), QString());
    EXPECT_TRUE(edit->getComponentName().isEmpty());
    EXPECT_TRUE(editor()->toPlainText().isEmpty());
    inModel([&] {
        shapes->setText(QStringLiteral("second"));
        emit shapes->nmChanged();
    });
    // An update that must not come offers no condition to wait for, so events are processed for a
    // fixed 50 ms to let a leftover connection show itself.
    QTest::qWait(50);
    EXPECT_TRUE(editor()->toPlainText().isEmpty());
}

// A list element with a brace is stored in added quotes, and these are taken off again when the
// element is shown. Text that contains quotes of its own is stored as typed.
TEST_F(NMHoverEditTest, ApplyQuotesBracesOfListElements)
{
    struct Case
    {
        QString typed;
        QString stored;
        QString shown;
    };
    // Traced for x{y: apply stores it with a quote at each end, and selecting it again shows x{y.
    // "plain" keeps its quotes on display, since it has no brace that would have called for them.
    // The lone quote is first and last character at once and must survive.
    const Case cases[] = {
        {"x{y", "\"x{y\"", "x{y"},
        {"a}", "\"a}\"", "a}"},
        {"\"{in}\" quotes", "\"{in}\" quotes", "\"{in}\" quotes"},
        {"", "", ""},
        {"\"", "\"", "\""},
        {"\"plain\"", "\"plain\"", "\"plain\""},
        {"if (a<b && c>d)", "if (a<b && c>d)", "if (a<b && c>d)"},
    };
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Steps"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed.toStdString());
        select({1});
        editor()->setPlainText(c.typed);
        apply();
        // Element 0 is compared too, so a write that hits the neighbour of the selected element is
        // noticed.
        EXPECT_EQ(shapes->steps(), (QStringList{"a", c.stored}));
        // Leaving the element and coming back makes the editor reload from the stored value;
        // without this detour the check would read the text that was just typed.
        select({0});
        select({1});
        EXPECT_EQ(editor()->toPlainText(), c.shown);
    }

    // nested levels: the selected element alone is replaced
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Lists3"));
    // Addresses "y" in the second list of the only step; "x" and "z" have to come through
    // unchanged.
    select({0, 1, 0});
    editor()->setPlainText(QStringLiteral("{w}"));
    apply();
    EXPECT_EQ(shapes->lists3(), (NestedList3{{{"x"}, {"\"{w}\"", "z"}}}));
}

TEST_F(NMHoverEditTest, ApplyWithStepSelectedWritesOnlyStructure)
{
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Lists"));
    // The path stops at a step, which is a list and has no single text to edit, so the editor
    // shows a hint and takes no input.
    select({1});
    EXPECT_EQ(editor()->placeholderText(), QStringLiteral("Select parameter"));
    EXPECT_EQ(editor()->textInteractionFlags(), Qt::NoTextInteraction);
    // Setting text from code works despite the interaction flags. The editor now holds text that
    // belongs to no parameter, and apply must leave it out of the stored value.
    editor()->setPlainText(QStringLiteral("typed"));
    // With 0 as second argument the element at the path is removed, here "p1", which leaves {"p2"}
    // in the first step.
    tree()->changeStructure({0, 0}, 0, QVariant());
    QSignalSpy changed(edit.get(), &NMHoverEdit::signalCompProcChanged);
    apply();
    EXPECT_EQ(shapes->lists(), (NestedList{{"p2"}, {"q1"}}));
    EXPECT_EQ(changed.count(), 1);

    // A parameter is selected again, and the editor has to become editable with it.
    select({0, 0});
    EXPECT_TRUE(editor()->textInteractionFlags() & Qt::TextEditable);
}

TEST_F(NMHoverEditTest, UnchangedValueWritesNothing)
{
    for (const char* prop : {"Text", "Steps", "Lists", "Lists3"})
    {
        SCOPED_TRACE(prop);
        edit->setProperty(QStringLiteral("Shapes"), QString::fromLatin1(prop));
        // an edit in the tree that is undone again leaves the content as it was
        const QList<int> path = tree()->getCurrentIndices();
        if (!path.isEmpty())
        {
            // 1 inserts at the path and 0 removes there. For Steps the list goes from two elements
            // to three and back to {"a", "b"}, which apply must recognise as unchanged.
            tree()->changeStructure(path, 1, QVariant());
            tree()->changeStructure(path, 0, QVariant());
        }
        QSignalSpy changed(edit.get(), &NMHoverEdit::signalCompProcChanged);
        apply();
        EXPECT_EQ(changed.count(), 0);
        // The counter is not reset between the rounds, so a write in one round also fails the
        // rounds after it.
        EXPECT_EQ(shapes->writes, 0);
    }
    EXPECT_EQ(shapes->text(), QStringLiteral("<b>Note</b>"));
}

TEST_F(NMHoverEditTest, ControlFShowsOneFindWindow)
{
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Text"));
    editor()->setFocus();
    // Pressed twice on purpose: the second press has to reuse the dialog, which is a child of the
    // editor, and not create another.
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(editor(), Qt::Key_F, Qt::ControlModifier);
    const auto dialogs = editor()->findChildren<NMFindReplaceDialog*>();
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs.at(0)->isVisible());
    EXPECT_EQ(dialogs.at(0)->windowTitle(), QStringLiteral("Find and Replace"));
    // the key is consumed, not typed
    EXPECT_EQ(editor()->toPlainText(), QStringLiteral("<b>Note</b>"));
    // Closing hides the window but does not destroy it, since the fixture owns it; the dialog must
    // disappear with it and can still be queried.
    edit->close();
    EXPECT_FALSE(dialogs.at(0)->isVisible());
}

// ------------------------------------------------------------------ expression preview

TEST_F(NMHoverEditTest, PreviewEvaluatesInsideOutAndStopsAtError)
{
    struct Case
    {
        QString text;
        QString shown;
    };
    // In the second row the inner expression gives 3, which leaves $[math:3*2]$ and then 6. In the
    // last row the failing expression is replaced by its error message and evaluation ends there,
    // so 2+2 stays as written.
    const Case cases[] = {
        {"no expression <b>", "no expression <b>"},
        {"$[math:$[math:1+2]$*2]$", "6"},
        {"$[math:2*3]$ and $[math:2*3]$", "6 and 6"},
        {"$[math:1+1]$ $[Nobody:Names:1]$ $[math:2+2]$",
         "2 ERROR: '$[Nobody:Names:1]$' - component 'Nobody' not found! $[math:2+2]$"},
    };
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Text"));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        preview(c.text);
        EXPECT_TRUE(pane()->isVisible());
        EXPECT_EQ(previewText(), c.shown);
        // the preview only reads
        EXPECT_EQ(editor()->toPlainText(), c.text);
    }

    // From here the pane keeps its last result, the one from the final row, until the preview is
    // switched on again.
    box()->setChecked(false);
    EXPECT_FALSE(pane()->isVisible());
    editor()->setPlainText(QStringLiteral("$[math:5*5]$"));
    // typing while the preview is off evaluates nothing
    EXPECT_EQ(previewText(), cases[3].shown);

    // unbound, the text is shown unevaluated
    edit->setProperty(QString(), QString());
    preview(QStringLiteral("$[math:1+2]$"));
    EXPECT_EQ(previewText(), QStringLiteral("$[math:1+2]$"));
}

TEST_F(NMHoverEditTest, PreviewLogsLimitOnceForEndlessExpressions)
{
    // each pass turns "$[ORVANE:Open]$]$" into "$[ORVANE:Open]$": one more expression per pass
    controller->updateSettings(QStringLiteral("Open"), QStringLiteral("$[ORVANE:Open"));
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Text"));
    // Must exist before the text is set, because the messages are logged during that call.
    QSignalSpy logged(&logger, &NMLogger::sendLogMsg);
    // There are 15010 closing marks for 15000 passes, so the text cannot run out of expressions
    // before the limit is reached.
    preview(QStringLiteral("$[ORVANE:Open]$") + QStringLiteral("]$").repeated(15010));

    const QString limit = QStringLiteral("The maximum allowed number of expressions per parameter has been exceeded. "
                                         "Note: ORVANEcurrently only supports a depthrecursion level of 10 for "
                                         "parameter expressions!");
    int count = 0;
    for (const QList<QVariant>& args : logged)
    {
        count += args.at(0).toString().contains(limit) ? 1 : 0;
    }
    EXPECT_EQ(count, 1);
    // the text as far as it got: 15000 passes took one "]$" each
    EXPECT_EQ(previewText(), QStringLiteral("$[ORVANE:Open]$") + QStringLiteral("]$").repeated(10));
}

TEST_F(NMHoverEditTest, PreviewNeverRunsAComponent)
{
    // evaluated for the aggregate Reader1, which finds the buffer by name
    edit->setProperty(QStringLiteral("Reader1"), QStringLiteral("FileNames"));
    QSignalSpy runs(controller, &NMModelController::signalModelStarted);
    const QString text = QStringLiteral("$[func:hasAttribute(Buf, lu)]$");
    // With the preview on, keyClicks sends the text key by key, so unfinished expressions such as
    // "$[func:has" pass through the editor as well. The run count covers these intermediate states
    // too.
    box()->setChecked(true);
    editor()->clear();
    QTest::keyClicks(editor(), text);
    EXPECT_EQ(previewText(), QStringLiteral("0"));
    EXPECT_EQ(runs.count(), 0);

    // the same text evaluated for a run asks the buffer's pipeline for its table
    inModel([&] { controller->processStringParameter(controller->getComponent(QStringLiteral("Reader1")), text); });
    // The counterpart to the 0 above: the same text does start a run when the controller processes
    // it, so the spy is able to see one.
    EXPECT_EQ(runs.count(), 1);
}

TEST_F(NMHoverEditTest, PreviewWaitsWhileModelRuns)
{
    // The blocker works with this local flag, so the test has to wait for the end of the run
    // before the flag goes out of scope.
    std::atomic<bool> release{false};
    addBlocker(QStringLiteral("Blocker"), release);
    edit->setProperty(QStringLiteral("Shapes"), QStringLiteral("Text"));
    preview(QStringLiteral("$[math:1+2]$"));
    ASSERT_EQ(previewText(), QStringLiteral("3"));

    // Posted to the controller's thread without waiting for the result: executeModel lasts until
    // the flag is set, and the test itself sets it further down.
    QMetaObject::invokeMethod(controller, [&] { controller->executeModel(QStringLiteral("Blocker")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isModelRunning(); }));
    editor()->setPlainText(QStringLiteral("$[math:2+2]$"));
    // The text is copied while the model still runs, and the flag is set before the checks, so the
    // result is not affected by the run ending. The old result 3 stays on the first line, with the
    // notice below it.
    const QString shown = previewText();
    release = true;
    EXPECT_TRUE(shown.startsWith(QStringLiteral("3\n"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("A model is running"))) << shown.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isModelRunning(); }));

    // Once the run is over, newly set text is evaluated again and replaces both the old result and
    // the notice.
    editor()->setPlainText(QStringLiteral("$[math:3+3]$"));
    EXPECT_EQ(previewText(), QStringLiteral("6"));
}

#include "NMHoverEditTest.moc"
