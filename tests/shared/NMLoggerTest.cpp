/*
 * Checks the exact text that NMLogger sends through its signals sendLogMsg and sendProvN. Two case
 * tables drive the parameterised tests; each case gets a new logger and a QSignalSpy attached
 * before the call, and must cause exactly one emission, whose first argument is compared with the
 * expected string. Two plain tests cover the level filter and the time stamp that nmLogNow adds.
 * No state passes from one test to another.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTime>

#include "NMLogger.h"

struct LogCase
{
    const char* label;
    bool html;
    NMLogger::LogEventType type;
    const char* msg;
    // With true, a blank and a line end follow the message, unless it already ends in a line feed:
    // "done" gives "done \n", "done\n" stays as it is. With false, info and debug messages also
    // lose stamp and label ("more" gives "more "), while a warning keeps both and gets no blank at
    // its end.
    bool forceNewLine;
    const char* line;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of LogCase.
void PrintTo(const LogCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMLoggerLines : public ::testing::TestWithParam<LogCase>
{
};

TEST_P(NMLoggerLines, Formatted)
{
    const LogCase& c = GetParam();
    NMLogger logger;
    logger.setHtmlMode(c.html);
    // A new logger starts at the info level, which would drop the debug cases before they reach
    // the signal.
    logger.setLogLevel(NMLogger::NM_LOG_DEBUG);
    QSignalSpy spy(&logger, &NMLogger::sendLogMsg);
    logger.processLogMsg(QStringLiteral("10:00:00"), c.type, QString::fromUtf8(c.msg), c.forceNewLine);
    // Has to be an ASSERT: at(0) on an empty spy would be out of range.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString().toStdString(), c.line);
}

// In HTML mode the message's own markup is escaped, yet its line ends become real <br> tags, and
// "\r\n" counts as one: "one\r\ntwo" gives "one<br>two". The debug label stays plain where the
// others turn bold, and a NOLOG message carries neither stamp nor label.
INSTANTIATE_TEST_SUITE_P(
    PlainAndHtml, NMLoggerLines,
    ::testing::Values(
        LogCase{"info", false, NMLogger::NM_LOG_INFO, "done", true, "10:00:00 INFO: done \n"},
        LogCase{"infoEndingInLineFeed", false, NMLogger::NM_LOG_INFO, "done\n", true, "10:00:00 INFO: done\n"},
        LogCase{"htmlInfo", true, NMLogger::NM_LOG_INFO, "done", true, "10:00:00 <b>INFO</b>: done <br>"},
        LogCase{"htmlCrLf", true, NMLogger::NM_LOG_INFO, "one\r\ntwo", true, "10:00:00 <b>INFO</b>: one<br>two <br>"},
        LogCase{"htmlEscapesMarkup", true, NMLogger::NM_LOG_ERROR, "<img src=x> & \"a<b\"\nnext", true,
                "10:00:00 <b><font color=\"red\">ERROR</font></b>: &lt;img src=x&gt; &amp; &quot;a&lt;b&quot;<br>next <br>"},
        LogCase{"plainKeepsMarkup", false, NMLogger::NM_LOG_INFO, "<b>", true, "10:00:00 INFO: <b> \n"},
        LogCase{"htmlDebugCr", true, NMLogger::NM_LOG_DEBUG, "a\rb", true, "10:00:00 DEBUG: a<br>b <br>"},
        LogCase{"debugContinued", false, NMLogger::NM_LOG_DEBUG, "done", false, "done "},
        LogCase{"infoContinued", false, NMLogger::NM_LOG_INFO, "more", false, "more "},
        LogCase{"debug", false, NMLogger::NM_LOG_DEBUG, "detail", true, "10:00:00 DEBUG: detail \n"},
        LogCase{"warnContinued", false, NMLogger::NM_LOG_WARN, "careful", false, "10:00:00 WARNING: careful"},
        LogCase{"htmlWarn", true, NMLogger::NM_LOG_WARN, "careful", true,
                "10:00:00 <b><font color=\"blue\">WARNING</font></b>: careful <br>"},
        LogCase{"error", false, NMLogger::NM_LOG_ERROR, "failed", true, "10:00:00 ERROR: failed \n"},
        LogCase{"htmlError", true, NMLogger::NM_LOG_ERROR, "failed", true,
                "10:00:00 <b><font color=\"red\">ERROR</font></b>: failed <br>"},
        LogCase{"noLog", false, NMLogger::NM_LOG_NOLOG, "raw", true, "raw \n"}));

TEST(NMLogger, LevelFilterAndEmptyMessages)
{
    NMLogger logger;
    QSignalSpy spy(&logger, &NMLogger::sendLogMsg);
    EXPECT_EQ(logger.getLogLevel(), NMLogger::NM_LOG_INFO);
    logger.processLogMsg(QStringLiteral("10:00:00"), NMLogger::NM_LOG_DEBUG, QStringLiteral("hidden"));
    // The error level passes the filter here, so it is the empty text that stops this message.
    logger.processLogMsg(QStringLiteral("10:00:00"), NMLogger::NM_LOG_ERROR, QString());
    EXPECT_EQ(spy.count(), 0);

    // At this level even errors are held back and only NOLOG messages get through.
    logger.setLogLevel(NMLogger::NM_LOG_NOLOG);
    logger.processLogMsg(QStringLiteral("10:00:00"), NMLogger::NM_LOG_ERROR, QStringLiteral("hidden"));
    logger.processLogMsg(QStringLiteral("10:00:00"), NMLogger::NM_LOG_NOLOG, QStringLiteral("shown"));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), QStringLiteral("shown \n"));
}

// the stamp is the time of day as the logger's callers all wrote it, between the seconds before
// and after the call
TEST(NMLogger, LogNowStampsTheCurrentTime)
{
    NMLogger logger;
    QSignalSpy spy(&logger, &NMLogger::sendLogMsg);
    const QTime before = QTime::currentTime().addMSecs(-1000);
    nmLogNow(&logger, NMLogger::NM_LOG_ERROR, QStringLiteral("failed"));
    nmLogNow(&logger, NMLogger::NM_LOG_WARN, QStringLiteral("careful"), false);
    // A null logger must be accepted silently; the count of two below covers the other calls only.
    nmLogNow(nullptr, NMLogger::NM_LOG_ERROR, QStringLiteral("nobody listens"));
    const QTime after = QTime::currentTime().addMSecs(1000);
    ASSERT_EQ(spy.count(), 2);
    const QString line = spy.at(0).at(0).toString();
    ASSERT_TRUE(line.endsWith(QStringLiteral(" ERROR: failed \n"))) << line.toStdString();
    // The stamp is the text before the first blank, for example "10:00:00" in "10:00:00 ERROR:
    // failed \n".
    const QTime stamp = QTime::fromString(line.section(QLatin1Char(' '), 0, 0), Qt::TextDate);
    ASSERT_TRUE(stamp.isValid()) << line.toStdString();
    // QTime wraps at midnight: 23:59:59.500 plus 1000 ms is 00:00:00.500, which would make the
    // range below empty.
    if (before < after) // not across midnight
    {
        // Whole seconds on both sides, so that the milliseconds of the bounds don't count:
        // 10:00:00.900 and 10:00:00 both give 36000.
        const int seconds = stamp.msecsSinceStartOfDay() / 1000;
        EXPECT_GE(seconds, before.msecsSinceStartOfDay() / 1000);
        EXPECT_LE(seconds, after.msecsSinceStartOfDay() / 1000);
    }
    EXPECT_TRUE(spy.at(1).at(0).toString().endsWith(QStringLiteral(" WARNING: careful")));
}

struct ProvCase
{
    // A plain int, so that the table can also hold 15, which has to come out as "unknown".
    int concept;
    QStringList args;
    QStringList attrs;
    const char* stmt;
    // The caller's list after the call, since logProvN may add a default attribute to it.
    QStringList attrsAfter;
};

void PrintTo(const ProvCase& c, std::ostream* os)
{
    *os << "concept " << c.concept;
}

class NMLoggerProvN : public ::testing::TestWithParam<ProvCase>
{
};

TEST_P(NMLoggerProvN, Statement)
{
    const ProvCase& c = GetParam();
    NMLogger logger;
    QSignalSpy spy(&logger, &NMLogger::sendProvN);
    // A copy, because the parameter is const and the call can change the list.
    QStringList attrs = c.attrs;
    logger.logProvN(static_cast<NMLogger::NMProvConcept>(c.concept), c.args, attrs);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString().toStdString(), c.stmt);
    EXPECT_EQ(attrs, c.attrsAfter);
}

// An empty attribute list leaves out the square brackets. Agent, delegation, association and
// collection bring an attribute of their own; for the agent it goes in front of the caller's
// nm:type. A line feed in an argument becomes a blank, whereas in an attribute value it is escaped
// in the statement only, so the caller's list keeps the raw character.
INSTANTIATE_TEST_SUITE_P(
    Concepts, NMLoggerProvN,
    ::testing::Values(
        ProvCase{NMLogger::NM_PROV_USAGE, {"a", "b", "c"}, {}, "used(a,b,c)\n", {}},
        ProvCase{NMLogger::NM_PROV_AGENT, {"nm:Aggr"}, {"nm:type='nm:AggrComp'"},
                 "agent(nm:Aggr,[prov:type='prov:SoftwareAgent',nm:type='nm:AggrComp'])\n",
                 {"prov:type='prov:SoftwareAgent'", "nm:type='nm:AggrComp'"}},
        ProvCase{NMLogger::NM_PROV_DELEGATION, {"nm:A", "nm:B", "-"}, {},
                 "actedOnBehalfOf(nm:A,nm:B,-,[prov:type=\"delegation\"])\n", {"prov:type=\"delegation\""}},
        ProvCase{NMLogger::NM_PROV_ASSOCIATION, {"nm:A_Update-1", "nm:A", "-"}, {},
                 "wasAssociatedWith(nm:A_Update-1,nm:A,-,[prov:role=\"operator\"])\n", {"prov:role=\"operator\""}},
        ProvCase{NMLogger::NM_PROV_COLLECTION, {"nm:C"}, {},
                 "entity(nm:C,[prov:type='prov:Collection'])\n", {"prov:type='prov:Collection'"}},
        ProvCase{NMLogger::NM_PROV_ENTITY, {"img:a\nb.tif"}, {"nm:Note=\"x\ny\""},
                 "entity(img:a b.tif,[nm:Note=\"x\\ny\"])\n", {"nm:Note=\"x\ny\""}},
        // a value's quotes, backslashes and line ends are escaped, so the literal stays whole
        ProvCase{NMLogger::NM_PROV_ENTITY, {"db:t"}, {"nm:SQLStatement=\"UPDATE \"t\" SET p = 'a\\b';\r\n\"", "nm:E=\"\""},
                 "entity(db:t,[nm:SQLStatement=\"UPDATE \\\"t\\\" SET p = 'a\\\\b';\\r\\n\",nm:E=\"\"])\n",
                 {"nm:SQLStatement=\"UPDATE \"t\" SET p = 'a\\b';\r\n\"", "nm:E=\"\""}},
        ProvCase{NMLogger::NM_PROV_ACTIVITY, {"x"}, {}, "activity(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_GENERATION, {"x"}, {}, "wasGeneratedBy(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_COMMUNICATION, {"x"}, {}, "wasInformedBy(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_START, {"x"}, {}, "wasStartedBy(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_END, {"x"}, {}, "wasEndedBy(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_INVALIDATION, {"x"}, {}, "wasInvalidatedBy(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_DERIVATION, {"x"}, {}, "wasDerivedFrom(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_ATTRIBUTION, {"x"}, {}, "wasAttributedTo(x)\n", {}},
        ProvCase{NMLogger::NM_PROV_MEMBERSHIP, {"x"}, {}, "hadMember(x)\n", {}},
        ProvCase{15, {"x"}, {}, "unknown(x)\n", {}}));
