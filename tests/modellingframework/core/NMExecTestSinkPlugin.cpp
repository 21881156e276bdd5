// A process plug-in that registers the sink alias "ImageWriter" for the execution tests.
#include "NMTestProcesses.h"
#include "NMWrapperFactory.h"

namespace
{
class NMExecTestSinkFactory : public NMWrapperFactory
{
public:
    NMProcess* createWrapper() override { return new NMTestSink(); }
    bool isSinkProcess() override { return true; }
    QString getWrapperClassName() override { return QStringLiteral("NMTestSink"); }
    QString getComponentAlias() override { return QStringLiteral("ImageWriter"); }
};
} // namespace

NM_EXPORT_WRAPPER_FACTORY(NMExecTestSinkFactory)
