#include "NMOgrVtkConversion.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <QStringList>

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
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"

#include "nmFeatureColumns.h"

namespace nmogrvtk
{
namespace
{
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

/*! An attribute field of an OGR layer and the cell array its values go into. */
struct Attribute
{
    int field;
    OGRFieldType type;
    vtkSmartPointer<vtkAbstractArray> array;

    void append(const OGRFeature& feature) const
    {
        switch (type)
        {
        case OFTInteger:
            static_cast<vtkIntArray*>(array.GetPointer())->InsertNextValue(feature.GetFieldAsInteger(field));
            break;
        case OFTReal:
            static_cast<vtkDoubleArray*>(array.GetPointer())->InsertNextValue(feature.GetFieldAsDouble(field));
            break;
        default:
            static_cast<vtkStringArray*>(array.GetPointer())->InsertNextValue(feature.GetFieldAsString(field));
            break;
        }
    }
};

std::vector<Attribute> attributesOf(OGRFeatureDefn* defn)
{
    std::vector<Attribute> attrs;
    for (int f = 0; f < defn->GetFieldCount(); ++f)
    {
        OGRFieldDefn* fd = defn->GetFieldDefn(f);
        if (nmIsFeatureColumn(QString::fromUtf8(fd->GetNameRef())))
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
    return attrs;
}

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

/*! The field name of \a arrayName: a long one as the user confirms it, or its head. */
QString fieldName(const QString& arrayName, const ConfirmFieldName& confirm)
{
    if (arrayName.size() <= MaxFieldNameLength)
    {
        return arrayName;
    }
    bool ok = false;
    const QString entered = confirm(arrayName, &ok);
    return ok && !entered.isEmpty() && entered.size() <= MaxFieldNameLength ? entered
                                                                             : arrayName.left(MaxFieldNameLength);
}

/*! A linear ring of the cell's points, last point first. */
std::unique_ptr<OGRLinearRing> reversedRing(vtkPoints* points, vtkIdType npts, const vtkIdType* pts)
{
    auto ring = std::make_unique<OGRLinearRing>();
    ring->setNumPoints(static_cast<int>(npts), FALSE);
    for (vtkIdType i = 0; i < npts; ++i)
    {
        double p[3];
        points->GetPoint(pts[npts - 1 - i], p);
        ring->setPoint(static_cast<int>(i), p[0], p[1]);
    }
    return ring;
}

/*! A field of the layer being written and the cell array its values come from. Its index is taken
 *  when the field is made: the driver may launder names. */
struct Field
{
    vtkAbstractArray* array;
    OGRFieldType type;
    int index;

    void set(OGRFeature& feature, vtkIdType cell) const
    {
        switch (type)
        {
        case OFTReal:
            feature.SetField(index, vtkDataArray::SafeDownCast(array)->GetTuple1(cell));
            break;
        case OFTInteger:
        {
            // a value no 32-bit integer holds is left empty rather than wrapped
            const double v = std::trunc(vtkDataArray::SafeDownCast(array)->GetTuple1(cell));
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            {
                feature.SetField(index, static_cast<int>(v));
            }
            else
            {
                feature.SetFieldNull(index);
            }
            break;
        }
        default:
            feature.SetField(index, array->GetVariantValue(cell).ToString().c_str());
            break;
        }
    }
};

std::vector<Field> createFields(vtkCellData* cd, OGRLayer& layer, const ConfirmFieldName& confirm)
{
    std::vector<Field> fields;
    QStringList taken;
    for (int a = 0; a < cd->GetNumberOfArrays(); ++a)
    {
        vtkAbstractArray* array = cd->GetAbstractArray(a);
        const QString name = uniqueFieldName(
            fieldName(QString::fromUtf8(array->GetName() != nullptr ? array->GetName() : ""), confirm), taken);
        taken << name;
        const OGRFieldType type = fieldType(array);
        OGRFieldDefn defn(name.toUtf8().constData(), type);
        if (layer.CreateField(&defn, TRUE) == OGRERR_NONE)
        {
            fields.push_back(Field{array, type, layer.GetLayerDefn()->GetFieldCount() - 1});
        }
    }
    return fields;
}
} // namespace

GDALDatasetUniquePtr openVector(const QString& fileName)
{
    GDALAllRegister();
    return GDALDatasetUniquePtr(GDALDataset::Open(fileName.toUtf8().constData(), GDAL_OF_VECTOR));
}

vtkSmartPointer<vtkPolyData> polygonsToPolyData(OGRLayer& layer, const Warn& warn)
{
    const std::vector<Attribute> attrs = attributesOf(layer.GetLayerDefn());
    PolygonLayout sink;

    layer.ResetReading();
    long featureNumber = 1;
    for (OGRFeatureUniquePtr feature(layer.GetNextFeature()); feature != nullptr; feature.reset(layer.GetNextFeature()))
    {
        const OGRGeometry* geom = feature->GetGeometryRef();
        if (geom == nullptr)
        {
            warn("Oops - got NULL geometry for this feature! - Abort.");
            continue;
        }
        const OGRwkbGeometryType gtype = wkbFlatten(geom->getGeometryType());
        if (gtype != wkbPolygon && gtype != wkbMultiPolygon)
        {
            warn("Oops - got a feature that is no polygon! - Skipped.");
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
            for (const Attribute& attr : attrs)
            {
                attr.append(*feature);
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

vtkSmartPointer<vtkPolyData> pixelsToPolyData(vtkImageData* img, const QList<int>& unitIds)
{
    vtkDataArray* values = img == nullptr ? nullptr : img->GetPointData()->GetArray(0);
    if (values == nullptr)
    {
        return nullptr;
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
    return squares.build({polyIds});
}

WriteResult polygonsToOgr(vtkPolyData* pd, GDALDataset& ds, const QString& layerName, const ConfirmFieldName& confirm)
{
    WriteResult result;
    OGRLayer* layer = pd == nullptr ? nullptr : ds.CreateLayer(layerName.toUtf8().constData(), nullptr, wkbPolygon, nullptr);
    if (layer == nullptr)
    {
        return result;
    }
    vtkCellData* cd = pd->GetCellData();
    vtkDataArray* holes = cd->GetArray("nm_hole");
    if (holes == nullptr)
    {
        result.status = WriteResult::NoHoleInfo;
        return result;
    }
    const std::vector<Field> fields = createFields(cd, *layer, confirm);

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
        OGRPolygon polygon;
        do
        {
            vtkIdType npts = 0;
            const vtkIdType* pts = nullptr;
            iter->GetCurrentCell(npts, pts);
            polygon.addRingDirectly(reversedRing(points, npts, pts).release());
            iter->GoToNextCell();
            ++c;
        } while (c < ncells && holes->GetTuple1(firstCell + c) != 0);

        OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
        if (feature->SetGeometry(&polygon) != OGRERR_NONE)
        {
            result.status = WriteResult::GeometryRefused;
            return result;
        }
        for (const Field& f : fields)
        {
            f.set(*feature, outer);
        }
        if (layer->CreateFeature(feature.get()) != OGRERR_NONE)
        {
            result.status = WriteResult::FeatureFailed;
            return result;
        }
        ++result.featuresWritten;
    }
    result.status = WriteResult::Written;
    return result;
}

} // namespace nmogrvtk
