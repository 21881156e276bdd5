// The optimisation settings (ovs) parser of DUZiziz.
#include "DUZiziz.h"

#include <QRegularExpression>
#include <QTextStream>

namespace
{

// One row per section of the settings text. parseStringSettings() compares each line with the
// tags, remembers the row that matched and passes its section to parseSetting(), which picks the
// parser for the "key=value" lines that follow. A new section needs a row here and a case there,
// or a marker in parseConstraints().
struct SectionTag
{
    // The opening line of the section with its angle brackets; the whole line must equal it, in
    // any case.
    const char* tag;
    // A Section value, cast back when the tag is found.
    int section;
    // the keys the section reads, for the warning about a key it does not know
    const char* keys;
};

// Compares the whole text, in any case, and trims nothing: a blank before or after the word makes
// it a different key.
bool isKey(const QString& key, const char* word)
{
    return key.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Runs of blanks count as one separator, and an empty value gives an empty list, so callers test
// for that before they use first().
QStringList itemsOf(const QString& value)
{
    return value.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

} // namespace

int DUZiziz::parseStringSettings(QString text)
{
    static const SectionTag kTags[] = {
        {"<PROBLEM>", NM_SEC_PROBLEM,
         "DVTYPE, CRITERION_LAYER, LAND_USE_FIELD, AREA_FIELD, PERFORMANCE_SUM_ZONES, TIMEOUT, DATAPATH, OPT_FEATURES"},
        {"<CRITERIA>", NM_SEC_CRITERIA, "NUM_OPTIONS, OPTIONS, CRI_<n>, EVAL_<n>"},
        {"<INCENTIVES>", NM_SEC_INCENTIVES, "INC_<n>"},
        {"<OBJECTIVES>", NM_SEC_OBJECTIVES, "AGGR_METHOD, OBJ_<n>"},
        {"<AREAL_CONSTRAINTS>", NM_SEC_AREAL_CONS, "AREAL_CONS_<n>"},
        {"<FEATURE_CONSTRAINTS>", NM_SEC_FEATURE_CONS, "FEAT_CONS_<n>"},
        {"<FEATSET_CONSTRAINTS>", NM_SEC_FEATSET_CONS, "FEATSET_CONS_<n>"},
        {"<ZONE_CONSTRAINTS>", NM_SEC_ZONE_CONS, "ZONE_CONS_<n>"},
        {"<CRITERIA_CONSTRAINTS>", NM_SEC_CRITERIA_CONS, "CRI_CONS_<n>"},
        {"<OBJECTIVE_CONSTRAINTS>", NM_SEC_OBJECTIVE_CONS, "OBJ_CONS_<n>"},
        {"<BATCH_SETTINGS>", NM_SEC_BATCH, "DATAPATH, PERTURB, UNCERTAINTIES, REPETITIONS, TIMEOUT"},
    };

    // Has to come before the first line is parsed, or it would wipe what was just read. Settings
    // the text does not name stay as reset() leaves them.
    reset();
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("parsing settings file ..."));
    // These two entries are the heading; the report is logged at the end only if it has grown
    // beyond them.
    QStringList report{QStringLiteral("Import Report"), QString()};

    Section section = NM_SEC_NONE;
    const SectionTag* sectionTag = nullptr;
    int line = 0;
    QTextStream in(&text, QIODevice::ReadOnly);
    while (!in.atEnd())
    {
        // Trims the line and turns tabs and runs of white space into single blanks, which is why
        // the parsers need to split at a blank only.
        const QString s = in.readLine().simplified();
        // Counted before blank lines and comments are skipped, so that the numbers in the messages
        // match the lines of the text, starting at 1.
        ++line;
        // A "#" makes a comment only at the start of a line; further on it is part of the value.
        if (s.isEmpty() || s.startsWith(QLatin1Char('#')))
        {
            continue;
        }
        bool isTag = false;
        for (const SectionTag& t : kTags)
        {
            if (isKey(s, t.tag))
            {
                // A new tag switches the section at once, whether or not the one before was
                // closed.
                section = static_cast<Section>(t.section);
                // Points into the static table. It is set together with the section, so it is
                // never null when a key of a section is handled.
                sectionTag = &t;
                isTag = true;
                break;
            }
        }
        // The break above leaves only the search through the tags; the flag is needed to go on to
        // the next line of the text.
        if (isTag)
        {
            continue;
        }
        // Closes whatever section is open: the name before "_END>" is not compared with it.
        if (s.endsWith(QLatin1String("_END>"), Qt::CaseInsensitive))
        {
            section = NM_SEC_NONE;
            continue;
        }
        if (section == NM_SEC_NONE)
        {
            report << QStringLiteral("Line %1 does not belong to a valid data section").arg(line);
            continue;
        }
        // Only the first "=" separates, so a value may hold more of them: "CRI_CONS_1=N A <= 5"
        // gives the value "N A <= 5".
        const int eq = s.indexOf(QLatin1Char('='));
        if (eq < 0)
        {
            report << QStringLiteral("Line %1 contains invalid data").arg(line);
            continue;
        }
        // Taken as it stands: a blank before the "=" stays part of the key, and one after it stays
        // at the front of the value.
        const QString key = s.left(eq);
        // False means only that the key is unknown. A known key with a bad value is reported by
        // its own parser, which returns true so that no second, misleading warning follows.
        if (!parseSetting(section, key, s.mid(eq + 1), line, report))
        {
            // a misspelt key would leave its setting at the default without a word
            logMsg(NMLogger::NM_LOG_WARN, QStringLiteral("Line %1: the key '%2' is unknown in %3 and ignored! Its keys are %4.")
                                              .arg(line)
                                              .arg(key, QLatin1String(sectionTag->tag), QLatin1String(sectionTag->keys)));
        }
    }

    if (report.size() > 2)
    {
        logMsg(NMLogger::NM_LOG_DEBUG, report.join(QLatin1Char('\n')));
    }
    // Returned whatever the lines held; refused lines show only in the messages and in the
    // settings they left unchanged.
    return 1;
}

void DUZiziz::rejectLine(int line, const QString& why, QStringList& report)
{
    // The reason is filled in last, so a "%" followed by a digit in a user's value is not taken
    // for a marker.
    const QString msg = QStringLiteral("Line %1 %2").arg(line).arg(why);
    // Logged at once as an error; the copy in the report comes out at the end with the debug
    // messages.
    logMsg(NMLogger::NM_LOG_ERROR, msg);
    report << msg;
}

void DUZiziz::refuseValue(int line, const QString& key, const QString& value, const QString& accepted,
                          QStringList& report)
{
    rejectLine(line, QStringLiteral("gives '%1' the value '%2', which is refused! It is %3.").arg(key, value, accepted),
               report);
}

bool DUZiziz::parseSetting(Section section, const QString& key, const QString& value, int line, QStringList& report)
{
    // Sections with parsers of their own come first; the five other constraint sections share
    // parseConstraints(), which tells them apart by the section.
    switch (section)
    {
    case NM_SEC_PROBLEM:
        return parseProblem(key, value, line, report);
    case NM_SEC_CRITERIA:
        return parseCriteria(key, value, line, report);
    case NM_SEC_INCENTIVES:
        return parseIncentive(key, value, line, report);
    case NM_SEC_OBJECTIVES:
        return parseObjective(key, value, line, report);
    case NM_SEC_AREAL_CONS:
        return parseArealConstraint(key, value, line, report);
    case NM_SEC_BATCH:
        return parseBatch(key, value, line, report);
    case NM_SEC_NONE:
        return true;
    default:
        return parseConstraints(section, key, value, line, report);
    }
}

void DUZiziz::parseTimeout(const QString& key, const QString& value, int line, QStringList& report)
{
    // Shared by the problem and the batch section. Both set the same two members, so the last
    // valid TIMEOUT line in the text decides.
    if (isKey(value, "break_at_first"))
    {
        muiTimeOut = 0;
        mbBreakAtFirst = true;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Solver timeout: break at first feasible solution!"));
        return;
    }
    // An empty value is no error and leaves the limit as it was.
    if (value.isEmpty())
    {
        return;
    }
    bool ok = false;
    // Fails for signs and fractions too: "-5" and "2.5" are refused, and the limit set before
    // stays.
    const unsigned int secs = value.toUInt(&ok);
    if (!ok)
    {
        // another limit than the one asked for would stop the solver too early or too late
        refuseValue(line, key, value, QStringLiteral("a whole number of seconds (0 or more) or break_at_first"), report);
        return;
    }
    // Without this an earlier break_at_first would stay in force beside the new limit.
    mbBreakAtFirst = false;
    muiTimeOut = secs;
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Solver timeout: %1").arg(secs));
}

bool DUZiziz::parseProblem(const QString& key, const QString& value, int line, QStringList& report)
{
    // The DVTYPE_ words are searched with regard to case, the fallback pattern without:
    // "dvtype_binary" misses the first three tests, matches "bin" and is refused, leaving the type
    // as it was.
    if (isKey(key, "DVTYPE"))
    {
        // specified: the words are searched in the value, binary before integer
        if (value.contains(QLatin1String("DVTYPE_BINARY")))
        {
            meDVType = NM_DUDI_BINARY;
        }
        else if (value.contains(QLatin1String("DVTYPE_INTEGER")))
        {
            meDVType = NM_DUDI_INT;
        }
        else if (value.contains(QLatin1String("DVTYPE_CONTINUOUS")) || value.contains(QLatin1String("DVTYPE_REAL")))
        {
            meDVType = NM_DUDI_REAL;
        }
        else if (value.contains(
                     QRegularExpression(QStringLiteral("bin|int"), QRegularExpression::CaseInsensitiveOption)))
        {
            // mended: a value without either word gives the real programme — one asking for binary or integer decisions without the word is refused, not silently solved as another programme
            refuseValue(line, key, value,
                        QStringLiteral("one of: DVTYPE_CONTINUOUS, DVTYPE_REAL, DVTYPE_INTEGER, DVTYPE_BINARY"), report);
            return true;
        }
        else
        {
            meDVType = NM_DUDI_REAL;
            logMsg(NMLogger::NM_LOG_WARN,
                   QStringLiteral("Line %1 gives '%2' the value '%3': the decisions are continuous (DVTYPE_REAL)!")
                       .arg(line)
                       .arg(key, value));
        }
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("DEVTYPE: %1").arg(meDVType));
    }
    else if (isKey(key, "CRITERION_LAYER"))
    {
        // Taken over even when empty, as are the land use field, the area field and the data path;
        // the zones and OPT_FEATURES below keep their old value instead.
        msLayerName = value;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("LayerName: ") + value);
    }
    else if (isKey(key, "LAND_USE_FIELD"))
    {
        msLandUseField = value;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("LandUseField: ") + value);
    }
    else if (isKey(key, "AREA_FIELD"))
    {
        msAreaField = value;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("AreaField: ") + value);
    }
    else if (isKey(key, "PERFORMANCE_SUM_ZONES"))
    {
        if (!value.isEmpty())
        {
            mslPerfSumZones = itemsOf(value);
        }
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("PerformanceSumZones: ") + mslPerfSumZones.join(QLatin1Char(' ')));
    }
    else if (isKey(key, "TIMEOUT"))
    {
        parseTimeout(key, value, line, report);
    }
    else if (isKey(key, "DATAPATH"))
    {
        // The batch section writes the same member, so the later of the two lines wins.
        msDataPath = value;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("batch data path: ") + value);
    }
    else if (isKey(key, "OPT_FEATURES"))
    {
        if (!value.isEmpty())
        {
            msOptFeatures = value;
            logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("OPT_FEATURES: ") + value);
        }
    }
    else
    {
        return false;
    }
    return true;
}

