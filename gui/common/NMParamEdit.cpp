/*
 * Completes references while a parameter value is typed. A key press first changes the text, then
 * findCompletion matches the cursor's line against one pattern and decides which part of a
 * reference the cursor is in: component name, property or index. On entering a part, the matching
 * setup method fills the completer and the tip or row number map; while the mode stays the same,
 * the list is kept and just the prefix changes. Choosing an entry leads to insertCompletion, which
 * replaces the prefix and ends the mode. mCompletionMode thus links one key press to the next.
 */
#include "NMParamEdit.h"

#include <algorithm>
#include <vector>

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QScrollBar>
#include <QStringListModel>
#include <QTextBlock>
#include <QToolTip>
#include <QWheelEvent>

#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"
#include "otbSQLiteText.h"

#include "NMGlobalHelper.h"
#include "NMIterableComponent.h"
#include "NMModelController.h"
#include "NMProcess.h"

namespace
{
// the trace of every key press; off unless the category is enabled
Q_LOGGING_CATEGORY(lcParamEdit, "orvane.gui.parameditor", QtInfoMsg)

// the reference under the cursor: "$[" comp ":" prop ":" index "]$", the "__" notation, and
// after "math:" and "func:" any run of expression characters as the "property"
const char* const kReferencePattern =
    R"re(((?<open>\$\[)*(?(<open>)|\b)(?<comp>[a-zA-Z]+(?>[a-zA-Z0-9]|_(?!_))*)(?<sep1>(?(<open>):|(?>__)))*(?<arith>(?(<sep1>)|([ ]*(?<opr>[+\-])?[ ]*(?<sum>[\d]+))))*(?<prop>(?(?<!math:|func:)(?(<sep1>)\g<comp>)|([a-zA-Z0-9_ \/\(\)&%\|\>\!\=\<\-\+\*\^\?:;.,'"])*))*(?<sep2>(?(<prop>)(?(<open>):)))*(?(<sep2>)((?<numidx>[0-9]+)(?:\]\$|\$\[])|(?<stridx>[^\r\n\$\[\]]*))|([ ]*(?<opr2>[+\\-]+)[ ]*(?<sum2>[\d]+))*))(?>\]\$)*)re";

// Separator of the notation without brackets; findCompletion compares sep1 with it to tell a
// column reference from one opened by "$[".
const QString kUnderscores = QStringLiteral("__");

/*! A named capture of a match, in positions of the cursor's line; empty when not captured or
 *  empty, since only non-empty captures steer completion. */
struct Capture
{
    // A group that took no part in the match gives -1 for both positions and an empty text, so
    // isSet() has to be asked before the positions mean anything.
    Capture(const QRegularExpressionMatch& match, const char* name)
        : start(match.capturedStart(QLatin1String(name)))
        , end(match.capturedEnd(QLatin1String(name)))
        , text(match.captured(QLatin1String(name)))
    {
    }
    bool isSet() const { return !text.isEmpty(); }
    /*! The capture up to \a cursor. */
    QString upTo(int cursor) const { return text.left(std::max(0, cursor - start)); }

    int start;
    int end;
    QString text;
};

