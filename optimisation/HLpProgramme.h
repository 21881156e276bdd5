#ifndef HLPPROGRAMME_H
#define HLPPROGRAMME_H

#include <string>
#include <unordered_map>
#include <vector>

class HLpHelper;

/*! \brief The land-use programme while the engine builds it: numbered columns with names and
 *  types, the objective and the named rows, handed to an HLpHelper in one pass.
 *
 *  lp_solve keeps the bounds of its rows and columns in one array, rows first, so every row
 *  appended to a model with columns moves all column bounds: building row by row costs rows
 *  times columns. The programme is therefore kept here and handed over rows first, then each
 *  column with its entries. Columns and rows are numbered from 1, as in lp_solve.
 */
class HLpProgramme
{
public:
    enum ColumnType
    {
        NM_LP_COL_REAL,
        NM_LP_COL_INT,
        NM_LP_COL_BINARY
    };

    /*! Forgets everything and makes \a columns real, unnamed columns without objective. */
    void reset(int columns);
    int columns() const { return static_cast<int>(mColNames.size()); }
    int rows() const { return static_cast<int>(mRowTypes.size()); }

    void setColName(int column, const std::string& name);
    void setColType(int column, ColumnType type);
    /*! The number of the column named \a name; -1 when there is none. */
    int columnIndex(const std::string& name) const;

    /*! Coefficients of the columns 1 .. \a count, from \a values. */
    void setObjective(int count, const double* values);
    void setMaxim(bool maxim) { mbMaxim = maxim; }

    /*! Appends a row of \a count entries; \a type is one of HLpHelper's row types. Answers
     *  the row's number, or 0 without adding it when an entry names no column of the
     *  programme. */
    int addRow(int count, const double* values, const int* cols, int type, double rhs, const std::string& name);

    /*! Makes \a lp's model from the programme; false when lp_solve refused a step. */
    bool commit(HLpHelper& lp) const;

private:
    std::vector<std::string> mColNames;
    std::vector<ColumnType> mColTypes;
    std::vector<double> mObjective;
    bool mbMaxim = false;

    // rows in compressed form: the entries of row i are [mRowStart[i-1], mRowStart[i])
    std::vector<std::size_t> mRowStart{0};
    std::vector<int> mEntryCols;
    std::vector<double> mEntryValues;
    std::vector<int> mRowTypes;
    std::vector<double> mRowRhs;
    std::vector<std::string> mRowNames;

    mutable std::unordered_map<std::string, int> mColIndex;
};

#endif
