#ifndef NMIMAGETESTSUPPORT_H
#define NMIMAGETESTSUPPORT_H

#include <functional>
#include <string>
#include <vector>

#include <QSharedPointer>

#include "NMItkDataObjectWrapper.h"
#include "nmGDALTestSupport.h"
#include "otbImage.h"

namespace nmdesktoptest
{

/*! One attribute table column: GDAL type and values by row. */
struct RatColumn
{
    const char* name;
    GDALRATFieldType type;
    std::vector<double> values;
    //! the texts of a text column, in place of its values
    std::vector<std::string> texts = {};
};

/*! A north-up GeoTIFF (Erdas Imagine for a ".img" name) with upper-left corner (x0, y0) and square pixels of \a px. */
inline void makeRaster(const std::string& file, int cols, int rows, int bands, GDALDataType type,
                       const std::function<double(int band, int col, int row)>& value, double x0 = 0, double y0 = 0,
                       double px = 1, const std::vector<RatColumn>& rat = {}, std::vector<std::string> options = {})
{
    // the desktop program keeps no GDAL side files: tables live in formats that hold them
    const bool imagine = file.size() > 4 && file.compare(file.size() - 4, 4, ".img") == 0;
    nmtest::DatasetPtr ds = nmtest::create(file, imagine ? "HFA" : "GTiff", cols, rows, bands, type, options);
    ASSERT_NE(ds, nullptr);
    double gt[6] = {x0, px, 0, y0, 0, -px};
    ds->SetGeoTransform(gt);
    for (int b = 1; b <= bands; ++b)
    {
        std::vector<double> values(static_cast<size_t>(cols) * rows);
        for (int r = 0; r < rows; ++r)
        {
            for (int c = 0; c < cols; ++c)
            {
                values[static_cast<size_t>(r) * cols + c] = value(b, c, r);
            }
        }
        nmtest::fill(ds.get(), b, values);
    }
    if (!rat.empty())
    {
        GDALDefaultRasterAttributeTable table;
        for (const RatColumn& col : rat)
        {
            table.CreateColumn(col.name, col.type, GFU_Generic);
        }
        for (int c = 0; c < static_cast<int>(rat.size()); ++c)
        {
            for (int r = 0; r < static_cast<int>(rat[c].texts.size()); ++r)
            {
                table.SetValue(r, c, rat[c].texts[r].c_str());
            }
            for (int r = 0; r < static_cast<int>(rat[c].values.size()); ++r)
            {
                if (rat[c].type == GFT_Integer)
                {
                    table.SetValue(r, c, static_cast<int>(rat[c].values[r]));
                }
                else
                {
                    table.SetValue(r, c, rat[c].values[r]);
                }
            }
        }
        ASSERT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&table), CE_None);
    }
}

inline void buildOverviews(const std::string& file, std::vector<int> factors)
{
    nmtest::DatasetPtr ds = nmtest::open(file, true);
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->BuildOverviews("NEAREST", static_cast<int>(factors.size()), factors.data(), 0, nullptr, nullptr,
                                 nullptr),
              CE_None);
}

/** A one-band image a model run would hold: \a cols x \a rows pixels of 1 x 1 filled with
 *  \a value, north up with its lower left corner at (0, 0). */
template <class TPixel>
QSharedPointer<NMItkDataObjectWrapper> memoryImage(otb::ImageIOBase::IOComponentType type, unsigned int cols,
                                                   unsigned int rows, TPixel value)
{
    using Image = otb::Image<TPixel, 2>;
    auto img = Image::New();
    typename Image::RegionType region;
    region.SetSize({{cols, rows}});
    img->SetRegions(region);
    img->Allocate();
    img->FillBuffer(value);
    typename Image::PointType origin;
    origin[0] = 0.5;
    origin[1] = rows - 0.5;
    img->SetOrigin(origin);
    typename Image::DirectionType dir;
    dir.SetIdentity();
    dir[1][1] = -1;
    img->SetDirection(dir);
    return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img, type, 2, 1);
}

} // namespace nmdesktoptest

#endif
