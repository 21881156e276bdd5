// The commands of the layer list's context menus: symbology, display settings, legend files,
// colour ramp pictures, statistics, the attribute table, saving and removing a layer.

#include "ModelComponentList.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLayer.h"
#include "NMLogger.h"
#include "NMSqlTableModel.h"
#include "NMVectorLayer.h"
#include "vtkAbstractMapper.h"
#include "vtkActor.h"
#include "vtkCellData.h"
#include "nmFeatureColumns.h"
#include "vtkDataArray.h"
#include "vtkDataSet.h"
#include "vtkProperty.h"

namespace
{
// Legend value field of an image that is mapped by its pixel values themselves;
// stretchColourRampToVisMinMax compares against it to decide whether the attribute table has to be
// asked for a value range.
const QString kPixelValues = QStringLiteral("Pixel Values");

/*! Shows an information box through the program's dialog runner. */
void inform(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok);
    NMGlobalHelper::execDialog(&box);
}

void critical(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok);
    NMGlobalHelper::execDialog(&box);
}
} // namespace

// Sets the legend type first and then calls updateMapping, which works from the settings the layer
// holds at that moment. The other mapping commands keep the same order.
void ModelComponentList::mapSingleSymbol()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    layer->setLegendType(NMLayer::NM_LEGEND_SINGLESYMBOL);
    layer->updateMapping();
}

// Leaves the mapping as it is unless the layer has a table and that table offers a colour table.
// The null tests stand before hasColourTable, so it is asked just of an existing layer with a
// table.
void ModelComponentList::mapColourTable()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr || layer->getTable() == nullptr || !layer->hasColourTable())
    {
        return;
    }
    layer->setLegendType(NMLayer::NM_LEGEND_CLRTAB);
    layer->updateMapping();
}

void ModelComponentList::mapColourRamp()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    layer->setLegendType(NMLayer::NM_LEGEND_RAMP);
    auto* image = qobject_cast<NMImageLayer*>(layer);
    // A ramp shows one value per pixel, so an image with three bands is reduced to its scalar
    // band. With scalar band 2, the legend fields become "Band #2" and the band map {2, 2, 2}.
    // This has to happen before updateMapping. Other layers keep their value field and band map.
    if (image != nullptr && image->getNumBands() == 3)
    {
        const int band = image->getScalarBand();
        const QString name = QStringLiteral("Band #%1").arg(band);
        layer->setLegendValueField(name);
        layer->setLegendDescrField(name);
        layer->setBandMap({band, band, band});
    }
    layer->updateMapping();
}

// Counterpart to the three-band case of mapColourRamp: the legend fields get fixed names in place
// of a table column or a "Band #n" name. Layers that are not images are left untouched.
void ModelComponentList::mapRGBImage()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr || !layer->isImageLayer())
    {
        return;
    }
    layer->setLegendValueField(QStringLiteral("RGB"));
    layer->setLegendDescrField(QStringLiteral("Band Number"));
    layer->setLegendType(NMLayer::NM_LEGEND_RGB);
    layer->updateMapping();
}

// Works in two stages: it collects the columns that suit a legend of classes, then lets the user
// pick one. The layer's legend settings stay unchanged until a column has been accepted, so every
// early return leaves the former legend in place.
void ModelComponentList::mapUniqueValues()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    QStringList columns;
    if (layer->isImageLayer() && layer->getTable() != nullptr)
    {
        columns = layer->getNumericColumns(true) + layer->getStringColumns();
    }
    else if (polygonLayer(layer) != nullptr && layer->getDataSet() != nullptr)
    {
        vtkCellData* cd = layer->getDataSet()->GetCellData();
        for (int i = 0; i < cd->GetNumberOfArrays(); ++i)
        {
            // GetAbstractArray also returns arrays that are not numeric, such as string arrays,
            // for which GetArray would give null. An array may have no name, hence the null test
            // before the conversion.
            vtkAbstractArray* array = cd->GetAbstractArray(i);
            const QString name = QString::fromUtf8(array->GetName() != nullptr ? array->GetName() : "");
            const int type = array->GetDataType();
            // The hole and selection columns are internal bookkeeping of the polygon data rather
            // than attributes. Floating point arrays are left out because nearly every cell could
            // carry a value of its own, which makes one class per value pointless.
            if (name == QLatin1String(nmHoleColumn) || name == QLatin1String(nmSelColumn) || type == VTK_DOUBLE ||
                type == VTK_FLOAT)
            {
                continue;
            }
            columns << name;
        }
    }
    else
    {
        return;
    }
    bool ok = false;
    const QString column = NMGlobalHelper::getItem(this, tr("Map Unique Values"), tr("Choose an attribute to map"),
                                                   columns, 0, false, &ok);
    // The test for an empty name also catches a nameless array, which is listed above as an empty
    // string, and a choice made from an empty column list.
    if (!ok || column.isEmpty())
    {
        return;
    }
    layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
    layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
    layer->setLegendValueField(column);
}

