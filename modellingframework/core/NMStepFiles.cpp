#include "NMStepFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
#include <QSet>

#include "NMIterableComponent.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcess.h"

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
    const QString target = QFileInfo(output).canonicalFilePath();
    if (target.isEmpty())
    {
        return;
    }
    for (const QString& input : ownInputs + upstreamReaderFiles(proc))
    {
        if (!input.isEmpty() && QFileInfo(input).canonicalFilePath() == target)
        {
            NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
            e.setSource((proc->parent() != nullptr ? proc->parent()->objectName() : proc->objectName()).toStdString());
            e.setDescription(QStringLiteral("The output file '%1' is the input file '%2' of the step; it is not "
                                            "overwritten!")
                                 .arg(output, input)
                                 .toStdString());
            throw e;
        }
    }
}

void NMRefuseLogFile(NMProcess* proc)
{
    NMModelController* controller = proc != nullptr ? proc->getModelController() : nullptr;
    // the log file exists while it is written, so only an existing file can be it
    const QString log = controller != nullptr ? QFileInfo(controller->getLogFileName()).canonicalFilePath() : QString();
    if (log.isEmpty())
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
            if (!name.isEmpty() && existingFileOf(name) == log)
            {
                NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
                e.setSource((proc->parent() != nullptr ? proc->parent()->objectName() : proc->objectName()).toStdString());
                e.setDescription(QStringLiteral("The file '%1' of '%2' is the run's log file '%3'; it is neither read "
                                                "nor written!")
                                     .arg(name, property, controller->getLogFileName())
                                     .toStdString());
                throw e;
            }
        }
    }
}

NMCreatedFiles::NMCreatedFiles(const QStringList& files)
{
    for (const QString& file : files)
    {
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
        QFile::remove(file + QStringLiteral(".aux.xml"));
        QFile::remove(file + QStringLiteral(".ovr"));
    }
}
