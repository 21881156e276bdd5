// Perturbation of DUZiziz for batch runs: criterion and incentive values of the feature table,
// and the thresholds of objective and criterion constraints in the settings.
#include "DUZiziz.h"

#include <algorithm>

#include "DUZizizDataSet.h"

// Varies the inputs of a batch run by percentages, either in the feature table or in the
// constraint thresholds held in the settings. The first item of the list decides the path: items
// starting with OBJ or CRI go one by one to varyConstraint(), which rewrites threshold strings in
// the settings maps, while other items change table columns inside one transaction. Incentive
// values shift by a fixed percentage, criterion values by a random one drawn from mRandom.
// doBatch() reports whether a data path, perturbation items and uncertainties are all present.
bool DUZiziz::doBatch() const
{
    return !msDataPath.isEmpty() && !mslPerturbItems.isEmpty() && !mlflPerturbUncertainties.isEmpty();
}

// Returns true only when the whole list was processed. Table changes are rolled back as a whole on
// an error, so a failing item also undoes the items before it. Empty parts of the list are dropped
// before levels are matched: "A,,B" is two items, and B takes the second level.
bool DUZiziz::perturbCriterion(const QString& items, const QList<float>& levels)
{
    if (mDataSet->getDataSetType() == DUZizizDataSet::NM_ROVEZ_DS_NONE)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Input dataset has not been set!"));
        return false;
    }
    const QStringList list = items.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (list.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Empty PERTURB parameter!"));
        return false;
    }
    // An empty list must stop here, because level() would otherwise read index -1. With levels 5
    // and 10 and three items, the items take 5, 10 and 10.
    if (levels.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("No uncertainty levels given for '%1'!").arg(items));
        return false;
    }
    // item i takes level i, or the last level when there are fewer levels than items
    const auto level = [&](int i) { return levels.at(std::min(i, levels.size() - 1)); };

    const QString kind = list.first().trimmed();
    if (kind.startsWith(QLatin1String("OBJ")) || kind.startsWith(QLatin1String("CRI")))
    {
        for (int i = 0; i < list.size(); ++i)
        {
            if (!varyConstraint(list.at(i), level(i)))
            {
                return false;
            }
        }
        return true;
    }

    const int n = mDataSet->getNumRecs();
    const bool incentives = kind.startsWith(QLatin1String("INC"));
    // below -1 percent the draw's modulus would not be positive: criterion values change by
    // a whole percentage of 0 or more, up or down
    for (int i = 0; !incentives && i < list.size(); ++i)
    {
        // Checked for the whole list before the transaction opens, so this return needs no
        // rollback. Incentives are exempt, since their formula also works for a decrease.
        if (level(i) < 0)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Invalid uncertainty level %1 for '%2': criteria are perturbed "
                                                          "by 0 percent or more!")
                                               .arg(level(i))
                                               .arg(list.at(i).trimmed()));
            return false;
        }
    }
    // columns by name: inside a transaction a Qt SQL table model has no columns to count
    const bool selection = !msOptFeatures.isEmpty() && mDataSet->hasColumn(msOptFeatures);
    // Once the transaction has begun, an error has to leave through this lambda, or the
    // transaction would stay open with part of the changes in it.
    const auto fail = [this](const QString& msg) {
        logMsg(NMLogger::NM_LOG_ERROR, msg);
        mDataSet->rollBack();
        mDataSet->endTransaction();
        return false;
    };
    mDataSet->beginTransaction();
    for (int i = 0; i < list.size(); ++i)
    {
        const QString item = list.at(i).trimmed();
        const QStringList parts = item.split(QLatin1Char(':'), Qt::SkipEmptyParts);
        const double L = level(i);
        if (incentives)
        {
            // A missing name gives an empty string and an unknown name an empty field, so both end
            // in the error below rather than in an out-of-range access.
            const QString name = parts.value(1);
            const QString field = mmslIncentives.value(name).value(0);
            if (field.isEmpty() || !mDataSet->hasColumn(field))
            {
                return fail(QStringLiteral("Couldn't find incentive field '%1' for '%2'!").arg(field, name));
            }
            for (int r = 0; r < n; ++r)
            {
                const double v = mDataSet->getDblValue(field, r);
                // No random draw is involved: a value of 50 becomes 55 at level 10 and 45 at level
                // -10.
                mDataSet->setDblValue(field, r, v + L * v / 100.0);
            }
            continue;
        }

        if (parts.size() < 2)
        {
            return fail(QStringLiteral("Invalid criterion identifier: '%1'!").arg(item));
        }
        const QStringList fields = mmslCriteria.value(parts.at(0));
        if (fields.isEmpty())
        {
            return fail(QStringLiteral("Got an empty field list for '%1'!").arg(parts.at(0)));
        }
        const int option = optionIndex(parts.at(1), Qt::CaseSensitive);
        // A negative index has to be refused here, since fields.value() would turn it into an
        // empty field name without complaint.
        if (option < 0)
        {
            return fail(QStringLiteral("Invalid criterion identifier: '%1'!").arg(item));
        }
        const QString field = fields.value(option);
        // The cast drops the fraction, so level 10.7 gives m = 11 and draws of 0 to 10 percent. A
        // level below 1 gives m = 1, which leaves the values as they are.
        const quint64 m = static_cast<quint64>(L) + 1;
        for (int r = 0; r < n; ++r)
        {
            if (selection && mDataSet->getIntValue(msOptFeatures, r) == 0)
            {
                continue;
            }
            const double v = mDataSet->getDblValue(field, r);
            // Each changed record takes two draws, first the size and then the direction. They
            // stand in separate statements, which fixes their order; swapping them would give
            // other values for the same seed. With v = 200 and a draw of 10, d is 20 and the
            // result 220 or 180.
            const double d = v * static_cast<double>(mRandom() % m) / 100.0;
            const double changed = mRandom() % 2 == 1 ? v + d : v - d;
            // Levels above 100 can push a value below zero: 10 with a draw of 150 percent down
            // would be -5 and is stored as 0.
            mDataSet->setDblValue(field, r, changed < 0 ? 0.0 : changed);
        }
    }
    mDataSet->endTransaction();
    return true;
}

