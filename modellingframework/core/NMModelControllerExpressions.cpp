/*
 * Turns a text with nested "$[...]$" expressions into plain text, working from the inside out.
 * processStringParameter() collects the innermost expressions with getNextParamExpr(), has
 * evalParamExpression() work out a replacement for each, puts it into the text and scans again
 * until no expression is left or one fails. evalParamExpression() takes an expression apart with a
 * regular expression and then picks a source: a formula, a model setting, a built-in function, a
 * component's parameter or an aggregate's iteration step. Failures travel back as texts that begin
 * with "ERROR". Formula parsers are kept per thread between calls.
 */
#include "NMModelController.h"

#include <QHash>
#include <QMetaType>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QSet>

#include <muParserError.h>

#include "otbMultiParser.h"

#include "NMIterableComponent.h"
#include "NMModelComponent.h"

namespace
{
// One text may make at most this many expression evaluations (all passes together).
constexpr int kMaxEvaluatedExpressions = 15000;
// Formulas whose parsers a thread keeps at most.
constexpr int kMaxKeptParsers = 1024;

// The recogniser of one innermost expression. Compiled once: expressions are evaluated for
// every parameter of every iteration step. The free text after "math:" and "func:" is one
// character-class run rather than a repeated capture group, which would exhaust PCRE2's
// match stack on texts of some 20000 characters (long lists in function arguments).
const QRegularExpression& recogniser()
{
    // Three shapes as examples: "$[img:col:3]$" gives comp "img", prop "col" and numidx "3";
    // "$[loop+1]$" gives comp "loop", opr "+" and sum "1"; "$[img:col+1]$" gives prop "col", opr2
    // "+" and sum2 "1". After "math:" or "func:" the property is free text that may hold colons
    // and quotes but no "$", "[" or "]", so it ends at the closing pair. A name stops before a
    // double underscore, because that is the separator when no "$[" precedes it.
    static const QRegularExpression re(QStringLiteral(
        R"(((?<open>\$\[)*(?(<open>)|\b)(?<comp>[a-zA-Z]+(?>[a-zA-Z0-9]|_(?!_))*)(?<sep1>(?(<open>):|(?>__)))*)"
        R"((?<arith>(?(<sep1>)|([ ]*(?<opr>[+\-])?[ ]*(?<sum>[\d]+))))*)"
        R"((?<prop>(?(?<!math:|func:)(?(<sep1>)\g<comp>)|[a-zA-Z0-9_ \\\/\(\)&%\|\>\!\=\<\-\+\*\^\?:;.,'"]*))*)"
        R"((?<sep2>(?(<prop>)(?(<open>):)))*(?(<sep2>)((?<numidx>[0-9]+)(?:\]\$|\$\[)|(?<stridx>[^\r\n\$\[\]]*))|)"
        R"(([ ]*(?<opr2>[+\\-]+)[ ]*(?<sum2>[\d]+))*))(?>\]\$)*)"));
    return re;
}

/*! What the recogniser found in one expression; a group counts as present when its text
 *  is not empty. */
struct NMParamExprMatch
{
    QString comp;
    QString prop;
    // The digits of numidx or else the text of stridx; later code does not tell the two apart.
    QString index;
    // Sign and amount directly after the component name; opr2 and sum2 are those at the end of the
    // expression.
    QString opr;
    QString sum;
    QString opr2;
    QString sum2;
    bool sep1 = false;
    bool sep2 = false;
    // Place of the whole match in the text, brackets included; valid only until that text is
    // changed.
    int start = 0;
    int length = 0;
};

