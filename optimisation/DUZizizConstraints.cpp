// Rows of the land-use programme that bound allocated areas and objective totals: objective
// constraints of the interactive method, the reduction rows of incentives, feature
// constraints and areal constraints.
#include "DUZiziz.h"

#include <algorithm>
#include <vector>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"

// Column numbers of a criterion's performance fields in option order, so cols.at(k) belongs to
// option k. It stops at the first field the table lacks, with cols only partly filled, so callers
// must not use the list after false. nameOption only chooses the wording of the error.
bool DUZiziz::performanceColumns(const QString& cri, bool nameOption, QVector<int>& cols)
{
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("criterion / option: <performance indi field> <field index> ... "));
    cols.clear();
    for (int k = 0; k < miNumOptions; ++k)
    {
        const QString field = mmslCriteria.value(cri).value(k);
        const int idx = mDataSet->getColumnIndex(field);
        if (idx < 0)
        {
            logMsg(NMLogger::NM_LOG_ERROR,
                   nameOption ? QStringLiteral("failed to get performance indicator '%1' for option '%2'!")
                                    .arg(field, mslOptions.value(k))
                              : QStringLiteral("failed to get performance indicator '%1'!").arg(field));
            return false;
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 / %2: %3 %4").arg(cri, mslOptions.value(k), field).arg(idx));
        cols << idx;
    }
    return true;
}

// Score columns in the order in which mmslIncentives is walked; the position q in this list is
// also the number of the incentive's slot block within a feature.
bool DUZiziz::incentiveColumns(QVector<int>& cols)
{
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("incentive: <incentive field> <field index> ..."));
    cols.clear();
    for (const QStringList& fields : mmslIncentives)
    {
        const int idx = mDataSet->getColumnIndex(fields.value(0));
        if (idx < 0)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed to retreive columnn index for '%1'!").arg(fields.value(0)));
            return false;
        }
        cols << idx;
    }
    return true;
}

// Only the first name of a pair is compared; the second is the reduced criterion, which
// addIncentCons reads.
bool DUZiziz::hasIncentives(const QString& criterion) const
{
    for (const QStringList& pair : mIncNamePair)
    {
        if (pair.value(0).compare(criterion, Qt::CaseInsensitive) == 0)
        {
            return true;
        }
    }
    return false;
}

// Builds one row per objective constraint over the optimisation features: performance score times
// areal variable, plus incentive score times reduction variable if the criterion has incentives.
// Returns 0 at the first failure, and rows added before it are not taken back here.
int DUZiziz::addObjCons()
{
    const int K = miNumOptions;
    const int Q = mmslIncentives.size();
    const int S = blockStride();
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("reading props"));
    for (auto it = mmslObjCons.cbegin(); it != mmslObjCons.cend(); ++it)
    {
        logMsg(NMLogger::NM_LOG_DEBUG, it.key() + QStringLiteral(": ") + it.value().join(QLatin1Char(' ')));
    }

    std::vector<int> cols;
    std::vector<double> vals;
    for (auto it = mmslObjCons.cbegin(); it != mmslObjCons.cend(); ++it)
    {
        const QStringList& items = it.value();
        const QString cri = items.value(0);
        const bool withIncentives = hasIncentives(cri);
        bool ok = false;
        // the row is added all the same, bounded by 0
        const double value = items.value(2).toDouble(&ok);
        if (!ok)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("couldn't convert %1 into a double!").arg(items.value(2)));
        }
        logMsg(NMLogger::NM_LOG_DEBUG, it.key());
        QVector<int> criCols;
        QVector<int> incCols;
        if (!performanceColumns(cri, false, criCols) || !incentiveColumns(incCols))
        {
            return 0;
        }

        cols.clear();
        vals.clear();
        int n = 0;
        for (const int r : mvOptFeatures)
        {
            // The block number is the position in mvOptFeatures, not the record number, so skipped
            // records leave no gap. With a stride of 11 the blocks start at 1, 12 and 23.
            const int p = 1 + n++ * S;
            for (int k = 0; k < K; ++k)
            {
                cols.push_back(p + k);
                vals.push_back(mDataSet->getDblValue(criCols.at(k), r));
            }
            for (int q = 0; withIncentives && q < Q; ++q)
            {
                // Behind the K areal columns follow K + 1 slots per incentive. For K = 3 and p =
                // 1, incentive 0 has slots 4 to 7 and incentive 1 slots 8 to 11. The first slot
                // gets a coefficient of 0 and so has no influence on the row.
                const int slot0 = p + K + q * (K + 1);
                const double v = mDataSet->getDblValue(incCols.at(q), r);
                cols.push_back(slot0);
                vals.push_back(0.0);
                for (int k = 1; k <= K; ++k)
                {
                    cols.push_back(slot0 + k);
                    vals.push_back(v);
                }
            }
        }
        if (!addRow(cols, vals, rowType(items.value(1)), value, it.key()))
        {
            return 0;
        }
    }
    return 1;
}

