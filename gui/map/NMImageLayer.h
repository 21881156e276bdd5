#ifndef NMIMAGELAYER_H
#define NMIMAGELAYER_H

#include <map>
#include <mutex>
#include <vector>

#include <QSharedPointer>

#include "itkDataObject.h"
#include "itkSmartPointer.h"
#include "otbImage.h"
#include "otbVectorImage.h"
#include "otbImageIOBase.h"
#include "vtkSmartPointer.h"

#include "NMLayer.h"
#include "NMLogger.h"
#include "NMVtkSliceLayer.h"

class vtkEventQtSlotConnect;
class vtkImageData;
class vtkImageProperty;
class vtkImageSlice;
class vtkImageSliceMapper;
class vtkImageMapper3D;
class vtkObject;
class QSqlDatabase;
class NMChartView;
class NMImageReader;
class NMItk2VtkConnector;
class NMItkDataObjectWrapper;
class NMVtkLookupTable;

namespace otb
{
class AttributeTable;
}

/*! \brief Geometry of an ITK image held as a data object: a one-band image is an
 *  otb::Image<TPixel, Dim>, a multi-band one an otb::VectorImage<TPixel, Dim>. A null image, no
 *  band or an image of another type leaves the output zero.
 */
template <class TPixel, unsigned int Dim>
class InternalImageHelper
{
public:
    /*! xmin, xmax, ymin, ymax, zmin, zmax at the outer pixel edges (z zero for 2-D images). */
    static void getBBox(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands, double* bbox);
    /*! The centre of the first pixel, z zero for 2-D images. */
    static void getOrigin(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands, double* origin);
    /*! The spacing with the sign of the direction's diagonal, z zero for 2-D images. */
    static void getSignedSpacing(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands, double* spacing);

private:
    /*! Calls \a func with the typed image; nothing for a null image, no band or another type. */
    template <class TFunc>
    static void visit(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands, TFunc&& func);
};

template <class TPixel, unsigned int Dim>
template <class TFunc>
void InternalImageHelper<TPixel, Dim>::visit(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands,
                                             TFunc&& func)
{
    if (numBands == 1)
    {
        if (auto* typed = dynamic_cast<otb::Image<TPixel, Dim>*>(img.GetPointer()))
        {
            func(typed);
        }
    }
    else if (numBands > 1)
    {
        if (auto* typed = dynamic_cast<otb::VectorImage<TPixel, Dim>*>(img.GetPointer()))
        {
            func(typed);
        }
    }
}

template <class TPixel, unsigned int Dim>
void InternalImageHelper<TPixel, Dim>::getBBox(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands,
                                               double* bbox)
{
    for (int i = 0; i < 6; ++i)
    {
        bbox[i] = 0;
    }
    double o[3] = {0, 0, 0};
    double s[3] = {0, 0, 0};
    getOrigin(img, numBands, o);
    getSignedSpacing(img, numBands, s);
    double n[3] = {0, 0, 0};
    auto size = [&](auto* typed) {
        const auto sz = typed->GetLargestPossibleRegion().GetSize();
        for (unsigned int d = 0; d < Dim && d < 3; ++d)
        {
            n[d] = static_cast<double>(sz[d]);
        }
    };
    visit(img, numBands, size);
    const double cx = o[0] - s[0] / 2.0;
    const double cy = o[1] - s[1] / 2.0;
    bbox[0] = cx;
    bbox[1] = cx + n[0] * s[0];
    bbox[2] = cy + n[1] * s[1];
    bbox[3] = cy;
    if (Dim == 3)
    {
        const double cz = o[2] - s[2] / 2.0;
        bbox[4] = cz;
        bbox[5] = cz + n[2] * s[2];
    }
}

template <class TPixel, unsigned int Dim>
void InternalImageHelper<TPixel, Dim>::getOrigin(itk::SmartPointer<itk::DataObject>& img, unsigned int numBands,
                                                 double* origin)
{
    origin[0] = origin[1] = origin[2] = 0;
    auto take = [&](auto* typed) {
        for (unsigned int d = 0; d < Dim && d < 3; ++d)
        {
            origin[d] = typed->GetOrigin()[d];
        }
    };
    visit(img, numBands, take);
}

