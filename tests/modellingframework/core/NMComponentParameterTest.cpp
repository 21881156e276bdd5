/*
 * Checks how components answer parameter requests of the form "property:index" and how an
 * aggregate works out its iteration count from an expression. Lookups return a value or an error
 * text and do not throw, whereas an unusable iteration count throws an NMMfwException. The lookup
 * tests use single components without a controller; the iteration tests need one, because their
 * expressions refer to other components by name.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMStubProcess.h"
#include "NMTestParamComponent.h"

struct LookupCase
{
    const char* spec;
    QVariant expected;
};

void PrintTo(const LookupCase& c, std::ostream* os)
{
    *os << c.spec;
}

class NMModelParameterCases : public ::testing::TestWithParam<LookupCase>
{
protected:
    NMTestParamComponent comp{QStringLiteral("Param1")};
};

TEST_P(NMModelParameterCases, AnswersValueOrErrorText)
{
    const QVariant value = comp.getModelParameter(QString::fromUtf8(GetParam().spec));
    EXPECT_EQ(value, GetParam().expected) << value.toString().toStdString();
}

// Indices count from 1, and one past the end gives the last entry, so Names:9 answers "b". The
// index is checked before the value: Empty:0 complains about the index, Empty:1 about the NULL
// property. Names are case-sensitive, and an index such as "2 + 1" is not calculated.
INSTANTIATE_TEST_SUITE_P(
    Specs, NMModelParameterCases,
    ::testing::Values(LookupCase{"", QVariant()}, LookupCase{"Names:1", QStringLiteral("a")},
                      LookupCase{"Names:2", QStringLiteral("b")}, LookupCase{"Names:9", QStringLiteral("b")},
                      // without an index a component answers step 1
                      LookupCase{"Names", QStringLiteral("a")}, LookupCase{"Names::2", QStringLiteral("b")},
                      LookupCase{"Lists:1", QStringList{"x", "y"}}, LookupCase{"Lists:3", QStringList{"z"}},
                      LookupCase{"Count:1", 7}, LookupCase{"Count:99", 7},
                      LookupCase{"Names:0", QStringLiteral("ERROR - index '0' is invalid!")},
                      LookupCase{"Names:-2", QStringLiteral("ERROR - index '-2' is invalid!")},
                      LookupCase{"Names:x", QStringLiteral("ERROR - invalid index: x")},
                      LookupCase{"Count:2 + 1", QStringLiteral("ERROR - invalid index: 2 + 1")},
                      LookupCase{"Empty:1", QStringLiteral("ERROR - property 'Empty' is NULL!")},
                      LookupCase{"Empty:0", QStringLiteral("ERROR - index '0' is invalid!")},
                      LookupCase{"names:1", QStringLiteral("ERROR - invalid property: names")},
                      LookupCase{"Nope", QStringLiteral("ERROR - invalid property: Nope")},
                      LookupCase{":", QStringLiteral("ERROR - invalid property: ")}));

// At iteration step 2 a request without an index gives the second entry, "5", where a plain
// component would answer for step 1. An explicit index overrides the step.
TEST(NMIterableParameter, WithoutIndexAnswersTheCurrentStep)
{
    NMTestAggregate aggr(QStringLiteral("Aggr"));
    aggr.setNumIterationsExpression({QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
    aggr.setIterationStep(2);
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("NumIterationsExpression")), QVariant(QStringLiteral("5")));
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("NumIterationsExpression:3")), QVariant(QStringLiteral("6")));
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("IterationStep")), QVariant(2u));
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("Nope")), QVariant(QStringLiteral("ERROR - invalid property: Nope")));
}

// InputNumBands is answered by the held process and NumIterations by the aggregate itself; a name
// that neither has yields the usual error text.
TEST(NMIterableParameter, PropertyOnlyTheHeldProcessHasIsReadFromTheProcess)
{
    NMTestAggregate aggr(QStringLiteral("Aggr"));
    auto* proc = new NMStubProcess(QStringLiteral("NMStubProcess"));
    proc->setInputNumBands(3);
    aggr.setProcess(proc);
    aggr.setNumIterations(5);
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("InputNumBands:1")), QVariant(3u));
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("NumIterations:1")), QVariant(5u));
    EXPECT_EQ(aggr.getModelParameter(QStringLiteral("Nope:1")), QVariant(QStringLiteral("ERROR - invalid property: Nope")));
}

/*! An aggregate inside root (step 2) that counts its iterations by expression. */
class NMNumIterationsTest : public ::testing::Test
{
protected:
    NMNumIterationsTest()
    {
        root = new NMTestAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
        aggr = new NMTestAggregate(QStringLiteral("Loop"));
        ctrl.addComponent(aggr, root);
        root->setIterationStep(2);
        // The plain count of 9 is unlike the results of the expressions used below, so a 9 shows
        // that the fallback was taken.
        aggr->setNumIterations(9);
    }

