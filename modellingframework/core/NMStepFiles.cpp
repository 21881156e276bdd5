#include "NMStepFiles.h"

#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSet>

#include "NMIterableComponent.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "otbNetCDFIO.h"
#include "otbImportDatabaseName.h"

namespace
{
/*! The files that the readers upstream of \a proc read for their current step (image and
 *  table readers, reached through the input components of every step). */
QStringList upstreamReaderFiles(NMProcess* proc)
{
    QStringList files;
    NMModelController* controller = proc != nullptr ? proc->getModelController() : nullptr;
    if (controller == nullptr)
    {
        return files;
    }
    QSet<NMProcess*> seen{proc};
    QList<NMProcess*> pending{proc};
    while (!pending.isEmpty())
    {
        NMProcess* current = pending.takeFirst();
        for (const QStringList& step : current->getInputComponents())
        {
            for (const QString& spec : step)
            {
                auto* comp = qobject_cast<NMIterableComponent*>(
                    controller->getComponent(controller->getComponentNameFromInputSpec(spec)));
                NMProcess* upstream = comp != nullptr ? comp->getProcess() : nullptr;
                if (upstream == nullptr || seen.contains(upstream))
                {
                    continue;
                }
                seen.insert(upstream);
                pending << upstream;
                // the readers' file name properties, by the names both readers give them
                for (const char* property : {"FileNames", "FileName"})
                {
                    if (upstream->metaObject()->indexOfProperty(property) >= 0)
                    {
                        const QVariant name = upstream->getParameter(QLatin1String(property));
                        if (name.isValid())
                        {
                            files << name.toString();
                        }
                    }
                }
            }
        }
    }
    return files;
}

/*! Refuses a file of \a proc's step: NMMfwException (NMProcess_InvalidParameter) with
 *  \a description, from the component that holds \a proc (the process itself while none does). */
[[noreturn]] void refuseFile(NMProcess* proc, const QString& description)
{
    NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
    e.setSource((proc->parent() != nullptr ? proc->parent()->objectName() : proc->objectName()).toStdString());
    e.setDescription(description.toStdString());
    throw e;
}

/*! True when \a a and \a b name one existing file, by whatever name, symbolic or hard link. */
bool isSameFile(const QString& a, const QString& b)
{
    struct stat first;
    struct stat second;
    return ::stat(QFile::encodeName(a).constData(), &first) == 0
           && ::stat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

/*! The files written beside the file \a name when it is read or written: GDAL's side files of an
 *  image, the table database beside it, and SQLite's companions of \a name and of that database
 *  as either is a database. */
QStringList filesBeside(const QString& name)
{
    QStringList files = NMGdalSideFiles(name);
    const QString database = QString::fromStdString(otb::ImportDatabaseName(name.toStdString()));
    if (!database.isEmpty())
    {
        files << database;
    }
    for (const QString& db : {name, database})
    {
        for (const char* companion : {"-journal", "-wal", "-shm"})
        {
            if (!db.isEmpty())
            {
                files << db + QLatin1String(companion);
            }
        }
    }
    return files;
}

/*! The existing file that \a name stands for: the file of that name, or for a NetCDF variable
 *  ("file.nc:/group/variable") the file before a colon; empty when there is none. */
QString existingFileOf(const QString& name)
{
    const QString file = QFileInfo(name).canonicalFilePath();
    for (int colon = name.indexOf(QLatin1Char(':')); file.isEmpty() && colon > 0;
         colon = name.indexOf(QLatin1Char(':'), colon + 1))
    {
        const QFileInfo part(name.left(colon));
        if (part.isFile())
        {
            return part.canonicalFilePath();
        }
    }
    return file;
}
} // namespace

void NMRefuseOutputOverInput(NMProcess* proc, const QString& output, const QStringList& ownInputs)
{
    // only an existing file can be one of the inputs
    if (!QFileInfo::exists(output))
    {
        return;
    }
    for (const QString& input : ownInputs + upstreamReaderFiles(proc))
    {
        if (!input.isEmpty() && isSameFile(output, input))
        {
            refuseFile(proc, QStringLiteral("The output file '%1' is the input file '%2' of the step; it is not "
                                            "overwritten!")
                                 .arg(output, input));
        }
    }
}

QStringList NMGdalSideFiles(const QString& fileName)
{
    return {fileName + QStringLiteral(".aux.xml"), fileName + QStringLiteral(".ovr")};
}

void NMRefuseLogFile(NMProcess* proc)
{
    NMModelController* controller = proc != nullptr ? proc->getModelController() : nullptr;
    // the log file exists while it is written, so only an existing file can be it
    const QString log = controller != nullptr ? controller->getLogFileName() : QString();
    if (log.isEmpty() || !QFileInfo::exists(log))
    {
        return;
    }
    const QMetaObject* meta = proc->metaObject();
    for (int p = 0; p < meta->propertyCount(); ++p)
    {
        const QString property = QString::fromLatin1(meta->property(p).name());
        if (!property.endsWith(QLatin1String("FileName")) && !property.endsWith(QLatin1String("FileNames")))
        {
            continue;
        }
        for (const QString& name : proc->getParameter(property).toStringList())
        {
            if (name.isEmpty())
            {
                continue;
            }
            // mended: the log file is written whatever file of the model it is — a hard link of the log, which shares only its device and inode, is refused by them
            if (isSameFile(existingFileOf(name), log))
            {
                refuseFile(proc,
                           QStringLiteral("The file '%1' of '%2' is the run's log file '%3'; it is neither read nor "
                                          "written!")
                               .arg(name, property, log));
            }
            // mended: the log file is written whatever the model writes beside its files — GDAL's side files, the table database beside a file and SQLite's journals are refused as the log, else the log is written over or deleted
            for (const QString& beside : filesBeside(name))
            {
                if (isSameFile(beside, log))
                {
                    refuseFile(proc, QStringLiteral(
                                         "The file '%1' beside the file '%2' of '%3' is the run's log file '%4'; it "
                                         "is neither read nor written!")
                                         .arg(beside, name, property, log));
                }
            }
        }
    }
}

NMCreatedFiles::NMCreatedFiles(const QStringList& files)
{
    for (const QString& name : files)
    {
        // a NetCDF image is one variable of its file: the file goes only when the step made it
        const std::string container = otb::NetCDFIO::GetContainerName(name.toStdString());
        const QString file = container.empty() ? name : QString::fromStdString(container);
        if (!file.isEmpty() && !QFileInfo::exists(file))
        {
            mCreated << file;
        }
    }
}

NMCreatedFiles::~NMCreatedFiles()
{
    for (const QString& file : qAsConst(mCreated))
    {
        QFile::remove(file);
        for (const QString& side : NMGdalSideFiles(file))
        {
            QFile::remove(side);
        }
    }
}
