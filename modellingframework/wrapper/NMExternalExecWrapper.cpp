#include "NMExternalExecWrapper.h"

#include <csignal>
#include <utility>

#include <sys/prctl.h>
#include <unistd.h>

#include <QTime>

#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelController.h"

namespace
{
const char* const ctx = "NMExternalExecWrapper";

/*! A program run that ends with the process that started it: a run killed from outside (a
 *  batch system's time limit) must not leave the program running on its own. The program
 *  leads a process group of its own, so that an abort ends the programs it started too, and
 *  reads an empty standard input: a program that reads it ends instead of waiting for ever. */
class NMBoundProcess : public QProcess
{
public:
    explicit NMBoundProcess(QObject* parent) : QProcess(parent), mParent(::getpid()) {}

protected:
    // runs in the child, between fork and exec
    void setupChildProcess() override
    {
        // the engine leaves SIGTERM to a thread of its own; the program gets every signal
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // the parent may have ended before the request was made
        if (::getppid() != mParent)
        {
            ::_exit(127);
        }
    }

private:
    const pid_t mParent;
};

/*! \a text split into the program and its arguments as QProcess splits a command: at blanks
 *  outside double quotes, which group, three of them in a row standing for one double quote.
 *  Parameter expressions ($[...]$, nested or not) are kept whole, quotes and blanks included,
 *  so that each piece can be evaluated on its own. */
QStringList splitCommand(const QString& text)
{
    QStringList args;
    QString arg;
    bool inQuote = false;
    int quotes = 0;
    int depth = 0;
    for (int i = 0; i < text.size(); ++i)
    {
        const QChar c = text.at(i);
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        if (depth == 0 && c == QLatin1Char('"'))
        {
            if (++quotes == 3)
            {
                quotes = 0;
                arg += c;
            }
            continue;
        }
        if (quotes == 1)
        {
            inQuote = !inQuote;
        }
        quotes = 0;
        if (c == QLatin1Char('$') && next == QLatin1Char('['))
        {
            ++depth;
        }
        else if (depth > 0 && c == QLatin1Char(']') && next == QLatin1Char('$'))
        {
            --depth;
        }
        else if (depth == 0 && !inQuote && c.isSpace())
        {
            if (!arg.isEmpty())
            {
                args << arg;
                arg.clear();
            }
            continue;
        }
        else
        {
            arg += c;
            continue;
        }
        // both characters of an expression's bracket
        arg += c;
        arg += next;
        ++i;
    }
    if (!arg.isEmpty())
    {
        args << arg;
    }
    return args;
}

/*! The arguments as one command line for the provenance: an argument with blanks (or none at
 *  all) between quotes, every double quote shown as a single one. */
QString commandLine(const QStringList& args)
{
    QStringList shown;
    for (const QString& arg : args)
    {
        const bool group = arg.isEmpty() || arg.contains(QLatin1Char(' ')) || arg.contains(QLatin1Char('\t'));
        shown << (group ? QStringLiteral("'%1'").arg(arg) : arg);
    }
    return shown.join(QLatin1Char(' ')).replace(QLatin1Char('"'), QLatin1Char('\''));
}

/*! \a entry (name=value) with its value masked when the name looks like that of a secret, for
 *  the log and the provenance, which are meant to be read and shared. */
QString shownEntry(const QString& entry)
{
    const int eq = entry.indexOf(QLatin1Char('='));
    const QString name = entry.left(eq);
    for (const char* word : {"KEY", "TOKEN", "PASSWORD", "SECRET"})
    {
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
        {
            return eq > 0 ? name + QStringLiteral("=***") : entry;
        }
    }
    return entry;
}
} // namespace

NMExternalExecWrapper::NMExternalExecWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("Command"), QStringLiteral("Command"));
    mUserProperties.insert(QStringLiteral("Environment"), QStringLiteral("Environment"));
}

