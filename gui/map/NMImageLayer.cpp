/*
 * Shows an image as a map layer, taken either from a file through setFileName and the reader or
 * from memory through setImage. Both paths hand the image to mPipeconn, whose VTK output feeds a
 * pair of mappers, and buildDisplayObjects turns these into a layer slice with a selection slice
 * above it. Geometry, band counts and pixel type are copied into members on the way, and
 * initiateLegend and the layerLoaded signal come only after them. updateSourceBuffer later swaps
 * in new data from a component, replacing the attribute table and its windows before the pixels.
 */
#include "NMImageLayer.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include <QFileInfo>
#include <QSqlDatabase>

#include "cpl_conv.h"

#include "vtkCommand.h"
#include "vtkEventQtSlotConnect.h"
#include "vtkImageData.h"
#include "vtkImageProperty.h"
#include "vtkImageResliceMapper.h"
#include "vtkImageSlice.h"
#include "vtkImageSliceMapper.h"
#include "vtkImageStack.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

#include "NMChartView.h"
#include "NMDataComponent.h"
#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMImageReader.h"
#include "NMItk2VtkConnector.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableView.h"
#include "NMVtkOpenGLImageSliceMapper.h"
#include "nmOverviewLevels.h"
#include "nmPixelTypes.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace
{
/*! The geometry of an in-memory image of \a type, through the typed helper of its dimension. */
void imageGeometry(otb::ImageIOBase::IOComponentType type, unsigned int numDims, unsigned int numBands,
                   itk::SmartPointer<itk::DataObject>& img, double* bbox, double* origin, double* spacing)
{
    // The pixel type is known only at run time, so the dispatcher calls the lambda with a tag
    // whose Type picks the matching helper. Any dimension count other than 2 is treated as 3.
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
    // The histogram is refreshed after each finished render of this renderer. A layer made without
    // a renderer gets no such connection.
    if (mRenderer != nullptr)
    {
        mVtkConn->Connect(mRenderer, vtkCommand::EndEvent, this, SLOT(updateHistogram(vtkObject*)));
    }
}

NMImageLayer::~NMImageLayer()
{
    // The VTK events are cut first, so that a render ending during the teardown can't call
    // updateHistogram on a half-destroyed layer.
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
    // The cast gives nullptr for an empty pointer as well as for another table type, so only an
    // SQLite table is closed.
    if (auto* sqlTab = dynamic_cast<otb::SQLiteTable*>(mOtbRAT.GetPointer()))
    {
        sqlTab->CloseTable(false);
    }
    delete mReader;
    mReader = nullptr;
    delete mPipeconn;
    mPipeconn = nullptr;
}

void NMImageLayer::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    // The class name is put in front without a separator, so messages start with their own: ":
    // invalid filename!" becomes "NMImageLayer: invalid filename!".
    nmLogNow(mLogger, type, QStringLiteral("NMImageLayer") + msg);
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
    // The size in pixels is the extent divided by the spacing: 3000 units at a spacing of 30 are
    // 100 pixels. The spacing is signed, and often negative in y, hence std::abs; rounding removes
    // the small error of the division, which could turn 100 into 99.999.
    return otb::nmOverviewFactors(std::round((bbox[1] - bbox[0]) / std::abs(spacing[0])),
                                  std::round((bbox[3] - bbox[2]) / std::abs(spacing[1])));
}
} // namespace

