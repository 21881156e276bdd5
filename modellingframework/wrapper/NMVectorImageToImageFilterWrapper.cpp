/*
 * Runs the band extraction filter as a process: the methods hand over to the pixel-pair templates
 * of NMProcess.txx, which are given NMVectorImageToImageFilterWrapper_Internal for the work that
 * depends on the pixel types. The class itself holds only the Band texts and the defaults set in
 * its constructor.
 */
#include "NMVectorImageToImageFilterWrapper.h"

#include <utility>

#include "NMProcess.txx"
#include "NMVectorImageToImageFilterWrapper_Internal.h"

NMVectorImageToImageFilterWrapper::NMVectorImageToImageFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMVectorImageToImageFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    // Both pixel types start as unsigned short; the output has one band whatever the input holds,
    // so only that count is fixed here.
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::USHORT;
    mOutputNumBands = 1;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("Band"), QStringLiteral("Band"));
}

NMVectorImageToImageFilterWrapper::~NMVectorImageToImageFilterWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMVectorImageToImageFilterWrapper::setBand(QStringList band)
{
    // The texts are stored unchecked: "abc" is accepted here and fails only the step that uses it.
    mBand = std::move(band);
    emit nmChanged();
}

void NMVectorImageToImageFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMVectorImageToImageFilterWrapper_Internal>();
}

void NMVectorImageToImageFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                    const QString& name)
{
    setPixelPairInput<NMVectorImageToImageFilterWrapper_Internal>(idx, input, name, QStringLiteral("ExtractBand"),
                                                                  QStringLiteral("multi-band"));
}

QSharedPointer<NMItkDataObjectWrapper> NMVectorImageToImageFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutput<NMVectorImageToImageFilterWrapper_Internal>(idx);
}

void NMVectorImageToImageFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    // Passing this gives the typed operations, a friend of this class, access to the step's Band
    // through the protected members.
    linkPixelPairParameters<NMVectorImageToImageFilterWrapper_Internal>(this, step, repo);
}
