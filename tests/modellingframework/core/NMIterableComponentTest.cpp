/*
 * Exercises aggregates as containers: the linked chain of their members, time levels, searches by
 * name and user ID, iteration settings and ownership. The first fixture holds an aggregate and
 * three components that a test adds itself, so that it can watch each step of linking. The second
 * places a root in a controller, which tests need where input names are resolved or a whole
 * subtree is affected. Signal spies count notifications, because when a change is announced is
 * part of the expected behaviour.
 */
#include <gtest/gtest.h>

#include <QPointer>
#include <QSignalSpy>

#include "NMConditionalIterComponent.h"
#include "NMModelController.h"
#include "NMTestComponents.h"

namespace
{
// Reads the members through the iterator, so the result shows the order of the links.
QStringList chainNames(NMIterableComponent& aggr)
{
    QStringList names;
    for (NMModelComponentIterator it = aggr.getComponentIterator(); !it.isAtEnd(); ++it)
    {
        names << (*it)->objectName();
    }
    return names;
}
} // namespace

class NMAggregateChain : public ::testing::Test
{
protected:
    NMAggregateChain()
    {
        for (const char* name : {"A", "B", "C"})
        {
            // Passing the aggregate here does not make the component a member; that takes
            // addModelComponent().
            comps << new NMTestComponent(QString::fromLatin1(name), &aggr);
        }
    }

    void addAll()
    {
        for (NMTestComponent* c : qAsConst(comps))
        {
            aggr.addModelComponent(c);
        }
    }

    NMTestAggregate aggr{QStringLiteral("Aggr")};
    QList<NMTestComponent*> comps;
};

// The first member joins without a change signal, and each later one sends one: three additions,
// two signals.
TEST_F(NMAggregateChain, AddLinksInOrderAndSignalsFromSecondMember)
{
    QSignalSpy changed(&aggr, &NMModelComponent::NMModelComponentChanged);
    aggr.addModelComponent(comps[0]);
    EXPECT_EQ(changed.count(), 0);
    aggr.addModelComponent(comps[1]);
    aggr.addModelComponent(comps[2]);
    EXPECT_EQ(changed.count(), 2);

    EXPECT_EQ(chainNames(aggr), QStringList({"A", "B", "C"}));
    EXPECT_EQ(aggr.countComponents(), 3);
    EXPECT_EQ(aggr.getLastInternalComponent(), comps[2]);
    EXPECT_EQ(comps[1]->getUpstreamModelComponent(), comps[0]);
    EXPECT_EQ(comps[1]->getDownstreamModelComponent(), comps[2]);
    for (NMTestComponent* c : qAsConst(comps))
    {
        EXPECT_EQ(c->getHostComponent(), &aggr);
    }
}

// A joining member gets the higher of its own level and the aggregate's: 0 is raised to 2, while 4
// stays.
TEST_F(NMAggregateChain, MembersJoinAtLeastAtTheAggregatesLevel)
{
    aggr.changeTimeLevel(2);
    comps[1]->changeTimeLevel(4);
    aggr.addModelComponent(comps[0]);
    aggr.addModelComponent(comps[1]);
    EXPECT_EQ(comps[0]->getTimeLevel(), 2);
    EXPECT_EQ(comps[1]->getTimeLevel(), 4);
}

// The argument is a difference, not a target. Up by 2, everything is at 2, and comps[0] is then
// set to 4. Down by 3, the aggregate goes from 2 to 0 instead of -1, comps[0] from 4 to 1 and
// comps[1] from 2 to 0.
TEST_F(NMAggregateChain, ChangeTimeLevelMovesTheSubTreeClampingEachLevel)
{
    addAll();
    aggr.changeTimeLevel(2);
    comps[0]->setTimeLevel(4);
    aggr.changeTimeLevel(-3);
    EXPECT_EQ(aggr.getTimeLevel(), 0);
    EXPECT_EQ(comps[0]->getTimeLevel(), 1);
    EXPECT_EQ(comps[1]->getTimeLevel(), 0);
}

