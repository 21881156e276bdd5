#include "NMEngineOptimisationRun.h"

#include <algorithm>
#include <climits>
#include <iostream>
#include <random>
#include <sstream>

#include <QFileInfo>
#include <QRegularExpression>
#include <QThreadPool>

#include <vtkObjectFactory.h>

#include "DUDIRunnable.h"
#include "DUZiziz.h"
#include "NMLogger.h"
#include "NMLoggingProvider.h"
#include "nmTableFileSuffixes.h"
#include "nmlog.h"

// A scenario's own error or warning line: on the standard error stream, and in the log file
// too when there is one, so that the log tells why a scenario did not run.
#define NM_DUDI_DIAG(prefix, msg)                                                                  \
    do                                                                                             \
    {                                                                                              \
        std::ostringstream nm_dudi_line;                                                           \
        NM_DIAG_TEXT(nm_dudi_line, prefix, ctx, msg);                                              \
        reportLine(nm_dudi_line.str());                                                            \
    } while (0)
#define NMDudiErr(msg) NM_DUDI_DIAG("ERROR - ", msg)
#define NMDudiWarn(msg) NM_DUDI_DIAG("WARNING - ", msg)

namespace
{
const char* const ctx = "ORVANE_engine";

void reportLine(const std::string& line)
{
    std::cerr << line << std::endl;
    NMLoggingProvider* provider = NMLoggingProvider::This();
    if (provider->isLogFileOpen())
    {
        provider->writeLogMsg(QString::fromLocal8Bit(line.c_str()) + QLatin1Char('\n'));
    }
}

bool isReadableFile(const QString& name)
{
    const QFileInfo info(name);
    return info.isFile() && info.isReadable();
}

/*! What keeps the settings' CRITERION_LAYER from naming a file in DATAPATH: none at all, or a
 *  path that would read and write elsewhere; empty when nothing does. */
std::string layerNameProblem(const DUZiziz& engine)
{
    const std::string layer = engine.getLayerName().toStdString();
    if (layer.empty())
    {
        // an empty or binary file gives no settings at all
        return "The settings '" + engine.getOvsFileName().toStdString() +
               "' give no CRITERION_LAYER (the feature table's name in DATAPATH)!";
    }
    if (engine.getLayerName().contains(QLatin1Char('/')))
    {
        return "CRITERION_LAYER '" + layer + "' must name a file in DATAPATH, not a path!";
    }
    return std::string();
}

/*! The seed from which the runs of one scenario seed their generators. */
quint64 scenarioSeed()
{
    std::random_device entropy;
    return (static_cast<quint64>(entropy()) << 32) | entropy();
}

/*! An engine with the engine's logger and the settings of \a ovsFileName; false when they
 *  cannot be read (the engine says so). */
bool loadScenario(DUZiziz& engine, const QString& ovsFileName)
{
    engine.setLogger(NMLoggingProvider::This()->getLogger());
    return engine.loadSettings(ovsFileName) != 0;
}

void startTask(const QString& dsFileName, const DUZiziz& engine, const QString& item, const QList<float>& levels,
               const NMDudiTaskPlan& plan, int itemNumber, quint64 seed, DUDIRunTally* tally)
{
    // VTK makes its registry of object factories, without a lock, when the first object is
    // created: the tasks of a batch create their first objects at once, so the registry is made
    // here, on the thread that starts them
    vtkObjectFactory::GetRegisteredFactories();
    DUDIRunnable* task = new DUDIRunnable();
    task->setLogger(NMLoggingProvider::This()->getLogger());
    task->setData(dsFileName, engine.getOvsFileName(), item, levels, plan.start, plan.runs, QString());
    task->setItemNumber(itemNumber);
    task->setRandomSeed(seed, plan.pass);
    task->setTally(tally);
    QThreadPool::globalInstance()->start(task);
}
} // namespace

QVector<NMDudiTaskPlan> planDudiBatch(int numItems, int numLevelLists, int repetitions, int threads)
{
    QVector<NMDudiTaskPlan> plan;
    if (numItems < 1 || numLevelLists < 1)
    {
        return plan;
    }
    if (repetitions <= 1)
    {
        for (int i = 0; i < numItems; ++i)
        {
            for (int l = 0; l < numLevelLists; ++l)
            {
                plan.append({i, l, i * numLevelLists + l, 1, 1});
            }
        }
        return plan;
    }

    const int n = std::max(1, std::min(threads, repetitions));
    const int block = repetitions / n;
    const int rest = repetitions % n;
    const int passes = std::max(numItems, numLevelLists);
    for (int p = 0; p < passes; ++p)
    {
        const int item = std::min(p, numItems - 1);
        const int levels = std::min(p, numLevelLists - 1);
        for (int t = 0, start = 1; t < n; ++t, start += block)
        {
            plan.append({item, levels, p, start, t == n - 1 ? block + rest : block});
        }
    }
    return plan;
}

