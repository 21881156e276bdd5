#ifndef NMJSKERNELFILTERWRAPPER_H
#define NMJSKERNELFILTERWRAPPER_H

#include "NMKernelProcess.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMJSKernelFilterWrapper_Internal;

/*! \brief The process "JSMapKernelScript": computes an image by calling a JavaScript kernel
 *  function for every pixel with the values of its input images in a moving window (or at the
 *  pixel), their attribute tables and the pixel's coordinates, through the JavaScript kernel
 *  filter made for the input pixel type, the output pixel type and the dimension count.
 *
 *  Output 0 is the image, output 1 the aux table with the statistics of the init function's
 *  store object. Inputs are named for the script after their components' UserIDs (L0, L1, ...
 *  where none is set), their tables after the input with "Tab" appended. The scripts reach the
 *  filter as written (trimmed), so comments and string literals keep their lines.
 */
class NMJSKernelFilterWrapper : public NMKernelProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> Radius READ getRadius WRITE setRadius)
    Q_PROPERTY(QStringList KernelScript READ getKernelScript WRITE setKernelScript)
    Q_PROPERTY(QStringList InitScript READ getInitScript WRITE setInitScript)
    Q_PROPERTY(QString KernelShapeType READ getKernelShapeType WRITE setKernelShapeType)
    Q_PROPERTY(QStringList KernelShapeEnum READ getKernelShapeEnum)
    Q_PROPERTY(QStringList Nodata READ getNodata WRITE setNodata)
    Q_PROPERTY(unsigned int NumThreads READ getNumThreads WRITE setNumThreads)

public:
    explicit NMJSKernelFilterWrapper(QObject* parent = nullptr);
    ~NMJSKernelFilterWrapper() override;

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

private:
    template <class, class, unsigned int>
    friend class NMJSKernelFilterWrapper_Internal;

    Q_DISABLE_COPY(NMJSKernelFilterWrapper)
};

#endif
