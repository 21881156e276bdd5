/*
 * Colours one parameter value, line by line. highlightBlock lays colours over each other in a
 * fixed order: operators, then numbers, then whatever the reference pattern finds, and a later
 * colour replaces an earlier one. A name followed by a second name is judged as a reference, a
 * name standing alone by the rules of the language that mExpType selects. No state passes from one
 * line to the next, so each line can be coloured on its own.
 */
#include "NMParamHighlighter.h"

#include <QBrush>
#include <QColor>
#include <QTextEdit>

namespace
{
// a name, possibly inside "$[", followed by ":" or "__", a second name and an index
const char* const kReferencePattern =
    R"re(((?<open>\$\[)*(?(<open>)|\b)(?<comp>[a-zA-Z]+(?>[a-zA-Z0-9]|_(?!_))*)(?<sep1>(?(<open>):|(?>__)))*(?<prop>(?(<sep1>)\g<comp>))*(?<sep2>(?(<prop>)(?(<open>)):))*(?(<sep2>)((?<numidx>[0-9]+)(?:\]\$|\$\[)|(?<stridx>[^\r\n\$\[\]]*)))))re";
// digits, an optional fraction and an optional signed exponent, as a whole word
const char* const kNumberPattern = R"re(\b(\d+(?<pt>\.)*(?(pt)\d)*(?<sn>e)*(?(sn)[+-]\d+))\b)re";
// tried in this order, so a compound operator is coloured one character at a time
const char* const kOperatorPattern =
    R"re((\.\.\.|<|>|<=|>=|==|!=|===|!==|\+|-|\*|%|\*\*|--|<<|>>|>>>|&|\||\^|!|~|&&|\|\||\?|\:|=|\+=|-=|\*=|%=|\*\*=|<<=|>>=|>>>=|&=|\|=|\^=|=>|\/=|\/))re";

/*! Whether \a match captured a non-empty text in the group \a name. */
bool captured(const QRegularExpressionMatch& match, const QString& name)
{
    // A group that did not take part and one that captured nothing both have length 0, so both
    // count as not captured.
    return match.capturedLength(name) > 0;
}

void setColour(QTextCharFormat& format, const QColor& colour)
{
    format.setForeground(QBrush(colour, Qt::SolidPattern));
}
} // namespace