bool matchParamExpr(const QString& text, NMParamExprMatch& rec)
{
    // group numbers looked up once instead of by name for every expression
    static const QRegularExpression& re = recogniser();
    static const QStringList names = re.namedCaptureGroups();
    static const int comp = names.indexOf(QStringLiteral("comp"));
    static const int sep1 = names.indexOf(QStringLiteral("sep1"));
    static const int opr = names.indexOf(QStringLiteral("opr"));
    static const int sum = names.indexOf(QStringLiteral("sum"));
    static const int prop = names.indexOf(QStringLiteral("prop"));
    static const int sep2 = names.indexOf(QStringLiteral("sep2"));
    static const int numidx = names.indexOf(QStringLiteral("numidx"));
    static const int stridx = names.indexOf(QStringLiteral("stridx"));
    static const int opr2 = names.indexOf(QStringLiteral("opr2"));
    static const int sum2 = names.indexOf(QStringLiteral("sum2"));

    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
    {
        return false;
    }
    rec.comp = m.captured(comp);
    rec.prop = m.captured(prop);
    rec.index = m.captured(numidx);
    // numidx matches only when its digits run right up to a bracket pair, so "3" lands there while
    // "3a" or "3+1" is taken whole by stridx.
    if (rec.index.isEmpty())
    {
        rec.index = m.captured(stridx);
    }
    rec.opr = m.captured(opr);
    rec.sum = m.captured(sum);
    rec.opr2 = m.captured(opr2);
    rec.sum2 = m.captured(sum2);
    rec.sep1 = !m.capturedRef(sep1).isEmpty();
    rec.sep2 = !m.capturedRef(sep2).isEmpty();
    rec.start = m.capturedStart(0);
    rec.length = m.capturedLength(0);
    return true;
}

QString nameOf(const QObject* obj)
{
    return obj != nullptr ? obj->objectName() : QString();
}

// The aggregate an expression is evaluated in: a process's aggregate, or the aggregate that
// asks itself. The host is a registered component the controller may change, so its
// constness is dropped.
NMIterableComponent* hostOf(const QObject* obj)
{
    if (obj == nullptr)
    {
        return nullptr;
    }
    // The process is recognised by class name. qobject_cast passes null through, so a process
    // without a parent ends up without a host, as does a component that is not an aggregate.
    const QObject* host = obj->inherits("NMProcess") ? obj->parent() : obj;
    return const_cast<NMIterableComponent*>(qobject_cast<const NMIterableComponent*>(host));
}

// The parsers of this thread's formulas: a formula that comes again, as in every iteration
// step, is not parsed again. Formulas have no variables and rand() is never folded into a
// constant, so a kept parser evaluates exactly as a new one would.
QHash<QString, otb::MultiParser::Pointer>& keptParsers()
{
    // Each thread has its own table, so the parsers need no lock and no two threads evaluate the
    // same one.
    thread_local QHash<QString, otb::MultiParser::Pointer> parsers;
    return parsers;
}

// Decides whether a sum such as "+1" may be applied: booleans, floating-point numbers and texts do
// not count, not even a text that reads as an integer.
bool isIntegerVariant(const QVariant& v)
{
    switch (v.userType())
    {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}
} // namespace

QStringList NMModelController::getNextParamExpr(const QString& str)
{
    // For "$[a:$[b]$]$" the opening at 0 is overwritten by the one at 4, the pair at 7 closes it
    // and yields "$[b]$", and the pair at 9 finds nothing open. The outer expression turns up in
    // the next scan, once the inner one has been replaced.
    QStringList exprs;
    // Only the most recent opening matters: a closing pair takes it and forgets all others.
    int open = -1;
    const QChar* const s = str.constData();
    const int n = str.size();
    for (int i = 0; i + 1 < n; ++i)
    {
        if (s[i] == QLatin1Char('$') && s[i + 1] == QLatin1Char('['))
        {
            open = i;
        }
        else if (s[i] == QLatin1Char(']') && s[i + 1] == QLatin1Char('$') && open >= 0)
        {
            exprs << str.mid(open, i - open + 2);
            open = -1;
        }
    }
    return exprs;
}

