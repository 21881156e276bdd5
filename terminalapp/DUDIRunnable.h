#ifndef DUDIRUNNABLE_H
#define DUDIRUNNABLE_H

#include <atomic>

#include <QList>
#include <QRunnable>
#include <QString>

#include <vtkSmartPointer.h>

#include "DUZizizRun.h"

class DUZiziz;
class NMLogger;
class vtkDataSet;

/*! How the runs of one optimisation scenario went, counted by its tasks on any thread. */
struct DUDIRunTally
{
    std::atomic<int> runs{0};
    std::atomic<int> failed{0};
};

/*! The files one run writes, in the order of DUZizizRun::Output. */
using DUDIOutputNames = DUZizizRun::OutputNames;

/*! \brief One task of an optimisation scenario on the global thread pool: a block of runs of
 *  one perturbation item and list of uncertainty levels, or the single run of a scenario.
 *
 *  Each run reads the settings again, loads its own in-memory copy of the data set, perturbs
 *  it, solves the programme and writes the report, the LP file and the result tables. The
 *  task's engine logs through the logger it is given, which may be written from any thread.
 *  The pool deletes the task after it has run.
 */
class DUDIRunnable : public QRunnable
{
public:
    DUDIRunnable();
    ~DUDIRunnable() override;

    /*! The data set and settings files, the item to perturb (empty for none) by \a levels, the
     *  first run's number and the number of runs; a non-empty \a ovsSettings is parsed instead
     *  of reading \a ovsSettingsFileName. */
    void setData(const QString& dsfileName, const QString& ovsSettingsFileName, const QString& perturbItem,
                 const QList<float>& levels, int startIdx, int numruns, const QString& ovsSettings);
    void setLogger(NMLogger* logger) { mLogger = logger; }
    /*! Batch file names carry "_i<number>" after the run number; 0, the default, for none. */
    void setItemNumber(int number) { mItemNumber = number; }
    /*! Each run seeds its engine's generator from \a seed, \a pass and the run's number. */
    void setRandomSeed(quint64 seed, int pass);
    /*! Where the task counts its runs and its failed ones; may be null. */
    void setTally(DUDIRunTally* tally) { mTally = tally; }

    /*! Loads the data set file into \a engine: a VTK poly data file ("vtk"), or an in-memory
     *  copy of a table database ("ovd", "db", "sqlite", "gpkg", any case); true without a data
     *  set for other extensions. */
    bool loadDataSet(DUZiziz* engine);
    void run() override;

    /*! The levels joined by "+", each with up to six significant digits: "0.1+0.25", "1e-05". */
    static QString levelsText(const QList<float>& levels);
    /*! The generator seed of run \a run in pass \a pass of a scenario seeded with \a seed. */
    static quint64 runSeed(quint64 seed, int pass, int run);
    /*! The batch files of run \a run beside the data set, "report_<base>_p<levels>-<run>.txt"
     *  and so on, with "_i<item>" after the run number for an item number above 0. */
    static DUDIOutputNames batchNames(const QString& dsFileName, const QString& levels, int run, int item);
    /*! The single run's files in the results folders beside the data set, named after the
     *  settings file: "opt_report/report_<settings>.txt" and so on. */
    static DUDIOutputNames singleNames(const QString& dsFileName, const QString& ovsFileName);

private:
    /*! One run; false when it wrote no complete set of results. */
    bool runOnce(DUZiziz& engine, int run, const QString& levels);
    bool makeResultFolders() const;
    void logError(const QString& msg) const;

    NMLogger* mLogger;
    QString mDsFileName;
    QString mOvsFileName;
    QString mOvsSettings;
    QString mPerturbItem;
    QList<float> mflLevels;
    int mStartIdx;
    int mNumRuns;
    int mItemNumber;
    quint64 mSeed;
    int mPass;
    DUDIRunTally* mTally;
    // the engine holds a VTK data set by a plain pointer: the task keeps it alive for the run
    vtkSmartPointer<vtkDataSet> mVtkDataSet;
};

#endif
