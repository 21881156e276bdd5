// Vector data import and export: OGR polygon layers, VTK poly data and point files come onto the
// map as vector layers; image pixels become square polygons; polygon layers go back out through
// VTK's legacy format or any OGR vector driver.
#include "ORVANEMainWin.h"

#include <iostream>

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "gdal_priv.h"

#include "vtkCellArray.h"
#include "vtkImageData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataReader.h"
#include "vtkXMLPolyDataReader.h"

#include "ModelComponentList.h"
#include "NMGlobalHelper.h"
#include "NMOgrVtkConversion.h"
#include "NMVectorLayer.h"

namespace
{
// Writes to stderr rather than to the program's log. The caller passes its own function name and
// line, because __LINE__ used in here would give the line of this helper.
void warn(const char* func, int line, const char* text)
{
    std::cerr << "WARNING - ORVANEMainWin::" << func << ", l. " << line << ": " << text << "\n" << std::endl;
}
} // namespace

// Common last step of the imports here: they hand over what they got, null included, and leave the
// check to this method. An empty file name leaves the layer's own file name unset.
void ORVANEMainWin::addVectorLayer(vtkPolyData* pd, const QString& name, const QString& fileName, bool singleSymbol)
{
    // A failed read and a readable source without any cells are treated alike: no layer is made
    // and one error is logged. It names the file, or the layer name where the caller gave no file.
    if (pd == nullptr || pd->GetNumberOfCells() == 0)
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("ORVANEMainWin: no features to show from '%1'!").arg(fileName.isEmpty() ? name : fileName));
        return;
    }
    auto* layer = new NMVectorLayer(getRenderWindow());
    layer->setObjectName(name);
    if (!fileName.isEmpty())
    {
        layer->setFileName(fileName);
    }
    if (singleSymbol)
    {
        layer->setLegendType(NMLayer::NM_LEGEND_SINGLESYMBOL);
    }
    layer->setDataSet(pd);
    layer->setVisible(true);
    mLayerList->addLayer(layer);
}

void ORVANEMainWin::loadVectorLayer()
{
    const QString fileName = NMGlobalHelper::getOpenFileName(this, QStringLiteral("Import OGR Vector File"),
                                                             QStringLiteral("~"),
                                                             QStringLiteral("OGR supported files (*.*)"));
    if (fileName.isEmpty())
    {
        return;
    }
    GDALDatasetUniquePtr ds = nmogrvtk::openVector(fileName);
    if (ds == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: failed to open '%1'!").arg(fileName));
        return;
    }
    // The OGR layers belong to the dataset, so it must stay open until the conversion has finished
    // with them.
    vtkSmartPointer<vtkPolyData> pd = OgrToVtkPolyData(ds.get());
    ds.reset();
    // No file name is passed on, so the layer only gets the base name, which ends at the first
    // dot: "/data/roads.v2.shp" becomes "roads". An error message then shows that name too.
    addVectorLayer(pd, QFileInfo(fileName).baseName(), QString());
}

// Converts the first layer of the dataset and ignores further ones. A null dataset, or one without
// layers, gives null, which addVectorLayer() reports.
vtkSmartPointer<vtkPolyData> ORVANEMainWin::OgrToVtkPolyData(GDALDataset* ds)
{
    OGRLayer* layer = ds == nullptr || ds->GetLayerCount() < 1 ? nullptr : ds->GetLayer(0);
    if (layer == nullptr)
    {
        return nullptr;
    }
    const OGRwkbGeometryType type = layer->GetLayerDefn()->GetGeomType();
    // Flattening drops the Z and M variants, so a wkbPolygon25D layer is handled as wkbPolygon. A
    // layer declared as wkbUnknown, as OGR does for mixed geometry, ends in the default branch.
    switch (wkbFlatten(type))
    {
    case wkbPoint:
    case wkbMultiPoint:
        return wkbPointToPolyData(*layer);
    case wkbLineString:
    case wkbMultiLineString:
        return wkbLineStringToPolyData(*layer);
    case wkbPolygon:
    case wkbMultiPolygon:
        return wkbPolygonToPolyData(*layer);
    default:
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("ORVANEMainWin: Geometry type '%1' is currently not supported!").arg(int(type)));
        return nullptr;
    }
}

vtkSmartPointer<vtkPolyData> ORVANEMainWin::wkbPointToPolyData(OGRLayer& /*layer*/)
{
    return nullptr;
}

vtkSmartPointer<vtkPolyData> ORVANEMainWin::wkbLineStringToPolyData(OGRLayer& /*layer*/)
{
    return nullptr;
}