// The argument is the state to set, not a request to flip it, so calling this twice with the same
// value gives the same result. The flag is kept by the layer; without a current layer nothing
// happens.
void ModelComponentList::toggleClrRampInversion(bool on)
{
    if (NMLayer* layer = getCurrentLayer())
    {
        layer->setIsInvertClrRamp(on);
        layer->updateMapping();
    }
}

void ModelComponentList::toggleClrRampScale(bool on)
{
    if (NMLayer* layer = getCurrentLayer())
    {
        layer->setIsLogClrRamp(on);
        layer->updateMapping();
    }
}

// Fits the colour ramp to what the map window shows. The layer reports the lowest and highest
// visible pixel value; when the legend shows a table column, that pair is translated into the
// column's own range before it becomes the ramp's limits. With fewer than two values the limits
// stay as they were, but the mapping is still updated.
void ModelComponentList::stretchColourRampToVisMinMax()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr || !layer->isImageLayer())
    {
        return;
    }
    std::vector<double> w = layer->getWindowStatistics();
    auto* sqlModel = qobject_cast<NMSqlTableModel*>(layer->getTable());
    // The detour through the table needs a column other than the pixel values and a table backed
    // by SQL. In the remaining cases the pixel range is used directly.
    if (w.size() >= 2 && layer->getLegendValueField() != kPixelValues && sqlModel != nullptr)
    {
        // the visible pixel values are keys of the attribute table: its value field's range over
        // those keys is the range to show
        QSqlDatabase db = sqlModel->database();
        QSqlDriver* drv = db.driver();
        // Column and table names cannot be bound as parameters, so the driver quotes them; the two
        // key limits are bound. Passing the three names in one arg call keeps a percent sign
        // inside one name from being taken for a place marker.
        const QString sql =
            QStringLiteral("select min(%1) as minimum, max(%1) as maximum from %2 where %3 between ? and ?")
                .arg(drv->escapeIdentifier(layer->getLegendValueField(), QSqlDriver::FieldName),
                     drv->escapeIdentifier(sqlModel->tableName(), QSqlDriver::TableName),
                     drv->escapeIdentifier(sqlModel->getNMPrimaryKey(), QSqlDriver::FieldName));
        db.transaction();
        {
            QSqlQuery query(db);
            if (query.prepare(sql))
            {
                query.addBindValue(w[0]);
                query.addBindValue(w[1]);
                // Without a matching row, min and max still return one row, but with nulls, so
                // next alone does not prove a result. On null or a failed query the pixel range
                // stays in force. Example: visible keys 3 to 40 whose column values run from 1.5
                // to 9.2 turn the pair (3, 40) into (1.5, 9.2).
                if (query.exec() && query.next() && !query.value(0).isNull() && !query.value(1).isNull())
                {
                    w[0] = query.value(0).toDouble();
                    w[1] = query.value(1).toDouble();
                }
            }
            // Some databases refuse to commit while a select is still active, so the query is
            // finished and cleared, and its block ends, before the commit below.
            query.finish();
            query.clear();
        }
        db.commit();
    }
    if (w.size() >= 2)
    {
        layer->setLower(w[0]);
        layer->setUpper(w[1]);
    }
    layer->updateMapping();
}

void ModelComponentList::editLayerOpacity()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    bool ok = false;
    // The layer keeps its opacity as a fraction and the dialog works in whole percent: 0.5 is
    // offered as 50, and an entry of 75 is stored as 0.75. The spin box moves in steps of 5
    // between 0 and 100.
    const int value = NMGlobalHelper::getInt(this, tr("Set Layer Opacity"), tr("Opacity [%]"),
                                             static_cast<int>(layer->getLayerOpacity() * 100), 0, 100, 5, &ok);
    if (ok)
    {
        layer->setLayerOpacity(value / 100.0);
        repaintMap();
    }
}