// Ties the reduction variables, which addObjCons only multiplies by scores, to the areal
// variables. Two rows are added per feature, name pair and option, so 100 features, 2 pairs and 3
// options give 1200 rows. The columns are looked up first, hence a missing field is reported
// before a row is added.
int DUZiziz::addIncentCons()
{
    const int K = miNumOptions;
    const int S = blockStride();

    // per incentive, the columns of its reduced criterion's performance fields
    QVector<QVector<int>> reduced;
    for (const QStringList& pair : mIncNamePair)
    {
        const QString red = pair.value(1);
        if (!mDataSet->hasColumn(red + QStringLiteral("_CUR")))
        {
            logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("Couldn't find baseline performance score for  '%1' in the dataset!").arg(red));
            return 0;
        }
        QVector<int> fields;
        for (int k = 0; k < K; ++k)
        {
            const QString field = mmslCriteria.value(red).value(k);
            const int idx = mDataSet->getColumnIndex(field);
            if (idx < 0)
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       QStringLiteral("Couldn't find criterion performance score '%1' in the dataset!").arg(field));
                return 0;
            }
            fields << idx;
        }
        reduced << fields;
    }

    const int luCol = mDataSet->getColumnIndex(msLandUseField);
    std::vector<int> cols(2);
    std::vector<double> vals = {0.0, -1.0};
    int n = 0;
    for (const int r : mvOptFeatures)
    {
        const int p = 1 + n++ * S;
        const int current = optionIndex(mDataSet->getStrValue(luCol, r), Qt::CaseInsensitive);
        for (int q = 0; q < reduced.size(); ++q)
        {
            const QVector<int>& fields = reduced.at(q);
            // A land use that is none of the options counts as a baseline of 0, which makes the
            // first coefficient the negated option score.
            const double cur = current >= 0 ? mDataSet->getDblValue(fields.at(current), r) : 0.0;
            for (int k = 0; k < K; ++k)
            {
                // together the pair fixes R_r_k_q = (cur - opt) * X_r_k
                cols[0] = p + k;
                cols[1] = p + K + q * (K + 1) + 1 + k;
                // With a current score of 12 and an option score of 5 the coefficient is 7, and 7
                // * X - R held both <= 0 and >= 0 leaves R = 7 * X. An option that scores higher
                // than the current use gives a negative factor.
                vals[0] = cur - mDataSet->getDblValue(fields.at(k), r);
                const QString id = QStringLiteral("%1_%2_%3").arg(r).arg(k + 1).arg(q + 1);
                if (!addRow(cols, vals, HLpHelper::NM_LP_LE, 0.0, QStringLiteral("ReducCons-upper_") + id) ||
                    !addRow(cols, vals, HLpHelper::NM_LP_GE, 0.0, QStringLiteral("ReducCons-lower_") + id))
                {
                    return 0;
                }
            }
        }
    }
    return 1;
}

// Turns map entries into records, one for one and in key order. "WOOD+CROP:SOIL" with zoned set
// gives two names and the zone SOIL, while c.name keeps the whole text behind the key.
QVector<DUZiziz::OptionCons> DUZiziz::readOptionCons(const QMap<QString, QStringList>& entries, bool zoned)
{
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 cons to process").arg(entries.size()));
    QVector<OptionCons> list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
    {
        const QStringList& items = it.value();
        logMsg(NMLogger::NM_LOG_DEBUG, it.key() + QLatin1Char(' ') + items.join(QLatin1Char(' ')) +
                                           QStringLiteral(" - reading props"));
        OptionCons c;
        c.name = it.key() + QLatin1Char('_') + items.value(0);
        QString names = items.value(0);
        if (zoned && names.contains(QLatin1Char(':')))
        {
            const QStringList parts = names.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            names = parts.value(0);
            c.zone = parts.value(1);
        }
        c.names = names.split(QLatin1Char('+'), Qt::SkipEmptyParts);
        c.options = listedOptions(c.names);
        // A text that is no number gives 0. addExplicitAreaCons replaces this value by the
        // converted one; addFeatureCons uses it as it is.
        c.value = items.value(2).toDouble();
        c.type = rowType(items.value(1));
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("constraint type (1: <= | 2: >= | 3: =): %1").arg(c.type));
        list << c;
    }
    return list;
}