NMExternalExecWrapper::~NMExternalExecWrapper()
{
    reset();
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMExternalExecWrapper::setCommand(QStringList command)
{
    mCommand = std::move(command);
    emit nmChanged();
}

void NMExternalExecWrapper::setEnvironment(QList<QStringList> environment)
{
    mEnvironment = std::move(environment);
    emit nmChanged();
}

QString NMExternalExecWrapper::hostName() const
{
    return parent() != nullptr ? parent()->objectName() : QString();
}

void NMExternalExecWrapper::instantiateObject()
{
    reset();
    mCmdProcess = new NMBoundProcess(this);
    mCmdProcess->setProcessChannelMode(QProcess::MergedChannels);
    mCmdProcess->setStandardInputFile(QProcess::nullDevice());
    mbIsInitialised = true;
    setObjectName(QLatin1String(ctx));
}

void NMExternalExecWrapper::reset()
{
    {
        std::lock_guard<std::mutex> lock(mKillMutex);
        mPid = 0;
    }
    NMProcess::reset();
    delete mCmdProcess;
    mCmdProcess = nullptr;
}

QSharedPointer<NMItkDataObjectWrapper> NMExternalExecWrapper::getOutput(unsigned int /*idx*/)
{
    return QSharedPointer<NMItkDataObjectWrapper>::create();
}

void NMExternalExecWrapper::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
    // split before the expressions are evaluated: a value with blanks must not add arguments
    const QString command =
        mCommand.isEmpty() ? QString()
                           : mCommand.at(mapHostIndexToPolicyIndex(static_cast<unsigned short>(mStepIndex),
                                                                   static_cast<unsigned short>(mCommand.size())));
    mCurArgs.clear();
    for (const QString& piece : splitCommand(command))
    {
        bool ok = false;
        mCurArgs << evaluateParameter(QStringLiteral("Command"), piece, ok);
        if (!ok)
        {
            NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
            e.setSource(hostName().toStdString());
            e.setDescription(QStringLiteral("'%1'").arg(objectName()).toStdString());
            throw e;
        }
    }
    addRunTimeParaProvN(QStringLiteral("nm:Command=\"%1\"").arg(commandLine(mCurArgs)));

    const QVariant env = getParameter(QStringLiteral("Environment"));
    if (!env.isValid())
    {
        return;
    }
    // every step starts again from the program's own environment
    mProcEnv = QProcessEnvironment::systemEnvironment();
    QStringList shown;
    for (const QString& entry : env.toStringList())
    {
        shown << shownEntry(entry);
        // the value is everything after the first '=', so that values holding one (base64
        // tokens, URLs with queries) reach the program whole
        const int eq = entry.indexOf(QLatin1Char('='));
        // double quotes only group, as in the command line: they belong to neither name nor value,
        // so that "NAME=a b" names NAME
        const QString name = eq > 0 ? entry.left(eq).remove(QLatin1Char('"')) : QString();
        const QString value = eq > 0 ? entry.mid(eq + 1) : QString();
        if (name.isEmpty() || value.isEmpty())
        {
            if (mLogger != nullptr)
            {
                nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
                         QStringLiteral("%1 - skipped invalid key=value pair '%2'!")
                             .arg(QLatin1String(ctx), shownEntry(entry)));
            }
            continue;
        }
        mProcEnv.insert(name, QString(value).remove(QLatin1Char('"')));
        if (mLogger != nullptr)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG, shownEntry(entry));
        }
    }
    addRunTimeParaProvN(
        QStringLiteral("nm:Environment=\"%1\"").arg(shown.join(QLatin1Char(' ')).replace(QLatin1Char('"'), QLatin1Char('\''))));
}

void NMExternalExecWrapper::update()
{
    if (mCmdProcess == nullptr)
    {
        NMMfwException e(NMMfwException::NMProcess_UninitialisedProcessObject);
        e.setSource(hostName().toStdString());
        e.setDescription((objectName() + QStringLiteral("::update() - external process object is NULL!")).toStdString());
        throw e;
    }

    connect(mCmdProcess, &QProcess::readyReadStandardOutput, this, &NMExternalExecWrapper::readOutput);
    mCmdProcess->setProcessEnvironment(mProcEnv);
    emit signalExecutionStarted(hostName());

    const QString program = mCurArgs.value(0);
    mCmdProcess->start(program, mCurArgs.mid(1), QIODevice::ReadOnly);
    const bool started = mCmdProcess->waitForStarted(-1);
    if (started)
    {
        std::lock_guard<std::mutex> lock(mKillMutex);
        mPid = mCmdProcess->processId();
        // an abort of the run while the program was starting found no program to end
        const NMModelController* controller = getModelController();
        if (controller != nullptr && controller->isModelAbortionRequested())
        {
            ::kill(-static_cast<pid_t>(mPid), SIGKILL);
        }
    }
    // the output arriving meanwhile reaches readOutput in this thread
    mCmdProcess->waitForFinished(-1);
    {
        std::lock_guard<std::mutex> lock(mKillMutex);
        mPid = 0;
    }

    disconnect(mCmdProcess, &QProcess::readyReadStandardOutput, this, &NMExternalExecWrapper::readOutput);
    emit signalExecutionStopped(hostName());
    mbLinked = false;

    if (!started)
    {
        // a misspelt program must not pass for a step done
        NMMfwException e(NMMfwException::NMProcess_ExecutionError);
        e.setSource(hostName().toStdString());
        e.setDescription(QStringLiteral("%1::update() - the program '%2' could not be started: %3")
                             .arg(objectName(), program, mCmdProcess->errorString())
                             .toStdString());
        throw e;
    }
}

void NMExternalExecWrapper::readOutput()
{
    if (mLogger == nullptr)
    {
        return;
    }
    if (mCmdProcess == nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_WARN, QStringLiteral("External Process is NULL!"));
        return;
    }
    // the text up to the first NUL byte; the program's own line breaks shape the log
    const QByteArray output = mCmdProcess->readAllStandardOutput();
    nmLogNow(mLogger, NMLogger::NM_LOG_INFO, QString::fromUtf8(output.constData()), false);
}

void NMExternalExecWrapper::abortExecution()
{
    std::lock_guard<std::mutex> lock(mKillMutex);
    if (mPid <= 0)
    {
        return;
    }
    // QProcess is not to be touched from another thread; the signal is. The whole group: the
    // programs that the program started end with it
    ::kill(-static_cast<pid_t>(mPid), SIGKILL);
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_INFO, QStringLiteral("Process killed!"));
    }
}
