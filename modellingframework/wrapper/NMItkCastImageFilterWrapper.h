#ifndef NMITKCASTIMAGEFILTERWRAPPER_H
#define NMITKCASTIMAGEFILTERWRAPPER_H

#include "NMProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMItkCastImageFilterWrapper_Internal;

/*! \brief The process "CastImage": converts its single-band image to another pixel type, pixel by
 *  pixel and with its grid unchanged, through the cast filter made for the input pixel type, the
 *  output pixel type and the dimension count (NumDimensions).
 *
 *  The conversion is the plain one (otb::NMCastImageFilter): 300 becomes 44 as unsigned char,
 *  -1 becomes 255, 2.9 becomes 2; floats beyond an integer type's range are clamped to it. Each
 *  step records both pixel types in the provenance.
 */
class NMItkCastImageFilterWrapper : public NMProcess
{
    Q_OBJECT

public:
    explicit NMItkCastImageFilterWrapper(QObject* parent = nullptr);
    ~NMItkCastImageFilterWrapper() override;

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects the input image; an image of another type throws NMMfwException
     *  (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

private:
    template <class, class, unsigned int>
    friend class NMItkCastImageFilterWrapper_Internal;

    Q_DISABLE_COPY(NMItkCastImageFilterWrapper)
};

#endif
