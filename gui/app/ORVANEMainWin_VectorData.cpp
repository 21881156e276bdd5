// Vector data import and export: OGR polygon layers, VTK poly data and point files come onto the
// map as vector layers; image pixels become square polygons; polygon layers go back out through
// VTK's legacy format or any OGR vector driver.
#include "ORVANEMainWin.h"

#include <cmath>
#include <iostream>
#include <limits>
#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

#include "vtkCellArray.h"
#include "vtkCellArrayIterator.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkImageData.h"
#include "vtkIntArray.h"
#include "vtkLongArray.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkPolyDataReader.h"
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"
#include "vtkXMLPolyDataReader.h"

#include "ModelComponentList.h"
#include "NMGlobalHelper.h"
#include "NMVectorLayer.h"

namespace
{
const int MaxFieldNameLength = 10;

void warn(const char* func, int line, const char* text)
{
    std::cerr << "WARNING - ORVANEMainWin::" << func << ", l. " << line << ": " << text << "\n" << std::endl;
}

bool isReservedArray(const char* name)
{
    const QLatin1String n(name);
    return n == QLatin1String("nm_id") || n == QLatin1String("nm_hole") || n == QLatin1String("nm_sel");
}

/*! The polygon layout of a vector layer under construction: the points, one polygon cell per
 *  ring, and per ring its feature number ("nm_id", -1 for a hole), its hole flag ("nm_hole") and
 *  the selection flag ("nm_sel"). */
struct PolygonLayout
{
    vtkSmartPointer<vtkPoints> points = vtkSmartPointer<vtkPoints>::New();
    vtkSmartPointer<vtkCellArray> polys = vtkSmartPointer<vtkCellArray>::New();
    vtkSmartPointer<vtkLongArray> ids = vtkSmartPointer<vtkLongArray>::New();
    vtkSmartPointer<vtkUnsignedCharArray> holes = vtkSmartPointer<vtkUnsignedCharArray>::New();
    vtkSmartPointer<vtkUnsignedCharArray> sel = vtkSmartPointer<vtkUnsignedCharArray>::New();
    int rings = 0;

    PolygonLayout()
    {
        points->SetDataTypeToDouble();
        ids->SetName("nm_id");
        holes->SetName("nm_hole");
        sel->SetName("nm_sel");
    }

    /*! The cell data of the ring just appended. */
    void addRingData(long id, bool hole)
    {
        ids->InsertNextValue(hole ? -1 : id);
        holes->InsertNextValue(hole ? 1 : 0);
        sel->InsertNextValue(0);
        ++rings;
    }

    /*! One ring of an OGR polygon, its points in reverse order. */
    void addRing(const OGRLinearRing* ring, long id, bool hole)
    {
        const int n = ring->getNumPoints();
        polys->InsertNextCell(n);
        for (int i = n - 1; i >= 0; --i)
        {
            polys->InsertCellPoint(points->InsertNextPoint(ring->getX(i), ring->getY(i), 0.0));
        }
        addRingData(id, hole);
    }

    /*! The outer ring of an OGR polygon, then its holes. */
    void addPolygon(const OGRPolygon* poly, long id)
    {
        if (const OGRLinearRing* outer = poly->getExteriorRing())
        {
            addRing(outer, id, false);
        }
        for (int r = 0; r < poly->getNumInteriorRings(); ++r)
        {
            addRing(poly->getInteriorRing(r), id, true);
        }
    }

    /*! The poly data with "nm_id" as its cell scalars, then the other arrays in order. */
    vtkSmartPointer<vtkPolyData> build(const std::vector<vtkSmartPointer<vtkAbstractArray>>& more) const
    {
        auto pd = vtkSmartPointer<vtkPolyData>::New();
        pd->SetPoints(points);
        pd->SetPolys(polys);
        vtkCellData* cd = pd->GetCellData();
        cd->SetScalars(ids);
        cd->AddArray(holes);
        cd->AddArray(sel);
        for (const auto& array : more)
        {
            cd->AddArray(array);
        }
        return pd;
    }
};

/*! The OGR field type that a cell data array is written as. */
OGRFieldType fieldType(vtkAbstractArray* array)
{
    auto* numeric = vtkDataArray::SafeDownCast(array);
    if (numeric == nullptr)
    {
        return OFTString;
    }
    const int t = numeric->GetDataType();
    return t == VTK_FLOAT || t == VTK_DOUBLE ? OFTReal : OFTInteger;
}

/*! \a name, or when an earlier field has it already (ignoring case, as the dBase format does), its
 *  head with the smallest number appended that makes it new, in at most MaxFieldNameLength
 *  characters. */
QString uniqueFieldName(const QString& name, const QStringList& taken)
{
    QString candidate = name;
    for (int k = 1; taken.contains(candidate, Qt::CaseInsensitive); ++k)
    {
        const QString suffix = QStringLiteral("_%1").arg(k);
        candidate = name.left(MaxFieldNameLength - suffix.size()) + suffix;
    }
    return candidate;
}

/*! A linear ring of the cell's points, last point first. */
OGRLinearRing* reversedRing(vtkPoints* points, vtkIdType npts, const vtkIdType* pts)
{
    auto* ring = new OGRLinearRing();
    ring->setNumPoints(static_cast<int>(npts), FALSE);
    for (vtkIdType i = 0; i < npts; ++i)
    {
        double p[3];
        points->GetPoint(pts[npts - 1 - i], p);
        ring->setPoint(static_cast<int>(i), p[0], p[1]);
    }
    return ring;
}
} // namespace

