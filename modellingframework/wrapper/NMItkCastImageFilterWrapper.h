#ifndef NMITKCASTIMAGEFILTERWRAPPER_H
#define NMITKCASTIMAGEFILTERWRAPPER_H

#include "NMItkCastImageFilterWrapper_Internal.h"
#include "NMPixelPairProcess.h"
#include "NMWrapperFactory.h"

using NMItkCastImageFilterWrapperBase =
    NMPixelPairProcess<NMItkCastImageFilterWrapper, NMItkCastImageFilterWrapper_Internal>;

/*! \brief The process "CastImage": converts its single-band image to another pixel type, pixel by
 *  pixel and with its grid unchanged, through the cast filter made for the input pixel type, the
 *  output pixel type and the dimension count (NumDimensions).
 *
 *  The conversion is the plain one (otb::NMCastImageFilter): 300 becomes 44 as unsigned char,
 *  -1 becomes 255, 2.9 becomes 2; floats beyond an integer type's range are clamped to it. Each
 *  step records both pixel types in the provenance.
 */
class NMItkCastImageFilterWrapper : public NMItkCastImageFilterWrapperBase
{
    Q_OBJECT

public:
    explicit NMItkCastImageFilterWrapper(QObject* parent = nullptr);
    ~NMItkCastImageFilterWrapper() override;

private:
    Q_DISABLE_COPY(NMItkCastImageFilterWrapper)
};

NM_DEFINE_WRAPPER_FACTORY(NMItkCastImageFilterWrapperFactory, NMItkCastImageFilterWrapper, "CastImage", false)

#endif
