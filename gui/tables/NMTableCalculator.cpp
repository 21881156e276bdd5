/*
 * Evaluates a formula for the rows of a table model and either writes the results to a column or
 * collects the rows where it holds as a selection; it also computes column statistics and
 * normalised copies of columns. calculate() takes the formula apart into numeric variables and
 * string terms, kept in parallel lists, and then follows a numeric path through the parser or a
 * text path that substitutes values. visitRows() is the row loop they share, with row filter,
 * skipped rows, progress and cancelling. The formula and either a result column or selection mode
 * must be set before calculate().
 */
#include "NMTableCalculator.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <string>
#include <utility>

#include <QAbstractItemModel>
#include <QElapsedTimer>
#include <QHash>
#include <QTime>

#include "itkExceptionObject.h"

#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "nmRunDuration.h"

namespace
{

const char* const ctx = "NMTableCalculator";

// An operand: a name, a text in single quotes or a number.
const QString kOperand = QStringLiteral("[_a-zA-Z]+[_a-zA-Z\\d]*|'[\\w\\d\\s\\W]*'|\\d*\\.*\\d+");

// The operators of a term. The word operators count only as whole words, so that a column
// name such as rainfall or min_dist is never cut at the "in" inside it.
const QString kOperator = QStringLiteral(
    "=|!=|>|<|>=|<=|==|\\+|-|\\*|/|\\^"
    "|(?<![_a-zA-Z\\d])in(?![_a-zA-Z\\d])|!in(?![_a-zA-Z\\d])"
    "|(?<![_a-zA-Z\\d])startsWith(?![_a-zA-Z\\d])|(?<![_a-zA-Z\\d])endsWith(?![_a-zA-Z\\d])"
    "|(?<![_a-zA-Z\\d])contains(?![_a-zA-Z\\d])");

// Cuts the function at brackets and commas, so that the arguments of a call such as max(a, b) are
// looked at one by one.
const QRegularExpression& piecePattern()
{
    static const QRegularExpression re(QStringLiteral("[(),]"));
    return re;
}

// Cuts a piece at its logical signs. parseFunction looks for one string term per part, so both
// sides of "a in b && c in d" are found only because they are separated here.
const QRegularExpression& logicPattern()
{
    static const QRegularExpression re(QStringLiteral("&&|\\?|:|\\|\\|"));
    return re;
}

// Group 1 is the left operand, group 2 the operator and group 3 the right operand; parseTerm reads
// them by number, so kOperand and kOperator must not gain capturing groups. The sign > comes
// before >= in kOperator, yet >= is still captured whole: no operand can start with =, so the
// match backtracks to the longer sign.
const QRegularExpression& termPattern()
{
    static const QRegularExpression re(QStringLiteral("(%1)\\s*(%2)\\s*(%1)").arg(kOperand, kOperator));
    return re;
}

// Serves for splitting only. With no operand behind it to force the longer sign, == is cut as two
// single = signs, and the empty text between them is dropped by SkipEmptyParts.
const QRegularExpression& operatorPattern()
{
    static const QRegularExpression re(QStringLiteral("(?:%1)").arg(kOperator));
    return re;
}

// Group 1 is the text without its quotes. The match is greedy and runs from the first quote to the
// last one.
const QRegularExpression& quotedPattern()
{
    static const QRegularExpression re(QStringLiteral("'([\\w\\d\\s\\W]*)'"));
    return re;
}

/*! Matches \a word where it is not part of a longer word. */
QRegularExpression wholeWordPattern(const QString& word, Qt::CaseSensitivity cs)
{
    // With Unicode properties \w covers letters beyond ASCII too, so a column named H is not found
    // inside Höhe.
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (cs == Qt::CaseInsensitive)
    {
        options |= QRegularExpression::CaseInsensitiveOption;
    }
    return QRegularExpression(QStringLiteral("(?<!\\w)%1(?!\\w)").arg(QRegularExpression::escape(word)), options);
}

/*! \a text with every match of \a re replaced by \a by, taken literally (cell values may hold
 *  backslashes). */
QString replaceLiterally(const QString& text, const QRegularExpression& re, const QString& by)
{
    // The result is built in one pass over the original text, so an inserted value is never
    // searched again. With 7 for the whole word a, "a + ab + a" becomes "7 + ab + 7".
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch m = it.next();
        result += text.midRef(from, m.capturedStart() - from);
        result += by;
        from = m.capturedEnd();
    }
    // A match of at least one character ends behind position 0, so from is still 0 only if nothing
    // matched.
    if (from == 0)
    {
        return text;
    }
    result += text.midRef(from);
    return result;
}