// Puts a list in the order the completer is told to expect. It searches by halving, so a list in
// another order would lose entries: the keys of a QMap come as "Zone", "area", and here become
// "area", "Zone".
void sortCaseInsensitively(QStringList& list)
{
    std::sort(list.begin(), list.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

/*! Records \a value with its row number in \a rows; empty and missing values are no choice. */
void recordValue(QMap<QString, int>& rows, const char* value, const std::string& nodata, long long id, int offset)
{
    if (value == nullptr || *value == '\0' || nodata == value)
    {
        return;
    }
    // a value met again keeps the row number of its last row
    rows.insert(QString::fromUtf8(value), static_cast<int>(id + offset));
}

/*! The row number of every value of column \a col, read in one pass over the column: row
 *  numbers count from 1, so row ids that start at 0 are counted up by one. */
QMap<QString, int> readColumnValues(otb::AttributeTable* tab, int col)
{
    // With the values "forest", "Water", "forest" in rows 0 to 2, offset is 1 and the map ends as
    // forest = 3, Water = 2.
    QMap<QString, int> rows;
    const int offset = tab->GetMinPKValue() == 0 ? 1 : 0;
    const std::string nodata = tab->GetStrNodata();
    auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(tab);
    if (sqlTab == nullptr)
    {
        // a table in memory has the row ids 0 to rows - 1
        const long long numRows = tab->GetNumRows();
        for (long long row = 0; row < numRows; ++row)
        {
            recordValue(rows, tab->GetStrValue(col, row).c_str(), nodata, row, offset);
        }
        return rows;
    }

    // the row ids and then the values, each a single prepared statement in row id order
    const std::string pk = sqlTab->GetPrimaryKey();
    // Both statements sort by the primary key, because ids and values are paired purely by their
    // position; without the same order a value would get another row's number.
    const std::string order = " ORDER BY " + otb::sqltext::quoteId(pk);
    std::vector<long long> ids;
    bool ok = true;
    if (!sqlTab->PrepareColumnIterator(pk, order))
    {
        return rows;
    }
    for (long long id = sqlTab->NextIntValue(ok); ok; id = sqlTab->NextIntValue(ok))
    {
        ids.push_back(id);
    }
    if (!sqlTab->PrepareColumnIterator(tab->GetColumnName(col), order))
    {
        return rows;
    }
    // The id loop can end only with ok false, so it is set again before the values are read.
    ok = true;
    for (long long id : ids)
    {
        const char* value = sqlTab->NextTextValue(ok);
        if (!ok)
        {
            break;
        }
        recordValue(rows, value, nodata, id, offset);
    }
    return rows;
}

/*! Whether completion may run a component for its table: a table reader or a data buffer
 *  gives its columns and values before the model has run, but a run under way is left alone. */
bool mayRunForTable(const NMModelController& controller)
{
    // specified: the component is run for its table when it has none yet
    return !controller.isModelRunning();
}
} // namespace

NMParamEdit::NMParamEdit(QWidget* parent) : QTextEdit(parent), mRegEx(QString::fromLatin1(kReferencePattern))
{
    setAcceptRichText(false);

    // Names that setupPropCompleter takes out of a component's list. They are compared with exact
    // case, and a table column of the same name goes too.
    mPropBlackList = QStringList{"objectName",          "Description",         "Inputs",
                                 "InputComponents",     "ParameterHandling",   "NMInputComponentType",
                                 "NMOutputComponentType", "InputNumDimensions", "OutputNumDimensions",
                                 "InputNumBands",       "OutputNumBands"};
    mMuParserParameterList = QStringList{"MapExpressions", "KernelScript"};

    // Names that stand in the place of a component but are resolved in setupPropCompleter itself,
    // and just when no component has that name.
    mPreamblesAndTips.insert(QStringLiteral("math"), QStringLiteral("Inline Calculator"));
    mPreamblesAndTips.insert(QStringLiteral("func"), QStringLiteral("Process Strings & Filenames"));

    const QString fileArg = QStringLiteral("(<filename>)");
    const QString strArg = QStringLiteral("(<string>)");
    const QString compareArgs = QStringLiteral(R"(("<string_1>", "<string_2>", <{0 (default), 1}: case sensitive?>))");
    // The key is what gets inserted; the value, its argument list, appears only as the tip.
    mFunctionsAndTips = QMap<QString, QString>{
        {"cond", "(<boolean>, <true string>, <false string>)"},
        {"isFile", fileArg},
        {"isDir", fileArg},
        {"fileBaseName", fileArg},
        {"fileCompleteBaseName", fileArg},
        {"filePath", fileArg},
        {"fileSuffix", fileArg},
        {"fileCompleteSuffix", fileArg},
        {"hasAttribute", R"(("<UserID>", "<ColumnName>"))"},
        {"fileOneIsNewer", "(<filename_one>, <filename_two)"},
        {"strIsEmpty", strArg},
        {"strLength", strArg},
        {"strListItem", R"(("<string>", "<sep>", <idx>))"},
        {"strListLength", R"(("<string>", "<sep>"))"},
        {"strReplace", R"(("<string>", "<find str>", "<replace str>"))"},
        {"strSubstring", R"(("<string>", <start pos>, <num chars>))"},
        {"strCompare", compareArgs},
        {"strContains", compareArgs}};

    const QString logE = QStringLiteral("logarithm of x to base e (2.71828...)");
    // Here the keys hold their placeholder arguments, so choosing "sin(x)" puts "sin(x)" into the
    // text, to be edited by the user.
    mMathFuncAndTips = QMap<QString, QString>{{"sin(x)", "sine of x"},
                                              {"cos(x)", "cosine of x"},
                                              {"tan(x)", "tangens of x"},
                                              {"asin(x)", "arcus sine of x"},
                                              {"acos(x)", "arcus cosine of x"},
                                              {"atan(x)", "arcus tangens of x"},
                                              {"sinh(x)", "hyperbolic sine of x"},
                                              {"cosh(x)", "hyperbolic cosine of x"},
                                              {"tanh(x)", "hyperbolic tangens of x"},
                                              {"asinh(x)", "hyperbolic arcus sine of x"},
                                              {"acosh(x)", "hyperbolic arcus cosine of x"},
                                              {"atanh(x)", "hyperbolic arcus tangens of x"},
                                              {"log2(x)", "logarithm of x to base 2"},
                                              {"log10(x)", "logarithm of x to base 10"},
                                              {"log(x)", logE},
                                              {"ln(x)", logE},
                                              {"exp(x)", "e raised to the power of x"},
                                              {"sqrt(x)", "square root of x"},
                                              {"rint(x)", "round x to nearest integer"},
                                              {"abs(x)", "absolute value of x"},
                                              {"min(...)", "mininum of all arguments"},
                                              {"max(...)", "maximum of all arguments"},
                                              {"sum(...)", "sum of all arguments"},
                                              {"avg(...)", "mean value of all arguments"},
                                              {"rand(a, b)", "integer random number x with a <= x <= b"},
                                              {"fmod(a, b)", "floating point remainder of a/b"},
                                              {"e", "Eulerian number (2.71828...)"},
                                              {"pi", "Pi (3.141...)"},
                                              {"&&", "logical and"},
                                              {"||", "logical or"},
                                              {"!=", "not equel"},
                                              {"<=", "less or equal"},
                                              {">=", "greater or equal"},
                                              {"==", "equal"},
                                              {">", "greater than"},
                                              {"<", "less than"},
                                              {"/", "division: a/b"},
                                              {"^", "raise x to the power of y: x^y"},
                                              {"+", "addition: a+b"},
                                              {"-", "subtraction: a-b"},
                                              {"*", "multiplication: a*b"},
                                              {"?:", "if then else: a > 0 ? true : false"}};

    mCompleter = new QCompleter(this);
    mCompleter->setModelSorting(QCompleter::CaseInsensitivelySortedModel);
    mCompleter->setCaseSensitivity(Qt::CaseInsensitive);
    mCompleter->setWrapAround(false);
    mCompleter->setCompletionMode(QCompleter::PopupCompletion);
    mCompleter->setWidget(this);
    connect(mCompleter, SIGNAL(activated(QString)), this, SLOT(insertCompletion(QString)));
    // the completer's proxy model stays when its source model changes, and so does this one
    connect(mCompleter->popup()->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &NMParamEdit::showContextInfo);

    updateWhiteSpaceTab();
}

// Takes over the names, adds the reserved ones and keeps editComp as a plain pointer without
// owning it. The pointer is read at later key presses, so the component has to live until another
// one is set.
void NMParamEdit::setCompList(QMap<QString, QString> compList, NMModelComponent* editComp)
{
    mCompList = compList.keys();
    mCompToolTipMap = compList;
    for (auto it = mPreamblesAndTips.cbegin(); it != mPreamblesAndTips.cend(); ++it)
    {
        mCompList << it.key();
        mCompToolTipMap.insert(it.key(), it.value());
    }
    mCompList << QStringLiteral("ORVANE");
    mCompToolTipMap.insert(QStringLiteral("ORVANE"), QStringLiteral("ORVANE & Model Settings"));
    sortCaseInsensitively(mCompList);
    // The completer needs the list right away: the mode of a new editor is already component
    // completion, in which findCompletion does not fill it again.
    setCompleterList(mCompList);
    mEditComp = editComp;
}

void NMParamEdit::setCompleterList(const QStringList& list)
{
    // the completer deletes the model it had made its child before
    mCompleter->setModel(new QStringListModel(list, mCompleter));
}

// Works from the font in use, so it has to follow each zoom: a blank 5 pixels wide gives a stop of
// 20, one of 7.5 gives 30.
void NMParamEdit::updateWhiteSpaceTab()
{
    const QFontMetricsF metrics(currentCharFormat().font());
    setTabStopDistance(4 * metrics.horizontalAdvance(QLatin1Char(' ')));
}

void NMParamEdit::wheelEvent(QWheelEvent* event)
{
    // without Ctrl the wheel does nothing, so that the text does not scroll away while zooming
    if (event->modifiers() & Qt::ControlModifier)
    {
        if (event->angleDelta().y() + event->angleDelta().x() > 0)
        {
            zoomIn(2);
        }
        else
        {
            zoomOut(2);
        }
        updateWhiteSpaceTab();
    }
    // Accepting the event in both cases keeps it from going on to the parent widget, which might
    // scroll instead.
    event->accept();
}

void NMParamEdit::resetLists()
{
    setupValueCompleter(QString(), QString());
    setupPropCompleter(QString(), -1, false);
}

// While the popup is open the completer sends typed keys here first, and an ignored event goes
// back to the completer to handle. Other keys edit the text and then start a new search.
void NMParamEdit::keyPressEvent(QKeyEvent* event)
{
    QAbstractItemView* popup = mCompleter->popup();
    if (popup->isVisible())
    {
        // Kept for insertCompletion, which is called by the completer's signal and has no key
        // event to look at.
        mCtrlPressed = event->modifiers() & Qt::ControlModifier;
        switch (event->key())
        {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
            // without the row numbers, Tab inserts the value itself
            if (mCompletionMode == NM_PROPNAME_COMPLETION || mCompletionMode == NM_COLVALUE_COMPLETION)
            {
                // On Tab the maps go before the event returns to the completer, which then reports
                // the chosen entry to insertCompletion; finding no row number there, it leaves the
                // text as it is.
                resetLists();
                popup->hide();
            }
            event->ignore();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // the completer chooses the current entry
            event->ignore();
            // Leaving before the base class is called keeps a line break out of the text.
            return;
        default:
            break;
        }
    }

    // The base class goes first: findCompletion reads the text and the cursor, and both must
    // already include this key.
    QTextEdit::keyPressEvent(event);
    // Keys without text, such as arrows, and deletions end the completion. Setting the mode back
    // makes the next typed character build its list anew.
    if (event->text().isEmpty() || event->key() == Qt::Key_Backtab || event->key() == Qt::Key_Backspace)
    {
        mCompletionMode = NM_NO_COMPLETION;
        popup->hide();
        return;
    }

    mCompletionMode = findCompletion();
    qCDebug(lcParamEdit) << "completion mode: " << mCompletionMode;
    if (mCompletionMode == NM_NO_COMPLETION)
    {
        return;
    }
    QRect rect = cursorRect();
    rect.setWidth(popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width());
    mCompleter->complete(rect);
    // selected once the popup is open, and afresh (the first entry may sit in the row of the
    // previous one), so that the tip beside it is the first entry's
    popup->selectionModel()->clear();
    // Making the entry current selects it, which emits selectionChanged and so calls
    // showContextInfo. Without a match the index is invalid and no tip follows.
    popup->setCurrentIndex(mCompleter->completionModel()->index(0, 0));
}

// Checks the parts of the reference from right to left. In "$[tab:col:" a cursor at 4 gives
// component names with the prefix "ta", at 8 properties with "co", and at 10, behind the second
// colon, the values of the column.
NMParamEdit::CompletionMode NMParamEdit::findCompletion()
{
    // a reference never spans lines, so the cursor's line holds all of it
    const QTextCursor cursor = textCursor();
    const QString line = cursor.block().text();
    const int cpos = cursor.positionInBlock();

    mRexIt = mRegEx.globalMatch(line);
    QRegularExpressionMatch match;
    while (mRexIt.hasNext())
    {
        const QRegularExpressionMatch candidate = mRexIt.next();
        qCDebug(lcParamEdit) << "cpos=" << cpos << "match: " << candidate.captured() << " ("
                             << candidate.capturedStart() << "," << candidate.capturedEnd() << ")";
        // Both ends count as inside, since the cursor stands behind the character just typed,
        // often at the very end of the match.
        if (candidate.capturedStart() <= cpos && candidate.capturedEnd() >= cpos)
        {
            match = candidate;
            break;
        }
    }
    if (!match.hasMatch())
    {
        return NM_NO_COMPLETION;
    }

    const Capture open(match, "open");
    const Capture comp(match, "comp");
    const Capture sep1(match, "sep1");
    const Capture prop(match, "prop");
    const Capture sep2(match, "sep2");
    const Capture numidx(match, "numidx");
    const Capture stridx(match, "stridx");
    qCDebug(lcParamEdit) << "comp=" << comp.start << " sep1=" << (sep1.isSet() ? sep1.start : -1)
                         << " prop=" << prop.start << " sep2=" << (sep2.isSet() ? sep2.start : -1);

    if (sep2.isSet() && sep2.end <= cpos)
    {
        // An unchanged mode reuses the list, so the table is read once on entering the index and
        // not on each key.
        const CompletionMode mode = mCompletionMode == NM_COLVALUE_COMPLETION
                                        ? NM_COLVALUE_COMPLETION
                                        : setupValueCompleter(comp.text, prop.text);
        QString prefix;
        // Digits count as numidx when brackets follow them; an index still being typed is looked
        // for in stridx. If both are empty, the rest of the match is the prefix.
        if (numidx.isSet())
        {
            prefix = numidx.upTo(cpos);
        }
        else if (stridx.isSet())
        {
            prefix = stridx.upTo(cpos);
        }
        else
        {
            prefix = line.mid(sep2.end, match.capturedEnd() - sep2.end);
        }
        qCDebug(lcParamEdit) << "value completion prefix: " << prefix;
        if (mode != NM_NO_COMPLETION)
        {
            mCompleter->setCompletionPrefix(prefix);
        }
        return mode;
    }

    if (!sep1.isSet() || cpos < sep1.end)
    {
        // A cursor before the name has nothing to complete, and one between the two underscores is
        // past it: in "tab__" the name ends at 3, so position 4 gives no completion.
        if (!comp.isSet() || cpos <= comp.start || cpos > comp.end)
        {
            return NM_NO_COMPLETION;
        }
        // Another mode may have left its own list in the completer, so the names are put back on
        // entering.
        if (mCompletionMode != NM_COMPNAME_COMPLETION)
        {
            setCompleterList(mCompList);
        }
        mCompleter->setCompletionPrefix(comp.upTo(cpos));
        return NM_COMPNAME_COMPLETION;
    }

    bool dataOnly = false;
    if (sep1.text == kUnderscores)
    {
        if (!mMuParserParameterList.contains(mEditParameter))
        {
            return NM_NO_COMPLETION;
        }
        dataOnly = true;
    }
    else if (!open.isSet())
    {
        return NM_NO_COMPLETION;
    }

    // cursor.position() counts from the start of the document, unlike cpos; behind a separator it
    // is at least 1, which setupPropCompleter requires to build a list.
    const CompletionMode mode = mCompletionMode == NM_PROPNAME_COMPLETION
                                    ? NM_PROPNAME_COMPLETION
                                    : setupPropCompleter(comp.text, cursor.position(), dataOnly);
    if (mode != NM_NO_COMPLETION)
    {
        mCompleter->setCompletionPrefix(prop.isSet() ? prop.upTo(cpos) : QString());
    }
    return mode;
}

// Looks the name up as a component first, then as "func", "math" or "ORVANE", so a component of
// that name wins. An unknown name leaves the completer's list unchanged and switches completion
// off.
NMParamEdit::CompletionMode NMParamEdit::setupPropCompleter(const QString& comp, int propPos, bool dataOnly)
{
    if (comp.isEmpty() && propPos < 0)
    {
        mPropPos = -1;
        mPropToolTipMap.clear();
        return NM_NO_COMPLETION;
    }
    if (comp.isEmpty() || propPos <= 0)
    {
        return NM_PROPNAME_COMPLETION;
    }

    mPropToolTipMap.clear();
    QStringList props;
    // A name offered twice keeps the tip of the later call: a column that is also a component
    // property shows "Component Property".
    auto offer = [&](const QStringList& names, const QString& tip) {
        for (const QString& name : names)
        {
            props << name;
            mPropToolTipMap.insert(name, tip);
        }
    };

    if (NMModelComponent* component = getModelComponent(comp))
    {
        NMModelController* controller = NMGlobalHelper::getModelController();
        if (controller != nullptr)
        {
            const QStringList columns = controller->getDataComponentProperties(
                component, NMModelController::NM_DATAPROP_COLUMNS, mayRunForTable(*controller));
            offer(columns, QStringLiteral("TableColumn"));
            if (!columns.isEmpty())
            {
                offer({QStringLiteral("rowcount"), QStringLiteral("columncount")}, QStringLiteral("TableProperty"));
            }
            if (!dataOnly)
            {
                auto* aggr = qobject_cast<NMIterableComponent*>(component);
                if (aggr != nullptr && aggr->getProcess() != nullptr)
                {
                    offer(controller->getPropertyList(aggr->getProcess()), QStringLiteral("Process Parameter"));
                }
                offer(controller->getPropertyList(component), QStringLiteral("Component Property"));
            }
        }
        props.removeDuplicates();
        for (const QString& name : qAsConst(mPropBlackList))
        {
            props.removeAll(name);
            mPropToolTipMap.remove(name);
        }
    }
    else if (comp == QLatin1String("func"))
    {
        props = mFunctionsAndTips.keys();
        mPropToolTipMap = mFunctionsAndTips;
    }
    else if (comp == QLatin1String("math"))
    {
        props = mMathFuncAndTips.keys();
        mPropToolTipMap = mMathFuncAndTips;
    }
    else if (comp.compare(QLatin1String("ORVANE"), Qt::CaseInsensitive) == 0)
    {
        offer(NMGlobalHelper::getUserSettingsList(), QStringLiteral("ORVANE Setting"));
        offer(NMGlobalHelper::getModelSettingsList(), QStringLiteral("Model Setting"));
    }
    else
    {
        return NM_NO_COMPLETION;
    }

    sortCaseInsensitively(props);
    mPropPos = propPos;
    setCompleterList(props);
    return NM_PROPNAME_COMPLETION;
}

// Reads the values into mValueIdxMap and offers its keys; insertCompletion later looks the chosen
// text up there to get its row number.
NMParamEdit::CompletionMode NMParamEdit::setupValueCompleter(const QString& comp, const QString& prop)
{
    // Cleared before the first return, so that no path out of here leaves row numbers of another
    // column behind.
    mValueIdxMap.clear();
    if (comp.isEmpty())
    {
        return NM_NO_COMPLETION;
    }

    if (NMModelComponent* component = getModelComponent(comp))
    {
        NMModelController* controller = NMGlobalHelper::getModelController();
        const otb::AttributeTable::Pointer tab =
            controller != nullptr ? controller->getComponentTable(component, mayRunForTable(*controller)) : nullptr;
        // One negative number covers a missing controller, a missing table and an unknown column.
        const int col = tab.IsNotNull() ? tab->ColumnExists(prop.toUtf8().toStdString()) : -1;
        if (col < 0)
        {
            return NM_NO_COMPLETION;
        }
        mValueIdxMap = readColumnValues(tab.GetPointer(), col);
        QStringList values = mValueIdxMap.keys();
        sortCaseInsensitively(values);
        setCompleterList(values);
        return NM_COLVALUE_COMPLETION;
    }

    if (comp.compare(QLatin1String("ORVANE"), Qt::CaseInsensitive) == 0 &&
        NMGlobalHelper::getUserSettingsList().contains(prop))
    {
        // A user setting is handled like a column with one row: its value is offered and stands
        // for the index 1.
        const QString value = NMGlobalHelper::getUserSetting(prop);
        mValueIdxMap.insert(value, 1);
        setCompleterList({value});
        return NM_COLVALUE_COMPLETION;
    }
    return NM_NO_COMPLETION;
}

NMModelComponent* NMParamEdit::getModelComponent(const QString& name) const
{
    NMModelController* controller = NMGlobalHelper::getModelController();
    NMModelComponent* comp = controller != nullptr ? controller->getComponent(name) : nullptr;
    if (comp == nullptr && mEditComp != nullptr)
    {
        // The search by UserID needs an iterable component to start from; if the edited one is
        // not, its host takes that place, and with no host the result is null.
        NMIterableComponent* start = qobject_cast<NMIterableComponent*>(mEditComp);
        if (start == nullptr)
        {
            start = mEditComp->getHostComponent();
        }
        comp = start != nullptr ? start->findUpstreamComponentByUserId(name) : nullptr;
    }
    return comp;
}

void NMParamEdit::insertCompletion(const QString& completion)
{
    QString text = completion;
    // With forest = 3 in the map, choosing "forest" inserts 3. The text itself goes in when
    // mCtrlPressed is set or the map was emptied by Tab.
    if (mCompletionMode == NM_COLVALUE_COMPLETION && !mCtrlPressed && mValueIdxMap.contains(completion))
    {
        text = QString::number(mValueIdxMap.value(completion));
    }

    QTextCursor cursor = textCursor();
    const int end = cursor.position();
    // Selects the typed prefix, so the insertion replaces it: at position 14 with the prefix "fo",
    // 12 to 14 is overwritten. This also gives the entry its own upper and lower case.
    cursor.setPosition(end - mCompleter->completionPrefix().length());
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.insertText(text);
    setTextCursor(cursor);

    if (mCompletionMode == NM_COLVALUE_COMPLETION)
    {
        setupValueCompleter(QString(), QString());
    }
    else if (mCompletionMode == NM_PROPNAME_COMPLETION)
    {
        setupPropCompleter(QString(), -1, false);
    }
    // The list no longer fits the text, so the next key has to enter its mode afresh.
    mCompletionMode = NM_NO_COMPLETION;
}

void NMParamEdit::showContextInfo(QItemSelection newsel, QItemSelection /*oldsel*/)
{
    QAbstractItemView* popup = mCompleter->popup();
    // The selection also changes when it is cleared or while the popup is still closed; then there
    // is no entry to place a tip beside.
    if (!popup->isVisible() || newsel.isEmpty() || mCompletionMode == NM_NO_COMPLETION)
    {
        return;
    }
    const QModelIndex index = newsel.indexes().first();
    const int rowHeight = popup->sizeHintForRow(0);
    // Rows scrolled out above do not count: with entry 7, top row 4 and a row height of 20 the
    // offset is 60, and in a popup 100 high, whose limit is 79, y becomes 44.
    const int offset = (index.row() - popup->indexAt(QPoint(0, 0)).row()) * rowHeight;
    const int y = (offset < 0 ? 0 : std::min(offset, popup->height() - 1 - rowHeight)) - 16;
    const int x = popup->sizeHintForColumn(0) + popup->verticalScrollBar()->sizeHint().width();
    const QPoint pos = popup->mapToGlobal(QPoint(x, y));

    const QString entry = index.data(Qt::DisplayRole).toString();
    const QString tip = mCompletionMode == NM_PROPNAME_COMPLETION ? mPropToolTipMap.value(entry)
                                                                   : mCompToolTipMap.value(entry);
    // an unchanged tooltip text does not move, so show another text first
    if (tip == mLastTip)
    {
        QToolTip::showText(pos, QStringLiteral("%1 ").arg(tip));
    }
    QToolTip::showText(pos, tip);
    mLastTip = tip;
}
