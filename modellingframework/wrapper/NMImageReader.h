#ifndef NMIMAGEREADER_H
#define NMIMAGEREADER_H

#include <string>
#include <vector>

#include <QList>
#include <QString>
#include <QStringList>

#include "itkImageIORegion.h"
#include "otbImageIOBase.h"

#include "NMProcess.h"

namespace otb
{
class AttributeTable;
}

/*! \brief The built-in process that reads an image file, or a NetCDF variable, into a model:
 *  per iteration step a file name and a band selection, the GDAL image IO with raster
 *  attribute tables or the NetCDF IO, and a typed reader filter (otb::NMImageReader) for the
 *  file's pixel type, dimension and band layout. Its output carries the image and the
 *  attribute table of band 1.
 *
 *  The desktop program's raster layers use it outside a model: setFileName,
 *  instantiateObject, then the queries (geometry, overviews, z-slice, band map, statistics,
 *  histogram).
 *
 *  The output pixel type follows each file unless the user set NMOutputComponentType; the
 *  file's pixels are then converted to it.
 */
class NMImageReader : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList FileNames READ getFileNames WRITE setFileNames)
    Q_PROPERTY(QString RATType READ getRATType WRITE setRATType)
    Q_PROPERTY(bool DbRATReadOnly READ getDbRATReadOnly WRITE setDbRATReadOnly)
    Q_PROPERTY(QStringList RATEnum READ getRATEnum)
    Q_PROPERTY(bool RGBMode READ getRGBMode WRITE setRGBMode)
    Q_PROPERTY(QList<QStringList> BandList READ getBandList WRITE setBandList)

public:
    /*! The typed operations of one pixel type and dimension; each selects the reader variant
     *  (scalar, RGB or vector image) by band count and RGB mode. */
    template <class TPixel, unsigned int VDim>
    class FileReader;

    explicit NMImageReader(QObject* parent = nullptr);
    ~NMImageReader() override;

    void setFileName(const QString& fileName) { mFileName = fileName; }
    QString getFileName() const { return mFileName; }

    QStringList getFileNames() const { return mFileNames; }
    void setFileNames(const QStringList& fileNames);
    QString getRATType() const { return mRATType; }
    void setRATType(const QString& ratType);
    bool getDbRATReadOnly() const { return mDbRATReadOnly; }
    void setDbRATReadOnly(bool readOnly);
    QStringList getRATEnum() const { return mRATEnum; }
    void setRATEnum(const QStringList& ratEnum);
    bool getRGBMode() const { return mRGBMode; }
    void setRGBMode(bool rgb);
    QList<QStringList> getBandList() const { return mBandList; }
    void setBandList(const QList<QStringList>& bandList);

    /*! Chooses and configures the IO for the file name in use, reads the image information
     *  and creates the typed reader; the result is the initialised state. */
    bool initialise();
    void instantiateObject() override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    /*! The reader takes no inputs. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name) override;

    /*! The attribute table of \a band (from 1); null without a typed reader, for NetCDF
     *  images, and for a band without table. */
    itk::SmartPointer<otb::AttributeTable> getRasterAttributeTable(int band);
    /*! The attribute table of band 1, read without a model run. */
    itk::SmartPointer<otb::AttributeTable> getQueryTable(NMModelController& controller) override;
    /*! \a region has at least as many dimensions as the output image. */
    void setRequestedRegion(const itk::ImageIORegion& region);
    void setInternalRATType();
    void setInternalDbRATReadOnly();

    // --- queries of the map display; the geometry ones need an initialised reader
    const otb::ImageIOBase* getImageIOBase() const;
    itk::DataObject* getItkImage();
    void getOrigin(double origin[3]) const;
    void getSignedSpacing(double spacing[3]) const;
    /*! The outer corner of the first pixel (the origin is a pixel centre). */
    void getUpperLeftCorner(double ulc[3]) const;
    /*! xmin, xmax, ymin, ymax, zmin, zmax. */
    void getBBox(double bbox[6]) const;
    int getNumberOfOverviews() const;
    /*! The size of overview level \a ovv, or of the full-resolution image for any other level. */
    std::vector<unsigned int> getOverviewSize(int ovv) const;
    /*! Selects overview level \a ovv (-1: full resolution) and, with \a userRegion (start
     *  and size per dimension, interleaved, in pixels of that level), the part to read. */
    void setOverviewIdx(int ovv, const int* userRegion);
    void buildOverviews(const std::string& resampling);
    /*! Selects the layer of a 3-D NetCDF image. */
    void setZSliceIdx(int slindex);
    /*! Applied to a GDAL IO at once; the band count and reader variant stay until the next
     *  initialise. */
    void setBandMap(std::vector<int> map);
    /*! min, max, mean, -9999, standard deviation, pixel count, -9999 of a one-band image,
     *  streamed; with \a index and \a size (one value per dimension) over that region, which
     *  stays set. Seven times -9999 for other band counts. */
    std::vector<double> getImageStatistics(const int* index, const int* size);
    /*! Bin centres and frequencies of \a numBins bins from \a lower to \a upper of a
     *  one-band image, streamed; \a index and \a size as for the statistics. */
    void getImageHistogram(std::vector<double>& bins, std::vector<int>& freqs, int numBins, double lower,
                           double upper, const int* index, const int* size);

protected:
    void linkParameters(unsigned int step, const Repository& repo) override;

private:
    /*! The file name of the step's FileNames, checked to exist unless it names a NetCDF
     *  variable; empty when the property gives none. */
    QString stepFileName(const QVariant& value) const;
    /*! Fills mBandMap from the step's BandList, skipping entries that are no integer;
     *  returns how many were skipped. */
    int applyBandList(const QStringList& bands);
    otb::ImageIOBase::Pointer createImageIO(bool vectorImage) const;
    bool isGDALIO() const;
    bool isNetCDFIO() const;
    /*! Calls func(NMTypeTag<FileReader<T, D>>()) for the output pixel type and dimension. */
    template <class TFunc>
    bool dispatch(TFunc&& func) const;

    QString mFileName;
    QStringList mFileNames;
    QList<QStringList> mBandList;
    std::vector<int> mBandMap;
    bool mRGBMode = false;
    bool mDbRATReadOnly = false;
    QString mRATType;
    QStringList mRATEnum;
    int mZSliceIdx = -1;
    otb::ImageIOBase::Pointer mItkImgIOBase;

    // the output pixel type the reader took from its last file, and whether the user chose one
    otb::ImageIOBase::IOComponentType mFileComponentType = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
    bool mbUserOutputType = false;
    // full-resolution size per dimension, as read before any overview level was selected
    std::vector<unsigned int> mFullSize;
    // observes each typed reader; called back only while the reader lives
    itk::SmartPointer<itk::MemberCommand<NMImageReader>> mReaderObserver;

    static const char* const ctx;

    Q_DISABLE_COPY(NMImageReader)
};

#endif
