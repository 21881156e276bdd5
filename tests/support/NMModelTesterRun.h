#ifndef NMMODELTESTERRUN_H
#define NMMODELTESTERRUN_H

#include <QAbstractItemModelTester>
#include <QStringList>

/*! Runs QAbstractItemModelTester on a model while it lives and collects the faults it reports,
 *  so that a test can show them instead of aborting. */
class NMModelTesterRun
{
public:
    explicit NMModelTesterRun(QAbstractItemModel* model)
    {
        faults().clear();
        mPrevious = qInstallMessageHandler(collect);
        mTester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~NMModelTesterRun()
    {
        delete mTester;
        qInstallMessageHandler(mPrevious);
    }
    NMModelTesterRun(const NMModelTesterRun&) = delete;
    NMModelTesterRun& operator=(const NMModelTesterRun&) = delete;

    static QStringList& faults()
    {
        static QStringList f;
        return f;
    }

private:
    static void collect(QtMsgType, const QMessageLogContext& context, const QString& msg)
    {
        if (context.category != nullptr && QLatin1String(context.category) == QLatin1String("qt.modeltest"))
        {
            faults() << msg;
        }
    }

    QAbstractItemModelTester* mTester;
    QtMessageHandler mPrevious;
};

#endif