void ModelComponentList::editSelectionColour()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    const QColor clr = NMGlobalHelper::getColour(layer->getSelectionColor(), this,
                                                 QStringLiteral("Selection Colour for %1").arg(layer->objectName()),
                                                 QColorDialog::ShowAlphaChannel);
    // An invalid colour means that none was chosen, and the layer then keeps its own.
    if (clr.isValid())
    {
        layer->applySelectionColor(clr);
    }
    repaintMap();
}

// The outline commands act on mLastLayer, not on the layer of the current index that most other
// commands use. polygonLayer turns whatever is not a polygon layer into null, so one test covers
// both cases.
void ModelComponentList::editContourColour()
{
    NMVectorLayer* layer = polygonLayer(mLastLayer);
    if (layer == nullptr)
    {
        return;
    }
    const QColor clr = NMGlobalHelper::getColour(layer->getContourColour(), this,
                                                 QStringLiteral("Contour Colour for %1").arg(layer->objectName()));
    if (clr.isValid())
    {
        layer->setContourColour(clr);
    }
    repaintMap();
}

void ModelComponentList::editContourWidth()
{
    // The actor that draws the outlines can be missing even for a polygon layer, so layer and
    // actor are folded into one pointer and tested together.
    NMVectorLayer* layer = polygonLayer(mLastLayer);
    vtkActor* actor = layer != nullptr ? layer->getContourActor() : nullptr;
    if (actor == nullptr)
    {
        return;
    }
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("Set Contour Width"));
    dialog.setLabelText(QStringLiteral("Width in Pixel"));
    dialog.setInputMode(QInputDialog::DoubleInput);
    // Set before the value, because the input field confines its value to the range: a current
    // width of 10 would be offered as 8.0.
    dialog.setDoubleRange(1.0, 8.0);
    dialog.setDoubleDecimals(1);
    dialog.setDoubleValue(actor->GetProperty()->GetLineWidth());
    if (NMGlobalHelper::execDialog(&dialog) == QDialog::Accepted)
    {
        // Writes straight to the property of the outline actor, the same place the dialog's
        // initial value was read from, so the next call starts with the width chosen here.
        actor->GetProperty()->SetLineWidth(static_cast<float>(dialog.doubleValue()));
        repaintMap();
    }
}

void ModelComponentList::editContourStyle()
{
    NMVectorLayer* layer = polygonLayer(mLastLayer);
    vtkActor* actor = layer != nullptr ? layer->getContourActor() : nullptr;
    if (actor == nullptr)
    {
        return;
    }
    const QStringList styles = {QStringLiteral("Solid"), QStringLiteral("Dashed"), QStringLiteral("Dotted")};
    // The style is not stored by name but read back from the 16-bit stipple pattern of the actor,
    // in which each set bit draws and each cleared bit leaves a gap. 0xFFFF has no gaps and is
    // solid, 0xF0F0 alternates four on and four off and is dashed; whatever else is found counts
    // as dotted.
    const int pattern = actor->GetProperty()->GetLineStipplePattern();
    const int current = pattern == 0xFFFF ? 0 : pattern == 0xF0F0 ? 1 : 2;
    bool ok = false;
    const QString style =
        NMGlobalHelper::getItem(this, tr("Select Contour Style"), QString(), styles, current, false, &ok);
    if (!ok)
    {
        return;
    }
    // Must use the same patterns as the lookup above. Choosing "Dotted" sets 0x0F00, which matches
    // neither 0xFFFF nor 0xF0F0 and is therefore preselected as index 2 next time.
    actor->GetProperty()->SetLineStipplePattern(style == styles.at(0)   ? 0xFFFF
                                                : style == styles.at(1) ? 0xF0F0
                                                                        : 0x0F00);
    repaintMap();
}

// Follows the check mark of the menu entry: checked hides the filled features, unchecked shows
// them again. Unlike the commands for colour, width and style, it accepts vector layers of other
// kinds too.
void ModelComponentList::mapVectorContoursOnly()
{
    auto* layer = qobject_cast<NMVectorLayer*>(mLastLayer);
    if (layer == nullptr)
    {
        return;
    }
    layer->setFeaturesVisible(!mActVecContourOnly->isChecked());
    if (vtkAbstractMapper* mapper = layer->getMapper())
    {
        // Brings the mapper up to date with the changed visibility before the map is repainted.
        mapper->Update();
    }
    repaintMap();
}

