/*
 * Sets up the single-band cast process and hands its virtual calls to the shared pixel-pair
 * templates. Each override names NMItkCastImageFilterWrapper_Internal, so creation, input, output
 * and parameter linking all reach the same typed code. The pixel types, dimension and band counts
 * kept in the base object choose that code, so they must be right before instantiateObject runs.
 */
#include "NMItkCastImageFilterWrapper.h"

#include "NMItkCastImageFilterWrapper_Internal.h"
#include "NMProcess.txx"

NMItkCastImageFilterWrapper::NMItkCastImageFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMItkCastImageFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;

    // Clearing first leaves exactly these three entries, whatever the base constructor put in;
    // each key is a property name and each value the name paired with it.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
}

NMItkCastImageFilterWrapper::~NMItkCastImageFilterWrapper() = default;

void NMItkCastImageFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMItkCastImageFilterWrapper_Internal>();
}

void NMItkCastImageFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                              const QString& name)
{
    setPixelPairInput<NMItkCastImageFilterWrapper_Internal>(idx, input, name, QStringLiteral("CastImage"),
                                                            QStringLiteral("single-band"));
}

QSharedPointer<NMItkDataObjectWrapper> NMItkCastImageFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutput<NMItkCastImageFilterWrapper_Internal>(idx);
}

void NMItkCastImageFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkPixelPairParameters<NMItkCastImageFilterWrapper_Internal>(this, step, repo);
}