void ORVANEMainWin::addVectorLayer(vtkPolyData* pd, const QString& name, const QString& fileName, bool singleSymbol)
{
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
    GDALAllRegister();
    GDALDataset* ds = static_cast<GDALDataset*>(
        GDALOpenEx(fileName.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    if (ds == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: failed to open '%1'!").arg(fileName));
        return;
    }
    vtkSmartPointer<vtkPolyData> pd = OgrToVtkPolyData(ds);
    GDALClose(ds);
    addVectorLayer(pd, QFileInfo(fileName).baseName(), QString());
}

vtkSmartPointer<vtkPolyData> ORVANEMainWin::OgrToVtkPolyData(GDALDataset* ds)
{
    OGRLayer* layer = ds == nullptr || ds->GetLayerCount() < 1 ? nullptr : ds->GetLayer(0);
    if (layer == nullptr)
    {
        return nullptr;
    }
    const OGRwkbGeometryType type = layer->GetLayerDefn()->GetGeomType();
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
    OGRFeatureDefn* defn = layer.GetLayerDefn();
    struct Attribute
    {
        int field;
        OGRFieldType type;
        vtkSmartPointer<vtkAbstractArray> array;
    };
    std::vector<Attribute> attrs;
    for (int f = 0; f < defn->GetFieldCount(); ++f)
    {
        OGRFieldDefn* fd = defn->GetFieldDefn(f);
        if (isReservedArray(fd->GetNameRef()))
        {
            continue;
        }
        Attribute attr{f, fd->GetType(), nullptr};
        switch (attr.type)
        {
        case OFTInteger:
            attr.array = vtkSmartPointer<vtkIntArray>::New();
            break;
        case OFTReal:
            attr.array = vtkSmartPointer<vtkDoubleArray>::New();
            break;
        default:
            attr.array = vtkSmartPointer<vtkStringArray>::New();
            break;
        }
        attr.array->SetName(fd->GetNameRef());
        attrs.push_back(attr);
    }

    PolygonLayout sink;

    layer.ResetReading();
    long featureNumber = 1;
    std::unique_ptr<OGRFeature> feature;
    while ((feature.reset(layer.GetNextFeature()), feature != nullptr))
    {
        const OGRGeometry* geom = feature->GetGeometryRef();
        if (geom == nullptr)
        {
            warn("wkbPolygonToPolyData", __LINE__, "Oops - got NULL geometry for this feature! - Abort.");
            continue;
        }
        const OGRwkbGeometryType gtype = wkbFlatten(geom->getGeometryType());
        if (gtype != wkbPolygon && gtype != wkbMultiPolygon)
        {
            warn("wkbPolygonToPolyData", __LINE__, "Oops - got a feature that is no polygon! - Skipped.");
            continue;
        }

        const int ringsBefore = sink.rings;
        if (gtype == wkbPolygon)
        {
            sink.addPolygon(geom->toPolygon(), featureNumber);
        }
        else
        {
            for (const OGRPolygon* part : *geom->toMultiPolygon())
            {
                sink.addPolygon(part, featureNumber);
            }
        }
        for (int r = ringsBefore; r < sink.rings; ++r)
        {
            for (Attribute& attr : attrs)
            {
                switch (attr.type)
                {
                case OFTInteger:
                    static_cast<vtkIntArray*>(attr.array.GetPointer())
                        ->InsertNextValue(feature->GetFieldAsInteger(attr.field));
                    break;
                case OFTReal:
                    static_cast<vtkDoubleArray*>(attr.array.GetPointer())
                        ->InsertNextValue(feature->GetFieldAsDouble(attr.field));
                    break;
                default:
                    static_cast<vtkStringArray*>(attr.array.GetPointer())
                        ->InsertNextValue(feature->GetFieldAsString(attr.field));
                    break;
                }
            }
        }
        ++featureNumber;
    }

    std::vector<vtkSmartPointer<vtkAbstractArray>> arrays;
    for (const Attribute& attr : attrs)
    {
        arrays.push_back(attr.array);
    }
    vtkSmartPointer<vtkPolyData> pd = sink.build(arrays);
    pd->BuildCells();
    pd->BuildLinks();
    return pd;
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
    const QByteArray name = fileName.toLocal8Bit();
    vtkSmartPointer<vtkPolyData> pd;
    if (fileName.endsWith(QStringLiteral(".vtp"), Qt::CaseInsensitive))
    {
        auto reader = vtkSmartPointer<vtkXMLPolyDataReader>::New();
        reader->SetFileName(name.constData());
        reader->Update();
        pd = reader->GetOutput();
    }
    else if (fileName.endsWith(QStringLiteral(".vtk"), Qt::CaseInsensitive))
    {
        auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
        reader->SetFileName(name.constData());
        reader->Update();
        pd = reader->GetOutput();
    }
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
    points->SetDataTypeToDouble();
    auto verts = vtkSmartPointer<vtkCellArray>::New();
    in.seek(0);
    while (!in.atEnd())
    {
        const QStringList parts = in.readLine().split(sep, Qt::KeepEmptyParts);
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
    vtkDataArray* values = img == nullptr ? nullptr : img->GetPointData()->GetArray(0);
    if (values == nullptr)
    {
        return;
    }
    int ext[6];
    img->GetExtent(ext);
    double origin[3];
    double spacing[3];
    img->GetOrigin(origin);
    img->GetSpacing(spacing);
    const vtkIdType nx = ext[1] - ext[0] + 1;
    const vtkIdType ny = ext[3] - ext[2] + 1;

    // the pixel corners: the grid padded by one in x and y, shifted by half a pixel, so that
    // square i covers pixel i
    const vtkIdType cx = nx + 1;
    PolygonLayout squares;
    vtkPoints* points = squares.points;
    points->SetNumberOfPoints(cx * (ny + 1));
    const double z = origin[2] + ext[4] * spacing[2];
    for (vtkIdType j = 0; j <= ny; ++j)
    {
        for (vtkIdType i = 0; i < cx; ++i)
        {
            points->SetPoint(j * cx + i, origin[0] + (ext[0] + i - 0.5) * spacing[0],
                             origin[1] + (ext[2] + j - 0.5) * spacing[1], z);
        }
    }

    auto polyIds = vtkSmartPointer<vtkLongArray>::New();
    polyIds->SetName("PolyID");

    const vtkIdType npix = std::min<vtkIdType>(nx * ny, values->GetNumberOfTuples());
    long running = 1;
    for (vtkIdType pix = 0; pix < npix; ++pix)
    {
        const double value = values->GetTuple1(pix);
        if (!unitIds.isEmpty() && !unitIds.contains(static_cast<int>(value)))
        {
            continue;
        }
        const vtkIdType p0 = (pix / nx) * cx + pix % nx;
        // the square's first corner, then its corners from the last to the first
        const vtkIdType ring[5] = {p0, p0 + cx, p0 + cx + 1, p0 + 1, p0};
        squares.polys->InsertNextCell(5, ring);
        squares.addRingData(running++, false);
        polyIds->InsertNextValue(static_cast<long>(value));
    }

    vtkSmartPointer<vtkPolyData> pd = squares.build({polyIds});

    NMLayer* selected = mLayerList->getSelectedLayer();
    const QString name =
        selected != nullptr ? selected->objectName() + QStringLiteral("_polys") : QStringLiteral("Image_polys");
    addVectorLayer(pd, name, QString(), true);
}

void ORVANEMainWin::saveAsVtkPolyData()
{
    auto* layer = qobject_cast<NMVectorLayer*>(mLayerList->getSelectedLayer());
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
    GDALAllRegister();
    GDALDriverManager* manager = GetGDALDriverManager();
    QStringList names;
    QList<GDALDriver*> drivers;
    for (int d = 0; d < manager->GetDriverCount(); ++d)
    {
        GDALDriver* driver = manager->GetDriver(d);
        const char* vector = driver->GetMetadataItem(GDAL_DCAP_VECTOR);
        if (vector != nullptr && QString::fromUtf8(vector).compare(QStringLiteral("yes"), Qt::CaseInsensitive) == 0)
        {
            names << QString::fromUtf8(driver->GetMetadataItem(GDAL_DMD_LONGNAME));
            drivers << driver;
        }
    }

    bool ok = false;
    const QString longName = NMGlobalHelper::getItem(this, QStringLiteral("Save As Vector Layer"),
                                                     QStringLiteral("Select Data Format (Driver)"), names, 0, false, &ok);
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
    GDALDataset* ds = drivers.at(idx)->Create(fileName.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr)
    {
        return;
    }
    if (layer->getFeatureType() == NMVectorLayer::NM_POLYGON_FEAT)
    {
        vtkPolygonPolydataToOGR(ds, layer);
    }
    GDALClose(ds);
}

void ORVANEMainWin::vtkPolygonPolydataToOGR(GDALDataset* ds, NMVectorLayer* layer)
{
    auto* pd = vtkPolyData::SafeDownCast(layer->getDataSet());
    OGRLayer* ogrLayer =
        pd == nullptr ? nullptr : ds->CreateLayer(layer->objectName().toUtf8().constData(), nullptr, wkbPolygon, nullptr);
    if (ogrLayer == nullptr)
    {
        return;
    }
    vtkCellData* cd = pd->GetCellData();
    vtkDataArray* holes = cd->GetArray("nm_hole");
    if (holes == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: Lacking info on donut polygons - bailing out!"));
        return;
    }

    // each array's field index is taken when the field is made: the driver may launder names
    struct Field
    {
        vtkAbstractArray* array;
        OGRFieldType type;
        int index;
    };
    std::vector<Field> fields;
    QStringList taken;
    for (int a = 0; a < cd->GetNumberOfArrays(); ++a)
    {
        vtkAbstractArray* array = cd->GetAbstractArray(a);
        const QString arrayName = QString::fromUtf8(array->GetName() != nullptr ? array->GetName() : "");
        QString name = arrayName;
        if (name.size() > MaxFieldNameLength)
        {
            bool ok = false;
            const QString entered = NMGlobalHelper::getText(this, QStringLiteral("Confirm Field Name"),
                                                            QStringLiteral("Please enter field name with max. 10 characters."),
                                                            arrayName, &ok);
            name = ok && !entered.isEmpty() && entered.size() <= MaxFieldNameLength ? entered
                                                                                     : arrayName.left(MaxFieldNameLength);
        }
        name = uniqueFieldName(name, taken);
        taken << name;
        const OGRFieldType type = fieldType(array);
        OGRFieldDefn defn(name.toUtf8().constData(), type);
        if (ogrLayer->CreateField(&defn, TRUE) != OGRERR_NONE)
        {
            continue;
        }
        fields.push_back(Field{array, type, ogrLayer->GetLayerDefn()->GetFieldCount() - 1});
    }

    vtkCellArray* polys = pd->GetPolys();
    vtkPoints* points = pd->GetPoints();
    const vtkIdType ncells = polys->GetNumberOfCells();
    // polygon cells follow the vertex and line cells in the data's cell numbering
    const vtkIdType firstCell = pd->GetNumberOfVerts() + pd->GetNumberOfLines();
    auto iter = vtk::TakeSmartPointer(polys->NewIterator());
    iter->GoToFirstCell();
    vtkIdType c = 0;
    while (c < ncells)
    {
        const vtkIdType outer = firstCell + c;
        vtkIdType npts = 0;
        const vtkIdType* pts = nullptr;
        iter->GetCurrentCell(npts, pts);
        OGRPolygon polygon;
        polygon.addRingDirectly(reversedRing(points, npts, pts));
        iter->GoToNextCell();
        ++c;
        while (c < ncells && holes->GetTuple1(firstCell + c) != 0)
        {
            iter->GetCurrentCell(npts, pts);
            polygon.addRingDirectly(reversedRing(points, npts, pts));
            iter->GoToNextCell();
            ++c;
        }

        OGRFeature* feature = OGRFeature::CreateFeature(ogrLayer->GetLayerDefn());
        if (feature->SetGeometry(&polygon) != OGRERR_NONE)
        {
            OGRFeature::DestroyFeature(feature);
            return;
        }
        for (const Field& f : fields)
        {
            switch (f.type)
            {
            case OFTReal:
                feature->SetField(f.index, vtkDataArray::SafeDownCast(f.array)->GetTuple1(outer));
                break;
            case OFTInteger:
            {
                // a value no 32-bit integer holds is left empty rather than wrapped
                const double v = std::trunc(vtkDataArray::SafeDownCast(f.array)->GetTuple1(outer));
                if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
                {
                    feature->SetField(f.index, static_cast<int>(v));
                }
                else
                {
                    feature->SetFieldNull(f.index);
                }
                break;
            }
            default:
                feature->SetField(f.index, f.array->GetVariantValue(outer).ToString().c_str());
                break;
            }
        }
        const OGRErr err = ogrLayer->CreateFeature(feature);
        OGRFeature::DestroyFeature(feature);
        if (err != OGRERR_NONE)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("ORVANEMainWin: failed writing feature %1 of '%2'!")
                                               .arg(ogrLayer->GetFeatureCount())
                                               .arg(layer->objectName()));
            return;
        }
    }
}