void ModelComponentList::loadLegend()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    const QString fileName = NMGlobalHelper::getOpenFileName(this, tr("Select Legend Colour Table"),
                                                             QStringLiteral("~"), tr("Delimited Text File (*.csv)"));
    // An empty name or a file that cannot be read ends the command quietly, and the present legend
    // remains.
    if (!fileName.isEmpty() && QFileInfo(fileName).isReadable())
    {
        layer->loadLegend(fileName);
    }
}

void ModelComponentList::saveLegend()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(this, tr("Save Legend File"), QStringLiteral("~"),
                                                             tr("Delimited Text File (*.csv)"));
    if (fileName.isEmpty())
    {
        critical(tr("Save Legend File"), tr("Invalid File Name!"));
        return;
    }
    layer->saveLegend(fileName);
}

// Asks for the file first and the picture size second, and renders the ramp before the file is
// opened, so a rejected size leaves an existing file untouched. It takes the selected layer, which
// need not be the one of the current index.
void ModelComponentList::exportColourRamp()
{
    NMLayer* layer = getSelectedLayer();
    if (layer == nullptr)
    {
        return;
    }
    const QString fileName =
        NMGlobalHelper::getSaveFileName(this, tr("Export Colour Ramp"), QString::fromLocal8Bit(qgetenv("HOME")),
                                        tr("Portable Network Graphic (*.png);;JPEG Image (*.jpg *.jpeg)"));
    if (fileName.isEmpty())
    {
        return;
    }
    bool ok = false;
    const QString sizeText = NMGlobalHelper::getText(this, tr("Export Colour Ramp"), tr("Colour ramp image size: "),
                                                     QStringLiteral("100, 600"), &ok);
    if (!ok)
    {
        critical(tr("Export Colour Ramp"), tr("Invalid image size specified!"));
        return;
    }
    // "100, 600" splits into "100" and " 600"; trimming removes the blank, giving a width of 100
    // and a height of 600. Text without a comma keeps the defaults below, and parts after the
    // second are ignored.
    const QStringList parts = sizeText.split(QStringLiteral(","));
    int width = 100;
    int height = 600;
    if (parts.size() >= 2)
    {
        bool okWidth = false;
        bool okHeight = false;
        width = parts.at(0).trimmed().toInt(&okWidth);
        height = parts.at(1).trimmed().toInt(&okHeight);
        if (!okWidth || !okHeight)
        {
            critical(tr("Export Colour Ramp"), tr("Invalid image size specified!"));
            return;
        }
    }
    const QPixmap pix = layer->getColourRampPix(width, height, true, NMLayer::NM_RAMP_CURRENT);
    // The picture format comes from the file suffix: "ramp.jpg" gives "JPG". The bytes are held in
    // a named variable because save receives a bare pointer into them.
    const QByteArray format = QFileInfo(fileName).suffix().toUpper().toLatin1();
    QFile file(fileName);
    if (file.open(QIODevice::WriteOnly))
    {
        pix.save(&file, format.isEmpty() ? nullptr : format.constData());
        file.close();
    }
}

QString ModelComponentList::formatStats(const std::vector<double>& values)
{
    if (values.size() != 7)
    {
        return QStringLiteral("Failed Calculating Statistics!");
    }
    // Each arg call fills the lowest numbered marker still left, so labels and values must be
    // chained in exactly this order. The sum (index 6) is printed before the sample size (index
    // 5): {1, 9, 5, 5, 2, 10, 50} ends with "Sum: 50.0000" and then "Sample Size: 10".
    return QStringLiteral("%1%2\n%3%4\n%5%6\n%7%8\n%9%10\n%11%12\n%13")
        .arg(QStringLiteral("Minimum: "))
        .arg(values[0], 0, 'f', 4)
        .arg(QStringLiteral("Maximum: "))
        .arg(values[1], 0, 'f', 4)
        .arg(QStringLiteral("Mean: "))
        .arg(values[2], 0, 'f', 4)
        .arg(QStringLiteral("Median: "))
        .arg(values[3], 0, 'f', 4)
        .arg(QStringLiteral("Std.Dev.: "))
        .arg(values[4], 0, 'f', 4)
        .arg(QStringLiteral("Sum: "))
        .arg(values[6], 0, 'f', 4)
        .arg(QStringLiteral("Sample Size: %1").arg(values[5], 0, 'g', -1));
}

