/*
 * Lets the user edit one property value of a component or its process, element by element, and
 * preview its expressions. Binding a property makes the window read the value and hand a copy to
 * the tree, which reports the nesting depth and then signals its selected item, and that signal
 * loads the element's text into the editor. Apply puts the edited text back at the selected path
 * of the tree's copy and writes the whole value to the bound object. The nesting level reported by
 * the tree must arrive before the item signal, because a path counts as a parameter only when its
 * length equals that level.
 */
#include "NMHoverEdit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMetaType>
#include <QPushButton>
#include <QSplitter>
#include <QTextBrowser>
#include <QTime>
#include <QVBoxLayout>

#include "NMFindReplaceDialog.h"
#include "NMGlobalHelper.h"
#include "NMHoverEditTree.h"
#include "NMIterableComponent.h"
#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMParamEdit.h"
#include "NMParamHighlighter.h"
#include "NMProcess.h"
#include "ORVANEMainWin.h"

namespace
{
using NestedList = QList<QStringList>;
using NestedList3 = QList<QList<QStringList>>;

// a text whose evaluation keeps producing expressions stops after this many substitutions
constexpr int kMaxPreviewSubstitutions = 15000;

/*! Lets QVariant compare the nested list values by content, so restoring an edited value
 *  counts as unchanged. */
void registerListComparators()
{
    // The static local runs the lambda on the first call only, since Qt prints a warning when a
    // comparator is registered twice for one type and several windows may be constructed.
    static const bool registered = [] {
        QMetaType::registerEqualsComparator<NestedList>();
        QMetaType::registerEqualsComparator<NestedList3>();
        return true;
    }();
    Q_UNUSED(registered)
}

QSizePolicy expandingPolicy()
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The stretch factor lets the widget take spare height ahead of neighbours whose stretch is
    // zero, such as the button row.
    policy.setVerticalStretch(1);
    return policy;
}

// All three channels must be at most 79: (79, 79, 79) counts as dark, while (80, 0, 0) does not.
bool isDarkColour(const QColor& c) { return c.red() <= 79 && c.green() <= 79 && c.blue() <= 79; }
} // namespace

