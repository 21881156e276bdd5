/*
 * Builds small models from text tables and compares the execution order derived from them with
 * expected lists of pipes. The parameterised cases create components through the NMExecTestModel
 * fixture, give them time levels, map those levels and then query the root aggregate twice, first
 * for the components that end a pipe and then for the pipes themselves. Separate tests cover
 * nested aggregates, side effects of building a sequence, cyclic inputs and the helpers that
 * locate names in a finished sequence. Models have to be complete before the first query, because
 * the queries work on the state the components have at that moment.
 */
#include <vector>

#include "NMExecTestModel.h"
#include "NMMfwException.h"

namespace
{
/*! kind: 'R' source, 'F' filter, 'W' sink, 'B' data buffer, 'A' aggregate without process. */
struct NMSeqComp
{
    const char* name;
    char kind;
    // '|' separates the input lists of successive iteration steps and ',' the items in one list,
    // so "ImageReader1|ImageReader2" offers ImageReader1 at step 0 and ImageReader2 at step 1. An
    // empty text means no input list.
    const char* inputs;
    // Applied with setTimeLevel after the component has joined the root, so it is the final level
    // and not an offset.
    short level;
};

struct NMSeqCase
{
    const char* title;
    std::vector<NMSeqComp> comps;
    unsigned int level;
    // Zero-based, unlike setIterationStep() on a component, which counts from 1.
    int step;
    // Names separated by ',' in the order in which they must be returned; an empty text expects
    // none.
    const char* ends;
    // pipes separated by ';', members by ','
    const char* sequence;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of NMSeqCase. Failures then show the title instead of a byte dump of the struct.
void PrintTo(const NMSeqCase& c, std::ostream* os)
{
    *os << c.title;
}

// "A,B;C" becomes [[A, B], [C]]. An empty text becomes an empty list and not one empty pipe, which
// is what a model that runs nothing must yield.
QList<QStringList> pipes(const char* text)
{
    return nmParseLists(QString::fromLatin1(text), QLatin1Char(';'), QLatin1Char(','));
}
} // namespace

class NMExecSequenceCases : public NMExecTestModel, public ::testing::WithParamInterface<NMSeqCase>
{
};

// Checks the ends and the pipes of one case separately, so a failure tells whether the wrong
// components were chosen as ends or the way upstream from them was wrong.
TEST_P(NMExecSequenceCases, EndsAndPipes)
{
    const NMSeqCase& c = GetParam();
    for (const NMSeqComp& comp : c.comps)
    {
        const QString name = QString::fromLatin1(comp.name);
        const QString inputs = QString::fromLatin1(comp.inputs);
        NMModelComponent* added = nullptr;
        switch (comp.kind)
        {
        case 'R': addProcess<NMTestSource>(name, inputs); break;
        case 'F': addProcess<NMTestFilter>(name, inputs); break;
        case 'W': addProcess<NMTestSink>(name, inputs); break;
        case 'B': addBuffer(name, inputs); break;
        // A kind other than the four above also lands here, so a mistyped letter in a case
        // silently makes an aggregate.
        default: addAggregate(name, inputs); break;
        }
        // addProcess() returns the process and not its component, so the component is looked up by
        // name for every kind. The assertion after it also ends the test when adding failed, since
        // a fatal failure inside a helper leaves just that helper.
        added = ctrl.getComponent(name);
        ASSERT_NE(added, nullptr);
        added->setTimeLevel(comp.level);
    }

    // sequence() refreshes the level map itself, but the direct query below comes before it. The
    // map is therefore filled here, after the last level has been set.
    root->mapLevels();
    // The comparison depends on order. Skipping empty parts turns "" into an empty list; without
    // it the expectation would be a list with one empty name.
    EXPECT_EQ(root->findExecutableComponents(c.level, c.step),
              QString::fromLatin1(c.ends).split(QLatin1Char(','), Qt::SkipEmptyParts));
    EXPECT_EQ(sequence(root, c.level, c.step), pipes(c.sequence));
}

// Take the feedback case at step 1: DataBuffer1 uses its second list and pulls Filter1, whose
// input is DataBuffer1 again. The walk stops at that buffer, giving the pipe Filter1,DataBuffer1,
// and the writer gives Filter1,ImageWriter1. At step 5 a component with two lists uses index 1,
// the last one. In the output index case "ImageWriter1:1" pulls in ImageWriter1 by its bare name,
// yet ImageWriter1 keeps a pipe of its own, so it appears in both.
INSTANTIATE_TEST_SUITE_P(
    Models, NMExecSequenceCases,
    ::testing::Values(
        NMSeqCase{"chain",
                  {{"ImageReader1", 'R', "", 0}, {"Filter1", 'F', "ImageReader1", 0}, {"ImageWriter1", 'W', "Filter1", 0}},
                  0, 0, "ImageWriter1", "ImageReader1,Filter1,ImageWriter1"},
        NMSeqCase{"buffer filled before the pipe that reads it",
                  {{"ImageReader1", 'R', "", 0},
                   {"DataBuffer1", 'B', "ImageReader1", 0},
                   {"Filter1", 'F', "DataBuffer1", 0},
                   {"ImageWriter1", 'W', "Filter1", 0}},
                  0, 0, "DataBuffer1,ImageWriter1", "ImageReader1,DataBuffer1;Filter1,ImageWriter1"},
        NMSeqCase{"pipes stop at data components",
                  {{"ImageReader1", 'R', "", 0}, {"DataBuffer2", 'B', "ImageReader1", 0}, {"DataBuffer1", 'B', "DataBuffer2", 0}},
                  0, 0, "DataBuffer1", "DataBuffer1"},
        NMSeqCase{"buffers feeding each other are both ends",
                  {{"DataBuffer1", 'B', "DataBuffer2", 0}, {"DataBuffer2", 'B', "DataBuffer1", 0}},
                  0, 0, "DataBuffer1,DataBuffer2", "DataBuffer1;DataBuffer2"},
        NMSeqCase{"no sink and no buffer runs nothing",
                  {{"ImageReader1", 'R', "", 0}, {"Filter1", 'F', "ImageReader1", 0}},
                  0, 0, "", ""},
        NMSeqCase{"an output index joins by name but keeps the end",
                  {{"ImageReader1", 'R', "", 0}, {"ImageWriter1", 'W', "ImageReader1", 0}, {"ImageWriter2", 'W', "ImageWriter1:1", 0}},
                  0, 0, "ImageWriter1,ImageWriter2", "ImageReader1,ImageWriter1;ImageReader1,ImageWriter1,ImageWriter2"},
        NMSeqCase{"the step selects the input list",
                  {{"ImageReader1", 'R', "", 0},
                   {"ImageReader2", 'R', "", 0},
                   {"Filter1", 'F', "ImageReader1|ImageReader2", 0},
                   {"ImageWriter1", 'W', "Filter1", 0}},
                  0, 1, "ImageWriter1", "ImageReader2,Filter1,ImageWriter1"},
        NMSeqCase{"later steps use the last input list",
                  {{"ImageReader1", 'R', "", 0},
                   {"ImageReader2", 'R', "", 0},
                   {"Filter1", 'F', "ImageReader1|ImageReader2", 0},
                   {"ImageWriter1", 'W', "Filter1", 0}},
                  0, 5, "ImageWriter1", "ImageReader2,Filter1,ImageWriter1"},
        NMSeqCase{"a level without a sink",
                  {{"ImageReader1", 'R', "", 1}, {"ImageWriter1", 'W', "ImageReader1", 1}, {"Filter1", 'F', "ImageReader1", 0}},
                  0, 0, "", ""},
        NMSeqCase{"the pipe of a higher level",
                  {{"ImageReader1", 'R', "", 1}, {"ImageWriter1", 'W', "ImageReader1", 1}, {"Filter1", 'F', "ImageReader1", 0}},
                  1, 0, "ImageWriter1", "ImageReader1,ImageWriter1"},
        NMSeqCase{"an input at another level does not join",
                  {{"ImageReader1", 'R', "", 1}, {"ImageWriter1", 'W', "ImageReader1", 0}},
                  0, 0, "ImageWriter1", "ImageWriter1"},
        NMSeqCase{"an aggregate is an end", {{"AggrComp1", 'A', "", 0}}, 0, 0, "AggrComp1", "AggrComp1"},
        NMSeqCase{"an aggregate feeding a sink runs in a branch first",
                  {{"ImageReader1", 'R', "", 0}, {"AggrComp1", 'A', "ImageReader1", 0}, {"ImageWriter1", 'W', "AggrComp1", 0}},
                  0, 0, "ImageWriter1", "ImageReader1,AggrComp1;AggrComp1,ImageWriter1"},
        NMSeqCase{"feedback through a buffer is no cycle",
                  {{"ImageReader1", 'R', "", 0},
                   {"DataBuffer1", 'B', "ImageReader1|Filter1", 0},
                   {"Filter1", 'F', "DataBuffer1", 0},
                   {"ImageWriter1", 'W', "Filter1", 0}},
                  0, 1, "DataBuffer1,ImageWriter1", "Filter1,DataBuffer1;Filter1,ImageWriter1"}));

// The writer sits in AggrComp1 while its upstream filter and the readers sit in the root, so the
// walk has to leave the aggregate being run.
TEST_F(NMExecTestModel, NestedMemberPullsFromEnclosingAggregateAtItsStep)
{
    addProcess<NMTestSource>(QStringLiteral("ImageReader1"));
    addProcess<NMTestSource>(QStringLiteral("ImageReader2"));
    addProcess<NMTestFilter>(QStringLiteral("Filter1"), QStringLiteral("ImageReader1|ImageReader2"));
    NMExecAggregate* inner = addAggregate(QStringLiteral("AggrComp1"));
    addProcess<NMTestSink>(QStringLiteral("ImageWriter2"), QStringLiteral("Filter1"), inner);

    // Filter1 lives outside the running aggregate: its own iteration step picks its inputs
    processComp(QStringLiteral("Filter1"))->setIterationStep(2);
    // The step passed in is 0, which alone would select ImageReader1. Filter1's own step 2 counts
    // from 1 and so selects index 1, ImageReader2.
    EXPECT_EQ(sequence(inner, 0, 0), pipes("ImageReader2,Filter1,ImageWriter2"));
    processComp(QStringLiteral("Filter1"))->setIterationStep(1);
    EXPECT_EQ(sequence(inner, 0, 0), pipes("ImageReader1,Filter1,ImageWriter2"));
}

// Building a sequence has a side effect: a process component found upstream gets its internal
// filter object if it has none yet.
TEST_F(NMExecTestModel, UpstreamProcessWithoutFilterGetsOne)
{
    auto* reader = addProcess<NMTestSource>(QStringLiteral("ImageReader1"));
    addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("ImageReader1"));
    // Without this precondition the final check could pass on a filter that existed from the
    // start.
    ASSERT_EQ(reader->getInternalProc(), nullptr);
    sequence(root, 0, 0);
    EXPECT_NE(reader->getInternalProc(), nullptr);
}

