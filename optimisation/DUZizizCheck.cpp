// The settings check of DUZiziz: the parsed settings held against the bound feature table.
#include "DUZiziz.h"

#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "nmFeatureColumns.h"

// Record numbers that take part in the optimisation, in table order. A record drops out when its
// hole column holds 1 or its OPT_FEATURES column holds 0; a column index of -1 switches the
// respective test off. With five records, a hole at 1 and a 0 at 3, the result is {0, 2, 4}. The
// list can be empty, which countFeatures reports.
QVector<int> DUZiziz::findOptFeatures()
{
    const int n = mDataSet->getNumRecs();
    const int holeCol = mDataSet->getColumnIndex(QLatin1String(nmHoleColumn));
    const int optCol = msOptFeatures.isEmpty() ? -1 : mDataSet->getColumnIndex(msOptFeatures);
    QVector<int> features;
    features.reserve(n);
    for (int r = 0; r < n; ++r)
    {
        if ((holeCol >= 0 && mDataSet->getIntValue(holeCol, r) == 1) ||
            (optCol >= 0 && mDataSet->getIntValue(optCol, r) == 0))
        {
            continue;
        }
        features << r;
    }
    return features;
}

// Turns a user's number into map units. Percentages rest on mdAreaTotal and mdAreaSelected, so
// countFeatures must have run: 5 percent of a total of 2000 gives 5 * 2000 / 100 = 100. Any other
// unit type leaves the number as it is.
double DUZiziz::convertAreaUnits(double dUserVal, AreaUnitType otype)
{
    switch (otype)
    {
    case NM_DUDI_PERCENT_TOTAL:
        return dUserVal * mdAreaTotal / 100.0;
    case NM_DUDI_PERCENT_SELECTED:
        return dUserVal * mdAreaSelected / 100.0;
    default:
        return dUserVal;
    }
}

// Text form of the conversion; unit words match ignoring case, and zoneSpec holds the option at 0
// and the zone field at 1. For percent_of_zone the base is the option's area in that zone field:
// 25 percent of 400 gives 100. A word that is none of the three percentages counts as map units
// and returns the value unchanged.
double DUZiziz::convertAreaUnits(double dUserVal, const QString& otype, const QStringList& zoneSpec)
{
    if (otype.compare(QLatin1String("percent_of_total"), Qt::CaseInsensitive) == 0)
    {
        return convertAreaUnits(dUserVal, NM_DUDI_PERCENT_TOTAL);
    }
    if (otype.compare(QLatin1String("percent_of_selected"), Qt::CaseInsensitive) == 0)
    {
        return convertAreaUnits(dUserVal, NM_DUDI_PERCENT_SELECTED);
    }
    if (otype.compare(QLatin1String("percent_of_zone"), Qt::CaseInsensitive) == 0)
    {
        // a constraint without zone field counts its percentage of the total
        if (zoneSpec.size() < 2 || zoneSpec.at(1).isEmpty())
        {
            return convertAreaUnits(dUserVal, NM_DUDI_PERCENT_TOTAL);
        }
        // An option or zone field without an entry in mmslZoneAreas yields a base of 0, so the
        // result is 0 and not an error.
        return dUserVal * mmslZoneAreas.value(zoneSpec.at(1)).value(zoneSpec.at(0), 0.0) / 100.0;
    }
    return dUserVal;
}