bool DUZiziz::varyConstraint(const QString& item, float level)
{
    const QStringList parts = item.split(QLatin1Char(':'));
    if (parts.size() < 2)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Invalid pertubation item specified: %1\n").arg(item));
        return false;
    }
    const QString type = parts.at(0);
    const QString name = parts.at(1);
    const double L = level;
    // Relative to the threshold's own sign: at level 10, 1000 becomes 1100 and -50 becomes -55.
    const auto varied = [L](double threshold) { return L * threshold / 100.0 + threshold; };

    if (type.compare(QLatin1String("CRI"), Qt::CaseInsensitive) == 0 && !parts.value(2).isEmpty())
    {
        const QString address = parts.size() == 4 && !parts.at(3).isEmpty()
                                    ? parts.at(2) + QLatin1Char(':') + parts.at(3)
                                    : parts.at(2);
        // A criterion may have several constraints under the same key, so both the key and the
        // address must match.
        auto it = mmslCriCons.begin();
        while (it != mmslCriCons.end() && !(it.key() == name && it.value().contains(address)))
        {
            ++it;
        }
        if (it == mmslCriCons.end())
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Land use field map is empty!"));
            return false;
        }
        // Works on a copy, which must be taken before erase() invalidates the iterator. The search
        // has shown that the address exists, so the [] below adds no entry.
        QMap<QString, QStringList> constraint = it.value();
        QStringList& values = constraint[address];
        if (values.isEmpty())
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Field value list is empty!"));
            return false;
        }
        bool ok = false;
        const double threshold = values.last().toDouble(&ok);
        if (!ok)
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Constraint threshold is not a number!"));
            return false;
        }
        const double changed = varied(threshold);
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("old value for %1 = %2").arg(item).arg(threshold));
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("new value for %1 = %2").arg(item).arg(changed));
        // Only the last entry, the threshold, is replaced; createReport() reads the operator from
        // the entry before it. Six significant digits are kept, so 1234567 is stored as
        // 1.23457e+06.
        values.last() = QString::number(changed, 'g', 6);
        // inserted again, the changed constraint comes first among those of its criterion
        mmslCriCons.erase(it);
        mmslCriCons.insert(name, constraint);
        return true;
    }
    if (type.compare(QLatin1String("OBJ"), Qt::CaseInsensitive) == 0)
    {
        for (auto it = mmslObjCons.begin(); it != mmslObjCons.end(); ++it)
        {
            // The name is looked for among the entries of the constraint, not in its key. Only the
            // first constraint that contains it is varied.
            if (!it.value().contains(name))
            {
                continue;
            }
            const double threshold = it.value().last().toDouble();
            const double changed = varied(threshold);
            logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 old: %2").arg(name).arg(threshold));
            logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 new: %2").arg(name).arg(changed));
            it.value().last() = QString::number(changed, 'g', 6);
            break;
        }
    }
    // areal constraints are not varied; other types change nothing
    return true;
}
