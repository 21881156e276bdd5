#include "NMItkCastImageFilterWrapper.h"

NMItkCastImageFilterWrapper::NMItkCastImageFilterWrapper(QObject* parent)
    : NMItkCastImageFilterWrapperBase(parent, "CastImage", "single-band")
{
    setObjectName(QStringLiteral("NMItkCastImageFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
}

NMItkCastImageFilterWrapper::~NMItkCastImageFilterWrapper() = default;

NM_EXPORT_WRAPPER_FACTORY(NMItkCastImageFilterWrapperFactory)