template <class TPixel, unsigned int Dim>
void InternalImageHelper<TPixel, Dim>::getSignedSpacing(itk::SmartPointer<itk::DataObject>& img,
                                                        unsigned int numBands, double* spacing)
{
    spacing[0] = spacing[1] = spacing[2] = 0;
    auto take = [&](auto* typed) {
        const auto sp = typed->GetSignedSpacing();
        for (unsigned int d = 0; d < Dim && d < 3; ++d)
        {
            spacing[d] = sp[d];
        }
    };
    visit(img, numBands, take);
}

/*! \brief The raster layer of the map: an image file read through an NMImageReader with its
 *  raster attribute table in the table database beside it, or an image a model run holds in
 *  memory. The image reaches VTK through the layer's connector; two slice mappers in one image
 *  stack draw the layer and the selection overlay.
 *
 *  Before every render a file layer picks the overview level and the region of it that the view
 *  shows, and has the reader serve only that; then the legend's values replace the pixel keys
 *  (or the three bands become a colour composite).
 */
class NMImageLayer : public NMLayer, public NMVtkSliceLayer
{
    Q_OBJECT

public:
    struct LayerHistType
    {
        int numBins = 0;
        double binMin = 0;
        double binMax = 0;
        std::vector<double> bins;
        std::vector<int> freqs;
    };

    NMImageLayer(vtkRenderWindow* renWin, vtkRenderer* renderer = nullptr, QObject* parent = nullptr);
    ~NMImageLayer() override;

    // opening and model results
    bool setFileName(const QString& filename) override;
    void setImage(QSharedPointer<NMItkDataObjectWrapper> imgWrapper);
    /*! As setImage; \a idx is ignored. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> inputImg);
    /*! A layer offers no output. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx);

    vtkDataSet* getDataSet() override;
    vtkImageData* getVTKImage();
    itk::DataObject* getITKImage();
    QSharedPointer<NMItkDataObjectWrapper> getImage();
    otb::ImageIOBase::IOComponentType getITKComponentType() const { return mComponentType; }
    unsigned int getNumDimensions() const { return mNumDimensions; }
    unsigned int getNumBands() override { return mNumBands; }
    unsigned int getTotalNumBands() override { return mTotalNumBands; }
    void getBBox(double* bbox) const override;
    const double* getSignedSpacing() const { return mSignedSpacing; }
    const double* getOrigin() const { return mOrigin; }
    const int* getVisibleRegion() const { return mVisibleRegion; }
    void setUseOverviews(bool use) { mbUseOverviews = use; }
    bool getUseOverviews() const { return mbUseOverviews; }
    int getOverviewIndex() const { return mOverviewIdx; }
    const vtkImageProperty* getImageProperty() const;
    /*! The nodata value a new layer gets for its pixel type. */
    double getDefaultNodata() override;
    void setBandMap(std::vector<int> map) override;
    std::vector<int> getBandMap() override { return mBandMap; }
    void setScalarBand(const int& band) override { mScalarBand = band; }
    int getScalarBand() const { return mScalarBand; }

    // overview level, visible region and pixel lookup
    /*! \a world (x, y, z) to column, row and slice; with \a bOnLPR on the full-resolution grid,
     *  else on the level shown; with \a bImgConstrained only points in the image give indices. */
    void world2pixel(double* world, int* pixel, bool bOnLPR, bool bImgConstrained);
    int getZSliceIndex() const;
    void setZSliceIndex(int slindex);
    void getSignedOverviewSpacing(int ovidx, double* os);
    std::vector<std::vector<int>> getOverviewSizes() const;

    // attribute table and selection
    long long getNumTableRecords() override;
    itk::SmartPointer<otb::AttributeTable> getRasterAttributeTable(int band);
    void createImgSelData() {}

    // statistics: min, max, mean, median, standard deviation, count, sum; -9999 not computed
    std::vector<double> getWindowStatistics() override;
    /*! Of the image's file, or, for an image held in memory, through the map's pipeline: then
     *  only on the GUI thread. */
    std::vector<double> getWholeImageStatistics();

