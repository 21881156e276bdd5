/*
 * Carries out a block of consecutive optimisation runs with one engine. For each run, run() takes
 * the settings, seeds the generator, loads the data set, perturbs it and hands over to runOnce(),
 * which picks the file names and solves. The settings come first because they also tell whether it
 * is a batch run. The setters only store values and belong before the start of the task;
 * unreadable files show up in run(), which logs and counts the failures.
 */
#include "DUDIRunnable.h"

#include <iostream>
#include <random>
#include <string>

#include <QFileInfo>

#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>

#include "DUZiziz.h"
#include "NMLogger.h"
#include "NMOptimisationLog.h"
#include "nmFileSystemName.h"
#include "nmTableFileSuffixes.h"
#include "otbSQLiteTable.h"

DUDIRunnable::DUDIRunnable()
    : mLogger(nullptr), mStartIdx(0), mNumRuns(0), mItemNumber(0), mSeed(0), mPass(0), mTally(nullptr)
{
}

DUDIRunnable::~DUDIRunnable() = default;

void DUDIRunnable::setData(const QString& dsfileName, const QString& ovsSettingsFileName, const QString& perturbItem,
                           const QList<float>& levels, int startIdx, int numruns, const QString& ovsSettings)
{
    mDsFileName = dsfileName;
    mOvsFileName = ovsSettingsFileName;
    mPerturbItem = perturbItem;
    mflLevels = levels;
    mStartIdx = startIdx;
    mNumRuns = numruns;
    mOvsSettings = ovsSettings;
}

void DUDIRunnable::setRandomSeed(quint64 seed, int pass)
{
    mSeed = seed;
    mPass = pass;
}

QString DUDIRunnable::levelsText(const QList<float>& levels)
{
    QStringList parts;
    for (const float level : levels)
    {
        // Six digits hide the error of widening a float: 0.1f is about 0.1000000015 as a double
        // but prints as "0.1". The text ends up in batch file names, so levels that agree in six
        // digits give the same name.
        parts << QString::number(static_cast<double>(level), 'g', 6);
    }
    return parts.join(QLatin1Char('+'));
}

// The result depends on these three values alone, so a run gets the same seed however the runs are
// split into tasks. Changing the order of the words would change the seeds of known scenarios.
quint64 DUDIRunnable::runSeed(quint64 seed, int pass, int run)
{
    // seed_seq spreads the four words over the whole seed, the same on every platform
    std::seed_seq words{static_cast<quint32>(seed), static_cast<quint32>(seed >> 32), static_cast<quint32>(pass),
                        static_cast<quint32>(run)};
    std::array<quint32, 2> out;
    words.generate(out.begin(), out.end());
    // The first word becomes the upper half: 1 and 2 give 4294967298.
    return (static_cast<quint64>(out[0]) << 32) | out[1];
}

DUDIOutputNames DUDIRunnable::batchNames(const QString& dsFileName, const QString& levels, int run, int item)
{
    const QFileInfo ds(dsFileName);
    // The perturbed item's name is not part of the file name, so without the tag two items with
    // equal levels and run number would share their files. Item 2, run 3 at level 0.1 of area.gpkg
    // gives the stem area_p0.1-3_i2.
    const QString itemTag = item > 0 ? QStringLiteral("_i%1").arg(item) : QString();
    const QString stem = QStringLiteral("%1_p%2-%3%4").arg(ds.baseName(), levels).arg(run).arg(itemTag);
    DUDIOutputNames names;
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        names[k] = DUZizizRun::outputFile(static_cast<DUZizizRun::Output>(k), ds.absolutePath(), stem);
    }
    return names;
}

DUDIOutputNames DUDIRunnable::singleNames(const QString& dsFileName, const QString& ovsFileName)
{
    return DUZizizRun::folderNames(QFileInfo(dsFileName).absolutePath(), DUZizizRun::resultFolders(),
                                   QFileInfo(ovsFileName).baseName());
}

void DUDIRunnable::logError(const QString& msg) const
{
    nmOptimisationLog(nullptr, mLogger, NMLogger::NM_LOG_ERROR, msg);
}

