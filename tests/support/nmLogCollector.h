/*
 * Registers a callback on an ITK object and stores what its log events carry, so that a test can
 * query them afterwards. observe() ties the collector to a subject, collect() appends to five
 * parallel vectors for an event, and has(), count() and messages() read them back. Index i means
 * the same event in the five vectors.
 */
#ifndef nmLogCollector_h
#define nmLogCollector_h

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "itkCommand.h"
#include "itkNMLogEvent.h"

namespace nmtest
{

/** Collects, in order, the itk::NMLogEvents an object invokes on itself: each event's level and
 *  message, and for provenance records their concept, arguments and attributes. */
class LogCollector
{
public:
    LogCollector() = default;
    explicit LogCollector(itk::Object* subject) { observe(subject); }

    void observe(itk::Object* subject)
    {
        mCommand = itk::CStyleCommand::New();
        // The command keeps a plain pointer to this collector, so the collector must stay at its
        // address and outlive the events of its subject.
        mCommand->SetClientData(this);
        mCommand->SetCallback(&LogCollector::collect);
        subject->AddObserver(itk::NMLogEvent(), mCommand);
    }

    /** Whether a message of \a type contains \a part. */
    bool has(const std::string& part, itk::NMLogEvent::LogEventType type) const
    {
        for (std::size_t i = 0; i < mMsgs.size(); ++i)
        {
            if (mTypes[i] == type && mMsgs[i].find(part) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

    std::size_t count(itk::NMLogEvent::LogEventType type) const
    {
        std::size_t n = 0;
        for (const itk::NMLogEvent::LogEventType t : mTypes)
        {
            n += t == type ? 1 : 0;
        }
        return n;
    }

    /** The messages with their levels. */
    std::vector<std::pair<std::string, itk::NMLogEvent::LogEventType>> messages() const
    {
        std::vector<std::pair<std::string, itk::NMLogEvent::LogEventType>> list;
        for (std::size_t i = 0; i < mMsgs.size(); ++i)
        {
            list.emplace_back(mMsgs[i], mTypes[i]);
        }
        return list;
    }

    // These vectors grow together in collect(); changing one alone would pair messages with the
    // wrong levels.
    std::vector<itk::NMLogEvent::LogEventType> mTypes;
    std::vector<std::string> mMsgs;
    std::vector<itk::NMLogEvent::LogProvNType> mProvTypes;
    std::vector<std::vector<std::string>> mArgs;
    std::vector<std::vector<std::string>> mAttrs;

private:
    static void collect(itk::Object*, const itk::EventObject& event, void* self)
    {
        // The observer is registered for NMLogEvent, so the reference cast fits; another event
        // type would throw std::bad_cast.
        const auto& e = dynamic_cast<const itk::NMLogEvent&>(event);
        auto* collector = static_cast<LogCollector*>(self);
        collector->mTypes.push_back(e.getLogType());
        collector->mMsgs.push_back(e.getLogMsg());
        collector->mProvTypes.push_back(e.getProvNType());
        collector->mArgs.push_back(e.getProvNArgs());
        collector->mAttrs.push_back(e.getProvNAttrs());
    }

    itk::CStyleCommand::Pointer mCommand;
};

} // namespace nmtest

#endif
