#ifndef NMMODELVIEWWIDGET_INTERNAL_H
#define NMMODELVIEWWIDGET_INTERNAL_H

// The helpers that the sources of the model canvas (NMModelViewWidget) share.

#include <QString>

#include "NMLogger.h"

namespace nmcanvas
{
/*! Logs \a msg as an event of \a type through \a logger, if there is one. */
inline void logLine(NMLogger* logger, NMLogger::LogEventType type, const QString& msg)
{
    if (logger != nullptr)
    {
        nmLogNow(logger, type, msg, true);
    }
}
} // namespace nmcanvas

#endif
