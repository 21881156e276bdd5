// The result summaries of DUZiziz: per option and in total, for the whole area and per
// performance-sum zone, the area and evaluated performance of the current land use and of the
// allocation; and the matrix of the area moving from each current land use to each option.
#include "DUZiziz.h"

#include <algorithm>
#include <vector>

#include <vtkDoubleArray.h>
#include <vtkStringArray.h>
#include <vtkTable.h>

#include "DUZizizDataSet.h"

namespace
{

vtkSmartPointer<vtkDoubleArray> zeroColumn(const QString& name, vtkIdType rows)
{
    vtkSmartPointer<vtkDoubleArray> a = vtkSmartPointer<vtkDoubleArray>::New();
    a->SetName(name.toUtf8().constData());
    a->SetNumberOfComponents(1);
    a->SetNumberOfTuples(rows);
    a->FillComponent(0, 0.0);
    return a;
}

vtkSmartPointer<vtkStringArray> textColumn(const QString& name, const QStringList& texts)
{
    vtkSmartPointer<vtkStringArray> a = vtkSmartPointer<vtkStringArray>::New();
    a->SetName(name.toUtf8().constData());
    a->SetNumberOfTuples(texts.size());
    for (int i = 0; i < texts.size(); ++i)
    {
        a->SetValue(i, texts.at(i).toStdString());
    }
    return a;
}

void addTo(vtkDoubleArray* a, vtkIdType row, double v)
{
    a->SetValue(row, a->GetValue(row) + v);
}

} // namespace