bool DUDIRunnable::loadDataSet(DUZiziz* engine)
{
    mVtkDataSet = nullptr;
    const QFileInfo info(mDsFileName);
    if (mDsFileName.isEmpty() || !info.isReadable())
    {
        logError(QStringLiteral("Could not read file '%1'!").arg(mDsFileName));
        return false;
    }

    const QString suffix = info.suffix();
    const QByteArray fileName = mDsFileName.toUtf8();
    if (suffix == QLatin1String("vtk"))
    {
        vtkNew<vtkPolyDataReader> reader;
        reader->SetFileName(fileName.constData());
        if (reader->IsFilePolyData() == 0)
        {
            logError(QStringLiteral("'%1' is not a VTK poly data file!").arg(mDsFileName));
            return false;
        }
        reader->Update();
        if (reader->GetOutput() == nullptr)
        {
            logError(QStringLiteral("Could not read file '%1'!").arg(mDsFileName));
            return false;
        }
        // The reader goes at the end of this block; this reference keeps its output alive for the
        // engine.
        mVtkDataSet = reader->GetOutput();
        engine->setDataSet(mVtkDataSet.GetPointer());
        return true;
    }

    if (nmDatabaseSuffixes().contains(suffix, Qt::CaseInsensitive))
    {
        // runs change their copy, never the file
        otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
        if (!table->openAsInMemDb(nmFileSystemName(fileName), ""))
        {
            logError(QStringLiteral("Could not read file '%1': %2")
                         .arg(mDsFileName, QString::fromStdString(table->getLastLogMsg())));
            return false;
        }
        engine->setDataSet(otb::AttributeTable::Pointer(table.GetPointer()));
    }
    return true;
}

void DUDIRunnable::run()
{
    DUZiziz engine;
    if (mLogger != nullptr)
    {
        engine.setLogger(mLogger);
    }
    const QString levels = levelsText(mflLevels);
    // one write per line: the lines of tasks running at the same time do not mix
    std::cout << ("Starting run=" + std::to_string(mStartIdx) + "\n") << std::flush;

    if (mTally != nullptr)
    {
        // The whole block is counted up front, so the early returns below add only to the failed
        // runs.
        mTally->runs += mNumRuns;
    }
    const int end = mStartIdx + mNumRuns;
    for (int run = mStartIdx; run < end; ++run)
    {
        if (!mOvsSettings.isEmpty())
        {
            engine.setOvsSettings(mOvsSettings);
            engine.parseStringSettings(mOvsSettings);
        }
        else if (engine.loadSettings(mOvsFileName) == 0)
        {
            if (mTally != nullptr)
            {
                // This run and those after it fail together: in a block of 10 to 14, a failure at
                // 12 adds 15 - 12 = 3.
                mTally->failed += end - run;
            }
            return;
        }
        engine.setRandomSeed(runSeed(mSeed, mPass, run));

        // Loading again for each run keeps perturbations from adding up, and it has to precede the
        // perturbation, which works on the loaded data. An empty item skips the perturbation.
        if (!loadDataSet(&engine) || (!mPerturbItem.isEmpty() && !engine.perturbCriterion(mPerturbItem, mflLevels)))
        {
            // every run of the task would fail the same way
            if (end - run > 1)
            {
                logError(QStringLiteral("Runs %1 to %2 at levels %3 are skipped!").arg(run).arg(end - 1).arg(levels));
            }
            if (mTally != nullptr)
            {
                mTally->failed += end - run;
            }
            return;
        }
        // runOnce() has to stay the left operand: behind the null check, a task without a tally
        // would not solve anything. A failure here costs one run, and the loop goes on.
        if (!runOnce(engine, run, levels) && mTally != nullptr)
        {
            ++mTally->failed;
        }
    }
}

bool DUDIRunnable::makeResultFolders() const
{
    DUZizizRun::ResultFolders folders = DUZizizRun::resultFolders();
    const QString failed = DUZizizRun::makeResultFolders(QFileInfo(mDsFileName).absolutePath(), folders, QString());
    if (!failed.isEmpty())
    {
        logError(QStringLiteral("Could not create the results folder '%1'!").arg(failed));
        return false;
    }
    return true;
}

bool DUDIRunnable::runOnce(DUZiziz& engine, int run, const QString& levels)
{
    const bool batch = engine.doBatch();
    // Batch files lie directly beside the data set; only a single run writes into the results
    // folders, so they are made first.
    if (!batch && !makeResultFolders())
    {
        return false;
    }
    const DUDIOutputNames names =
        batch ? batchNames(mDsFileName, levels, run, mItemNumber) : singleNames(mDsFileName, mOvsFileName);
    DUZizizRun optimisation(engine, names, nullptr, mLogger);
    // an error on the way (a summary that could not be made) fails the run, too
    return optimisation.run() && engine.errorCount() == 0;
}
