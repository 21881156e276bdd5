#include "NMImageLayer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include <QApplication>
#include <QFileInfo>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTime>

#include "cpl_conv.h"

#include "vtkAxis.h"
#include "vtkBoundingBox.h"
#include "vtkColorTransferFunction.h"
#include "vtkLookupTable.h"
#include "vtkChartXY.h"
#include "vtkContextScene.h"
#include "vtkContextView.h"
#include "vtkFloatArray.h"
#include "vtkIntArray.h"
#include "vtkPlot.h"
#include "vtkTable.h"
#include "vtkTextProperty.h"
#include "vtkCommand.h"
#include "vtkDataSetAttributes.h"
#include "vtkDoubleArray.h"
#include "vtkEventQtSlotConnect.h"
#include "vtkImageData.h"
#include "vtkImageHistogramStatistics.h"
#include "vtkImageProperty.h"
#include "vtkImageResliceMapper.h"
#include "vtkImageSlice.h"
#include "vtkImageSliceMapper.h"
#include "vtkImageStack.h"
#include "vtkInformation.h"
#include "vtkInteractorObserver.h"
#include "vtkInteractorStyle.h"
#include "vtkLongLongArray.h"
#include "vtkMath.h"
#include "vtkPointData.h"
#include "vtkPropCollection.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"
#include "vtkUnsignedCharArray.h"

#include "NMChartView.h"
#include "NMDataComponent.h"
#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMImageReader.h"
#include "NMItk2VtkConnector.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NMQSQLiteDriver.h"
#include "NMQtOtbAttributeTableModel.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableView.h"
#include "NMVtkLookupTable.h"
#include "NMVtkOpenGLImageSliceMapper.h"
#include "ORVANEMainWin.h"
#include "nmOverviewLevels.h"
#include "nmPixelTypes.h"
#include "otbAttributeTable.h"
#include "otbGDALRATImageIO.h"
#include "otbSQLiteTable.h"

namespace
{
const double kNotComputed = -9999;

std::vector<double> notComputed()
{
    return std::vector<double>(7, kNotComputed);
}

/*! The geometry of an in-memory image of \a type, through the typed helper of its dimension. */
void imageGeometry(otb::ImageIOBase::IOComponentType type, unsigned int numDims, unsigned int numBands,
                   itk::SmartPointer<itk::DataObject>& img, double* bbox, double* origin, double* spacing)
{
    NMDispatchPixel(type, [&](auto pixel) {
        using T = typename decltype(pixel)::Type;
        if (numDims == 2)
        {
            InternalImageHelper<T, 2>::getBBox(img, numBands, bbox);
            InternalImageHelper<T, 2>::getOrigin(img, numBands, origin);
            InternalImageHelper<T, 2>::getSignedSpacing(img, numBands, spacing);
        }
        else
        {
            InternalImageHelper<T, 3>::getBBox(img, numBands, bbox);
            InternalImageHelper<T, 3>::getOrigin(img, numBands, origin);
            InternalImageHelper<T, 3>::getSignedSpacing(img, numBands, spacing);
        }
    });
}

/*! Value \a i of \a keys as a table key: integers converted, reals truncated toward zero. */
long long keyAt(vtkDataArray* keys, vtkIdType i)
{
    switch (keys->GetDataType())
    {
    case VTK_FLOAT:
    case VTK_DOUBLE:
        return static_cast<long long>(std::trunc(keys->GetTuple1(i)));
    case VTK_CHAR:
    case VTK_SIGNED_CHAR:
    case VTK_UNSIGNED_CHAR:
    case VTK_SHORT:
    case VTK_UNSIGNED_SHORT:
    case VTK_INT:
    case VTK_UNSIGNED_INT:
    case VTK_LONG:
    case VTK_UNSIGNED_LONG:
    case VTK_LONG_LONG:
    case VTK_UNSIGNED_LONG_LONG:
    case VTK_ID_TYPE:
        return static_cast<long long>(keys->GetTuple1(i));
    default:
        return keys->GetVariantValue(i).ToLong();
    }
}

/*! \a value clamped into the signed 64-bit range before it is converted. */
long long clampToLongLong(double value)
{
    if (std::isnan(value))
    {
        return 0;
    }
    if (value <= static_cast<double>(std::numeric_limits<long long>::min()))
    {
        return std::numeric_limits<long long>::min();
    }
    if (value >= static_cast<double>(std::numeric_limits<long long>::max()))
    {
        return std::numeric_limits<long long>::max();
    }
    return static_cast<long long>(value);
}

bool isIntegerColumn(QVariant::Type type)
{
    return type == QVariant::Int || type == QVariant::UInt || type == QVariant::LongLong || type == QVariant::ULongLong;
}
} // namespace

NMImageLayer::NMImageLayer(vtkRenderWindow* renWin, vtkRenderer* renderer, QObject* parent)
    : NMLayer(renWin, renderer, parent)
{
    mLayerType = NM_IMAGE_LAYER;
    mPipeconn = new NMItk2VtkConnector(this);
    mFileName.clear();
    mLayerIcon = QIcon(QStringLiteral(":image_layer.png"));
    mLastView[0] = mLastView[1] = mLastView[2] = mLastView[3] = std::numeric_limits<double>::lowest();

    mVtkConn = vtkSmartPointer<vtkEventQtSlotConnect>::New();
    if (mRenderer != nullptr)
    {
        mVtkConn->Connect(mRenderer, vtkCommand::EndEvent, this, SLOT(updateHistogram(vtkObject*)));
    }
}

NMImageLayer::~NMImageLayer()
{
    if (mVtkConn != nullptr)
    {
        mVtkConn->Disconnect();
    }
    if (mHistogramView != nullptr)
    {
        mHistogramView->close();
        delete mHistogramView;
        mHistogramView = nullptr;
    }
    // the table window goes before the table model it shows, which the layer base deletes
    if (mSqlTableView != nullptr)
    {
        mSqlTableView->close();
        delete mSqlTableView;
        mSqlTableView = nullptr;
    }
    if (auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer()))
    {
        sqlTab->CloseTable(false);
    }
    delete mReader;
    mReader = nullptr;
    delete mPipeconn;
    mPipeconn = nullptr;
}

void NMImageLayer::logMsg(int level, const QString& msg) const
{
    nmLogNow(mLogger, static_cast<NMLogger::LogEventType>(level), QStringLiteral("NMImageLayer") + msg);
}

// ------------------------------------------------------------------ opening and model results

namespace
{
/*! The overview levels an image of \a reader would be given. */
std::vector<int> overviewFactorsOf(const NMImageReader* reader)
{
    double bbox[6];
    double spacing[3];
    reader->getBBox(bbox);
    reader->getSignedSpacing(spacing);
    return otb::nmOverviewFactors(std::round((bbox[1] - bbox[0]) / std::abs(spacing[0])),
                                  std::round((bbox[3] - bbox[2]) / std::abs(spacing[1])));
}
} // namespace