NMHoverEdit::NMHoverEdit(QWidget* parent) : QDialog(parent)
{
    registerListComparators();
    setModal(false);

    auto* form = new QFormLayout(this);
    mMainSplitter = new QSplitter(Qt::Horizontal, this);
    mMainSplitter->setSizePolicy(expandingPolicy());

    mTreeWidget = new NMHoverEditTree(this);
    // The tree compares a drag source's object name with this very string to recognise its own
    // drags, so both places must change together.
    mTreeWidget->setObjectName(QStringLiteral("treeWidget"));
    mTreeWidget->setDragEnabled(true);
    // The level signal is not connected yet at this point; mPropLevel simply keeps its initial 0,
    // which is also the level of an empty value.
    mTreeWidget->setTreeModel(QVariant());

    mEdit = new NMParamEdit(this);
    mEdit->setObjectName(QStringLiteral("ParamEditor"));
    mEdit->setPlaceholderText(QStringLiteral("Select a parameter"));
    mEdit->setSizePolicy(expandingPolicy());
    // Key presses in the editor pass through eventFilter() first, which is how Ctrl+F opens the
    // find dialog.
    mEdit->installEventFilter(this);
    mHighlighter = new NMParamHighlighter(mEdit);
    mPreview = new QTextBrowser(this);
    mPreviewHighlighter = new NMParamHighlighter(mPreview);
    mPreview->hide();

    // specified: the main window's dark mode decides the colours, as does the palette
    const ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    // Either source is enough: a dark palette switches the highlighters to dark colours even when
    // there is no main window to ask.
    const bool dark = (mainWin != nullptr && mainWin->isInDarkMode()) ||
                      isDarkColour(mEdit->palette().color(QPalette::Current, QPalette::Window));
    mHighlighter->setDarkColorMode(dark);
    mPreviewHighlighter->setDarkColorMode(dark);

    auto* leftPane = new QWidget(this);
    // the tree pane may be as narrow as the user drags it (40 pixels when a list is shown)
    leftPane->setMinimumWidth(1);
    mTreeWidget->setMinimumWidth(1);
    auto* leftLayout = new QVBoxLayout(leftPane);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->addWidget(mTreeWidget);
    mLabel = new QLabel(leftPane);

    auto* rightPane = new QWidget(this);
    auto* rightLayout = new QVBoxLayout(rightPane);
    auto* innerSplitter = new QSplitter(Qt::Horizontal, rightPane);
    innerSplitter->setSizePolicy(expandingPolicy());
    innerSplitter->addWidget(mEdit);
    innerSplitter->addWidget(mPreview);
    rightLayout->addWidget(innerSplitter);
    auto* previewRow = new QHBoxLayout();
    btnPreview = new QCheckBox(QStringLiteral("Preview Expression"), rightPane);
    btnPreview->setCheckable(true);
    btnPreview->setChecked(false);
    mPosLabel = new QLabel(rightPane);
    previewRow->addWidget(btnPreview);
    previewRow->addStretch();
    previewRow->addWidget(mPosLabel);
    rightLayout->addLayout(previewRow);

    mMainSplitter->addWidget(leftPane);
    mMainSplitter->addWidget(rightPane);
    mMainSplitter->setSizes(mSplitterSizes);

    auto* buttonRow = new QHBoxLayout();
    auto* btnApply = new QPushButton(QStringLiteral("Apply"), this);
    auto* btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttonRow->addStretch();
    buttonRow->addWidget(btnApply);
    buttonRow->addWidget(btnCancel);
    form->addRow(mLabel);
    form->addRow(mMainSplitter);
    form->addRow(buttonRow);

    // splitterMoved comes from dragging the handle and not from setSizes(), so the widths that
    // updateEditor() sets in code do not overwrite the user's stored ones.
    connect(mMainSplitter, &QSplitter::splitterMoved, this, &NMHoverEdit::storeSplitterSize);
    // The tree also emits itemClicked itself after a rebuild, so this connection loads the editor
    // text for selections made in code as well as for mouse clicks.
    connect(mTreeWidget, &QTreeWidget::itemClicked, this, &NMHoverEdit::updateModelItem);
    // The level has to reach mPropLevel synchronously, because the tree emits itemClicked right
    // afterwards and updateModelItem() compares the path length with it.
    connect(mTreeWidget, &NMHoverEditTree::maxTreeLevel, this, &NMHoverEdit::setTreeLevel);
    connect(mEdit, &QTextEdit::cursorPositionChanged, this, &NMHoverEdit::assistEditing);
    // Loading another element changes the text too, so an open preview follows the tree selection
    // as well as typing.
    connect(mEdit, &QTextEdit::textChanged, this, &NMHoverEdit::updateExpressionPreview);
    connect(btnPreview, &QCheckBox::toggled, this, &NMHoverEdit::showExpressionPreview);
    connect(btnApply, &QPushButton::clicked, this, &NMHoverEdit::applyChanges);
    connect(btnCancel, &QPushButton::clicked, this, &NMHoverEdit::close);

    setTabOrder(mTreeWidget, mEdit);
    setTabOrder(mEdit, btnPreview);
    setTabOrder(btnPreview, btnApply);
    setTabOrder(btnApply, btnCancel);
}

// A bound process takes precedence, because mComp is set in that case too and then only serves as
// the context for titles, completion and evaluation. The result is null when nothing is bound.
QObject* NMHoverEdit::boundObject() const
{
    if (mProc != nullptr)
    {
        return mProc.data();
    }
    return mComp.data();
}

void NMHoverEdit::releaseBinding()
{
    if (QObject* obj = boundObject())
    {
        disconnect(obj, SIGNAL(nmChanged()), this, SLOT(updateEditor()));
    }
    mComp = nullptr;
    mProc = nullptr;
}