vtkSmartPointer<vtkPolyData> ORVANEMainWin::wkbPolygonToPolyData(OGRLayer& layer)
{
    // __LINE__ is taken inside the lambda, so each warning of the conversion reports this one
    // line.
    return nmogrvtk::polygonsToPolyData(layer, [](const char* text) { warn("wkbPolygonToPolyData", __LINE__, text); });
}

void ORVANEMainWin::loadVTKPolyData()
{
    const QString fileName = NMGlobalHelper::getOpenFileName(this, QStringLiteral("Open XML/Binary VTK PolyData File"),
                                                             QStringLiteral("~"),
                                                             QStringLiteral("PolyData (*.vtp *.vtk)"));
    if (fileName.isEmpty())
    {
        return;
    }
    // Kept in a named variable so that the pointer from constData() stays valid while a reader
    // uses it.
    const QByteArray name = fileName.toLocal8Bit();
    vtkSmartPointer<vtkPolyData> pd;
    if (fileName.endsWith(QStringLiteral(".vtp"), Qt::CaseInsensitive))
    {
        auto reader = vtkSmartPointer<vtkXMLPolyDataReader>::New();
        reader->SetFileName(name.constData());
        reader->Update();
        // The output belongs to the reader, which is released at the end of this block; the smart
        // pointer takes a reference that keeps the data alive.
        pd = reader->GetOutput();
    }
    else if (fileName.endsWith(QStringLiteral(".vtk"), Qt::CaseInsensitive))
    {
        auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
        reader->SetFileName(name.constData());
        reader->Update();
        pd = reader->GetOutput();
    }
    // Another file ending leaves pd null, and a reader that found nothing leaves it without cells;
    // both are reported in addVectorLayer(). Unlike the OGR import, the layer keeps its file name.
    addVectorLayer(pd, QFileInfo(fileName).baseName(), fileName);
}

void ORVANEMainWin::import3DPointSet()
{
    const QString fileName = NMGlobalHelper::getOpenFileName(this, QStringLiteral("Open PointDataSet (x,y,z)"),
                                                             QStringLiteral("~"),
                                                             QStringLiteral("All Text Files (*.*)"));
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return;
    }
    QTextStream in(&file);
    const QString first = in.readLine();
    QString sep;
    for (const QString& candidate : {QStringLiteral(" "), QStringLiteral(","), QStringLiteral(";"), QStringLiteral("\t")})
    {
        // The first separator that cuts the first line into exactly three fields wins, in the
        // order of the list. Empty fields count: "x,y,z" and "1,,3" both select the comma.
        if (first.split(candidate, Qt::KeepEmptyParts).size() == 3)
        {
            sep = candidate;
            break;
        }
    }
    if (sep.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_DEBUG,
               QStringLiteral("Can't read content from: '%1'! Check file format!").arg(fileName));
        return;
    }

    auto points = vtkSmartPointer<vtkPoints>::New();
    // vtkPoints stores float by default, which is too coarse for map coordinates: 5412345.67 would
    // become 5412345.5.
    points->SetDataTypeToDouble();
    auto verts = vtkSmartPointer<vtkCellArray>::New();
    // The first line was read only to find the separator. Going back lets it count as data; a
    // heading such as "x,y,z" then drops out below because its fields are not numbers.
    in.seek(0);
    while (!in.atEnd())
    {
        const QStringList parts = in.readLine().split(sep, Qt::KeepEmptyParts);
        // Blank and short lines are passed over. Longer ones are accepted, with the fields after
        // the third ignored.
        if (parts.size() < 3)
        {
            continue;
        }
        bool okx = false;
        bool oky = false;
        bool okz = false;
        const double x = parts.at(0).toDouble(&okx);
        const double y = parts.at(1).toDouble(&oky);
        const double z = parts.at(2).toDouble(&okz);
        if (okx && oky && okz)
        {
            const vtkIdType id = points->InsertNextPoint(x, y, z);
            // Each point needs a vertex cell of its own: points without cells are not drawn, and
            // addVectorLayer() refuses poly data that has no cells.
            verts->InsertNextCell(1, &id);
        }
    }
    file.close();

    auto pd = vtkSmartPointer<vtkPolyData>::New();
    pd->SetPoints(points);
    pd->SetVerts(verts);
    addVectorLayer(pd, QFileInfo(fileName).baseName(), QString());
}

void ORVANEMainWin::convertImageToPolyData()
{
    NMLayer* layer = mLayerList->getSelectedLayer();
    // The layer type is tested before its data is cast. No selection, or a layer of another kind,
    // ends the method without a message.
    vtkImageData* img = layer != nullptr && layer->isImageLayer() ? vtkImageData::SafeDownCast(layer->getDataSet())
                                                                 : nullptr;
    if (img == nullptr)
    {
        return;
    }
    QList<int> unitIds;
    image2PolyData(img, unitIds);
}