// Each feature gets its own row per constraint, so the bound holds for the single feature and not
// for the sum. In binary mode the area is the coefficient, which turns a 0 or 1 into an area;
// otherwise the variables are summed as they are.
int DUZiziz::addFeatureCons()
{
    const int S = blockStride();
    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    std::vector<int> cols;
    std::vector<double> vals;
    for (const OptionCons& c : readOptionCons(mmslFeatCons, false))
    {
        logMsg(NMLogger::NM_LOG_DEBUG, c.name + QStringLiteral(" - adding constraint"));
        int n = 0;
        for (const int r : mvOptFeatures)
        {
            const int p = 1 + n++ * S;
            const double coef = meDVType == NM_DUDI_BINARY ? sixDigits(mDataSet->getDblValue(areaCol, r)) : 1.0;
            cols.clear();
            for (const int k : c.options)
            {
                cols.push_back(p + k);
            }
            vals.assign(cols.size(), coef);
            if (!addRow(cols, vals, c.type, c.value, QStringLiteral("feat%1_%2").arg(r).arg(c.name)))
            {
                return 0;
            }
        }
    }
    return 1;
}

QVector<int> DUZiziz::listedOptions(const QStringList& names)
{
    QVector<int> options;
    for (const QString& name : names)
    {
        const int k = optionIndex(name, Qt::CaseInsensitive);
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("option index for '%1' = %2").arg(name).arg(k + 1));
        // the settings check refuses names that are none of the options
        if (k >= 0)
        {
            options << k;
        }
    }
    return options;
}

// Largest converted value among the listed options. With 50 percent_of_zone and areas of 400 and
// 100 the values are 200 and 50, and 200 is used. For map units or shares of the total the options
// give equal values. Starting from 0, the result is 0 when no name is listed.
double DUZiziz::arealThreshold(const QStringList& items)
{
    const QStringList parts = items.value(0).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString zone = items.value(0).contains(QLatin1Char(':')) ? parts.value(1) : QString();
    double threshold = 0;
    for (const QString& name : parts.value(0).split(QLatin1Char('+'), Qt::SkipEmptyParts))
    {
        threshold = std::max(threshold, convertAreaUnits(items.value(2).toDouble(), items.value(3), {name, zone}));
    }
    return threshold;
}

// Builds one row per areal constraint across the features. The thresholds need the areas measured
// by countFeatures, so checkSettings has to run before.
int DUZiziz::addExplicitAreaCons()
{
    const int S = blockStride();
    QVector<OptionCons> entries = readOptionCons(mmslAreaCons, true);
    int i = 0;
    for (const QStringList& items : mmslAreaCons)
    {
        logMsg(NMLogger::NM_LOG_DEBUG,
               QStringLiteral("dUserVal (%1) as '%2' = 0").arg(entries.at(i).value).arg(items.value(3)));
        // readOptionCons walked the same map in the same key order, so i finds the record made
        // from these items.
        entries[i++].value = arealThreshold(items);
    }

    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    std::vector<int> cols;
    std::vector<double> vals;
    for (const OptionCons& c : entries)
    {
        logMsg(NMLogger::NM_LOG_DEBUG, c.name + QStringLiteral(" - adding constraint"));
        cols.clear();
        vals.clear();
        int n = 0;
        for (const int r : mvOptFeatures)
        {
            const int p = 1 + n++ * S;
            const double coef = meDVType == NM_DUDI_BINARY ? sixDigits(mDataSet->getDblValue(areaCol, r)) : 1.0;
            const QString zoneText = c.zone.isEmpty() ? QString() : mDataSet->getStrValue(c.zone, r);
            for (const int k : c.options)
            {
                // The same test as in countFeatures, so the row sums just the features whose areas
                // a zone percentage was taken from.
                if (c.zone.isEmpty() || zoneText.contains(mslOptions.at(k), Qt::CaseSensitive))
                {
                    cols.push_back(p + k);
                    vals.push_back(coef);
                }
            }
        }
        if (!addRow(cols, vals, c.type, c.value, c.name))
        {
            return 0;
        }
        // The label follows only after its row was accepted, so a failed row leaves none behind.
        mmslAreaConsLabel << c.name;
    }
    return 1;
}
