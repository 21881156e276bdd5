#ifndef NMOPTIMISATIONLOG_H
#define NMOPTIMISATIONLOG_H

#include <QString>

#include "NMLogger.h"

namespace itk
{
class ProcessObject;
}

/*! Sends one message of the optimisation engine or of its data-set facade: as an
 *  itk::NMLogEvent invoked on \a procObj when one is set, else to \a logger with the local
 *  time of day, else nowhere. */
void nmOptimisationLog(itk::ProcessObject* procObj, NMLogger* logger, NMLogger::LogEventType type,
                       const QString& msg);

#endif