// Members are removed from the front one after another, so each removal has to move the start of
// the chain and clear the upstream link of the next member.
TEST_F(NMAggregateChain, RemoveIgnoresCaseAndRelinks)
{
    addAll();
    QSignalSpy changed(&aggr, &NMModelComponent::NMModelComponentChanged);
    EXPECT_EQ(aggr.removeModelComponent(QStringLiteral("a")), comps[0]);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(aggr.getInternalStartComponent(), comps[1]);
    EXPECT_EQ(comps[1]->getUpstreamModelComponent(), nullptr);
    // The removed component is still usable but has lost its host and its links, so it could join
    // another aggregate.
    EXPECT_EQ(comps[0]->getHostComponent(), nullptr);
    EXPECT_EQ(comps[0]->getDownstreamModelComponent(), nullptr);

    EXPECT_EQ(aggr.removeModelComponent(QStringLiteral("b")), comps[1]);
    EXPECT_EQ(comps[2]->getUpstreamModelComponent(), nullptr);
    EXPECT_EQ(aggr.removeModelComponent(QStringLiteral("C")), comps[2]);
    EXPECT_EQ(aggr.countComponents(), 0);
    // An unknown name, here in an empty aggregate, gives null.
    EXPECT_EQ(aggr.removeModelComponent(QStringLiteral("C")), nullptr);
}

TEST_F(NMAggregateChain, InsertAtFrontAfterAMemberAndRefusedAfterUnknown)
{
    aggr.addModelComponent(comps[0]);
    aggr.addModelComponent(comps[2]);
    // The name tells after which member to insert, and "a" finds A. C must then point back to B,
    // which a purely forward check of the chain would not show.
    aggr.insertModelComponent(comps[1], QStringLiteral("a"));
    EXPECT_EQ(chainNames(aggr), QStringList({"A", "B", "C"}));
    EXPECT_EQ(comps[2]->getUpstreamModelComponent(), comps[1]);

    NMTestComponent first(QStringLiteral("Z"));
    // An empty name puts the component at the front.
    aggr.insertModelComponent(&first, QString());
    EXPECT_EQ(chainNames(aggr), QStringList({"Z", "A", "B", "C"}));
    EXPECT_EQ(first.getHostComponent(), &aggr);

    NMTestComponent stray(QStringLiteral("S"));
    // An unknown name refuses the insertion: the count stays at 4 and the component gets no host.
    aggr.insertModelComponent(&stray, QStringLiteral("nobody"));
    EXPECT_EQ(aggr.countComponents(), 4);
    EXPECT_EQ(stray.getHostComponent(), nullptr);
    // "Z" lives on this function's stack and dies before the aggregate, so it has to leave the
    // chain first.
    aggr.removeModelComponent(QStringLiteral("Z"));
}

// The iterator keeps the members it found when it was created. B has left the chain but is still
// visited between A and C.
TEST_F(NMAggregateChain, IteratorIsASnapshot)
{
    addAll();
    NMModelComponentIterator it = aggr.getComponentIterator();
    aggr.removeModelComponent(QStringLiteral("B"));
    EXPECT_TRUE(it == comps[0]);
    ++it;
    EXPECT_TRUE(it == comps[1]);
    ++it;
    // The third increment moves past C, the last of the three recorded members.
    ++it;
    EXPECT_TRUE(it.isAtEnd());
    it.reset();
    EXPECT_EQ(*it, comps[0]);
}

// User IDs match without regard to case, so X and x are equal here and the level decides.
TEST_F(NMAggregateChain, FindByUserIdRespectsLevelAndCase)
{
    comps[0]->setUserID(QStringLiteral("X"));
    comps[1]->setUserID(QStringLiteral("x"));
    addAll();
    comps[0]->setTimeLevel(1);
    comps[1]->setTimeLevel(2);
    // The search wants a level above the one given: comps[0] at 1 is passed over and comps[1] at 2
    // is found. With -1 both qualify and the first in the chain wins; above 2 there is none.
    EXPECT_EQ(aggr.findComponentByUserId(QStringLiteral("x"), 1), comps[1]);
    EXPECT_EQ(aggr.findComponentByUserId(QStringLiteral("x"), -1), comps[0]);
    EXPECT_EQ(aggr.findComponentByUserId(QStringLiteral("x"), 2), nullptr);
    EXPECT_EQ(aggr.findModelComponent(QStringLiteral("c")), comps[2]);
    EXPECT_EQ(aggr.findModelComponent(QStringLiteral("D")), nullptr);
}

