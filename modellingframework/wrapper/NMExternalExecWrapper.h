#ifndef NMEXTERNALEXECWRAPPER_H
#define NMEXTERNALEXECWRAPPER_H

#include <mutex>

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include "NMProcess.h"

/*! \brief The sink "ExternalExec": runs the step's command line as a program, with the step's
 *  environment entries added to the inherited environment, writes what the program prints to
 *  the model's log while it runs, and waits until it has ended.
 *
 *  No shell is involved. The command text is split into the program and its arguments at
 *  blanks outside double quotes (three double quotes stand for one) and outside parameter
 *  expressions, and each piece is evaluated on its own, so that a substituted value holding
 *  blanks stays one argument. A program that cannot be started fails the step; its exit code
 *  is not evaluated. Values of environment entries named like secrets (KEY, TOKEN, PASSWORD,
 *  SECRET) are masked in the log and the provenance. It passes no data.
 */
class NMExternalExecWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList Command READ getCommand WRITE setCommand)
    Q_PROPERTY(QList<QStringList> Environment READ getEnvironment WRITE setEnvironment)

public:
    explicit NMExternalExecWrapper(QObject* parent = nullptr);
    ~NMExternalExecWrapper() override;

    QStringList getCommand() const { return mCommand; }
    void setCommand(QStringList command);
    QList<QStringList> getEnvironment() const { return mEnvironment; }
    void setEnvironment(QList<QStringList> environment);

    /*! A new platform process, with the program's standard error merged into its output. */
    void instantiateObject() override;
    /*! The base's reset, then the platform process goes; the base's own reset leaves it. */
    void reset();
    /*! Runs the step's program and returns when it has ended; throws NMMfwException
     *  (NMProcess_ExecutionError) with the platform's error text when it cannot be started. */
    void update() override;
    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    /*! A data wrapper without data, for every index. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

public slots:
    /*! Kills the running program at once; may be called from any thread. */
    void abortExecution() override;
    /*! Logs what the program has printed since the last call. */
    void readOutput();

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mCommand;
    QList<QStringList> mEnvironment;

private:
    QString hostName() const;

    // the step's program and its arguments, each evaluated on its own
    QStringList mCurArgs;
    QProcessEnvironment mProcEnv;
    QProcess* mCmdProcess = nullptr;
    // the running program's id, known to the thread that aborts; guarded by mKillMutex, which
    // the reset shares, so that no kill reaches an id after its program has gone
    std::mutex mKillMutex;
    qint64 mPid = 0;

    Q_DISABLE_COPY(NMExternalExecWrapper)
};

#endif