bool DUZiziz::parseCriteria(const QString& key, const QString& value, int line, QStringList& report)
{
    // The order of the lines matters: OPTIONS, CRI_ and EVAL_ lines are checked against the number
    // of options, so NUM_OPTIONS has to come before them.
    const QStringList items = itemsOf(value);
    if (isKey(key, "NUM_OPTIONS"))
    {
        bool ok = false;
        const int n = value.toInt(&ok);
        if (!ok)
        {
            rejectLine(line, QStringLiteral("contains an invalid number"), report);
            // True although the number is refused: the key itself is known.
            return true;
        }
        miNumOptions = n;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("number of resource options: %1").arg(miNumOptions));
    }
    else if (isKey(key, "OPTIONS"))
    {
        // A list of another length is refused and the old one kept; the message below then shows
        // the options still in force, not those of the line.
        if (items.size() == miNumOptions)
        {
            mslOptions = items;
        }
        else
        {
            rejectLine(line, QStringLiteral("contains an invalid number of options"), report);
        }
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("options: ") + mslOptions.join(QLatin1Char(' ')));
    }
    else if (key.contains(QLatin1String("CRI_")) || key.contains(QLatin1String("EVAL_")))
    {
        const bool criterion = key.contains(QLatin1String("CRI_"));
        // One label and then one field per option: with 3 options "CRI_1=cost a b c" has the 4
        // items needed, stored as a, b, c under "cost". The number in the key is not used.
        if (items.size() != miNumOptions + 1)
        {
            rejectLine(line,
                       criterion ? QStringLiteral("contains an invalid number of criteria")
                                 : QStringLiteral("contains an invalid number of criterion evaluation fields"),
                       report);
            return true;
        }
        (criterion ? mmslCriteria : mmslEvalFields).insert(items.first(), items.mid(1));
        logMsg(NMLogger::NM_LOG_DEBUG, (criterion ? QStringLiteral("criterion: ")
                                                  : QStringLiteral("criterion evaluation fields: ")) +
                                           items.join(QLatin1Char(' ')));
    }
    else
    {
        return false;
    }
    return true;
}

