// The land-use programme of DUZiziz: configuration, decision variables, objective and the rows
// that bound each feature's allocation by its area; the other row families are built in
// DUZizizConstraints.cpp and DUZizizPerformanceCons.cpp.
#include "DUZiziz.h"

#include <cmath>
#include <vector>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "nmFileSystemName.h"

// Builds the land-use programme in memory and hands it to lp_solve once it is complete. Settings
// and baseline are checked first; makeLp() then lays out the columns and records the feature
// order, on which the objective and the area rows rely to find their columns. Rows are collected
// in mProgramme, and commit() passes them to mLp, which stays deleted until then. After the commit
// come the solver's limits and callbacks, the optional problem file, presolve and scaling. A
// return of 0 means that there is nothing to solve.
int DUZiziz::configureProblem()
{
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("random generator seed: %1").arg(mRandomSeed));
    // a configuration that fails leaves no programme that could be solved by mistake
    mLp->DeleteLp();
    if (!checkSettings())
    {
        return 0;
    }
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("checking optimisation settings - OK"));

    if (calcBaseline() == 0)
    {
        return 0;
    }
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("calculdated baseline alright!"));

    // the rows below are sized by the check's counts: a programme of other columns would
    // address the wrong variables
    if (makeLp() == 0)
    {
        return 0;
    }
    if (addObjFn() == 0)
    {
        return 0;
    }
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("adding objective function - OK"));

    // the report finds the areal rows of this programme by these names
    mmslAreaConsLabel.clear();
    // Objective constraints are added only for the interactive method; under other methods the
    // entries in the settings have no rows.
    if (meScalMeth == NM_DUDI_INTERACTIVE && !mmslObjCons.isEmpty())
    {
        addObjCons();
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("adding objective constraints - OK"));
    }
    // The table fixes the order in which the row families are added. Implicit area rows and
    // feature constraints exclude each other: the former are built exactly when mmslFeatCons is
    // empty.
    const struct
    {
        bool wanted;
        int (DUZiziz::*add)();
        const char* done;
    } families[] = {
        {!mmslAreaCons.isEmpty(), &DUZiziz::addExplicitAreaCons, "adding allocation constraints - OK"},
        {!mmslCriCons.isEmpty(), &DUZiziz::addCriCons, "adding performance constraints - OK"},
        {!mmslIncentives.isEmpty(), &DUZiziz::addIncentCons, "adding incentives 'constraints' - OK"},
        {!mslZoneConstraints.isEmpty(), &DUZiziz::addZoneCons, "adding zone constraints - OK"},
        {mmslFeatCons.isEmpty(), &DUZiziz::addImplicitAreaCons, "adding internal areal (consistency) constraints - OK"},
        {!mmslFeatCons.isEmpty(), &DUZiziz::addFeatureCons, "adding feature constraints - OK"},
        {!mslFeatSetCons.isEmpty(), &DUZiziz::addFeatureSetConsDb, "adding feature-set constraints - OK"},
    };
    for (const auto& family : families)
    {
        if (!family.wanted)
        {
            continue;
        }
        if ((this->*family.add)() == 0)
        {
            return 0;
        }
        logMsg(NMLogger::NM_LOG_INFO, QString::fromLatin1(family.done));
    }

    // a programme built beside an error would allocate from what the error left out
    if (errorCount() > 0)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("The optimisation stops: its settings or its table gave errors!"));
        return 0;
    }
    // From here on mLp holds the programme, so a failure has to delete it again; the earlier
    // returns had nothing to delete.
    if (!mProgramme.commit(*mLp))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("lp_solve could not make the programme of %1 rows and %2 columns!")
                                           .arg(mProgramme.rows())
                                           .arg(mProgramme.columns()));
        mLp->DeleteLp();
        return 0;
    }

    // Only one of the two limits is set: a run that stops at its first feasible solution gets no
    // timeout here.
    if (mbBreakAtFirst)
    {
        mLp->SetBreakAtFirst(true);
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("solver stops at first feasible solution!\n"));
    }
    else
    {
        mLp->SetTimeout(static_cast<int>(muiTimeOut));
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("solver times out after %1 seconds!\n").arg(muiTimeOut));
    }

    mbCanceled = false;
    mLp->SetAbortFunc(this, &DUZiziz::callbackIsSolveCanceled);
    mLp->SetLogFunc(this, &DUZiziz::lpLogCallback);

    // writeProblem() stores the name and format even when there is no programme to write yet. In
    // that case this is where the file gets written, and a later configuration writes it again.
    if (!mProblemFilename.isEmpty())
    {
        const std::string file = nmFileSystemName(mProblemFilename);
        mProblemType == NM_DUDI_MPS ? mLp->WriteMps(file) : mLp->WriteLp(file);
    }

    mLp->SetPresolve(HLpHelper::NM_LP_PRESOLVE_REDUCTIONS, -1);
    mLp->SetScaling(HLpHelper::NM_LP_SCALE_GEOMETRIC_DYNUPDATE);
    return 1;
}

