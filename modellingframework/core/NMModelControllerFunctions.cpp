/*
 * Implements the built-in functions that parameter expressions can call with "func". evalFunc()
 * first looks the name up in a table of plain functions, which work on their text arguments and
 * the file system alone, and handles cond and hasAttribute itself, because these need the
 * controller's formula evaluation, components or host. Arguments and results are texts: truth
 * values are "1" and "0", and a failure is a text beginning with "ERROR:", by which
 * evalParamExpression() recognises it.
 */
#include "NMModelController.h"

#include <functional>

#include <QDateTime>
#include <QFileInfo>
#include <QHash>

#include "NMIterableComponent.h"

namespace
{
const QString kNotEnoughArguments = QStringLiteral("ERROR: Not enough arguments!");

QString truth(bool b)
{
    return b ? QStringLiteral("1") : QStringLiteral("0");
}

// Reads decimal only and leaves value untouched on failure. "007" gives 7, while "1.0" and "0x10"
// are refused.
bool readsAsInteger(const QString& text, qint64* value = nullptr)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok, 10);
    if (ok && value != nullptr)
    {
        *value = v;
    }
    return ok;
}

// Case is respected only when exactly three arguments are given and the third is a
// non-zero integer.
Qt::CaseSensitivity caseFlag(const QStringList& args)
{
    qint64 flag = 0;
    return args.size() == 3 && readsAsInteger(args.at(2), &flag) && flag != 0 ? Qt::CaseSensitive
                                                                             : Qt::CaseInsensitive;
}

// The items of a list text for strListItem and strListLength; a blank separator has to be
// quoted, since unquoted arguments come trimmed.
QStringList listItems(const QStringList& args)
{
    // Needs at least two arguments. A separator of ", " is cut to ",", but one made only of blanks
    // is kept as given. Empty items are skipped and the others are not trimmed: "a,, b" split at
    // "," gives "a" and " b".
    QString sep = args.at(1).trimmed();
    if (sep.isEmpty())
    {
        sep = args.at(1);
    }
    return args.at(0).trimmed().split(sep, Qt::SkipEmptyParts, Qt::CaseSensitive);
}

// The path functions: the path's property, or \a none without an argument.
QString pathFunc(const QStringList& args, const QString& none, const std::function<QString(const QFileInfo&)>& f)
{
    return args.isEmpty() ? none : f(QFileInfo(args.at(0)));
}

QString strListItem(const QStringList& args)
{
    if (args.isEmpty())
    {
        return kNotEnoughArguments;
    }
    const QString list = args.at(0).trimmed();
    if (args.size() == 1)
    {
        return list;
    }
    const QStringList items = listItems(args);
    // The list text was empty or held nothing but separators; it is returned as it is, so first()
    // and last() below never meet an empty list.
    if (items.isEmpty())
    {
        return list;
    }
    // Without an index, and also with more than three arguments, the first item is the answer.
    if (args.size() != 3)
    {
        return items.first();
    }
    qint64 idx = 0;
    if (!readsAsInteger(args.at(2), &idx))
    {
        return QStringLiteral("ERROR: strListItem() - argument 3 (") + args.at(2) + QStringLiteral(") is invalid!");
    }
    // Indexes start at 0 and are clamped to the list instead of failing: of three items, -1 gives
    // the first, 1 the second and 7 the last. Comparing as qint64 before the cast keeps large
    // indexes from wrapping.
    if (idx <= 0)
    {
        return items.first();
    }
    return idx < items.size() - 1 ? items.at(static_cast<int>(idx)) : items.last();
}

QString strListLength(const QStringList& args)
{
    switch (args.size())
    {
    case 0:
        return kNotEnoughArguments;
    // Without a separator the text counts as one item, even when it is empty.
    case 1:
        return QStringLiteral("1");
    case 2:
        return QString::number(listItems(args).size());
    default:
        return QStringLiteral("ERROR: Too many arguments!");
    }
}

QString strSubstring(const QStringList& args)
{
    if (args.isEmpty())
    {
        return kNotEnoughArguments;
    }
    // Position and length are needed together; with one of them missing the text comes back uncut.
    if (args.size() < 3)
    {
        return args.at(0);
    }
    bool ok = false;
    const int pos = QVariant(args.at(1)).toInt(&ok);
    if (!ok)
    {
        return QStringLiteral("ERROR: Argument #2 is not an integer number!");
    }
    const int len = QVariant(args.at(2)).toInt(&ok);
    if (!ok)
    {
        return QStringLiteral("ERROR: Argument #3 is not an integer number!");
    }
    // Positions start at 0, so "abcdef" with 2 and 3 gives "cde". A negative length takes the
    // rest, and a position past the end gives an empty text.
    return args.at(0).mid(pos, len);
}

QString fileOneIsNewer(const QStringList& args)
{
    if (args.size() < 2)
    {
        return truth(false);
    }
    const QFileInfo one(args.at(0));
    const QFileInfo two(args.at(1));
    if (!one.isFile())
    {
        return truth(false);
    }
    // A missing second file makes the first one newer, which suits a test for whether a result
    // must be made again. Equal times give "0".
    return truth(!two.isFile() || one.lastModified() > two.lastModified());
}

using NMExprFunction = std::function<QString(const QStringList&)>;

