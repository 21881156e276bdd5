#ifndef NMVECTORIMAGETOIMAGEFILTERWRAPPER_H
#define NMVECTORIMAGETOIMAGEFILTERWRAPPER_H

#include <QStringList>

#include "NMProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMVectorImageToImageFilterWrapper_Internal;

/*! \brief The process "ExtractBand": hands on one band of its multi-band image as a single-band
 *  image of the output pixel type, through the band extraction filter made for the input
 *  component type, the output pixel type and the dimension count (NumDimensions).
 *
 *  Band holds one band number per step, counted from 1; an empty value or one that is no
 *  unsigned number fails the step, and so does a band the image lacks when the step runs. Each
 *  step records its band in the provenance.
 */
class NMVectorImageToImageFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList Band READ getBand WRITE setBand)

public:
    explicit NMVectorImageToImageFilterWrapper(QObject* parent = nullptr);
    ~NMVectorImageToImageFilterWrapper() override;

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects the input image; an image of another type throws NMMfwException
     *  (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

    QStringList getBand() const { return mBand; }
    void setBand(QStringList band);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;
    QStringList mBand;

private:
    template <class, class, unsigned int>
    friend class NMVectorImageToImageFilterWrapper_Internal;

    Q_DISABLE_COPY(NMVectorImageToImageFilterWrapper)
};

#endif