bool doMOSOsingle(const QString& ovsFileName, DUDIRunTally* tally)
{
    DUZiziz engine;
    if (!loadScenario(engine, ovsFileName))
    {
        return false;
    }
    const std::string layerProblem = layerNameProblem(engine);
    if (!layerProblem.empty())
    {
        NMDudiErr(<< layerProblem);
        return false;
    }

    const QString base = QStringLiteral("%1/%2").arg(engine.getDataPath(), engine.getLayerName());
    QString dsFileName;
    for (const QString& extension : QStringList(QStringLiteral("vtk")) + nmDatabaseSuffixes())
    {
        const QString name = QStringLiteral("%1.%2").arg(base, extension);
        if (isReadableFile(name))
        {
            dsFileName = name;
            break;
        }
    }
    if (dsFileName.isEmpty())
    {
        NMDudiErr(<< "Could not read file '" << base.toStdString() << ".*' !"
                  << "'!");
        return false;
    }

    startTask(dsFileName, engine, QString(), {0.0f}, {0, 0, 0, 1, 1}, 0, scenarioSeed(), tally);
    return true;
}

bool doMOSObatch(const QString& ovsFileName, DUDIRunTally* tally)
{
    DUZiziz engine;
    if (!loadScenario(engine, ovsFileName))
    {
        return false;
    }
    if (!engine.doBatch())
    {
        NMDudiErr(<< "We don't quite have what we need for batch processing!");
        return false;
    }
    const std::string layerProblem = layerNameProblem(engine);
    if (!layerProblem.empty())
    {
        NMDudiErr(<< layerProblem);
        return false;
    }

    QString dsFileName = QStringLiteral("%1/%2.vtk").arg(engine.getDataPath(), engine.getLayerName());
    if (!isReadableFile(dsFileName))
    {
        NMDudiWarn(<< "Could not read file '" << dsFileName.toStdString() << "'!");
        dsFileName = QStringLiteral("%1/%2.ovd").arg(engine.getDataPath(), engine.getLayerName());
        std::cout << "Trying this file '" << dsFileName.toStdString() << "' instead ..." << std::endl;
        if (!isReadableFile(dsFileName))
        {
            NMDudiErr(<< "Could not read file '" << dsFileName.toStdString() << "'!");
            return false;
        }
        std::cout << "... and it worked!" << std::endl;
    }

    const qint64 repetitions = engine.getNumberOfPerturbations();
    if (repetitions > INT_MAX)
    {
        NMDudiErr(<< "REPETITIONS must not exceed " << INT_MAX << "!");
        return false;
    }

    const QStringList items = engine.getPerturbationItems();
    const QList<QList<float>>& levels = engine.getAllUncertaintyLevels();
    const quint64 seed = scenarioSeed();
    // items that share a list of levels would write the same files at the same time: with
    // more than one item, the names carry the item's number
    const bool numbered = items.size() > 1;
    const QVector<NMDudiTaskPlan> plan = planDudiBatch(items.size(), levels.size(), static_cast<int>(repetitions),
                                                       QThreadPool::globalInstance()->maxThreadCount());
    for (const NMDudiTaskPlan& task : plan)
    {
        startTask(dsFileName, engine, items.at(task.item), levels.at(task.levels), task,
                  numbered ? task.item + 1 : 0, seed, tally);
    }
    QThreadPool::globalInstance()->waitForDone();
    return true;
}

bool doDUDI(const QString& fileName)
{
    NMLoggingProvider* provider = NMLoggingProvider::This();
    NMLogger* logger = provider->getLogger();
    logger->setHtmlMode(false);
    provider->connectLogger();

    // with a log file the provider writes the lines there only: the runs' errors also reach
    // the terminal, from whichever thread logs them
    static const QRegularExpression errorLine(QStringLiteral("^\\S* ERROR: "));
    const QMetaObject::Connection echo = QObject::connect(
        logger, &NMLogger::sendLogMsg, provider,
        [provider](const QString& line)
        {
            if (provider->isLogFileOpen() && errorLine.match(line).hasMatch())
            {
                QByteArray text = line.toLocal8Bit();
                if (!text.endsWith('\n'))
                {
                    text += '\n';
                }
                std::cerr << text.constData() << std::flush;
            }
        },
        Qt::DirectConnection);

    bool batch = false;
    {
        DUZiziz engine;
        if (!loadScenario(engine, fileName))
        {
            QObject::disconnect(echo);
            return false;
        }
        batch = engine.doBatch();
    }

    DUDIRunTally tally;
    const bool started = batch ? doMOSObatch(fileName, &tally) : doMOSOsingle(fileName, &tally);
    // a single run is awaited as a batch is, so that the exit code says how it went
    QThreadPool::globalInstance()->waitForDone();
    QObject::disconnect(echo);
    return started && tally.failed == 0;
}
