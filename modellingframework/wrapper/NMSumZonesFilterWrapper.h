#ifndef NMSUMZONESFILTERWRAPPER_H
#define NMSUMZONESFILTERWRAPPER_H

#include <QList>
#include <QStringList>

#include "NMProcess.h"

template <class TValuePixel, class TZonePixel, unsigned int VDim>
class NMSumZonesFilterWrapper_Internal;

/*! \brief The process "SummarizeZones": summarises a value image over the zones of a zone
 *  image (count, extremes, mean, standard deviation, sum and index box per zone) into a zone
 *  table, through the zone summary filter made for the value pixel type (the input type), the
 *  zone pixel type (the output type) and the dimension count.
 *
 *  Output 0 is the zone image with the zone table as its attribute table. The inputs take
 *  their roles by name: one whose name holds "zone" is the zone image, else one whose name
 *  holds "value" the value image; others by position (0 zones, 1 values, later ones ignored).
 *  A pixel type or dimension count without a filter, or an input of another type, fails the
 *  step.
 */
class NMSumZonesFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList IgnoreNodataValue READ getIgnoreNodataValue WRITE setIgnoreNodataValue)
    Q_PROPERTY(QStringList NodataValue READ getNodataValue WRITE setNodataValue)
    Q_PROPERTY(QStringList HaveMaxKeyRows READ getHaveMaxKeyRows WRITE setHaveMaxKeyRows)
    Q_PROPERTY(QStringList ZoneTableFileName READ getZoneTableFileName WRITE setZoneTableFileName)

public:
    explicit NMSumZonesFilterWrapper(QObject* parent = nullptr);
    ~NMSumZonesFilterWrapper() override;

    QStringList getIgnoreNodataValue() const { return mIgnoreNodataValue; }
    void setIgnoreNodataValue(QStringList values);
    QStringList getNodataValue() const { return mNodataValue; }
    void setNodataValue(QStringList values);
    QStringList getHaveMaxKeyRows() const { return mHaveMaxKeyRows; }
    void setHaveMaxKeyRows(QStringList values);
    QStringList getZoneTableFileName() const { return mZoneTableFileName; }
    void setZoneTableFileName(QStringList names);

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects input \a idx as the zone or the value image (see the class); an image of
     *  another type throws NMMfwException (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    /*! The zone image with the zone table, or an empty pointer before the filter exists. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! A wrapper of the zone table alone, or an empty pointer before the filter exists. */
    QSharedPointer<NMItkDataObjectWrapper> getRAT(unsigned int idx);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mIgnoreNodataValue;
    QStringList mNodataValue;
    QStringList mHaveMaxKeyRows;
    QStringList mZoneTableFileName;

private:
    template <class, class, unsigned int>
    friend class NMSumZonesFilterWrapper_Internal;

    /*! The step's switch \a property as true for any whole number but 0, recorded as "1" or
     *  "0"; false when it has no value. A value that is no whole number fails the step. */
    bool stepSwitch(const char* property, bool& on);
    /*! The step's NodataValue, recorded as given; false when it has no value. */
    bool stepNodata(double& nodata);
    /*! The step's ZoneTableFileName, recorded; false when it has no value. */
    bool stepTableFileName(QString& name);
    /*! Notes for each of \a step's inputs whether another component of the model reads its
     *  component too. */
    void findInputsReadElsewhere(unsigned int step, const Repository& repo);

    /*! Per input of the step being linked: another component reads it too. */
    QList<bool> mStepInputsReadElsewhere;

    Q_DISABLE_COPY(NMSumZonesFilterWrapper)
};

#endif