// Variable names and the expression both reach the parser through this conversion, so a column
// name beyond ASCII has the same bytes in DefineVar and in SetExpr.
std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

/*! Unsets the parser's variables when a run ends, so that it never keeps the addresses of
 *  value holders that are gone. */
struct NMParserVarsGuard
{
    otb::MultiParser* parser;
    ~NMParserVarsGuard() { parser->ClearVar(); }
};

} // namespace

/*! The value holders of one numeric run: they live for the whole run, and the parser reads
 *  them through the addresses bound once before the first row. */
struct NMNumericRun
{
    /*! The results a comparison term keeps, enough for the categories of a column. */
    static constexpr int kMaxKnown = 4096;

    /*! A string comparison (column -1), or a text column used as a number. */
    struct TermValue
    {
        // Index into the calculator's parallel term lists. It can differ from the position in
        // terms, because bindNumericRun leaves out terms that are no longer in the expression.
        int term;
        int column;
        QString text;
        /*! The operand side that is a column while the other is a fixed text, else -1. */
        int varying;
        /*! The comparison's result by the varying side's text. */
        QHash<QString, int> known;
    };

    // varColumns[i] is the model column that feeds vars[i], and termValues[i] is the current row's
    // value of terms[i]. Neither vars nor termValues may change size after bindNumericRun has
    // handed the addresses of their elements to the parser.
    std::vector<int> varColumns;
    std::vector<double> vars;
    std::vector<TermValue> terms;
    std::vector<double> termValues;
};

NMTableCalculator::NMTableCalculator(QAbstractItemModel* model, QObject* parent)
    : QObject(parent), mModel(model), mRaw2Source(nullptr), mbRowFilter(false), mSelectionModeOn(false),
      mbCanceled(false), mLogger(nullptr), mNumSel(0), mResultColumnIndex(-1), mResultColumnType(QVariant::String)
{
    // mLogger is still null during this call, so initCalculator has to do without logging.
    initCalculator();
    mLogger = NMGlobalHelper::createLogger(this);
}

NMTableCalculator::~NMTableCalculator() = default;

// Drops the function, the result column, the filter and both selections, and starts with a new
// parser. The list given to setRaw2Source stays in force.
void NMTableCalculator::initCalculator()
{
    mParser = otb::MultiParser::New();
    mFunction.clear();
    mResultColumn.clear();
    mResultColumnIndex = -1;
    mResultColumnType = QVariant::String;
    clearLists();
    mbRowFilter = false;
    mSelectionModeOn = false;
    mInputSelection.clear();
    mOutputSelection.clear();
}

// The first two lists belong together by index, and so do the last four: entry t of each describes
// string term t. Code that adds to one list of a group must add to all of them.
void NMTableCalculator::clearLists()
{
    mFuncVars.clear();
    mFuncFields.clear();
    mslStrTerms.clear();
    mLstStrLeftRight.clear();
    mLstLstStrFields.clear();
    mLstNMStrOperator.clear();
}

void NMTableCalculator::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    // The message follows the class name directly, which is why the texts passed in start with a
    // colon and a space.
    nmLogNow(mLogger, type, QLatin1String(ctx) + msg, true);
}

void NMTableCalculator::throwError(const QString& description) const
{
    itk::ExceptionObject e(__FILE__, __LINE__, utf8(description).c_str(), ctx);
    throw e;
}

void NMTableCalculator::setFunction(const QString& function)
{
    mFunction = function;
}

// On failure the former result column stays in force. The type is taken once, here, and
// calculate() later chooses between the numeric and the text path by it.
bool NMTableCalculator::setResultColumn(const QString& name)
{
    const int idx = getColumnIndex(name);
    if (idx < 0)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Specified Column couldn't be found in the table!"));
        return false;
    }
    mResultColumn = name;
    mResultColumnIndex = idx;
    mResultColumnType = getColumnType(idx);
    return true;
}

// Returns whether a filter is now in force. An empty selection means all rows, not none.
bool NMTableCalculator::setRowFilter(const QItemSelection& sel)
{
    if (sel.isEmpty())
    {
        mbRowFilter = false;
        mInputSelection.clear();
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral(": Selection is empty! Row filter is turned off!"));
        return false;
    }
    mInputSelection = sel;
    mbRowFilter = true;
    return true;
}

void NMTableCalculator::setSelectionMode(bool mode)
{
    mSelectionModeOn = mode;
}

// Only the pointer is kept, so the list must outlive the runs that use it. Passing null turns the
// skipping of rows off.
void NMTableCalculator::setRaw2Source(const QList<int>* raw2source)
{
    mRaw2Source = raw2source;
}

