/*
 * Packs a log text or a provenance record into an ITK event, so that it can travel through the
 * observer mechanism of any ITK object. The constructor used decides which half of the fields is
 * filled, and the getters return the other half empty or at its default. The contents are fixed at
 * construction, as there are no setters and assignment is deleted. An observer registered for this
 * event gets each log type and has to sort them by getLogType.
 */
#ifndef itkNMLogEvent_h
#define itkNMLogEvent_h

#include <ctime>
#include <cstdio>
#include <string>
#include <vector>

#include "itkEventObject.h"

namespace itk
{

/** \brief Carries one log message or one provenance fact out of an ITK object.
 *
 * A filter, table or image IO builds the event on the spot and invokes it on itself; the
 * process or component observing that object hands it on to its logger.
 */
class NMLogEvent : public EventObject
{
public:
    enum LogEventType
    {
        NM_LOG_DEBUG = 0,
        NM_LOG_INFO = 1,
        NM_LOG_WARN = 2,
        NM_LOG_ERROR = 3,
        NM_LOG_PROVN = 4
    };

    enum LogProvNType
    {
        NM_PROV_ENTITY = 0,
        NM_PROV_ACTIVITY,
        NM_PROV_GENERATION,
        NM_PROV_USAGE,
        NM_PROV_COMMUNICATION,
        NM_PROV_START,
        NM_PROV_END,
        NM_PROV_INVALIDATION,
        NM_PROV_DERIVATION,
        NM_PROV_AGENT,
        NM_PROV_ATTRIBUTION,
        NM_PROV_ASSOCIATION,
        NM_PROV_DELEGATION,
        NM_PROV_COLLECTION,
        NM_PROV_MEMBERSHIP
    };

    typedef NMLogEvent Self;
    typedef EventObject Superclass;

    NMLogEvent() : mType(NM_LOG_INFO), mProvNType(NM_PROV_ENTITY) { readTime(); }

    // The provenance type is only a filler here and says nothing about the message.
    NMLogEvent(const std::string& msg, LogEventType type)
        : mMsg(msg), mType(type), mProvNType(NM_PROV_ENTITY)
    {
        readTime();
    }

    // Leaves the message and the time empty. The log type is stored as given, so the caller has to
    // pass NM_LOG_PROVN for observers to recognise the record by its type.
    NMLogEvent(const LogEventType& type, const LogProvNType& provType,
               const std::vector<std::string>& args, const std::vector<std::string>& attrs)
        : mType(type), mArgs(args), mAttrs(attrs), mProvNType(provType)
    {
    }

    NMLogEvent(const Self& other) = default;
    ~NMLogEvent() override = default;
    void operator=(const Self&) = delete;

    // Makes a default event of the same kind without this one's contents; the caller owns it. ITK
    // uses it to remember which kind of event an observer was registered for.
    EventObject* MakeObject() const override { return new Self; }
    const char* GetEventName() const override { return "NMLogEvent"; }
    bool CheckEvent(const EventObject* e) const override
    {
        // Accepts this class and classes derived from it; a null pointer gives false.
        return dynamic_cast<const Self*>(e) != nullptr;
    }

    const std::string& getLogMsg() const { return mMsg; }
    const std::string& getLogTime() const { return mTime; }
    LogEventType getLogType() const { return mType; }
    LogProvNType getProvNType() const { return mProvNType; }
    const std::vector<std::string>& getProvNArgs() const { return mArgs; }
    const std::vector<std::string>& getProvNAttrs() const { return mAttrs; }

private:
    void readTime()
    {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        // localtime_r fills the caller's own struct, so threads that log at the same time do not
        // share a static buffer.
        localtime_r(&now, &local);
        char buf[16];
        // Pads each part to two digits, as in "09:05:07", and holds no date.
        std::snprintf(buf, sizeof(buf), "%.2d:%.2d:%.2d", local.tm_hour, local.tm_min, local.tm_sec);
        mTime = buf;
    }

    std::string mMsg;
    std::string mTime;
    LogEventType mType;
    std::vector<std::string> mArgs;
    std::vector<std::string> mAttrs;
    LogProvNType mProvNType;
};

} // namespace itk

#endif
