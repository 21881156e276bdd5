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

/*! The values read per record, and the position of each kind among them. */
struct RecordLayout
{
    QStringList read;
    QVariantList values;
    int curLU = 0;
    int optLU = 0;
    int cellArea = 0;
    int optArea = 0;
    int sumZones = 0;
    QVector<int> ev; // per evaluation label its first field
    QVector<int> ps; // per criterion its first performance field
    QVector<int> inc; // per incentive its field
    QVector<int> bl; // per criterion its baseline, with incentives only

    int column(const QString& name, const QVariant& type)
    {
        read << name;
        values << type;
        return read.size() - 1;
    }
    QVector<int> fieldsOf(const QMap<QString, QStringList>& lists, const QStringList& labels)
    {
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
    }
};

/*! The results table's columns: per group (the area, then each criterion) CUR, OPT, DIFF, REL. */
struct ResultColumns
{
    std::vector<vtkDoubleArray*> cur;
    std::vector<vtkDoubleArray*> opt;
    std::vector<vtkDoubleArray*> diff;
    std::vector<vtkDoubleArray*> rel;
};

/*! The sums of the results table and the change matrix, record by record. */
class ResultSums
{
public:
    ResultSums(const QStringList& options, int numOptions, const QStringList& zones, const QStringList& criteria,
               const QStringList& evaluations, const QMap<QString, QStringList>& incentivePairs,
               const RecordLayout& layout)
        : mOptions(options), mZones(zones), mCriteria(criteria), mEvaluations(evaluations),
          mIncentivePairs(incentivePairs), mAt(layout), K(numOptions),
          // the p-th evaluation fills the p-th criterion's group
          mGroups(std::min(criteria.size(), evaluations.size()))
    {
    }

    /*! The results table: a block of the options and "Total" for the whole area, then one per
     *  performance-sum zone; the groups of the area field and of each criterion, all 0. */
    vtkSmartPointer<vtkTable> makeResults(const QString& areaField)
    {
        QStringList resources;
        for (int b = 0; b <= mZones.size(); ++b)
        {
            const QString zone = b > 0 ? mZones.at(b - 1) + QLatin1Char(':') : QString();
            for (const QString& option : mOptions)
            {
                resources << zone + option;
            }
            resources << zone + QStringLiteral("Total");
        }
        vtkSmartPointer<vtkTable> results = vtkSmartPointer<vtkTable>::New();
        results->AddColumn(textColumn(QStringLiteral("Resource"), resources));
        for (const QString& group : QStringList(areaField) + mCriteria)
        {
            for (std::vector<vtkDoubleArray*>* part : {&mCols.cur, &mCols.opt, &mCols.diff, &mCols.rel})
            {
                const char* suffix = part == &mCols.cur   ? "CUR"
                                     : part == &mCols.opt ? "OPT"
                                     : part == &mCols.diff ? "DIFF"
                                                           : "REL";
                vtkSmartPointer<vtkDoubleArray> a =
                    zeroColumn(QStringLiteral("%1_%2").arg(group, suffix), (mZones.size() + 1) * (K + 1));
                results->AddColumn(a);
                part->push_back(a);
            }
        }
        return results;
    }

    /*! The change matrix: the options, "other" and "SUM" from and to, all 0. */
    vtkSmartPointer<vtkTable> makeChangeMatrix()
    {
        const QStringList names = mOptions + QStringList{QStringLiteral("other"), QStringLiteral("SUM")};
        vtkSmartPointer<vtkTable> matrix = vtkSmartPointer<vtkTable>::New();
        matrix->AddColumn(textColumn(QStringLiteral("from/to"), names));
        for (const QString& name : names)
        {
            vtkSmartPointer<vtkDoubleArray> a = zeroColumn(name, K + 2);
            matrix->AddColumn(a);
            mTo.push_back(a);
        }
        return matrix;
    }