bool NMImageLayer::setFileName(const QString& filename)
{
    if (filename.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": invalid filename!"));
        return false;
    }

    if (mReader == nullptr)
    {
        mReader = new NMImageReader(this);
        mReader->setRATType(QStringLiteral("ATTABLE_TYPE_SQLITE"));
        mReader->setRGBMode(true);
        // the image IO keeps the table beside the image under the name with its last
        // extension replaced, so the read-only check looks at the file it will open
        const QFileInfo fi(filename);
        const QString db = QStringLiteral("%1/%2.ovd").arg(fi.absolutePath(), fi.completeBaseName());
        if (QFileInfo::exists(db))
        {
            mReader->setDbRATReadOnly(true);
        }
    }

    // the program keeps GDAL's auxiliary files off, but a GeoTIFF keeps its attribute table in
    // one (as the program's own image save writes it): this thread reads them while the layer
    // loads; reading creates none
    CPLConfigOptionSetter auxiliaryFiles("GDAL_PAM_ENABLED", "YES", false);
    emit layerProcessingStart();
    mReader->setFileName(filename);
    mReader->instantiateObject();
    if (!mReader->isInitialised())
    {
        emit layerProcessingEnd();
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral(": Orvane couldn't read the image! ") +
                                           QStringLiteral("Please double check the filename and whether ") +
                                           QStringLiteral(" the driver for the given image type is installed!"));
        return false;
    }

    // an image too small for an overview level is never asked about
    if (mReader->getNumberOfOverviews() == 0 && !overviewFactorsOf(mReader).empty())
    {
        emit layerProcessingEnd();
        logMsg(NMLogger::NM_LOG_WARN,
               QStringLiteral(": layer '") + objectName() + QStringLiteral("'") + QStringLiteral(" has no overviews!"));
        const QMessageBox::StandardButton answer = NMGlobalHelper::question(
            nullptr, QStringLiteral("No overviews found!"), QStringLiteral("Do you want to build image overviews?"),
            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
        emit layerProcessingStart();
        if (answer == QMessageBox::Yes)
        {
            // levels that cannot be stored (a full disk, a read-only folder) leave the layer
            // without them
            try
            {
                mReader->buildOverviews("NEAREST");
            }
            catch (const itk::ExceptionObject& e)
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       QStringLiteral(": building the overviews failed: ") + QString::fromStdString(e.GetDescription()));
            }
        }
    }

    mTotalNumBands = mReader->getInputNumBands();
    mNumBands = mReader->getOutputNumBands();
    if (mNumBands == 3)
    {
        mBandMap = {1, 2, 3};
    }
    mNumDimensions = mReader->getOutputNumDimensions();
    if (mNumDimensions == 3)
    {
        mReader->setZSliceIdx(mZSliceIdx);
    }

    mOverviewSize.clear();
    const int numOv = mReader->getNumberOfOverviews();
    for (int i = 0; i < numOv; ++i)
    {
        const std::vector<unsigned int> sz = mReader->getOverviewSize(i);
        std::vector<int> dims;
        for (unsigned int d = 0; d < mNumDimensions; ++d)
        {
            dims.push_back(d < sz.size() ? static_cast<int>(sz[d]) : 0);
        }
        mOverviewSize.push_back(dims);
    }

    mReader->getBBox(mBBox);
    std::copy(mBBox, mBBox + 6, mSelBBox);
    mReader->getSignedSpacing(mSignedSpacing);
    mReader->getOrigin(mOrigin);
    mReader->getUpperLeftCorner(mUpperLeftCorner);
    mComponentType = mReader->getOutputComponentType();
    mNodata = getDefaultNodata();

    mapExtentChanged();

    mPipeconn->setNthInput(0, mReader->getOutput(0));

    auto mapper = vtkSmartPointer<NMVtkOpenGLImageSliceMapper>::New();
    mapper->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    mapper->SetNMLayer(this);
    mapper->SetBorder(1);
    auto selMapper = vtkSmartPointer<NMVtkOpenGLImageSliceMapper>::New();
    selMapper->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    selMapper->SetNMLayer(this);
    selMapper->SetBorder(1);
    buildDisplayObjects(mapper, selMapper);

    mImage = nullptr;
    mFileName = filename;

    initiateLegend();
    emit layerProcessingEnd();
    emit layerLoaded();
    return true;
}

void NMImageLayer::buildDisplayObjects(vtkImageMapper3D* layerMapper, vtkImageSliceMapper* selMapper)
{
    auto slice = vtkSmartPointer<vtkImageSlice>::New();
    slice->SetMapper(layerMapper);
    mImgSelMapper = selMapper;
    mImgSelSlice = vtkSmartPointer<vtkImageSlice>::New();
    mImgSelSlice->SetMapper(mImgSelMapper);
    mImgSelSlice->SetVisibility(0);

    mImgProp = vtkSmartPointer<vtkImageProperty>::New();
    mImgProp->SetInterpolationTypeToNearest();
    mImgProp->SetLayerNumber(0);
    slice->SetProperty(mImgProp);
    mImgSelProperty = vtkSmartPointer<vtkImageProperty>::New();
    mImgSelProperty->SetInterpolationTypeToNearest();
    mImgSelProperty->SetLayerNumber(1);
    mImgSelSlice->SetProperty(mImgSelProperty);

    auto stack = vtkSmartPointer<vtkImageStack>::New();
    stack->AddImage(slice);
    stack->AddImage(mImgSelSlice);
    stack->SetActiveLayer(0);
    if (mRenderer != nullptr)
    {
        mRenderer->AddViewProp(stack);
    }
    mMapper = layerMapper;
    mActor = slice;
}

void NMImageLayer::setImage(QSharedPointer<NMItkDataObjectWrapper> imgWrapper)
{
    if (imgWrapper.isNull())
    {
        return;
    }
    if (mTableView != nullptr)
    {
        mTableView->clearSelection();
    }
    if (mSqlTableView != nullptr)
    {
        mSqlTableView->clearSelection();
    }
    mbUseOverviews = false;
    mImage = imgWrapper->getDataObject();
    mOtbRAT = imgWrapper->getOTBTab();
    mComponentType = imgWrapper->getItkComponentType();
    mNumDimensions = imgWrapper->getNumDimensions();
    mNumBands = imgWrapper->getNumBands();

    if (mNumBands > 1)
    {
        std::cout << "don't display multi-band image buffers, for now ...!" << std::endl;
        mImage = nullptr;
        mOtbRAT = nullptr;
        mRenderer = nullptr;
        return;
    }

    if (auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer()))
    {
        if (sqlTab->openConnection())
        {
            if (sqlTab->PopulateTableAdmin())
            {
                mNumRecords = static_cast<unsigned int>(sqlTab->GetNumRows());
            }
            sqlTab->CloseTable(false);
        }
    }

    mPipeconn->setNthInput(0, imgWrapper);

    auto mapper = vtkSmartPointer<vtkImageResliceMapper>::New();
    mapper->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    auto selMapper = vtkSmartPointer<vtkImageSliceMapper>::New();
    selMapper->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    selMapper->SetBorder(1);
    buildDisplayObjects(mapper, selMapper);

    imageGeometry(mComponentType, mNumDimensions, mNumBands, mImage, mBBox, mOrigin, mSignedSpacing);
    std::copy(mBBox, mBBox + 6, mSelBBox);

    initiateLegend();
    emit layerLoaded();
}

void NMImageLayer::setNthInput(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> inputImg)
{
    setImage(inputImg);
}

QSharedPointer<NMItkDataObjectWrapper> NMImageLayer::getOutput(unsigned int /*idx*/)
{
    return QSharedPointer<NMItkDataObjectWrapper>();
}