// The component's own properties are searched first and its process is tried only when they lack
// the name. The window stays unbound when neither has it, and updateEditor() then returns at once.
void NMHoverEdit::setProperty(const QString& compName, const QString& propName)
{
    NMModelController* controller = NMGlobalHelper::getModelController();
    NMModelComponent* comp = controller != nullptr ? controller->getComponent(compName) : nullptr;

    // The old binding goes before the outcome of the lookup is known, so an unknown component name
    // leaves the window empty rather than still bound to the former object.
    releaseBinding();
    mCompName.clear();
    mPropName.clear();
    if (comp == nullptr)
    {
        mTreeWidget->setTreeModel(QVariant());
        mLabel->clear();
        mEdit->clear();
        return;
    }
    // setTreeModel() keeps the current path when it gets a valid value, so a path left over from
    // the former property would otherwise be looked up in the new one.
    mTreeWidget->clearCurrentIndices();
    mEdit->clear();

    if (controller->getPropertyList(comp).contains(propName))
    {
        mComp = comp;
        mCompName = compName;
        mPropName = propName;
        connect(comp, &NMModelComponent::nmChanged, this, &NMHoverEdit::updateEditor);
    }
    else
    {
        // Only iterable components can lead to a process here; for others the cast gives null and
        // the name stays empty.
        const auto* aggr = qobject_cast<const NMIterableComponent*>(comp);
        NMProcess* proc = aggr != nullptr ? aggr->getProcess() : nullptr;
        const QString name = proc != nullptr ? proc->mapDisplayToPropertyName(propName) : QString();
        if (proc != nullptr && controller->getPropertyList(proc).contains(name))
        {
            mComp = comp;
            mProc = proc;
            mCompName = compName;
            // The mapped name is stored and not the display name, since it is the key for reading
            // and writing the Qt property.
            mPropName = name;
            connect(proc, &NMProcess::nmChanged, this, &NMHoverEdit::updateEditor);
        }
    }

    NMParamHighlighter::NMParamExpressionType type = NMParamHighlighter::NM_PARM_EXP;
    if (propName == QLatin1String("KernelScript") || propName == QLatin1String("InitScript"))
    {
        // Both script properties share their names across component kinds, so the prefix of the
        // object name decides between JavaScript and the other script syntax.
        type = comp->objectName().startsWith(QLatin1String("JSMapKernelScript")) ? NMParamHighlighter::NM_JS_EXP
                                                                                  : NMParamHighlighter::NM_SCRIPT_EXP;
    }
    else if (propName.contains(QLatin1String("SQL"), Qt::CaseInsensitive))
    {
        type = NMParamHighlighter::NM_SQLITE_EXP;
    }
    else if (propName == QLatin1String("MapExpressions"))
    {
        type = NMParamHighlighter::NM_MATH_EXP;
    }
    // Editor and preview get the same type, so an evaluated text is coloured by the same rules as
    // its source.
    mHighlighter->setExpressionType(type);
    mPreviewHighlighter->setExpressionType(type);

    updateEditor();
}

// Re-reads the bound object and rebuilds the whole view from it, so edits that were not applied
// are replaced by the stored value.
void NMHoverEdit::updateEditor()
{
    const QObject* obj = boundObject();
    if (obj == nullptr)
    {
        return;
    }
    const QVariant value = obj->property(mPropName.toUtf8().constData());
    const QString displayName = mProc != nullptr ? mProc->getUserProperty(mPropName) : mPropName;

    // This call has effects beyond the tree: its signals set mPropLevel, which the label below
    // depends on, and load the text of the selected element into the editor.
    mTreeWidget->setTreeModel(value);

    if (qstrcmp(value.typeName(), "QString") == 0)
    {
        mEdit->setPlaceholderText(QStringLiteral("Edit parameter"));
        // A plain string produces no tree items and thus no itemClicked signal, so its text has to
        // be set here.
        mEdit->setPlainText(value.toString());
        mTreeWidget->hide();
        // The editor gets the width of both panes: stored sizes of 40 and 120 become 0 and 160.
        // mSplitterSizes itself stays as it is for the next list value.
        mMainSplitter->setSizes({0, mSplitterSizes.value(0) + mSplitterSizes.value(1)});
    }
    else if (mTreeWidget->isHidden())
    {
        // Sizes are touched only when the tree was hidden, so refreshing a list value keeps the
        // user's splitter position. With a stored right width of 120 the panes ask for 40 and 80.
        mTreeWidget->show();
        mMainSplitter->setSizes({40, mSplitterSizes.value(1) - 40});
    }

    const QString userId = mComp != nullptr ? mComp->getUserID() : QString();
    if (userId.isEmpty())
    {
        setWindowTitle(QStringLiteral("Edit %2 of %1").arg(mCompName, displayName));
    }
    else
    {
        // The arg() overload with several strings replaces all markers in one pass, so a percent
        // sign followed by a digit inside a name is not taken for a marker.
        setWindowTitle(QStringLiteral("Edit %3 of %1 (%2)").arg(userId, mCompName, displayName));
    }

    // The position in this list is the nesting level: 0 for a string, 1 for a string list, up to 3
    // for a list of lists of lists.
    static const QStringList levelLabels = {
        QStringLiteral("Single parameter for all iterations"), QStringLiteral("One parameter per iteration"),
        QStringLiteral("List of parameters per iteration"), QStringLiteral("List of list of pameters per iteration")};
    if (mPropLevel >= 0 && mPropLevel < levelLabels.size())
    {
        mLabel->setText(levelLabels.at(mPropLevel));
    }

    updateCompleter();
}

