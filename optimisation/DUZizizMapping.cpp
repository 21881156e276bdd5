// The solution of DUZiziz mapped back into the feature table: the allocated options
// ("OPT_STR"), the allocated area per option ("OPT<k>_VAL") and, for SQLite tables, the
// performance of the allocation per criterion ("<criterion>_OPT").
#include "DUZiziz.h"

#include <vector>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "otbSQLiteTable.h"

namespace
{
// lp_solve's results of a solve that found a solution
constexpr int kOptimal = 0;
constexpr int kSubOptimal = 1;
// This outcome passes hasSolution(), so mapLp() still writes an allocation for it.
// calcOptPerformanceDb() accepts just the two codes above and leaves the performance columns
// untouched after such a solve.
constexpr int kFeasFound = 12;

// The option number counts from 1, so k = 1 gives OPT1_VAL. Both mappings write under these names
// and calcOptPerformanceDb() reads them back, so the three must keep sharing one pattern.
QString valueColumn(int k)
{
    return QStringLiteral("OPT%1_VAL").arg(k);
}

QString failedWrite(int row)
{
    return QStringLiteral("mapLp(): Failed writing the allocation of row id %1!").arg(row);
}
} // namespace

// Finds the decision variable by its name rather than by computing its position. A missing
// variable yields 0.0, which is also an ordinary solution value, so callers need found to tell the
// two apart.
double DUZiziz::solutionValue(const double* vars, int r, int k, bool& found)
{
    // The row id r and the 1-based option number make the name: option 2 of row 7 is X_7_2. It has
    // to match the names given when the programme was built.
    const QString name = QStringLiteral("X_%1_%2").arg(r).arg(k);
    const int col = mLp->GetNameIndex(name.toStdString(), false);
    found = col >= 1;
    if (!found)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("failed fetching value of decision variable '%1'!").arg(name));
        return 0.0;
    }
    // lp_solve numbers columns from 1 while the array of variables starts at 0, so column 5 is
    // vars[4]. This is also why an index below 1 counts as not found.
    return vars[col - 1];
}

// Reads the status of the latest solve on mLp, so another solve changes the answer.
bool DUZiziz::hasSolution() const
{
    const int status = mLp->GetLastReturnFromSolve();
    return status == kOptimal || status == kSubOptimal || status == kFeasFound;
}

// Returns 1 when an allocation was written; a missing solution and a failed write both give 0. The
// performance step has to come last because it reads the OPT_STR and value columns that the
// mapping fills.
int DUZiziz::mapLp()
{
    double* vars = nullptr;
    // The variables are requested only once the status shows a solution. The pointer serves as a
    // check here; each mapping fetches its own.
    if (!hasSolution() || !mLp->GetPtrVariables(&vars))
    {
        // specified at debug level: the callers that run a scenario report the solver's outcome
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("unfortunately no feasible solution!\n"));
        return 0;
    }

    int ret = 0;
    if (mDataSet->getDataSetType() == DUZizizDataSet::NM_ROVEZ_DS_OTBTAB)
    {
        // For an OTB table that is not SQLite ret stays 0, which also skips the performance step
        // below.
        if (mDataSet->getSQLiteTable() != nullptr)
        {
            ret = mapLpDb();
        }
    }
    else
    {
        ret = mapLpTab();
    }

    // the performance of the allocation this run wrote, never of an earlier one
    if (ret == 1 && calcOptPerformanceDb() == 0)
    {
        // Trouble here is only a warning: the allocation is already written, so ret stays 1.
        logMsg(NMLogger::NM_LOG_WARN, QStringLiteral("Hit trouble calculating the optimal performance! Please double "
                                                     "check results and notification messages!"));
    }
    return ret;
}

