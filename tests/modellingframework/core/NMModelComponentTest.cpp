/*
 * Pins down how a model component changes its own state and what it signals while doing so.
 * Lambdas append to a string list where the sequence of signals matters, and QSignalSpy counts
 * them where it does not. The time level cases attach a component to a host aggregate and check
 * the lower limit this sets. For logging, events are handed straight to ProcessLogEvent() and the
 * finished lines are picked up from the logger's signal.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "itkEventObject.h"
#include "itkNMLogEvent.h"

#include "NMLogger.h"
#include "NMTestComponents.h"

TEST(NMModelComponent, SetUserIDSimplifiesAndSignalsInOrder)
{
    NMTestComponent comp(QStringLiteral("Reader1"));
    QStringList order;
    QObject::connect(&comp, &NMModelComponent::NMModelComponentChanged, [&] { order << "changed"; });
    QObject::connect(&comp, &NMModelComponent::nmChanged, [&] { order << "nm"; });
    QObject::connect(&comp, &NMModelComponent::ComponentUserIDChanged,
                     [&](QString oldID, QString newID) { order << "id:" + oldID + ">" + newID; });

    comp.setUserID(QStringLiteral("  a   b "));
    EXPECT_EQ(comp.getUserID(), QStringLiteral("a b"));
    // Nothing stands before the ">" because the old ID was still empty. The new ID arrives in the
    // signal already simplified, without padding and with the inner blanks reduced to one.
    EXPECT_EQ(order, QStringList({"changed", "nm", "id:>a b"}));

    order.clear();
    comp.setUserID(QStringLiteral("a b"));
    // Setting an identical ID is silent.
    EXPECT_TRUE(order.isEmpty());

    // the comparison is made before simplification, so padding still signals
    comp.setUserID(QStringLiteral(" a b "));
    EXPECT_EQ(comp.getUserID(), QStringLiteral("a b"));
    EXPECT_EQ(order, QStringList({"changed", "nm", "id:a b>a b"}));
}

TEST(NMModelComponent, DescriptionSignals)
{
    NMTestComponent comp(QStringLiteral("C"));
    QSignalSpy nm(&comp, &NMModelComponent::nmChanged);
    QSignalSpy descr(&comp, &NMModelComponent::ComponentDescriptionChanged);
    comp.setDescription(QStringLiteral("reads the land use"));
    EXPECT_EQ(comp.getDescription(), QStringLiteral("reads the land use"));
    EXPECT_EQ(nm.count(), 1);
    ASSERT_EQ(descr.count(), 1);
    EXPECT_EQ(descr.at(0).at(0).toString(), QStringLiteral("reads the land use"));
}

struct TimeLevelCase
{
    // The host's level is a lower limit, not an upper one: with a host at 2, a request for 5 stays
    // 5 but a request for 1 is raised to 2. Without a host the limit is 0, so -3 becomes 0.
    int hostLevel; // -1: no host
    short startLevel;
    short requested;
    short expected;
};

void PrintTo(const TimeLevelCase& c, std::ostream* os)
{
    *os << "host " << c.hostLevel << " from " << c.startLevel << " to " << c.requested;
}

class NMModelComponentTimeLevel : public ::testing::TestWithParam<TimeLevelCase>
{
};

TEST_P(NMModelComponentTimeLevel, ClampedToHostAndZero)
{
    const TimeLevelCase& c = GetParam();
    NMTestAggregate host(QStringLiteral("Aggr"));
    NMTestComponent comp(QStringLiteral("C"));
    // The start level is put in place before the host is attached, so a component may begin above
    // its host, as in the case going from 4 to 3.
    comp.changeTimeLevel(c.startLevel);
    if (c.hostLevel >= 0)
    {
        host.changeTimeLevel(c.hostLevel);
        comp.setHostComponent(&host);
    }
    comp.setTimeLevel(c.requested);
    EXPECT_EQ(comp.getTimeLevel(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Levels, NMModelComponentTimeLevel,
                         ::testing::Values(TimeLevelCase{2, 0, 5, 5}, TimeLevelCase{2, 0, 1, 2},
                                           TimeLevelCase{-1, 0, -3, 0}, TimeLevelCase{-1, 4, 1, 1},
                                           TimeLevelCase{3, 4, 0, 3}));

TEST(NMModelComponent, ChangeTimeLevelClampsAtZeroAndSignals)
{
    NMTestComponent comp(QStringLiteral("C"));
    comp.changeTimeLevel(2);
    QStringList order;
    QObject::connect(&comp, &NMModelComponent::TimeLevelChanged,
                     [&](short level) { order << QStringLiteral("level%1").arg(level); });
    QObject::connect(&comp, &NMModelComponent::nmChanged, [&] { order << "nm"; });
    comp.changeTimeLevel(-5);
    EXPECT_EQ(comp.getTimeLevel(), 0);
    // The signal carries the clamped level, not the value passed in, and precedes nmChanged.
    EXPECT_EQ(order, QStringList({"level0", "nm"}));
}

TEST(NMModelComponent, InputsPropertyAndDefaults)
{
    NMTestComponent comp(QStringLiteral("C"));
    const QList<QStringList> inputs{{"Reader:1"}, {"Reader:2", "Mask"}};
    QSignalSpy changed(&comp, &NMModelComponent::NMModelComponentChanged);
    // QObject::setProperty() returns true only for a declared property, so this also proves that
    // Inputs is known to the meta-object.
    EXPECT_TRUE(comp.setProperty("Inputs", QVariant::fromValue(inputs)));
    EXPECT_EQ(comp.getInputs(), inputs);
    EXPECT_EQ(comp.property("Inputs").value<QList<QStringList>>(), inputs);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(comp.getOutputNames().isEmpty());
}

// Member order matters: the logger has to exist before the spy can connect to it, and it is
// destroyed after the component that holds a pointer to it.
class NMModelComponentLogEvent : public ::testing::Test
{
protected:
    NMLogger logger;
    NMTestComponent comp{QStringLiteral("Reader1")};
    QSignalSpy lines{&logger, &NMLogger::sendLogMsg};
};

TEST_F(NMModelComponentLogEvent, NameIsUserIdOrObjectName)
{
    comp.setLogger(&logger);
    const itk::NMLogEvent done("done", itk::NMLogEvent::NM_LOG_INFO);
    // The time is taken from the event itself, which keeps the expected lines independent of the
    // clock. The error event further down is a temporary with its own time, so its line is
    // compared by its ending.
    const QString time = QString::fromStdString(done.getLogTime());

    comp.ProcessLogEvent(nullptr, done);
    comp.setUserID(QStringLiteral("Input"));
    comp.ProcessLogEvent(nullptr, done);
    comp.ProcessLogEvent(nullptr, itk::NMLogEvent("bad", itk::NMLogEvent::NM_LOG_ERROR));

    ASSERT_EQ(lines.count(), 3);
    EXPECT_EQ(lines.at(0).at(0).toString(), time + QStringLiteral(" INFO: Reader1: done \n"));
    EXPECT_EQ(lines.at(1).at(0).toString(), time + QStringLiteral(" INFO: Input: done \n"));
    EXPECT_TRUE(lines.at(2).at(0).toString().endsWith(QStringLiteral(" ERROR: Input: bad \n")));
}

TEST_F(NMModelComponentLogEvent, OtherEventsAndMissingLoggerAreIgnored)
{
    // No logger is set yet, so this event is dropped, not kept for later. The second event does
    // have a logger but is not a log event.
    comp.ProcessLogEvent(nullptr, itk::NMLogEvent("done", itk::NMLogEvent::NM_LOG_INFO));
    comp.setLogger(&logger);
    comp.ProcessLogEvent(nullptr, itk::ProgressEvent());
    EXPECT_EQ(lines.count(), 0);
}

TEST(NMModelComponent, InitAttributesKeepsIdentity)
{
    NMTestAggregate host(QStringLiteral("Aggr"));
    NMTestComponent comp(QStringLiteral("C"));
    NMLogger logger;
    comp.setUserID(QStringLiteral("id"));
    comp.setHostComponent(&host);
    comp.changeTimeLevel(3);
    comp.setLogger(&logger);
    // Host, time level and logger fall back to their defaults here, while the user ID survives.
    comp.initAttributes();
    EXPECT_EQ(comp.getHostComponent(), nullptr);
    EXPECT_EQ(comp.getTimeLevel(), 0);
    EXPECT_EQ(comp.getLogger(), nullptr);
    EXPECT_EQ(comp.getUserID(), QStringLiteral("id"));
}
