/*
 * A stateless factory, exported through the macro at the end, that hands out a new parentless
 * process on each call and reports it as no sink.
 */
#include "NMSerialiserTestProcess.h"
#include "NMWrapperFactory.h"

/*! Offers NMSerialiserTestProcess under the alias "SerialTest". */
class NMSerialiserTestFactory : public NMWrapperFactory
{
public:
    NMProcess* createWrapper() override { return new NMSerialiserTestProcess(); }
    bool isSinkProcess() override { return false; }
    QString getWrapperClassName() override { return QStringLiteral("NMSerialiserTestProcess"); }
    QString getComponentAlias() override { return QStringLiteral("SerialTest"); }
};

NM_EXPORT_WRAPPER_FACTORY(NMSerialiserTestFactory)