bool DUZiziz::parseIncentive(const QString& key, const QString& value, int line, QStringList& report)
{
    const QStringList items = itemsOf(value);
    // The key is tested before the items, so that an unknown key is reported even when its value
    // is empty.
    if (!key.contains(QLatin1String("INC_")))
    {
        return false;
    }
    if (items.isEmpty())
    {
        return true;
    }
    // Exactly two names joined by one underscore: "cost_load" gives cost and load, while
    // "cost_n_load" gives three parts and is refused. Criterion names that hold an underscore
    // therefore cannot be used here.
    const QStringList pair = items.first().split(QLatin1Char('_'), Qt::SkipEmptyParts);
    if (pair.size() != 2)
    {
        report << QStringLiteral("Line %1 contains an invalid incentives name! Make sure any incentive name "
                                 "is comprised of two criteria names concatenated by and underscore '_'. Thereby, the "
                                 "leading name represents the objective and the second name represents the criterion "
                                 "whose per unit reduction is incentivised by the values specified in the column given "
                                 "whose name is given after the incentive name.")
                      .arg(line);
        return true;
    }
    // Both maps use the incentive's name as their key, so its fields and its pair of criteria can
    // be found together; they must be filled together.
    mmslIncentives.insert(items.first(), items.mid(1));
    mIncNamePair.insert(items.first(), pair);
    return true;
}

