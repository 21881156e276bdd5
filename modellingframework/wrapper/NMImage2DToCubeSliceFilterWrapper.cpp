#include "NMImage2DToCubeSliceFilterWrapper.h"

#include <utility>

#include "nmSetIfChanged.h"

NMImage2DToCubeSliceFilterWrapper::NMImage2DToCubeSliceFilterWrapper(QObject* parent)
    : NMImage2DToCubeSliceFilterWrapperBase(parent, "Image2DtoCubeSlice", "single-band")
{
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

void NMImage2DToCubeSliceFilterWrapper::setDimMapping(QList<QStringList> mapping)
{
    if (NMSetIfChanged(mDimMapping, std::move(mapping)))
    {
        emit nmChanged();
    }
}

void NMImage2DToCubeSliceFilterWrapper::setOutputOrigin(QList<QStringList> origin)
{
    if (NMSetIfChanged(mOutputOrigin, std::move(origin)))
    {
        emit nmChanged();
    }
}

void NMImage2DToCubeSliceFilterWrapper::setOutputSpacing(QList<QStringList> spacing)
{
    if (NMSetIfChanged(mOutputSpacing, std::move(spacing)))
    {
        emit nmChanged();
    }
}

void NMImage2DToCubeSliceFilterWrapper::setOutputSize(QList<QStringList> size)
{
    if (NMSetIfChanged(mOutputSize, std::move(size)))
    {
        emit nmChanged();
    }
}

void NMImage2DToCubeSliceFilterWrapper::setOutputIndex(QList<QStringList> index)
{
    if (NMSetIfChanged(mOutputIndex, std::move(index)))
    {
        emit nmChanged();
    }
}

NM_EXPORT_WRAPPER_FACTORY(NMImage2DToCubeSliceFilterWrapperFactory)