// Points to a member of the calculator: the next run in selection mode replaces its content, and
// initCalculator() empties it.
const QItemSelection* NMTableCalculator::getSelection()
{
    return &mOutputSelection;
}

long NMTableCalculator::getSelectionCount()
{
    return mNumSel;
}

// The flag is looked at between rows, so the row in progress is finished and values already
// written stay in the model.
void NMTableCalculator::cancelRequested()
{
    mbCanceled = true;
}

// Signs without a text comparison, such as + or a single =, give NM_STR_UNKNOWN. bindNumericRun
// then uses the text columns of that term as numbers.
NMTableCalculator::NMStrOperator NMTableCalculator::getStrOperator(const QString& strOp)
{
    // the signs as written, then the words in any case
    static const std::pair<const char*, NMStrOperator> signs[] = {{">", NM_STR_GT},  {">=", NM_STR_GTEQ},
                                                                  {"<", NM_STR_LT},  {"<=", NM_STR_LTEQ},
                                                                  {"==", NM_STR_EQ}, {"!=", NM_STR_NEQ}};
    // The entries must be in lower case, as they are compared with the lowered operator.
    static const std::pair<const char*, NMStrOperator> words[] = {{"in", NM_STR_IN},
                                                                  {"!in", NM_STR_NOTIN},
                                                                  {"contains", NM_STR_CONTAINS},
                                                                  {"startswith", NM_STR_STARTSWITH},
                                                                  {"endswith", NM_STR_ENDSWITH}};
    for (const auto& s : signs)
    {
        if (strOp == QLatin1String(s.first))
        {
            return s.second;
        }
    }
    const QString op = strOp.toLower();
    for (const auto& w : words)
    {
        if (op == QLatin1String(w.first))
        {
            return w.second;
        }
    }
    return NM_STR_UNKNOWN;
}

int NMTableCalculator::getColumnIndex(const QString& name)
{
    return NMGlobalHelper::findColumn(mModel, name);
}

// The type is that of a displayed value, not of a declared column. A column holding only NULLs is
// read to its end and then takes the type its first cell reports.
QVariant::Type NMTableCalculator::getColumnType(int col)
{
    if (mModel == nullptr)
    {
        return QVariant::Invalid;
    }
    // An SQL column whose first cells are NULL takes its type from its first value.
    const int nrows = mModel->rowCount();
    for (int row = 0; row < nrows; ++row)
    {
        const QVariant value = mModel->data(mModel->index(row, col), Qt::DisplayRole);
        if (!value.isNull())
        {
            return value.type();
        }
    }
    return mModel->data(mModel->index(0, col), Qt::DisplayRole).type();
}

bool NMTableCalculator::isNumericColumn(int col)
{
    const QVariant::Type type = getColumnType(col);
    // In the QVariant enumeration Int, UInt, LongLong, ULongLong, Double and Char follow each
    // other. Bool lies below this range and String above it, so neither counts as numeric.
    return type >= QVariant::Int && type <= QVariant::Char;
}

bool NMTableCalculator::isStringColumn(int col)
{
    return getColumnType(col) == QVariant::String;
}

// A name that occurs twice in the function is entered twice; bindNumericRun drops the repeats.
void NMTableCalculator::addFuncVar(const QString& name, int column)
{
    mFuncVars << name;
    mFuncFields << column;
}

// Fills the lists for both calculation paths. For "name in 'oak elm' && area > 5" the parts are
// "name in 'oak elm' " and " area > 5": with name a text column, the first becomes a string term,
// while the second only adds area to the numeric variables. The lists are appended to, so
// calculate() clears them first.
bool NMTableCalculator::parseFunction()
{
    if (mFunction.isEmpty() || (mResultColumnIndex < 0 && !mSelectionModeOn))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Function or result column has not been set!"));
        return false;
    }

    const QStringList pieces = mFunction.split(piecePattern(), Qt::SkipEmptyParts);
    for (const QString& piece : pieces)
    {
        const QStringList subPieces = piece.split(logicPattern(), Qt::SkipEmptyParts);
        for (const QString& sub : subPieces)
        {
            const QRegularExpressionMatch match = termPattern().match(sub);
            if (!match.hasMatch())
            {
                parseOperands(sub);
                continue;
            }
            // Only the first term of a sub-piece can be a string comparison; the column names
            // around it (b in a * 2 + b) still stand for the row's values.
            parseOperands(sub.left(match.capturedStart(0)));
            parseTerm(sub, match);
            parseOperands(sub.mid(match.capturedEnd(0)));
        }
    }
    return true;
}

