#include "NMProcessFactory.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>

#include "NMProcess.h"
#include "NMWrapperFactory.h"
#include "nmlog.h"

namespace
{
// Properties, variants and the model file carry the per-step lists by these names.
const int stepListMetaTypeId = qRegisterMetaType<QList<QStringList>>("QList<QStringList>");
const int stepListsMetaTypeId = qRegisterMetaType<QList<QList<QStringList>>>("QList<QList<QStringList> >");
} // namespace

// stored text, kept as it is although misspelt
const char* const NMProcessFactory::ctx = "NMProcessFactory::initializePrcessLibrary()";

NMProcessFactory& NMProcessFactory::instance()
{
    static NMProcessFactory factory;
    return factory;
}

NMProcessFactory::NMProcessFactory(QObject* parent) : QObject(parent)
{
    for (const NMBuiltInProcess& proc : NMBuiltInProcesses())
    {
        mProcRegister << QString::fromLatin1(proc.alias);
        mAliasClassMap.insert(QString::fromLatin1(proc.alias), QString::fromLatin1(proc.className));
    }
}

NMProcessFactory::~NMProcessFactory() = default;

QStringList NMProcessFactory::pluginFiles() const
{
    static const QRegularExpression pluginName(QStringLiteral("^lib.+plugin\\.so$"));

    QStringList files;
    // resolved by name, so that a program folder need not exist beside the plug-in folder
    const QString libDir = QDir::cleanPath(mOrvanePath + QStringLiteral("/../lib"));
    const QFileInfoList entries =
        QDir(libDir).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
    {
        const QString candidate = QStringLiteral("%1/%2").arg(libDir, entry.fileName());
        // a link, a versioned name or any other library there is not ours to run
        if (entry.isSymLink() || !entry.isFile() || !pluginName.match(entry.fileName()).hasMatch()
            || !QLibrary::isLibrary(candidate))
        {
            continue;
        }
        files << candidate;
    }
    return files;
}

void NMProcessFactory::initializeProcessLibrary()
{
    // a model setting could otherwise point the loader at any folder, "/lib" included
    QStringList files;
    if (mOrvanePath.isEmpty())
    {
        NMErr(ctx, << "The program folder is not set; no process plug-ins are loaded!");
    }
    else if (QDir::isRelativePath(mOrvanePath))
    {
        NMErr(ctx, << "The program folder '" << mOrvanePath.toStdString()
                   << "' is not an absolute path; no process plug-ins are loaded!");
    }
    else
    {
        files = pluginFiles();
    }

    for (const QString& file : files)
    {
        QLibrary lib(file);
        const auto createFactory = reinterpret_cast<NM_CREATE_FACTORY_FUNC>(lib.resolve("createWrapperFactory"));
        NMWrapperFactory* factory = createFactory != nullptr ? createFactory() : nullptr;
        if (factory == nullptr)
        {
            continue;
        }
        // the thread that first asks for a process (a model run's, in the desktop program) makes the
        // plug-ins' factories, and a parent takes only children of its own thread: without the move
        // they would belong to no one and never be freed
        factory->moveToThread(thread());
        factory->setParent(this);

        const QString className = factory->getWrapperClassName();
        const QString alias = factory->getComponentAlias();
        if (mFactoryRegister.contains(className))
        {
            NMErr(ctx, << "Process component '" << className.toStdString() << "' has already been registered! "
                       << "We'd better skip this one!");
            continue;
        }
        mFactoryRegister.insert(className, factory);

        QString name = alias;
        if (mProcRegister.contains(alias))
        {
            NMWarn(ctx, << "Process component alias '" << alias.toStdString() << "' has already been registered! "
                        << "We'll use its full class name " << "instead: '" << className.toStdString() << "'!");
            name = className;
        }
        mAliasClassMap.insert(name, className);
        mProcRegister << name;
        if (factory->isSinkProcess())
        {
            mSinks << name;
        }
    }
    bLibInitialised = true;
}

QStringList NMProcessFactory::getRegisteredComponents()
{
    if (!bLibInitialised)
    {
        initializeProcessLibrary();
    }
    return mProcRegister;
}

NMProcess* NMProcessFactory::createProcess(const QString& procClass)
{
    if (!bLibInitialised)
    {
        initializeProcessLibrary();
    }

    for (const NMBuiltInProcess& builtIn : NMBuiltInProcesses())
    {
        if (procClass == QLatin1String(builtIn.className))
        {
            NMProcess* proc = builtIn.create();
            proc->setParent(this);
            return proc;
        }
    }

    NMWrapperFactory* factory = mFactoryRegister.value(procClass, nullptr);
    NMProcess* proc = factory != nullptr ? factory->createWrapper() : nullptr;
    if (proc != nullptr && factory->isSinkProcess())
    {
        proc->setIsSink(true);
    }
    return proc;
}

NMProcess* NMProcessFactory::createProcessFromAlias(const QString& alias)
{
    // the alias is known only once the plug-ins are loaded
    if (!bLibInitialised)
    {
        initializeProcessLibrary();
    }
    return createProcess(procNameFromAlias(alias));
}

QString NMProcessFactory::procNameFromAlias(const QString& alias) const
{
    return mAliasClassMap.value(alias);
}

bool NMProcessFactory::isSink(const QString& name) const
{
    for (const QString& sink : mSinks)
    {
        if (name.startsWith(sink, Qt::CaseSensitive))
        {
            return true;
        }
    }
    return false;
}
