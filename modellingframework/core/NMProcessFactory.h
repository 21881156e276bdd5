#ifndef NMPROCESSFACTORY_H
#define NMPROCESSFACTORY_H

#include <vector>

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

class NMProcess;
class NMWrapperFactory;

/*! A process that libmodelcore provides itself: its alias, its class name and how to make one. */
struct NMBuiltInProcess
{
    const char* alias;
    const char* className;
    NMProcess* (*create)();
};

/*! The built-in processes (the image and the table reader), in the order they are offered, before
 *  any plug-in's; defined beside the readers, so that the factory knows them only as processes. */
const std::vector<NMBuiltInProcess>& NMBuiltInProcesses();

/*! \brief Creates processes by class name or alias: the built-in processes, and those of the
 *  process plug-ins it loads from "<program folder>/../lib" on first use.
 *
 *  A process is offered under its alias; where the alias is taken already, under its class
 *  name. The program folder must be absolute and set before the first use; only regular
 *  files named lib<name>plugin.so are loaded from the plug-in folder.
 */
class NMProcessFactory : public QObject
{
    Q_OBJECT

public:
    /*! The program's factory, created on first call. */
    static NMProcessFactory& instance();

    /*! A factory of its own, for tools and tests that load another plug-in folder. */
    explicit NMProcessFactory(QObject* parent = nullptr);
    ~NMProcessFactory() override;

    void setOrvanePath(const QString& path) { mOrvanePath = path; }
    QString getOrvanePath() const { return mOrvanePath; }

    /*! The names processes are offered under, in registration order. */
    QStringList getRegisteredComponents();
    /*! A new process of class \a procClass, or nullptr; the caller gives it its owner. */
    NMProcess* createProcess(const QString& procClass);
    NMProcess* createProcessFromAlias(const QString& alias);
    /*! The class registered for \a alias, or the empty text. */
    QString procNameFromAlias(const QString& alias) const;
    /*! Whether \a name, a component name, begins with the name of a sink process. */
    bool isSink(const QString& name) const;
    /*! The names of the sink processes, whose components end pipelines. */
    QStringList sinks() const { return mSinks; }

private:
    void initializeProcessLibrary();
    /*! The plug-in files of the plug-in folder, by name ignoring case. */
    QStringList pluginFiles() const;

    bool bLibInitialised = false;
    QString mOrvanePath;
    QStringList mSinks;
    QStringList mProcRegister;
    QMap<QString, NMWrapperFactory*> mFactoryRegister;
    QMap<QString, QString> mAliasClassMap;

    static const char* const ctx;

    Q_DISABLE_COPY(NMProcessFactory)
};

#endif