// Looks up what is left between the operators as column names. Numbers, function names and blanks
// match no column and are passed over, to be left to the parser.
void NMTableCalculator::parseOperands(const QString& text)
{
    const QStringList parts = text.split(operatorPattern(), Qt::SkipEmptyParts);
    for (const QString& part : parts)
    {
        const QString name = part.trimmed();
        const int col = name.isEmpty() ? -1 : getColumnIndex(name);
        if (col < 0)
        {
            continue;
        }
        if (isStringColumn(col))
        {
            // One-element lists mark a text column that stands outside a term; bindNumericRun
            // tells it from a term by that size.
            mslStrTerms << name;
            mLstStrLeftRight << QStringList{name};
            mLstLstStrFields << QList<int>{col};
            mLstNMStrOperator << NM_STR_UNKNOWN;
        }
        else
        {
            addFuncVar(name, col);
        }
    }
}

// Sorts the two operands of a term. A text column enters fields with its index; anything else
// enters as -1, and a numeric column also becomes a variable. For "name == 'x'" with name in
// column 2, fields is {2, -1} and the texts are {name, x}.
void NMTableCalculator::parseTerm(const QString& subPiece, const QRegularExpressionMatch& match)
{
    const QString operands[2] = {match.captured(1), match.captured(3)};
    QList<int> fields;
    bool stringSide = false;
    for (const QString& operand : operands)
    {
        const int col = getColumnIndex(operand);
        if (col >= 0 && isStringColumn(col))
        {
            fields << col;
            stringSide = true;
        }
        else
        {
            fields << -1;
            if (col >= 0)
            {
                addFuncVar(operand, col);
            }
        }
    }
    // A term without a text column stays in the expression as it is, and the parser evaluates it.
    if (!stringSide)
    {
        return;
    }

    QStringList texts;
    for (int side = 0; side < 2; ++side)
    {
        texts << (fields[side] >= 0 ? operands[side] : quotedPattern().match(operands[side]).captured(1));
    }
    // The whole sub-piece is kept with its spaces, because bindNumericRun searches the function
    // for this text and puts a variable in its place.
    mslStrTerms << subPiece;
    mLstStrLeftRight << texts;
    mLstLstStrFields << fields;
    mLstNMStrOperator << getStrOperator(match.captured(2));
}

// Calls step(row, range) for the rows to be processed, where range is the index of the filter
// range, or 0 without a filter. step returns whether the row counts towards progress. The caller
// owns the counter, so progress runs on over several calls: two passes over 1500 rows signal 1000,
// 2000 and 3000.
template <class TStep>
void NMTableCalculator::visitRows(long& counter, TStep step)
{
    if (mModel == nullptr)
    {
        return;
    }
    const int nrows = mModel->rowCount();
    auto visitRange = [&](int top, int bottom, int range) {
        // A filter range may reach beyond the rows the model has now, so both ends are clamped.
        for (int row = std::max(top, 0); row <= std::min(bottom, nrows - 1); ++row)
        {
            // A negative entry excludes the row. Rows beyond the end of the list are processed.
            if (mRaw2Source != nullptr && row < mRaw2Source->size() && mRaw2Source->at(row) < 0)
            {
                continue;
            }
            if (mbCanceled)
            {
                return false;
            }
            // The counter moves only if step returned true, so rows that failed do not repeat or
            // advance a progress signal.
            if (step(row, range) && ++counter % 1000 == 0)
            {
                emit signalProgress(static_cast<int>(counter));
            }
        }
        return true;
    };

    if (!mbRowFilter)
    {
        visitRange(0, nrows - 1, 0);
        return;
    }
    for (int range = 0; range < mInputSelection.size(); ++range)
    {
        if (!visitRange(mInputSelection.at(range).top(), mInputSelection.at(range).bottom(), range))
        {
            return;
        }
    }
}

// value is overwritten on failure too, so callers have to go by the returned flag.
bool NMTableCalculator::readNumber(int row, int col, double& value) const
{
    bool ok = false;
    value = mModel->data(mModel->index(row, col), Qt::DisplayRole).toDouble(&ok);
    return ok;
}

// Yields the text of one side of a term for a row. A fixed text comes back as it was written
// between the quotes, while cell text loses its outer blanks.
QString NMTableCalculator::strOperand(int term, int side, int row) const
{
    const int col = mLstLstStrFields.at(term).at(side);
    if (col < 0)
    {
        return mLstStrLeftRight.at(term).at(side);
    }
    // most cells have nothing to trim
    QString text = mModel->data(mModel->index(row, col), Qt::DisplayRole).toString();
    // The test for an empty text must come first, as front() and back() need at least one
    // character.
    if (text.isEmpty() || (!text.front().isSpace() && !text.back().isSpace()))
    {
        return text;
    }
    return text.trimmed();
}

