#ifndef NMCOSTDISTANCEBUFFERIMAGEWRAPPER_H
#define NMCOSTDISTANCEBUFFERIMAGEWRAPPER_H

#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "NMProcess.h"

template <class TPixel, unsigned int VDim>
class NMCostDistanceBufferImageWrapper_Internal;

/*! \brief The sink "CostDistanceBuffer": a Euclidean distance map, a buffer zone or a cost
 *  distance map from the source image file of each step (and its cost image file) into an
 *  output image file of 32-bit floats, through the cost distance filter made for the input
 *  pixel type.
 *
 *  It takes no data from the pipeline: it reads and writes the files itself, in one go when
 *  the image fits into a budget of 512 MB at 40 bytes per cell, else in horizontal strips
 *  that it reads back from the output file. A pixel type or dimension count without a filter
 *  fails the step.
 */
class NMCostDistanceBufferImageWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList InputImageFileName READ getInputImageFileName WRITE setInputImageFileName)
    Q_PROPERTY(QStringList CostImageFileName READ getCostImageFileName WRITE setCostImageFileName)
    Q_PROPERTY(QStringList OutputImageFileName READ getOutputImageFileName WRITE setOutputImageFileName)
    Q_PROPERTY(QList<QStringList> ObjectValueList READ getObjectValueList WRITE setObjectValueList)
    Q_PROPERTY(QStringList MaxDistance READ getMaxDistance WRITE setMaxDistance)
    Q_PROPERTY(bool UseImageSpacing READ getUseImageSpacing WRITE setUseImageSpacing)
    Q_PROPERTY(bool CreateBuffer READ getCreateBuffer WRITE setCreateBuffer)
    Q_PROPERTY(QStringList BufferZoneIndicator READ getBufferZoneIndicator WRITE setBufferZoneIndicator)

public:
    explicit NMCostDistanceBufferImageWrapper(QObject* parent = nullptr);
    ~NMCostDistanceBufferImageWrapper() override;

    QStringList getInputImageFileName() const { return mInputImageFileName; }
    void setInputImageFileName(QStringList names);
    QStringList getCostImageFileName() const { return mCostImageFileName; }
    void setCostImageFileName(QStringList names);
    QStringList getOutputImageFileName() const { return mOutputImageFileName; }
    void setOutputImageFileName(QStringList names);
    QList<QStringList> getObjectValueList() const { return mObjectValueList; }
    void setObjectValueList(QList<QStringList> values);
    QStringList getMaxDistance() const { return mMaxDistance; }
    void setMaxDistance(QStringList distances);
    bool getUseImageSpacing() const { return mUseImageSpacing; }
    void setUseImageSpacing(bool use);
    bool getCreateBuffer() const { return mCreateBuffer; }
    void setCreateBuffer(bool create);
    QStringList getBufferZoneIndicator() const { return mBufferZoneIndicator; }
    void setBufferZoneIndicator(QStringList indicators);

    void instantiateObject() override;
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! Reads, computes and writes the step's images; nothing before the filter is made. */
    void update() override;
    /*! Nothing: the process reads its images from files. */
    void linkInputs(unsigned int step, const Repository& repo) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    int mMemoryMax = 512;
    bool mUseImageSpacing = true;
    bool mCreateBuffer = false;
    QStringList mBufferZoneIndicator;
    QStringList mMaxDistance;
    QStringList mInputImageFileName;
    QStringList mOutputImageFileName;
    QStringList mCostImageFileName;
    QList<QStringList> mObjectValueList;

private:
    template <class, unsigned int>
    friend class NMCostDistanceBufferImageWrapper_Internal;

    /*! The settings of one step, recorded in the provenance. */
    struct StepSettings
    {
        bool haveCategories = false;
        std::vector<double> categories;
        bool haveMaxDistance = false;
        double maxDistance = 0;
        bool haveIndicator = false;
        int indicator = 0;
        bool haveSpacing = false;
        bool useSpacing = false;
        bool haveBuffer = false;
        bool createBuffer = false;
    };
    StepSettings stepSettings();
    /*! The step's file name of \a property; empty when it has none. */
    QString stepFileName(const char* property);

    Q_DISABLE_COPY(NMCostDistanceBufferImageWrapper)
};

#endif
