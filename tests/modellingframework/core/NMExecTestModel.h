/*
 * Provides the fixture and helpers with which tests assemble a model and ask for its execution
 * sequence without running it. The fixture registers the process plug-ins once per suite and
 * creates a controller with a fresh root aggregate for each test. The add functions turn short
 * texts into input lists and pass each new component to the controller, and sequence() maps the
 * time levels before it collects the pipes. Components refer to each other by name, so the names
 * given must survive registration.
 */
#ifndef NMEXECTESTMODEL_H
#define NMEXECTESTMODEL_H

#include <gtest/gtest.h>

#include <QStringList>

#include "NMDataComponent.h"
#include "NMModelController.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMTestProcesses.h"

/*! An aggregate whose time-level map a test can fill without running it. */
class NMExecAggregate : public NMSequentialIterComponent
{
public:
    explicit NMExecAggregate(const QString& name) { setObjectName(name); }

    void mapLevels()
    {
        /* Cleared first, because a test may change levels or add components between two calls and
           old entries would otherwise remain. */
        mMapTimeLevelComp.clear();
        mapTimeLevels(static_cast<unsigned int>(mTimeLevel), mMapTimeLevelComp);
    }
};

/*! "a,b|c" is the input list [[a, b], [c]]; an empty text gives no list. */
inline QList<QStringList> nmParseLists(const QString& text, QChar listSep, QChar itemSep)
{
    QList<QStringList> lists;
    /* Splitting an empty text would give one empty part and thus one empty input list, which is
       not the same as no list. */
    if (text.isEmpty())
    {
        return lists;
    }
    for (const QString& list : text.split(listSep))
    {
        /* Empty items are dropped but empty lists stay, so "a||b" split at '|' gives [[a], [],
           [b]] and later steps keep their index. */
        lists << list.split(itemSep, Qt::SkipEmptyParts);
    }
    return lists;
}

/*! A model under a root aggregate "root"; components keep the names given. The sink alias
 *  "ImageWriter" comes from the test plug-in in NM_EXEC_PLUGIN_BIN_DIR/../lib. */
class NMExecTestModel : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        NMProcessFactory& factory = NMProcessFactory::instance();
        /* The factory is shared by all suites in the process, so a path that is already set is
           left alone. */
        if (factory.getOrvanePath().isEmpty())
        {
            factory.setOrvanePath(QStringLiteral(NM_EXEC_PLUGIN_BIN_DIR));
        }
        /* Called for its effect; the list it returns is not needed. */
        factory.getRegisteredComponents();
    }

    void SetUp() override
    {
        /* A fatal failure in SetUp() makes GoogleTest skip the test body, so a missing plug-in
           shows up here and not as puzzling differences in the sequences. */
        ASSERT_TRUE(NMProcessFactory::instance().isSink(QStringLiteral("ImageWriter1")))
            << "the sink alias ImageWriter is not registered";
        root = new NMExecAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
    }

    /* Returns the process; use processComp() with the same name to reach the component around it.
       A null host means the root. */
    template <class TProcess>
    TProcess* addProcess(const QString& name, const QString& inputs = QString(), NMIterableComponent* host = nullptr)
    {
        auto* proc = new TProcess();
        auto* comp = new NMSequentialIterComponent();
        comp->setObjectName(name);
        comp->setProcess(proc);
        comp->setInputs(nmParseLists(inputs, QLatin1Char('|'), QLatin1Char(',')));
        add(comp, host);
        return proc;
    }

    NMDataComponent* addBuffer(const QString& name, const QString& inputs, NMIterableComponent* host = nullptr)
    {
        auto* comp = new NMDataComponent();
        comp->setObjectName(name);
        comp->setInputs(nmParseLists(inputs, QLatin1Char('|'), QLatin1Char(',')));
        add(comp, host);
        return comp;
    }

    NMExecAggregate* addAggregate(const QString& name, const QString& inputs = QString(),
                                  NMIterableComponent* host = nullptr)
    {
        auto* comp = new NMExecAggregate(name);
        comp->setInputs(nmParseLists(inputs, QLatin1Char('|'), QLatin1Char(',')));
        add(comp, host);
        return comp;
    }

    /* Works for aggregates from addAggregate() too, since they derive from the same class. The
       result is null when the component is of another type. */
    NMSequentialIterComponent* processComp(const QString& name) const
    {
        return qobject_cast<NMSequentialIterComponent*>(ctrl.getComponent(name));
    }

    QList<QStringList> sequence(NMExecAggregate* aggr, unsigned int level, int step)
    {
        aggr->mapLevels();
        QList<QStringList> execList;
        aggr->createExecSequence(execList, level, step);
        return execList;
    }

    NMModelController ctrl;
    NMExecAggregate* root = nullptr;

private:
    void add(NMModelComponent* comp, NMIterableComponent* host)
    {
        /* Copied before registration: read afterwards, a changed name would be compared with
           itself. */
        const QString name = comp->objectName();
        ASSERT_EQ(ctrl.addComponent(comp, host != nullptr ? host : root), name);
    }
};

#endif