// slot counts the entries of run.terms, while term.term is the index into the parsed lists; the
// two must not be mixed up.
int NMTableCalculator::comparisonAt(std::size_t slot, int row, NMNumericRun& run) const
{
    NMNumericRun::TermValue& term = run.terms[slot];
    if (term.varying < 0)
    {
        return strComparison(term.term, strOperand(term.term, 0, row), strOperand(term.term, 1, row));
    }
    // a column compared with a fixed text: each distinct cell text is compared once
    const QString text = strOperand(term.term, term.varying, row);
    const auto known = term.known.constFind(text);
    if (known != term.known.constEnd())
    {
        return known.value();
    }
    // The fixed text is on the other side, 1 - varying. The sides keep their order in the call
    // below, since "name > 'b'" and "'b' > name" differ.
    const QString fixed = mLstStrLeftRight.at(term.term).at(1 - term.varying);
    const int holds = term.varying == 0 ? strComparison(term.term, text, fixed) : strComparison(term.term, fixed, text);
    // Once the table is full, new texts are compared each time they occur, which bounds the memory
    // for columns with many distinct values.
    if (term.known.size() < NMNumericRun::kMaxKnown)
    {
        term.known.insert(text, holds);
    }
    return holds;
}

// Returns 1 or 0, as the parser reads the result as a number.
int NMTableCalculator::strComparison(int term, const QString& l, const QString& r) const
{
    const NMStrOperator op = mLstNMStrOperator.at(term);
    switch (op)
    {
    case NM_STR_GT:
    case NM_STR_GTEQ:
    case NM_STR_LT:
    case NM_STR_LTEQ:
    case NM_STR_EQ:
    case NM_STR_NEQ:
    {
        // Order and equality follow the locale's collation, whereas the word operators below
        // ignore case.
        const int c = QString::localeAwareCompare(l, r);
        const bool holds = op == NM_STR_GT     ? c > 0
                           : op == NM_STR_GTEQ ? c >= 0
                           : op == NM_STR_LT   ? c < 0
                           : op == NM_STR_LTEQ ? c <= 0
                           : op == NM_STR_EQ   ? c == 0
                                               : c != 0;
        return holds ? 1 : 0;
    }
    case NM_STR_IN:
    case NM_STR_NOTIN:
    {
        // the words of l; an empty text has none
        const QStringList words = l.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Each word of l is searched as a substring of r, and one hit decides. For l "red fox" and
        // r "Red, blue", in holds through red and !in holds through fox. An empty l gives 0 for
        // both.
        const bool found = op == NM_STR_IN;
        return std::any_of(words.cbegin(), words.cend(),
                           [&](const QString& w) { return r.contains(w, Qt::CaseInsensitive) == found; })
                   ? 1
                   : 0;
    }
    case NM_STR_CONTAINS:
        return l.contains(r, Qt::CaseInsensitive) ? 1 : 0;
    case NM_STR_STARTSWITH:
        return l.startsWith(r, Qt::CaseInsensitive) ? 1 : 0;
    case NM_STR_ENDSWITH:
        return l.endsWith(r, Qt::CaseInsensitive) ? 1 : 0;
    default:
        return 0;
    }
}

// Returns false only if the function could not be taken apart for lack of settings. Errors in the
// expression itself arrive as an itk::ExceptionObject from the numeric path.
bool NMTableCalculator::calculate()
{
    clearLists();
    if (!parseFunction())
    {
        return false;
    }
    // Selection mode takes the numeric path whatever the type of the result column, since it needs
    // a truth value for each row.
    if (mResultColumnType != QVariant::String || mSelectionModeOn)
    {
        doNumericCalcSelection();
    }
    else
    {
        doStringCalculation();
    }
    return true;
}

