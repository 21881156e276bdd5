#ifndef NMFEATURECOLUMNS_H
#define NMFEATURECOLUMNS_H

#include <QLatin1String>
#include <QString>

/*! The columns that the system keeps beside the user's own in the feature table of a vector
 *  layer: per ring its feature number, its hole mark (1 for a hole ring) and its selection mark.
 *  Tables handed to users leave them out. */
constexpr const char nmIdColumn[] = "nm_id";
constexpr const char nmHoleColumn[] = "nm_hole";
constexpr const char nmSelColumn[] = "nm_sel";

/*! True for one of the three columns above (exact name). */
inline bool nmIsFeatureColumn(const QString& name)
{
    return name == QLatin1String(nmIdColumn) || name == QLatin1String(nmHoleColumn) ||
           name == QLatin1String(nmSelColumn);
}

#endif
