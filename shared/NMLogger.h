#ifndef NMLOGGER_H
#define NMLOGGER_H

#include <QObject>
#include <QString>
#include <QStringList>

/*! \brief Turns messages into formatted log lines (plain text or HTML) and provenance
 *  requests into PROV-N statements, and hands both out as signals.
 *
 *  The logger writes nothing itself and keeps no state besides its two settings, so its
 *  slots may be called from any thread.
 */
class NMLogger : public QObject
{
    Q_OBJECT
public:
    enum LogEventType
    {
        NM_LOG_DEBUG = 0,
        NM_LOG_INFO = 1,
        NM_LOG_WARN = 2,
        NM_LOG_ERROR = 3,
        NM_LOG_NOLOG = 4
    };
    Q_ENUM(LogEventType)

    enum NMProvConcept
    {
        NM_PROV_ENTITY = 0,
        NM_PROV_ACTIVITY,
        NM_PROV_GENERATION,
        NM_PROV_USAGE,
        NM_PROV_COMMUNICATION,
        NM_PROV_START,
        NM_PROV_END,
        NM_PROV_INVALIDATION,
        NM_PROV_DERIVATION,
        NM_PROV_AGENT,
        NM_PROV_ATTRIBUTION,
        NM_PROV_ASSOCIATION,
        NM_PROV_DELEGATION,
        NM_PROV_COLLECTION,
        NM_PROV_MEMBERSHIP
    };
    Q_ENUM(NMProvConcept)

    explicit NMLogger(QObject* parent = nullptr);

    void setHtmlMode(bool html) { mbHtml = html; }
    void setLogLevel(LogEventType level) { mLogLevel = level; }
    LogEventType getLogLevel() const { return mLogLevel; }

public slots:
    void processLogMsg(const QString& time, LogEventType type, const QString& msg, bool bForceNewLine);
    void processLogMsg(const QString& time, LogEventType type, const QString& msg)
    {
        processLogMsg(time, type, msg, true);
    }

    /*! Builds one statement; for agents, associations, delegations and collections the
     *  attribute that marks the concept is inserted at the front of \a attr. */
    void logProvN(const NMProvConcept& concept, const QStringList& args, QStringList& attr);

signals:
    void sendLogMsg(const QString& msg);
    void sendProvN(const QString& provLog);

private:
    bool mbHtml;
    LogEventType mLogLevel;
};

/*! Hands \a msg of \a type to \a logger, stamped with the current time; nothing without a logger. */
void nmLogNow(NMLogger* logger, NMLogger::LogEventType type, const QString& msg, bool bForceNewLine = true);

#endif
