#include "NMImage2DToCubeSliceFilterWrapper.h"

#include <utility>

#include "NMImage2DToCubeSliceFilterWrapper_Internal.h"
#include "NMProcess.txx"

NMImage2DToCubeSliceFilterWrapper::NMImage2DToCubeSliceFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMImage2DToCubeSliceFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;
    mInputNumDimensions = 2;
    mOutputNumDimensions = 3;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    for (const char* name : {"DimMapping", "OutputOrigin", "OutputSpacing", "OutputSize", "OutputIndex"})
    {
        mUserProperties.insert(QLatin1String(name), QLatin1String(name));
    }
}

NMImage2DToCubeSliceFilterWrapper::~NMImage2DToCubeSliceFilterWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMImage2DToCubeSliceFilterWrapper::setDimMapping(QList<QStringList> mapping)
{
    mDimMapping = std::move(mapping);
    emit nmChanged();
}

void NMImage2DToCubeSliceFilterWrapper::setOutputOrigin(QList<QStringList> origin)
{
    mOutputOrigin = std::move(origin);
    emit nmChanged();
}

void NMImage2DToCubeSliceFilterWrapper::setOutputSpacing(QList<QStringList> spacing)
{
    mOutputSpacing = std::move(spacing);
    emit nmChanged();
}

void NMImage2DToCubeSliceFilterWrapper::setOutputSize(QList<QStringList> size)
{
    mOutputSize = std::move(size);
    emit nmChanged();
}

void NMImage2DToCubeSliceFilterWrapper::setOutputIndex(QList<QStringList> index)
{
    mOutputIndex = std::move(index);
    emit nmChanged();
}

void NMImage2DToCubeSliceFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMImage2DToCubeSliceFilterWrapper_Internal>();
}

void NMImage2DToCubeSliceFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                    const QString& name)
{
    setPixelPairInput<NMImage2DToCubeSliceFilterWrapper_Internal>(
        idx, input, name, QStringLiteral("Image2DtoCubeSlice"), QStringLiteral("single-band"));
}

QSharedPointer<NMItkDataObjectWrapper> NMImage2DToCubeSliceFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutput<NMImage2DToCubeSliceFilterWrapper_Internal>(idx);
}

void NMImage2DToCubeSliceFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkPixelPairParameters<NMImage2DToCubeSliceFilterWrapper_Internal>(this, step, repo);
}