int NMImageLayer::discardTableViews(QRect& geometry)
{
    int visible = 0;
    if (mTableView != nullptr)
    {
        geometry = QRect(mTableView->pos(), mTableView->size());
        visible = mTableView->isVisible() ? 1 : 0;
        mTableView->clearSelection();
        mTableView->close();
        delete mTableView;
        mTableView = nullptr;
        delete mSelectionModel;
        mSelectionModel = nullptr;
        delete mTableModel;
        mTableModel = nullptr;
    }
    if (mSqlTableView != nullptr)
    {
        geometry = QRect(mSqlTableView->pos(), mSqlTableView->size());
        visible = mSqlTableView->isVisible() ? 2 : visible;
        mSqlTableView->clearSelection();
        mSqlTableView->close();
        delete mSqlTableView;
        mSqlTableView = nullptr;
        if (auto* sqlModel = qobject_cast<NMSqlTableModel*>(mTableModel))
        {
            sqlModel->database().close();
            sqlModel->clear();
        }
        delete mTableModel;
        mTableModel = nullptr;
        {
            QSqlDatabase db = QSqlDatabase::database(mQSqlConnectionName, false);
            if (db.isValid() && db.isOpen())
            {
                db.close();
            }
        }
        QSqlDatabase::removeDatabase(mQSqlConnectionName);
        mQSqlConnectionName.clear();
        delete mSelectionModel;
        mSelectionModel = nullptr;
    }
    return visible;
}

void NMImageLayer::updateSourceBuffer()
{
    auto* comp = qobject_cast<NMDataComponent*>(sender());
    if (comp == nullptr)
    {
        return;
    }
    QSharedPointer<NMItkDataObjectWrapper> output = comp->getOutput(0);
    if (output.isNull() || output->getDataObject() == nullptr)
    {
        return;
    }

    QRect geometry;
    const int visible = discardTableViews(geometry);
    mOtbRAT = output->getOTBTab();
    updateAttributeTable();
    if (visible != 0)
    {
        createTableView();
        QWidget* view = nullptr;
        if (visible == 1 && mTableView != nullptr)
        {
            view = mTableView;
        }
        else if (visible == 2 && mSqlTableView != nullptr)
        {
            view = mSqlTableView;
        }
        if (view != nullptr)
        {
            view->show();
            view->resize(geometry.size());
            view->move(geometry.topLeft());
        }
    }

    mPipeconn->setNthInput(0, output);
    if (mMapper != nullptr)
    {
        mMapper->Update();
    }
    if (mRenderer != nullptr)
    {
        mRenderer->ResetCameraClippingRange();
    }
    updateMapping();
}

vtkDataSet* NMImageLayer::getDataSet()
{
    return mPipeconn->getVtkImage();
}

vtkImageData* NMImageLayer::getVTKImage()
{
    return mPipeconn->isConnected() ? mPipeconn->getVtkImage() : nullptr;
}

itk::DataObject* NMImageLayer::getITKImage()
{
    if (mReader != nullptr && mReader->getImageIOBase() != nullptr)
    {
        return mReader->getItkImage();
    }
    return mImage.GetPointer();
}

QSharedPointer<NMItkDataObjectWrapper> NMImageLayer::getImage()
{
    itk::DataObject* img = getITKImage();
    if (img == nullptr)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    auto wrapper =
        QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img, mComponentType, mNumDimensions, mNumBands);
    if (mNumBands == 3)
    {
        wrapper->setIsRGBImage(true);
    }
    wrapper->setOTBTab(mOtbRAT);
    return wrapper;
}

void NMImageLayer::getBBox(double* bbox) const
{
    std::copy(mBBox, mBBox + 6, bbox);
}

const vtkImageProperty* NMImageLayer::getImageProperty() const
{
    return mImgProp;
}

double NMImageLayer::getDefaultNodata()
{
    switch (mComponentType)
    {
    case otb::ImageIOBase::UCHAR:
        return std::numeric_limits<unsigned char>::max();
    case otb::ImageIOBase::CHAR:
        return -std::numeric_limits<signed char>::max();
    case otb::ImageIOBase::USHORT:
        return std::numeric_limits<unsigned short>::max();
    case otb::ImageIOBase::SHORT:
        return -std::numeric_limits<short>::max();
    case otb::ImageIOBase::UINT:
        return std::numeric_limits<unsigned int>::max();
    case otb::ImageIOBase::INT:
        return -std::numeric_limits<int>::max();
    case otb::ImageIOBase::ULONG:
        return static_cast<double>(std::numeric_limits<unsigned long long>::max());
    case otb::ImageIOBase::LONG:
        return static_cast<double>(-std::numeric_limits<long long>::max());
    case otb::ImageIOBase::FLOAT:
        return std::numeric_limits<float>::lowest();
    default:
        return std::numeric_limits<double>::lowest();
    }
}

bool NMImageLayer::hasRealPixels()
{
    return mComponentType == otb::ImageIOBase::FLOAT || mComponentType == otb::ImageIOBase::DOUBLE;
}

void NMImageLayer::setBandMap(std::vector<int> map)
{
    mBandMap = map;
    if (mReader != nullptr && mReader->isInitialised())
    {
        mReader->setBandMap(mBandMap);
    }
}

// ------------------------------------------------------- overview level and visible region

void NMImageLayer::mapExtentChanged()
{
    if (!mbUseOverviews || mReader == nullptr || !mReader->isInitialised() || mIsIn3DMode)
    {
        return;
    }
    if (mRenderWindow != nullptr && mRenderWindow->GetInteractor() != nullptr)
    {
        vtkInteractorObserver* style = mRenderWindow->GetInteractor()->GetInteractorStyle();
        if (style != nullptr && QString(style->GetClassName()) == QLatin1String("vtkInteractorStyleTrackballCamera"))
        {
            return;
        }
    }
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    vtkRenderer* bkg = mainWin != nullptr ? mainWin->getBkgRenderer() : nullptr;
    if (bkg == nullptr)
    {
        bkg = mRenderer;
    }
    if (bkg == nullptr)
    {
        return;
    }

    const double xmin = mBBox[0];
    const double xmax = mBBox[1];
    const double ymin = mBBox[2];
    const double ymax = mBBox[3];
    int cols = static_cast<int>((xmax - xmin) / mSignedSpacing[0]);
    int rows = static_cast<int>((ymax - ymin) / std::abs(mSignedSpacing[1]));

    const double ratio = mainWin != nullptr ? mainWin->devicePixelRatioF() : 1.0;
    const int* size = bkg->GetSize();
    const int width = size[0];
    const int height = size[1];

    double wtl[4];
    vtkInteractorObserver::ComputeDisplayToWorld(bkg, 0, height - 1, 0, wtl);
    double wbr[4];
    vtkInteractorObserver::ComputeDisplayToWorld(bkg, width - 1, 0, 0, wbr);
    const double tlx = wtl[0];
    const double tly = wtl[1];
    const double brx = wbr[0];
    const double bry = wbr[1];

    // the view counts as moved when any corner or the renderer's size changed
    const double view[4] = {tlx, tly, brx, bry};
    const bool hasProps = mRenderer != nullptr && mRenderer->GetViewProps()->GetNumberOfItems() > 0;
    if (hasProps && std::equal(view, view + 4, mLastView) && mLastViewSize[0] == width && mLastViewSize[1] == height)
    {
        return;
    }

    const int numOv = static_cast<int>(mOverviewSize.size());
    int level = -1;

    // 3-D images are tested in x and y only, so a z range without 0 still overlaps the view
    vtkBoundingBox viewBox(tlx, brx, bry, tly, 0, 0);
    vtkBoundingBox imgBox(xmin, xmax, ymin, ymax, 0, 0);
    if (viewBox.Intersects(imgBox))
    {
        double h = mSignedSpacing[0];
        double v = std::abs(mSignedSpacing[1]);
        // the corner points are the centres of the outer screen pixels, width - 1 apart
        if (brx - tlx > 1 && tly - bry > 1)
        {
            h = (brx - tlx) / std::max(width - 1, 1);
            v = (tly - bry) / std::max(height - 1, 1);
        }
        const bool onWidth = width > height;
        const double target = 2.0 * (onWidth ? h : v) * ratio;
        for (int i = numOv - 1; i >= 0; --i)
        {
            const double px = onWidth ? (xmax - xmin) / mOverviewSize[i][0] : (ymax - ymin) / mOverviewSize[i][1];
            // a level exactly twice the screen pixel counts, whatever the rounding of the view
            if (px <= target * (1 + 1e-9))
            {
                level = i;
                break;
            }
        }
    }
    else
    {
        std::fill(mVisibleRegion, mVisibleRegion + 6, 0);
        level = numOv - 1;
    }

    if (!hasProps)
    {
        mReader->setOverviewIdx(level, nullptr);
        mOverviewIdx = level;
        return;
    }
    std::copy(view, view + 4, mLastView);
    mLastViewSize[0] = width;
    mLastViewSize[1] = height;

    if (level >= 0)
    {
        cols = mOverviewSize[level][0];
        rows = mOverviewSize[level][1];
    }
    const double pw = (xmax - xmin) / cols;
    const double ph = std::abs((ymax - ymin) / rows);
    auto clamp = [](int value, int n) { return value >= n ? n - 1 : (value < 0 ? 0 : value); };
    const int x0 = clamp(static_cast<int>((tlx - xmin) / pw), cols);
    const int x1 = clamp(static_cast<int>((brx - xmin) / pw), cols);
    const int y0 = clamp(static_cast<int>((ymax - tly) / ph), rows);
    const int y1 = clamp(static_cast<int>((ymax - bry) / ph), rows);

    int extent[6] = {x0, x1, y0, y1, 0, 0};
    if (mNumDimensions == 3)
    {
        extent[4] = extent[5] = mZSliceIdx;
        const int region[6] = {x0, x1 - x0 + 1, y0, y1 - y0 + 1, mZSliceIdx, 1};
        std::copy(region, region + 6, mVisibleRegion);
    }
    else
    {
        const int region[6] = {x0, x1 - x0 + 1, y0, y1 - y0 + 1, 0, 0};
        std::copy(region, region + 6, mVisibleRegion);
    }
    mReader->setOverviewIdx(level, mVisibleRegion);

    auto updateMapper = [&extent](vtkAbstractMapper* m) {
        if (auto* mapper = NMVtkOpenGLImageSliceMapper::SafeDownCast(m))
        {
            mapper->UpdateInformation();
            mapper->SetDisplayExtent(extent);
            mapper->SetDataWholeExtent(extent);
            mapper->Update();
        }
    };
    if (mActor != nullptr && mActor->GetVisibility())
    {
        updateMapper(mMapper);
    }
    if (mImgSelSlice != nullptr && mImgSelSlice->GetVisibility())
    {
        updateMapper(mImgSelMapper);
    }
    mOverviewIdx = level;
}

