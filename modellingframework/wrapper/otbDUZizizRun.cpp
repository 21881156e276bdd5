#include "otbDUZizizRun.h"

#include <initializer_list>
#include <utility>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "DUZiziz.h"
#include "DUZizizDataSet.h"
#include "DUZizizRun.h"
#include "itkNMLogEvent.h"
#include "itkProcessObject.h"
#include "otbSQLiteTable.h"

namespace otb
{
namespace
{
void logEvent(itk::ProcessObject* filter, const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    filter->InvokeEvent(event);
}

/*! The local time as 2024-03-05T09-07-03: the stamp of a run's file names. */
QString runStamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddTHH-mm-ss"));
}

/*! \a folder, or the current folder when it is empty: a name is never put in the root. */
QDir folderOf(const QString& folder)
{
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder);
}

/*! The stem shared by the files "<prefix><stem><ext>" of one run in \a dir: \a stem, or, when
 *  one of them exists already (a run in the same second), \a stem with "_2", "_3", ... so that
 *  runs never replace each other's files. */
QString freeStem(const QDir& dir, const QString& stem, std::initializer_list<std::pair<const char*, const char*>> files)
{
    for (int n = 1;; ++n)
    {
        const QString candidate = n == 1 ? stem : QStringLiteral("%1_%2").arg(stem).arg(n);
        bool taken = false;
        for (const auto& file : files)
        {
            const QString name = QLatin1String(file.first) + candidate + QLatin1String(file.second);
            taken = taken || QFileInfo::exists(dir.filePath(name));
        }
        if (!taken)
        {
            return candidate;
        }
    }
}

/*! The whole bound table, the results summary and the change matrix of \a run as comma-separated
 *  files in the engine's data path (else \a workspace), named with \a scenario and the solve
 *  \a stamp. */
void writeResultTables(DUZizizRun& run, DUZiziz& engine, const QString& workspace, const std::string& scenario,
                       const QString& stamp)
{
    const QDir dir = folderOf(engine.getDataPath().isEmpty() ? workspace : engine.getDataPath());
    const QString part = scenario.empty() ? QString() : QLatin1Char('_') + QString::fromStdString(scenario);
    const QString stem = freeStem(dir, part + QLatin1Char('_') + stamp, {{"tab", ".csv"}, {"res", ".csv"}, {"chg", ".csv"}});
    const std::pair<DUZizizRun::Output, const char*> outputs[] = {
        {DUZizizRun::NM_DUDI_TABLE, "tab"}, {DUZizizRun::NM_DUDI_RESULT, "res"}, {DUZizizRun::NM_DUDI_CHANGE, "chg"}};
    for (const auto& output : outputs)
    {
        run.setOutputFile(output.first, dir.filePath(QLatin1String(output.second) + stem + QStringLiteral(".csv")));
    }
    // specified: the step's feature table holds every column and row of the bound table
    run.writeResultTables(DUZizizRun::NM_DUDI_WHOLE_TABLE);
}
} // namespace

bool DUZizizFileNamePart(const std::string& name, std::string& part)
{
    if (name == "." || name == "..")
    {
        return false;
    }
    part = name;
    for (char& c : part)
    {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f)
        {
            c = '_';
        }
    }
    return true;
}

void OpenDUZizizTable(DUZizizDataSet* dataSet)
{
    if (dataSet->getDataSetType() != DUZizizDataSet::NM_ROVEZ_DS_OTBTAB)
    {
        return;
    }
    auto* table = dynamic_cast<SQLiteTable*>(dataSet->getOtbAttributeTable().GetPointer());
    if (table != nullptr && table->GetDbConnection() == nullptr && table->GetSource() != nullptr)
    {
        table->openConnection();
    }
}

void RunDUZizizScenario(itk::ProcessObject* filter, DUZizizDataSet* dataSet, DUZizizRunSettings& settings)
{
    filter->UpdateProgress(0.05f);

    // the name part and the scenario part of the file names, checked before anything runs
    std::string namePart;
    std::string scenarioPart;
    const std::string& name = settings.scenarioName.empty() ? settings.compName : settings.scenarioName;
    if (!DUZizizFileNamePart(name, namePart) || !DUZizizFileNamePart(settings.scenarioName, scenarioPart))
    {
        logEvent(filter, "'" + name + "' can't be part of a file name!", itk::NMLogEvent::NM_LOG_ERROR);
        logEvent(filter, "optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR);
        filter->SetProgress(1.0f);
        return;
    }

    DUZiziz engine;
    engine.setScenarioName(QString::fromStdString(settings.scenarioName));
    engine.setItkProcessObject(filter);
    engine.parseStringSettings(QString::fromStdString(settings.ovsSettings));
    const bool hasTable = dataSet->getDataSetType() == DUZizizDataSet::NM_ROVEZ_DS_OTBTAB;
    if (!hasTable)
    {
        // the engine's own report of the null table names no cause
        logEvent(filter,
                 "The input image of '" + settings.compName +
                     "' came without attribute table: its table could not be read or written (see above)!",
                 itk::NMLogEvent::NM_LOG_ERROR);
    }
    engine.setDataSet(hasTable ? dataSet->getOtbAttributeTable() : itk::SmartPointer<AttributeTable>());
    // the step's time-out replaces any TIMEOUT of the settings text
    engine.setTimeOut(settings.timeOut);

    const QString stamp = runStamp();
    if (settings.generateReports && !engine.getDataPath().isEmpty())
    {
        settings.workspace = engine.getDataPath().toStdString();
    }
    const QString workspace = QString::fromStdString(settings.workspace);
    const QDir dir = folderOf(workspace);
    const QString stem = freeStem(dir, QString::fromStdString(namePart) + QLatin1Char('_') + stamp,
                                  {{"report_", ".txt"}, {"lp_", ".lp"}, {"ovs_", ".txt"}});
    const QString reportName = dir.filePath(QStringLiteral("report_") + stem + QStringLiteral(".txt"));

    // a new file only: a link planted under the name is not followed
    QFile copy(dir.filePath(QStringLiteral("ovs_") + stem + QStringLiteral(".txt")));
    if (copy.open(QIODevice::WriteOnly | QIODevice::NewOnly))
    {
        copy.write(settings.ovsSettings.data(), static_cast<qint64>(settings.ovsSettings.size()));
        copy.close();
    }
    engine.writeProblem(dir.filePath(QStringLiteral("lp_") + stem + QStringLiteral(".lp")), DUZiziz::NM_DUDI_LP);
    filter->UpdateProgress(0.2f);

    // the engine writes the programme itself once it has built it (writeProblem above)
    DUZizizRun::OutputNames names;
    names[DUZizizRun::NM_DUDI_REPORT] = reportName;
    DUZizizRun run(engine, names, filter, nullptr);
    if (run.configure())
    {
        run.solve();
        const QString solveStamp = runStamp();
        filter->SetProgress(0.8f);
        if (run.map())
        {
            if (settings.generateReports)
            {
                writeResultTables(run, engine, workspace, scenarioPart, solveStamp);
            }
        }
        else
        {
            // a step without allocation has failed, as the command-line run of the scenario does
            if (!engine.hasSolution())
            {
                logEvent(filter, run.noSolutionMessage().toStdString(), itk::NMLogEvent::NM_LOG_ERROR);
            }
            logEvent(filter, "optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR);
        }
    }
    else
    {
        filter->SetProgress(0.8f);
        logEvent(filter, "optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR);
    }
    run.writeReport();
    filter->SetProgress(1.0f);
}
} // namespace otb