// Turns the parsed lists into one expression and binds its variables. With name a text column and
// area a numeric one, "name == 'x' && area > 5" becomes "_nm_term_0&& area > 5", with _nm_term_0
// set to 1 or 0 for each row and area read from its column.
void NMTableCalculator::bindNumericRun(NMNumericRun& run)
{
    // The expression is parsed once: the string terms become variables that hold each row's
    // value, as the numeric variables do. Their names must not occur in the function.
    QString expression = mFunction;
    QString prefix = QStringLiteral("_nm_term_");
    // The test ignores case because the replacements below do. A prefix found in the function
    // could otherwise be altered by them or clash with a column name.
    while (mFunction.contains(prefix, Qt::CaseInsensitive))
    {
        prefix.prepend(QLatin1Char('_'));
    }
    QStringList termNames;
    auto addTermValue = [&](int term, int column, const QString& text) {
        // The number is the position the term will take in run.terms, so termNames and run.terms
        // stay in step even when a term is dropped.
        const QString name = prefix + QString::number(run.terms.size());
        // A comparison is replaced wherever its text occurs, so a repeated one shares the first
        // variable. A column name is replaced as a whole word only, or id would also be hit inside
        // width.
        const QString replaced =
            column < 0 ? QString(expression).replace(text, name, Qt::CaseInsensitive)
                       : replaceLiterally(expression, wholeWordPattern(text, Qt::CaseInsensitive), name);
        // a term whose text an earlier one took over is not part of the expression
        if (replaced == expression)
        {
            return;
        }
        expression = replaced;
        const QList<int>& fields = mLstLstStrFields.at(term);
        int varying = -1;
        // Exactly one side is a text column, so the result depends on that cell's text alone and
        // can be remembered. With two columns varying stays -1.
        if (column < 0 && (fields.at(0) < 0) != (fields.at(1) < 0))
        {
            varying = fields.at(0) >= 0 ? 0 : 1;
        }
        run.terms.push_back({term, column, text, varying, {}});
        termNames << name;
    };
    for (int t = 0; t < mslStrTerms.size(); ++t)
    {
        const QList<int>& fields = mLstLstStrFields.at(t);
        if (fields.size() == 1)
        {
            addTermValue(t, fields.at(0), mslStrTerms.at(t));
        }
        else if (mLstNMStrOperator.at(t) != NM_STR_UNKNOWN)
        {
            addTermValue(t, -1, mslStrTerms.at(t));
        }
        else
        {
            // no string operator (id * 2): its text columns are used as numbers
            for (int side = 0; side < 2; ++side)
            {
                if (fields.at(side) >= 0)
                {
                    addTermValue(t, fields.at(side), mLstStrLeftRight.at(t).at(side));
                }
            }
        }
    }

    QStringList varNames;
    for (int v = 0; v < mFuncVars.size(); ++v)
    {
        // The check respects case, so two spellings of a column in the function each get a
        // variable of their own.
        if (!varNames.contains(mFuncVars.at(v)))
        {
            varNames << mFuncVars.at(v);
            run.varColumns.push_back(mFuncFields.at(v));
        }
    }
    // Both vectors must have their final size before the loops below take addresses of their
    // elements.
    run.vars.assign(run.varColumns.size(), 0.0);
    run.termValues.assign(run.terms.size(), 0.0);

    try
    {
        for (std::size_t v = 0; v < run.vars.size(); ++v)
        {
            mParser->DefineVar(utf8(varNames.at(static_cast<int>(v))), &run.vars[v]);
        }
        for (std::size_t t = 0; t < run.termValues.size(); ++t)
        {
            mParser->DefineVar(utf8(termNames.at(static_cast<int>(t))), &run.termValues[t]);
        }
    }
    catch (const mu::ParserError& e)
    {
        throwError(QString::fromStdString(e.GetMsg()));
    }
    try
    {
        mParser->SetExpr(utf8(expression));
    }
    catch (const mu::ParserError& e)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Invalid expression detected!"));
        throwError(QString::fromStdString(e.GetMsg()));
    }
}

// Runs the bound expression over the rows. In selection mode, neighbouring selected rows are
// joined into ranges: rows 3, 4, 5 and 7 give the ranges 3 to 5 and 7 to 7.
void NMTableCalculator::doNumericCalcSelection()
{
    if (mSelectionModeOn)
    {
        mbCanceled = false;
        mOutputSelection.clear();
        mNumSel = 0;
    }
    QElapsedTimer timer;
    timer.start();

    NMNumericRun run;
    // Declared after run, so it is destroyed before it and the parser lets go of the addresses
    // while they are still valid. It stands before bindNumericRun so that it also acts when
    // binding throws.
    const NMParserVarsGuard guard{mParser.GetPointer()};
    bindNumericRun(run);

    // the open range of selected rows
    int first = -1;
    int last = -1;
    int firstRange = -1;
    auto closeRange = [&]() {
        if (first >= 0)
        {
            mOutputSelection.append(QItemSelectionRange(mModel->index(first, 0), mModel->index(last, 0)));
            first = -1;
        }
    };
    long counter = 0;
    visitRows(counter, [&](int row, int range) {
        const bool selected = processNumericCalcSelection(row, run);
        if (mSelectionModeOn)
        {
            // Rows passed over by visitRows show up as a gap after last. A change of filter range
            // also closes the open one, so no output range spans two filter ranges.
            if (!selected || row != last + 1 || range != firstRange)
            {
                closeRange();
            }
            if (selected)
            {
                if (first < 0)
                {
                    first = row;
                    firstRange = range;
                }
                last = row;
            }
        }
        return true;
    });
    // A range that reaches the last visited row has no later row to close it.
    closeRange();

    const qint64 ms = timer.elapsed();
    std::cout << "Table calculation took (min:sec): " << nmRunDuration(ms).toStdString() << std::endl << std::endl;
}

