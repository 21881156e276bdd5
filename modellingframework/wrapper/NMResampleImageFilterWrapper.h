#ifndef NMRESAMPLEIMAGEFILTERWRAPPER_H
#define NMRESAMPLEIMAGEFILTERWRAPPER_H

#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "NMProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMResampleImageFilterWrapper_Internal;

/*! \brief The process "ResampleImage": resamples its input image onto the regular grid of each
 *  step's output spacing, origin and size with the interpolation method named for the step,
 *  through the grid resample filter made for the input pixel type, the output pixel type and
 *  the output dimension count.
 *
 *  Spacing, origin and size take one value per dimension, in the reader's geometry: positive
 *  spacings, the origin at the centre of the first (top-left) pixel. Output pixels that the
 *  input does not reach take the default pixel value, clamped to the output pixel type. A
 *  pixel type or dimension count without a filter, and an input of another type, fail the step.
 */
class NMResampleImageFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList InterpolationMethod READ getInterpolationMethod WRITE setInterpolationMethod)
    Q_PROPERTY(QStringList DefaultPixelValue READ getDefaultPixelValue WRITE setDefaultPixelValue)
    Q_PROPERTY(QList<QStringList> OutputSpacing READ getOutputSpacing WRITE setOutputSpacing)
    Q_PROPERTY(QList<QStringList> OutputOrigin READ getOutputOrigin WRITE setOutputOrigin)
    Q_PROPERTY(QList<QStringList> Size READ getSize WRITE setSize)

public:
    explicit NMResampleImageFilterWrapper(QObject* parent = nullptr);
    ~NMResampleImageFilterWrapper() override;

    QStringList getInterpolationMethod() const { return mInterpolationMethod; }
    void setInterpolationMethod(QStringList method);
    QStringList getDefaultPixelValue() const { return mDefaultPixelValue; }
    void setDefaultPixelValue(QStringList value);
    QList<QStringList> getOutputSpacing() const { return mOutputSpacing; }
    void setOutputSpacing(QList<QStringList> spacing);
    QList<QStringList> getOutputOrigin() const { return mOutputOrigin; }
    void setOutputOrigin(QList<QStringList> origin);
    QList<QStringList> getSize() const { return mSize; }
    void setSize(QList<QStringList> size);

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects the input image; an image of another type throws NMMfwException
     *  (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mInterpolationMethod;
    QStringList mDefaultPixelValue;
    QList<QStringList> mOutputSpacing;
    QList<QStringList> mOutputOrigin;
    QList<QStringList> mSize;

private:
    template <class, class, unsigned int>
    friend class NMResampleImageFilterWrapper_Internal;

    // The step's values in the order the typed linking applies them; each records its
    // provenance and returns false for a value to leave out.
    bool stepMethod(std::string& method);
    bool stepDefaultPixelValue(double& value);
    /*! One number per dimension from the step's list of \a property (zeros for an empty list). */
    bool stepCoordinates(const char* property, unsigned int numDims, std::vector<double>& values);
    bool stepSize(unsigned int numDims, std::vector<long>& size);
    /*! The step's numbers of \a property, the first \a numDims of them (zeros for an empty
     *  list); a list with fewer numbers, or a text that is no (finite, or when \a nonNegative
     *  whole and at least 0) number, fails with the parameter's message. */
    template <class T>
    bool stepValues(const char* property, unsigned int numDims, bool nonNegative, std::vector<T>& values);

    Q_DISABLE_COPY(NMResampleImageFilterWrapper)
};

#endif