// Runs the checks in the order their data needs. A missing area or feature field ends the check at
// once; after that the results are gathered and joined only at the end, so one run reports the
// problems of several groups together. On success the feature list and the areas that the
// constraint rows use have been filled in.
bool DUZiziz::checkSettings()
{
    QString summary = QStringLiteral("type of DV (0=REAL | 1=INT | 2=BINARY): %1\n").arg(meDVType);
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Optimisation - Checking settings ..."));
    if (!checkFeatureFields())
    {
        return false;
    }

    bool bStructure = checkStructure();
    // countFeatures may still clear bStructure, which is why neither flag is const. It fills
    // mvOptFeatures, the totals and the zone areas that checkArealCons and checkNumberFields read,
    // and therefore has to come before them.
    bool bAreal = countFeatures(bStructure, summary);
    checkArealCons(bAreal);
    const bool bFeature = checkFeatureCons();
    const bool bCriteria = checkFieldsExist(mmslCriteria, QStringLiteral("couldn't find performance indicator '%1'!"),
                                            QStringLiteral("optimisation criteria: performance indicator fields OK"));
    const bool bEval =
        checkFieldsExist(mmslEvalFields, QStringLiteral("couldn't find performance evaluation indicator '%1'!"),
                         QStringLiteral("optimisation criteria: performance evaluation fields OK"));
    const bool bCriCons = checkCriteriaCons();
    const bool bZone = checkZoneCons();
    const bool bIncentives = checkIncentives();
    const bool bFeatSet = checkFeatureSetCons();
    const bool bValues = checkNumberFields();
    const bool bOperators = checkOperators();
    countVariables(bIncentives, summary);

    // Stored before the verdict, so the report is also there for settings that are refused below.
    msSettingsReport = summary;
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("Optimisation Settings Report ...\n") + summary + QLatin1Char('\n'));

    if (bStructure && bAreal && bFeature && bCriteria && bEval && bCriCons && bZone && bIncentives && bFeatSet && bValues &&
        bOperators)
    {
        return true;
    }
    logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("The configuration file contains invalid settings!"));
    return false;
}

// Logs the message and clears the flag. Since the flag is never set to true here, callers can pass
// the same flag through many checks and one failure stays visible.
void DUZiziz::checkFailed(bool& flag, const QString& msg) const
{
    logMsg(NMLogger::NM_LOG_ERROR, msg);
    flag = false;
}

void DUZiziz::checkUnknownOption(bool& flag, const QString& key, const QString& option) const
{
    // a row of a constraint that names no option would address another option's columns
    checkFailed(flag, QStringLiteral("%1: '%2' is none of the options!").arg(key, option));
}

// Tells the tolerated gap from the fatal ones: an empty OPT_FEATURES name only brings a notice,
// while a named but absent column, or an area field that is empty or absent, gives false.
bool DUZiziz::checkFeatureFields()
{
    if (msAreaField.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("no area field specified!"));
        return false;
    }
    if (msOptFeatures.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("no OPT_FEATURES field specified - all features in this dataset"
                                                     " are available as 'spatial alternatives' in this scenario!"));
    }
    else if (!mDataSet->hasColumn(msOptFeatures))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("the specified OPT_FEATURES field could not be found!"));
        return false;
    }
    if (!mDataSet->hasColumn(msAreaField))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("specified area field could not be found!"));
        return false;
    }
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("area field OK\n"));
    return true;
}

bool DUZiziz::checkStructure()
{
    // settings the programme cannot be built from
    const int K = miNumOptions;
    bool bStructure = true;
    if (K < 1)
    {
        checkFailed(bStructure, QStringLiteral("the number of options (NUM_OPTIONS) must be at least 1!"));
    }
    else if (mslOptions.size() != K)
    {
        checkFailed(bStructure,
             QStringLiteral("OPTIONS lists %1 options, but NUM_OPTIONS is %2!").arg(mslOptions.size()).arg(K));
    }
    // a list of another length would address the fields of other options
    const QList<QPair<const QMap<QString, QStringList>*, QString>> fieldLists = {
        {&mmslCriteria, QStringLiteral("criterion '%1' lists %2 performance fields, but there are %3 options!")},
        {&mmslEvalFields, QStringLiteral("criterion evaluation '%1' lists %2 fields, but there are %3 options!")}};
    // Both message texts take the same three values: key, length found, K. With K = 3 a criterion
    // that lists 4 fields is refused, as the lists are read by option index.
    for (const auto& lists : fieldLists)
    {
        for (auto it = lists.first->cbegin(); it != lists.first->cend(); ++it)
        {
            if (it.value().size() != K)
            {
                checkFailed(bStructure, lists.second.arg(it.key()).arg(it.value().size()).arg(K));
            }
        }
    }
    if (mmslObjectives.isEmpty())
    {
        checkFailed(bStructure, QStringLiteral("no objective specified!"));
    }
    // Objectives are keyed by criterion name, so the key itself must be found in mmslCriteria. The
    // first item of the value only completes the message.
    for (auto it = mmslObjectives.cbegin(); it != mmslObjectives.cend(); ++it)
    {
        if (!mmslCriteria.contains(it.key()))
        {
            checkFailed(bStructure, QStringLiteral("objective '%1 %2' names no criterion: the criteria are %3!")
                                 .arg(it.value().value(0), it.key(), mmslCriteria.keys().join(QStringLiteral(", "))));
        }
    }
    // the baseline and the summaries read the current land use
    if (!msLandUseField.isEmpty() && !mDataSet->hasColumn(msLandUseField))
    {
        checkFailed(bStructure, QStringLiteral("specified land-use field '%1' could not be found!").arg(msLandUseField));
    }

    // the programme's columns and the mapping take the features by their keys
    const QString keyProblem = mDataSet->keyProblem();
    if (!keyProblem.isEmpty())
    {
        checkFailed(bStructure, keyProblem);
    }
    return bStructure;
}