    /*! Adds the record of \a values to the change matrix and to every block it lies in. */
    void addRecord(const QVariantList& values)
    {
        mValues = &values;
        mCurrent = values.at(mAt.curLU).toString().simplified();
        mAllocated = values.at(mAt.optLU).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        mArea = values.at(mAt.cellArea).toDouble();
        addChange();
        findIncentiveTargets();
        for (int b = 0; b <= mZones.size(); ++b)
        {
            if (b > 0 && value(mAt.sumZones + b - 1) == 0)
            {
                continue;
            }
            addToBlock(b * (K + 1));
            if (!mAt.inc.isEmpty() && mArea > 0)
            {
                addIncentiveShares(b * (K + 1));
            }
        }
    }

    /*! Each block's totals, the differences and relative changes, and the matrix's sums. */
    void finish()
    {
        const int rows = (mZones.size() + 1) * (K + 1);
        for (std::size_t g = 0; g < mCols.cur.size(); ++g)
        {
            for (int b = 0; b <= mZones.size(); ++b)
            {
                const int total = b * (K + 1) + K;
                for (vtkDoubleArray* a : {mCols.cur[g], mCols.opt[g]})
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
                const double c = mCols.cur[g]->GetValue(row);
                const double d = mCols.opt[g]->GetValue(row) - c;
                mCols.diff[g]->SetValue(row, d);
                mCols.rel[g]->SetValue(row, c != 0 ? d / c * 100.0 : d != 0 ? 100.0 : 0.0);
            }
        }

        for (int row = 0; row <= K; ++row)
        {
            double sum = 0;
            for (int k = 0; k <= K; ++k)
            {
                sum += mTo[k]->GetValue(row);
            }
            mTo[K + 1]->SetValue(row, sum);
        }
        for (vtkDoubleArray* a : mTo)
        {
            double sum = 0;
            for (int row = 0; row <= K; ++row)
            {
                sum += a->GetValue(row);
            }
            a->SetValue(K + 1, sum);
        }
    }

private:
    double value(int position) const { return mValues->at(position).toDouble(); }
    double allocatedArea(int k) const { return value(mAt.optArea + k); }

    /*! From the current land use to each option the record is allocated to, else to "other". */
    void addChange()
    {
        int from = K;
        for (int k = 0; k < K; ++k)
        {
            from = mOptions.at(k).compare(mCurrent, Qt::CaseInsensitive) == 0 ? k : from;
        }
        bool any = false;
        for (int k = 0; k < K; ++k)
        {
            if (mAllocated.contains(mOptions.at(k)))
            {
                addTo(mTo[k], from, allocatedArea(k));
                any = true;
            }
        }
        if (!any)
        {
            addTo(mTo[K], from, mArea);
        }
    }

    /*! The area and evaluated performance of the current land use and of the allocation. */
    void addToBlock(int base)
    {
        for (int k = 0; k < K; ++k)
        {
            if (mCurrent.compare(mOptions.at(k), Qt::CaseInsensitive) == 0)
            {
                addTo(mCols.cur[0], base + k, mArea);
                for (int p = 0; p < mGroups; ++p)
                {
                    addTo(mCols.cur[p + 1], base + k, value(mAt.ev.at(p) + k) * mArea);
                }
            }
            if (mAllocated.contains(mOptions.at(k), Qt::CaseInsensitive))
            {
                const double a = allocatedArea(k);
                addTo(mCols.opt[0], base + k, a);
                for (int p = 0; p < mGroups; ++p)
                {
                    addTo(mCols.opt[p + 1], base + k, value(mAt.ev.at(p) + k) * a);
                }
            }
        }
    }

    /*! The incentives' share goes to the options the record is allocated to, in proportion to
     *  their area, or to its current land use when it is allocated none. */
    void findIncentiveTargets()
    {
        mCurOpt = mOptions.indexOf(mCurrent);
        mTargets.clear();
        mAllocatedTotal = 0;
        if (mAllocated.isEmpty() && mCurOpt >= 0)
        {
            mTargets << qMakePair(mCurOpt, mArea);
        }
        for (const QString& name : mAllocated)
        {
            const int t = mOptions.indexOf(name);
            if (t >= 0)
            {
                mTargets << qMakePair(t, allocatedArea(t));
                mAllocatedTotal += allocatedArea(t);
            }
        }
    }

    double score(const QString& criterion, int k) const
    {
        const int c = mCriteria.indexOf(criterion);
        return c >= 0 && k >= 0 ? value(mAt.ps.at(c) + k) : 0.0;
    }

