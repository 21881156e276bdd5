/*
 * Collects a linear programme row by row in plain arrays and hands it to an HLpHelper column by
 * column. reset fixes the number of columns, the setters and addRow fill in the rest, and commit
 * turns the row-wise entries into columns and builds a fresh model from them. Columns and rows
 * count from 1 in calls and from 0 in the arrays.
 */
#include "HLpProgramme.h"

#include <algorithm>

#include "HLpHelper.h"

void HLpProgramme::reset(int columns)
{
    mColNames.assign(columns, std::string());
    mColTypes.assign(columns, NM_LP_COL_REAL);
    mObjective.assign(columns, 0.0);
    mbMaxim = false;
    // Holds one element more than there are rows: the entries of row i, counted from 0, run from
    // mRowStart[i] up to but not including mRowStart[i + 1].
    mRowStart.assign(1, 0);
    mEntryCols.clear();
    mEntryValues.clear();
    mRowTypes.clear();
    mRowRhs.clear();
    mRowNames.clear();
    std::unordered_map<std::string, int>().swap(mColIndex);
}

void HLpProgramme::setColName(int column, const std::string& name)
{
    mColNames.at(column - 1) = name;
    // The index is a cache that a new name makes stale; columnIndex rebuilds it on its next call.
    if (!mColIndex.empty())
    {
        mColIndex.clear();
    }
}

void HLpProgramme::setColType(int column, ColumnType type)
{
    mColTypes.at(column - 1) = type;
}

int HLpProgramme::columnIndex(const std::string& name) const
{
    if (mColIndex.empty())
    {
        mColIndex.reserve(mColNames.size());
        for (std::size_t c = 0; c < mColNames.size(); ++c)
        {
            if (!mColNames[c].empty())
            {
                // emplace keeps an existing key, so of two columns with the same name the lower
                // number wins.
                mColIndex.emplace(mColNames[c], static_cast<int>(c) + 1);
            }
        }
    }
    const auto it = mColIndex.find(name);
    return it != mColIndex.end() ? it->second : -1;
}

void HLpProgramme::setObjective(int count, const double* values)
{
    std::copy(values, values + std::min(count, columns()), mObjective.begin());
}

int HLpProgramme::addRow(int count, const double* values, const int* cols, int type, double rhs,
                         const std::string& name)
{
    // All columns are checked before anything is stored, so a refused row leaves no trace. 0 can
    // signal it because row numbers start at 1.
    if (std::any_of(cols, cols + count, [this](int c) { return c < 1 || c > columns(); }))
    {
        return 0;
    }
    mEntryCols.insert(mEntryCols.end(), cols, cols + count);
    mEntryValues.insert(mEntryValues.end(), values, values + count);
    mRowStart.push_back(mEntryCols.size());
    mRowTypes.push_back(type);
    mRowRhs.push_back(rhs);
    mRowNames.push_back(name);
    return rows();
}

bool HLpProgramme::commit(HLpHelper& lp) const
{
    const int nrows = rows();
    const int ncols = columns();
    // room for all columns at once: lp_solve clears its pricing arrays whenever it grows
    if (!lp.MakeLp(nrows, 0) || !lp.ResizeLp(nrows, ncols))
    {
        return false;
    }
    bool ok = true;
    for (int i = 1; ok && i <= nrows; ++i)
    {
        ok = lp.SetConstrType(i, mRowTypes[i - 1]) && lp.SetRh(i, mRowRhs[i - 1]) &&
             lp.SetRowName(i, mRowNames[i - 1]);
    }

    // the entries sorted by column, each column's in ascending row order
    std::vector<std::size_t> colStart(ncols + 2, 0);
    // A counting sort: the entry columns 1, 2, 1 give colStart[2] = 2 and colStart[3] = 1, and the
    // running sum turns them into 0, 2, 3 from index 1 on. Column 1 then owns places 0 and 1,
    // column 2 place 2.
    for (const int c : mEntryCols)
    {
        ++colStart[c + 1];
    }
    for (int c = 1; c <= ncols + 1; ++c)
    {
        colStart[c] += colStart[c - 1];
    }
    std::vector<int> entryRows(mEntryCols.size());
    std::vector<double> entryValues(mEntryCols.size());
    // A copy, because these positions advance while colStart is still needed below.
    std::vector<std::size_t> next(colStart.begin(), colStart.end() - 1);
    for (int i = 0; i < nrows; ++i)
    {
        for (std::size_t e = mRowStart[i]; e < mRowStart[i + 1]; ++e)
        {
            const std::size_t at = next[mEntryCols[e]]++;
            entryRows[at] = i + 1;
            entryValues[at] = mEntryValues[e];
        }
    }

    std::vector<int> rowNos;
    std::vector<double> values;
    for (int c = 1; ok && c <= ncols; ++c)
    {
        rowNos.clear();
        values.clear();
        if (mObjective[c - 1] != 0.0)
        {
            // The objective goes in as row 0, ahead of the constraint rows, which keeps the row
            // numbers ascending.
            rowNos.push_back(0);
            values.push_back(mObjective[c - 1]);
        }
        for (std::size_t e = colStart[c]; e < colStart[c + 1]; ++e)
        {
            // a column listed twice in one row counts with the sum of its values
            if (!rowNos.empty() && rowNos.back() == entryRows[e])
            {
                values.back() += entryValues[e];
                continue;
            }
            rowNos.push_back(entryRows[e]);
            values.push_back(entryValues[e]);
        }
        // A column without entries is added too, so the model's column numbers match those used
        // here.
        ok = lp.AddColumnEx(static_cast<int>(values.size()), values.data(), rowNos.data());
        if (ok && !mColNames[c - 1].empty())
        {
            ok = lp.SetColName(c, mColNames[c - 1]);
        }
        if (ok && mColTypes[c - 1] == NM_LP_COL_INT)
        {
            ok = lp.SetInt(c, true);
        }
        else if (ok && mColTypes[c - 1] == NM_LP_COL_BINARY)
        {
            ok = lp.SetBinary(c, true);
        }
    }
    mbMaxim ? lp.SetMaxim() : lp.SetMinim();
    return ok;
}