// Loads the element at the tree's current path into the editor. The clicked item itself is only
// tested for null; the path was already updated by the press that comes before a click.
void NMHoverEdit::updateModelItem(QTreeWidgetItem* item, int /*col*/)
{
    if (item == nullptr)
    {
        mEdit->clear();
        return;
    }
    const QVariant model = mTreeWidget->getTreeModel();
    // The names compared below are Qt's normalised ones, with a space between the last two closing
    // brackets of the deepest type; other spellings would not match.
    const QByteArray type = model.typeName();
    if (type == "QString")
    {
        mEdit->setPlainText(unquoteParam(model.toString()));
        return;
    }

    const QList<int> idx = mTreeWidget->getCurrentIndices();
    // With a level 2 value the path [1] is a whole step and [1, 0] is a parameter; only the second
    // has text to show.
    if (idx.size() < mPropLevel)
    {
        // a step or a list is selected: there is no text to edit
        mEdit->setPlaceholderText(QStringLiteral("Select parameter"));
        mEdit->clear();
        mEdit->setTextInteractionFlags(Qt::NoTextInteraction);
        return;
    }
    // Selecting a step or list switched interaction off, so it has to be restored before a
    // parameter can be edited.
    mEdit->setTextInteractionFlags(Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);

    bool picked = false;
    QString element;
    if (type == "QStringList" && idx.size() == 1)
    {
        element = model.toStringList().value(idx.at(0));
        picked = true;
    }
    else if (type == "QList<QStringList>" && idx.size() == 2)
    {
        // value() returns an empty default for an index out of range, so a path that no longer
        // fits the value shows an empty text instead of failing.
        element = model.value<NestedList>().value(idx.at(0)).value(idx.at(1));
        picked = true;
    }
    else if (type == "QList<QList<QStringList> >" && idx.size() == 3)
    {
        element = model.value<NestedList3>().value(idx.at(0)).value(idx.at(1)).value(idx.at(2));
        picked = true;
    }
    else if (type != "QStringList" && type != "QList<QStringList>" && type != "QList<QList<QStringList> >")
    {
        mEdit->setPlaceholderText(QStringLiteral("Edit parameter"));
        mEdit->clear();
        return;
    }

    if (picked)
    {
        if (element.isEmpty())
        {
            mEdit->setPlaceholderText(QStringLiteral("Edit parameter"));
        }
        // The quotes that quoteParam() puts around braces are hidden while editing and come back
        // on Apply.
        mEdit->setPlainText(unquoteParam(element));
    }
}