    void addIncentiveShares(int base)
    {
        for (int p = 0; p < mGroups; ++p)
        {
            for (const QPair<int, double>& target : qAsConst(mTargets))
            {
                double share = 0;
                int q = 0;
                for (auto pair = mIncentivePairs.cbegin(); pair != mIncentivePairs.cend(); ++pair, ++q)
                {
                    if (pair.value().value(0).compare(mEvaluations.at(p), Qt::CaseInsensitive) != 0)
                    {
                        continue;
                    }
                    const QString reduced = pair.value().value(1);
                    const double baseline =
                        mCriteria.contains(reduced) ? value(mAt.bl.at(mCriteria.indexOf(reduced))) : 0.0;
                    const double s =
                        mAllocatedTotal > 0
                            ? std::max(0.0, score(reduced, mCurOpt) - score(reduced, target.first)) * target.second
                            : baseline;
                    share += value(mAt.inc.at(q)) * s;
                }
                if (share > 0)
                {
                    addTo(mCols.opt[p + 1], base + target.first, share);
                }
            }
        }
    }

    const QStringList& mOptions;
    const QStringList& mZones;
    const QStringList& mCriteria;
    const QStringList& mEvaluations;
    const QMap<QString, QStringList>& mIncentivePairs;
    const RecordLayout& mAt;
    const int K;
    const int mGroups;
    ResultColumns mCols;
    std::vector<vtkDoubleArray*> mTo;

    // the record being added
    const QVariantList* mValues = nullptr;
    QString mCurrent;
    QStringList mAllocated;
    double mArea = 0;
    int mCurOpt = -1;
    QVector<QPair<int, double>> mTargets;
    double mAllocatedTotal = 0;
};

} // namespace

vtkSmartPointer<vtkTable> DUZiziz::sumResults(vtkSmartPointer<vtkTable>& changeMatrix)
{
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("getting input arrays (attributes) ...\n"));
    const QStringList criteria = mmslCriteria.keys();
    const QStringList evaluations = mmslEvalFields.keys();

    // the values read per record, addressed by position
    RecordLayout layout;
    layout.curLU = layout.column(msLandUseField, QVariant(QString()));
    layout.optLU = layout.column(QStringLiteral("OPT_STR"), QVariant(QString()));
    layout.cellArea = layout.column(msAreaField, QVariant(0.0));
    layout.optArea = layout.read.size();
    for (int k = 1; k <= miNumOptions; ++k)
    {
        layout.column(QStringLiteral("OPT%1_VAL").arg(k), QVariant(0.0));
    }
    layout.sumZones = layout.read.size();
    for (const QString& zone : mslPerfSumZones)
    {
        layout.column(zone, QVariant(0.0));
    }
    layout.ev = layout.fieldsOf(mmslEvalFields, evaluations);
    layout.ps = layout.fieldsOf(mmslCriteria, criteria);
    for (const QStringList& fields : mmslIncentives)
    {
        layout.inc << layout.column(fields.value(0), QVariant(0.0));
    }
    for (int c = 0; !mmslIncentives.isEmpty() && c < criteria.size(); ++c)
    {
        layout.bl << layout.column(criteria.at(c) + QStringLiteral("_CUR"), QVariant(0.0));
    }

    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("creating the results table...\n"));
    ResultSums sums(mslOptions, miNumOptions, mslPerfSumZones, criteria, evaluations, mIncNamePair, layout);
    vtkSmartPointer<vtkTable> results = sums.makeResults(msAreaField);
    changeMatrix = sums.makeChangeMatrix();

    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("summarising results ...\n"));
    mDataSet->beginTransaction();
    const bool prepared = mDataSet->prepareRowGet(layout.read);
    for (int n = 0; prepared && n < mvOptFeatures.size(); ++n)
    {
        // a record that cannot be read (the facade says why) counts nowhere
        if (mDataSet->getRowValues(layout.values, mvOptFeatures.at(n)))
        {
            sums.addRecord(layout.values);
        }
    }
    mDataSet->endTransaction();
    sums.finish();
    return results;
}
