#ifndef NMQSTRINGPRINTER_H
#define NMQSTRINGPRINTER_H

#include <ostream>

#include <QString>

// lets GoogleTest show texts in failure messages instead of their bytes
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

#endif