// Puts the editor text into a copy of the tree's value, writes the copy to the bound object if it
// differs, and reloads the view. Insertions, deletions and moves made in the tree are already part
// of that copy.
void NMHoverEdit::applyChanges()
{
    QVariant model = mTreeWidget->getTreeModel();
    const QList<int> idx = mTreeWidget->getCurrentIndices();

    // When a step or list is selected the editor holds no element, so the text is left out, but
    // changes of structure are still written below. A string has level 0 and matches the empty
    // path.
    if (idx.size() == mPropLevel)
    {
        const QString text = quoteParam(mEdit->toPlainText());
        if (qstrcmp(model.typeName(), "QString") == 0)
        {
            model = text;
        }
        else if (idx.size() == 1)
        {
            QStringList list = model.toStringList();
            // An index outside the list leaves the value unchanged instead of appending to it.
            if (idx.at(0) >= 0 && idx.at(0) < list.size())
            {
                list[idx.at(0)] = text;
            }
            model = list;
        }
        else if (idx.size() == 2)
        {
            NestedList list = model.value<NestedList>();
            if (idx.at(0) >= 0 && idx.at(0) < list.size() && idx.at(1) >= 0 && idx.at(1) < list.at(idx.at(0)).size())
            {
                list[idx.at(0)][idx.at(1)] = text;
            }
            model = QVariant::fromValue(list);
        }
        else if (idx.size() == 3)
        {
            NestedList3 list = model.value<NestedList3>();
            if (idx.at(0) >= 0 && idx.at(0) < list.size() && idx.at(1) >= 0 && idx.at(1) < list.at(idx.at(0)).size() &&
                idx.at(2) >= 0 && idx.at(2) < list.at(idx.at(0)).at(idx.at(1)).size())
            {
                list[idx.at(0)][idx.at(1)][idx.at(2)] = text;
            }
            // The nested list types have no QVariant constructor of their own, so they have to go
            // through fromValue().
            model = QVariant::fromValue(list);
        }
    }

    if (QObject* obj = boundObject())
    {
        const QByteArray name = mPropName.toUtf8();
        // For the nested lists this compares content only thanks to the registered comparators.
        // Without them equal lists would count as different, and each Apply would write and emit
        // the change signal.
        if (obj->property(name.constData()) != model)
        {
            obj->setProperty(name.constData(), model);
            emit signalCompProcChanged();
        }
    }
    // Reading the property back shows what the object really holds after the write.
    updateEditor();
}

// Each double quote toggles the quoted state, so "{a}" with its quotes gives false and "a"{b}
// gives true. After an unpaired quote the rest of the text counts as quoted.
bool NMHoverEdit::containsUnquotedCurlyBrace(const QString& text)
{
    bool quoted = false;
    for (const QChar ch : text)
    {
        if (ch == QLatin1Char('"'))
        {
            quoted = !quoted;
        }
        else if (!quoted && (ch == QLatin1Char('{') || ch == QLatin1Char('}')))
        {
            return true;
        }
    }
    return false;
}

// The text {1 2} is stored as "{1 2}". Text whose braces are already inside quotes is returned as
// it is, so applying it twice adds no second pair.
QString NMHoverEdit::quoteParam(const QString& text)
{
    return containsUnquotedCurlyBrace(text) ? QStringLiteral("\"%1\"").arg(text) : text;
}

QString NMHoverEdit::unquoteParam(const QString& text)
{
    // The outer quotes are removed only if they are the sole two in the text and enclose a brace.
    // "{1 2}" thus becomes {1 2}, while "abc" keeps its quotes, because quoteParam() would not put
    // them back. The size test stops a single quote character from serving as both ends.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')) &&
        text.count(QLatin1Char('"')) == 2)
    {
        const QString inner = text.mid(1, text.size() - 2);
        if (containsUnquotedCurlyBrace(inner))
        {
            return inner;
        }
    }
    return text;
}

void NMHoverEdit::updateCompleter()
{
    QMap<QString, QString> names;
    if (const NMModelController* controller = NMGlobalHelper::getModelController())
    {
        for (const QString& id : controller->getUserIDs())
        {
            if (!id.isEmpty())
            {
                names.insert(id, QStringLiteral("UserID"));
            }
        }
        // Component names go in after the user IDs, and QMap::insert replaces an existing key, so
        // a name that is both is listed as a component name.
        for (const QString& name : controller->getRepository().keys())
        {
            names.insert(name, QStringLiteral("ComponentName"));
        }
    }
    mEdit->setCompList(names, mComp.data());
    mEdit->setEditParameter(mPropName);
}

bool NMHoverEdit::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == mEdit && event->type() == QEvent::KeyPress)
    {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The test looks only for the Ctrl bit, so combinations with further modifiers, such as
        // Ctrl+Shift+F, open the dialog as well.
        if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_F)
        {
            if (mFindReplaceDlg == nullptr)
            {
                mFindReplaceDlg = new NMFindReplaceDialog(mEdit);
                mFindReplaceDlg->setWindowTitle(QStringLiteral("Find and Replace"));
            }
            mFindReplaceDlg->setEnabled(true);
            mFindReplaceDlg->show();
            // Returning true keeps the key press from the editor; other events fall through to
            // false and are handled there as usual.
            return true;
        }
    }
    return false;
}

