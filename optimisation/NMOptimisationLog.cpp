/*
 * Hands each message to the first receiver present: with both a process object and a logger
 * passed, observers of the object get the event and the logger isn't called.
 */
#include "NMOptimisationLog.h"

#include <QTime>

#include "itkNMLogEvent.h"
#include "itkProcessObject.h"

void nmOptimisationLog(itk::ProcessObject* procObj, NMLogger* logger, NMLogger::LogEventType type,
                       const QString& msg)
{
    if (procObj != nullptr)
    {
        // the logger's first four levels carry the event's numbers
        procObj->InvokeEvent(itk::NMLogEvent(msg.toStdString(), static_cast<itk::NMLogEvent::LogEventType>(type)));
    }
    else if (logger != nullptr)
    {
        nmLogNow(logger, type, msg, true);
    }
}