// QSyntaxHighlighter attaches itself to the document when the parent is a text edit; a different
// parent leaves it without one, and highlightBlock then colours nothing.
NMParamHighlighter::NMParamHighlighter(QObject* parent)
    : QSyntaxHighlighter(parent)
    , mRegEx(QString::fromLatin1(kReferencePattern))
    , mRegExNum(QString::fromLatin1(kNumberPattern))
    , mRegExOp(QString::fromLatin1(kOperatorPattern))
{
    // Looked up without regard to case, so the spelling here does not matter: "select" and
    // "SELECT" are both found.
    mSQLiteKeywords = QStringList{
        // SQLite's aggregate and date functions
        "avg", "count", "group_concat", "max", "min", "sum", "total", "date", "time", "datetime", "julianday",
        "strftime",
        // its keywords and type names
        "ABORT", "ACTION", "ADD", "AFTER", "ALL", "ALTER", "ANALYZE", "AND", "AS", "ASC", "ATTACH", "AUTOINCREMENT",
        "BEFORE", "BEGIN", "BETWEEN", "BY", "BLOB", "CASCADE", "CASE", "CAST", "CHECK", "COLLATE", "COLUMN",
        "COMMIT", "CONFLICT", "CONSTRAINT", "CREATE", "CROSS", "CURRENT_DATE", "CURRENT_TIME", "CURRENT_TIMESTAMP",
        "DATABASE", "DEFAULT", "DEFERRABLE", "DEFERRED", "DELETE", "DESC", "DETACH", "DISTINCT", "DROP", "EACH",
        "ELSE", "END", "ESCAPE", "EXCEPT", "EXCLUSIVE", "EXISTS", "EXPLAIN", "FAIL", "FOR", "FOREIGN", "FROM",
        "FULL", "GLOB", "GROUP", "HAVING", "IF", "IGNORE", "IMMEDIATE", "IN", "INDEX", "INDEXED", "INITIALLY",
        "INNER", "INSERT", "INSTEAD", "INTEGER", "INTERSECT", "INTO", "IS", "ISNULL", "JOIN", "KEY", "LEFT",
        "LIKE", "MATCH", "NATURAL", "NO", "NOT", "NOTNULL", "NULL", "OF", "OFFSET", "ON", "OR", "ORDER", "OUTER",
        "PLAN", "PRAGMA", "PRIMARY", "QUERY", "RAISE", "REAL", "RECURSIVE", "REFERENCES", "REGEXP", "REINDEX",
        "RELEASE", "RENAME", "REPLACE", "RESTRICT", "RIGHT", "ROLLBACK", "ROW", "SAVEPOINT", "SELECT", "SET",
        "TABLE", "TEMP", "TEMPORARY", "TEXT", "THEN", "TO", "TRANSACTION", "TRIGGER", "UNION", "UNIQUE", "UPDATE",
        "USING", "VACUUM", "VALUES", "VIEW", "VIRTUAL", "WHEN", "WHERE", "WITH",
        // SpatiaLite's cast, checksum and math functions
        "CastToInteger", "CastToDouble", "CastToText", "CastToBlob", "ForceAsNull", "MD5Checksum",
        "MD5TotalChecksum", "Abs", "Acos", "Asin", "Atan", "Ceil", "Ceiling", "Cos", "Cot", "Degrees", "Exp",
        "Floor", "Ln", "Log", "Log2", "Log10", "PI", "Pow", "Power", "Radians", "Sign", "Sin", "Sqrt",
        "Stddev_pop", "Stddev_samp", "Tan", "Var_pop", "Var_samp"};

    mMuParserKeywords = QStringList{"sin",  "cos",   "tan", "asin", "acos", "atan", "sinh", "cosh", "fmod",
                                    "tanh", "asinh", "acosh", "atanh", "log2", "log10", "ln",  "exp",  "sqrt",
                                    "sign", "rint",  "rand", "abs",  "min",  "max",  "sum",  "avg"};
    // Kernel scripts know the map expression functions plus the names added here, so a function
    // added to mMuParserKeywords before this copy reaches both lists.
    mKernelScriptKeywords = mMuParserKeywords;
    mKernelScriptKeywords << "for" << "numPix" << "centrePixIdx" << "addr" << "thid" << "kwinVal" << "tabVal"
                          << "neigDist";

    // JavaScript names are compared with exact case, unlike the other lists: "Date" is found as an
    // object, "date" is not.
    mJSKeywords = QStringList{
        "await",  "break",    "case",       "catch",   "class",     "const",   "continue", "debugger", "default",
        "delete", "do",       "else",       "export",  "extends",   "finally", "for",      "function", "if",
        "import", "in",       "instanceof", "new",     "return",    "super",   "switch",   "this",     "throw",
        "try",    "var",      "void",       "while",   "with",      "yield",   "let",      "static",   "implements",
        "package", "protected", "interface", "private", "public",   "true",    "false",    "null",     "NaN",
        "Infinity", "E",      "LN2",        "LN10",    "LOG2E",     "LOG10E",  "PI",       "SQRT1_2",  "SQRT2"};
    mJSObjects = QStringList{"String",     "Number",      "Boolean",     "Array",       "Date",
                             "RegExp",     "ArrayBuffer", "DataView",    "Int8Array",   "Uint8Array",
                             "Uint8ClampedArray", "Int16Array", "Uint16Array", "Int32Array", "Uint32Array",
                             "Float32Array", "Float64Array", "Math",     "JSON"};
    // The three JavaScript lists are tried in the order keywords, objects, functions, and the
    // first that holds the name decides.
    mJSFunctions = QStringList{"abs",      "acos",       "asin",      "atan",      "atan2",
                               "ceil",     "cos",        "exp",       "floor",     "log",
                               "max",      "min",        "pow",       "random",    "round",
                               "sign",     "sin",        "sqrt",      "tan",       "eval",
                               "parseInt", "parseFloat", "isFinite",  "decodeURI", "decodeURIComponent",
                               "encodeURI", "encodeURIComponent", "escape", "unescape"};

    // Gives the formats their first colours, before a line can be highlighted.
    setDarkColorMode(false);
}

// Changes just the formats. Text that is already coloured keeps its look until it is highlighted
// again, which this method does not start.
void NMParamHighlighter::setDarkColorMode(bool bDark)
{
    setColour(normalFormat, bDark ? QColor(180, 180, 180) : QColor(Qt::black));
    setColour(compFormat, bDark ? QColor(255, 120, 255) : QColor(Qt::darkMagenta));
    setColour(propFormat, bDark ? QColor(11, 223, 84) : QColor(Qt::darkGreen));
    setColour(keywordFormat, bDark ? QColor(0, 255, 255) : QColor(Qt::darkBlue));
    setColour(idxFormat, bDark ? QColor(255, 230, 0) : QColor(200, 133, 0));
    setColour(numberFormat, bDark ? QColor(255, 80, 80) : QColor(Qt::darkRed));
}