    bool isRGBLegend() const override { return mLegendType == NM_LEGEND_RGB; }
    /*! Float and double images hold real pixel values. */
    bool hasRealPixels() override;

public slots:
    void updateSourceBuffer();
    void writeDataSet() override;
    void selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel) override;
    void mapExtentChanged() override;
    void setScalars(vtkImageData* img) override;
    void mapRGBImageScalars(vtkImageData* img) override;
    void mapRGBImage() override;
    void showHistogram();
    void updateHistogram(vtkObject* obj);
    int updateAttributeTable() override;
    void updateSelectionColor() override;
    /*! Colours the unique-values legend from a legend file, record by record of the table. */
    void loadLegend(const QString& filename) override;

protected:
    void createTableView() override;

private:
    /*! Reads the key-to-value maps of the legend value column from the table database. */
    void updateScalarBuffer();
    /*! Fills the maps over the connection \a db; false when it is not open or the values could
     *  not be read. */
    bool readScalarBuffer(QSqlDatabase db);
    /*! The reader's statistics, or VTK's over the connector's output for an in-memory image. */
    std::vector<double> computeWindowStatistics();
    /*! Builds the layer's and the overlay's slices in one stack in the renderer. */
    void buildDisplayObjects(vtkImageMapper3D* layerMapper, vtkImageSliceMapper* selMapper);
    /*! Closes and forgets both table windows, the models and the table's Qt connection; returns
     *  which window was visible (0 none, 1 memory, 2 SQL) with its geometry. */
    int discardTableViews(QRect& geometry);
    /*! Opens an SQLite table read-only for one selection pass; false (with a message) without a
     *  table or when it cannot be read. */
    bool openRATForReading(bool& opened);
    /*! Sets the overlay entry of record \a row to \a rgba. */
    void setSelectionEntry(NMVtkLookupTable* lut, int row, int colidx, bool textColumn, const double* rgba) const;
    void logMsg(NMLogger::LogEventType type, const QString& msg) const;

    NMImageReader* mReader = nullptr;
    NMItk2VtkConnector* mPipeconn = nullptr;
    itk::SmartPointer<otb::AttributeTable> mOtbRAT;
    otb::ImageIOBase::IOComponentType mComponentType = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
    itk::SmartPointer<itk::DataObject> mImage;
    vtkSmartPointer<vtkImageProperty> mImgProp;
    NMChartView* mHistogramView = nullptr;
    LayerHistType mHistogram;
    vtkSmartPointer<vtkImageSliceMapper> mImgSelMapper;
    vtkSmartPointer<vtkImageSlice> mImgSelSlice;
    vtkSmartPointer<vtkImageProperty> mImgSelProperty;
    unsigned int mNumRecords = 0;
    unsigned int mNumDimensions = 0;
    unsigned int mNumBands = 0;
    unsigned int mTotalNumBands = 0;
    std::vector<int> mBandMap;
    std::vector<double> mBandMinMax;
    int mScalarBand = 1;
    NMLegendType mLastLegendType = NM_LEGEND_SINGLESYMBOL;
    double mSignedSpacing[3] = {0, 0, 0};
    double mOrigin[3] = {0, 0, 0};
    double mUpperLeftCorner[3] = {0, 0, 0};
    int mVisibleRegion[6] = {0, 0, 0, 0, 0, 0};
    int mZSliceIdx = 0;
    int mOverviewIdx = -1;
    // the view's corners and the renderer size at the last extent update
    double mLastView[4];
    int mLastViewSize[2] = {-1, -1};
    bool mbStatsAvailable = false;
    double mImgStats[6] = {0, 0, 0, 0, 0, 0};
    mutable std::mutex mStatsMutex;
    bool mbUseOverviews = true;
    std::vector<std::vector<int>> mOverviewSize;
    int mScalarColIdx = -1;
    std::map<long long, long long> mScalarLongLongMap;
    std::map<long long, double> mScalarDoubleMap;
    vtkSmartPointer<vtkEventQtSlotConnect> mVtkConn;

    // the tests read and set the region shown
    friend class NMImageLayerTest;

    Q_DISABLE_COPY(NMImageLayer)
};

#endif
