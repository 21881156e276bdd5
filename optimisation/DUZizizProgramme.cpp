// The land-use programme of DUZiziz: configuration, decision variables, objective and the rows
// that bound each feature's allocation by its area.
#include "DUZiziz.h"

#include <cmath>
#include <vector>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"

int DUZiziz::configureProblem()
{
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("random generator seed: %1").arg(mRandomSeed));
    if (!checkSettings())
    {
        return 0;
    }
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("checking optimisation settings - OK"));

    calcBaseline();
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

    if (mmslFeatCons.isEmpty())
    {
        if (addImplicitAreaCons() == 0)
        {
            return 0;
        }
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("adding internal areal (consistency) constraints - OK"));
    }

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

    if (!mProblemFilename.isEmpty())
    {
        const std::string file = mProblemFilename.toStdString();
        mProblemType == NM_DUDI_MPS ? mLp->WriteMps(file) : mLp->WriteLp(file);
    }

    mLp->SetPresolve(HLpHelper::NM_LP_PRESOLVE_REDUCTIONS, -1);
    mLp->SetScaling(HLpHelper::NM_LP_SCALE_GEOMETRIC_DYNUPDATE);
    return 1;
}

int DUZiziz::makeLp()
{
    const QVector<int> features = findOptFeatures();
    const int K = miNumOptions;
    const int Q = mmslIncentives.size();
    if (static_cast<qint64>(features.size()) * blockStride() + 1 != mlLpCols)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("makeLp(): mmh, the number of processed features "
                                                      "does not match the number of identified optimisation features!"));
        return 0;
    }
    if (!mLp->MakeLp(0, static_cast<int>(mlLpCols)))
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("makeLp(): lp_solve could not make a programme of %1 columns!").arg(mlLpCols));
        return 0;
    }

    int col = 1;
    for (const int r : features)
    {
        for (int k = 1; k <= K; ++k, ++col)
        {
            mLp->SetColName(col, QStringLiteral("X_%1_%2").arg(r).arg(k).toStdString());
            if (meDVType == NM_DUDI_INT)
            {
                mLp->SetInt(col, true);
            }
            else if (meDVType == NM_DUDI_BINARY)
            {
                mLp->SetBinary(col, true);
            }
        }
        for (int q = 1; q <= Q; ++q)
        {
            mLp->SetColName(col++, QStringLiteral("R_%1_0_%2").arg(r).arg(q).toStdString());
            for (int k = 1; k <= K; ++k)
            {
                mLp->SetColName(col++, QStringLiteral("R_%1_%2_%3").arg(r).arg(k).arg(q).toStdString());
            }
        }
    }
    mvOptFeatures = features;
    return 1;
}

int DUZiziz::addObjFn()
{
    const int K = miNumOptions;
    const int Q = mmslIncentives.size();
    const int S = blockStride();
    std::vector<double> coef(static_cast<std::size_t>(mlNumDVar), 0.0);
    std::vector<int> cols(static_cast<std::size_t>(mlNumDVar));
    for (std::size_t i = 0; i < cols.size(); ++i)
    {
        cols[i] = static_cast<int>(i) + 1;
    }

    const QString firstDir = mmslObjectives.first().value(0).left(3);
    QVector<int> incCols;
    for (const QStringList& fields : mmslIncentives)
    {
        const int idx = mDataSet->getColumnIndex(fields.value(0));
        if (idx < 0)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed to retreive columnn index for '%1'!").arg(fields.value(0)));
            return 0;
        }
        incCols << idx;
    }

    for (auto obj = mmslObjectives.cbegin(); obj != mmslObjectives.cend(); ++obj)
    {
        const QString& o = obj.key();
        bool withIncentives = false;
        for (const QStringList& pair : mIncNamePair)
        {
            withIncentives = withIncentives || pair.value(0).compare(o, Qt::CaseInsensitive) == 0;
        }

        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("objective '%1' ...").arg(o));
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("criterion / option: <performance indi field> <field index> ... "));
        QVector<int> criCols;
        for (int k = 0; k < K; ++k)
        {
            const QString field = mmslCriteria.value(o).value(k);
            const int idx = mDataSet->getColumnIndex(field);
            if (idx < 0)
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("failed to get performance indicator '%1' for option '%2'!")
                                                   .arg(field, mslOptions.at(k)));
                return 0;
            }
            logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 / %2: %3 %4").arg(o, mslOptions.at(k), field).arg(idx));
            criCols << idx;
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("incentive: <incentive field> <field index> ..."));

        const QStringList& entries = obj.value();
        const double sign = entries.value(0).left(3).compare(firstDir, Qt::CaseInsensitive) == 0 ? 1.0 : -1.0;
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
                c[k] += factor * mDataSet->getDblValue(criCols.at(k), r);
            }
            if (withIncentives)
            {
                for (int q = 0; q < Q; ++q)
                {
                    const double v = factor * mDataSet->getDblValue(incCols.at(q), r);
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

    mLp->SetAddRowmode(true);
    const bool ok = mLp->SetObjFnEx(static_cast<int>(mlNumDVar), coef.data(), cols.data());
    mLp->SetAddRowmode(false);
    if (!ok)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("lp_solve refused the objective function!"));
        return 0;
    }
    if (firstDir.compare(QLatin1String("min"), Qt::CaseInsensitive) == 0)
    {
        mLp->SetMinim();
    }
    else
    {
        mLp->SetMaxim();
    }
    return 1;
}

int DUZiziz::addImplicitAreaCons()
{
    const int K = miNumOptions;
    const int S = blockStride();
    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    std::vector<double> vals(K);
    std::vector<int> cols(K);

    mLp->SetAddRowmode(true);
    const int row0 = mLp->GetNRows();
    int n = 0;
    for (const int r : mvOptFeatures)
    {
        double area = mDataSet->getDblValue(areaCol, r);
        if (meDVType == NM_DUDI_INT)
        {
            area = std::floor(area);
        }
        const double a = sixDigits(area);
        const int p = 1 + n * S;
        for (int k = 0; k < K; ++k)
        {
            cols[k] = p + k;
            vals[k] = meDVType == NM_DUDI_BINARY ? a : 1.0;
        }
        if (!mLp->AddConstraintEx(K, vals.data(), cols.data(), HLpHelper::NM_LP_LE, a))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("lp_solve refused the areal consistency row of feature %1!").arg(r));
            mLp->SetAddRowmode(false);
            return 0;
        }
        ++n;
        mLp->SetRowName(row0 + n, QStringLiteral("Feature_%1a").arg(r).toStdString());
    }
    mLp->SetAddRowmode(false);
    return 1;
}