void NMImageLayer::world2pixel(double* world, int* pixel, bool bOnLPR, bool bImgConstrained)
{
    vtkImageData* img = vtkImageData::SafeDownCast(getDataSet());
    if (img == nullptr)
    {
        return;
    }
    double s[3];
    double t[3];
    double o[3];
    img->GetSpacing(s);
    img->GetSpacing(t);
    img->GetOrigin(o);
    const unsigned int dims = std::min(mNumDimensions, 3u);
    if (bOnLPR)
    {
        for (unsigned int d = 0; d < dims; ++d)
        {
            s[d] = mSignedSpacing[d];
        }
    }

    double corner[3] = {0, 0, 0};
    int n[3] = {0, 0, 0};
    double bounds[6];
    std::copy(mBBox, mBBox + 6, bounds);
    for (unsigned int d = 0; d < dims; ++d)
    {
        corner[d] = o[d] - s[d] / 2.0;
        n[d] = static_cast<int>((mBBox[2 * d + 1] - mBBox[2 * d]) / std::abs(s[d]));
        const double tol = std::abs(s[d]) * 0.001;
        bounds[2 * d] -= tol;
        bounds[2 * d + 1] += tol;
    }
    // a 2-D image has no z extent: any z counts as inside
    if (dims < 3)
    {
        bounds[4] = bounds[5] = world[2];
    }
    const bool inside = vtkMath::PointIsWithinBounds(world, bounds, std::array<double, 3>{0, 0, 0}.data());
    if (!inside && bImgConstrained)
    {
        pixel[0] = pixel[1] = pixel[2] = -1;
        return;
    }
    if (n[0] >= 1)
    {
        pixel[0] = static_cast<int>((world[0] - corner[0]) / s[0]);
        if (!bImgConstrained && corner[0] > world[0])
        {
            pixel[0] -= 1;
        }
    }
    if (n[1] >= 1)
    {
        pixel[1] = static_cast<int>((world[1] - corner[1]) / s[1]);
        if (!bImgConstrained && world[1] > corner[1])
        {
            pixel[1] -= 1;
        }
    }
    if (!bImgConstrained && !inside)
    {
        pixel[2] = -1;
        return;
    }
    pixel[2] = mZSliceIdx;
    if (mNumDimensions == 3 && mOverviewIdx >= 0 && bOnLPR)
    {
        pixel[2] = static_cast<int>((mZSliceIdx * t[2] + o[2] - mBBox[4]) / std::abs(s[2]));
    }
}

int NMImageLayer::getZSliceIndex() const
{
    return mNumDimensions == 3 ? mZSliceIdx : 0;
}

void NMImageLayer::setZSliceIndex(int slindex)
{
    if (mNumDimensions < 3)
    {
        mZSliceIdx = 0;
        return;
    }
    if (slindex < 0 || mReader == nullptr)
    {
        return;
    }
    int depth = 0;
    if (mOverviewIdx < 0)
    {
        depth = mReader->getImageIOBase() != nullptr ? static_cast<int>(mReader->getImageIOBase()->GetDimensions(2)) : 0;
    }
    else
    {
        const std::vector<unsigned int> sz = mReader->getOverviewSize(mOverviewIdx);
        depth = sz.size() > 2 ? static_cast<int>(sz[2]) : 0;
    }
    if (slindex >= depth)
    {
        return;
    }
    mZSliceIdx = slindex;
    nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG,
             objectName() + QStringLiteral("'s ZSliceIndex = ") + QString::number(mZSliceIdx));
    mReader->setZSliceIdx(mZSliceIdx);
    // a new slice is read even where the view stays
    mLastViewSize[0] = -1;
    mapExtentChanged();
    if (mRenderWindow != nullptr)
    {
        mRenderWindow->Render();
    }
}

void NMImageLayer::getSignedOverviewSpacing(int ovidx, double* os)
{
    os[0] = os[1] = os[2] = 0;
    if (mReader == nullptr)
    {
        return;
    }
    const std::vector<unsigned int> sz = mReader->getOverviewSize(ovidx);
    if (sz.empty() || ovidx < -1)
    {
        return;
    }
    os[0] = (mBBox[1] - mBBox[0]) / sz[0];
    os[1] = sz.size() > 1 ? -(mBBox[3] - mBBox[2]) / sz[1] : 0;
    os[2] = sz.size() == 3 ? (mBBox[5] - mBBox[4]) / sz[2] : 0;
}

std::vector<std::vector<int>> NMImageLayer::getOverviewSizes() const
{
    std::vector<std::vector<int>> sizes;
    if (mFileName.isEmpty() || mReader == nullptr)
    {
        return sizes;
    }
    const int numOv = mReader->getNumberOfOverviews();
    for (int i = 0; i < numOv; ++i)
    {
        const std::vector<unsigned int> sz = mReader->getOverviewSize(i);
        std::vector<int> level;
        for (size_t d = 0; d < sz.size() && d < 3; ++d)
        {
            level.push_back(static_cast<int>(sz[d]));
        }
        sizes.push_back(level);
    }
    return sizes;
}