// Measures the features and leaves the figures in members: total area, feature list, count, and
// area and number of features per zone field and option. The return value speaks for the zone
// fields only; a table without usable features is reported through bStructure instead.
bool DUZiziz::countFeatures(bool& bStructure, QString& summary)
{
    // totals, and the areas and counts per option and zone
    const int nrecs = mDataSet->getNumRecs();
    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    QMap<QString, bool> zoneExists;
    for (auto z = mmslZoneAreas.begin(); z != mmslZoneAreas.end(); ++z)
    {
        zoneExists.insert(z.key(), mDataSet->hasColumn(z.key()));
        // a second check of the same settings counts afresh
        for (auto o = z.value().begin(); o != z.value().end(); ++o)
        {
            // Only the sums are reset; the keys stay, as they name the zone fields and options to
            // be measured.
            o.value() = 0.0;
            mmslZoneLength[z.key()][o.key()] = 0;
        }
    }
    bool bZones = true;
    mdAreaTotal = 0;
    mvOptFeatures = findOptFeatures();
    for (const int r : mvOptFeatures)
    {
        const double area = mDataSet->getDblValue(areaCol, r);
        mdAreaTotal += area;
        for (auto z = mmslZoneAreas.begin(); z != mmslZoneAreas.end(); ++z)
        {
            if (!zoneExists.value(z.key()))
            {
                checkFailed(bZones, QStringLiteral("specified zone field '%1' does not exist in the data base!").arg(z.key()));
                continue;
            }
            const QString zoneText = mDataSet->getStrValue(z.key(), r);
            for (auto o = z.value().begin(); o != z.value().end(); ++o)
            {
                // The cell may name several options, and then the feature's area counts in full
                // for each of them. A feature of 3 ha with the text "WOOD CROP" adds 3 to both, so
                // the sums per option can together exceed the total area.
                if (zoneText.contains(o.key(), Qt::CaseSensitive))
                {
                    o.value() += area;
                    ++mmslZoneLength[z.key()][o.key()];
                }
            }
        }
    }
    mlNumOptFeat = mvOptFeatures.size();
    if (mvOptFeatures.isEmpty())
    {
        checkFailed(bStructure, QStringLiteral("the table holds no features to allocate (%1 records, none of them an "
                                        "optimisation feature)!")
                             .arg(nrecs));
    }
    // the optimisation features are the scenario's selection of features
    mdAreaSelected = mdAreaTotal;
    summary += QStringLiteral("total area from %1(%2 | %3) is %4\n")
                   .arg(msAreaField)
                   .arg(nrecs)
                   .arg(mlNumOptFeat)
                   .arg(mdAreaTotal);
    for (auto z = mmslZoneAreas.cbegin(); z != mmslZoneAreas.cend(); ++z)
    {
        if (!zoneExists.value(z.key()))
        {
            continue;
        }
        for (auto o = z.value().cbegin(); o != z.value().cend(); ++o)
        {
            summary += QStringLiteral("total area for option '%1' with respect to zone field '%2' = %3\n")
                           .arg(o.key(), z.key())
                           .arg(o.value());
            summary += QStringLiteral("no of features for option '%1' with respect to zone field '%2' = %3\n")
                           .arg(o.key(), z.key())
                           .arg(mmslZoneLength.value(z.key()).value(o.key()));
        }
    }
    return bZones;
}