// Returns false for an empty name or an image the reader can't open, and layerLoaded is then not
// emitted. Building overviews is optional: refusing them or failing to store them still loads the
// layer.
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
        // completeBaseName() cuts only the last extension, so "dem.v2.tif" is looked up as
        // "dem.v2.ovd".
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
    // Each start signal needs its end signal, so every return below this line has to emit
    // layerProcessingEnd first.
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
        // The processing state is ended while the user is being asked and started again after the
        // answer, which keeps the signals in pairs.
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

    // The file may hold more bands than are shown: the total is counted at the reader's input,
    // mNumBands at its output. Three output bands start with the map 1, 2, 3.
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
            // Each entry gets exactly mNumDimensions sizes; one the reader doesn't give becomes 0,
            // so a size of 512 by 256 in a three-dimensional image is stored as 512, 256, 0.
            dims.push_back(d < sz.size() ? static_cast<int>(sz[d]) : 0);
        }
        mOverviewSize.push_back(dims);
    }

    mReader->getBBox(mBBox);
    // The selection box starts out as the whole image.
    std::copy(mBBox, mBBox + 6, mSelBBox);
    mReader->getSignedSpacing(mSignedSpacing);
    mReader->getOrigin(mOrigin);
    mReader->getUpperLeftCorner(mUpperLeftCorner);
    mComponentType = mReader->getOutputComponentType();
    // getDefaultNodata() reads mComponentType, so the type has to be set first.
    mNodata = getDefaultNodata();

    mapExtentChanged();

    // The connector gets its input before the mappers ask for its output; setImage keeps the same
    // order.
    mPipeconn->setNthInput(0, mReader->getOutput(0));

    auto mapper = vtkSmartPointer<NMVtkOpenGLImageSliceMapper>::New();
    mapper->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    mapper->SetNMLayer(this);
    // The border adds half a pixel on each side. VTK places values at pixel centres, so 100 pixels
    // at a spacing of 30 would otherwise span only 99 * 30 = 2970 units instead of 3000.
    mapper->SetBorder(1);
    auto selMapper = vtkSmartPointer<NMVtkOpenGLImageSliceMapper>::New();
    selMapper->SetInputConnection(mPipeconn->getVtkAlgorithmOutput());
    selMapper->SetNMLayer(this);
    selMapper->SetBorder(1);
    buildDisplayObjects(mapper, selMapper);

    // With a file the pixels belong to the reader, and getITKImage() asks it first, so an image
    // held from memory is released here.
    mImage = nullptr;
    mFileName = filename;

    initiateLegend();
    emit layerProcessingEnd();
    emit layerLoaded();
    return true;
}

// Shared by both ways of loading. The layer mapper may be any 3D image mapper, but the selection
// needs a vtkImageSliceMapper, the type mImgSelMapper is set from.
void NMImageLayer::buildDisplayObjects(vtkImageMapper3D* layerMapper, vtkImageSliceMapper* selMapper)
{
    auto slice = vtkSmartPointer<vtkImageSlice>::New();
    slice->SetMapper(layerMapper);
    mImgSelMapper = selMapper;
    mImgSelSlice = vtkSmartPointer<vtkImageSlice>::New();
    mImgSelSlice->SetMapper(mImgSelMapper);
    // The selection slice stays hidden at first, as nothing is selected yet.
    mImgSelSlice->SetVisibility(0);

    mImgProp = vtkSmartPointer<vtkImageProperty>::New();
    // Nearest neighbour keeps the pixel values as they are. Linear interpolation would blend
    // neighbouring class codes 3 and 5 into 4, which may be another class.
    mImgProp->SetInterpolationTypeToNearest();
    mImgProp->SetLayerNumber(0);
    slice->SetProperty(mImgProp);
    mImgSelProperty = vtkSmartPointer<vtkImageProperty>::New();
    mImgSelProperty->SetInterpolationTypeToNearest();
    // The stack orders its slices by layer number, so the selection at 1 is drawn over the image
    // at 0.
    mImgSelProperty->SetLayerNumber(1);
    mImgSelSlice->SetProperty(mImgSelProperty);

    auto stack = vtkSmartPointer<vtkImageStack>::New();
    stack->AddImage(slice);
    stack->AddImage(mImgSelSlice);
    stack->SetActiveLayer(0);
    if (mRenderer != nullptr)
    {
        // The renderer holds the stack, not the single slices, and its reference keeps the stack
        // alive after this method returns. mActor below is the layer slice inside it.
        mRenderer->AddViewProp(stack);
    }
    mMapper = layerMapper;
    mActor = slice;
}

// Takes over an image in memory together with its attribute table; a null wrapper changes nothing.
void NMImageLayer::setImage(QSharedPointer<NMItkDataObjectWrapper> imgWrapper)
{
    if (imgWrapper.isNull())
    {
        return;
    }
    // Selections are cleared before the image and table behind them are exchanged.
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

    // Only a single-band buffer is displayed. With two or more bands the method stops here,
    // without a legend and without layerLoaded.
    if (mNumBands > 1)
    {
        std::cout << "don't display multi-band image buffers, for now ...!" << std::endl;
        mImage = nullptr;
        mOtbRAT = nullptr;
        mRenderer = nullptr;
        return;
    }

    // The table is opened just long enough to count its rows and is closed again even if reading
    // its structure fails. If it can't be opened, mNumRecords keeps its former value.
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

    // The geometry comes from the image itself, since no reader is involved, and needs the type,
    // dimension and band count set above.
    imageGeometry(mComponentType, mNumDimensions, mNumBands, mImage, mBBox, mOrigin, mSignedSpacing);
    std::copy(mBBox, mBBox + 6, mSelBBox);

    initiateLegend();
    emit layerLoaded();
}