void ModelComponentList::wholeImgStats()
{
    // A one-time request to showValueStats, which clears it on each path that sees it set, so the
    // next plain call shows the statistics of the value field again.
    mbWholeImgStats = true;
    showValueStats();
}

// Serves two commands. With mbWholeImgStats set, it computes the statistics over all pixels of an
// image, either here or in a worker thread; otherwise it shows those of the legend's value field
// at once.
void ModelComponentList::showValueStats()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        mbWholeImgStats = false;
        return;
    }
    if (mbWholeImgStats)
    {
        mbWholeImgStats = false;
        auto* image = qobject_cast<NMImageLayer*>(layer);
        if (image == nullptr)
        {
            return;
        }
        if (image->getFileName().isEmpty())
        {
            // an image held in memory is read through the map's pipeline, which belongs to this
            // thread: a worker would have to wait for it, and quitting meanwhile waited forever
            showWholeImgStats(layer->objectName(), image->getWholeImageStatistics());
            return;
        }
        auto* watcher = new QFutureWatcher<std::vector<double> >(this);
        // The name is noted now because the watcher delivers nothing but the numbers. Keeping one
        // entry per watcher lets several calculations run side by side, each result finding its
        // own title.
        mStatsWatcherMap.insert(watcher, layer->objectName());
        // Connected before setFuture, since a calculation that ends quickly could otherwise finish
        // before anyone listens. The string form of connect picks the overload without parameters.
        connect(watcher, SIGNAL(finished()), this, SLOT(showWholeImgStats()));
        watcher->setFuture(QtConcurrent::run(image, &NMImageLayer::getWholeImageStatistics));
        return;
    }
    const std::vector<double> values = layer->getValueFieldStatistics();
    if (values.empty())
    {
        logMessage(NMLogger::NM_LOG_ERROR, QStringLiteral(": failed retrieving value field statistics!"));
        return;
    }
    // Both names go into one arg call, so a marker such as "%2" within a layer name is not
    // replaced by the field name.
    inform(tr("%1::%2").arg(layer->objectName(), layer->getLegendValueField()), formatStats(values));
}

void ModelComponentList::showWholeImgStats()
{
    // QFutureWatcher is a template without meta-object information of its own, so qobject_cast
    // cannot name this type. The static cast relies on this slot being connected to such watchers
    // alone; called directly, it finds no sender and returns.
    auto* watcher = static_cast<QFutureWatcher<std::vector<double> >*>(sender());
    if (watcher == nullptr)
    {
        return;
    }
    if (!mStatsWatcherMap.contains(watcher))
    {
        logMessage(NMLogger::NM_LOG_DEBUG, QStringLiteral(": Got an unobserved future watcher for img stats!"));
        watcher->deleteLater();
        return;
    }
    // take also removes the entry, so the map lists just the calculations whose result has not
    // been handled yet. The result is copied out before the watcher is given up for deletion.
    const QString name = mStatsWatcherMap.take(watcher);
    const std::vector<double> values = watcher->result();
    // a shown result is not looked at again
    watcher->deleteLater();
    showWholeImgStats(name, values);
}

void ModelComponentList::showWholeImgStats(const QString& layerName, const std::vector<double>& values)
{
    inform(tr("%1 - %2").arg(layerName, QStringLiteral("Whole Image Pixel Statistics")), formatStats(values));
}