// The functions that need neither the controller nor the host.
const QHash<QString, NMExprFunction>& plainFunctions()
{
    // Names are matched with case. For "/d/a.tar.gz" fileBaseName gives "a", fileCompleteBaseName
    // "a.tar", fileSuffix "gz", fileCompleteSuffix "tar.gz" and filePath the folder "/d". Relative
    // paths are resolved against the working directory of the program.
    static const QHash<QString, NMExprFunction> functions{
        {QStringLiteral("isFile"),
         [](const QStringList& a) { return pathFunc(a, truth(false), [](const QFileInfo& fi) { return truth(fi.isFile()); }); }},
        {QStringLiteral("isDir"),
         [](const QStringList& a) { return pathFunc(a, truth(false), [](const QFileInfo& fi) { return truth(fi.isDir()); }); }},
        {QStringLiteral("fileBaseName"),
         [](const QStringList& a) { return pathFunc(a, QString(), [](const QFileInfo& fi) { return fi.baseName(); }); }},
        {QStringLiteral("fileCompleteBaseName"),
         [](const QStringList& a) {
             return pathFunc(a, QString(), [](const QFileInfo& fi) { return fi.completeBaseName(); });
         }},
        {QStringLiteral("filePath"),
         [](const QStringList& a) { return pathFunc(a, QString(), [](const QFileInfo& fi) { return fi.absolutePath(); }); }},
        {QStringLiteral("fileSuffix"),
         [](const QStringList& a) { return pathFunc(a, QString(), [](const QFileInfo& fi) { return fi.suffix(); }); }},
        {QStringLiteral("fileCompleteSuffix"),
         [](const QStringList& a) {
             return pathFunc(a, QString(), [](const QFileInfo& fi) { return fi.completeSuffix(); });
         }},
        {QStringLiteral("fileOneIsNewer"), fileOneIsNewer},
        {QStringLiteral("strReplace"),
         [](const QStringList& a) {
             if (a.isEmpty())
             {
                 return kNotEnoughArguments;
             }
             QString text = a.at(0);
             return a.size() < 3 ? text : text.replace(a.at(1), a.at(2), Qt::CaseSensitive);
         }},
        {QStringLiteral("strIsEmpty"), [](const QStringList& a) { return truth(a.isEmpty() || a.at(0).isEmpty()); }},
        {QStringLiteral("strLength"),
         [](const QStringList& a) { return QString::number(a.isEmpty() ? 0 : a.at(0).size()); }},
        {QStringLiteral("strListItem"), strListItem},
        {QStringLiteral("strListLength"), strListLength},
        {QStringLiteral("strSubstring"), strSubstring},
        {QStringLiteral("strCompare"),
         [](const QStringList& a) {
             if (a.size() < 2)
             {
                 return QStringLiteral("ERROR: Need two strings to compare!");
             }
             // Only the sign of the result has a meaning: negative, zero for equal, or positive.
             // Expressions should test it against 0.
             return QString::number(QString::compare(a.at(0), a.at(1), caseFlag(a)));
         }},
        {QStringLiteral("strContains"),
         [](const QStringList& a) {
             // An empty search text is refused, since every text contains it and the answer would
             // always be "1".
             if (a.size() < 2 || a.at(1).isEmpty())
             {
                 return QStringLiteral("ERROR: Need a string to look for!");
             }
             return truth(a.at(0).contains(a.at(1), caseFlag(a)));
         }},
    };
    return functions;
}
} // namespace

QString NMModelController::evalFunc(const QString& funcName, const QStringList& args, NMIterableComponent* host)
{
    const auto plain = plainFunctions().constFind(funcName);
    if (plain != plainFunctions().cend())
    {
        return plain.value()(args);
    }

    // Expressions are replaced from the inside out, so those nested in either choice have already
    // been evaluated when cond runs; a failure in the choice not taken still ends the whole
    // parameter.
    if (funcName == QLatin1String("cond"))
    {
        if (args.size() < 3)
        {
            return kNotEnoughArguments;
        }
        qint64 flag = 0;
        // Any non-zero integer is true, negative ones included.
        if (readsAsInteger(args.at(0), &flag))
        {
            return flag != 0 ? args.at(1) : args.at(2);
        }
        // A shortcut that saves a formula evaluation; "0.00" reaches the same answer through the
        // parser below.
        if (args.at(0) == QLatin1String("0.0"))
        {
            return args.at(2);
        }
        const QString word = args.at(0).trimmed();
        if (word.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1String("no"), Qt::CaseInsensitive) == 0)
        {
            return args.at(2);
        }
        if (word.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0
            || word.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
        {
            return args.at(1);
        }
        double value = 0;
        // Whatever is neither an integer nor a known word is taken as a formula: "3>2" has the
        // value 1 and selects the second argument. A text that cannot be parsed returns the
        // parser's report.
        const QString number = evalMuParserExpression(nullptr, args.at(0), value);
        if (number.startsWith(QLatin1String("ERROR")))
        {
            return number;
        }
        // a formula of value 0 is false like the other zero conditions; NaN is not 0
        return value == 0 ? args.at(2) : args.at(1);
    }

    if (funcName == QLatin1String("hasAttribute"))
    {
        // Without a host the answer is "0", even if the first argument is a valid unique name.
        if (args.size() < 2 || host == nullptr)
        {
            return truth(false);
        }
        NMModelComponent* comp = getComponent(args.at(0));
        if (comp == nullptr)
        {
            comp = host->findUpstreamComponentByUserId(args.at(0));
        }
        // An unknown component counts as lacking the attribute and does not stop the evaluation.
        if (comp == nullptr)
        {
            return truth(false);
        }
        // The mode set by processStringParameter() decides here whether the component may be run
        // to obtain its table. If it may not, only a table that exists already can supply columns.
        const QStringList columns = getDataComponentProperties(comp, NM_DATAPROP_COLUMNS, mbExprRunForTable);
        return truth(columns.contains(args.at(1), Qt::CaseInsensitive));
    }

    return QStringLiteral("ERROR: Unknown function '%1'").arg(funcName);
}
