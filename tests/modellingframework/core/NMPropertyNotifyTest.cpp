/*
 * Checks two promises of Qt properties on model components and processes: which notify signal a
 * property declares, and whether its setter emits on each write, even of an equal value. Both are
 * table-driven: a case row carries a factory, a property name and the expected signal, and the
 * test body builds a fresh object from it and works through the meta-object system alone. Two
 * plain tests cover what the tables can't express: a signal declared twice in a class hierarchy,
 * and setters that stay silent when nothing changes.
 */
#include <functional>
#include <memory>

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMDataComponent.h"
#include "NMDataRefComponent.h"
#include "NMParameterTable.h"
#include "NMTestComponents.h"
#include "NMTestShiftProcess.h"

namespace
{
QObject* process()
{
    return new NMTestShiftProcess();
}

QObject* aggregate()
{
    return new NMTestAggregate(QStringLiteral("Aggr"));
}

QObject* dataBuffer()
{
    return new NMDataComponent();
}

QObject* parameterTable()
{
    return new NMParameterTable();
}

QObject* dataReference()
{
    return new NMDataRefComponent();
}

/*! A property and the notify signal its class declares for it (empty: none). */
struct NotifyNameCase
{
    // Becomes the last part of the test's name through the lambda at the end of the table, so it
    // must be unique there and hold only letters, digits and underscores.
    const char* name;
    // Called inside the test body, so the object is made when the test runs and no two cases share
    // one; the caller owns the result.
    std::function<QObject*()> make;
    const char* property;
    const char* notify;
};

// Found by GoogleTest through argument-dependent lookup; a failing case then prints its name
// instead of the raw bytes of the struct.
void PrintTo(const NotifyNameCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMPropertyNotifyName : public ::testing::TestWithParam<NotifyNameCase>
{
};

/*! A setter, a value to write twice, and a signal that announces each write. */
struct WriteCase
{
    const char* name;
    std::function<QObject*()> make;
    const char* property;
    // Has to hold the type the property reads back as, because the test compares the two variants
    // after writing; hence fromValue<short>(2) for TimeLevel and not a plain 2.
    QVariant value;
    // taken from its declaring class: by name, a sequential aggregate's NMModelComponentChanged
    // is the one it declares again and never emits
    QMetaMethod signal;
};

void PrintTo(const WriteCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMSetterAnnouncesEveryWrite : public ::testing::TestWithParam<WriteCase>
{
};
} // namespace

TEST_P(NMPropertyNotifyName, IsTheDeclaredSignal)
{
    // The reference stays valid for the whole test, as GoogleTest keeps the parameter.
    const NotifyNameCase& c = GetParam();
    std::unique_ptr<QObject> obj(c.make());
    const QMetaObject* meta = obj->metaObject();
    const int index = meta->indexOfProperty(c.property);
    // indexOfProperty() gives -1 for an unknown name, so a renamed property stops the test here
    // instead of passing as one without a signal.
    ASSERT_GE(index, 0);
    const QMetaProperty prop = meta->property(index);
    // A property without NOTIFY yields an invalid QMetaMethod, whose name is empty and so equals
    // the "" of the table. The name comes without its parameter list.
    EXPECT_EQ(QByteArray(prop.notifySignal().name()), QByteArray(c.notify));
}

// The label and the property may differ: InputPixelType runs as
// Properties/NMPropertyNotifyName.IsTheDeclaredSignal/InputPixelType but looks up
// NMInputComponentType.
INSTANTIATE_TEST_SUITE_P(
    Properties, NMPropertyNotifyName,
    ::testing::Values(NotifyNameCase{"InputComponents", process, "InputComponents", ""},
                      NotifyNameCase{"ParameterHandling", process, "ParameterHandling", "NMProcessChanged"},
                      NotifyNameCase{"InputPixelType", process, "NMInputComponentType", "NMProcessChanged"},
                      NotifyNameCase{"OutputPixelType", process, "NMOutputComponentType", "NMProcessChanged"},
                      NotifyNameCase{"InputDimensions", process, "InputNumDimensions", "NMProcessChanged"},
                      NotifyNameCase{"OutputDimensions", process, "OutputNumDimensions", "NMProcessChanged"},
                      NotifyNameCase{"InputBands", process, "InputNumBands", "NMProcessChanged"},
                      NotifyNameCase{"OutputBands", process, "OutputNumBands", "NMProcessChanged"},
                      NotifyNameCase{"UserID", aggregate, "UserID", ""},
                      NotifyNameCase{"Description", aggregate, "Description", ""},
                      NotifyNameCase{"TimeLevel", aggregate, "TimeLevel", "NMModelComponentChanged"},
                      NotifyNameCase{"Inputs", aggregate, "Inputs", "NMModelComponentChanged"},
                      NotifyNameCase{"IterationStep", aggregate, "IterationStep", ""},
                      NotifyNameCase{"NumIterations", aggregate, "NumIterations", "NMModelComponentChanged"},
                      NotifyNameCase{"NumIterationsExpression", aggregate, "NumIterationsExpression",
                                     "NMModelComponentChanged"}),
    [](const ::testing::TestParamInfo<NotifyNameCase>& info) { return std::string(info.param.name); });

// A plain TEST can use this suite name because the parameterised one is registered with its
// prefix, as Properties/NMPropertyNotifyName.
TEST(NMPropertyNotifyName, TheIterationCountsNotifyThroughTheAggregatesOwnSignal)
{
    // the sequential aggregate declares the signal again, and its two properties name that one
    NMTestAggregate aggr(QStringLiteral("Aggr"));
    const QMetaObject* meta = aggr.metaObject();
    for (const char* name : {"NumIterations", "NumIterationsExpression"})
    {
        const QMetaMethod notify = meta->property(meta->indexOfProperty(name)).notifySignal();
        // Both classes have a signal of this name, so comparing names would prove nothing; the
        // enclosing meta-object tells which declaration the property refers to.
        EXPECT_EQ(notify.enclosingMetaObject(), &NMSequentialIterComponent::staticMetaObject) << name;
    }
    EXPECT_EQ(meta->property(meta->indexOfProperty("TimeLevel")).notifySignal().enclosingMetaObject(),
              &NMModelComponent::staticMetaObject);

    // it never emits its own: structural changes come through the base's signal
    QSignalSpy own(&aggr, SIGNAL(NMModelComponentChanged()));
    // The member pointer picks the base class's declaration, while the SIGNAL() string above is
    // resolved by name from the most derived class upwards and finds the redeclared one.
    QSignalSpy base(&aggr, &NMModelComponent::NMModelComponentChanged);
    aggr.setInputs({{QStringLiteral("Reader")}});
    EXPECT_EQ(own.count(), 0);
    EXPECT_EQ(base.count(), 1);
}

TEST_P(NMSetterAnnouncesEveryWrite, AlsoWhenTheValueIsUnchanged)
{
    const WriteCase& c = GetParam();
    std::unique_ptr<QObject> obj(c.make());
    QSignalSpy spy(obj.get(), c.signal);
    // A spy on a signal the object doesn't have is invalid and would count 0, which would look
    // like a silent setter.
    ASSERT_TRUE(spy.isValid()) << c.signal.methodSignature().toStdString();

    // setProperty() returns false for a name that isn't declared and adds a dynamic property
    // instead, so a misspelt name ends the test here.
    ASSERT_TRUE(obj->setProperty(c.property, c.value));
    ASSERT_TRUE(obj->setProperty(c.property, c.value));
    // The second write repeats the value of the first, so a setter that skips equal values would
    // give a count of 1 at most.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(obj->property(c.property), c.value);
}

// A setter that raises two signals has two rows, the second with "Announced" in its name: writing
// Description must emit both nmChanged and ComponentDescriptionChanged. InputComponents is listed
// too, although it declares no notify signal.
INSTANTIATE_TEST_SUITE_P(
    Setters, NMSetterAnnouncesEveryWrite,
    ::testing::Values(
        WriteCase{"ParameterHandling", process, "ParameterHandling", QVariant::fromValue(NMProcess::NM_CYCLE),
                  QMetaMethod::fromSignal(&NMProcess::nmChanged)},
        WriteCase{"InputDimensions", process, "InputNumDimensions", 3u, QMetaMethod::fromSignal(&NMProcess::nmChanged)},
        WriteCase{"OutputDimensions", process, "OutputNumDimensions", 3u, QMetaMethod::fromSignal(&NMProcess::nmChanged)},
        WriteCase{"InputBands", process, "InputNumBands", 4u, QMetaMethod::fromSignal(&NMProcess::nmChanged)},
        WriteCase{"OutputBands", process, "OutputNumBands", 4u, QMetaMethod::fromSignal(&NMProcess::nmChanged)},
        WriteCase{"InputComponents", process, "InputComponents",
                  QVariant::fromValue(QList<QStringList>{{QStringLiteral("Reader")}}),
                  QMetaMethod::fromSignal(&NMProcess::nmChanged)},
        WriteCase{"InputComponentsAnnounced", process, "InputComponents",
                  QVariant::fromValue(QList<QStringList>{{QStringLiteral("Reader")}}),
                  QMetaMethod::fromSignal(&NMProcess::signalInputChanged)},
        WriteCase{"Description", aggregate, "Description", QStringLiteral("smooth"),
                  QMetaMethod::fromSignal(&NMModelComponent::nmChanged)},
        WriteCase{"DescriptionAnnounced", aggregate, "Description", QStringLiteral("smooth"),
                  QMetaMethod::fromSignal(&NMModelComponent::ComponentDescriptionChanged)},
        WriteCase{"TimeLevel", aggregate, "TimeLevel", QVariant::fromValue<short>(2),
                  QMetaMethod::fromSignal(&NMModelComponent::nmChanged)},
        WriteCase{"TimeLevelAnnounced", aggregate, "TimeLevel", QVariant::fromValue<short>(2),
                  QMetaMethod::fromSignal(&NMModelComponent::TimeLevelChanged)},
        WriteCase{"AggregateInputs", aggregate, "Inputs",
                  QVariant::fromValue(QList<QStringList>{{QStringLiteral("Reader")}}),
                  QMetaMethod::fromSignal(&NMModelComponent::NMModelComponentChanged)},
        WriteCase{"NumIterationsExpression", aggregate, "NumIterationsExpression", QStringList{QStringLiteral("3")},
                  QMetaMethod::fromSignal(&NMSequentialIterComponent::NumIterationsExpressionChanged)},
        WriteCase{"IsStreamable", dataBuffer, "IsStreamable", true,
                  QMetaMethod::fromSignal(&NMModelComponent::nmChanged)},
        WriteCase{"TableName", parameterTable, "TableName", QStringLiteral("crops"),
                  QMetaMethod::fromSignal(&NMModelComponent::nmChanged)},
        WriteCase{"DataComponentName", dataReference, "DataComponentName", QStringLiteral("DataBuffer1"),
                  QMetaMethod::fromSignal(&NMModelComponent::nmChanged)}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(NMSetterAnnouncesEveryWrite, ExceptAnUnchangedPixelTypeOrIdentifier)
{
    // a new pixel type makes a new filter, so an equal one must change nothing
    NMTestShiftProcess proc;
    // This first write comes before the spy exists, so only the repeated write below can be
    // counted.
    proc.setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    QSignalSpy typeChanged(&proc, &NMProcess::nmChanged);
    proc.setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    EXPECT_EQ(typeChanged.count(), 0);

    NMTestAggregate aggr(QStringLiteral("Aggr"));
    aggr.setUserID(QStringLiteral("dem"));
    QSignalSpy idChanged(&aggr, &NMModelComponent::nmChanged);
    aggr.setUserID(QStringLiteral("dem"));
    EXPECT_EQ(idChanged.count(), 0);
}
