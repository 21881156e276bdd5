#include "NMVectorImageToImageFilterWrapper.h"

#include <utility>

#include "nmSetIfChanged.h"

NMVectorImageToImageFilterWrapper::NMVectorImageToImageFilterWrapper(QObject* parent)
    : NMVectorImageToImageFilterWrapperBase(parent, "ExtractBand", "multi-band")
{
    setObjectName(QStringLiteral("NMVectorImageToImageFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::USHORT;
    mOutputNumBands = 1;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("Band"), QStringLiteral("Band"));
}

NMVectorImageToImageFilterWrapper::~NMVectorImageToImageFilterWrapper() = default;

void NMVectorImageToImageFilterWrapper::setBand(QStringList band)
{
    if (NMSetIfChanged(mBand, std::move(band)))
    {
        emit nmChanged();
    }
}

NM_EXPORT_WRAPPER_FACTORY(NMVectorImageToImageFilterWrapperFactory)
