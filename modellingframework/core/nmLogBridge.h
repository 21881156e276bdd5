#ifndef NMLOGBRIDGE_H
#define NMLOGBRIDGE_H

#include "itkNMLogEvent.h"

#include "NMLogger.h"

// The filters' log events and the logger number their levels and provenance concepts alike, so
// that an event's values pass to the logger unchanged; every value is pinned here.
#define NM_SAME_LOG_VALUE(logger, event)                                                                   \
    static_assert(static_cast<int>(NMLogger::logger) == static_cast<int>(itk::NMLogEvent::event),          \
                  #logger " of the logger and the log event");
NM_SAME_LOG_VALUE(NM_LOG_DEBUG, NM_LOG_DEBUG)
NM_SAME_LOG_VALUE(NM_LOG_INFO, NM_LOG_INFO)
NM_SAME_LOG_VALUE(NM_LOG_WARN, NM_LOG_WARN)
NM_SAME_LOG_VALUE(NM_LOG_ERROR, NM_LOG_ERROR)
NM_SAME_LOG_VALUE(NM_PROV_ENTITY, NM_PROV_ENTITY)
NM_SAME_LOG_VALUE(NM_PROV_ACTIVITY, NM_PROV_ACTIVITY)
NM_SAME_LOG_VALUE(NM_PROV_GENERATION, NM_PROV_GENERATION)
NM_SAME_LOG_VALUE(NM_PROV_USAGE, NM_PROV_USAGE)
NM_SAME_LOG_VALUE(NM_PROV_COMMUNICATION, NM_PROV_COMMUNICATION)
NM_SAME_LOG_VALUE(NM_PROV_START, NM_PROV_START)
NM_SAME_LOG_VALUE(NM_PROV_END, NM_PROV_END)
NM_SAME_LOG_VALUE(NM_PROV_INVALIDATION, NM_PROV_INVALIDATION)
NM_SAME_LOG_VALUE(NM_PROV_DERIVATION, NM_PROV_DERIVATION)
NM_SAME_LOG_VALUE(NM_PROV_AGENT, NM_PROV_AGENT)
NM_SAME_LOG_VALUE(NM_PROV_ATTRIBUTION, NM_PROV_ATTRIBUTION)
NM_SAME_LOG_VALUE(NM_PROV_ASSOCIATION, NM_PROV_ASSOCIATION)
NM_SAME_LOG_VALUE(NM_PROV_DELEGATION, NM_PROV_DELEGATION)
NM_SAME_LOG_VALUE(NM_PROV_COLLECTION, NM_PROV_COLLECTION)
NM_SAME_LOG_VALUE(NM_PROV_MEMBERSHIP, NM_PROV_MEMBERSHIP)
#undef NM_SAME_LOG_VALUE

/** The logger's level of a log event's level (NM_LOG_DEBUG to NM_LOG_ERROR); a provenance event
 *  (NM_LOG_PROVN) has none. */
inline NMLogger::LogEventType NMLogLevelOf(itk::NMLogEvent::LogEventType type)
{
    return static_cast<NMLogger::LogEventType>(type);
}

/** The logger's provenance concept of a provenance event's concept. */
inline NMLogger::NMProvConcept NMProvConceptOf(itk::NMLogEvent::LogProvNType type)
{
    return static_cast<NMLogger::NMProvConcept>(type);
}

#endif