bool DUZiziz::parseObjective(const QString& key, const QString& value, int line, QStringList& report)
{
    // Tested first, as it is the one key of the section without the "OBJ_" marker. A refused
    // method leaves the one set before.
    if (isKey(key, "AGGR_METHOD"))
    {
        // specified: "WSUM" with regard to case. Any other text would select the interactive
        // method, also "wsum": only the word of that method is taken for it
        if (value == QLatin1String("WSUM"))
        {
            meScalMeth = NM_DUDI_WSUM;
        }
        else if (isKey(value, "INTERACTIVE"))
        {
            meScalMeth = NM_DUDI_INTERACTIVE;
        }
        else
        {
            refuseValue(line, key, value, QStringLiteral("one of: WSUM, INTERACTIVE"), report);
            return true;
        }
        logMsg(NMLogger::NM_LOG_INFO,
               QStringLiteral("Scalarisation method is '%1'")
                   .arg(meScalMeth == NM_DUDI_WSUM ? QStringLiteral("Weighted Sum") : QStringLiteral("Interactive")));
        return true;
    }
    QStringList items = itemsOf(value);
    if (!key.contains(QLatin1String("OBJ_")))
    {
        return false;
    }
    if (items.isEmpty())
    {
        return true;
    }
    if (items.size() < 2)
    {
        rejectLine(line, QStringLiteral("contains an objective without criterion label"), report);
        return true;
    }
    // The label is the second item and is taken out of the list: "OBJ_1=max cost 0.5" stores max,
    // 0.5 under "cost". The size test above makes sure that it exists.
    const QString label = items.takeAt(1);
    mmslObjectives.insert(label, items);
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("obj: %1: %2").arg(label, items.join(QLatin1Char(' '))));
    return true;
}