TEST_F(NMAggregateChain, SetNthInputGoesToTheFirstMember)
{
    // The aggregate is still empty, so this call has nobody to pass the input to. The single entry
    // checked below comes from the second call.
    aggr.setNthInput(0, QSharedPointer<NMItkDataObjectWrapper>(), QStringLiteral("in"));
    addAll();
    aggr.setNthInput(0, QSharedPointer<NMItkDataObjectWrapper>(), QStringLiteral("in"));
    EXPECT_EQ(comps[0]->receivedInputs, QStringList({"in"}));
    EXPECT_TRUE(comps[1]->receivedInputs.isEmpty());
    EXPECT_TRUE(aggr.getOutput(0u).isNull());
}

TEST(NMIterableComponent, IsSubComponentSearchesNestedAggregates)
{
    NMTestAggregate root(QStringLiteral("root"));
    auto* inner = new NMTestAggregate(QStringLiteral("Inner"), &root);
    auto* leaf = new NMTestComponent(QStringLiteral("Leaf"), &root);
    // Same name as the nested leaf apart from case, but another object: membership goes by
    // identity, so a search by name would wrongly report it.
    NMTestComponent outsider(QStringLiteral("leaf"));
    root.addModelComponent(inner);
    inner->addModelComponent(leaf);
    EXPECT_TRUE(root.isSubComponent(leaf));
    EXPECT_TRUE(root.isSubComponent(inner));
    EXPECT_FALSE(root.isSubComponent(&outsider));
    // The search goes down into members and not up to the host.
    EXPECT_FALSE(inner->isSubComponent(&root));
}

TEST(NMIterableComponent, IterationStepAndNumIterations)
{
    NMTestAggregate aggr(QStringLiteral("Aggr"));
    QSignalSpy progress(&aggr, &NMIterableComponent::signalProgress);
    // Steps count from 1, so 0 is raised to 1, and the progress signal carries the corrected
    // value.
    aggr.setIterationStep(0);
    EXPECT_EQ(aggr.getIterationStep(), 1u);
    ASSERT_EQ(progress.count(), 1);
    EXPECT_FLOAT_EQ(progress.at(0).at(0).toFloat(), 1.0f);
    EXPECT_TRUE(aggr.setProperty("IterationStep", 3u));
    EXPECT_EQ(aggr.getIterationStep(), 3u);

    QSignalSpy numChanged(&aggr, &NMSequentialIterComponent::NumIterationsChanged);
    aggr.setNumIterations(0);
    aggr.setNumIterations(1);
    // The aggregate starts with one iteration, and asking for 0 or 1 announces no change.
    EXPECT_EQ(numChanged.count(), 0);
    aggr.setNumIterations(4);
    aggr.setNumIterations(4);
    // Setting 4 twice signals once.
    ASSERT_EQ(numChanged.count(), 1);
    EXPECT_EQ(aggr.getNumIterations(), 4u);

    QSignalSpy exprChanged(&aggr, &NMSequentialIterComponent::NumIterationsExpressionChanged);
    aggr.setNumIterationsExpression({"3"});
    aggr.setNumIterationsExpression({"3"});
    // Unlike the number above, the expression signals on every call, even when the text is the
    // same.
    EXPECT_EQ(exprChanged.count(), 2);
    EXPECT_EQ(aggr.getNumIterationsExpression(), QStringList({"3"}));
}

// Listeners are told about every call, equal inputs included, so they must not take the signal as
// proof of a difference.
TEST(NMIterableComponent, SetInputsAlwaysSignals)
{
    NMTestAggregate aggr(QStringLiteral("Aggr"));
    QSignalSpy changed(&aggr, &NMModelComponent::NMModelComponentChanged);
    const QList<QStringList> inputs{{"Reader"}};
    aggr.setInputs(inputs);
    aggr.setInputs(inputs);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(aggr.getInputs(), inputs);
}

class NMAggregateInController : public ::testing::Test
{
protected:
    NMAggregateInController()
    {
        root = new NMTestAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
    }

    // T needs a constructor that takes just a name. The host decides which aggregate the new
    // component joins.
    template <class T>
    T* add(const QString& name, NMModelComponent* host)
    {
        auto* comp = new T(name);
        ctrl.addComponent(comp, host);
        return comp;
    }

    NMModelController ctrl;
    NMTestAggregate* root = nullptr;
};