void NMParamHighlighter::highlightBlock(const QString& text)
{
    // a text browser is a text edit too
    if (text.isEmpty() || qobject_cast<QTextEdit*>(parent()) == nullptr)
    {
        return;
    }

    auto formatAll = [&](const QRegularExpression& regex, const QTextCharFormat& format) {
        QRegularExpressionMatchIterator it = regex.globalMatch(text);
        while (it.hasNext())
        {
            const QRegularExpressionMatch match = it.next();
            setFormat(match.capturedStart(), match.capturedLength(), format);
        }
    };
    // Operators come before numbers because the sign of an exponent is an operator too: in
    // "1.5e+3" the "+" is first coloured as one, then the number rule covers all six characters.
    formatAll(mRegExOp, idxFormat);
    formatAll(mRegExNum, numberFormat);

    // the reference rules come last and so win over numbers and operators
    const QString open = QStringLiteral("open");
    const QString comp = QStringLiteral("comp");
    const QString sep1 = QStringLiteral("sep1");
    const QString prop = QStringLiteral("prop");
    const QString numidx = QStringLiteral("numidx");
    const QString stridx = QStringLiteral("stridx");
    QRegularExpressionMatchIterator it = mRegEx.globalMatch(text);
    while (it.hasNext())
    {
        const QRegularExpressionMatch match = it.next();
        if (!captured(match, comp))
        {
            continue;
        }
        const bool hasOpen = captured(match, open);
        const bool hasSep1 = captured(match, sep1);
        const bool underscores = match.captured(sep1) == QLatin1String("__");
        const bool hasIndex = captured(match, numidx) || captured(match, stridx);

        // In "$[tab:col:3]$" this colours the 3. A closed number is taken from numidx, a text or
        // unfinished index from stridx.
        if (hasIndex && hasSep1 && !underscores)
        {
            const QString& idx = captured(match, numidx) ? numidx : stridx;
            setFormat(match.capturedStart(idx), match.capturedLength(idx), idxFormat);
        }

        if (captured(match, prop))
        {
            // A column reference such as "tab__col" is coloured in map expressions and kernel
            // scripts alone; in another language the same text may be an ordinary name.
            const bool columnRef =
                underscores && (mExpType == NM_MATH_EXP || mExpType == NM_SCRIPT_EXP) && !hasIndex;
            const bool propertyRef = hasSep1 && !underscores && hasOpen;
            // Both notations share the two colours: "tab" gets the component colour and "col" the
            // property colour, while brackets and separators keep what the earlier passes gave
            // them.
            if (columnRef || propertyRef)
            {
                setFormat(match.capturedStart(comp), match.capturedLength(comp), compFormat);
                setFormat(match.capturedStart(prop), match.capturedLength(prop), propFormat);
            }
            // A two-part name ends here whether or not it was coloured, so neither half is looked
            // up as a keyword.
            continue;
        }

        const QString name = match.captured(comp);
        // Starts as normal so that a name found in none of the JavaScript lists is drawn as plain
        // text.
        const QTextCharFormat* format = &normalFormat;
        switch (mExpType)
        {
        case NM_PARM_EXP:
            // No keyword list is used in this mode: a name is marked as a component once "$["
            // stands before it, even while no property follows yet.
            format = hasOpen ? &compFormat : &normalFormat;
            break;
        case NM_MATH_EXP:
            format = mMuParserKeywords.contains(name, Qt::CaseInsensitive) ? &keywordFormat : &normalFormat;
            break;
        case NM_SCRIPT_EXP:
            format = mKernelScriptKeywords.contains(name, Qt::CaseInsensitive) ? &keywordFormat : &normalFormat;
            break;
        case NM_SQLITE_EXP:
            // The keyword test comes first, so "$[count" is coloured as a keyword although it
            // opens a reference.
            if (mSQLiteKeywords.contains(name, Qt::CaseInsensitive))
            {
                format = &keywordFormat;
            }
            else
            {
                format = hasOpen ? &compFormat : &normalFormat;
            }
            break;
        case NM_JS_EXP:
            if (mJSKeywords.contains(name))
            {
                format = &keywordFormat;
            }
            else if (mJSObjects.contains(name))
            {
                // Objects and functions borrow the component and property colours, as there is no
                // format of their own.
                format = &compFormat;
            }
            else if (mJSFunctions.contains(name))
            {
                format = &propFormat;
            }
            break;
        }
        // Colours the name alone; an opening "$[" before it stays as it is.
        setFormat(match.capturedStart(comp), match.capturedLength(comp), *format);
    }
}