vtkSmartPointer<vtkTable> DUZiziz::sumResults(vtkSmartPointer<vtkTable>& changeMatrix)
{
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("getting input arrays (attributes) ...\n"));
    const int K = miNumOptions;
    const int Z = mslPerfSumZones.size();
    const QStringList criteria = mmslCriteria.keys();
    const QStringList evaluations = mmslEvalFields.keys();
    // the p-th evaluation fills the p-th criterion's group
    const int groups = std::min(criteria.size(), evaluations.size());

    // the values read per record, addressed by position
    QStringList read;
    QVariantList values;
    const auto column = [&](const QString& name, const QVariant& type) {
        read << name;
        values << type;
        return read.size() - 1;
    };
    const int curLU = column(msLandUseField, QVariant(QString()));
    const int optLU = column(QStringLiteral("OPT_STR"), QVariant(QString()));
    const int cellArea = column(msAreaField, QVariant(0.0));
    const int optArea = read.size();
    for (int k = 1; k <= K; ++k)
    {
        column(QStringLiteral("OPT%1_VAL").arg(k), QVariant(0.0));
    }
    const int sumZones = read.size();
    for (const QString& zone : mslPerfSumZones)
    {
        column(zone, QVariant(0.0));
    }
    const auto fieldsOf = [&](const QMap<QString, QStringList>& lists, const QStringList& labels) {
        QVector<int> first;
        for (const QString& label : labels)
        {
            first << read.size();
            for (const QString& field : lists.value(label))
            {
                column(field, QVariant(0.0));
            }
        }
        return first;
    };
    const QVector<int> ev = fieldsOf(mmslEvalFields, evaluations);
    const QVector<int> ps = fieldsOf(mmslCriteria, criteria);
    QVector<int> inc;
    QVector<int> bl;
    for (const QStringList& fields : mmslIncentives)
    {
        inc << column(fields.value(0), QVariant(0.0));
    }
    for (int c = 0; !mmslIncentives.isEmpty() && c < criteria.size(); ++c)
    {
        bl << column(criteria.at(c) + QStringLiteral("_CUR"), QVariant(0.0));
    }

    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("creating the results table...\n"));
    const int rows = (Z + 1) * (K + 1);
    QStringList resources;
    for (int b = 0; b <= Z; ++b)
    {
        const QString zone = b > 0 ? mslPerfSumZones.at(b - 1) + QLatin1Char(':') : QString();
        for (const QString& option : mslOptions)
        {
            resources << zone + option;
        }
        resources << zone + QStringLiteral("Total");
    }
    vtkSmartPointer<vtkTable> results = vtkSmartPointer<vtkTable>::New();
    results->AddColumn(textColumn(QStringLiteral("Resource"), resources));
    // per group CUR, OPT, DIFF and REL: the area first, then each criterion
    std::vector<vtkDoubleArray*> cur;
    std::vector<vtkDoubleArray*> opt;
    std::vector<vtkDoubleArray*> diff;
    std::vector<vtkDoubleArray*> rel;
    for (const QString& group : QStringList(msAreaField) + criteria)
    {
        for (std::vector<vtkDoubleArray*>* part : {&cur, &opt, &diff, &rel})
        {
            const char* suffix = part == &cur ? "CUR" : part == &opt ? "OPT" : part == &diff ? "DIFF" : "REL";
            vtkSmartPointer<vtkDoubleArray> a = zeroColumn(QStringLiteral("%1_%2").arg(group, suffix), rows);
            results->AddColumn(a);
            part->push_back(a);
        }
    }

    const QStringList matrixNames = mslOptions + QStringList{QStringLiteral("other"), QStringLiteral("SUM")};
    changeMatrix = vtkSmartPointer<vtkTable>::New();
    changeMatrix->AddColumn(textColumn(QStringLiteral("from/to"), matrixNames));
    std::vector<vtkDoubleArray*> to;
    for (const QString& name : matrixNames)
    {
        vtkSmartPointer<vtkDoubleArray> a = zeroColumn(name, K + 2);
        changeMatrix->AddColumn(a);
        to.push_back(a);
    }

    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("summarising results ...\n"));
    mDataSet->beginTransaction();
    const bool prepared = mDataSet->prepareRowGet(read);
    for (int n = 0; prepared && n < mvOptFeatures.size(); ++n)
    {
        // a record that cannot be read (the facade says why) counts nowhere
        if (!mDataSet->getRowValues(values, mvOptFeatures.at(n)))
        {
            continue;
        }
        const QString current = values.at(curLU).toString().simplified();
        const QStringList allocated = values.at(optLU).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double area = values.at(cellArea).toDouble();
        const auto allocatedArea = [&](int k) { return values.at(optArea + k).toDouble(); };

        int from = K;
        for (int k = 0; k < K; ++k)
        {
            from = mslOptions.at(k).compare(current, Qt::CaseInsensitive) == 0 ? k : from;
        }
        bool any = false;
        for (int k = 0; k < K; ++k)
        {
            if (allocated.contains(mslOptions.at(k)))
            {
                addTo(to[k], from, allocatedArea(k));
                any = true;
            }
        }
        if (!any)
        {
            addTo(to[K], from, area);
        }

        // the incentives' share goes to the options the record is allocated to, in proportion
        // to their area, or to its current land use when it is allocated none
        const int curOpt = mslOptions.indexOf(current);
        QVector<QPair<int, double>> targets;
        double allocatedTotal = 0;
        if (allocated.isEmpty() && curOpt >= 0)
        {
            targets << qMakePair(curOpt, area);
        }
        for (const QString& name : allocated)
        {
            const int t = mslOptions.indexOf(name);
            if (t >= 0)
            {
                targets << qMakePair(t, allocatedArea(t));
                allocatedTotal += allocatedArea(t);
            }
        }
        const auto score = [&](const QString& criterion, int k) {
            const int c = criteria.indexOf(criterion);
            return c >= 0 && k >= 0 ? values.at(ps.at(c) + k).toDouble() : 0.0;
        };

        for (int b = 0; b <= Z; ++b)
        {
            if (b > 0 && values.at(sumZones + b - 1).toDouble() == 0)
            {
                continue;
            }
            const int base = b * (K + 1);
            for (int k = 0; k < K; ++k)
            {
                if (current.compare(mslOptions.at(k), Qt::CaseInsensitive) == 0)
                {
                    addTo(cur[0], base + k, area);
                    for (int p = 0; p < groups; ++p)
                    {
                        addTo(cur[p + 1], base + k, values.at(ev.at(p) + k).toDouble() * area);
                    }
                }
                if (allocated.contains(mslOptions.at(k), Qt::CaseInsensitive))
                {
                    const double a = allocatedArea(k);
                    addTo(opt[0], base + k, a);
                    for (int p = 0; p < groups; ++p)
                    {
                        addTo(opt[p + 1], base + k, values.at(ev.at(p) + k).toDouble() * a);
                    }
                }
            }
            if (mmslIncentives.isEmpty() || area <= 0)
            {
                continue;
            }
            for (int p = 0; p < groups; ++p)
            {
                for (const QPair<int, double>& target : targets)
                {
                    double share = 0;
                    int q = 0;
                    for (auto pair = mIncNamePair.cbegin(); pair != mIncNamePair.cend(); ++pair, ++q)
                    {
                        if (pair.value().value(0).compare(evaluations.at(p), Qt::CaseInsensitive) != 0)
                        {
                            continue;
                        }
                        const QString reduced = pair.value().value(1);
                        const double baseline = criteria.contains(reduced) ? values.at(bl.at(criteria.indexOf(reduced))).toDouble() : 0.0;
                        const double s = allocatedTotal > 0
                                             ? std::max(0.0, score(reduced, curOpt) - score(reduced, target.first)) * target.second
                                             : baseline;
                        share += values.at(inc.at(q)).toDouble() * s;
                    }
                    if (share > 0)
                    {
                        addTo(opt[p + 1], base + target.first, share);
                    }
                }
            }
        }
    }
    mDataSet->endTransaction();

    for (std::size_t g = 0; g < cur.size(); ++g)
    {
        for (int b = 0; b <= Z; ++b)
        {
            const int total = b * (K + 1) + K;
            for (vtkDoubleArray* a : {cur[g], opt[g]})
            {
                double sum = 0;
                for (int k = 0; k < K; ++k)
                {
                    sum += a->GetValue(total - K + k);
                }
                a->SetValue(total, sum);
            }
        }
        for (int row = 0; row < rows; ++row)
        {
            const double c = cur[g]->GetValue(row);
            const double d = opt[g]->GetValue(row) - c;
            diff[g]->SetValue(row, d);
            rel[g]->SetValue(row, c != 0 ? d / c * 100.0 : d != 0 ? 100.0 : 0.0);
        }
    }

    for (int row = 0; row <= K; ++row)
    {
        double sum = 0;
        for (int k = 0; k <= K; ++k)
        {
            sum += to[k]->GetValue(row);
        }
        to[K + 1]->SetValue(row, sum);
    }
    for (vtkDoubleArray* a : to)
    {
        double sum = 0;
        for (int row = 0; row <= K; ++row)
        {
            sum += a->GetValue(row);
        }
        a->SetValue(K + 1, sum);
    }
    return results;
}
