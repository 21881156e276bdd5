#ifndef NMFILESYSTEMNAME_H
#define NMFILESYSTEMNAME_H

#include <string>

#include <QFile>
#include <QString>

/*! \a fileName as the file system's bytes, for the libraries that open files by a byte name
 *  (GDAL, SQLite, NetCDF, lp_solve, yaml-cpp). Through the locale codec a name that is no UTF-8
 *  keeps its bytes; toStdString() would give its UTF-8 text, which names no file. */
inline std::string nmFileSystemName(const QString& fileName)
{
    return QFile::encodeName(fileName).toStdString();
}

#endif
