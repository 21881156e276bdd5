// The baseline performance of DUZiziz: what the current land use of every feature scores under
// every criterion, written into the "<criterion>_CUR" columns of the feature table.
#include "DUZiziz.h"

#include <vector>

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlTableModel>

#include "DUZizizDataSet.h"
#include "nmFeatureColumns.h"
#include "otbSQLiteTable.h"

namespace
{
// The one place that spells the column name, so that the code adding the column and the three
// routines filling it agree; "yield" gives "yield_CUR".
QString baselineColumn(const QString& criterion)
{
    return QStringLiteral("%1_CUR").arg(criterion);
}
} // namespace

// The columns are added before the back end is chosen, since the routines write into existing
// columns. A table type without a routine, such as an attribute table that is not SQLite, leaves
// the result at 0.
int DUZiziz::calcBaseline()
{
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("Calculating baseline performance ... "));
    for (const QString& label : mmslCriteria.keys())
    {
        // a later run on the same table refills the columns of the earlier one
        if (!mDataSet->hasColumn(baselineColumn(label)))
        {
            mDataSet->addColumn(baselineColumn(label), DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE);
        }
    }

    int ret = 0;
    switch (mDataSet->getDataSetType())
    {
    case DUZizizDataSet::NM_ROVEZ_DS_VTKDS:
        ret = calcBaselineTab();
        break;
    case DUZizizDataSet::NM_ROVEZ_DS_QTSQL:
        ret = calcBaselineQtSql();
        break;
    case DUZizizDataSet::NM_ROVEZ_DS_OTBTAB:
        if (mDataSet->getSQLiteTable() != nullptr)
        {
            ret = calcBaselineDb();
        }
        break;
    default:
        break;
    }
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("Done with baseline performance!"));
    return ret;
}

// Works cell by cell through the facade. The field list of a criterion runs parallel to
// mslOptions, so the position of a feature's land use among the options also picks its performance
// field. An area of 2.5 with a performance of 4 scores 10.
int DUZiziz::calcBaselineTab()
{
    const int luCol = mDataSet->getColumnIndex(msLandUseField);
    const int areaCol = mDataSet->getColumnIndex(msAreaField);
    const int holeCol = mDataSet->getColumnIndex(QLatin1String(nmHoleColumn));
    const int optCol = msOptFeatures.isEmpty() ? -1 : mDataSet->getColumnIndex(msOptFeatures);
    const int n = mDataSet->getNumRecs();
    const QStringList labels = mmslCriteria.keys();

    for (int r = 0; r < n; ++r)
    {
        // The match is case-sensitive; a land use that is no option gives -1 and scores 0 under
        // every criterion.
        const int k = mslOptions.indexOf(mDataSet->getStrValue(luCol, r).trimmed());
        double a = mDataSet->getDblValue(areaCol, r);
        if ((holeCol >= 0 && mDataSet->getIntValue(holeCol, r) == 1) ||
            (optCol >= 0 && mDataSet->getIntValue(optCol, r) == 0))
        {
            // The area is zeroed instead of skipping the row, so that a score left by an earlier
            // run is overwritten.
            a = 0;
        }
        for (const QString& c : labels)
        {
            const double value = k >= 0 ? a * mDataSet->getDblValue(mmslCriteria.value(c).value(k), r) : 0.0;
            mDataSet->setDblValue(baselineColumn(c), r, value);
        }
    }
    return 1;
}

