/*
 * Formats log messages and provenance requests as text and emits each result as a Qt signal, so
 * the receivers decide where it goes. A message passes the level filter, gets its line end, is
 * escaped in HTML mode and only then receives its time and level. A provenance request becomes one
 * PROV-N statement with escaped attribute values. The HTML and level settings act on log messages
 * alone.
 */
#include "NMLogger.h"

#include <QTime>

NMLogger::NMLogger(QObject* parent) : QObject(parent), mbHtml(false), mLogLevel(NM_LOG_INFO)
{
}

void NMLogger::processLogMsg(const QString& time, LogEventType type, const QString& msg, bool bForceNewLine)
{
    // The enum's order is the filter: at NM_LOG_WARN (2) an info message (1) is dropped and an
    // error (3) passes. NM_LOG_NOLOG (4) as the level silences the four types below it.
    if (type < mLogLevel || msg.isEmpty())
    {
        return;
    }

    QString text = msg;
    if (bForceNewLine && !msg.endsWith(QLatin1Char('\n')))
    {
        text = QStringLiteral("%1 \n").arg(msg);
    }

    if (mbHtml)
    {
        // a message is text: file names, table values and library errors must not become mark-up
        text = text.toHtmlEscaped();
        // Escaping has to come first, or the break tags would be escaped too. The pair "\r\n" goes
        // before its single characters, otherwise one such line end would give two breaks.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        text.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        text.replace(QLatin1Char('\r'), QStringLiteral("<br>"));
    }

    QString line;
    switch (type)
    {
    case NM_LOG_DEBUG:
    case NM_LOG_INFO:
        if (!bForceNewLine)
        {
            // continues the previous line: no time, no level
            line = QStringLiteral("%1 ").arg(text);
        }
        else if (type == NM_LOG_DEBUG)
        {
            line = QStringLiteral("%1 DEBUG: %2").arg(time, text);
        }
        else
        {
            line = (mbHtml ? QStringLiteral("%1 <b>INFO</b>: %2") : QStringLiteral("%1 INFO: %2")).arg(time, text);
        }
        break;
    case NM_LOG_WARN:
        line = (mbHtml ? QStringLiteral("%1 <b><font color=\"blue\">WARNING</font></b>: %2")
                       : QStringLiteral("%1 WARNING: %2"))
                   .arg(time, text);
        break;
    case NM_LOG_ERROR:
        // The plain form is also matched by the engine: NMErrorLineCount looks for "^\S* ERROR: "
        // to decide whether a run failed. A time with a blank in it, another wording or the HTML
        // form would go uncounted.
        line = (mbHtml ? QStringLiteral("%1 <b><font color=\"red\">ERROR</font></b>: %2")
                       : QStringLiteral("%1 ERROR: %2"))
                   .arg(time, text);
        break;
    default:
        line = text;
        break;
    }

    emit sendLogMsg(line);
}

namespace
{
// Values reach the provenance writer as key="value" with the value's text as it is: SQL
// scripts, file names and messages hold quotes, backslashes and line ends that would end the
// literal or the statement, so they are escaped here and nowhere else.
QString escapedProvNAttribute(const QString& attr)
{
    // The value runs from the first =" to the last character, so quotes in between belong to it:
    // nm="a"b" has the value a"b and becomes nm="a\"b". Attributes of another form, such as
    // prov:type='prov:Collection', come back unchanged, as does k=" where one quote would have to
    // serve as both ends.
    const int open = attr.indexOf(QLatin1String("=\""));
    if (open < 0 || attr.size() < open + 3 || !attr.endsWith(QLatin1Char('"')))
    {
        return attr;
    }
    const QString value = attr.mid(open + 2, attr.size() - open - 3);
    QString out = attr.left(open + 2);
    for (const QChar c : value)
    {
        switch (c.unicode())
        {
        case '\\': out += QLatin1String("\\\\"); break;
        case '"': out += QLatin1String("\\\""); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c; break;
        }
    }
    return out + QLatin1Char('"');
}
} // namespace

void NMLogger::logProvN(const NMProvConcept& concept, const QStringList& args, QStringList& attr)
{
    QString stmt;
    switch (concept)
    {
    case NM_PROV_ENTITY: stmt = QStringLiteral("entity("); break;
    case NM_PROV_ACTIVITY: stmt = QStringLiteral("activity("); break;
    case NM_PROV_GENERATION: stmt = QStringLiteral("wasGeneratedBy("); break;
    case NM_PROV_USAGE: stmt = QStringLiteral("used("); break;
    case NM_PROV_COMMUNICATION: stmt = QStringLiteral("wasInformedBy("); break;
    case NM_PROV_START: stmt = QStringLiteral("wasStartedBy("); break;
    case NM_PROV_END: stmt = QStringLiteral("wasEndedBy("); break;
    case NM_PROV_INVALIDATION: stmt = QStringLiteral("wasInvalidatedBy("); break;
    case NM_PROV_DERIVATION: stmt = QStringLiteral("wasDerivedFrom("); break;
    case NM_PROV_AGENT:
        stmt = QStringLiteral("agent(");
        // The marker goes into the caller's own list and stays there after the call, so a list
        // used for a second statement still carries it.
        attr.prepend(QStringLiteral("prov:type='prov:SoftwareAgent'"));
        break;
    case NM_PROV_ATTRIBUTION: stmt = QStringLiteral("wasAttributedTo("); break;
    case NM_PROV_ASSOCIATION:
        stmt = QStringLiteral("wasAssociatedWith(");
        attr.prepend(QStringLiteral("prov:role=\"operator\""));
        break;
    case NM_PROV_DELEGATION:
        stmt = QStringLiteral("actedOnBehalfOf(");
        attr.prepend(QStringLiteral("prov:type=\"delegation\""));
        break;
    case NM_PROV_COLLECTION:
        stmt = QStringLiteral("entity(");
        attr.prepend(QStringLiteral("prov:type='prov:Collection'"));
        break;
    case NM_PROV_MEMBERSHIP: stmt = QStringLiteral("hadMember("); break;
    default: stmt = QStringLiteral("unknown("); break;
    }

    stmt += args.join(QLatin1Char(','));
    if (!attr.isEmpty())
    {
        QStringList escaped;
        for (const QString& a : attr)
        {
            escaped << escapedProvNAttribute(a);
        }
        stmt += QStringLiteral(",[") + escaped.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    // one statement per line in the provenance file
    stmt.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // Added after the replacement above, which would otherwise turn this line end into a blank as
    // well.
    stmt += QStringLiteral(")\n");

    emit sendProvN(stmt);
}

void nmLogNow(NMLogger* logger, NMLogger::LogEventType type, const QString& msg, bool bForceNewLine)
{
    if (logger != nullptr)
    {
        logger->processLogMsg(QTime::currentTime().toString(Qt::TextDate), type, msg, bForceNewLine);
    }
}