void NMImageLayer::setNthInput(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> inputImg)
{
    setImage(inputImg);
}

// The layer ends the pipeline and passes nothing on, so the result is a null pointer; getImage()
// hands out the displayed image.
QSharedPointer<NMItkDataObjectWrapper> NMImageLayer::getOutput(unsigned int /*idx*/)
{
    return QSharedPointer<NMItkDataObjectWrapper>();
}

// Returns which window was visible, 0 for none, 1 for the plain table and 2 for the SQL table, so
// that the caller can open the same kind again. The geometry is written only if a window exists,
// hidden or not.
int NMImageLayer::discardTableViews(QRect& geometry)
{
    int visible = 0;
    if (mTableView != nullptr)
    {
        geometry = QRect(mTableView->pos(), mTableView->size());
        visible = mTableView->isVisible() ? 1 : 0;
        mTableView->clearSelection();
        mTableView->close();
        // The view goes first because it refers to both the selection model and the table model.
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
            // The model has to let go of its query and connection before the connection is removed
            // below.
            sqlModel->database().close();
            sqlModel->clear();
        }
        delete mTableModel;
        mTableModel = nullptr;
        {
            // The inner block ends the life of this handle before removeDatabase(), because Qt
            // expects no open use of a connection at that point. The false argument keeps the
            // lookup from opening the database just to close it.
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

// Works only as a slot: sender() is null in a direct call, which then does nothing. The new output
// is checked before anything is discarded, so a component without data leaves the layer as it was.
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
    // The windows must go before mOtbRAT is replaced, as they show the old table. They are made
    // again only if one was visible, with its former size and position.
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
        // The new image may have other bounds, so the near and far planes are set anew to keep it
        // from being cut off.
        mRenderer->ResetCameraClippingRange();
    }
    updateMapping();
}

vtkDataSet* NMImageLayer::getDataSet()
{
    return mPipeconn->getVtkImage();
}

// Gives nullptr as long as the connector has no input, so callers can ask before an image is
// loaded.
vtkImageData* NMImageLayer::getVTKImage()
{
    return mPipeconn->isConnected() ? mPipeconn->getVtkImage() : nullptr;
}

// A reader that has opened an image takes precedence over mImage. The pointer is borrowed: the
// caller must take its own reference to keep the image beyond the layer's use of it.
itk::DataObject* NMImageLayer::getITKImage()
{
    if (mReader != nullptr && mReader->getImageIOBase() != nullptr)
    {
        return mReader->getItkImage();
    }
    return mImage.GetPointer();
}

// Each call makes a new wrapper around the same image and table, with no pixel copy made here. It
// is null if there is no image, and three bands mark it as RGB.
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

// The caller provides room for six doubles.
void NMImageLayer::getBBox(double* bbox) const
{
    std::copy(mBBox, mBBox + 6, bbox);
}

// Null until buildDisplayObjects() has run.
const vtkImageProperty* NMImageLayer::getImageProperty() const
{
    return mImgProp;
}

// Picks a value at the edge of the type's range: the maximum for unsigned types, 255 for UCHAR,
// and the negated maximum for signed ones, so -32767 and not -32768 for SHORT.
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
        // A double can't hold each 64-bit integer: 18446744073709551615 is rounded to
        // 18446744073709551616, so the result is not exactly the type's maximum.
        return static_cast<double>(std::numeric_limits<unsigned long long>::max());
    case otb::ImageIOBase::LONG:
        return static_cast<double>(-std::numeric_limits<long long>::max());
    case otb::ImageIOBase::FLOAT:
        // lowest() is the most negative float; min() would be the smallest positive one. The
        // default below does the same for double and for types not listed.
        return std::numeric_limits<float>::lowest();
    default:
        return std::numeric_limits<double>::lowest();
    }
}

bool NMImageLayer::hasRealPixels()
{
    return mComponentType == otb::ImageIOBase::FLOAT || mComponentType == otb::ImageIOBase::DOUBLE;
}

// Bands are counted from 1. The map is kept even without an initialised reader, but only such a
// reader receives it; the display follows once the caller runs updateMapping(), as the item
// delegate does.
void NMImageLayer::setBandMap(std::vector<int> map)
{
    mBandMap = map;
    if (mReader != nullptr && mReader->isInitialised())
    {
        mReader->setBandMap(mBandMap);
    }
}