// ------------------------------------------------------------- attribute table and selection

long long NMImageLayer::getNumTableRecords()
{
    return mNumRecords;
}

itk::SmartPointer<otb::AttributeTable> NMImageLayer::getRasterAttributeTable(int band)
{
    if (mOtbRAT.IsNotNull())
    {
        return mOtbRAT;
    }
    if (mReader == nullptr || !mReader->isInitialised() || band < 1 ||
        band > static_cast<int>(mReader->getOutputNumBands()))
    {
        return nullptr;
    }
    itk::SmartPointer<otb::AttributeTable> tab = mReader->getRasterAttributeTable(band);
    if (tab.IsNull())
    {
        mOtbRAT = nullptr;
        mNumRecords = 0;
        return nullptr;
    }
    mNumRecords = static_cast<unsigned int>(tab->GetNumRows());
    if (mNumRecords != 0 && tab->GetNumCols() != 0)
    {
        mOtbRAT = tab;
        return mOtbRAT;
    }
    mOtbRAT = nullptr;
    return nullptr;
}

int NMImageLayer::updateAttributeTable()
{
    if (mTableModel != nullptr)
    {
        return 1;
    }
    mOtbRAT = getRasterAttributeTable(1);
    if (mOtbRAT.IsNull())
    {
        return 0;
    }
    if (mNumRecords == 0)
    {
        if (mOtbRAT->GetTableType() == otb::AttributeTable::ATTABLE_TYPE_SQLITE)
        {
            mOtbRAT = nullptr;
            return 0;
        }
        mNumRecords = static_cast<unsigned int>(mOtbRAT->GetNumRows());
        if (mNumRecords == 0)
        {
            mOtbRAT = nullptr;
            return 0;
        }
    }

    QAbstractItemModel* model = nullptr;
    if (auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer()))
    {
        const QString dbFileName = QString::fromStdString(sqlTab->GetDbFileName());
        const QString tableName = QString::fromStdString(sqlTab->GetTableName());
        sqlTab->CloseTable(false);
        // specified: the main window reached through the helper
        ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
        mQSqlConnectionName = mainWin != nullptr ? mainWin->getDbConnection(dbFileName, false, QString()) : QString();
        if (mQSqlConnectionName.isEmpty())
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer::updateAttributeTable() - db connection failed!"));
            return 0;
        }
        auto* sqlModel = new NMSqlTableModel(this, QSqlDatabase::database(mQSqlConnectionName, true));
        sqlModel->setDatabaseName(dbFileName);
        sqlModel->setTable(tableName);
        sqlModel->select();
        model = sqlModel;
    }
    else
    {
        model = new NMQtOtbAttributeTableModel(mOtbRAT);
    }
    mSelectionModel = new NMFastTrackSelectionModel(model, this);
    mTableModel = model;
    connectTableSel();

    mHasSelBox = true;
    for (const char* col : {"minX", "minY", "maxX", "maxY"})
    {
        if (getColumnIndex(QString::fromLatin1(col)) < 0)
        {
            mHasSelBox = false;
            break;
        }
    }
    emit legendChanged(this);
    return 1;
}

void NMImageLayer::createTableView()
{
    if (mSqlTableView != nullptr || mTableView != nullptr)
    {
        return;
    }
    if (mOtbRAT.IsNull() && updateAttributeTable() == 0)
    {
        return;
    }
    if (mTableModel == nullptr)
    {
        return;
    }
    if (auto* ramModel = qobject_cast<NMQtOtbAttributeTableModel*>(mTableModel))
    {
        mTableView = new NMTableView(ramModel);
        mTableView->setSelectionModel(mSelectionModel);
        mTableView->setWindowTitle(QStringLiteral("Attributes of %1").arg(objectName()));
        connect(this, SIGNAL(selectabilityChanged(bool)), mTableView, SLOT(setSelectable(bool)));
        connect(mTableView, SIGNAL(notifyLastClickedRow(qlonglong)), this, SLOT(forwardLastClickedRowSignal(long long)));
    }
    else if (auto* sqlModel = qobject_cast<NMSqlTableModel*>(mTableModel))
    {
        mSqlTableView = new NMSqlTableView(sqlModel);
        mSqlTableView->setLogger(mLogger);
        mSqlTableView->setSelectionModel(mSelectionModel);
        mSqlTableView->setWindowTitle(sqlModel->tableName());
        mSqlTableView->setLayerName(objectName());
        connect(this, SIGNAL(selectabilityChanged(bool)), mSqlTableView, SLOT(setSelectable(bool)));
        connect(mSqlTableView, SIGNAL(notifyLastClickedRow(long long)), this,
                SLOT(forwardLastClickedRowSignal(long long)));
        connect(mSqlTableView, SIGNAL(columnsInserted(QModelIndex,int,int)), this,
                SLOT(tableColumnsInserted(QModelIndex,int,int)));
    }
}

bool NMImageLayer::openRATForReading(bool& opened)
{
    opened = false;
    if (mOtbRAT.IsNull())
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
                 QStringLiteral("ImageLayer::selectionChanged(): No RAT no selction support!"));
        return false;
    }
    auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer());
    if (sqlTab == nullptr)
    {
        return true;
    }
    sqlTab->SetOpenReadOnly(true);
    if (!sqlTab->openConnection())
    {
        return true;
    }
    if (!sqlTab->PopulateTableAdmin())
    {
        sqlTab->CloseTable(false);
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("ImageLayer::selectionChanged(): Failed to open SQL RAT!"));
        return false;
    }
    opened = true;
    return true;
}

