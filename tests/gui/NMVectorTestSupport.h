#ifndef NMVECTORTESTSUPPORT_H
#define NMVECTORTESTSUPPORT_H

#include <vector>

#include <QString>

#include "ogrsf_frmts.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkLongArray.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkUnsignedCharArray.h"

namespace nmvectortest
{

/** One feature of a fixture: its geometry as WKT (empty for none) and its attribute values as
 *  text, in field order. */
struct Feature
{
    const char* wkt;
    std::vector<const char*> values;
};

/** One attribute field of a fixture. */
struct Field
{
    const char* name;
    OGRFieldType type;
};

/** Writes \a features with \a fields through the OGR driver \a driver into \a file as one layer
 *  of geometry type \a type; false when OGR refused. */
inline bool writeVectorFile(const QString& file, const char* driver, OGRwkbGeometryType type,
                            const std::vector<Field>& fields, const std::vector<Feature>& features)
{
    GDALAllRegister();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driver);
    if (drv == nullptr)
    {
        return false;
    }
    GDALDataset* ds = drv->Create(file.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    if (ds == nullptr)
    {
        return false;
    }
    OGRLayer* layer = ds->CreateLayer("fixture", nullptr, type, nullptr);
    bool ok = layer != nullptr;
    for (const Field& f : fields)
    {
        OGRFieldDefn defn(f.name, f.type);
        ok = ok && layer->CreateField(&defn) == OGRERR_NONE;
    }
    for (const Feature& feat : features)
    {
        if (!ok)
        {
            break;
        }
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        if (feat.wkt[0] != '\0')
        {
            OGRGeometry* geom = nullptr;
            ok = OGRGeometryFactory::createFromWkt(feat.wkt, nullptr, &geom) == OGRERR_NONE;
            feature->SetGeometryDirectly(geom);
        }
        for (size_t v = 0; v < feat.values.size(); ++v)
        {
            feature->SetField(static_cast<int>(v), feat.values[v]);
        }
        ok = ok && layer->CreateFeature(feature) == OGRERR_NONE;
        OGRFeature::DestroyFeature(feature);
    }
    GDALClose(ds);
    return ok;
}

/** \a n unit squares side by side, square k from x = 2k, each a closed ring with "nm_id" k + 1,
 *  "nm_hole" and "nm_sel" 0; \a holeEvery > 0 makes every such cell a hole ("nm_id" -1,
 *  "nm_hole" 1) of the cell before. */
inline vtkSmartPointer<vtkPolyData> squares(int n, int holeEvery = 0)
{
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    auto ids = vtkSmartPointer<vtkLongArray>::New();
    ids->SetName("nm_id");
    auto holes = vtkSmartPointer<vtkUnsignedCharArray>::New();
    holes->SetName("nm_hole");
    auto sel = vtkSmartPointer<vtkUnsignedCharArray>::New();
    sel->SetName("nm_sel");
    for (int k = 0; k < n; ++k)
    {
        const double x = 2.0 * k;
        const double corners[5][2] = {{x, 0}, {x, 1}, {x + 1, 1}, {x + 1, 0}, {x, 0}};
        polys->InsertNextCell(5);
        for (const auto& c : corners)
        {
            polys->InsertCellPoint(points->InsertNextPoint(c[0], c[1], 0));
        }
        const bool hole = holeEvery > 0 && k % holeEvery == holeEvery - 1;
        ids->InsertNextValue(hole ? -1 : k + 1);
        holes->InsertNextValue(hole ? 1 : 0);
        sel->InsertNextValue(0);
    }
    auto pd = vtkSmartPointer<vtkPolyData>::New();
    pd->SetPoints(points);
    pd->SetPolys(polys);
    pd->GetCellData()->SetScalars(ids);
    pd->GetCellData()->AddArray(holes);
    pd->GetCellData()->AddArray(sel);
    return pd;
}

} // namespace nmvectortest

#endif
