/*
 * Checks what NMLoggingProvider writes to its log file, both directly through writeLogMsg and
 * through the logger it hands out. The provider comes from This(), so the tests share one object
 * and its state; for that reason a test names a log file of its own before it writes. The results
 * are read back from the file, or from captured standard error where the file cannot be made.
 */
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "NMLogger.h"
#include "NMLoggingProvider.h"

namespace
{
QString readAll(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        // A marker, so that a file that was not made differs from an empty one.
        return QStringLiteral("<unreadable>");
    }
    return QString::fromUtf8(f.readAll());
}

class NMLoggingProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // The logger is shared, so its level is set again before a test; at this level warnings
        // pass and debug lines are dropped.
        mLogger->setLogLevel(NMLogger::NM_LOG_INFO);
    }

    QString path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }

    QTemporaryDir mDir;
    NMLoggingProvider* mProvider = NMLoggingProvider::This();
    NMLogger* mLogger = NMLoggingProvider::This()->getLogger();
};
} // namespace

TEST_F(NMLoggingProviderTest, WritesTextUnchangedAndLoggerLinesOnceAfterReopening)
{
    mProvider->setLogFileName(path("first.log"));
    mProvider->setLogFileName(path("second.log"));
    mProvider->connectLogger();
    EXPECT_EQ(mProvider->getLogFileName(), path("second.log"));

    mProvider->writeLogMsg(QStringLiteral("abc"));
    mProvider->writeLogMsg(QStringLiteral("def\n"));
    mLogger->processLogMsg(QStringLiteral("10:11:12"), NMLogger::NM_LOG_WARN, QStringLiteral("careful"));
    mLogger->processLogMsg(QStringLiteral("10:11:13"), NMLogger::NM_LOG_DEBUG, QStringLiteral("below level"));

    // The provider adds no line break, so "abc" and "def" share a line, while the logger's line
    // ends with a blank and a break. The debug message is missing, and the warning stands there
    // once although two files were opened.
    EXPECT_EQ(readAll(path("second.log")), QStringLiteral("abcdef\n10:11:12 WARNING: careful \n"));
    // Empty rather than the marker: the first file was made, but got nothing after the change to
    // the second.
    EXPECT_EQ(readAll(path("first.log")), QString());
}

TEST_F(NMLoggingProviderTest, StartLineHasDateAndTimeWithoutLineBreak)
{
    mProvider->setLogFileName(path("start.log"));
    mProvider->writeStartLine();
    const QRegularExpression form(QStringLiteral("^orvaneengine - \\w{3} \\w{3} \\d{1,2} \\d{4}, \\d\\d:\\d\\d:\\d\\d$"));
    EXPECT_TRUE(form.match(readAll(path("start.log"))).hasMatch()) << readAll(path("start.log")).toStdString();
}

TEST_F(NMLoggingProviderTest, LinesLoggedOnWorkerThreadsAreAllWrittenWhole)
{
    mProvider->setLogFileName(path("threads.log"));
    const int nThreads = 8;
    const int nLines = 250;
    std::vector<std::thread> workers;
    for (int t = 0; t < nThreads; ++t)
    {
        // The thread number is captured by value, as the loop changes t while the workers run.
        workers.emplace_back(
            [this, t]()
            {
                for (int i = 0; i < nLines; ++i)
                {
                    mLogger->processLogMsg(QStringLiteral("00:00:00"), NMLogger::NM_LOG_INFO,
                                           QStringLiteral("thread %1 line %2").arg(t).arg(i));
                }
            });
    }
    for (std::thread& w : workers)
    {
        w.join();
    }

    const QStringList lines = readAll(path("threads.log")).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // 8 threads with 250 lines make 2000. A lost line or two lines run together would change the
    // count; the pattern below finds texts that were mixed within a line.
    ASSERT_EQ(lines.size(), nThreads * nLines);
    const QRegularExpression whole(QStringLiteral("^00:00:00 INFO: thread \\d line \\d+ $"));
    for (const QString& line : lines)
    {
        ASSERT_TRUE(whole.match(line).hasMatch()) << line.toStdString();
    }
}

TEST_F(NMLoggingProviderTest, FailedLogFileReportsAndKeepsMessagesOnStandardError)
{
    ::testing::internal::CaptureStderr();
    mProvider->setLogFileName(path("missing-folder/x.log"));
    mProvider->writeLogMsg(QStringLiteral("kept message"));
    const std::string err = ::testing::internal::GetCapturedStderr();

    // The order counts: first the failed opening, then the failed write, then the message itself,
    // unchanged.
    const QRegularExpression form(QStringLiteral(
        "^ERROR - NMLoggingProvider::setLogFileName, l. \\d+: Failed creating log file!\n"
        "ERROR - NMLoggingProvider::writeLogMsg, l. \\d+: Failed writing log message - log file is closed!\n"
        "kept message\n$"));
    EXPECT_TRUE(form.match(QString::fromStdString(err)).hasMatch()) << err;
    EXPECT_FALSE(mProvider->isLogFileOpen());
}