void NMImageLayer::setSelectionEntry(NMVtkLookupTable* lut, int row, int colidx, bool textColumn,
                                     const double* rgba) const
{
    if (mUseIdxMap)
    {
        // an index-mapped legend registers a record under its value, or its number for text
        const double key = textColumn || colidx < 0 ? row : mOtbRAT->GetDblValue(colidx, row);
        lut->SetMappedTableValue(row, key, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    else
    {
        lut->SetTableValue(row, rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

void NMImageLayer::selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel)
{
    bool opened = false;
    if (!openRATForReading(opened))
    {
        return;
    }

    if (mHasSelBox)
    {
        const double inverted[6] = {mBBox[1], mBBox[0], mBBox[3], mBBox[2], mBBox[5], mBBox[4]};
        std::copy(inverted, inverted + 6, mSelBBox);
    }
    else
    {
        std::copy(mBBox, mBBox + 6, mSelBBox);
    }

    const long long n = getNumTableRecords();
    const int colidx = mOtbRAT->ColumnExists(mLegendValueField.toStdString());
    const bool textColumn = getColumnType(getColumnIndex(mLegendValueField)) == QVariant::String;

    auto lut = vtkSmartPointer<NMVtkLookupTable>::New();
    lut->SetNumberOfTableValues(n);
    const double c[4] = {mClrSelection.redF(), mClrSelection.greenF(), mClrSelection.blueF(), mClrSelection.alphaF()};
    auto setEntry = [&](int r, const double* rgba) { setSelectionEntry(lut, r, colidx, textColumn, rgba); };
    const double clear[4] = {0, 0, 0, 0};
    for (long long r = 0; r < n; ++r)
    {
        setEntry(static_cast<int>(r), clear);
    }

    long long count = 0;
    const double ulx = mUpperLeftCorner[0];
    const double uly = mUpperLeftCorner[1];
    const double sx = mSignedSpacing[0];
    const double sy = mSignedSpacing[1];
    for (const QItemSelectionRange& range : newSel)
    {
        const int top = range.top();
        const int bottom = range.bottom();
        if (bottom < top)
        {
            continue;
        }
        for (int r = top; r <= bottom; ++r)
        {
            if (r < n)
            {
                setEntry(r, c);
            }
            if (mHasSelBox)
            {
                const double minX = static_cast<double>(mOtbRAT->GetIntValue("minX", r));
                const double maxY = static_cast<double>(mOtbRAT->GetIntValue("maxY", r));
                const double maxX = static_cast<double>(mOtbRAT->GetIntValue("maxX", r));
                const double minY = static_cast<double>(mOtbRAT->GetIntValue("minY", r));
                mSelBBox[0] = std::min(mSelBBox[0], minX * sx + ulx);
                mSelBBox[1] = std::max(mSelBBox[1], maxX * sx + ulx + sx);
                mSelBBox[2] = std::min(mSelBBox[2], (uly + sy) + maxY * sy);
                mSelBBox[3] = std::max(mSelBBox[3], minY * sy + uly);
                mSelBBox[4] = std::min(mSelBBox[4], 0.0);
                mSelBBox[5] = std::max(mSelBBox[5], 0.0);
            }
        }
        count += bottom - top + 1;
    }
    if (opened)
    {
        dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer())->CloseTable(false);
    }

    if (mImgSelSlice != nullptr)
    {
        mImgSelSlice->SetVisibility(count != 0 ? 1 : 0);
    }
    if (mUseIdxMap)
    {
        lut->SetIndexedLookup(0);
        lut->SetUseIndexMapping(true);
        lut->SetNumberOfColors(n);
    }
    else
    {
        lut->SetTableRange(0, static_cast<double>(std::max<long long>(n - 1, 0)));
    }
    if (mImgSelProperty != nullptr)
    {
        mImgSelProperty->SetUseLookupTableScalarRange(1);
        mImgSelProperty->SetLookupTable(lut);
    }
    if (mImgSelMapper != nullptr)
    {
        mImgSelMapper->Update();
    }

    NMLayer::selectionChanged(newSel, oldSel);
    mNumSelRows = count;
    emit visibilityChanged(this);
    emit legendChanged(this);
}

void NMImageLayer::updateSelectionColor()
{
    bool opened = false;
    if (!openRATForReading(opened))
    {
        return;
    }
    const int colidx = mOtbRAT->ColumnExists(mLegendValueField.toStdString());
    const bool textColumn = getColumnType(getColumnIndex(mLegendValueField)) == QVariant::String;
    auto* lut = mImgSelProperty != nullptr ? NMVtkLookupTable::SafeDownCast(mImgSelProperty->GetLookupTable())
                                           : nullptr;
    if (lut != nullptr && mSelectionModel != nullptr)
    {
        const double c[4] = {mClrSelection.redF(), mClrSelection.greenF(), mClrSelection.blueF(),
                             mClrSelection.alphaF()};
        for (const QItemSelectionRange& range : mSelectionModel->selection())
        {
            for (int r = range.top(); r <= range.bottom(); ++r)
            {
                setSelectionEntry(lut, r, colidx, textColumn, c);
            }
        }
    }
    if (opened)
    {
        dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer())->CloseTable(false);
    }
    if (mImgSelMapper != nullptr)
    {
        mImgSelMapper->Update();
    }
}

void NMImageLayer::writeDataSet()
{
    if (mFileName.isEmpty())
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("NMImageLayer: No valid file name set! Abort!"));
        return;
    }
    if (mOtbRAT.IsNull())
    {
        NMLayer::writeDataSet();
        return;
    }
    auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer());
    if (sqlTab != nullptr)
    {
        sqlTab->SetUseSharedCache(true);
        sqlTab->SetOpenReadOnly(true);
        if (!sqlTab->openConnection())
        {
            // without the table's data nothing sound can be written
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer: Failed accessing database table: ")
                         + QString::fromStdString(sqlTab->getLastLogMsg()) + QStringLiteral("!"));
            return;
        }
        if (!sqlTab->PopulateTableAdmin())
        {
            sqlTab->CloseTable(false);
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer: Failed accessing database table: ")
                         + QString::fromStdString(sqlTab->getLastLogMsg()) + QStringLiteral("!"));
            return;
        }
    }
    const unsigned int band = static_cast<unsigned int>(mOtbRAT->GetBandNumber());
    auto gio = otb::GDALRATImageIO::New();
    const QByteArray fn = mFileName.toUtf8();
    gio->SetFileName(fn.constData());
    bool written = false;
    if (gio->CanWriteFile(fn.constData()))
    {
        written = gio->WriteRAT(mOtbRAT, band);
        // some drivers leave out what the disk has no room for without saying so
        try
        {
            gio->FinishWriting();
        }
        catch (const itk::ExceptionObject& e)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer: ") + QString::fromStdString(e.GetDescription()));
            written = false;
        }
    }
    if (sqlTab != nullptr)
    {
        sqlTab->CloseTable(false);
    }
    if (!written)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("NMImageLayer: Couldn't update the RAT!"));
        return;
    }
    // the edits are kept as unsaved until they are in the file
    NMLayer::writeDataSet();
}

// ------------------------------------------------------------ attribute values as scalars

void NMImageLayer::setScalars(vtkImageData* img)
{
    if (img == nullptr)
    {
        return;
    }
    vtkPointData* pd = img->GetPointData();
    // a legend that maps no values colours the keys: an earlier legend's value array would stay
    // the coloured one otherwise; keys that are coloured already leave the image unchanged, so
    // that the next render draws it without a new texture
    const auto colourKeys = [pd] {
        if (pd->GetNumberOfArrays() > 0 && pd->GetScalars() != pd->GetArray(0))
        {
            pd->SetActiveAttribute(0, vtkDataSetAttributes::SCALARS);
        }
    };
    const int colidx = getColumnIndex(mLegendValueField);
    const QVariant::Type coltype = getColumnType(colidx);
    const bool mapsValues = mLegendType == NM_LEGEND_INDEXED
                                ? mUseIdxMap
                                : colidx >= 0 && coltype != QVariant::String && mTableModel != nullptr;
    if (!mapsValues)
    {
        colourKeys();
        return;
    }

    if (colidx != mScalarColIdx)
    {
        mScalarColIdx = colidx;
        mScalarLongLongMap.clear();
        mScalarDoubleMap.clear();
        updateScalarBuffer();
    }

    vtkDataArray* keys = pd->GetNumberOfArrays() > 0 ? pd->GetArray(0) : nullptr;
    if (keys == nullptr)
    {
        return;
    }
    const vtkIdType n = keys->GetNumberOfValues() / std::max(1, keys->GetNumberOfComponents());
    const QVariant::Type scalarType = getColumnType(mScalarColIdx);
    const QByteArray name = mLegendValueField.toUtf8();
    vtkSmartPointer<vtkDataArray> values;
    if (scalarType == QVariant::Double)
    {
        auto arr = vtkSmartPointer<vtkDoubleArray>::New();
        arr->SetNumberOfComponents(1);
        arr->SetNumberOfTuples(n);
        for (vtkIdType i = 0; i < n; ++i)
        {
            const auto it = mScalarDoubleMap.find(keyAt(keys, i));
            arr->SetValue(i, it != mScalarDoubleMap.end() ? it->second : mNodata);
        }
        values = arr;
    }
    else if (isIntegerColumn(scalarType))
    {
        auto arr = vtkSmartPointer<vtkLongLongArray>::New();
        arr->SetNumberOfComponents(1);
        arr->SetNumberOfTuples(n);
        const long long nodata = clampToLongLong(mNodata);
        for (vtkIdType i = 0; i < n; ++i)
        {
            const auto it = mScalarLongLongMap.find(keyAt(keys, i));
            arr->SetValue(i, it != mScalarLongLongMap.end() ? it->second : nodata);
        }
        values = arr;
    }
    else
    {
        colourKeys();
        return;
    }
    values->SetName(name.constData());
    pd->RemoveArray(name.constData());
    pd->AddArray(values);
    pd->SetActiveAttribute(name.constData(), vtkDataSetAttributes::SCALARS);
}