// An upstream component whose iteration count evaluates to 0 is left out of the pipe, while the
// sink reading from it still forms a pipe alone.
TEST_F(NMExecTestModel, UpstreamAggregateRunningNoIterationDoesNotJoin)
{
    addProcess<NMTestSource>(QStringLiteral("ImageReader1"));
    addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("ImageReader1"));
    processComp(QStringLiteral("ImageReader1"))->setNumIterationsExpression({QStringLiteral("0")});
    EXPECT_EQ(sequence(root, 0, 0), pipes("ImageWriter1"));
}

// The parameter chooses the kind of cycle: true for two filters, false for two aggregates without
// a process.
class NMExecCycles : public NMExecTestModel, public ::testing::WithParamInterface<bool>
{
};

TEST_P(NMExecCycles, EndWithAnErrorInsteadOfRecursingForever)
{
    if (GetParam())
    {
        addProcess<NMTestFilter>(QStringLiteral("Filter1"), QStringLiteral("Filter2"));
        addProcess<NMTestFilter>(QStringLiteral("Filter2"), QStringLiteral("Filter1"));
        // The sink gives the walk an end to start from. It reaches Filter1, then Filter2, then
        // Filter1 again, which is the name the error has to carry.
        addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("Filter1"));
    }
    else
    {
        addAggregate(QStringLiteral("AggrComp1"), QStringLiteral("AggrComp2"));
        addAggregate(QStringLiteral("AggrComp2"), QStringLiteral("AggrComp1"));
        addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("AggrComp1"));
    }
    try
    {
        sequence(root, 0, 0);
        // Reached when nothing was thrown; without it the test would pass although the cycle went
        // unnoticed.
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMModelComponent_InvalidParameter);
        const std::string name = GetParam() ? "Filter1" : "AggrComp1";
        // The whole description is compared, so a change of wording in the exception has to be
        // repeated here.
        EXPECT_EQ(e.getDescription(), "Cyclic inputs: '" + name + "' is upstream of itself!") << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, NMExecCycles, ::testing::Values(true, false));

