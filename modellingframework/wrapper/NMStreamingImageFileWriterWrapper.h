#ifndef NMSTREAMINGIMAGEFILEWRITERWRAPPER_H
#define NMSTREAMINGIMAGEFILEWRITERWRAPPER_H

#include <array>

#include <QString>
#include <QStringList>

#include "NMProcess.h"

namespace itk
{
class ImageIORegion;
}

/*! \brief The sink process "ImageWriter": writes each input image, with its attribute table,
 *  to the file named for it in this step, through the streaming writer filter made for the
 *  component's pixel type, dimension count, band count and RGB mode.
 *
 *  Linking a step evaluates the file names and table specifications, refuses names that
 *  cannot be written or that evaluate to an error before any setting reaches the filter,
 *  empties the table slots and records every applied setting as a provenance attribute.
 */
class NMStreamingImageFileWriterWrapper : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList FileNames READ getFileNames WRITE setFileNames)
    Q_PROPERTY(QStringList InputTables READ getInputTables WRITE setInputTables)
    Q_PROPERTY(bool WriteImage READ getWriteImage WRITE setWriteImage)
    Q_PROPERTY(bool WriteTable READ getWriteTable WRITE setWriteTable)
    Q_PROPERTY(bool UpdateMode READ getUpdateMode WRITE setUpdateMode)
    Q_PROPERTY(QString StreamingMethodType READ getStreamingMethodType WRITE setStreamingMethodType)
    Q_PROPERTY(QStringList StreamingMethodEnum READ getStreamingMethodEnum)
    Q_PROPERTY(int StreamingSize READ getStreamingSize WRITE setStreamingSize)
    Q_PROPERTY(QString PyramidResamplingType READ getPyramidResamplingType WRITE setPyramidResamplingType)
    Q_PROPERTY(QStringList PyramidResamplingEnum READ getPyramidResamplingEnum)
    Q_PROPERTY(bool RGBMode READ getRGBMode WRITE setRGBMode)

public:
    explicit NMStreamingImageFileWriterWrapper(QObject* parent = nullptr);
    NMStreamingImageFileWriterWrapper(QObject* parent, otb::ImageIOBase::IOComponentType componentType,
                                      unsigned int numDims, unsigned int numBands);
    ~NMStreamingImageFileWriterWrapper() override;

    QStringList getFileNames() const { return mFileNames; }
    void setFileNames(QStringList fileNames);
    QStringList getInputTables() const { return mInputTables; }
    void setInputTables(QStringList tables);
    bool getWriteImage() const { return mWriteImage; }
    void setWriteImage(bool write);
    bool getWriteTable() const { return mWriteTable; }
    void setWriteTable(bool write);
    bool getUpdateMode() const { return mUpdateMode; }
    void setUpdateMode(bool update);
    QString getStreamingMethodType() const { return mStreamingMethodType; }
    void setStreamingMethodType(QString method);
    QStringList getStreamingMethodEnum() const { return mStreamingMethodEnum; }
    int getStreamingSize() const { return mStreamingSize; }
    void setStreamingSize(int sizeMB);
    QString getPyramidResamplingType() const { return mPyramidResamplingType; }
    void setPyramidResamplingType(QString type);
    QStringList getPyramidResamplingEnum() const { return mPyramidResamplingEnum; }
    bool getRGBMode() const { return mRGBMode; }
    void setRGBMode(bool rgb);

    void instantiateObject() override;
    /*! Writes the step's files; a failed write removes those of its files that it created, so
     *  that no partial image is taken for a result. */
    void update() override;
    /*! Connects input \a numInput's image; an image of another pixel type, dimension or kind
     *  than the writer's throws NMMfwException (NMProcess_InvalidInput). */
    void setNthInput(unsigned int numInput, QSharedPointer<NMItkDataObjectWrapper> imgWrapper,
                     const QString& name) override;
    /*! The writer has no data output: an empty pointer for every index. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! Hands input \a idx's own table to the writer unless WriteTable is off or the step names
     *  its tables in InputTables. */
    void setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> imgWrapper) override;

    /*! Index values of the first n entries, sizes of the next n (n = dimension count); taken
     *  when one of those sizes is not zero. */
    void setForcedLargestPossibleRegion(std::array<int, 6> region);
    void setUpdateRegion(std::array<int, 6> region);

signals:
    // specified signal: declared for listeners of the file names; the writer itself never emits it
    void FileNamesChanged(QStringList);

protected:
    void linkParameters(unsigned int step, const Repository& repository) override;

    /*! Whether \a fileName (without a trailing ":variable" part) can be written, judged
     *  without creating or removing a file. */
    bool isOutputFileNameWriteable(const QString& fileName);

    void setInternalFileNames(QStringList fileNames);
    void setInternalUpdateMode();
    /*! The resampling name as the image IOs take it: GDAL's name in capitals. */
    QString pyramidResampling() const;
    void setInternalResamplingType();
    void setInternalStreamingMethod();
    void setInternalStreamingSize();
    void setInternalForcedLargestPossibleRegion(itk::ImageIORegion& region);
    void setInternalUpdateRegion(itk::ImageIORegion& region);
    /*! Table k of the components named in \a tableSpecs ("name" or "name:output") becomes
     *  the table of input k; unknown components and outputs without a table are skipped. */
    void setInternalInputTables(QStringList tableSpecs, const Repository& repo);

    QString mPyramidResamplingType;
    QStringList mPyramidResamplingEnum;
    int mStreamingSize;
    QString mStreamingMethodType;
    QStringList mStreamingMethodEnum;
    QStringList mFileNames;
    // the files the step writes, as handed to the writer
    QStringList mStepFileNames;
    QStringList mInputTables;
    bool mWriteImage;
    bool mWriteTable;
    bool mUpdateMode;
    bool mRGBMode;
    bool mbUseForcedLPR;
    bool mbUseUpdateRegion;
    std::array<int, 6> mForcedLPR;
    std::array<int, 6> mUpdateRegion;

private:
    void initialise(otb::ImageIOBase::IOComponentType componentType, unsigned int numDims, unsigned int numBands);
    /*! Runs func(NMTypeTag<Internal>()) for the writer's pixel type and dimension once the
     *  filter exists; false when it does not or no instance matches. */
    template <class TFunc>
    bool dispatch(TFunc&& func);
    /*! This step's file names, each evaluated and tested, none when \a streamingOnly; the
     *  first failure goes to \a error. */
    QStringList stepFileNames(int numInputs, bool streamingOnly, QString& error);
    /*! This step's table specifications, each evaluated; the first failure goes to \a error. */
    QStringList stepTableSpecs(int numInputs, QString& error);
    /*! \a entry of \a property evaluated for this component; an error text goes to \a error. */
    QString evaluateEntry(const QString& property, const QString& entry, QString& error);
    /*! Appends "nm:<key>=\"<index values> <size values>\"" and returns the region. */
    itk::ImageIORegion regionOf(const std::array<int, 6>& values, const QString& key);
    QString expectedInputText() const;

    Q_DISABLE_COPY(NMStreamingImageFileWriterWrapper)
};

#endif