// Writes a row for every record of the data set, so records outside the programme lose the
// allocation of an earlier run. Columns are created first because the prepared update needs them
// to exist.
int DUZiziz::mapLpTab()
{
    const int K = miNumOptions;
    const int n = mDataSet->getNumRecs();

    mDataSet->beginTransaction();
    // The order of this list is the order of the cells in each row below: the option text first,
    // then the value of option k at position k.
    QStringList write{QStringLiteral("OPT_STR")};
    if (!mDataSet->hasColumn(write.first()))
    {
        mDataSet->addColumn(write.first(), DUZizizDataSet::NM_ROVEZ_DATATYPE_STRING);
    }
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("created attribute 'OPT_STR'\n"));
    for (int k = 1; k <= K; ++k)
    {
        write << valueColumn(k);
        if (!mDataSet->hasColumn(write.last()))
        {
            mDataSet->addColumn(write.last(), DUZizizDataSet::NM_ROVEZ_DATATYPE_DOUBLE);
        }
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("created scoring attribute '%1'\n").arg(write.last()));
    }
    mDataSet->endTransaction();

    double* vars = nullptr;
    mLp->GetPtrVariables(&vars);
    if (!mDataSet->prepareRowUpdate(write, false))
    {
        return 0;
    }
    mDataSet->beginTransaction();
    QVariantList values;
    // Cursor into mvOptFeatures, moved on only when its record comes up. This relies on ascending
    // row ids: with {2, 5} it matches at r = 2, then at r = 5, and every other record is blanked.
    int next = 0;
    for (int r = 0; r < n; ++r)
    {
        values.clear();
        // the features of the programme, as the check found them; the others are blanked
        const bool feature = next < mvOptFeatures.size() && mvOptFeatures.at(next) == r;
        QStringList allocated;
        // Holds place 0 until the option loop has gathered the names. For a record outside the
        // programme it stays an empty text.
        values << QVariant(QString());
        for (int k = 1; k <= K; ++k)
        {
            bool found = false;
            // Records outside the programme have no variables, so the lookup is skipped; it would
            // log an error for each of their options.
            const double v = feature ? solutionValue(vars, r, k, found) : 0.0;
            if (found && v > 0)
            {
                allocated << mslOptions.at(k - 1);
            }
            values << QVariant(v);
        }
        if (feature)
        {
            // Names are joined in option order, and simplified() trims the ends and folds runs of
            // white space into one blank.
            values[0] = allocated.join(QLatin1Char(' ')).simplified();
            ++next;
        }
        if (!mDataSet->updateRow(values, r))
        {
            logMsg(NMLogger::NM_LOG_ERROR, failedWrite(r));
            mDataSet->rollBack();
            mDataSet->endTransaction();
            return 0;
        }
    }
    mDataSet->endTransaction();
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("extracted results!\n"));
    return 1;
}

// The SQLite counterpart of mapLpTab(). It visits just the rows in mvOptFeatures and leaves the
// others as they are.
int DUZiziz::mapLpDb()
{
    otb::SQLiteTable* tab = mDataSet->getSQLiteTable();
    const int K = miNumOptions;

    tab->BeginTransaction();
    // OPT_STR is at index 0, which puts the column of option k at index k. The cells below use k
    // directly for that reason.
    std::vector<std::string> write{"OPT_STR"};
    for (int k = 1; k <= K; ++k)
    {
        write.push_back(valueColumn(k).toStdString());
    }
    for (std::size_t c = 0; c < write.size(); ++c)
    {
        if (tab->ColumnExists(write[c]) < 0)
        {
            tab->AddColumn(write[c], c == 0 ? otb::AttributeTable::ATTYPE_STRING : otb::AttributeTable::ATTYPE_DOUBLE);
        }
    }
    tab->EndTransaction();

    double* vars = nullptr;
    mLp->GetPtrVariables(&vars);
    if (!tab->PrepareBulkSet(write, false))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("DUZiziz::mapLpDb() - %1").arg(QString::fromStdString(tab->getLastLogMsg())));
        return 0;
    }
    tab->BeginTransaction();
    std::vector<otb::AttributeTable::ColumnValue> cells(write.size());
    // Declared outside the loop so that the bytes handed to setText() are still alive when
    // DoBulkSet() runs.
    QByteArray text;
    // The value cells keep their type from row to row, so it is set once; cell 0 gets its type
    // with each text.
    for (std::size_t c = 1; c < cells.size(); ++c)
    {
        cells[c].type = otb::AttributeTable::ATTYPE_DOUBLE;
    }
    for (const int r : mvOptFeatures)
    {
        QStringList allocated;
        for (int k = 1; k <= K; ++k)
        {
            bool found = false;
            cells[k].dval = solutionValue(vars, r, k, found);
            if (found && cells[k].dval > 0)
            {
                allocated << mslOptions.at(k - 1);
            }
        }
        text = allocated.join(QLatin1Char(' ')).simplified().toUtf8();
        // Sizes are in UTF-8 bytes, not characters, and the second one includes the terminating
        // zero: "A B" gives 3 and 4.
        cells[0].setText(text.constData(), text.size(), text.size() + 1);
        cells[0].type = otb::AttributeTable::ATTYPE_STRING;
        if (!tab->DoBulkSet(cells, r))
        {
            logMsg(NMLogger::NM_LOG_ERROR, failedWrite(r) + QLatin1Char(' ') + QString::fromStdString(tab->getLastLogMsg()));
            tab->EndTransaction();
            return 0;
        }
    }
    tab->EndTransaction();
    return 1;
}

int DUZiziz::mapLpQtSql()
{
    return 0;
}