// Fills the variables for one row and evaluates. Returns true only for a row selected in selection
// mode; when results are written it returns false.
bool NMTableCalculator::processNumericCalcSelection(int row, NMNumericRun& run)
{
    for (std::size_t v = 0; v < run.vars.size(); ++v)
    {
        if (!readNumber(row, run.varColumns[v], run.vars[v]))
        {
            // the row is skipped: nothing is written and it is not selected
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Encountered invalid numeric value in column %1 at row %2!")
                                               .arg(run.varColumns[v])
                                               .arg(row));
            return false;
        }
    }
    for (std::size_t t = 0; t < run.terms.size(); ++t)
    {
        const NMNumericRun::TermValue& term = run.terms[t];
        if (term.column < 0)
        {
            run.termValues[t] = comparisonAt(t, row, run);
        }
        else if (!readNumber(row, term.column, run.termValues[t]))
        {
            // Unlike a bad value in a numeric column, which costs one row, text that is no number
            // ends the whole run. An empty cell is such a case.
            throwError(QStringLiteral("Failed converting '%1' into numeric value!").arg(term.text));
        }
    }

    double result = 0;
    try
    {
        result = mParser->Eval();
    }
    catch (const mu::ParserError& e)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Invalid expression detected!"));
        throwError(QString::fromStdString(e.GetMsg()));
    }

    if (!mSelectionModeOn)
    {
        mModel->setData(mModel->index(row, mResultColumnIndex), QVariant(result), Qt::EditRole);
        return false;
    }
    // NaN counts as true
    if (result != 0)
    {
        ++mNumSel;
        return true;
    }
    return false;
}

// The patterns are compiled once for all rows and match mFuncVars by index, repeats included.
void NMTableCalculator::doStringCalculation()
{
    mbCanceled = false;
    std::vector<QRegularExpression> varPatterns;
    for (const QString& name : qAsConst(mFuncVars))
    {
        varPatterns.push_back(wholeWordPattern(name, Qt::CaseSensitive));
    }
    long counter = 0;
    visitRows(counter, [&](int row, int) {
        processStringCalc(row, varPatterns);
        return true;
    });
}

// With 5 in column a, the function "a + 2" writes the text "5 + 2".
void NMTableCalculator::processStringCalc(int row, const std::vector<QRegularExpression>& varPatterns)
{
    // The arithmetic is not evaluated: the values are put into the function's text.
    QString copy = mFunction;
    for (int v = 0; v < mFuncVars.size(); ++v)
    {
        copy = replaceLiterally(copy, varPatterns[static_cast<std::size_t>(v)],
                                mModel->data(mModel->index(row, mFuncFields.at(v)), Qt::DisplayRole).toString());
    }
    // a string term stands for the value of its first operand; the last one is written
    for (int t = 0; t < mslStrTerms.size(); ++t)
    {
        const int col = mLstLstStrFields.at(t).at(0);
        copy = col >= 0 ? mModel->data(mModel->index(row, col), Qt::DisplayRole).toString()
                        : mLstStrLeftRight.at(t).at(0);
    }
    mModel->setData(mModel->index(row, mResultColumnIndex), QVariant(copy), Qt::EditRole);
}

