#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPER_H
#define NMSCRIPTABLEKERNELFILTER2WRAPPER_H

#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "NMMfwException.h"
#include "NMProcess.h"
#include "NMWrapperFactory.h"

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
class NMScriptableKernelFilter2Wrapper : public NMProcess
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

    QList<QStringList> getRadius() const { return mRadius; }
    void setRadius(QList<QStringList> radius);
    QStringList getKernelScript() const { return mKernelScript; }
    void setKernelScript(QStringList script);
    QStringList getInitScript() const { return mInitScript; }
    void setInitScript(QStringList script);
    QString getKernelShapeType() const { return mKernelShapeType; }
    void setKernelShapeType(QString shape);
    QStringList getKernelShapeEnum() const { return mKernelShapeEnum; }
    QStringList getOutputVarName() const { return mOutputVarName; }
    void setOutputVarName(QStringList name);
    QStringList getNodata() const { return mNodata; }
    void setNodata(QStringList nodata);
    unsigned int getNumThreads() const { return mNumThreads; }
    void setNumThreads(unsigned int numThreads);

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

    unsigned int mNumThreads;
    QList<QStringList> mRadius;
    QStringList mKernelScript;
    QStringList mInitScript;
    QStringList mOutputVarName;
    QStringList mNodata;
    QString mKernelShapeType;
    QStringList mKernelShapeEnum;

private:
    template <class, class, unsigned int>
    friend class NMScriptableKernelFilter2Wrapper_Internal;

    // What the typed parameter linking applies, read for the current step in the order it
    // applies them; each records its provenance and returns false for a value to leave out.
    bool stepRadius(unsigned int numDims, std::vector<int>& radius);
    /*! \a property's value, with white space simplified when \a simplify; an empty one is
     *  left out when \a skipEmpty. */
    bool stepText(const char* property, bool simplify, bool skipEmpty, std::string& text);
    bool stepNodata(double& nodata);
    std::vector<std::string> stepInputNames(unsigned int step);

    Q_DISABLE_COPY(NMScriptableKernelFilter2Wrapper)
};

NM_DEFINE_WRAPPER_FACTORY(NMScriptableKernelFilter2WrapperFactory, NMScriptableKernelFilter2Wrapper,
                          "MapKernelScript2", false)

#endif
