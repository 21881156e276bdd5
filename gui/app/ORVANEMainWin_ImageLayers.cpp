// Image layers: loading image files as map layers and saving a layer, or what the map shows of
// it, to a new image file through a small model of its own.
#include <cmath>
#include <memory>
#include <string>

#include <QFileInfo>

#include "cpl_conv.h"

#include "ModelComponentList.h"
#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMImageReader.h"
#include "NMItkDataObjectWrapper.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMStreamingImageFileWriterWrapper.h"
#include "NMStreamingROIImageFilterWrapper.h"
#include "ORVANEMainWin.h"
#include "otbNetCDFIO.h"
#include "otbGDALRATImageIO.h"
#include "otbSQLiteTable.h"

namespace
{
/*! The file behind a layer's name: the container of a NetCDF name ("f.nc:/g/var"), as the
 *  readers tell it, else the name itself. */
QString imageFilePath(const QString& fileName)
{
    const std::string container = otb::NetCDFIO::GetContainerName(fileName.toStdString());
    // An empty container name marks a plain path: "f.nc:/g/var" gives "f.nc", while "a.tif" comes
    // back as it is.
    return container.empty() ? fileName : QString::fromStdString(container);
}

bool isReadableFile(const QString& path)
{
    const QFileInfo fi(path);
    // A missing file, a folder and an empty path all give false. Loading then stops with an error,
    // while saving falls back on the image in memory.
    return fi.exists() && fi.isFile() && fi.isReadable();
}

/*! A component running \a proc, added to \a ctrl; its input is the component named \a input. */
QString addProcessComponent(NMModelController& ctrl, const QString& name, NMProcess* proc, const QString& input)
{
    // Callers wire the next component with the name returned here, not with the one they asked
    // for, so the links follow what the controller answers.
    auto* comp = new NMSequentialIterComponent();
    comp->setObjectName(name);
    comp->setProcess(proc);
    // An empty name leaves the inputs unset, as for the reader, which works from file names.
    if (!input.isEmpty())
    {
        comp->setInputs({QStringList{input}});
    }
    return ctrl.addComponent(comp);
}

QStringList numbers(const std::vector<long long>& values)
{
    QStringList list;
    for (long long v : values)
    {
        list << QString::number(v);
    }
    return list;
}
} // namespace

void ORVANEMainWin::loadImageLayer()
{
    const QString fileName = NMGlobalHelper::getOpenFileName(this, QStringLiteral("Open Image"), QStringLiteral("~"),
                                                             QStringLiteral("All Image Files (*.*)"));
    if (!fileName.isEmpty())
    {
        loadImageLayer(fileName);
    }
}

void ORVANEMainWin::loadImageLayer(const QString& fileName)
{
    // The check needs the container, since "f.nc:/g/var" is no file on disk; the layer still gets
    // the full name, which says which variable is meant.
    const QString path = imageFilePath(fileName);
    if (!isReadableFile(path))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Load Image: Failed to load image file '%1'!").arg(path));
        return;
    }
    // Signals and object name are set before setFileName(), so that a layerLoaded() sent from
    // there finds its slot connected and the layer named. baseName() cuts at the first dot:
    // "dem.v2.tif" becomes "dem".
    auto* layer = new NMImageLayer(getRenderWindow(), nullptr, this);
    connectImageLayerProcSignals(layer);
    layer->setObjectName(QFileInfo(path).baseName());
    layer->setFileName(fileName);
}

void ORVANEMainWin::connectImageLayerProcSignals(NMLayer* layer)
{
    if (layer == nullptr)
    {
        return;
    }
    connect(layer, SIGNAL(layerProcessingStart()), this, SLOT(showBusyStart()));
    connect(layer, SIGNAL(layerProcessingEnd()), this, SLOT(showBusyEnd()));
    // The signature in SLOT() picks the overload without arguments, which takes the layer from
    // sender().
    connect(layer, SIGNAL(layerLoaded()), this, SLOT(addLayerToCompList()));
}