// Setting a controller on the root hands it down through the nested aggregate to the leaf.
TEST_F(NMAggregateInController, ControllerReachesTheSubTree)
{
    auto* inner = add<NMTestAggregate>(QStringLiteral("AggrComp"), root);
    auto* leaf = new NMTestComponent(QStringLiteral("Leaf"));
    inner->addModelComponent(leaf);
    NMModelController other;
    root->setModelController(&other);
    EXPECT_EQ(inner->getModelController(), &other);
    EXPECT_EQ(leaf->getModelController(), &other);
    delete leaf;
}

TEST_F(NMAggregateInController, DestroySubComponentsEmptiesRepositoryDepthFirst)
{
    auto* inner = add<NMTestAggregate>(QStringLiteral("AggrComp"), root);
    // A QPointer turns null when its object is destroyed, which lets the test prove deletion
    // without touching freed memory.
    QPointer<NMModelComponent> a = add<NMTestComponent>(QStringLiteral("A"), inner);
    QPointer<NMModelComponent> b = add<NMTestComponent>(QStringLiteral("B"), root);
    QPointer<NMModelComponent> innerGuard = inner;

    NMModelController::Repository repo = ctrl.getRepository();
    root->destroySubComponents(repo);
    // The components below the root, nested ones included, are gone from the map that was passed
    // in; the root itself stays.
    EXPECT_EQ(repo.keys(), QStringList({"root"}));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(innerGuard.isNull());
    EXPECT_EQ(root->countComponents(), 0);
}

// The walk goes depth first over all input lists and notes a component after its inputs. From
// AggrComp2 it enters AggrComp1, notes Reader, skips the unresolvable Unknown and meets AggrComp2
// again. AggrComp1 is already being visited there, so the walk notes AggrComp2 and then AggrComp1
// and ends.
TEST_F(NMAggregateInController, UpstreamPipelineFollowsAggregatesAndSurvivesCycles)
{
    auto* reader = add<NMTestComponent>(QStringLiteral("Reader"), root);
    auto* a1 = add<NMTestAggregate>(QStringLiteral("AggrComp1"), root);
    auto* a2 = add<NMTestAggregate>(QStringLiteral("AggrComp2"), root);
    a1->setInputs({{"Reader", "Unknown"}, {"AggrComp2"}});
    a2->setInputs({{"AggrComp1"}});
    Q_UNUSED(reader);

    QStringList upstream;
    a2->getUpstreamPipelineComponents(upstream);
    EXPECT_EQ(upstream, QStringList({"Reader", "AggrComp2", "AggrComp1"}));
}

// The search begins with the component itself, then looks through the members of each enclosing
// aggregate. From Deep it passes AggrComp and finds L1 in the root, two hosts up. Case is ignored,
// and null is returned once the hosts run out.
TEST_F(NMAggregateInController, FindUpstreamComponentByUserIdClimbsHosts)
{
    auto* inner = add<NMTestAggregate>(QStringLiteral("AggrComp"), root);
    auto* deep = add<NMTestAggregate>(QStringLiteral("Deep"), inner);
    auto* outerLeaf = add<NMTestComponent>(QStringLiteral("L1"), root);
    outerLeaf->setUserID(QStringLiteral("input"));
    deep->setUserID(QStringLiteral("self"));

    EXPECT_EQ(deep->findUpstreamComponentByUserId(QStringLiteral("SELF")), deep);
    EXPECT_EQ(deep->findUpstreamComponentByUserId(QStringLiteral("Input")), outerLeaf);
    EXPECT_EQ(deep->findUpstreamComponentByUserId(QStringLiteral("missing")), nullptr);
}

TEST(NMIterableComponent, ConditionalAggregateIgnoresTheParentAndSequentialTakesIt)
{
    QObject owner;
    auto* conditional = new NMConditionalIterComponent(&owner);
    EXPECT_EQ(conditional->parent(), nullptr);
    EXPECT_TRUE(owner.children().isEmpty());
    // The conditional aggregate dropped the owner it was given, so nobody else deletes it. The
    // sequential one below is a child of the owner and is destroyed with it.
    delete conditional;

    auto* sequential = new NMSequentialIterComponent(&owner);
    EXPECT_EQ(sequential->parent(), &owner);
}