QString NMModelController::processStringParameter(const QObject* obj, const QString& str, bool bRunForTable)
{
    // Holds the table mode for evalFunc(), which reads it for hasAttribute, and puts the former
    // value back on every return, so that a nested call does not change the mode of the outer one.
    const QScopedValueRollback<bool> runMode(mbExprRunForTable, bRunForTable);
    QString text = str;
    QStringList exprs = getNextParamExpr(text);
    int evaluated = 0;
    // Expressions known to be absent from the text since it last changed: a repeated
    // expression is still evaluated, but its replacement need not search the text again.
    QSet<QString> absent;
    while (!exprs.isEmpty())
    {
        // The list was taken before the first replacement of this pass, so an entry may no longer
        // be in the text when its turn comes.
        for (const QString& expr : qAsConst(exprs))
        {
            QString replacement;
            if (!evalParamExpression(obj, expr, replacement))
            {
                // The first failure ends everything: the caller gets the error text alone, without
                // the parts already replaced.
                return replacement;
            }
            if (absent.contains(expr))
            {
                continue;
            }
            if (!text.contains(expr))
            {
                absent.insert(expr);
                continue;
            }
            // Replaces all occurrences at once, so equal expressions in one pass get the value of
            // the first evaluation, and the later duplicates find nothing left to replace.
            text.replace(expr, replacement);
            // The replacement may itself bring in a text recorded as absent, so the record is void
            // after each change.
            absent.clear();
        }
        evaluated += exprs.size();

        exprs = getNextParamExpr(text);
        // The count is tested between passes, and only while expressions remain. This is what ends
        // a text whose replacements keep producing new expressions.
        if (!exprs.isEmpty() && evaluated >= kMaxEvaluatedExpressions)
        {
            log(NMLogger::NM_LOG_ERROR, QStringLiteral("The maximum allowed number of "
                                                       "expressions per parameter "
                                                       "has been exceeded. Note: ORVANE "
                                                       "currently only supports a recursion depth of 10 for "
                                                       "parameter expressions!"));
            return QStringLiteral("ERROR: Maximum recursion depth exceeded!");
        }
    }
    return text;
}

