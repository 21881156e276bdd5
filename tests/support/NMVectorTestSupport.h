#ifndef NMVECTORTESTSUPPORT_H
#define NMVECTORTESTSUPPORT_H

#include <vector>

#include <QList>
#include <QPointF>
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

/** Polygons given as rings of (x, y) corners, each closed here; \a holes marks the hole rings
 *  ("nm_id" -1, "nm_hole" 1), every other ring p has "nm_id" p + 1, and "nm_sel" is 0. */
inline vtkSmartPointer<vtkPolyData> rings(const QList<QList<QPointF> >& polys, const QList<bool>& holes)
{
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    auto ids = vtkSmartPointer<vtkLongArray>::New();
    ids->SetName("nm_id");
    auto hole = vtkSmartPointer<vtkUnsignedCharArray>::New();
    hole->SetName("nm_hole");
    auto sel = vtkSmartPointer<vtkUnsignedCharArray>::New();
    sel->SetName("nm_sel");
    for (int p = 0; p < polys.size(); ++p)
    {
        cells->InsertNextCell(polys.at(p).size() + 1);
        QList<QPointF> ring = polys.at(p);
        ring << ring.first();
        for (const QPointF& pt : ring)
        {
            cells->InsertCellPoint(points->InsertNextPoint(pt.x(), pt.y(), 0));
        }
        ids->InsertNextValue(holes.at(p) ? -1 : p + 1);
        hole->InsertNextValue(holes.at(p) ? 1 : 0);
        sel->InsertNextValue(0);
    }
    auto pd = vtkSmartPointer<vtkPolyData>::New();
    pd->SetPoints(points);
    pd->SetPolys(cells);
    pd->GetCellData()->SetScalars(ids);
    pd->GetCellData()->AddArray(hole);
    pd->GetCellData()->AddArray(sel);
    return pd;
}

/** \a n unit squares side by side, square k from x = 2k, as rings(); \a holeEvery > 0 makes
 *  every such square a hole of the one before. */
inline vtkSmartPointer<vtkPolyData> squares(int n, int holeEvery = 0)
{
    QList<QList<QPointF> > polys;
    QList<bool> holes;
    for (int k = 0; k < n; ++k)
    {
        const double x = 2.0 * k;
        polys << QList<QPointF>{{x, 0}, {x, 1}, {x + 1, 1}, {x + 1, 0}};
        holes << (holeEvery > 0 && k % holeEvery == holeEvery - 1);
    }
    return rings(polys, holes);
}

} // namespace nmvectortest

#endif
