/*
 * Cuts a 2-D slice out of an image by passing the step's mapping, origin, size and index to a
 * filter chosen by input pixel type, output pixel type and input dimension count. The setters only
 * store lists; the filter gets their values when linkParameters() runs for a step, through the
 * typed class, which is a friend.
 */
#include "NMCubeSliceToImage2DFilterWrapper.h"

#include <utility>

#include "NMCubeSliceToImage2DFilterWrapper_Internal.h"
#include "NMProcess.txx"

NMCubeSliceToImage2DFilterWrapper::NMCubeSliceToImage2DFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMCubeSliceToImage2DFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;
    // This count selects the filter through pixelPairDimensions(), so 3 makes a cube the default
    // input. The output count plays no part in that choice.
    mInputNumDimensions = 3;
    mOutputNumDimensions = 2;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    for (const char* name : {"DimMapping", "InputOrigin", "InputSize", "InputIndex"})
    {
        mUserProperties.insert(QLatin1String(name), QLatin1String(name));
    }
}

NMCubeSliceToImage2DFilterWrapper::~NMCubeSliceToImage2DFilterWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMCubeSliceToImage2DFilterWrapper::setDimMapping(QList<QStringList> mapping)
{
    mDimMapping = std::move(mapping);
    emit nmChanged();
}

// The outer list runs over the steps and each inner list over the input dimensions, so a cube
// needs three values per step. Lengths are not checked here; a wrong one shows only at the update.
void NMCubeSliceToImage2DFilterWrapper::setInputOrigin(QList<QStringList> origin)
{
    mInputOrigin = std::move(origin);
    emit nmChanged();
}

void NMCubeSliceToImage2DFilterWrapper::setInputSize(QList<QStringList> size)
{
    mInputSize = std::move(size);
    emit nmChanged();
}

void NMCubeSliceToImage2DFilterWrapper::setInputIndex(QList<QStringList> index)
{
    mInputIndex = std::move(index);
    emit nmChanged();
}

// The pixel types and the input dimension count must be set before this call, since they decide
// which filter is made.
void NMCubeSliceToImage2DFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMCubeSliceToImage2DFilterWrapper_Internal>();
}

void NMCubeSliceToImage2DFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                    const QString& name)
{
    setPixelPairInput<NMCubeSliceToImage2DFilterWrapper_Internal>(
        idx, input, name, QStringLiteral("CubeSliceToImage2D"), QStringLiteral("single-band"));
}

QSharedPointer<NMItkDataObjectWrapper> NMCubeSliceToImage2DFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutput<NMCubeSliceToImage2DFilterWrapper_Internal>(idx);
}

void NMCubeSliceToImage2DFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkPixelPairParameters<NMCubeSliceToImage2DFilterWrapper_Internal>(this, step, repo);
}
