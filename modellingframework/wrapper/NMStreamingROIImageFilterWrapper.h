#ifndef NMSTREAMINGROIIMAGEFILTERWRAPPER_H
#define NMSTREAMINGROIIMAGEFILTERWRAPPER_H

#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMStreamingROIImageFilterWrapper_Internal;

/*! \brief The process "ExtractImageRegion": hands on the part of its scalar input image that
 *  the step's region selects, with the input's pixel type, dimension count and world position,
 *  through the region-of-interest filter made for the input pixel type and the dimension count.
 *
 *  The region is given per step in pixel space (ROIIndex and ROISize, used when every size is
 *  non-zero) or in world coordinates (ROIOrigin and ROILength), one value per dimension in
 *  the order x, y, z. A list with another number of values, a value that is no number and a
 *  negative size fail the step, as do a pixel type or dimension count without a filter and an
 *  input of another type.
 *
 *  The desktop program creates the process without the factory: it sets ROIIndex and ROISize
 *  (or ROIOrigin and ROILength) to one list for step 0, takes the image's types with
 *  setImgTypeSpec and makes the process that of an aggregate named "ExtractImageRegion".
 */
class NMStreamingROIImageFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> ROIIndex READ getROIIndex WRITE setROIIndex)
    Q_PROPERTY(QList<QStringList> ROISize READ getROISize WRITE setROISize)
    Q_PROPERTY(QList<QStringList> ROIOrigin READ getROIOrigin WRITE setROIOrigin)
    Q_PROPERTY(QList<QStringList> ROILength READ getROILength WRITE setROILength)

public:
    explicit NMStreamingROIImageFilterWrapper(QObject* parent = nullptr);
    ~NMStreamingROIImageFilterWrapper() override;

    QList<QStringList> getROIIndex() const { return mROIIndex; }
    void setROIIndex(QList<QStringList> index);
    QList<QStringList> getROISize() const { return mROISize; }
    void setROISize(QList<QStringList> size);
    QList<QStringList> getROIOrigin() const { return mROIOrigin; }
    void setROIOrigin(QList<QStringList> origin);
    QList<QStringList> getROILength() const { return mROILength; }
    void setROILength(QList<QStringList> length);

    /*! Connects input \a idx's image; an image of another type or dimension count throws
     *  NMMfwException (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    /*! The cut-out (null before the filter is made), with the input's type, dimension and band
     *  counts; any index but 0 gives a wrapper without image. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when no
     *  filter exists for the pixel type and the dimension count. */
    void instantiateObject() override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QList<QStringList> mROIIndex;
    QList<QStringList> mROISize;
    QList<QStringList> mROIOrigin;
    QList<QStringList> mROILength;

private:
    template <class, unsigned int>
    friend class NMStreamingROIImageFilterWrapper_Internal;

    /*! This step's values of \a property, recorded in the provenance: false, leaving the filter
     *  alone, when an expression failed or when the values are refused (\a refusal then holds
     *  the message). */
    template <class T>
    bool stepValues(const char* property, bool nonNegative, std::vector<T>& values, QString& refusal);

    Q_DISABLE_COPY(NMStreamingROIImageFilterWrapper)
};

#endif
