#include <functional>
#include <memory>

#include <QMetaProperty>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMTestComponents.h"
#include "NMTestShiftProcess.h"

namespace
{
/*! A property with a notify signal, and a value that differs from its default. */
struct NotifyCase
{
    const char* name;
    std::function<QObject*()> make;
    const char* property;
    QVariant value;
};

void PrintTo(const NotifyCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMPropertyNotify : public ::testing::TestWithParam<NotifyCase>
{
};

QObject* process()
{
    return new NMTestShiftProcess();
}

QObject* aggregate()
{
    return new NMTestAggregate(QStringLiteral("Aggr"));
}
} // namespace

TEST_P(NMPropertyNotify, WritingAValueEmitsTheNotifySignalOnceAndAgainNothing)
{
    const NotifyCase& c = GetParam();
    std::unique_ptr<QObject> obj(c.make());
    const QMetaObject* meta = obj->metaObject();
    const QMetaProperty prop = meta->property(meta->indexOfProperty(c.property));
    ASSERT_TRUE(prop.hasNotifySignal());
    // the signal in the form SIGNAL() gives, as QSignalSpy takes it
    const QByteArray signal = QByteArray("2") + prop.notifySignal().methodSignature();
    QSignalSpy spy(obj.get(), signal.constData());
    ASSERT_TRUE(spy.isValid());

    ASSERT_TRUE(obj->setProperty(c.property, c.value));
    EXPECT_EQ(spy.count(), 1);
    ASSERT_TRUE(obj->setProperty(c.property, c.value));
    EXPECT_EQ(spy.count(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Properties, NMPropertyNotify,
    ::testing::Values(
        NotifyCase{"ParameterHandling", process, "ParameterHandling", QVariant::fromValue(NMProcess::NM_CYCLE)},
        NotifyCase{"InputPixelType", process, "NMInputComponentType", QVariant::fromValue(NMItkDataObjectWrapper::NM_INT)},
        NotifyCase{"OutputPixelType", process, "NMOutputComponentType",
                   QVariant::fromValue(NMItkDataObjectWrapper::NM_INT)},
        NotifyCase{"InputDimensions", process, "InputNumDimensions", 3u},
        NotifyCase{"OutputDimensions", process, "OutputNumDimensions", 3u},
        NotifyCase{"InputBands", process, "InputNumBands", 4u},
        NotifyCase{"OutputBands", process, "OutputNumBands", 4u},
        NotifyCase{"TimeLevel", aggregate, "TimeLevel", QVariant::fromValue<short>(2)},
        NotifyCase{"NumIterations", aggregate, "NumIterations", 5u},
        NotifyCase{"NumIterationsExpression", aggregate, "NumIterationsExpression", QStringList{"3"}}),
    [](const ::testing::TestParamInfo<NotifyCase>& info) { return std::string(info.param.name); });