// Reads each row in one bulk fetch and writes its scores back by row id, all within one
// transaction.
int DUZiziz::calcBaselineDb()
{
    otb::SQLiteTable* tab = mDataSet->getSQLiteTable();
    const long long n = tab->GetNumRows();
    const int K = miNumOptions;
    const bool withOptFeat = !msOptFeatures.isEmpty();

    // the row id is read with the values, so that each row is written back to itself
    std::vector<std::string> readCols{tab->GetPrimaryKey(), msLandUseField.toStdString(), msAreaField.toStdString()};
    if (withOptFeat)
    {
        readCols.push_back(msOptFeatures.toStdString());
    }
    // The performance fields start here: at index 3, or at 4 when the selection field was added.
    const std::size_t first = readCols.size();
    std::vector<std::string> writeCols;
    // Writes and reads are lined up by the map's order: one target column per criterion, and its
    // fields appended as one block. Each block must hold exactly K fields, or the offsets used in
    // the row loop shift.
    for (auto it = mmslCriteria.cbegin(); it != mmslCriteria.cend(); ++it)
    {
        writeCols.push_back(baselineColumn(it.key()).toStdString());
        for (const QString& field : it.value())
        {
            readCols.push_back(field.toStdString());
        }
    }

    // Returns 0 so that a failing step can return its result directly; the flag tells whether a
    // transaction has been opened and needs ending.
    const auto failed = [&](bool inTransaction) {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("failed calculating the baseline performance!"));
        if (inTransaction)
        {
            tab->EndTransaction();
        }
        return 0;
    };
    // the facade writes each value in its column's type, also into a baseline column that a
    // user made an integer column
    QStringList writeList;
    for (const std::string& c : writeCols)
    {
        writeList << QString::fromStdString(c);
    }
    if (!tab->PrepareBulkGet(readCols, "") || !mDataSet->prepareRowUpdate(writeList, false))
    {
        return failed(false);
    }
    tab->BeginTransaction();

    std::vector<otb::AttributeTable::ColumnValue> in(readCols.size());
    QVariantList out;
    for (long long r = 0; r < n; ++r)
    {
        if (!tab->DoBulkGet(in))
        {
            return failed(true);
        }
        const long long id = DUZizizDataSet::cellInt(in[0]);
        const int k = mslOptions.indexOf(DUZizizDataSet::cellText(in[1]));
        const double a = DUZizizDataSet::cellDouble(in[2]);
        // Without a selection field, index 3 is no selection value but the first performance
        // field, so withOptFeat has to be tested first.
        const bool counts = !withOptFeat || DUZizizDataSet::cellInt(in[3]) != 0;
        out.clear();
        for (std::size_t j = 0; j < writeCols.size(); ++j)
        {
            // With K = 3, first = 4, the second criterion (j = 1) and the third option (k = 2),
            // the value is read from index 4 + 3 + 2 = 9. Testing k first keeps -1 out of the
            // index.
            out << (k >= 0 && counts ? a * DUZizizDataSet::cellDouble(in[first + j * K + k]) : 0.0);
        }
        if (!mDataSet->updateRow(out, static_cast<int>(id)))
        {
            return failed(true);
        }
    }
    tab->EndTransaction();
    return 1;
}

// Leaves the arithmetic to the database: one UPDATE per criterion, with a CASE branch for each
// option, instead of a loop over the rows.
int DUZiziz::calcBaselineQtSql()
{
    QSqlTableModel* model = mDataSet->getQSqlTableModel();
    QSqlDatabase db = model->database();
    const QString table = DUZizizDataSet::quoteIdentifier(model->tableName());
    const QString landUse = DUZizizDataSet::quoteIdentifier(msLandUseField);
    const QString area = DUZizizDataSet::quoteIdentifier(msAreaField);
    // Starts with " AND" so that it can be appended to a branch's condition; without a selection
    // field it is empty and the land use alone decides.
    const QString selected =
        msOptFeatures.isEmpty() ? QString() : QStringLiteral(" AND %1 = 1").arg(DUZizizDataSet::quoteIdentifier(msOptFeatures));

    db.transaction();
    int ret = 1;
    for (auto it = mmslCriteria.cbegin(); it != mmslCriteria.cend(); ++it)
    {
        // the first option whose condition holds decides; option names are bound, never pasted
        QString cases;
        for (int k = 0; k < mslOptions.size(); ++k)
        {
            // Passing all four texts in one arg() call replaces the markers in a single pass, so a
            // percent sign in a field name is not taken for a marker.
            cases += QStringLiteral(" WHEN %1 = ?%2 THEN %3 * %4")
                         .arg(landUse, selected, DUZizizDataSet::quoteIdentifier(it.value().value(k)), area);
        }
        QSqlQuery q(db);
        // Rows matching no branch, including those whose land use is NULL, fall to ELSE and get
        // 0.0, which also replaces older scores.
        bool ok = q.prepare(QStringLiteral("UPDATE %1 SET %2 = CASE%3 ELSE 0.0 END")
                                .arg(table, DUZizizDataSet::quoteIdentifier(baselineColumn(it.key())), cases));
        for (int k = 0; ok && k < mslOptions.size(); ++k)
        {
            // Each branch holds one placeholder and the branches follow the option order, so
            // position k belongs to option k.
            q.bindValue(k, mslOptions.at(k));
        }
        if (!ok || !q.exec())
        {
            logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("Failed updating baseline performance for criterion '%1'!").arg(it.key()));
            // A failure is remembered, but the loop goes on with the remaining criteria.
            ret = 0;
        }
        q.finish();
    }
    db.commit();
    return ret;
}
