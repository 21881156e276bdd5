#ifndef NMIMAGE2DTOCUBESLICEFILTERWRAPPER_H
#define NMIMAGE2DTOCUBESLICEFILTERWRAPPER_H

#include <QList>
#include <QStringList>

#include "NMProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMImage2DToCubeSliceFilterWrapper_Internal;

/*! \brief The process "Image2DtoCubeSlice": places its 2-D input image into an image of one to
 *  three dimensions (a slice of a 3-D cube) whose geometry the step's parameters set, through the
 *  slice-to-cube filter made for the input pixel type, the output pixel type and the output
 *  dimension count.
 *
 *  Per step, DimMapping names the output dimension of the input's columns and rows, and
 *  OutputOrigin, OutputSpacing, OutputSize and OutputIndex give one value per output dimension;
 *  an entry may hold several blank-separated values. A value that is no number fails the step;
 *  lists of the wrong length and a mapping that does not name two output dimensions fail at the
 *  update.
 */
class NMImage2DToCubeSliceFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> DimMapping READ getDimMapping WRITE setDimMapping)
    Q_PROPERTY(QList<QStringList> OutputOrigin READ getOutputOrigin WRITE setOutputOrigin)
    Q_PROPERTY(QList<QStringList> OutputSpacing READ getOutputSpacing WRITE setOutputSpacing)
    Q_PROPERTY(QList<QStringList> OutputSize READ getOutputSize WRITE setOutputSize)
    Q_PROPERTY(QList<QStringList> OutputIndex READ getOutputIndex WRITE setOutputIndex)

public:
    explicit NMImage2DToCubeSliceFilterWrapper(QObject* parent = nullptr);
    ~NMImage2DToCubeSliceFilterWrapper() override;

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects the input image; an image of another type throws NMMfwException
     *  (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

    QList<QStringList> getDimMapping() const { return mDimMapping; }
    void setDimMapping(QList<QStringList> mapping);
    QList<QStringList> getOutputOrigin() const { return mOutputOrigin; }
    void setOutputOrigin(QList<QStringList> origin);
    QList<QStringList> getOutputSpacing() const { return mOutputSpacing; }
    void setOutputSpacing(QList<QStringList> spacing);
    QList<QStringList> getOutputSize() const { return mOutputSize; }
    void setOutputSize(QList<QStringList> size);
    QList<QStringList> getOutputIndex() const { return mOutputIndex; }
    void setOutputIndex(QList<QStringList> index);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;
    /*! The input is always 2-D; the output's dimension count selects the filter. */
    unsigned int pixelPairInputDimensions() const override { return 2; }

    QList<QStringList> mDimMapping;
    QList<QStringList> mOutputOrigin;
    QList<QStringList> mOutputSpacing;
    QList<QStringList> mOutputSize;
    QList<QStringList> mOutputIndex;

private:
    template <class, class, unsigned int>
    friend class NMImage2DToCubeSliceFilterWrapper_Internal;

    Q_DISABLE_COPY(NMImage2DToCubeSliceFilterWrapper)
};

#endif
