#ifndef NMRUNDURATION_H
#define NMRUNDURATION_H

#include <QString>

/*! A run's duration of \a msec milliseconds as the "min:sec" text of the lines that report it:
 *  whole minutes, then the remaining seconds with three significant digits ("1:2.5"). */
inline QString nmRunDuration(qint64 msec)
{
    const qint64 minutes = msec / 60000;
    const double seconds = static_cast<double>(msec % 60000) / 1000.0;
    return QStringLiteral("%1:%2").arg(minutes).arg(QString::number(seconds, 'g', 3));
}

#endif
