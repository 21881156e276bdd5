#include <gtest/gtest.h>

#include "NMDataComponent.h"
#include "NMStubProcess.h"
#include "NMTableTestFixture.h"

namespace
{
const QStringList kColumns{QStringLiteral("rowidx"), QStringLiteral("value")};
} // namespace

/*! DataBuffer1, fed by Source with the landuse table, inside the aggregate Loop. */
class NMComponentTableQueryTest : public NMTableTestFixture
{
protected:
    NMComponentTableQueryTest()
    {
        loop = add(new NMTestAggregate(QStringLiteral("Loop")), QStringLiteral("Loop"));
        source = add(new NMTableSource(QStringLiteral("Source")), QStringLiteral("Source"), loop);
        source->output = wrap(landuseTable());
        buffer = add(new NMDataComponent(), QStringLiteral("DataBuffer1"), loop);
        buffer->setInputs({{QStringLiteral("Source")}});
    }

    QStringList columns(const QString& name)
    {
        return ctrl.getDataComponentProperties(name, NMModelController::NM_DATAPROP_COLUMNS);
    }

    NMTestAggregate* loop = nullptr;
    NMTableSource* source = nullptr;
    NMDataComponent* buffer = nullptr;
};

TEST_F(NMComponentTableQueryTest, AnEmptyBufferIsRunFirstAndGivesItsColumnsInOrder)
{
    ASSERT_TRUE(buffer->getOutput(0u).isNull());
    EXPECT_EQ(columns(QStringLiteral("DataBuffer1")), kColumns) << log();
    EXPECT_EQ(ctrl.getComponentTable(buffer).GetPointer(), source->output->getOTBTab().GetPointer());
    // held now: asking again runs nothing
    const int runs = count(QStringLiteral("Model run took"));
    EXPECT_EQ(columns(QStringLiteral("DataBuffer1")), kColumns);
    EXPECT_EQ(count(QStringLiteral("Model run took")), runs);
}

TEST_F(NMComponentTableQueryTest, DuringARunTheEmptyBufferIsNotRunAndHasNoColumns)
{
    QStringList duringRun;
    auto* asker = add(new NMTestComponent(QStringLiteral("Asker")), QStringLiteral("Asker"));
    asker->onUpdate = [&] { duringRun = columns(QStringLiteral("DataBuffer1")); duringRun << QStringLiteral("asked"); };
    ctrl.executeModel(QStringLiteral("Asker"));

    EXPECT_EQ(duringRun, QStringList{QStringLiteral("asked")});
    EXPECT_TRUE(buffer->getOutput(0u).isNull());
    EXPECT_EQ(count(QStringLiteral("There is already a model running!")), 1) << log();
}

TEST_F(NMComponentTableQueryTest, ComponentsWithoutTableGiveNone)
{
    // an aggregate whose process is no reader
    auto* aggr = add(new NMTestAggregate(QStringLiteral("Filter")), QStringLiteral("Filter"));
    aggr->setProcess(new NMStubProcess(QStringLiteral("NMStubProcess")));
    EXPECT_TRUE(columns(QStringLiteral("Filter")).isEmpty());
    EXPECT_TRUE(ctrl.getComponentTable(aggr).IsNull());
    EXPECT_TRUE(ctrl.getComponentTable(source).IsNull());
    EXPECT_TRUE(ctrl.getComponentTable(nullptr).IsNull());
}

TEST_F(NMComponentTableQueryTest, NullComponentAndOtherTypesLogADebugLine)
{
    EXPECT_TRUE(columns(QStringLiteral("nothing")).isEmpty());
    EXPECT_EQ(count(QStringLiteral("Failed fetching data component properties for NULL object!")), 1) << log();

    const auto otherType = static_cast<NMModelController::DataComponentPropertyType>(1);
    EXPECT_TRUE(ctrl.getDataComponentProperties(buffer, otherType).isEmpty());
    EXPECT_EQ(count(QStringLiteral("NMModelController::getDataComponentProperties() - unsupported property type!")), 1);
    EXPECT_TRUE(buffer->getOutput(0u).isNull());
}

struct HasAttributeCase
{
    const char* args;
    const char* expected;
};

void PrintTo(const HasAttributeCase& c, std::ostream* os)
{
    *os << c.args;
}

class NMHasAttributeCases : public NMComponentTableQueryTest, public ::testing::WithParamInterface<HasAttributeCase>
{
};

TEST_P(NMHasAttributeCases, AnswersOneOnlyForAColumnOfTheComponentsTable)
{
    // the requesting aggregate finds its members by UserID
    buffer->setUserID(QStringLiteral("landuse"));
    const QString text = QStringLiteral("$[func:hasAttribute(%1)]$").arg(QString::fromLatin1(GetParam().args));
    EXPECT_EQ(ctrl.processStringParameter(loop, text).toStdString(), GetParam().expected) << log();
}

INSTANTIATE_TEST_SUITE_P(Args, NMHasAttributeCases,
                         ::testing::Values(HasAttributeCase{"DataBuffer1, VALUE", "1"},
                                           HasAttributeCase{"DataBuffer1, rowidx", "1"},
                                           HasAttributeCase{"DataBuffer1, area", "0"},
                                           HasAttributeCase{"landuse, Value", "1"},
                                           HasAttributeCase{"nothing, value", "0"},
                                           HasAttributeCase{"Source, value", "0"},
                                           HasAttributeCase{"DataBuffer1", "0"}));

TEST_F(NMComponentTableQueryTest, HasAttributeWithoutHostIsZero)
{
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("hasAttribute"), {QStringLiteral("DataBuffer1"), QStringLiteral("value")},
                            nullptr),
              QStringLiteral("0"));
    EXPECT_EQ(ctrl.evalFunc(QStringLiteral("hasAttribute"), {QStringLiteral("DataBuffer1"), QStringLiteral("value")}, loop),
              QStringLiteral("1"));
}