void NMHoverEdit::closeEvent(QCloseEvent* event)
{
    if (mFindReplaceDlg != nullptr)
    {
        mFindReplaceDlg->close();
    }
    QDialog::closeEvent(event);
}

void NMHoverEdit::showEvent(QShowEvent* event)
{
    // Components may have been added, renamed or removed while the window was hidden, so the
    // completion names are collected again.
    updateCompleter();
    QDialog::showEvent(event);
}

void NMHoverEdit::storeSplitterSize(int /*pos*/, int /*idx*/) { mSplitterSizes = mMainSplitter->sizes(); }

// The position is the cursor's character offset from the start of the whole text, counted from 0,
// and not a column in the line.
void NMHoverEdit::assistEditing() { mPosLabel->setText(QStringLiteral("pos: %1").arg(mEdit->textCursor().position())); }

// ------------------------------------------------------------------ expression preview

void NMHoverEdit::updateExpressionPreview()
{
    // Typing and model configuration changes both end up here, so the evaluation is skipped unless
    // the preview is switched on.
    if (btnPreview->isChecked())
    {
        showExpressionPreview(true);
    }
}

void NMHoverEdit::showPreviewText(const QString& text)
{
    // The text is remembered so that it can still be shown during a model run, when nothing may be
    // evaluated.
    mPreviewText = text;
    // plain text: a script line such as "a<b && c>d" is shown as written
    mPreview->setPlainText(text);
    mPreview->show();
}

// Evaluates the editor's current text, applied or not, by replacing its expressions round after
// round until none are left, one fails or the limit is reached.
void NMHoverEdit::showExpressionPreview(bool preview)
{
    NMModelController* controller = preview ? NMGlobalHelper::getModelController() : nullptr;
    if (controller == nullptr)
    {
        mPreview->hide();
        return;
    }
    if (controller->isModelRunning())
    {
        // evaluating would read component state that the run thread is changing
        mPreview->setPlainText(mPreviewText + QStringLiteral("\n\n(A model is running: the preview is updated "
                                                             "when the run has finished.)"));
        mPreview->show();
        return;
    }

    QString text = mEdit->toPlainText();
    // Without a component there is no context to evaluate expressions in, so the text appears
    // unchanged.
    if (mComp == nullptr)
    {
        showPreviewText(text);
        return;
    }

    QStringList exprs = NMModelController::getNextParamExpr(text);
    int count = 0;
    // A substituted value may itself contain expressions, so the text is searched again after each
    // round.
    while (!exprs.isEmpty())
    {
        for (const QString& expr : qAsConst(exprs))
        {
            // a repeated expression was replaced with the first one's value already
            if (!text.contains(expr))
            {
                continue;
            }
            QString result;
            try
            {
                // the preview never runs a component for a table
                result = controller->processStringParameter(mComp.data(), expr, false);
            }
            catch (const NMMfwException& e)
            {
                // A thrown error takes the same form as an error text returned by the controller,
                // so the single test below handles both.
                result = QStringLiteral("ERROR: %1").arg(QString::fromStdString(e.what()));
            }
            // This replaces every occurrence at once, which is why a later duplicate in the list
            // may no longer be found.
            text.replace(expr, result);
            if (result.startsWith(QLatin1String("ERROR")))
            {
                // The first error ends the evaluation, and the preview shows it in the place of
                // the failed expression with the results so far around it.
                showPreviewText(text);
                return;
            }
        }
        // The limit is tested after a complete round and skipped duplicates count too, so the
        // total can pass it: with 4000 expressions per round the loop ends after the fourth, at
        // 16000.
        count += exprs.size();
        exprs = NMModelController::getNextParamExpr(text);
        if (count >= kMaxPreviewSubstitutions)
        {
            break;
        }
    }

    // The list was refreshed before the limit test, so expressions left here mean that the loop
    // was cut short; a text finished exactly at the limit logs nothing.
    if (!exprs.isEmpty() && mLogger != nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("The maximum allowed number of "
                                "expressions per parameter "
                                "has been exceeded. Note: ORVANE"
                                "currently only supports a depthrecursion level of 10 for "
                                "parameter expressions!"),
                 true);
    }
    showPreviewText(text);
}