// Checks entries of the form options, operator, value, unit, where the options may carry a zone
// field, as in "WOOD+CROP:SOIL". bAreal is only ever cleared, so a failure brought in from
// countFeatures also holds back the final OK message.
void DUZiziz::checkArealCons(bool& bAreal)
{
    // areal constraints
    for (auto it = mmslAreaCons.cbegin(); it != mmslAreaCons.cend(); ++it)
    {
        const QStringList& items = it.value();
        // The later steps read items by at() up to index 3, so a shorter entry must be left here.
        if (items.size() < 4)
        {
            checkFailed(bAreal, QStringLiteral("areal constraint '%1: %2' is invalid! Check number of parameters!")
                             .arg(it.key(), items.join(QLatin1Char(' '))));
            continue;
        }
        // specified: any other word is a word for map units ("ha"); a misspelt percentage
        // would be taken as that many map units
        const QString& unit = items.at(3);
        // "percent_of_totl" is refused by its beginning, whereas "ha" passes and leaves the value
        // in map units. Without this test 30 percent would become 30 map units.
        if (unit.startsWith(QLatin1String("percent"), Qt::CaseInsensitive) &&
            unit.compare(QLatin1String("percent_of_total"), Qt::CaseInsensitive) != 0 &&
            unit.compare(QLatin1String("percent_of_selected"), Qt::CaseInsensitive) != 0 &&
            unit.compare(QLatin1String("percent_of_zone"), Qt::CaseInsensitive) != 0)
        {
            checkFailed(bAreal, QStringLiteral("%1: the unit '%2' is refused! It is one of: percent_of_total, "
                                               "percent_of_selected, percent_of_zone, or a word for map units (ha).")
                                    .arg(it.key(), unit));
        }
        if (!items.first().contains(QLatin1Char(':')))
        {
            // the rows match these names ignoring case
            for (const QString& option : items.first().split(QLatin1Char('+'), Qt::SkipEmptyParts))
            {
                if (optionIndex(option, Qt::CaseInsensitive) < 0)
                {
                    checkUnknownOption(bAreal, it.key(), option);
                }
            }
            continue;
        }
        const QStringList parts = items.first().split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const QString zone = parts.value(1);
        for (const QString& option : parts.value(0).split(QLatin1Char('+'), Qt::SkipEmptyParts))
        {
            // Names with a zone must match exactly, case included, because the zone areas are
            // looked up by this name and the zone cells are searched for it case-sensitively.
            if (!mslOptions.contains(option))
            {
                checkFailed(bAreal, QStringLiteral("specified option '%1' is not a valid resource option!").arg(option));
                checkUnknownOption(bAreal, it.key(), option);
                continue;
            }
            // a lower bound or an equality beyond the option's area in the zone cannot be met
            const double wanted = convertAreaUnits(items.at(2).toDouble(), items.at(3), {option, zone});
            // An upper bound can be met by a smaller area, so <= is left out. With 50
            // percent_of_total of 1000 the row wants 500; if the option has 300 in the zone, a
            // warning is logged but the settings stay valid.
            if (rowType(items.at(1)) != HLpHelper::NM_LP_LE &&
                wanted > mmslZoneAreas.value(zone).value(option, 0.0))
            {
                logMsg(NMLogger::NM_LOG_WARN, QStringLiteral("area constraint for option '%1' with respect to zone "
                                                             "field '%2' exceeds the available area for that option "
                                                             "in that zone!")
                                                  .arg(option, zone));
            }
        }
    }
    if (bAreal)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("areal constraints OK!"));
    }
}

// Entries hold options, operator and value, with no unit and no zone. Names are matched ignoring
// case, as listedOptions does when the rows are built; a name it could not find would drop out of
// the row there, so it is refused here.
bool DUZiziz::checkFeatureCons()
{
    // feature constraints
    bool bFeature = true;
    for (auto it = mmslFeatCons.cbegin(); it != mmslFeatCons.cend(); ++it)
    {
        const QStringList& items = it.value();
        if (items.size() < 3)
        {
            checkFailed(bFeature, QStringLiteral("feature constraint '%1: %2' is invalid! Check number of parameters!")
                               .arg(it.key(), items.join(QLatin1Char(' '))));
            continue;
        }
        for (const QString& option : items.first().split(QLatin1Char('+'), Qt::SkipEmptyParts))
        {
            if (optionIndex(option, Qt::CaseInsensitive) < 0)
            {
                checkUnknownOption(bFeature, it.key(), option);
            }
        }
    }
    return bFeature;
}

// Looks up each field of each list and logs the absent ones through error, whose %1 takes the
// field name; ok is logged only if none is absent. An empty map passes.
bool DUZiziz::checkFieldsExist(const QMap<QString, QStringList>& lists, const QString& error, const QString& ok) const
{
    bool flag = true;
    for (const QStringList& fields : lists)
    {
        for (const QString& field : fields)
        {
            if (!mDataSet->hasColumn(field))
            {
                checkFailed(flag, error.arg(field));
            }
        }
    }
    if (flag)
    {
        logMsg(NMLogger::NM_LOG_INFO, ok);
    }
    return flag;
}

