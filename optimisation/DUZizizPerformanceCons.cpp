// Rows of the land-use programme that bound performance: criterion constraints over all
// features, zone constraints per zone of a zone field, and feature-set constraints per set of
// an SQLite table.
#include "DUZiziz.h"

#include <set>
#include <unordered_map>
#include <vector>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "otbSQLiteTable.h"

// Works in two phases: the settings are parsed into entries, then each entry becomes one row
// across all features in mvOptFeatures. Without any settings it adds nothing and returns 1.
int DUZiziz::addCriCons()
{
    const int K = miNumOptions;
    // Each feature owns a block of columns, and S is the distance from one block to the next.
    const int S = blockStride();

    // One parsed constraint. options and fields run in parallel, as do incentives and incFields:
    // the same index in both belongs together.
    struct CriCons
    {
        QString name;
        QVector<int> options;
        QVector<int> fields;
        QString zone;
        // incentive numbers and their field columns
        QVector<int> incentives;
        QVector<int> incFields;
        double value;
        int type;
    };
    // every entry is read before any row is added: one invalid entry leaves none
    QVector<CriCons> entries;
    for (auto it = mmslCriCons.cbegin(); it != mmslCriCons.cend(); ++it)
    {
        const QString& c = it.key();
        for (auto e = it.value().cbegin(); e != it.value().cend(); ++e)
        {
            const QString& u = e.key();
            const QStringList& items = e.value();
            CriCons cons;
            int q = 0;
            // q advances for every incentive, matching or not, because its position among all
            // incentives locates its columns in the block.
            for (auto inc = mmslIncentives.cbegin(); inc != mmslIncentives.cend(); ++inc, ++q)
            {
                if (inc.key().startsWith(c, Qt::CaseInsensitive))
                {
                    cons.incentives << q;
                    cons.incFields << mDataSet->getColumnIndex(inc.value().value(0));
                }
            }
            // The last two items are operator and value, the ones before them field names. With K
            // = 3 a total constraint has fields at 0 to 2, the operator at 3 and the value at 4.
            const QString op = items.value(items.size() - 2);
            QString word;
            if (!boundType(op, cons.type, word))
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("CRITERIA_CONSTRAINTS: %1_%2: invalid comparison operator '%3'!")
                                                   .arg(c, u, op));
                return 0;
            }
            cons.name = c + QLatin1Char('_') + u + QLatin1Char('_') + word;
            bool ok = false;
            // value() gives an empty string for an index outside the list, and an empty string
            // fails the conversion, so a missing value ends here as an error.
            cons.value = items.value(items.size() - 1).toDouble(&ok);
            if (!ok)
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("CRITERIA_CONSTRAINTS: %1: invalid value '%2'!")
                                                   .arg(cons.name, items.value(items.size() - 1)));
                return 0;
            }
            QString landUse = u;
            if (u.contains(QLatin1Char(':')))
            {
                // The key may name a zone field after a colon: "A:Z" is land use A counted where
                // field Z names it. Without a colon the zone stays empty and no feature is left
                // out.
                const QStringList parts = u.split(QLatin1Char(':'), Qt::SkipEmptyParts);
                landUse = parts.value(0);
                cons.zone = parts.value(1);
            }
            // The word total takes in all options, each with its own field; a single option uses
            // the first item as its field.
            if (landUse.compare(QLatin1String("total"), Qt::CaseInsensitive) == 0)
            {
                for (int k = 0; k < K; ++k)
                {
                    cons.options << k;
                    cons.fields << mDataSet->getColumnIndex(items.value(k));
                }
            }
            else if (optionIndex(landUse, Qt::CaseInsensitive) >= 0)
            {
                cons.options << optionIndex(landUse, Qt::CaseInsensitive);
                cons.fields << mDataSet->getColumnIndex(items.value(0));
            }
            entries << cons;
        }
    }

    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    std::vector<int> cols;
    std::vector<double> vals;
    for (const CriCons& cons : entries)
    {
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("preparing constraint ") + cons.name);
        cols.clear();
        vals.clear();
        int n = 0;
        for (const int r : mvOptFeatures)
        {
            // Column numbers start at 1, so the first feature's block begins at 1 and the third
            // one's at 1 + 2 * S. n counts positions in mvOptFeatures, not row ids.
            const int p = 1 + n++ * S;
            // With binary variables the field value is multiplied by the feature's area: area 4
            // and value 2.5 give a coefficient of 10. In the other modes it stays 2.5.
            const double factor = meDVType == NM_DUDI_BINARY ? mDataSet->getDblValue(areaCol, r) : 1.0;
            const QString zoneText = cons.zone.isEmpty() ? QString() : mDataSet->getStrValue(cons.zone, r);
            for (int j = 0; j < cons.options.size(); ++j)
            {
                const int k = cons.options.at(j);
                // The zone text is searched for the option's name, case-sensitively, so for a
                // total constraint one feature can count for some options and not for others.
                const bool inZone = cons.zone.isEmpty() || zoneText.contains(mslOptions.at(k), Qt::CaseSensitive);
                cols.push_back(p + k);
                // Outside the zone the column still enters the row, with coefficient 0, which
                // keeps cols and vals the same length.
                vals.push_back(inZone ? factor * mDataSet->getDblValue(cons.fields.at(j), r) : 0.0);
                // each incentive that names the criterion counts on its own reduction column
                for (int i = 0; i < cons.incentives.size(); ++i)
                {
                    // After the K option columns each incentive has K + 1 columns, and the first
                    // of them is passed over. With K = 3 and p = 1, incentive 0 uses columns 5 to
                    // 7 and incentive 1 uses 9 to 11.
                    cols.push_back(p + K + cons.incentives.at(i) * (K + 1) + 1 + k);
                    vals.push_back(inZone ? factor * mDataSet->getDblValue(cons.incFields.at(i), r) : 0.0);
                }
            }
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("adding constraint to LP ..."));
        if (!addRow(cols, vals, cons.type, cons.value, cons.name))
        {
            return 0;
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("labeling constraint ..."));
    }
    return 1;
}