void ORVANEMainWin::addLayerToCompList()
{
    // Outside a signal call sender() is null and nothing happens; code that holds a layer calls
    // the overload that takes it.
    auto* layer = qobject_cast<NMLayer*>(sender());
    if (layer == nullptr)
    {
        return;
    }
    layer->setVisible(true);

    auto* imgLayer = qobject_cast<NMImageLayer*>(layer);
    if (imgLayer != nullptr && !layer->getFileName().isEmpty() &&
        qobject_cast<NMSqlTableModel*>(layer->getTable()) != nullptr)
    {
        auto sqlTab = itk::SmartPointer<otb::SQLiteTable>(
            dynamic_cast<otb::SQLiteTable*>(imgLayer->getRasterAttributeTable(1).GetPointer()));
        NMSqlTableView* view = layer->getSqlTableView();
        if (view != nullptr)
        {
            // The title is the key in mTableList, so a second table with the same title would
            // replace the first. With "dem" taken, n = 2 gives "dem (2)"; if that is taken too, n
            // = 3 gives "dem (3)".
            const QString title = view->windowTitle();
            QString unique = title;
            const QList<QString> taken = mTableDbNames.values();
            for (int n = 2; taken.contains(unique); ++n)
            {
                unique = QStringLiteral("%1 (%2)").arg(title).arg(n);
            }
            view->setWindowTitle(unique);
            auto* model = qobject_cast<NMSqlTableModel*>(layer->getTable());
            const QString dbName = model->getDatabaseName();
            mTableDbNames.insert(dbName, unique);
            // the layer owns its table window: the table object only refers to it and goes with it
            mTableList.insert(unique, TableObject(sqlTab, QSharedPointer<NMSqlTableView>(view, [](NMSqlTableView*) {})));
            // The lambda holds copies of both names, as the view can't be asked for them once it
            // is being destroyed. Removing the pair, not the whole key, keeps other tables of the
            // same database listed.
            connect(view, &QObject::destroyed, this, [this, unique, dbName]() {
                mTableList.remove(unique);
                mTableDbNames.remove(dbName, unique);
            });
        }
    }
    addLayerToCompList(layer);
}

void ORVANEMainWin::addLayerToCompList(NMLayer* layer)
{
    if (layer != nullptr && mLayerList != nullptr)
    {
        mLayerList->addLayer(layer);
    }
}

void ORVANEMainWin::saveImageFile()
{
    const QObject* act = sender();
    // Just the action with this name limits the save to the visible extent; another sender, or
    // none, saves the whole image.
    saveAsImageFile(act != nullptr && act->objectName() == QLatin1String("actionSave_Visible_Extent_Overview_As"));
}

