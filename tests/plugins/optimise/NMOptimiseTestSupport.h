#ifndef NMOPTIMISETESTSUPPORT_H
#define NMOPTIMISETESTSUPPORT_H

// The feature table and settings of the optimisation step's tests: six plots with their area,
// current land use and the profit of crop and forest; a scenario that allocates crop to at most
// half of the area for the most profit.

#include <string>
#include <vector>

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include "gdal_rat.h"
#include "nmGDALTestSupport.h"

namespace nmopttest
{
/** The settings text; \a extra lines go into the batch settings (DATAPATH, TIMEOUT). */
inline std::string settings(const std::string& extra = "")
{
    return "<PROBLEM>\nCRITERION_LAYER=plots\nLAND_USE_FIELD=landuse\nAREA_FIELD=area\n"
           "DVTYPE=DVTYPE_CONTINUOUS\n<PROBLEM_END>\n"
           "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=crop forest\nCRI_1=profit profit_crop profit_forest\n"
           "EVAL_1=profit profit_crop profit_forest\n<CRITERIA_END>\n"
           "<OBJECTIVES>\nAGGR_METHOD=WSUM\nOBJ_1=max profit\n<OBJECTIVES_END>\n"
           "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 50 percent_of_total\n<AREAL_CONSTRAINTS_END>\n"
           "<BATCH_SETTINGS>\n" +
           extra + "<BATCH_SETTINGS_END>\n";
}

/** The plots as columns of the table: rowidx, area, landuse, profit_crop, profit_forest. */
struct Plot
{
    int id;
    double area;
    const char* landuse;
    double profitCrop;
    double profitForest;
};
const std::vector<Plot> plots = {{0, 4, "crop", 300, 100},  {1, 2, "forest", 200, 150}, {2, 3, "crop", 350, 90},
                                 {3, 1, "forest", 120, 140}, {4, 5, "crop", 250, 110},  {5, 1, "forest", 310, 80}};

/** A 3 x 2 Int32 GeoTIFF whose pixels name the plots 0 to 5, with the plots as its raster
 *  attribute table (kept in its .aux.xml). */
inline void makePlotsImage(const std::string& file)
{
    nmtest::DatasetPtr ds = nmtest::create(file, "GTiff", 3, 2, 1, GDT_Int32);
    nmtest::fill(ds.get(), 1, {0, 1, 2, 3, 4, 5});
    const double gt[6] = {500000, 100, 0, 5700000, 0, -100};
    ds->SetGeoTransform(const_cast<double*>(gt));
    GDALDefaultRasterAttributeTable rat;
    rat.CreateColumn("rowidx", GFT_Integer, GFU_MinMax);
    rat.CreateColumn("area", GFT_Real, GFU_Generic);
    rat.CreateColumn("landuse", GFT_String, GFU_Generic);
    rat.CreateColumn("profit_crop", GFT_Real, GFU_Generic);
    rat.CreateColumn("profit_forest", GFT_Real, GFU_Generic);
    for (const Plot& p : plots)
    {
        rat.SetValue(p.id, 0, p.id);
        rat.SetValue(p.id, 1, p.area);
        rat.SetValue(p.id, 2, p.landuse);
        rat.SetValue(p.id, 3, p.profitCrop);
        rat.SetValue(p.id, 4, p.profitForest);
    }
    EXPECT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
}

/** The names of the files in \a dir, sorted. */
inline QStringList filesIn(const std::string& dir)
{
    return QDir(QString::fromStdString(dir)).entryList(QDir::Files, QDir::Name);
}

/** The run stamp of file names. */
const QString stamp = QStringLiteral("\\d{4}-\\d{2}-\\d{2}T\\d{2}-\\d{2}-\\d{2}");

/** The names of \a names that match \a pattern (a regular expression of the whole name in which
 *  "<S>" stands for a stamp). */
inline QStringList matching(const QStringList& names, QString pattern)
{
    pattern.replace(QStringLiteral("<S>"), stamp);
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
    QStringList found;
    for (const QString& n : names)
    {
        if (re.match(n).hasMatch())
        {
            found << n;
        }
    }
    return found;
}
} // namespace nmopttest

#endif
