#ifndef NMUNIQUECOMBINATIONFILTERWRAPPER_H
#define NMUNIQUECOMBINATIONFILTERWRAPPER_H

#include <string>
#include <vector>

#include <QList>
#include <QStringList>

#include "NMProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMUniqueCombinationFilterWrapper_Internal;

/*! \brief The sink "UniqueCombination": numbers the combinations of categories that occur at
 *  the same pixel across two or more categorical images with attribute tables, through the
 *  unique combination driver made for the input pixel type, the output (identifier) pixel type
 *  and the dimension count.
 *
 *  Its results are files: the image of combination identifiers named by OutputImageFileName
 *  and the normalised unique value table beside the run's other files in a folder of its own in
 *  the workspace. Input i, its table and its column name (the component's UserID, else "L" + i)
 *  come from position i of the step's input list. The output image and table object stay empty.
 *  A pixel type or dimension count without a driver, or an input of another type, fails the
 *  step.
 */
class NMUniqueCombinationFilterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList OutputImageFileName READ getOutputImageFileName WRITE setOutputImageFileName)
    Q_PROPERTY(QList<QStringList> InputNodata READ getInputNodata WRITE setInputNodata)

public:
    explicit NMUniqueCombinationFilterWrapper(QObject* parent = nullptr);
    ~NMUniqueCombinationFilterWrapper() override;

    QStringList getOutputImageFileName() const { return mOutputImageFileName; }
    void setOutputImageFileName(QStringList names);
    QList<QStringList> getInputNodata() const { return mInputNodata; }
    void setInputNodata(QList<QStringList> nodata);

    /*! Makes the driver; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no driver exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Makes input \a idx's image input \a idx of the driver; an image of another type throws
     *  NMMfwException (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    /*! Hands input \a idx's attribute table to the driver. */
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input) override;
    /*! The driver's output image (without pixels) with its table object, or an empty pointer
     *  before the driver exists. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! A wrapper of the driver's table object alone, or an empty pointer before it exists. */
    QSharedPointer<NMItkDataObjectWrapper> getRAT(unsigned int idx);
    /*! Runs the driver; a run that fails (a full disk) leaves no result image it made. */
    void update() override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mOutputImageFileName;
    QList<QStringList> mInputNodata;

private:
    template <class, class, unsigned int>
    friend class NMUniqueCombinationFilterWrapper_Internal;

    /*! The step's OutputImageFileName, recorded; false when it has no value. */
    bool stepOutputImageFileName(QString& name);
    /*! The step's nodata values, each recorded; false when the property has no value. A text
     *  that is no whole number fails the step. */
    bool stepInputNodata(std::vector<long long>& nodata);
    /*! The column names of the step's inputs, each recorded. */
    std::vector<std::string> stepImageNames(unsigned int step);

    // the result image's name of the step being linked, empty without one
    QString mStepOutputImageFileName;

    Q_DISABLE_COPY(NMUniqueCombinationFilterWrapper)
};

#endif
