#ifndef NMENGINEOPTIMISATIONRUN_H
#define NMENGINEOPTIMISATIONRUN_H

#include <QString>
#include <QVector>

struct DUDIRunTally;

// Optimisation runs of the command-line engine: the single optimisation of an ovs settings
// file, or its perturbation batch, as tasks on the global thread pool.

/*! One task of a batch: its item and list of uncertainty levels (indices), the pass that pairs
 *  them, and its block of runs. */
struct NMDudiTaskPlan
{
    int item;
    int levels;
    int pass;
    int start;
    int runs;
};

/*! The tasks of a batch of \a numItems items and \a numLevelLists level lists with
 *  \a repetitions runs on \a threads threads: with one repetition every item with every list,
 *  one run each; with more, item i paired with list i (the shorter list repeating its last
 *  entry), each pair's runs 1 to \a repetitions split into one contiguous block per thread. */
QVector<NMDudiTaskPlan> planDudiBatch(int numItems, int numLevelLists, int repetitions, int threads);

/*! Runs the scenario of the settings file \a fileName, a batch or a single optimisation, and
 *  waits for all of its runs; false when a run failed or none could start. */
bool doDUDI(const QString& fileName);

/*! Starts the single optimisation's task; false when it cannot start. */
bool doMOSOsingle(const QString& ovsFileName, DUDIRunTally* tally);

/*! Starts the batch's tasks and waits for them; false when the batch cannot start. */
bool doMOSObatch(const QString& ovsFileName, DUDIRunTally* tally);

#endif
