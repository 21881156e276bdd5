#ifndef NMCUBESLICETOIMAGE2DFILTERWRAPPER_H
#define NMCUBESLICETOIMAGE2DFILTERWRAPPER_H

#include <QList>
#include <QStringList>

#include "NMProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMCubeSliceToImage2DFilterWrapper_Internal;

/*! \brief The process "CubeSliceToImage2D": takes a 2-D slice out of its input image of one to
 *  three dimensions (in its main use a 3-D cube), through the cube-to-slice filter made for the
 *  input pixel type, the output pixel type and the input dimension count.
 *
 *  Per step, DimMapping names the input dimension of the output's columns and rows, and
 *  InputOrigin, InputSize and InputIndex give one value per input dimension (the index of the
 *  dimension left out is the slice's position); an entry may hold several blank-separated
 *  values. The slice's spacing is the input's. A value that is no number fails the step; lists
 *  of the wrong length, a mapping that does not name two input dimensions and a slice outside
 *  the input fail at the update.
 */
class NMCubeSliceToImage2DFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> DimMapping READ getDimMapping WRITE setDimMapping)
    Q_PROPERTY(QList<QStringList> InputOrigin READ getInputOrigin WRITE setInputOrigin)
    Q_PROPERTY(QList<QStringList> InputSize READ getInputSize WRITE setInputSize)
    Q_PROPERTY(QList<QStringList> InputIndex READ getInputIndex WRITE setInputIndex)

public:
    explicit NMCubeSliceToImage2DFilterWrapper(QObject* parent = nullptr);
    ~NMCubeSliceToImage2DFilterWrapper() override;

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects the input image; an image of another type throws NMMfwException
     *  (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

    QList<QStringList> getDimMapping() const { return mDimMapping; }
    void setDimMapping(QList<QStringList> mapping);
    QList<QStringList> getInputOrigin() const { return mInputOrigin; }
    void setInputOrigin(QList<QStringList> origin);
    QList<QStringList> getInputSize() const { return mInputSize; }
    void setInputSize(QList<QStringList> size);
    QList<QStringList> getInputIndex() const { return mInputIndex; }
    void setInputIndex(QList<QStringList> index);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;
    /*! The output is always 2-D; the input's dimension count selects the filter. */
    unsigned int pixelPairDimensions() const override { return mInputNumDimensions; }

    QList<QStringList> mDimMapping;
    QList<QStringList> mInputOrigin;
    QList<QStringList> mInputSize;
    QList<QStringList> mInputIndex;

private:
    template <class, class, unsigned int>
    friend class NMCubeSliceToImage2DFilterWrapper_Internal;

    Q_DISABLE_COPY(NMCubeSliceToImage2DFilterWrapper)
};

#endif