// Columns come in one block per feature: K area columns X, then for each incentive K + 1 columns
// R, numbered from option 0. With K = 3 and Q = 2 a block has 3 + 2 * 4 = 11 columns, so the
// second feature starts at column 12. Code that computes column positions depends on this order.
int DUZiziz::makeLp()
{
    const QVector<int> features = findOptFeatures();
    const int K = miNumOptions;
    const int Q = mmslIncentives.size();
    // The product is formed in 64 bits so that many features cannot overflow an int before the
    // comparison. mlLpCols must be one more than the columns of all blocks.
    if (static_cast<qint64>(features.size()) * blockStride() + 1 != mlLpCols)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("makeLp(): mmh, the number of processed features "
                                                      "does not match the number of identified optimisation features!"));
        return 0;
    }
    mProgramme.reset(static_cast<int>(mlLpCols));
    const HLpProgramme::ColumnType areaType = meDVType == NM_DUDI_INT      ? HLpProgramme::NM_LP_COL_INT
                                              : meDVType == NM_DUDI_BINARY ? HLpProgramme::NM_LP_COL_BINARY
                                                                           : HLpProgramme::NM_LP_COL_REAL;

    int col = 1;
    for (const int r : features)
    {
        for (int k = 1; k <= K; ++k, ++col)
        {
            // Names carry the record number in the table, not the position among the selected
            // features. writeBaselineReductions() rebuilds the R names the same way to find its
            // columns.
            mProgramme.setColName(col, QStringLiteral("X_%1_%2").arg(r).arg(k).toStdString());
            mProgramme.setColType(col, areaType);
        }
        for (int q = 1; q <= Q; ++q)
        {
            mProgramme.setColName(col++, QStringLiteral("R_%1_0_%2").arg(r).arg(q).toStdString());
            for (int k = 1; k <= K; ++k)
            {
                mProgramme.setColName(col++, QStringLiteral("R_%1_%2_%3").arg(r).arg(k).arg(q).toStdString());
            }
        }
    }
    // Entry i of this list owns block i. It is set only after the columns are laid out, and
    // reordering it would attach values and areas to the wrong features.
    mvOptFeatures = features;
    return 1;
}