// Multiplies the allocated value of each option by the option's criterion field and sums this per
// row and criterion. It returns 1 also when there is nothing to evaluate, and 0 only when reading
// or writing fails.
int DUZiziz::calcOptPerformanceDb()
{
    const int status = mLp->GetLastReturnFromSolve();
    if (status != kOptimal && status != kSubOptimal)
    {
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("No (sub)optimal solution found -  so no point evaluating the "
                                                      "optimal performance!"));
        return 1;
    }
    otb::SQLiteTable* tab = mDataSet->getSQLiteTable();
    if (tab == nullptr)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Not evaluating optimal performance for non-SQLite datasets! "
                                                     "Please refer to summary results provided as *.csv files!"));
        return 1;
    }

    const int K = miNumOptions;
    const int C = mmslCriteria.size();
    const std::string rowId = tab->GetPrimaryKey();
    // The order of the read list fixes the cell offsets used below: key, OPT_STR, the fields of
    // each criterion in turn, then the value columns of the options.
    std::vector<std::string> read{rowId, "OPT_STR"};
    std::vector<std::string> write;
    for (auto it = mmslCriteria.cbegin(); it != mmslCriteria.cend(); ++it)
    {
        // Output columns follow the iteration order of mmslCriteria, so out[j] belongs to the same
        // criterion as the j-th group of fields.
        write.push_back((it.key() + QStringLiteral("_OPT")).toStdString());
        if (tab->ColumnExists(write.back()) < 0 && !tab->AddColumn(write.back(), otb::AttributeTable::ATTYPE_DOUBLE))
        {
            logMsg(NMLogger::NM_LOG_INFO,
                   QStringLiteral("DUZiziz::calcOptPerformanceDb() - Failed adding column '%1' to table '%2': %3")
                       .arg(QString::fromStdString(write.back()), QString::fromStdString(tab->GetTableName()),
                            QString::fromStdString(tab->getLastLogMsg())));
        }
        for (const QString& field : it.value())
        {
            read.push_back(field.toStdString());
        }
    }
    for (int k = 1; k <= K; ++k)
    {
        read.push_back(valueColumn(k).toStdString());
    }
    const std::string where = msOptFeatures.isEmpty()
                                  ? std::string()
                                  : QStringLiteral("WHERE %1 == 1").arg(DUZizizDataSet::quoteIdentifier(msOptFeatures)).toStdString();
    // Reading and writing alternate in the loop below, so both statements are prepared before it
    // starts.
    const bool prepared = tab->PrepareBulkGet(read, where) && tab->PrepareBulkSet(write, false);
    tab->BeginTransaction();

    std::vector<otb::AttributeTable::ColumnValue> in(read.size());
    std::vector<otb::AttributeTable::ColumnValue> out(write.size());
    for (otb::AttributeTable::ColumnValue& cell : out)
    {
        cell.type = otb::AttributeTable::ATTYPE_DOUBLE;
    }
    // The first row is fetched ahead of the loop so that an empty selection is reported; the do
    // loop then handles this row before fetching another.
    if (!prepared || !tab->DoBulkGet(in))
    {
        logMsg(NMLogger::NM_LOG_WARN, QStringLiteral("DUZiziz::calcOptPerformanceDb() - Failed fetching a single row from "
                                                     "the database! Double check your OPT_FEATURES setting and table "
                                                     "values!"));
        tab->EndTransaction();
        return 0;
    }
    // Holds only if each criterion lists K fields. With K = 3 and C = 2 the value columns start at
    // 8; option k = 2 of criterion j = 1 reads its field at 2 + 2 + 3 = 7 and its value at 10.
    const std::size_t optVal = 2 + static_cast<std::size_t>(K) * C;
    do
    {
        const QString allocated = DUZizizDataSet::cellText(in[1]);
        for (int j = 0; j < C; ++j)
        {
            double sum = 0;
            for (int k = 0; k < K; ++k)
            {
                if (allocated.contains(mslOptions.at(k), Qt::CaseSensitive))
                {
                    // Allocated values 4 and 6 with criterion fields 2.5 and 1 add up to 10 + 6 =
                    // 16.
                    sum += DUZizizDataSet::cellDouble(in[optVal + k]) * DUZizizDataSet::cellDouble(in[2 + k + K * j]);
                }
            }
            out[j].dval = sum;
        }
        const long long id = DUZizizDataSet::cellInt(in[0]);
        if (!tab->DoBulkSet(out, id))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("DUZiziz::calcOptPerformanceDb() - Failed setting values for %1==%2!")
                                               .arg(QString::fromStdString(rowId))
                                               .arg(id));
            tab->EndTransaction();
            return 0;
        }
    } while (tab->DoBulkGet(in));
    tab->EndTransaction();
    return 1;
}