// These two lookups are static and work on the names alone, so no model is needed. Names match
// case-sensitively, and -1 stands for not found.
TEST(NMExecSequenceQueries, PositionsOfPipesAndMembers)
{
    const QList<QStringList> seq = pipes("A,B;C");
    EXPECT_EQ(NMIterableComponent::isInExecList(seq, QStringLiteral("B")), 0);
    EXPECT_EQ(NMIterableComponent::isInExecList(seq, QStringLiteral("C")), 1);
    EXPECT_EQ(NMIterableComponent::isInExecList(seq, QStringLiteral("D")), -1);
    EXPECT_EQ(NMIterableComponent::isInExecList(seq, QStringLiteral("b")), -1);

    const QList<QStringList> longer = pipes("A,B,C;D,E");
    // The pair holds the pipe index and the position counted through all pipes. E is the second
    // member of pipe 1, after the three members of pipe 0, hence 3 + 1 = 4.
    EXPECT_EQ(NMIterableComponent::findSourceComp(longer, QStringLiteral("E")), (std::vector<int>{1, 4}));
    EXPECT_EQ(NMIterableComponent::findSourceComp(longer, QStringLiteral("B")), (std::vector<int>{0, 1}));
    EXPECT_EQ(NMIterableComponent::findSourceComp(longer, QStringLiteral("X")), (std::vector<int>{-1, -1}));
}