bool DUZiziz::parseArealConstraint(const QString& key, const QString& value, int line, QStringList& report)
{
    const QStringList items = itemsOf(value);
    if (!key.contains(QLatin1String("AREAL_CONS_")))
    {
        return false;
    }
    if (items.isEmpty())
    {
        return true;
    }
    const QString& optionPart = items.first();
    QStringList zoneOptions;
    QString zone;
    // The part after the ":" is the zone field, the part before it the options joined by "+".
    // Without a ":" the constraint has no zone, and the loop below does nothing.
    if (optionPart.contains(QLatin1Char(':')))
    {
        const QStringList parts = optionPart.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        // Empty parts are skipped, so "A:" and ":zone" both give a single part and are refused
        // here, before parts.at(1) is read.
        if (parts.size() < 2)
        {
            rejectLine(line, QStringLiteral("contains an areal constraint without zone field"), report);
            return true;
        }
        zone = parts.at(1);
        zoneOptions = parts.at(0).split(QLatin1Char('+'), Qt::SkipEmptyParts);
    }
    // Stored only after the checks, so a refused line leaves nothing behind. The key of the line
    // is the key of the map, so the number in it tells the constraints apart.
    mmslAreaCons.insert(key, items);
    for (const QString& option : zoneOptions)
    {
        // Opens a zero entry per option under the zone field: "A+B:zone" makes zone/A and zone/B.
        // Entries already there from an earlier constraint are set to zero again.
        mmslZoneAreas[zone][option] = 0.0;
        mmslZoneLength[zone][option] = 0;
    }
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("areal cons: %1: %2").arg(key, items.join(QLatin1Char(' '))));
    return true;
}

bool DUZiziz::parseConstraints(Section section, const QString& key, const QString& value, int line,
                               QStringList& report)
{
    // the marker of the section's keys
    static const QMap<int, QLatin1String> kMarkers = {
        {NM_SEC_FEATURE_CONS, QLatin1String("FEAT_CONS_")},     {NM_SEC_FEATSET_CONS, QLatin1String("FEATSET_CONS_")},
        {NM_SEC_ZONE_CONS, QLatin1String("ZONE_CONS_")},        {NM_SEC_CRITERIA_CONS, QLatin1String("CRI_CONS_")},
        {NM_SEC_OBJECTIVE_CONS, QLatin1String("OBJ_CONS_")},
    };
    // The marker may stand anywhere in the key, but its case must match.
    if (!key.contains(kMarkers.value(section)))
    {
        return false;
    }
    QStringList items = itemsOf(value);
    switch (section)
    {
    case NM_SEC_FEATURE_CONS:
        if (!items.isEmpty())
        {
            mmslFeatCons.insert(key, items);
            logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("feature cons: %1: %2").arg(key, items.join(QLatin1Char(' '))));
        }
        break;
    case NM_SEC_FEATSET_CONS:
        // The first item must have exactly two parts around a ":", as in "a:b"; otherwise nothing
        // is stored.
        if (!items.isEmpty() && items.first().split(QLatin1Char(':'), Qt::SkipEmptyParts).size() == 2)
        {
            mslFeatSetCons.insert(items.first(), items.mid(1));
            // The constraint is stored under its first item, not under the key, so the key is kept
            // here as its label.
            msFeatureSetConsLabel.insert(items.first(), key);
            logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("featset_cons: %1: %2").arg(key, items.join(QLatin1Char(' '))));
        }
        break;
    case NM_SEC_ZONE_CONS:
    {
        // value(0) gives an empty text for an empty list where first() would not be allowed; the
        // size test below then refuses the line.
        const QStringList parts = items.value(0).split(QLatin1Char(':'), Qt::SkipEmptyParts);
        if (items.size() != 3 || parts.size() != 3)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Malfomred ZONE_CONSTRAINT on line %1").arg(line));
            break;
        }
        // Stored as five texts in a fixed order: "a:b:c <= 10" becomes a, b, c, <=, 10. Code that
        // reads them depends on these positions.
        mslZoneConstraints.insert(key, parts + items.mid(1));
        logMsg(NMLogger::NM_LOG_INFO,
               QStringLiteral("%1: %2 | %3 | %4 | %5%6").arg(key, parts[0], parts[1], parts[2], items[1], items[2]));
        break;
    }
    case NM_SEC_CRITERIA_CONS:
    {
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("\tgonna split raw list: ") + value);
        if (items.isEmpty())
        {
            break;
        }
        // Both takeFirst() calls below need an item, so a label on its own is refused here.
        if (items.size() < 2)
        {
            rejectLine(line, QStringLiteral("contains a criterion constraint without option specification"), report);
            break;
        }
        const QString label = items.takeFirst();
        const QString option = items.takeFirst();
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("\tcriLabel is '%1'").arg(label));
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("\tland use is '%1'").arg(option));
        QMap<QString, QStringList> constraint;
        // "CRI_CONS_1=N A <= 5" stores <=, 5 under the option "A" within the label "N". The key of
        // the line is not kept.
        constraint.insert(option, items);
        mmslCriCons.insert(label, constraint);
        logMsg(NMLogger::NM_LOG_DEBUG,
               QStringLiteral("cri cons: %1: %2: %3").arg(label, option, items.join(QLatin1Char(' '))));
        break;
    }
    case NM_SEC_OBJECTIVE_CONS:
        if (!items.isEmpty())
        {
            // The first item joins the key but also stays in the list: "OBJ_CONS_1=cost <= 5"
            // stores cost, <=, 5 under "OBJ_CONS_1_cost".
            const QString mapKey = key + QLatin1Char('_') + items.first();
            mmslObjCons.insert(mapKey, items);
            logMsg(NMLogger::NM_LOG_INFO, mapKey + QStringLiteral(": ") + items.join(QLatin1Char(' ')));
        }
        break;
    default:
        break;
    }
    // The key was known, whether or not its value could be used, so the caller gives no warning
    // about it.
    return true;
}

