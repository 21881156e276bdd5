#ifndef NMKERNELPROCESS_H
#define NMKERNELPROCESS_H

#include <string>
#include <vector>

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "NMProcess.h"

/*! \brief What the kernel processes (the kernel script "MapKernelScript2" and the JavaScript
 *  kernel "JSMapKernelScript") share: the window's radius and shape, the scripts, the nodata
 *  value and the thread limit, and reading them for a step. Each process declares the Qt
 *  properties over these accessors.
 */
class NMKernelProcess : public NMProcess
{
public:
    /*! Float images in two dimensions, a rectangular window and as many threads as cores. */
    NMKernelProcess(QObject* parent, const QString& name);

    QList<QStringList> getRadius() const { return mRadius; }
    void setRadius(QList<QStringList> radius);
    QStringList getKernelScript() const { return mKernelScript; }
    void setKernelScript(QStringList script);
    QStringList getInitScript() const { return mInitScript; }
    void setInitScript(QStringList script);
    QString getKernelShapeType() const { return mKernelShapeType; }
    void setKernelShapeType(QString shape);
    QStringList getKernelShapeEnum() const { return mKernelShapeEnum; }
    QStringList getNodata() const { return mNodata; }
    void setNodata(QStringList nodata);
    unsigned int getNumThreads() const { return mNumThreads; }
    void setNumThreads(unsigned int numThreads);

protected:
    /*! Fails the step with the allowed shapes when this step's KernelShapeType is none. */
    void checkKernelShape();

    /*! Fails the step for input \a idx when it is a table alone that holds no columns: one that
     *  no step has read (a TableReader's table reaches a script through a DataBuffer that reads
     *  it before the script runs) or whose reading failed (a locked database, say), on which the
     *  script would fail later with a column index out of range. Names the table as the script
     *  names it. */
    void refuseUnreadTable(unsigned int idx, const QSharedPointer<NMItkDataObjectWrapper>& input);

    /*! How a text parameter reaches the filter. */
    enum class TextForm
    {
        AsIs,
        Trimmed,
        Simplified
    };

    // What the typed parameter linking applies, read for the current step; each records its
    // provenance and returns false for a value to leave out.
    bool stepRadius(unsigned int numDims, std::vector<int>& radius);
    /*! \a property's value in \a form; an empty list gives an empty text. */
    bool stepText(const char* property, TextForm form, std::string& text);
    /*! Fails the step for a value that is no number and for one beyond the output pixel
     *  type's range; an integer type takes the value without its fraction. */
    bool stepNodata(double& nodata);
    std::vector<std::string> stepInputNames(unsigned int step);

    unsigned int mNumThreads;
    QList<QStringList> mRadius;
    QStringList mKernelScript;
    QStringList mInitScript;
    QStringList mNodata;
    QString mKernelShapeType;
    QStringList mKernelShapeEnum;
};

#endif
