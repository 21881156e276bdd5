#include <iostream>
#include <new>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "NMEngineModelRun.h"
#include "NMEngineOptimisationRun.h"
#include "NMFileNameCodec.h"
#include "NMLogger.h"
#include "NMLoggingProvider.h"
#include "NMModelController.h"
#include "NMTerminationWatch.h"
#include "nmOtbLogLevel.h"
#include "nmVersion.h"
#include "nmlog.h"

namespace
{
const char* const ctx = "ORVANE_engine";

// exit codes: usage errors are told apart from failed runs
const int kExitOk = 0;
const int kExitFailed = 1;
const int kExitUsage = 2;

enum class RunMode
{
    None,
    Optimisation,
    Model
};

void showHelp()
{
    std::cout << std::endl
              << "ORVANE (orvaneengine) " << ORVANE_VERSION << std::endl
              << std::endl
              << "Usage: orvaneengine --dudi <settings file (*.ovs)> | "
              << "--model <ORVANE model file (*.ovm | *.yaml)> "
              << "[--workspace <absolute directory path for '$[ORVANE:Workspace]$'>] "
              << "[--logfile <file name>] [--logprov]" << std::endl
              << std::endl;
}

bool isFileAccessible(const QString& fileName)
{
    if (fileName.isEmpty())
    {
        NMErr(ctx, << "No settings file has been specified!");
        showHelp();
        return false;
    }
    const QFileInfo info(fileName);
    if (!info.isReadable())
    {
        NMErr(ctx, << "Specified file '" << fileName.toStdString() << "' could not be read!");
        return false;
    }
    // a device or a pipe would be read without end
    if (!info.isFile())
    {
        NMErr(ctx, << "Specified file '" << fileName.toStdString() << "' is no regular file!");
        return false;
    }
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    // before the application object takes the arguments: names that are no UTF-8 stay as they are
    NMFileNameCodec::install();
    NMTerminationWatch::install();
    QCoreApplication app(argc, argv);
    NMShowOnlyOtbWarnings();
    const QString programFolder = QCoreApplication::applicationDirPath();

    if (argc < 2)
    {
        showHelp();
        return kExitOk;
    }

    QString dudiFile;
    QString modelFile;
    QString workspace;
    QString logFile;
    bool bLogProv = false;
    // an error before the run fails it, as an error logged during the run does
    bool bFailedBeforeRun = false;
    RunMode mode = RunMode::None;

    // whether the argument is the value of the option before it
    bool bIsValue = false;
    for (int i = 1; i < argc; ++i)
    {
        const QString given = QFile::decodeName(argv[i]);
        const QString arg = given.toLower();
        // the value is examined again as an argument of its own in the next round
        const QString value = i + 1 < argc ? QFile::decodeName(argv[i + 1]) : QString();
        const bool bAfterOption = bIsValue;
        bIsValue = arg == QLatin1String("--dudi") || arg == QLatin1String("--model")
                   || arg == QLatin1String("--logfile") || arg == QLatin1String("--workspace");

        if (arg == QLatin1String("--dudi") || arg == QLatin1String("--model"))
        {
            if (!isFileAccessible(value))
            {
                return value.isEmpty() ? kExitUsage : kExitFailed;
            }
            if (arg == QLatin1String("--dudi"))
            {
                dudiFile = value;
                mode = RunMode::Optimisation;
            }
            else
            {
                modelFile = value;
                mode = RunMode::Model;
            }
        }
        else if (arg == QLatin1String("--logfile"))
        {
            logFile = value;
            const QFileInfo folder(QFileInfo(logFile).absolutePath());
            if (!folder.isDir() || !folder.isWritable())
            {
                NMWarn(ctx, << "Log file directory is not writeable!");
                logFile.clear();
            }
        }
        else if (arg == QLatin1String("--workspace"))
        {
            workspace = value;
            const QFileInfo folder(workspace);
            if (!folder.isDir() || !folder.isWritable())
            {
                NMErr(ctx, << "Cannot write into workspace '" << workspace.toStdString() << "'!");
                bFailedBeforeRun = true;
            }
        }
        else if (arg == QLatin1String("--logprov"))
        {
            bLogProv = true;
        }
        // a misspelt option would otherwise leave its setting out without a word
        else if (!bAfterOption && given.startsWith(QLatin1Char('-')))
        {
            NMWarn(ctx, << "Unknown option '" << given.toStdString()
                        << "' is ignored! The options are --dudi, --model, --workspace, --logfile and --logprov; "
                           "the help text comes without any argument.");
        }
    }

    if (!dudiFile.isEmpty() && !modelFile.isEmpty())
    {
        NMWarn(ctx, << "Please select either --dudi or --model!");
        std::cerr << std::endl;
        showHelp();
        return kExitUsage;
    }

    if (!logFile.isEmpty() && !isLogFileAllowed(logFile, {modelFile, dudiFile}))
    {
        return kExitFailed;
    }

    NMLoggingProvider* provider = NMLoggingProvider::This();
    if (!logFile.isEmpty())
    {
        provider->setLogFileName(logFile);
        provider->writeStartLine();
    }
    else
    {
        // without a log file only warnings (overflows, underflows, ...) and errors are logged;
        // they go to the terminal
        provider->getLogger()->setLogLevel(NMLogger::NM_LOG_WARN);
    }

    int exitCode = kExitOk;
    try
    {
        switch (mode)
        {
        case RunMode::Optimisation:
            exitCode = doDUDI(dudiFile) ? kExitOk : kExitFailed;
            break;
        case RunMode::Model:
            exitCode = doModel(modelFile, workspace, programFolder, bLogProv) ? kExitOk : kExitFailed;
            break;
        case RunMode::None:
            NMWarn(ctx, << "Please specify either an optimisation "
                        << " settings file or a model file!");
            std::cerr << std::endl;
            exitCode = kExitUsage;
            break;
        }
    }
    catch (const std::bad_alloc&)
    {
        NMErr(ctx, << "The run needs more memory than the process may have!");
        exitCode = kExitFailed;
    }

    if (bFailedBeforeRun || provider->hasWriteFailed() || NMTerminationWatch::wasTerminated())
    {
        exitCode = kExitFailed;
    }

    NMModelController::finalisePython();
    // the application object's destruction waits for the tasks of the global thread pool
    return exitCode;
}