bool DUZiziz::parseBatch(const QString& key, const QString& value, int line, QStringList& report)
{
    if (isKey(key, "DATAPATH"))
    {
        msDataPath = value;
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("batch data path: ") + value);
    }
    else if (isKey(key, "PERTURB"))
    {
        mslPerturbItems = value.split(QLatin1Char(' '));
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Criteria/constraints to be perturbed: "));
    }
    else if (isKey(key, "UNCERTAINTIES"))
    {
        // Blanks separate the groups and commas the levels in a group: "5,10 20" gives the groups
        // 5, 10 and 20. A decimal comma would thus make two levels.
        for (const QString& group : value.split(QLatin1Char(' ')))
        {
            QList<float> levels;
            for (const QString& part : group.split(QLatin1Char(',')))
            {
                bool ok = false;
                const float level = part.toFloat(&ok);
                // Parts that are no numbers are left out, and a group without any number is not
                // added at all.
                if (ok)
                {
                    levels << level;
                }
            }
            if (!levels.isEmpty())
            {
                // Added to the groups already there, so a second UNCERTAINTIES line extends the
                // list instead of replacing it.
                mlflPerturbUncertainties << levels;
            }
        }
        // Looks at the whole list, so groups from an earlier line keep this message away.
        if (mlflPerturbUncertainties.isEmpty())
        {
            logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("No uncertainty levels for perturbation provided!"));
            return true;
        }
        QString msg = QStringLiteral("Perturbation levels: ");
        for (const QList<float>& levels : mlflPerturbUncertainties)
        {
            for (const float level : levels)
            {
                msg += QString::number(level) + QLatin1Char(' ');
            }
            msg += QLatin1String(" | ");
        }
        logMsg(NMLogger::NM_LOG_DEBUG, msg);
    }
    else if (isKey(key, "REPETITIONS"))
    {
        bool ok = false;
        const qint64 reps = value.toLongLong(&ok);
        // Text that is not a whole number leaves the repetitions as they were.
        if (ok)
        {
            mlReps = reps;
            logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Number of perturbations: %1").arg(reps));
        }
    }
    else if (isKey(key, "TIMEOUT"))
    {
        parseTimeout(key, value, line, report);
    }
    else
    {
        return false;
    }
    return true;
}