// The outer key is a label, the inner key an option or "total", with an optional zone field after
// a colon. For "WOOD:SOIL" the word becomes "WOOD" and SOIL must be a column. How many fields the
// list must hold depends on that word.
bool DUZiziz::checkCriteriaCons()
{
    const int K = miNumOptions;
    // criteria constraints
    bool bCriCons = true;
    const auto missingIndicator = [&](const QString& field) {
        checkFailed(bCriCons, QStringLiteral("CRITERIA_CONSTRAINTS: couldn't find performance indicator '%1'!").arg(field));
    };
    for (auto it = mmslCriCons.cbegin(); it != mmslCriCons.cend(); ++it)
    {
        for (auto c = it.value().cbegin(); c != it.value().cend(); ++c)
        {
            QString word = c.key();
            if (word.contains(QLatin1Char(':')))
            {
                const QStringList parts = c.key().split(QLatin1Char(':'), Qt::SkipEmptyParts);
                word = parts.value(0);
                if (!mDataSet->hasColumn(parts.value(1)))
                {
                    checkFailed(bCriCons,
                         QStringLiteral("CRITERIA_CONSTRAINTS: couldn't find zone field '%1'!").arg(parts.value(1)));
                }
            }
            const QStringList& list = c.value();
            // One option needs one performance field, the first in the list; "total" goes across
            // the options and needs K of them. An unknown option is reported alone, without
            // looking at its field.
            if (word.compare(QLatin1String("total"), Qt::CaseInsensitive) != 0)
            {
                if (!mslOptions.contains(word))
                {
                    checkFailed(bCriCons, QStringLiteral("CRITERIA_CONSTRAINTS: specified resource '%1' does not match any "
                                                  "of the previously specified resources!")
                                       .arg(word));
                }
                else if (!mDataSet->hasColumn(list.value(0)))
                {
                    missingIndicator(list.value(0));
                }
                continue;
            }
            // a short list reports the fields it lacks as empty names
            for (int k = 0; k < K; ++k)
            {
                if (!mDataSet->hasColumn(list.value(k)))
                {
                    missingIndicator(list.value(k));
                }
            }
        }
    }
    if (bCriCons)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("performance constraints OK"));
    }
    return bCriCons;
}

// The items are read by position: a column at 0, a column or "total" at 1, the criterion at 2, the
// operator at 3 and a column at 4, which checkNumberFields later tests for numbers. value()
// returns an empty text beyond the end, so a short entry is met by the tests instead of an index
// out of range.
bool DUZiziz::checkZoneCons()
{
    // zone constraints
    bool bZone = true;
    for (auto it = mslZoneConstraints.cbegin(); it != mslZoneConstraints.cend(); ++it)
    {
        const QStringList& items = it.value();
        const QString prefix = it.key() + QStringLiteral(": ");
        const auto needColumn = [&](const QString& col) {
            if (!mDataSet->hasColumn(col))
            {
                checkFailed(bZone, prefix + QStringLiteral("couldn't find '%1' column in the dataset!").arg(col));
            }
        };
        needColumn(items.value(0));
        if (items.value(1) != QLatin1String("total"))
        {
            needColumn(items.value(1));
        }
        needColumn(items.value(4));
        if (!mmslCriteria.contains(items.value(2)))
        {
            checkFailed(bZone, prefix + QStringLiteral("criterion '%1' doesn't seem to be defined in the optimisation settings!")
                                     .arg(items.value(2)));
        }
        const QString op = items.value(3);
        if (op != QLatin1String("<=") && op != QLatin1String(">=") && op != QLatin1String("="))
        {
            checkFailed(bZone, prefix + QStringLiteral("invalid operator '%1'!").arg(op));
        }
    }
    if (bZone)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("zone constraints OK"));
    }
    return bZone;
}

