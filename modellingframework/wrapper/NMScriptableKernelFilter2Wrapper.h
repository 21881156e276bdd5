#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPER_H
#define NMSCRIPTABLEKERNELFILTER2WRAPPER_H

#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "NMKernelProcess.h"
#include "NMMfwException.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMScriptableKernelFilter2Wrapper_Internal;

/*! \brief The process "MapKernelScript2": computes an image by running a kernel script over
 *  moving neighbourhoods (or the centre pixels) of its input images, their attribute tables
 *  and the pixel coordinates, through the kernel script filter made for the input pixel type,
 *  the output pixel type and the dimension count.
 *
 *  Output 0 is the image, output 1 the aux table of the last completed run with the
 *  statistics of the script variables. Inputs are named for the script after their
 *  components' UserIDs (L0, L1, ... where none is set), their tables after the input with
 *  "_t" appended. A pixel type or dimension count without a filter fails the step.
 */
class NMScriptableKernelFilter2Wrapper : public NMKernelProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> Radius READ getRadius WRITE setRadius)
    Q_PROPERTY(QStringList KernelScript READ getKernelScript WRITE setKernelScript)
    Q_PROPERTY(QStringList InitScript READ getInitScript WRITE setInitScript)
    Q_PROPERTY(QString KernelShapeType READ getKernelShapeType WRITE setKernelShapeType)
    Q_PROPERTY(QStringList KernelShapeEnum READ getKernelShapeEnum)
    Q_PROPERTY(QStringList OutputVarName READ getOutputVarName WRITE setOutputVarName)
    Q_PROPERTY(QStringList Nodata READ getNodata WRITE setNodata)
    Q_PROPERTY(unsigned int NumThreads READ getNumThreads WRITE setNumThreads)

public:
    explicit NMScriptableKernelFilter2Wrapper(QObject* parent = nullptr);
    ~NMScriptableKernelFilter2Wrapper() override;

    QStringList getOutputVarName() const { return mOutputVarName; }
    void setOutputVarName(QStringList name);

    /*! Makes the filter; throws NMMfwException (NMProcess_UninitialisedProcessObject) when
     *  no filter exists for the pixel types and the dimension count. */
    void instantiateObject() override;
    /*! Connects input \a idx's image; an image of another type throws NMMfwException
     *  (NMProcess_InvalidInput). */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input) override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

    QStringList mOutputVarName;

private:
    template <class, class, unsigned int>
    friend class NMScriptableKernelFilter2Wrapper_Internal;

    Q_DISABLE_COPY(NMScriptableKernelFilter2Wrapper)
};

#endif
