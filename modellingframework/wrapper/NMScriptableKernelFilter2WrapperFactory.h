#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPERFACTORY_H
#define NMSCRIPTABLEKERNELFILTER2WRAPPERFACTORY_H

#include "NMWrapperFactory.h"

/*! \brief The factory of libmapalgebraplugin: offers NMScriptableKernelFilter2Wrapper as the
 *  process "MapKernelScript2". */
class NMScriptableKernelFilter2WrapperFactory : public NMWrapperFactory
{
    Q_OBJECT

public:
    explicit NMScriptableKernelFilter2WrapperFactory(QObject* parent = nullptr);

    NMProcess* createWrapper() override;
    bool isSinkProcess() override { return false; }
    QString getWrapperClassName() override { return QStringLiteral("NMScriptableKernelFilter2Wrapper"); }
    QString getComponentAlias() override { return QStringLiteral("MapKernelScript2"); }
};

#endif
