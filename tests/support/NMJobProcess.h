#ifndef NMJOBPROCESS_H
#define NMJOBPROCESS_H

#include <csignal>

#include <sys/types.h>
#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QThread>

/*! A program started as an interactive shell starts a job: it leads a process group of its own,
 *  so that a signal to its group (a terminal's Ctrl-C, a closed terminal) reaches the program and
 *  what it started in its group, and not the test, and it starts with the default actions of
 *  those signals, whatever the test was started to ignore (a test driver may ignore SIGINT). */
class NMJobProcess : public QProcess
{
public:
    /*! The program starts with \a signal ignored, as nohup starts it for SIGHUP. */
    void ignoreAtStart(int signal) { mIgnored = signal; }

    /*! Sends \a signal to the program's process group. */
    void signalGroup(int signal) const { ::kill(-static_cast<pid_t>(processId()), signal); }

protected:
    // runs in the child, between fork and exec
    void setupChildProcess() override
    {
        ::setpgid(0, 0);
        for (const int signal : {SIGINT, SIGHUP, SIGTERM})
        {
            ::signal(signal, SIG_DFL);
        }
        if (mIgnored != 0)
        {
            ::signal(mIgnored, SIG_IGN);
        }
    }

private:
    int mIgnored = 0;
};

/*! True when the process \a pid is gone, or a zombie waiting to be collected, within five
 *  seconds; one that is not is killed. */
inline bool nmEndsSoon(pid_t pid)
{
    for (int i = 0; i < 100; ++i)
    {
        QFile statFile(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!statFile.open(QIODevice::ReadOnly))
        {
            return true;
        }
        // the state follows the parenthesised command name, which may hold blanks
        const QByteArray stat = statFile.readAll();
        const int end = stat.lastIndexOf(')');
        if (end >= 0 && stat.mid(end + 2, 1) == "Z")
        {
            return true;
        }
        QThread::msleep(50);
    }
    ::kill(pid, SIGKILL);
    return false;
}

#endif
