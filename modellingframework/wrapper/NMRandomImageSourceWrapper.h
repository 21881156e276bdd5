#ifndef NMRANDOMIMAGESOURCEWRAPPER_H
#define NMRANDOMIMAGESOURCEWRAPPER_H

#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "NMProcess.h"

/*! \brief The process "RandomImage": produces an image of pseudo-random values spread uniformly
 *  between the step's minimum and maximum, with the step's size, spacing and origin, through
 *  the random image source made for the output pixel type and the dimension count.
 *
 *  It has no inputs. Size, spacing and origin take one value per dimension (x, y, z); a step
 *  whose list is empty, or whose value fails to evaluate, keeps the previous step's value. A
 *  list with another number of values, a negative size and a value that is no number fail the
 *  step, as does a pixel type or dimension count without a source. Bounds beyond the pixel
 *  type are clamped to it.
 */
class NMRandomImageSourceWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QList<QStringList> ImageSize READ getImageSize WRITE setImageSize)
    Q_PROPERTY(QList<QStringList> ImageSpacing READ getImageSpacing WRITE setImageSpacing)
    Q_PROPERTY(QList<QStringList> ImageOrigin READ getImageOrigin WRITE setImageOrigin)
    Q_PROPERTY(QStringList MaxValue READ getMaxValue WRITE setMaxValue)
    Q_PROPERTY(QStringList MinValue READ getMinValue WRITE setMinValue)

public:
    explicit NMRandomImageSourceWrapper(QObject* parent = nullptr);
    ~NMRandomImageSourceWrapper() override;

    QList<QStringList> getImageSize() const { return mImageSize; }
    void setImageSize(QList<QStringList> size);
    QList<QStringList> getImageSpacing() const { return mImageSpacing; }
    void setImageSpacing(QList<QStringList> spacing);
    QList<QStringList> getImageOrigin() const { return mImageOrigin; }
    void setImageOrigin(QList<QStringList> origin);
    QStringList getMaxValue() const { return mMaxValue; }
    void setMaxValue(QStringList max);
    QStringList getMinValue() const { return mMinValue; }
    void setMinValue(QStringList min);

    /*! Sets "ImageSize" (truncated toward zero), "ImageSpacing" or "ImageOrigin" on the source,
     *  one value per dimension, and tells whether it did: other names, other value counts and
     *  sizes below 0 or of more pixels than a buffer can hold set nothing. */
    bool setVecParam(const QString& name, const std::vector<double>& values);
    /*! Sets "MaxValue" or "MinValue" on the source, clamped to the pixel type; other names do
     *  nothing. */
    void setParam(const QString& name, double value);

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    /*! The random image (null before the source is made), with the output's type, dimension
     *  and band counts; any index but 0 gives a wrapper without image. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! Makes the source; throws NMMfwException (NMProcess_UninitialisedProcessObject) when no
     *  source exists for the pixel type and the dimension count. */
    void instantiateObject() override;

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;
    /*! The output's pixel type and dimension count select the source. */
    bool isTypedSource() const override { return true; }

    QList<QStringList> mImageSize;
    QList<QStringList> mImageSpacing;
    QList<QStringList> mImageOrigin;
    QStringList mMaxValue;
    QStringList mMinValue;

private:
    /*! Applies and records this step's \a name; throws for a value refused. */
    void linkVecParam(const char* name);
    void linkParam(const char* name);
    [[noreturn]] void throwInvalid(const char* name) const;

    Q_DISABLE_COPY(NMRandomImageSourceWrapper)
};

#endif