// Both names of a pair must be criteria: hasIncentives goes by the first, and addIncentCons reads
// the performance fields of the second. Of the incentive lists only the first field matters, the
// one incentiveColumns takes. The result also decides whether countVariables counts the incentive
// columns.
bool DUZiziz::checkIncentives()
{
    // incentives
    bool bIncentives = true;
    for (const QStringList& pair : mIncNamePair)
    {
        for (const QString& name : pair)
        {
            if (!mmslCriteria.contains(name))
            {
                checkFailed(bIncentives, QStringLiteral("Incentive criterion '%1' is not a valid criterion of the configured "
                                                 "spatial optimisation problem!")
                                      .arg(name));
            }
        }
    }
    for (const QStringList& fields : mmslIncentives)
    {
        if (!mDataSet->hasColumn(fields.value(0)))
        {
            checkFailed(bIncentives,
                 QStringLiteral("The specified incentive score '%1' could not be found in the dataset!").arg(fields.value(0)));
        }
    }
    if (bIncentives)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("incentives spec OK"));
    }
    return bIncentives;
}

// A key joins options and a column of set identifiers by a colon; its value holds criterion,
// operator and the column of right-hand sides. Key and value are checked independently, so one
// entry can be reported for both.
bool DUZiziz::checkFeatureSetCons()
{
    // feature-set constraints
    bool bFeatSet = true;
    if (mDataSet->getDataSetType() == DUZizizDataSet::NM_ROVEZ_DS_OTBTAB && mDataSet->getSQLiteTable() == nullptr)
    {
        checkFailed(bFeatSet, QStringLiteral("Feature-set constraints are currently only supported by the orvaneengine in "
                                      "conjunction with SQLite-based attribute tables (*.ovd)!"));
    }
    for (auto it = mslFeatSetCons.cbegin(); it != mslFeatSetCons.cend(); ++it)
    {
        const QStringList parts = it.key().split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // A key whose first part is a whole option name needs no splitting; only otherwise is it
        // taken apart at the plus signs, "WOOD+CROP" giving two names.
        if (parts.size() == 2 && parts.at(0).compare(QLatin1String("total"), Qt::CaseInsensitive) != 0 &&
            !mslOptions.contains(parts.at(0)))
        {
            const QStringList options = parts.at(0).split(QLatin1Char('+'), Qt::SkipEmptyParts);
            if (options.size() > mslOptions.size())
            {
                checkFailed(bFeatSet, QStringLiteral("The nubmer of specified options (%1) exceeds the number (%2) defined "
                                              "options!")
                                   .arg(options.size())
                                   .arg(mslOptions.size()));
            }
            for (const QString& option : options)
            {
                if (!mslOptions.contains(option))
                {
                    checkFailed(bFeatSet,
                         QStringLiteral("The specified option '%1' is invalid! Please correct your settings!").arg(option));
                    checkUnknownOption(bFeatSet, msFeatureSetConsLabel.value(it.key()), option);
                }
            }
            if (!mDataSet->hasColumn(parts.at(1)))
            {
                checkFailed(bFeatSet, QStringLiteral("The specified column of feature-set identifiers '%1' could not be "
                                              "found in the specified dataset!")
                                   .arg(parts.at(1)));
            }
        }
        const QStringList& list = it.value();
        // The tests below use at() up to index 2, so an incomplete value is left here.
        if (list.size() < 3)
        {
            checkFailed(bFeatSet, QStringLiteral("The specified criterion and value specification '%1' is incomplete!")
                               .arg(list.join(QLatin1Char(' '))));
            continue;
        }
        if (!mmslCriteria.contains(list.at(0)))
        {
            checkFailed(bFeatSet, QStringLiteral("The specified criterion '%1' is invalid!").arg(list.at(0)));
        }
        if (list.at(1) != QLatin1String("<=") && list.at(1) != QLatin1String("=") && list.at(1) != QLatin1String(">="))
        {
            checkFailed(bFeatSet, QStringLiteral("The specified comparison operator '%1' is invalid!").arg(list.at(1)));
        }
        if (!mDataSet->hasColumn(list.at(2)))
        {
            checkFailed(bFeatSet, QStringLiteral("The specified column of RHS vlaues '%1' could not be found in the "
                                          "specified dataset!")
                               .arg(list.at(2)));
        }
    }
    return bFeatSet;
}