bool NMModelController::evalParamExpression(const QObject* obj, const QString& expr, QString& result)
{
    // Line breaks and runs of blanks become one blank, also inside quoted arguments. The caller
    // therefore searches for the original expr, not for this form.
    QString text = expr.simplified();
    NMParamExprMatch rec;
    if (!matchParamExpr(text, rec))
    {
        result = QStringLiteral("ERROR: '") + text + QStringLiteral("' - invalid parameter syntax/type!");
        return false;
    }
    NMIterableComponent* host = hostOf(obj);

    // The three reserved names are tested before any component is looked up, without regard to
    // case, so a component of such a name cannot be reached through an expression.
    if (rec.comp.compare(QLatin1String("math"), Qt::CaseInsensitive) == 0)
    {
        double value = 0;
        result = evalMuParserExpression(obj, rec.prop, value);
        return !result.startsWith(QLatin1String("ERROR"));
    }

    if (rec.comp.compare(QLatin1String("ORVANE"), Qt::CaseInsensitive) == 0)
    {
        const auto setting = mSettings.constFind(rec.prop);
        QString value;
        // A missing setting is no failure: the expression becomes an empty text and evaluation
        // goes on.
        if (setting != mSettings.cend())
        {
            value = setting.value().toString();
        }
        else
        {
            log(NMLogger::NM_LOG_DEBUG, QStringLiteral("WARNING: Couldn't find ORVANE setting '") + rec.prop
                                            + QStringLiteral("' - used an empty string instead!"));
        }
        result = text.replace(rec.start, rec.length, value);
        return true;
    }

    if (rec.comp.compare(QLatin1String("func"), Qt::CaseInsensitive) == 0)
    {
        // Without a parenthesis open is -1, the argument list stays empty and left(-1) below
        // yields the whole property as the function name.
        const int open = rec.prop.indexOf(QLatin1Char('('));
        QString argText;
        if (open >= 0)
        {
            // The last closing parenthesis counts, so "strLength(a(b)c)" passes "a(b)c". If there
            // is none, the length -1 takes the rest of the text.
            const int close = rec.prop.lastIndexOf(QLatin1Char(')'));
            argText = rec.prop.mid(open + 1, close > open ? close - open - 1 : -1).trimmed();
        }
        QStringList args;
        // One quote anywhere switches the whole list to the quoted rules, under which unquoted
        // neighbours are not trimmed and empty arguments survive.
        if (argText.contains(QLatin1Char('"')))
        {
            args = parseQuotedArguments(argText, QLatin1Char(','));
        }
        else
        {
            // Empty arguments are dropped here, so "strReplace(a,,b)" arrives with two arguments;
            // an empty one has to be written as "".
            const QStringList parts = argText.split(QLatin1Char(','), Qt::SkipEmptyParts);
            for (const QString& part : parts)
            {
                args << part.trimmed();
            }
        }
        const QString value = evalFunc(rec.prop.left(open), args, host);
        if (value.startsWith(QLatin1String("ERROR:")))
        {
            result = value;
            return false;
        }
        result = text.replace(rec.start, rec.length, value);
        return true;
    }

    // The unique name wins over the user ID. The search by user ID starts from the host, so
    // without a host only unique names can be resolved.
    NMModelComponent* comp = getComponent(rec.comp);
    if (comp == nullptr)
    {
        if (host == nullptr)
        {
            log(NMLogger::NM_LOG_WARN, nameOf(obj) + QStringLiteral(": Process not embedded in model component!"));
        }
        else
        {
            comp = host->findUpstreamComponentByUserId(rec.comp);
        }
    }
    if (comp == nullptr)
    {
        result = QStringLiteral("ERROR: '") + text + QStringLiteral("' - component '") + rec.comp
                 + QStringLiteral("' not found!");
        return false;
    }

    QVariant value;
    if (rec.sep1 && !rec.prop.isEmpty())
    {
        QString spec;
        if (rec.sep2)
        {
            if (rec.index.isEmpty())
            {
                value = QStringLiteral("ERROR: malformed parameter expression: missing index!");
            }
            else
            {
                spec = rec.prop + QLatin1Char(':') + rec.index;
            }
        }
        else
        {
            // the step of the loop that runs the requesting object's aggregate
            const NMIterableComponent* loop = host != nullptr ? host->getHostComponent() : nullptr;
            if (loop == nullptr)
            {
                value = QStringLiteral("ERROR: '") + text + QStringLiteral("' - no iteration step without an index: '")
                        + nameOf(obj) + QStringLiteral("' does not run inside an aggregate!");
            }
            else
            {
                // At step 2 of the loop, "$[img:col]$" asks for "col:2", just as "$[img:col:2]$"
                // does at any step.
                spec = rec.prop + QLatin1Char(':') + QString::number(loop->getIterationStep());
            }
        }
        if (!spec.isEmpty())
        {
            value = comp->getModelParameter(spec);
        }
    }
    else if (rec.sep1)
    {
        // stored text, kept as it is although misspelt
        value = QStringLiteral("ERROR: malformed parameter expresssion: missing property!");
    }
    else if (const auto* aggr = qobject_cast<const NMIterableComponent*>(comp))
    {
        // A bare name stands for the current step, so "$[loop+1]$" at step 2 becomes "3" after the
        // sum below.
        value = aggr->getIterationStep();
    }
    else
    {
        value = QStringLiteral("ERROR: Invalid iteration-step expression!");
    }

    // Only a text can carry an error, so a parameter whose text begins with "ERROR" is taken as a
    // failure too.
    if (value.userType() == QMetaType::QString && value.toString().startsWith(QLatin1String("ERROR")))
    {
        result = value.toString();
        return false;
    }

    const bool plusMinus = !rec.opr.isEmpty() && !rec.sum.isEmpty();
    const bool plusMinus2 = !rec.opr2.isEmpty() && !rec.sum2.isEmpty();
    QString valueText;
    // For a value of another type the sum is not applied, yet it belongs to the match and
    // disappears from the text with it.
    if (isIntegerVariant(value) && (plusMinus || plusMinus2))
    {
        const QString amountText = plusMinus || !rec.sum.isEmpty() ? rec.sum : rec.sum2;
        const qint64 amount = amountText.toLongLong();
        const qint64 base = value.toLongLong();
        qint64 number = base;
        if (rec.opr == QLatin1String("+") || rec.opr2 == QLatin1String("+"))
        {
            number = base + amount;
        }
        else if (rec.opr == QLatin1String("-") || rec.opr2 == QLatin1String("-"))
        {
            // The result never falls below zero through subtraction: if it would, the base is kept
            // unchanged. A base of 5 with "-2" gives 3, while 1 with "-2" stays 1.
            if (base - amount >= 0)
            {
                number = base - amount;
            }
            else
            {
                // stored text, kept as it is although misspelt
                log(NMLogger::NM_LOG_WARN, nameOf(obj)
                                               + QStringLiteral("::processStringParameter: "
                                                                "Expression based parameter retreival "
                                                                "prevented a NEGATIVE PARAMETER INDEX!!"
                                                                "  Double check whether the correct "
                                                                "parameter was used and the results are OK!"));
            }
        }
        valueText = QString::number(number);
    }
    else
    {
        valueText = value.toString();
    }
    // The positions refer to text as it was matched, so nothing may alter it between the match and
    // this call.
    result = text.replace(rec.start, rec.length, valueText);
    return true;
}

