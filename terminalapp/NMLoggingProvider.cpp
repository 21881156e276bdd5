#include "NMLoggingProvider.h"

#include <iostream>

#include <QDate>
#include <QFileInfo>
#include <QTextStream>
#include <QTime>

#include "NMLogger.h"
#include "nmlog.h"

namespace
{
const char* const ctx = "NMLoggingProvider";
// specified output: the first words of every log file
const QLatin1String kStartLinePrefix("orvaneengine - ");
} // namespace

NMLoggingProvider* NMLoggingProvider::This()
{
    // created on first use, destroyed at process exit (after the application object)
    static NMLoggingProvider provider;
    return &provider;
}

NMLoggingProvider::NMLoggingProvider() : mLogger(new NMLogger(this))
{
    mLogger->setHtmlMode(false);
}

NMLoggingProvider::~NMLoggingProvider()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLogFile.isOpen())
    {
        mLogFile.flush();
        mLogFile.close();
    }
}

void NMLoggingProvider::setLogFileName(const QString& fileName)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mbLogFileRequested = true;
    if (mLogFile.isOpen())
    {
        mLogFile.flush();
        mLogFile.close();
    }

    mLogFile.setFileName(fileName);
    if (!mLogFile.open(QIODevice::WriteOnly | QIODevice::Text | QIODevice::Truncate))
    {
        NMErr(ctx, << "Failed creating log file!");
        mbWriteFailed = true;
        return;
    }
    mLogFileName = fileName;
    connectLogger();
}

QString NMLoggingProvider::getLogFileName() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLogFileName;
}

bool NMLoggingProvider::isLogFileOpen() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mLogFile.isOpen();
}

bool NMLoggingProvider::hasWriteFailed() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mbWriteFailed;
}

void NMLoggingProvider::writeStartLine()
{
    writeLogMsg(kStartLinePrefix + QStringLiteral("%1, %2").arg(QDate::currentDate().toString(Qt::TextDate),
                                                                 QTime::currentTime().toString(Qt::TextDate)));
}

bool NMLoggingProvider::mayHoldLog(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.size() == 0)
    {
        return true;
    }
    QFile file(fileName);
    return info.isFile() && file.open(QIODevice::ReadOnly) &&
           file.read(kStartLinePrefix.size()) == QByteArray(kStartLinePrefix.data(), kStartLinePrefix.size());
}

void NMLoggingProvider::connectLogger()
{
    // direct: worker-thread lines must not wait for an event loop the engine never runs
    connect(mLogger, &NMLogger::sendLogMsg, this, &NMLoggingProvider::writeLogMsg,
            static_cast<Qt::ConnectionType>(Qt::DirectConnection | Qt::UniqueConnection));
}

void NMLoggingProvider::writeLogMsg(const QString& msg)
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (mLogFile.isOpen())
    {
        QTextStream out(&mLogFile);
        out << msg;
        out.flush();
        // the file buffers: only its flush reaches the disk, and tells a full one
        if ((out.status() != QTextStream::Ok || !mLogFile.flush()) && !mbWriteFailed)
        {
            mbWriteFailed = true;
            NMErr(ctx, << "Failed writing log file '" << mLogFileName.toStdString()
                       << "': " << mLogFile.errorString().toStdString() << "!");
        }
        return;
    }

    if (mbLogFileRequested)
    {
        NMErr(ctx, << "Failed writing log message - log file is closed!");
    }
    // without a log file the message still reaches the terminal, so that no error is lost
    const QByteArray text = msg.toLocal8Bit();
    std::cerr << text.constData();
    if (!text.endsWith('\n'))
    {
        std::cerr << '\n';
    }
    std::cerr.flush();
}