// Groups the features by the number in a zone field and adds one row per zone and setting. A
// feature has one zone number per setting, so the zones of a setting share no feature.
int DUZiziz::addZoneCons()
{
    const int K = miNumOptions;
    const int S = blockStride();
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("adding non-overlapping zone constraints ..."));
    const int areaCol = mDataSet->getColumnIndex(msAreaField);

    // members holds positions in mvOptFeatures rather than row ids, because the column block of a
    // feature follows from its position.
    struct Zone
    {
        QVector<int> members;
        double rhs;
        QVector<int> options;
    };
    std::vector<int> cols;
    std::vector<double> vals;
    for (auto it = mslZoneConstraints.cbegin(); it != mslZoneConstraints.cend(); ++it)
    {
        // The items are, in order: zone field, resource field or the word total, criterion,
        // operator, and the field with the right-hand side.
        const QStringList& items = it.value();
        const int type = rowType(items.value(3));
        const QStringList fields = mmslCriteria.value(items.value(2));
        QVector<int> fieldCols;
        // Holds a column for each of the K options, so it is indexed by option number and not by
        // position in a zone's option list.
        for (int k = 0; k < K; ++k)
        {
            fieldCols << mDataSet->getColumnIndex(fields.value(k));
        }
        // incentives whose objective is the zone row's criterion count with their payments
        QVector<int> incentives;
        QVector<int> incFields;
        // q has to be the same incentive number as in addCriCons(), which counts through
        // mmslIncentives, so both maps must list the incentives in the same order.
        int q = 0;
        for (auto inc = mIncNamePair.cbegin(); inc != mIncNamePair.cend(); ++inc, ++q)
        {
            if (inc.value().value(0).compare(items.value(2), Qt::CaseInsensitive) == 0)
            {
                incentives << q;
                incFields << mDataSet->getColumnIndex(mmslIncentives.value(inc.key()).value(0));
            }
        }
        const bool total = items.value(1) == QLatin1String("total");
        const int zoneCol = mDataSet->getColumnIndex(items.value(0));
        // With total there is no resource field, and the -1 is not used: the loop over the
        // resource words then gets an empty list.
        const int resourceCol = total ? -1 : mDataSet->getColumnIndex(items.value(1));
        const int rhsCol = mDataSet->getColumnIndex(items.value(4));

        // QMap keeps its keys sorted, so rows are added in ascending order of zone number,
        // whatever the order of the features.
        QMap<int, Zone> zones;
        for (int n = 0; n < mvOptFeatures.size(); ++n)
        {
            const int r = mvOptFeatures.at(n);
            const int z = mDataSet->getIntValue(zoneCol, r);
            const auto found = zones.find(z);
            if (found != zones.end())
            {
                // Later features only join the zone; their own right-hand side and resource text
                // are not read.
                found->members << n;
                continue;
            }
            // a zone's first feature gives its right-hand side and, by its resource text, its options
            Zone zone;
            zone.members << n;
            zone.rhs = mDataSet->getDblValue(rhsCol, r);
            if (total)
            {
                for (int k = 0; k < K; ++k)
                {
                    zone.options << k;
                }
            }
            for (const QString& word : total ? QStringList() : mDataSet->getStrValue(resourceCol, r).split(
                                                                   QLatin1Char(' '), Qt::SkipEmptyParts))
            {
                const int k = optionIndex(word, Qt::CaseInsensitive);
                // Words that name no option are dropped. A repeated word is taken once, as it
                // would otherwise put the same column into the row twice.
                if (k >= 0 && !zone.options.contains(k))
                {
                    zone.options << k;
                }
            }
            zones.insert(z, zone);
        }

        for (auto z = zones.cbegin(); z != zones.cend(); ++z)
        {
            cols.clear();
            vals.clear();
            for (const int n : z->members)
            {
                const int r = mvOptFeatures.at(n);
                const int p = 1 + n * S;
                const double factor = meDVType == NM_DUDI_BINARY ? mDataSet->getDblValue(areaCol, r) : 1.0;
                for (const int k : z->options)
                {
                    cols.push_back(p + k);
                    vals.push_back(factor * mDataSet->getDblValue(fieldCols.at(k), r));
                }
                for (int i = 0; i < incentives.size(); ++i)
                {
                    // The payment depends on the feature and not on the option, so one value
                    // serves all the reduction columns of this incentive.
                    const double v = factor * mDataSet->getDblValue(incFields.at(i), r);
                    for (const int k : z->options)
                    {
                        cols.push_back(p + K + incentives.at(i) * (K + 1) + 1 + k);
                        vals.push_back(v);
                    }
                }
            }
            // The name joins the setting's key and the zone number: key Z1 and zone 4 give Z1_4.
            if (!addRow(cols, vals, type, z->rhs, QStringLiteral("%1_%2").arg(it.key()).arg(z.key())))
            {
                return 0;
            }
        }
    }
    return 1;
}

