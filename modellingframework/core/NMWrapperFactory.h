#ifndef NMWRAPPERFACTORY_H
#define NMWRAPPERFACTORY_H

#include <QObject>
#include <QString>

class NMProcess;

/*! \brief The factory a process plug-in hands to the process factory: it names the
 *  plug-in's process class and alias, tells whether the process is a sink and creates
 *  the process.
 *
 *  A plug-in defines its factory with NM_DEFINE_WRAPPER_FACTORY in the factory's header
 *  (<Wrapper>Factory.h) and exports it with NM_EXPORT_WRAPPER_FACTORY in the factory's source
 *  (<Wrapper>Factory.cpp).
 */
class NMWrapperFactory : public QObject
{
    Q_OBJECT

public:
    explicit NMWrapperFactory(QObject* parent = nullptr);
    ~NMWrapperFactory() override;

    /*! A new process without parent; the caller owns it. */
    virtual NMProcess* createWrapper() = 0;
    /*! Whether the process writes results and so ends a pipeline. */
    virtual bool isSinkProcess() = 0;
    /*! The process's class name, the name model files use. */
    virtual QString getWrapperClassName() = 0;
    /*! The short name users see; components of the process are named after it. */
    virtual QString getComponentAlias() = 0;
    virtual QString getComponentInfo();

private:
    Q_DISABLE_COPY(NMWrapperFactory)
};

/*! The plug-in entry point's type: a new factory without parent, owned by the caller. */
typedef NMWrapperFactory* (*NM_CREATE_FACTORY_FUNC)();

/*! Defines the factory class \a Factory of a process plug-in: it creates \a Wrapper processes
 *  without parent, answers the wrapper's class name and \a alias, and tells whether the process
 *  is a sink (\a sink, true or false). Write it in the factory's header, which includes the
 *  wrapper's; Qt's moc expands it there, so the factory is a Qt class of its own (qobject_cast
 *  finds it). */
#define NM_DEFINE_WRAPPER_FACTORY(Factory, Wrapper, alias, sink)                                                  \
    class Factory : public NMWrapperFactory                                                                        \
    {                                                                                                              \
        Q_OBJECT                                                                                                   \
    public:                                                                                                        \
        explicit Factory(QObject* parent = nullptr) : NMWrapperFactory(parent) {}                                  \
        NMProcess* createWrapper() override { return new Wrapper(nullptr); }                                       \
        bool isSinkProcess() override { return sink; }                                                            \
        QString getWrapperClassName() override { return QStringLiteral(#Wrapper); }                                \
        QString getComponentAlias() override { return QStringLiteral(alias); }                                     \
    };

/*! Defines the plug-in entry point createWrapperFactory (C linkage, exported) that returns a
 *  new \a FactoryClass; write it once, in the factory's source. */
#define NM_EXPORT_WRAPPER_FACTORY(FactoryClass)                                                                   \
    extern "C" Q_DECL_EXPORT NMWrapperFactory* createWrapperFactory()                                             \
    {                                                                                                              \
        return new FactoryClass();                                                                                 \
    }

#endif
