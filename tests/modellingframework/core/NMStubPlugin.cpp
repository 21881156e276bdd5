// A process plug-in that stands in for the real ones in the plug-in loader's tests. Its
// names and sink flag come from the build (NM_STUB_CLASS, NM_STUB_ALIAS, NM_STUB_SINK).
#include "NMStubProcess.h"
#include "NMWrapperFactory.h"

namespace
{
class NMStubProcessFactory : public NMWrapperFactory
{
public:
    NMProcess* createWrapper() override { return new NMStubProcess(QStringLiteral(NM_STUB_CLASS)); }
    bool isSinkProcess() override { return NM_STUB_SINK; }
    QString getWrapperClassName() override { return QStringLiteral(NM_STUB_CLASS); }
    QString getComponentAlias() override { return QStringLiteral(NM_STUB_ALIAS); }
};
} // namespace

NM_EXPORT_WRAPPER_FACTORY(NMStubProcessFactory)