void ORVANEMainWin::saveAsImageFile(bool onlyVisImg)
{
    auto* layer = mLayerList != nullptr ? qobject_cast<NMImageLayer*>(mLayerList->getSelectedLayer()) : nullptr;
    if (layer == nullptr)
    {
        return;
    }
    // ERDAS Imagine keeps the attribute table inside the file; GDAL here has no KEA driver
    const QString fileName = NMGlobalHelper::getSaveFileName(
        this, QStringLiteral("Save As Image File"), QStringLiteral("~/%1.img").arg(layer->objectName()), QString());
    if (fileName.isEmpty())
    {
        return;
    }

    // The model is a chain built from its source on: reader or data buffer, then the region filter
    // if just the visible part is wanted, then the writer. "source" holds the name of the last
    // step so far. The controller lives until this method returns.
    auto ctrl = std::make_unique<NMModelController>();
    ctrl->setLogger(mLogger);
    const int ovidx = layer->getOverviewIndex();
    // Starts and sizes alternate, as the formulas below read them: x start, x size, y start, y
    // size, z start, z size. They count pixels of the overview ovidx, not of the full image.
    const int* region = layer->getVisibleRegion();
    const unsigned int numDims = layer->getNumDimensions();
    double ovSpacing[3] = {0, 0, 0};
    layer->getSignedOverviewSpacing(ovidx, ovSpacing);
    QSharedPointer<NMItkDataObjectWrapper> image = layer->getImage();
    if (image.isNull())
    {
        return;
    }

    // The buffer has two uses: it supplies the pixels when the layer has no readable file, and the
    // writer takes the table from it in either case.
    auto* buffer = new NMDataComponent();
    buffer->setObjectName(QStringLiteral("DataBuffer"));
    const QString bufferName = ctrl->addComponent(buffer);
    buffer->setNthInput(0, image, QString());

    QString source = bufferName;
    NMImageReader* reader = nullptr;
    const QString readFile = imageFilePath(layer->getFileName());
    if (isReadableFile(readFile))
    {
        reader = new NMImageReader();
        reader->setImgTypeSpec(image);
        reader->setFileNames({readFile});
        source = addProcessComponent(*ctrl, QStringLiteral("ImageReader"), reader, QString());
    }

    if (onlyVisImg)
    {
        double full[3] = {0, 0, 0};
        if (reader != nullptr)
        {
            // The reader is set up here, ahead of the model run, because the full-resolution
            // spacing is needed to work out the region.
            reader->setFileName(readFile);
            reader->instantiateObject();
            if (!reader->isInitialised())
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("The ImageReader could not be initialised!"));
                return;
            }
            reader->getSignedSpacing(full);
        }
        else
        {
            std::array<double, 3> sp{0, 0, 0};
            image->getSignedImageSpacing(sp);
            for (unsigned int d = 0; d < numDims && d < 3; ++d)
            {
                full[d] = sp[d];
            }
        }
        // Overview pixels become full-resolution pixels by the ratio of the spacings. With x start
        // 10, overview spacing 100 and full spacing 25, the index is 10 * 100 / 25 = 40. The y
        // spacing carries a sign: start 10 with -100 and -25 gives -10 * -100 / 25 = 40, so the
        // leading minus keeps the index positive.
        std::vector<long long> index = {
            static_cast<long long>(std::floor(region[0] * ovSpacing[0] / std::abs(full[0]))),
            static_cast<long long>(std::floor(-region[2] * ovSpacing[1] / std::abs(full[1])))};
        std::vector<long long> size = {static_cast<long long>(region[1] * ovSpacing[0] / full[0] + 0.5),
                                       static_cast<long long>(region[3] * ovSpacing[1] / full[1] + 0.5)};
        // The z start has no leading minus, unlike y. In the sizes the two signs cancel, and
        // adding 0.5 before the cast rounds to the nearest pixel: 79.6 becomes 80.
        if (numDims == 3)
        {
            index.push_back(static_cast<long long>(std::floor(region[4] * ovSpacing[2] / std::abs(full[2]))));
            size.push_back(static_cast<long long>(region[5] * ovSpacing[2] / full[2] + 0.5));
        }
        auto* roi = new NMStreamingROIImageFilterWrapper();
        roi->setImgTypeSpec(image);
        roi->setROIIndex({numbers(index)});
        roi->setROISize({numbers(size)});
        source = addProcessComponent(*ctrl, QStringLiteral("ExtractImageRegion"), roi, source);
    }

    auto* writer = new NMStreamingImageFileWriterWrapper();
    writer->setImgTypeSpec(image);
    writer->setFileNames({fileName});
    writer->setWriteTable(true);
    // Pixels come from "source" but the table comes from the buffer, so the layer's own table is
    // written even when the image is read anew from its file.
    writer->setInputTables({bufferName});
    writer->setPyramidResamplingType(QStringLiteral("NEAREST"));
    writer->setRGBMode(image->getIsRGBImage());
    const QString writerName = addProcessComponent(*ctrl, QStringLiteral("ImageWriter"), writer, source);
    // the program keeps no auxiliary files, but a format without a place for the layer's table
    // (GeoTIFF) takes it in one beside the image; one that keeps it inside (ERDAS Imagine) gets
    // none. The writer's threads see the setting too
    const bool auxiliary = otb::GDALRATImageIO::KeepsTablesOutside(fileName.toStdString());
    // The old value is copied into a string before the option changes, because GDAL's pointer need
    // not outlive the next set.
    const std::string pam = CPLGetConfigOption("GDAL_PAM_ENABLED", "");
    if (auxiliary)
    {
        CPLSetConfigOption("GDAL_PAM_ENABLED", "YES");
    }
    ctrl->executeModel(writerName);
    if (auxiliary)
    {
        // This must follow the model run, as the writer needs the option while it works. An empty
        // old value is put back as null, which unsets the option.
        CPLSetConfigOption("GDAL_PAM_ENABLED", pam.empty() ? nullptr : pam.c_str());
    }
}
