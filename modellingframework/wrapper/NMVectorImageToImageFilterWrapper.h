#ifndef NMVECTORIMAGETOIMAGEFILTERWRAPPER_H
#define NMVECTORIMAGETOIMAGEFILTERWRAPPER_H

#include <QStringList>

#include "NMPixelPairProcess.h"
#include "NMVectorImageToImageFilterWrapper_Internal.h"
#include "NMWrapperFactory.h"

using NMVectorImageToImageFilterWrapperBase =
    NMPixelPairProcess<NMVectorImageToImageFilterWrapper, NMVectorImageToImageFilterWrapper_Internal>;

/*! \brief The process "ExtractBand": hands on one band of its multi-band image as a single-band
 *  image of the output pixel type, through the band extraction filter made for the input
 *  component type, the output pixel type and the dimension count (NumDimensions).
 *
 *  Band holds one band number per step, counted from 1; an empty value or one that is no
 *  unsigned number fails the step, and so does a band the image lacks when the step runs. Each
 *  step records its band in the provenance.
 */
class NMVectorImageToImageFilterWrapper : public NMVectorImageToImageFilterWrapperBase
{
    Q_OBJECT
    Q_PROPERTY(QStringList Band READ getBand WRITE setBand)

public:
    explicit NMVectorImageToImageFilterWrapper(QObject* parent = nullptr);
    ~NMVectorImageToImageFilterWrapper() override;

    QStringList getBand() const { return mBand; }
    void setBand(QStringList band);

protected:
    QStringList mBand;

private:
    Q_DISABLE_COPY(NMVectorImageToImageFilterWrapper)
};

NM_DEFINE_WRAPPER_FACTORY(NMVectorImageToImageFilterWrapperFactory, NMVectorImageToImageFilterWrapper, "ExtractBand",
                          false)

#endif