QString NMModelController::evalMuParserExpression(const QObject* obj, const QString& expr, double& value) const
{
    QHash<QString, otb::MultiParser::Pointer>& parsers = keptParsers();
    try
    {
        otb::MultiParser::Pointer parser = parsers.value(expr);
        if (parser.IsNull())
        {
            // A full table is emptied as a whole; formulas still in use are simply parsed again
            // when they next come up.
            if (parsers.size() >= kMaxKeptParsers)
            {
                parsers.clear();
            }
            parser = otb::MultiParser::New();
            parser->SetExpr(expr.toStdString());
            parsers.insert(expr, parser);
        }
        value = parser->Eval();
        // Fifteen significant digits hide binary rounding, so 0.1+0.2 gives "0.3". Values from
        // 1e15 on come out in exponent form.
        return QStringLiteral("%1").arg(value, 0, 'g', 15);
    }
    catch (const mu::ParserError& e)
    {
        // only formulas that evaluate are kept
        parsers.remove(expr);
        value = 0;
        return QStringLiteral("ERROR:") + (obj != nullptr ? obj->objectName() : QStringLiteral("ModelController"))
               + QStringLiteral("\nMath expression evaluation: \n") + QStringLiteral("Message:    ")
               + QString::fromStdString(e.GetMsg()) + QStringLiteral("\nFormula:    ")
               // the formula as given: muParser's own copy has a blank appended
               + expr + QStringLiteral("\nToken:      ")
               + QString::fromStdString(e.GetToken()) + QStringLiteral("\nPosition:   ")
               + QString::number(e.GetPos()) + QStringLiteral("\n\n");
    }
}

// For the input "a,b",c with quotes around the first part, the comma at 2 has one quote before it
// and is skipped; the comma at 5 has two, so a,b is stored without quotes and c follows as the
// rest. An empty input gives no argument, but a pair of quotes gives one empty argument.
QStringList NMModelController::parseQuotedArguments(const QString& args, QChar sep)
{
    QStringList list;
    if (args.isEmpty())
    {
        return list;
    }

    QList<int> quotes;
    int last = -1;
    bool split = false;
    // Reaches from the first to the last quote since the previous split: quotes in between stay,
    // and text outside the outer two is dropped.
    const auto betweenQuotes = [&args, &quotes]() {
        return args.mid(quotes.first() + 1, quotes.last() - quotes.first() - 1);
    };
    for (int i = 0; i < args.size(); ++i)
    {
        const QChar c = args.at(i);
        if (c == QLatin1Char('"'))
        {
            quotes << i;
        }
        else if (c == sep)
        {
            if (quotes.isEmpty())
            {
                // a leading separator is no split
                if (i == 0)
                {
                    // The separator stays part of the first argument, because last is still -1.
                    continue;
                }
                list << args.mid(last + 1, i - last - 1);
            }
            else if (quotes.size() % 2 == 1)
            {
                // An odd number of quotes means the separator lies inside a quoted argument.
                continue;
            }
            else
            {
                list << betweenQuotes();
                quotes.clear();
            }
            last = i;
            split = true;
        }
    }

    if (split)
    {
        // The text after the last split has no separator to end it, so it is stored here; with an
        // unpaired quote it is kept as written.
        list << (!quotes.isEmpty() && quotes.size() % 2 == 0 ? betweenQuotes() : args.mid(last + 1));
    }
    else if (args.startsWith(QLatin1Char('"')) && args.endsWith(QLatin1Char('"')))
    {
        // Without a split the quotes go only when they are the very first and last characters.
        list << args.mid(1, args.size() - 2);
    }
    else
    {
        list << args;
    }
    return list;
}
