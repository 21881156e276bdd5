#ifndef NMLOGGINGPROVIDER_H
#define NMLOGGINGPROVIDER_H

#include <mutex>

#include <QFile>
#include <QObject>
#include <QString>

class NMLogger;

/*! \brief The engine's single log writer: owns the logger every run logs through and
 *  appends its lines, unchanged, to the log file.
 *
 *  The writer may be called from any thread (it locks), and the logger is connected
 *  directly, so lines logged on worker threads are written too. While no log file was
 *  asked for, lines go to the standard error stream instead.
 */
class NMLoggingProvider : public QObject
{
    Q_OBJECT

public:
    static NMLoggingProvider* This();
    ~NMLoggingProvider() override;

    NMLogger* getLogger() const { return mLogger; }

    /*! (Re)opens \a fileName for writing, emptying it, and connects the logger on success. */
    void setLogFileName(const QString& fileName);
    QString getLogFileName() const;
    bool isLogFileOpen() const;
    /*! True once the log file could not be created or a line could not be written to it. */
    bool hasWriteFailed() const;

    /*! Writes "orvaneengine - <date>, <time>", without a line break of its own. */
    void writeStartLine();
    /*! True when \a fileName may be opened as the log: it does not exist, is empty, or begins
     *  with a log's start line. */
    static bool mayHoldLog(const QString& fileName);

    /*! Connects the logger's lines to writeLogMsg; a repeated call keeps one connection. */
    void connectLogger();

public slots:
    void writeLogMsg(const QString& msg);

private:
    NMLoggingProvider();
    Q_DISABLE_COPY(NMLoggingProvider)

    NMLogger* mLogger;
    QString mLogFileName;
    QFile mLogFile;
    bool mbLogFileRequested = false;
    bool mbWriteFailed = false;
    mutable std::mutex mMutex;
};

#endif