    NMModelController ctrl;
    NMTestAggregate* root = nullptr;
    NMTestAggregate* aggr = nullptr;
};

TEST_F(NMNumIterationsTest, EvaluatesTheEntryOfTheStep)
{
    EXPECT_EQ(aggr->evalNumIterationsExpression(3), 9u);

    // $[root]$ stands for the root's iteration step, here 2, so the first entry gives 2 * 2 = 4.
    // Step 0 has no entry and falls back to the plain count of 9.
    aggr->setNumIterationsExpression({QStringLiteral("$[math:$[root]$*2]$"), QStringLiteral("3")});
    EXPECT_EQ(aggr->evalNumIterationsExpression(0), 9u);
    EXPECT_EQ(aggr->evalNumIterationsExpression(1), 4u);
    EXPECT_EQ(aggr->evalNumIterationsExpression(2), 3u);
    // later steps use the last entry
    EXPECT_EQ(aggr->evalNumIterationsExpression(5), 3u);

    // An empty entry falls back to the plain count, while "0" is a valid result and is returned as
    // zero.
    aggr->setNumIterationsExpression({QString(), QStringLiteral("0")});
    EXPECT_EQ(aggr->evalNumIterationsExpression(1), 9u);
    EXPECT_EQ(aggr->evalNumIterationsExpression(2), 0u);
}

struct BadIterCase
{
    const char* expr;
    const char* quoted;
};

class NMBadNumIterationsCases : public NMNumIterationsTest, public ::testing::WithParamInterface<BadIterCase>
{
};

TEST_P(NMBadNumIterationsCases, ThrowsWithTheResultQuoted)
{
    // The bad entry is the second of two; asking for step 5 reaches it because steps past the end
    // use the last entry.
    aggr->setNumIterationsExpression({QStringLiteral("2"), QString::fromUtf8(GetParam().expr)});
    QSignalSpy stopped(aggr, &NMIterableComponent::signalExecutionStopped);
    try
    {
        aggr->evalNumIterationsExpression(5);
        // FAIL returns from the test, so the signal count at the end is compared only after the
        // expected exception.
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMModelComponent_InvalidParameter);
        EXPECT_EQ(e.getSource(), "Loop");
        EXPECT_EQ(e.getDescription(), std::string("Loop::iterativeComponentUpdate(): ERROR - invalid "
                                                  "NumIterationsExpression '")
                                          + GetParam().quoted + "'!\n");
    }
    EXPECT_EQ(stopped.count(), 1);
}

// The message quotes the evaluated result, not the expression: 5/2 appears as 2.5, which is
// refused because it is not whole, and an unknown component appears as its error text.
INSTANTIATE_TEST_SUITE_P(Results, NMBadNumIterationsCases,
                         ::testing::Values(BadIterCase{"abc", "abc"}, BadIterCase{"-1", "-1"},
                                           BadIterCase{"$[math:5/2]$", "2.5"},
                                           BadIterCase{"$[Nobody]$", "ERROR: '$[Nobody]$' - component 'Nobody' not found!"}));