void ORVANEMainWin::image2PolyData(vtkImageData* img, QList<int>& unitIds)
{
    vtkSmartPointer<vtkPolyData> pd = nmogrvtk::pixelsToPolyData(img, unitIds);
    if (pd == nullptr)
    {
        return;
    }
    NMLayer* selected = mLayerList->getSelectedLayer();
    // The name comes from the layer selected now, not from the image passed in, so the two agree
    // only while the image's layer stays selected.
    const QString name =
        selected != nullptr ? selected->objectName() + QStringLiteral("_polys") : QStringLiteral("Image_polys");
    addVectorLayer(pd, name, QString(), true);
}

void ORVANEMainWin::saveAsVtkPolyData()
{
    auto* layer = qobject_cast<NMVectorLayer*>(mLayerList->getSelectedLayer());
    // SafeDownCast() gives null for null as well as for other data, so one test below covers a
    // missing layer, a layer of another type and missing data.
    auto* pd = layer == nullptr ? nullptr : vtkPolyData::SafeDownCast(layer->getDataSet());
    if (pd == nullptr)
    {
        return;
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(this, QStringLiteral("Save As VTK PolyData File"),
                                                             QStringLiteral("~/"),
                                                             QStringLiteral("VTK PolyData File (*.vtk)"));
    if (!fileName.isEmpty() && !NMVectorLayer::writePolyData(pd, fileName))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: failed writing '%1'!").arg(fileName));
    }
}

void ORVANEMainWin::saveAsVectorLayerOGR()
{
    auto* layer = qobject_cast<NMVectorLayer*>(mLayerList->getSelectedLayer());
    if (layer == nullptr)
    {
        return;
    }
    // Without registration the driver manager may have no drivers to list. Repeated calls do no
    // harm.
    GDALAllRegister();
    GDALDriverManager* manager = GetGDALDriverManager();
    QStringList names;
    QList<GDALDriver*> drivers;
    for (int d = 0; d < manager->GetDriverCount(); ++d)
    {
        GDALDriver* driver = manager->GetDriver(d);
        const char* vector = driver->GetMetadataItem(GDAL_DCAP_VECTOR);
        // Drivers without the vector capability, such as pure raster formats, are left out. Both
        // lists grow together, so one index finds a name and its driver.
        if (vector != nullptr && QString::fromUtf8(vector).compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
        {
            names << QString::fromUtf8(driver->GetMetadataItem(GDAL_DMD_LONGNAME));
            drivers << driver;
        }
    }

    bool ok = false;
    const QString longName = NMGlobalHelper::getItem(this, QStringLiteral("Save As Vector Layer"),
                                                     QStringLiteral("Select Data Format (Driver)"), names, 0, false, &ok);
    // The dialog answers with text, which is turned back into the index shared by both lists. A
    // cancelled dialog gives an empty text and clears ok.
    const int idx = names.indexOf(longName);
    if (!ok || idx < 0)
    {
        return;
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(this, QStringLiteral("Save As ") + longName,
                                                             QStringLiteral("~/") + layer->objectName(), longName);
    if (fileName.isEmpty())
    {
        return;
    }
    // Zero width, height and bands with GDT_Unknown is GDAL's way to create a dataset that holds
    // vector layers only. The unique pointer closes it when the method returns, which flushes what
    // was written.
    GDALDatasetUniquePtr ds(drivers.at(idx)->Create(fileName.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
    if (ds != nullptr && layer->getFeatureType() == NMVectorLayer::NM_POLYGON_FEAT)
    {
        vtkPolygonPolydataToOGR(ds.get(), layer);
    }
}

void ORVANEMainWin::vtkPolygonPolydataToOGR(GDALDataset* ds, NMVectorLayer* layer)
{
    // Handed to the conversion as a callback, so that nmogrvtk itself needs no window. The array
    // name is the suggestion; on cancel ok is false and the returned text empty.
    const auto confirm = [this](const QString& arrayName, bool* ok) {
        return NMGlobalHelper::getText(this, QStringLiteral("Confirm Field Name"),
                                       QStringLiteral("Please enter field name with max. 10 characters."), arrayName, ok);
    };
    const nmogrvtk::WriteResult result =
        nmogrvtk::polygonsToOgr(vtkPolyData::SafeDownCast(layer->getDataSet()), *ds, layer->objectName(), confirm);
    if (result.status == nmogrvtk::WriteResult::NoHoleInfo)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: Lacking info on donut polygons - bailing out!"));
    }
    else if (result.status == nmogrvtk::WriteResult::FeatureFailed)
    {
        // The number is filled in before the name, so a layer name containing "%1" cannot take the
        // number's place.
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: failed writing feature %1 of '%2'!")
                                           .arg(result.featuresWritten)
                                           .arg(layer->objectName()));
    }
}