// Returns minimum, maximum, mean, median, standard deviation, count and sum, in this order;
// normaliseColumns reads the first two by index. An empty vector means that the column is missing
// or not numeric. If no row holds a valid number, the vector still has all entries, with count 0
// and a NaN median.
std::vector<double> NMTableCalculator::calcColumnStats(const QString& column)
{
    const int col = getColumnIndex(column);
    if (col < 0)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Specified Column couldn't be found in the table!"));
        return {};
    }
    if (!isNumericColumn(col))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Data Type is not suitable for this kind of operation!"));
        return {};
    }

    mbCanceled = false;
    double sum = 0;
    double minimum = std::numeric_limits<double>::max();
    // The lowest double is -max(); min() would be the smallest positive normal value and wrong for
    // a column of negative numbers.
    double maximum = -std::numeric_limits<double>::max();
    double mean = 0;
    double squares = 0;
    std::vector<double> values;
    long counter = 0;

    // NaN is no number here: it would spoil every entry and cannot be ordered for the median.
    auto readValid = [&](int row, double& v) {
        if (readNumber(row, col, v) && !std::isnan(v))
        {
            return true;
        }
        logMsg(
            NMLogger::NM_LOG_ERROR,
            QStringLiteral(": Calc Column Stats for '%1': Disregarding invalid value at row %2!").arg(column).arg(row));
        return false;
    };
    visitRows(counter, [&](int row, int) {
        double v = 0;
        if (readValid(row, v))
        {
            sum += v;
            minimum = std::min(minimum, v);
            maximum = std::max(maximum, v);
            values.push_back(v);
        }
        return true;
    });
    const long n = static_cast<long>(values.size());
    if (n > 0)
    {
        mean = sum / static_cast<double>(n);
    }
    // The deviations need the final mean, hence a second pass over the same rows. An invalid value
    // is therefore logged twice.
    visitRows(counter, [&](int row, int) {
        double v = 0;
        if (readValid(row, v))
        {
            squares += (v - mean) * (v - mean);
        }
        return true;
    });
    const double stddev = std::sqrt(squares / static_cast<double>(n - 1));

    double median = std::numeric_limits<double>::quiet_NaN();
    if (n > 0)
    {
        // only the middle values need their place in the order
        const auto mid = values.begin() + n / 2;
        // Afterwards *mid is in its sorted place and nothing before it is larger. For 7, 1, 5, 3
        // the element at index 2 is 5 and the largest before it is 3, so the median is 4. For 7,
        // 1, 5 it is the element at index 1, which is 5.
        std::nth_element(values.begin(), mid, values.end());
        median = (n % 2 == 1) ? *mid : (*std::max_element(values.begin(), mid) + *mid) / 2.0;
    }
    return {minimum, maximum, mean, median, stddev, static_cast<double>(n), sum};
}

// Adds a column with the suffix _N for each given column and returns the new names, or an empty
// list on failure. All names are checked before the first column is added, so an unknown or
// non-numeric one leaves the model as it was.
QStringList NMTableCalculator::normaliseColumns(const QStringList& columnNames, bool bCostCriterion)
{
    QList<int> sources;
    for (const QString& name : columnNames)
    {
        const int col = getColumnIndex(name);
        if (col < 0 || !isNumericColumn(col))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Could't find any numeric array '%1'!\n").arg(name));
            return {};
        }
        sources << col;
    }

    // one range for all columns, over the processed rows only
    double minimum = std::numeric_limits<double>::max();
    double maximum = -std::numeric_limits<double>::max();
    for (const QString& name : columnNames)
    {
        const std::vector<double> stats = calcColumnStats(name);
        if (stats.empty())
        {
            return {};
        }
        minimum = std::min(minimum, stats[0]);
        maximum = std::max(maximum, stats[1]);
    }

    QStringList newNames;
    QList<int> targets;
    for (const QString& name : columnNames)
    {
        const QString newName = QStringLiteral("%1_N").arg(name);
        bool added = mModel->insertColumns(mModel->columnCount(), QVariant::Double, QModelIndex());
        if (!added)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Failed to add a column to the model!"));
        }
        else
        {
            // The new column is the last one, so the indices in sources still point to their
            // columns.
            targets << mModel->columnCount() - 1;
            if (!mModel->setHeaderData(targets.last(), Qt::Horizontal, QVariant(newName), Qt::DisplayRole))
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Failed to set name for column '%1'!").arg(newName));
                added = false;
            }
        }
        if (!added)
        {
            while (!targets.isEmpty())
            {
                mModel->removeColumns(targets.takeLast(), 0, QModelIndex());
            }
            return {};
        }
        newNames << newName;
    }

    const double range = maximum - minimum;
    mbCanceled = false;
    long counter = 0;
    // After a cancel the remaining cells stay unset, and the names are still returned.
    for (int c = 0; c < sources.size() && !mbCanceled; ++c)
    {
        const int src = sources.at(c);
        const int dst = targets.at(c);
        visitRows(counter, [&](int row, int) {
            double v = 0;
            if (!readNumber(row, src, v))
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       QStringLiteral(": Failed getting input value for '%1', row %2!")
                           .arg(mModel->headerData(src, Qt::Horizontal, Qt::DisplayRole).toString())
                           .arg(row));
                return false;
            }
            // With an overall minimum of 0 and maximum of 20, the value 5 becomes 0.25, or 0.75 as
            // a cost, where low values score high.
            const double x = bCostCriterion ? (maximum - v) / range : (v - minimum) / range;
            if (!mModel->setData(mModel->index(row, dst), QVariant(x), Qt::DisplayRole))
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       QStringLiteral(": Failed setting normalised value for '%1', row %2!")
                           .arg(mModel->headerData(dst, Qt::Horizontal, Qt::DisplayRole).toString())
                           .arg(row));
                return false;
            }
            return true;
        });
    }
    return newNames;
}
