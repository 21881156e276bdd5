#include "NMCubeSliceToImage2DFilterWrapper.h"

#include <utility>

#include "nmSetIfChanged.h"

NMCubeSliceToImage2DFilterWrapper::NMCubeSliceToImage2DFilterWrapper(QObject* parent)
    : NMCubeSliceToImage2DFilterWrapperBase(parent, "CubeSliceToImage2D", "single-band")
{
    setObjectName(QStringLiteral("NMCubeSliceToImage2DFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;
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

void NMCubeSliceToImage2DFilterWrapper::setDimMapping(QList<QStringList> mapping)
{
    if (NMSetIfChanged(mDimMapping, std::move(mapping)))
    {
        emit nmChanged();
    }
}

void NMCubeSliceToImage2DFilterWrapper::setInputOrigin(QList<QStringList> origin)
{
    if (NMSetIfChanged(mInputOrigin, std::move(origin)))
    {
        emit nmChanged();
    }
}

void NMCubeSliceToImage2DFilterWrapper::setInputSize(QList<QStringList> size)
{
    if (NMSetIfChanged(mInputSize, std::move(size)))
    {
        emit nmChanged();
    }
}

void NMCubeSliceToImage2DFilterWrapper::setInputIndex(QList<QStringList> index)
{
    if (NMSetIfChanged(mInputIndex, std::move(index)))
    {
        emit nmChanged();
    }
}

NM_EXPORT_WRAPPER_FACTORY(NMCubeSliceToImage2DFilterWrapperFactory)
