#ifndef NMTABLEFILESUFFIXES_H
#define NMTABLEFILESUFFIXES_H

#include <QStringList>

/*! The suffixes of table databases (SQLite files), in the order in which the engine looks for a
 *  scenario's data set. Callers compare with the case they need. */
inline const QStringList& nmDatabaseSuffixes()
{
    static const QStringList suffixes{QStringLiteral("ovd"), QStringLiteral("db"), QStringLiteral("sqlite"),
                                      QStringLiteral("gpkg")};
    return suffixes;
}

/*! The suffixes of the other table files that are opened as tables: dBASE, delimited text and
 *  Excel files. */
inline const QStringList& nmOtherTableSuffixes()
{
    static const QStringList suffixes{QStringLiteral("dbf"), QStringLiteral("csv"), QStringLiteral("txt"),
                                      QStringLiteral("xls")};
    return suffixes;
}

#endif