void NMImageLayer::updateScalarBuffer()
{
    auto* model = qobject_cast<NMSqlTableModel*>(mTableModel);
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (model == nullptr || mainWin == nullptr)
    {
        return;
    }
    const QString suffix = QStringLiteral("updateBuffer_%1").arg(NMGlobalHelper::getRandomString(4));
    const QString conName = mainWin->getDbConnection(model->getDatabaseName(), false, suffix);
    // the connection is removed after its last handle is gone, so that it is no longer in use
    if (readScalarBuffer(QSqlDatabase::database(conName, true)))
    {
        mainWin->removeDbConnection(model->getDatabaseName(), conName);
    }
}

bool NMImageLayer::readScalarBuffer(QSqlDatabase db)
{
    auto* model = qobject_cast<NMSqlTableModel*>(mTableModel);
    if (!db.isOpen())
    {
        return false;
    }
    QSqlDriver* drv = db.driver();
    const QString stmt = QStringLiteral("SELECT %1,%2 from %3")
                             .arg(drv->escapeIdentifier(model->getNMPrimaryKey(), QSqlDriver::FieldName),
                                  drv->escapeIdentifier(mLegendValueField, QSqlDriver::FieldName),
                                  drv->escapeIdentifier(model->tableName(), QSqlDriver::TableName));
    if (!db.transaction())
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral(": Couldn't fetch scalar values from database: ") + db.lastError().text() + "\n");
        return false;
    }
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        if (!query.exec(stmt))
        {
            logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral(": Couldn't fetch scalar values from database: ") + query.lastError().text());
            return false;
        }
        const QVariant::Type type = getColumnType(mScalarColIdx);
        for (unsigned int row = 0; row < mNumRecords && query.next(); ++row)
        {
            const long long key = query.value(0).toLongLong();
            if (isIntegerColumn(type))
            {
                mScalarLongLongMap.emplace(key, query.value(1).toLongLong());
            }
            else if (type == QVariant::Double)
            {
                mScalarDoubleMap.emplace(key, query.value(1).toDouble());
            }
        }
        query.finish();
    }
    db.commit();
    return true;
}

void NMImageLayer::loadLegend(const QString& filename)
{
    auto* model = qobject_cast<NMSqlTableModel*>(mTableModel);
    if (model == nullptr || mLegendType != NM_LEGEND_INDEXED || mLegendClassType != NM_CLASS_UNIQUE ||
        mLookupTable == nullptr)
    {
        return;
    }
    QHash<QString, LegendFileColour> colours;
    LegendFileColour defaultColour;
    if (!readLegendFile(filename, colours, defaultColour))
    {
        return;
    }

    const QString dbName = model->getDatabaseName();
    // the values are read on a read-only connection of the layer's own, removed again at the end
    const QString conName = QStringLiteral("NMImageLayer_%1").arg(NMGlobalHelper::getRandomString(4));
    QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(), conName);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    db.setDatabaseName(dbName);
    if (!db.open())
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                 QStringLiteral("NMImageLayer::loadLegend() - Access to '") + dbName + QStringLiteral("' failed: ")
                     + db.lastError().text());
    }
    bool applied = false;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // row t of the result colours entry t, so the rows must come in record order
        QSqlDriver* drv = db.driver();
        const QString stmt = QStringLiteral("SELECT %1 from %2 ORDER BY %3")
                                 .arg(drv->escapeIdentifier(mLegendValueField, QSqlDriver::FieldName),
                                      drv->escapeIdentifier(model->tableName(), QSqlDriver::TableName),
                                      drv->escapeIdentifier(model->getNMPrimaryKey(), QSqlDriver::FieldName));
        if (!query.exec(stmt))
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMImageLayer::loadLegend() - Value query failed: ") + query.lastError().text());
        }
        else
        {
            const long long n = std::min<long long>(getNumTableRecords(), mLookupTable->GetNumberOfTableValues());
            for (long long t = 0; t < n && query.next(); ++t)
            {
                const LegendFileColour c = colours.value(query.value(0).toString(), defaultColour);
                mLookupTable->SetTableValue(t, c.data());
            }
            query.finish();
            applied = true;
        }
    }
    db.close();
    // the connection can go once no handle refers to it
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(conName);
    if (applied)
    {
        legendFileApplied(filename);
    }
}

// ------------------------------------------------------- RGB composites and statistics

void NMImageLayer::mapRGBImage()
{
    if (mNumBands != 3)
    {
        return;
    }
    vtkImageData* img = vtkImageData::SafeDownCast(getDataSet());
    if (img == nullptr)
    {
        return;
    }
    vtkDataArray* in = img->GetPointData()->GetNumberOfArrays() > 0 ? img->GetPointData()->GetArray(0) : nullptr;
    if (in == nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("NMImageLayer::mapRGBImage() - inScalars == nullptr"));
        return;
    }
    if (mBandMinMax.empty())
    {
        for (int c = 0; c < in->GetNumberOfComponents(); ++c)
        {
            double range[2];
            in->GetRange(range, c);
            mBandMinMax.push_back(range[0]);
            mBandMinMax.push_back(range[1]);
        }
    }
    if (mLegendValueField.startsWith(QLatin1String("Band #")))
    {
        // a ramp on one band: its bounds come from that band when the composite was shown last
        if (mLastLegendType == NM_LEGEND_RGB)
        {
            const int k = in->GetNumberOfComponents();
            const int d = mScalarBand % k;
            double range[2];
            in->GetRange(range, d == 0 ? 2 : d - 1);
            setLower(range[0]);
            setUpper(range[1]);
        }
        mLegendType = NM_LEGEND_RAMP;
        emit nmChanged();
        mLastLegendType = NM_LEGEND_RAMP;
        return;
    }
    mNumClasses = 3;
    mNumLegendRows = 4;
    setLegendValueField(QStringLiteral("RGB"));
    mLegendDescrField = QStringLiteral("Band Number");
    emit nmChanged();
    mLegendType = NM_LEGEND_RGB;
    emit nmChanged();
    if (mImgProp != nullptr)
    {
        mImgProp->SetUseLookupTableScalarRange(0);
        mImgProp->SetLookupTable(nullptr);
    }
    mLookupTable = nullptr;
    mClrFunc = nullptr;
    mLastLegendType = NM_LEGEND_RGB;
}