void ModelComponentList::showImageInfo()
{
    auto* layer = qobject_cast<NMImageLayer*>(getSelectedLayer());
    if (layer == nullptr)
    {
        return;
    }
    // The box, spacing and origin are read for at most three axes; further dimensions are not
    // reported.
    const unsigned int dims = std::min(layer->getNumDimensions(), 3u);
    double bbox[6];
    layer->getBBox(bbox);
    const double* spacing = layer->getSignedSpacing();
    const double* origin = layer->getOrigin();
    const bool is3D = dims == 3;

    std::stringstream info;
    info << "Size: ";
    for (unsigned int d = 0; d < dims; ++d)
    {
        // The box holds a minimum and maximum per axis, so axis d uses the entries 2d and 2d + 1.
        // The spacing is signed and may be negative: an extent from 0 to 300 with a spacing of -30
        // gives 10 pixels.
        info << (d > 0 ? " x " : "") << (bbox[2 * d + 1] - bbox[2 * d]) / std::abs(spacing[d]);
    }
    info << "\nPixel Size: ";
    for (unsigned int d = 0; d < dims; ++d)
    {
        info << (d > 0 ? " x " : "") << std::abs(spacing[d]);
    }
    info << "\nPixel Component Type: "
         << NMItkDataObjectWrapper::getComponentTypeString(
                NMItkDataObjectWrapper::mapItkToNMComponentType(layer->getITKComponentType()))
                .toStdString()
         << "\n";

    // Applies to the floating point values from here on. Size and pixel size are written earlier
    // in the default notation, so a small pixel size such as 0.00025 is not rounded to 0.00.
    info << std::fixed << std::setprecision(2);
    info << "Origin: " << origin[0] << ", " << origin[1];
    if (is3D)
    {
        info << ", " << origin[2];
    }
    // North is up, so the top left corner combines the x minimum with the y maximum, and the
    // bottom right corner the x maximum with the y minimum.
    info << "\nTop Left Corner: " << bbox[0] << ", " << bbox[3];
    if (is3D)
    {
        info << ", " << bbox[4];
    }
    info << "\nBottom Right Corner: " << bbox[1] << ", " << bbox[2];
    if (is3D)
    {
        info << ", " << bbox[4];
    }
    info << "\nTotal Number of Bands: " << layer->getTotalNumBands() << "\nBands Displayed: ";
    const std::vector<int> bands = layer->getBandMap();
    for (size_t b = 0; b < bands.size(); ++b)
    {
        info << (b > 0 ? ", " : "") << bands[b];
    }
    if (bands.empty())
    {
        info << "1";
    }
    info << "\nCurrent Overview: ";
    // Overviews are counted from 0 internally and from 1 in the text: index 0 is shown as 1, and a
    // negative index means that none is in use.
    if (layer->getOverviewIndex() < 0)
    {
        info << "n/a";
    }
    else
    {
        info << layer->getOverviewIndex() + 1;
    }
    info << "\nAvailable Overviews: ";
    const std::vector<std::vector<int>> overviews = layer->getOverviewSizes();
    for (size_t o = 0; o < overviews.size(); ++o)
    {
        info << (o > 0 ? " " : "");
        for (size_t d = 0; d < overviews[o].size(); ++d)
        {
            info << (d > 0 ? "x" : "") << overviews[o][d];
        }
    }
    if (overviews.empty())
    {
        info << "n/a";
    }
    info << "\nFile Name: " << layer->getFileName().toStdString() << "\n";
    inform(layer->objectName(), QString::fromStdString(info.str()));
}

void ModelComponentList::showImageHistogram()
{
    // The cast yields null both for no selected layer and for a layer that is not an image, so
    // this one test covers both.
    if (auto* image = qobject_cast<NMImageLayer*>(getSelectedLayer()))
    {
        image->showHistogram();
    }
}

void ModelComponentList::openAttributeTable()
{
    if (NMLayer* layer = getCurrentLayer())
    {
        layer->showAttributeTable();
    }
}

void ModelComponentList::saveLayerChanges()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    // Clears the current index before writing. The layer has to be fetched beforehand, because
    // getCurrentLayer finds it through that very index.
    setCurrentIndex(QModelIndex());
    layer->writeDataSet();
}

// Asks about unsaved changes before the layer is deleted. Yes writes them and goes on if that
// worked; another answer removes the layer together with its changes.
void ModelComponentList::removeCurrentLayer()
{
    NMLayer* layer = getCurrentLayer();
    if (layer == nullptr)
    {
        return;
    }
    setCurrentIndex(QModelIndex());
    if (layer->hasChanged())
    {
        QMessageBox box(QMessageBox::Question, QString(), tr("Remove Layer '%1'").arg(layer->objectName()),
                        QMessageBox::Yes | QMessageBox::No);
        box.setInformativeText(tr("Do you want to save your changes before?"));
        box.setDefaultButton(QMessageBox::Yes);
        if (NMGlobalHelper::execDialog(&box) == QMessageBox::Yes)
        {
            layer->writeDataSet();
            // The changed state serves as the success check: if it is still on after writing, the
            // data did not get saved.
            if (layer->hasChanged())
            {
                // removing it now would lose the changes that could not be written
                logMessage(NMLogger::NM_LOG_ERROR,
                           QStringLiteral(": Saving '%1' failed; the layer is kept!").arg(layer->objectName()));
                return;
            }
        }
    }
    // Deletes the layer, so the pointer must not be used after this call.
    removeLayer(layer);
}