// Sums all objectives into a single coefficient vector. The first objective in map order sets the
// direction of the programme, and an objective of the other direction is subtracted. If the first
// is "max", a "min" objective with weight 0.3 and value 50 adds -15 to the coefficient. The map
// must hold at least one objective, because first() is called on it.
int DUZiziz::addObjFn()
{
    const int K = miNumOptions;
    const int Q = mmslIncentives.size();
    const int S = blockStride();
    std::vector<double> coef(static_cast<std::size_t>(mlNumDVar), 0.0);

    const QString firstDir = mmslObjectives.first().value(0).left(3);
    for (auto obj = mmslObjectives.cbegin(); obj != mmslObjectives.cend(); ++obj)
    {
        const QString& o = obj.key();
        const bool withIncentives = hasIncentives(o);
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("objective '%1' ...").arg(o));
        QVector<int> criCols;
        QVector<int> incCols;
        if (!performanceColumns(o, true, criCols) || !incentiveColumns(incCols))
        {
            return 0;
        }

        const QStringList& entries = obj.value();
        const double sign = entries.value(0).left(3).compare(firstDir, Qt::CaseInsensitive) == 0 ? 1.0 : -1.0;
        // Weights count only in the weighted-sum method and only when the entry has exactly two
        // parts; otherwise the objective enters with weight 1.
        const double weight = meScalMeth == NM_DUDI_WSUM && entries.size() == 2 ? entries.at(1).toDouble() : 1.0;
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("sxMaxmin: %1 | adjust task: %2 | weight: %3")
                                           .arg(entries.value(0).left(3))
                                           .arg(sign < 0 ? 1 : 0)
                                           .arg(weight));
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("processing individual features now"));

        const double factor = sign * weight;
        std::size_t block = 0;
        for (const int r : mvOptFeatures)
        {
            double* c = coef.data() + block;
            for (int k = 0; k < K; ++k)
            {
                // Added rather than assigned, since several objectives share the same column.
                c[k] += factor * mDataSet->getDblValue(criCols.at(k), r);
            }
            if (withIncentives)
            {
                for (int q = 0; q < Q; ++q)
                {
                    const double v = factor * mDataSet->getDblValue(incCols.at(q), r);
                    // Skips the K area columns and the groups of earlier incentives. red[0] is the
                    // R column of option 0 and keeps coefficient 0; the feature's incentive value
                    // goes to options 1 to K alike.
                    double* red = c + K + q * (K + 1);
                    for (int k = 1; k <= K; ++k)
                    {
                        red[k] += v;
                    }
                }
            }
            block += S;
        }
    }

    mProgramme.setObjective(static_cast<int>(mlNumDVar), coef.data());
    mProgramme.setMaxim(firstDir.compare(QLatin1String("min"), Qt::CaseInsensitive) != 0);
    return 1;
}

int DUZiziz::addImplicitAreaCons()
{
    const int K = miNumOptions;
    const int S = blockStride();
    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    std::vector<double> vals(K);
    std::vector<int> cols(K);
    int n = 0;
    for (const int r : mvOptFeatures)
    {
        double area = mDataSet->getDblValue(areaCol, r);
        if (meDVType == NM_DUDI_INT)
        {
            // Integer columns can only fill whole units: 12.7 becomes 12, and a feature smaller
            // than 1 gets the bound 0.
            area = std::floor(area);
        }
        const double a = sixDigits(area);
        // Column numbers start at 1, so with a stride of 11 the blocks begin at 1, 12 and 23.
        const int p = 1 + n++ * S;
        for (int k = 0; k < K; ++k)
        {
            cols[k] = p + k;
            vals[k] = meDVType == NM_DUDI_BINARY ? a : 1.0;
        }
        // createReport() leaves rows whose names begin with "Feature" out of its sensitivity
        // table, so this prefix matters there.
        if (!addRow(cols, vals, HLpHelper::NM_LP_LE, a, QStringLiteral("Feature_%1a").arg(r)))
        {
            return 0;
        }
    }
    return 1;
}

// Both vectors must have the same length, because only the size of cols is passed on. A false
// result makes addImplicitAreaCons() return 0, which ends the configuration before the commit.
bool DUZiziz::addRow(const std::vector<int>& cols, const std::vector<double>& vals, int type, double rhs,
                     const QString& name)
{
    if (mProgramme.addRow(static_cast<int>(cols.size()), vals.data(), cols.data(), type, rhs, name.toStdString()) == 0)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("the row '%1' addresses a column outside the programme!").arg(name));
        return false;
    }
    return true;
}