TEST_F(NMExecTestModel, QueriesThatLookAtComponents)
{
    addProcess<NMTestSource>(QStringLiteral("ImageReader1"));
    addProcess<NMTestFilter>(QStringLiteral("Filter1"), QStringLiteral("ImageReader1|ImageReader2"));
    addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("Filter1"));
    addBuffer(QStringLiteral("DataBuffer1"), QStringLiteral("ImageReader1"));
    // "Unknown" has no component in the model. It must not disturb the search, yet it still counts
    // as a position: the second pipe starts at 2, so Filter1 is at 4 and ImageWriter1 at 5.
    const QList<QStringList> seq = pipes("ImageReader1,DataBuffer1;Unknown,ImageReader1,Filter1,ImageWriter1");

    EXPECT_EQ(root->isCompExecComp(seq, QStringLiteral("ImageWriter1")), 1);
    // a data buffer ends a pipe but holds no process
    EXPECT_EQ(root->isCompExecComp(seq, QStringLiteral("DataBuffer1")), -1);
    // Filter1 has a process but stands inside its pipe, and the query accepts a pipe's last
    // member.
    EXPECT_EQ(root->isCompExecComp(seq, QStringLiteral("Filter1")), -1);

    // Both DataBuffer1 at position 1 and Filter1 at position 4 read ImageReader1 at step 0; the
    // earlier one is returned.
    EXPECT_EQ(root->findTargetComp(seq, QStringLiteral("ImageReader1"), 0), (std::vector<int>{0, 1}));
    EXPECT_EQ(root->findTargetComp(seq, QStringLiteral("Filter1"), 0), (std::vector<int>{1, 5}));
    // ImageReader2 was never added and is known just as an input name. Filter1 lists it at index
    // 1, so step 1 finds Filter1 at position 4.
    EXPECT_EQ(root->findTargetComp(seq, QStringLiteral("ImageReader2"), 1), (std::vector<int>{1, 4}));
    // step 2 has no list of its own: no fallback to the last one
    EXPECT_EQ(root->findTargetComp(seq, QStringLiteral("ImageReader2"), 2), (std::vector<int>{-1, -1}));
}