void NMImageLayer::mapRGBImageScalars(vtkImageData* img)
{
    if (img == nullptr)
    {
        return;
    }
    const bool composite = mLegendValueField == QLatin1String("RGB");
    if (mComponentType == otb::ImageIOBase::UCHAR && composite)
    {
        return;
    }
    vtkPointData* pd = img->GetPointData();
    vtkDataArray* in = pd->GetNumberOfArrays() > 0 ? pd->GetArray(0) : nullptr;
    if (in == nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_DEBUG,
                 QStringLiteral("NMImageLayer::mapRGBImageScalars() - inScalars == nullptr"));
        return;
    }
    const int k = in->GetNumberOfComponents();
    const vtkIdType n = k > 0 ? (in->GetMaxId() + 1) / k : 0;
    if (composite)
    {
        auto rgb = vtkSmartPointer<vtkUnsignedCharArray>::New();
        rgb->SetName("RGBColours");
        rgb->SetNumberOfComponents(k);
        rgb->SetNumberOfTuples(n);
        rgb->Fill(0);
        if (!mBandMinMax.empty() && n >= 1 && k >= 1)
        {
            for (vtkIdType i = 0; i < n; ++i)
            {
                for (int b = 0; b < k && 2 * b + 1 < static_cast<int>(mBandMinMax.size()); ++b)
                {
                    const double lo = mBandMinMax[2 * b];
                    const double hi = mBandMinMax[2 * b + 1];
                    const double s = (in->GetComponent(i, b) - lo) * (255.0 / (hi - lo));
                    const double v = std::isnan(s) ? 0 : (s < 0 ? 0 : (s > 255 ? 255 : std::trunc(s)));
                    rgb->SetTypedComponent(i, b, static_cast<unsigned char>(v));
                }
            }
        }
        pd->RemoveArray("RGBColours");
        pd->AddArray(rgb);
        pd->SetActiveAttribute("RGBColours", vtkDataSetAttributes::SCALARS);
        vtkImageData::SetNumberOfScalarComponents(k, img->GetInformation());
    }
    else if (mLegendValueField.startsWith(QLatin1String("Band #")))
    {
        vtkSmartPointer<vtkDataArray> band;
        band.TakeReference(vtkDataArray::CreateDataArray(in->GetDataType()));
        const QByteArray name = QStringLiteral("Band_%1").arg(mScalarBand).toUtf8();
        band->SetName(name.constData());
        band->SetNumberOfComponents(1);
        band->SetNumberOfTuples(n);
        const int comp = std::min(std::max(mScalarBand - 1, 0), std::max(k - 1, 0));
        for (vtkIdType i = 0; i < n; ++i)
        {
            band->SetComponent(i, 0, in->GetComponent(i, comp));
        }
        pd->RemoveArray(name.constData());
        pd->AddArray(band);
        pd->SetActiveAttribute(name.constData(), vtkDataSetAttributes::SCALARS);
        vtkImageData::SetNumberOfScalarComponents(1, img->GetInformation());
    }
}

std::vector<double> NMImageLayer::computeWindowStatistics()
{
    if (mReader != nullptr && mReader->getImageIOBase() != nullptr)
    {
        return mReader->getImageStatistics(nullptr, nullptr);
    }
    std::vector<double> stats = notComputed();
    vtkImageData* img = mPipeconn->getVtkImage();
    if (img == nullptr || mPipeconn->getVtkAlgorithmOutput() == nullptr)
    {
        return stats;
    }
    auto hist = vtkSmartPointer<vtkImageHistogramStatistics>::New();
    hist->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    hist->AutomaticBinningOn();
    hist->SetMaximumNumberOfBins(256);
    hist->GenerateHistogramImageOff();
    hist->Update();
    stats[0] = hist->GetMinimum();
    stats[1] = hist->GetMaximum();
    stats[2] = hist->GetMean();
    stats[3] = hist->GetMedian();
    stats[4] = hist->GetStandardDeviation();
    stats[5] = static_cast<double>(img->GetNumberOfPoints());
    return stats;
}

std::vector<double> NMImageLayer::getWindowStatistics()
{
    if (mNumBands >= 2)
    {
        return notComputed();
    }
    emit layerProcessingStart();
    std::vector<double> stats = computeWindowStatistics();
    emit layerProcessingEnd();
    return stats;
}

std::vector<double> NMImageLayer::getWholeImageStatistics()
{
    if (mNumBands > 1)
    {
        return notComputed();
    }
    {
        std::lock_guard<std::mutex> lock(mStatsMutex);
        if (mbStatsAvailable)
        {
            std::vector<double> stats(mImgStats, mImgStats + 6);
            stats.push_back(kNotComputed);
            return stats;
        }
    }
    emit layerProcessingStart();
    std::vector<double> stats;
    if (!mFileName.isEmpty())
    {
        NMImageReader reader;
        reader.setFileName(mFileName);
        reader.instantiateObject();
        if (!reader.isInitialised())
        {
            logMsg(NMLogger::NM_LOG_WARN, QStringLiteral(": Failed initialising NMImageReader!"));
            emit layerProcessingEnd();
            return stats;
        }
        stats = reader.getImageStatistics(nullptr, nullptr);
    }
    else
    {
        stats = getWindowStatistics();
    }
    if (stats.size() >= 6)
    {
        std::lock_guard<std::mutex> lock(mStatsMutex);
        std::copy(stats.begin(), stats.begin() + 6, mImgStats);
        mbStatsAvailable = true;
    }
    emit layerProcessingEnd();
    return stats;
}

void NMImageLayer::showHistogram()
{
    if (mHistogramView == nullptr)
    {
        mHistogramView = new NMChartView();
        auto chart = vtkSmartPointer<vtkChartXY>::New();
        mHistogramView->getContextView()->GetScene()->AddItem(chart);
    }
    mHistogram.numBins = 64;
    mHistogram.binMin = mLower;
    mHistogram.binMax = mUpper;
    if (mReader != nullptr)
    {
        mReader->getImageHistogram(mHistogram.bins, mHistogram.freqs, mHistogram.numBins, mLower, mUpper, nullptr,
                                   nullptr);
    }
    mHistogramView->show();
    updateHistogram(nullptr);
}

void NMImageLayer::updateHistogram(vtkObject* /*obj*/)
{
    if (mHistogramView == nullptr || !mHistogramView->isVisible())
    {
        return;
    }
    auto table = vtkSmartPointer<vtkTable>::New();
    auto values = vtkSmartPointer<vtkFloatArray>::New();
    values->SetName("Value");
    auto freqs = vtkSmartPointer<vtkIntArray>::New();
    freqs->SetName("Frequency");
    table->AddColumn(values);
    table->AddColumn(freqs);
    const size_t n = std::min(mHistogram.bins.size(), mHistogram.freqs.size());
    table->SetNumberOfRows(static_cast<vtkIdType>(n));
    for (size_t i = 0; i < n; ++i)
    {
        table->SetValue(static_cast<vtkIdType>(i), 0, vtkVariant(static_cast<float>(mHistogram.bins[i])));
        table->SetValue(static_cast<vtkIdType>(i), 1, vtkVariant(mHistogram.freqs[i]));
    }

    auto* chart = vtkChartXY::SafeDownCast(mHistogramView->getContextView()->GetScene()->GetItem(0));
    if (chart == nullptr)
    {
        return;
    }
    vtkAxis* bottom = chart->GetAxis(vtkAxis::BOTTOM);
    bottom->SetTitle("Pixel Value");
    bottom->SetRange(mHistogram.binMin, mHistogram.binMax);
    vtkAxis* left = chart->GetAxis(vtkAxis::LEFT);
    left->SetTitle("Frequency");
    for (vtkAxis* axis : {bottom, left})
    {
        axis->GetTitleProperties()->SetFontSize(16);
        axis->GetLabelProperties()->SetFontSize(16);
    }
    chart->ClearPlots();
    vtkPlot* bars = chart->AddPlot(vtkChart::BAR);
    bars->SetInputData(table, 0, 1);
    bars->SetColor(0, 0.6666666666666666, 1.0);
    mHistogramView->show();
    mHistogramView->getRenderWindow()->Render();
}
