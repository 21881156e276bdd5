// The conversions between OGR polygon layers and the map's polygon poly data: each ring a polygon
// cell, its points in reverse order, with the cell arrays "nm_id" (the feature number, -1 for a
// hole), "nm_hole" and "nm_sel" in front of the attribute arrays; image pixels as square polygons
// of that layout.
#ifndef NMOGRVTKCONVERSION_H
#define NMOGRVTKCONVERSION_H

#include <functional>

#include <QList>
#include <QString>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

#include "vtkSmartPointer.h"

class vtkImageData;
class vtkPolyData;

namespace nmogrvtk
{

/*! The most characters a field name of the dBase format holds, and so the longest name written. */
constexpr int MaxFieldNameLength = 10;

/*! Receives the text of a warning about one feature. */
using Warn = std::function<void(const char* text)>;

/*! The name the user gives a field for \a arrayName, which is longer than MaxFieldNameLength;
 *  \a accepted tells whether the user gave one at all. */
using ConfirmFieldName = std::function<QString(const QString& arrayName, bool* accepted)>;

/*! \a fileName opened as an OGR vector data set (drivers registered first); null when it cannot
 *  be opened. */
GDALDatasetUniquePtr openVector(const QString& fileName);

/*! The polygon poly data of the polygons and multi-polygons of \a layer, with an attribute array
 *  per field (integer, double, or text for the other types), "nm_id" as the cell scalars. A
 *  feature without geometry or of another kind is skipped with a warning and leaves its feature
 *  number to the next one; a multi-polygon without parts uses its number up. Fields named like the
 *  reserved arrays are not read. */
vtkSmartPointer<vtkPolyData> polygonsToPolyData(OGRLayer& layer, const Warn& warn);

/*! The pixel squares of \a img's first point data array (only the pixels whose integral value is
 *  in \a unitIds, all when it is empty): square i covers pixel i, with the pixel's value in
 *  "PolyID"; null when the image has no point data array. */
vtkSmartPointer<vtkPolyData> pixelsToPolyData(vtkImageData* img, const QList<int>& unitIds);

/*! How writing polygons into a data set ended. */
struct WriteResult
{
    enum Status
    {
        Written,         //!< every feature written
        NoLayer,         //!< no poly data, or the data set refused the layer
        NoHoleInfo,      //!< the poly data has no "nm_hole" array: the new layer stays empty
        GeometryRefused, //!< OGR refused a polygon: the features before it stay
        FeatureFailed    //!< the layer refused a feature: the features before it stay
    };
    Status status = NoLayer;
    GIntBig featuresWritten = 0;
};

/*! Writes the polygon cells of \a pd into a new polygon layer \a layerName of \a ds, an outer ring
 *  with the hole cells that follow it ("nm_hole" not 0) per feature, each ring's points in reverse
 *  order, and a field per cell array (every array, the reserved ones included) holding the outer
 *  ring's value: real for float and double arrays, a 32-bit integer (empty when out of its range)
 *  for the other numeric ones, text for the rest. Field names longer than MaxFieldNameLength go
 *  through \a confirm; names that the dBase format would take as equal get a number appended. */
WriteResult polygonsToOgr(vtkPolyData* pd, GDALDataset& ds, const QString& layerName, const ConfirmFieldName& confirm);

} // namespace nmogrvtk

#endif // NMOGRVTKCONVERSION_H