// Reads set membership, right-hand side, area and criterion values straight from the SQLite table,
// then adds a row per distinct pair of set and right-hand side. The programme's columns must
// already exist, because they are looked up by name.
int DUZiziz::addFeatureSetConsDb()
{
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("adding feature-set constraints ..."));
    otb::SQLiteTable* tab = mDataSet->getSQLiteTable();
    if (tab == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed fetching the SQLite-based attribute table (*.ovd)!"));
        return 0;
    }
    const QString prefix = QStringLiteral("DUZiziz::addFeatureSetCons() - ");
    const bool withOptFeat = !msOptFeatures.isEmpty();

    std::vector<int> cols;
    std::vector<double> vals;
    for (auto it = mslFeatSetCons.cbegin(); it != mslFeatSetCons.cend(); ++it)
    {
        const QString& part = it.key();
        const QString label = msFeatureSetConsLabel.value(part);
        const QStringList& items = it.value();
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("   -> %1...").arg(label));

        // The key has the options before the colon, joined by plus signs, and the set field after
        // it: "A+B:SETS" is options A and B over the sets in SETS.
        const QStringList parts = part.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const QStringList names = parts.value(0).split(QLatin1Char('+'), Qt::SkipEmptyParts);
        QVector<int> options;
        // The word total means all options only if no option bears exactly that name; such an
        // option wins.
        if (names.size() == 1 && !mslOptions.contains(names.first()) &&
            names.first().compare(QLatin1String("total"), Qt::CaseInsensitive) == 0)
        {
            for (int k = 0; k < miNumOptions; ++k)
            {
                options << k;
            }
        }
        for (const QString& name : names)
        {
            if (mslOptions.contains(name))
            {
                options << mslOptions.indexOf(name);
            }
        }
        int type = 0;
        QString word;
        if (!boundType(items.value(1), type, word))
        {
            logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("The specified comparison operator '%1' is invalid!").arg(items.value(1)));
            return 0;
        }

        // one read of the records of all sets: the table binds and checks every name, and
        // neither settings text nor set numbers enter the statement
        std::vector<std::string> read = {tab->GetPrimaryKey(), parts.value(1).toStdString(), items.value(2).toStdString(),
                                         msAreaField.toStdString()};
        // Cells 0 to 3 are key, set number, right-hand side and area. The optional feature flag
        // takes place 4, so the criterion fields start at 4 without it and at 5 with it.
        if (withOptFeat)
        {
            read.push_back(msOptFeatures.toStdString());
        }
        const std::size_t first = read.size();
        for (const int k : options)
        {
            // One field per chosen option, in the order of options, so that the values of a record
            // line up with them.
            read.push_back(mmslCriteria.value(items.value(0)).value(k).toStdString());
        }
        // Starts at 1 because the key name comes from the table itself; the other names come from
        // the settings.
        for (std::size_t c = 1; c < read.size(); ++c)
        {
            if (tab->ColumnExists(read[c]) < 0)
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       prefix + QStringLiteral("the table has no column '%1'!").arg(QString::fromStdString(read[c])));
                return 0;
            }
        }
        if (!tab->PrepareBulkGet(read, ""))
        {
            logMsg(NMLogger::NM_LOG_ERROR, prefix + QString::fromStdString(tab->getLastLogMsg()));
            return 0;
        }

        // What a row needs from one record; values[j] belongs to options[j].
        struct Record
        {
            long long rowid;
            double area;
            std::vector<double> values;
        };
        std::unordered_map<long long, std::vector<Record>> sets;
        // the distinct pairs of set number and right-hand side, as the table gives them
        std::vector<std::pair<long long, double>> pairs;
        std::set<std::pair<long long, double>> seen;
        std::vector<otb::AttributeTable::ColumnValue> cells(read.size());
        while (tab->DoBulkGet(cells))
        {
            const long long s = DUZizizDataSet::cellInt(cells[1]);
            // Set numbers up to 0 mean that the record is in no set. Cell 4 is the feature flag
            // only when one was read, so withOptFeat has to be tested first.
            if (s <= 0 || (withOptFeat && DUZizizDataSet::cellInt(cells[4]) != 1))
            {
                continue;
            }
            const std::pair<long long, double> pair(s, DUZizizDataSet::cellDouble(cells[2]));
            // Records of set 3 with right-hand sides 100 and 120 give two pairs and so two rows,
            // both over all records of set 3. pairs keeps the order of first appearance, which the
            // sorted set alone would lose.
            if (seen.insert(pair).second)
            {
                pairs.push_back(pair);
            }
            Record rec{DUZizizDataSet::cellInt(cells[0]), DUZizizDataSet::cellDouble(cells[3]), {}};
            for (std::size_t c = first; c < read.size(); ++c)
            {
                rec.values.push_back(DUZizizDataSet::cellDouble(cells[c]));
            }
            sets[s].push_back(std::move(rec));
        }

        for (const auto& pair : pairs)
        {
            cols.clear();
            vals.clear();
            // The entry exists for every pair, since the read loop stores a record in the set
            // whenever it stores a pair.
            for (const Record& rec : sets[pair.first])
            {
                // the record's row id is its number in the column names
                const int col = mProgramme.columnIndex(QStringLiteral("X_%1_1").arg(rec.rowid).toStdString());
                // A record that passed the filter but has no variables in the programme stops the
                // whole step.
                if (col < 0)
                {
                    logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Serious ERROR! Invalid column index detected!"));
                    return 0;
                }
                for (int j = 0; j < options.size(); ++j)
                {
                    // col is the column of option 1 and options count from 0, so option index 2
                    // gives col + 2, the column of X_<row id>_3. This needs a feature's option
                    // columns to be adjacent.
                    cols.push_back(col + options.at(j));
                    // As in the other constraints, the area enters the coefficient only with
                    // binary variables.
                    vals.push_back(rec.values[j] * (meDVType == NM_DUDI_BINARY ? rec.area : 1.0));
                }
            }
            const QString name = QStringLiteral("%1_%2_%3_%4").arg(label, part).arg(pair.first).arg(word);
            if (!addRow(cols, vals, type, pair.second, name))
            {
                return 0;
            }
            logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("      Added constraint: %1!\n").arg(name));
        }
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("   -> %1 done!").arg(label));
    }
    return 1;
}