// Covers the three families whose operator stands at index 1. It is compared as exact text, so an
// added blank is refused too.
bool DUZiziz::checkOperators() const
{
    bool flag = true;
    // an operator such as "=<" would make the row an equality, not the bound that was meant
    for (const QMap<QString, QStringList>* family : {&mmslAreaCons, &mmslFeatCons, &mmslObjCons})
    {
        for (auto it = family->cbegin(); it != family->cend(); ++it)
        {
            const QString op = it.value().value(1);
            // Entries with fewer than three items are passed over; checkArealCons and
            // checkFeatureCons have refused theirs by length.
            if (it.value().size() >= 3 && op != QLatin1String("<=") && op != QLatin1String(">=") &&
                op != QLatin1String("="))
            {
                checkFailed(flag, QStringLiteral("%1: the operator '%2' is refused! It is one of: <=, >=, =.").arg(it.key(), op));
            }
        }
    }
    return flag;
}

// Gathers fields that hold areas, scores or right-hand sides, then has the table test them for the
// optimisation features only, so a text in a row left out by findOptFeatures does not matter.
// mvOptFeatures must be filled before.
bool DUZiziz::checkNumberFields()
{
    // values: a text or an empty cell in a field of numbers would enter the programme as 0
    bool bValues = true;
    QStringList numberFields{msAreaField};
    for (const QMap<QString, QStringList>* lists : {&mmslCriteria, &mmslEvalFields})
    {
        for (const QStringList& fields : *lists)
        {
            numberFields << fields;
        }
    }
    for (const QStringList& fields : mmslIncentives)
    {
        numberFields << fields.value(0);
    }
    for (const QStringList& items : mslZoneConstraints)
    {
        numberFields << items.value(4);
    }
    for (const QStringList& list : mslFeatSetCons)
    {
        numberFields << list.value(2);
    }
    // A field shared by several criteria is scanned once and reported once.
    numberFields.removeDuplicates();
    for (const QString& field : numberFields)
    {
        int row = 0;
        QString value;
        // a missing field is reported above
        if (mDataSet->hasColumn(field) && !mDataSet->holdsNumbers(field, mvOptFeatures, row, value))
        {
            // A null text stands for a NULL cell and is worded so; an empty text that is not null
            // appears as ''.
            checkFailed(bValues, QStringLiteral("field '%1' holds %2 in row %3, no number!")
                              .arg(field, value.isNull() ? QStringLiteral("no value (NULL)") : QStringLiteral("'%1'").arg(value))
                              .arg(row));
        }
    }
    return bValues;
}

// Derives the size of the programme. With K = 3 options, 100 features and Q = 2 incentives there
// are 300 areal variables plus 100 * (2 * 3 + 2) = 800 for incentives, 1100 together and 1101
// columns. If the incentives are refused, only the areal variables are counted.
void DUZiziz::countVariables(bool bIncentives, QString& summary)
{
    const int K = miNumOptions;
    // counts
    const int Q = mmslIncentives.size();
    // The cast comes before the product, so it is formed in 64 bits and does not overflow int for
    // big tables.
    mlNumArealDVar = static_cast<qint64>(K) * mlNumOptFeat;
    summary += QStringLiteral("mlNumArealDVar = miNumOptions * mlNumOptFeat = %1 = %2 * %3\n")
                   .arg(mlNumArealDVar)
                   .arg(K)
                   .arg(mlNumOptFeat);
    mlNumDVar = mlNumArealDVar;
    QString termText;
    QString termValues = QStringLiteral("\n");
    if (bIncentives)
    {
        // Each incentive takes one column per option and one more per feature, the same K + 1
        // slots that addObjCons steps over. Without incentives Q is 0 and the term adds nothing.
        mlNumDVar += mlNumOptFeat * (Q * K + Q);
        termText = QStringLiteral(" + mlNumOptFeat * (iNumIncentives * miNumOptions + iNumIncentives)");
        termValues = QStringLiteral(" + %1 * (%2 * %3+%2)\n").arg(mlNumOptFeat).arg(Q).arg(K);
    }
    summary += QStringLiteral("mlNumDvar = mlNumArealDVar%1 = %2 = %3%4")
                   .arg(termText)
                   .arg(mlNumDVar)
                   .arg(mlNumArealDVar)
                   .arg(termValues);
    // Columns are numbered from 1 in the row builders, so this count is one more than the number
    // of variables.
    mlLpCols = mlNumDVar + 1;
    summary += QStringLiteral("mlLpCols = mlNumDvar + 1  = %1\n").arg(mlLpCols);
    summary += QStringLiteral("Scalarisation Method: %1\n\n")
                   .arg(meScalMeth == NM_DUDI_WSUM ? QStringLiteral("Weighted Sum") : QStringLiteral("Interactive"));
}
