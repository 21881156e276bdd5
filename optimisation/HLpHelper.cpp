/*
 * Keeps a single lp_solve model behind a pointer and tests that pointer before each call into the
 * library. MakeLp or ReadLP supplies the model, the setters fill or tune it, Solve runs it, and
 * the getters then read the solution from the model's own memory. Solve also stores its result
 * code, from which GetStatusText and GetReport work later. Row and column names are coded by
 * hlpnames on their way in and decoded on their way out, while the model's own name passes
 * unchanged.
 */
#include "HLpHelper.h"

#include <sstream>

#include <lpsolve/lp_lib.h>

#include "HLpNames.h"

// The header spells these constants as plain numbers because it cannot include lp_solve's macros.
// The checks stop the build if the two ever drift apart.
static_assert(HLpHelper::NM_LP_LE == LE && HLpHelper::NM_LP_GE == GE && HLpHelper::NM_LP_EQ == EQ,
              "row types differ from lp_solve's");
// The flags add up as 1 + 2 + 128 + 512 + 1024 + 2048 + 8192 + 16384 + 32768 = 61059.
static_assert(HLpHelper::NM_LP_PRESOLVE_REDUCTIONS ==
                  (PRESOLVE_ROWS | PRESOLVE_COLS | PRESOLVE_KNAPSACK | PRESOLVE_IMPLIEDFREE | PRESOLVE_REDUCEGCD |
                   PRESOLVE_PROBEFIX | PRESOLVE_ROWDOMINATE | PRESOLVE_COLDOMINATE | PRESOLVE_MERGEROWS),
              "presolve reductions differ from lp_solve's flags");
static_assert(HLpHelper::NM_LP_SCALE_GEOMETRIC_DYNUPDATE == (SCALE_GEOMETRIC | SCALE_DYNUPDATE),
              "scaling mode differs from lp_solve's flags");

namespace
{
const char* const kError = "error";

/*! Whether there is a model; lp_solve then writes its messages to the log function only, not
 *  to the standard output as well. */
bool quieted(lprec* lp)
{
    if (lp == nullptr)
    {
        return false;
    }
    // The setting belongs to the model, so each newly made or read one has to pass through here.
    // The cast is there because lp_solve takes a non-const pointer.
    set_outputfile(lp, const_cast<char*>(""));
    return true;
}
} // namespace

HLpHelper::HLpHelper() : m_pLp(nullptr), m_iLastReturnFromSolve(NM_LP_NOMODEL)
{
}

HLpHelper::~HLpHelper()
{
    DeleteLp();
}

// Answers whether there was a model to delete. Clearing the pointer makes a second call harmless,
// such as the destructor's after an explicit one. Arrays obtained from GetPtrVariables and its
// siblings die with the model.
bool HLpHelper::DeleteLp()
{
    if (m_pLp == nullptr)
    {
        return false;
    }
    delete_lp(m_pLp);
    m_pLp = nullptr;
    return true;
}

bool HLpHelper::MakeLp(int rows, int columns)
{
    // The old model goes first, along with its scaling, timeout and callbacks, so those have to be
    // set again. If make_lp fails, no model is left.
    DeleteLp();
    m_pLp = make_lp(rows, columns);
    return quieted(m_pLp);
}

bool HLpHelper::ResizeLp(int rows, int columns)
{
    return m_pLp != nullptr && resize_lp(m_pLp, rows, columns);
}

bool HLpHelper::ReadLP(std::string sLpFilePath, int verbose, std::string sLpName)
{
    // Tested before DeleteLp, so an empty path leaves the current model in place; a file that
    // cannot be read costs the old model. The strings are taken by value because read_LP wants
    // writable characters.
    if (sLpFilePath.empty())
    {
        return false;
    }
    DeleteLp();
    m_pLp = read_LP(sLpFilePath.data(), verbose, sLpName.data());
    return quieted(m_pLp);
}

int HLpHelper::Solve()
{
    if (m_pLp == nullptr)
    {
        // The stored result of an earlier solve is left untouched here.
        return NM_LP_NOMODEL;
    }
    // sensitivity duals only: no reduction may remove a row or column, because the mapping and
    // the report address the solution arrays by the numbers of the built programme
    set_presolve(m_pLp, PRESOLVE_SENSDUALS, get_presolveloops(m_pLp));
    m_iLastReturnFromSolve = solve(m_pLp);
    return m_iLastReturnFromSolve;
}

// Without a model the answer is -1, not NM_LP_NOMODEL.
int HLpHelper::GetConstraintType(int row)
{
    return m_pLp != nullptr ? get_constr_type(m_pLp, row) : -1;
}

// The array belongs to lp_solve and must not be freed. Its first element is row 1, as GetReport's
// indexing shows.
bool HLpHelper::GetPtrConstraints(double** ppConstraints)
{
    return m_pLp != nullptr && get_ptr_constraints(m_pLp, ppConstraints);
}

bool HLpHelper::GetPtrVariables(double** ppVariables)
{
    return m_pLp != nullptr && get_ptr_variables(m_pLp, ppVariables);
}

// Copies into the caller's array, which needs room for one double per column; unlike
// GetPtrVariables, the values then no longer depend on the model.
bool HLpHelper::GetVariables(double* pVariables)
{
    return m_pLp != nullptr && get_variables(m_pLp, pVariables);
}

bool HLpHelper::GetPtrSensitivityRHS(double** ppDuals, double** ppDualsFrom, double** ppDualsTill)
{
    return m_pLp != nullptr && get_ptr_sensitivity_rhs(m_pLp, ppDuals, ppDualsFrom, ppDualsTill);
}

int HLpHelper::GetSolutionCount()
{
    return m_pLp != nullptr ? get_solutioncount(m_pLp) : NM_LP_NOMODEL;
}

int HLpHelper::GetNOrigColumns()
{
    return m_pLp != nullptr ? get_Norig_columns(m_pLp) : NM_LP_NOMODEL;
}

int HLpHelper::GetNColumns()
{
    return m_pLp != nullptr ? get_Ncolumns(m_pLp) : NM_LP_NOMODEL;
}

int HLpHelper::GetNRows()
{
    return m_pLp != nullptr ? get_Nrows(m_pLp) : NM_LP_NOMODEL;
}

// Without a model this is -9.0, which a real objective can equal too; CheckLp tells the two apart.
double HLpHelper::GetObjective()
{
    return m_pLp != nullptr ? get_objective(m_pLp) : NM_LP_NOMODEL;
}

std::string HLpHelper::GetLpName()
{
    if (m_pLp == nullptr)
    {
        return kError;
    }
    const char* name = get_lp_name(m_pLp);
    return name != nullptr ? name : "";
}

int HLpHelper::GetNameIndex(std::string sName, bool bIsRow)
{
    // The model holds coded names, so the search has to use the coded form: "a:b" is looked up as
    // "a~3ab". The local copy also gives lp_solve the writable buffer it asks for.
    std::string name = hlpnames::lpName(sName);
    return m_pLp != nullptr ? get_nameindex(m_pLp, &name[0], bIsRow) : NM_LP_NOMODEL;
}

// Takes a dense column: element 0 is the objective coefficient and elements 1 to the row count
// follow, so the array is one longer than the number of rows.
bool HLpHelper::AddColumn(double* column)
{
    return m_pLp != nullptr && add_column(m_pLp, column);
}

// The sparse form: count values with their row numbers, where row 0 is the objective.
bool HLpHelper::AddColumnEx(int count, double* column, int* rowno)
{
    return m_pLp != nullptr && add_columnex(m_pLp, count, column, rowno);
}

bool HLpHelper::AddConstraintEx(int count, double* row, int* colno, int constr_type, double rh)
{
    return m_pLp != nullptr && add_constraintex(m_pLp, count, row, colno, constr_type, rh);
}

bool HLpHelper::SetColumnEx(int col_no, int count, double* column, int* rowno)
{
    return m_pLp != nullptr && set_columnex(m_pLp, col_no, count, column, rowno);
}

// Replaces the whole row; a column not listed in colno gets the coefficient 0.
bool HLpHelper::SetRowEx(int row_no, int count, double* row, int* colno)
{
    return m_pLp != nullptr && set_rowex(m_pLp, row_no, count, row, colno);
}

bool HLpHelper::SetObjFnEx(int count, double* row, int* colno)
{
    return m_pLp != nullptr && set_obj_fnex(m_pLp, count, row, colno);
}

// While the mode is on, the model is meant to be filled by rows; it has to be switched off again
// before solving.
bool HLpHelper::SetAddRowmode(bool turnon)
{
    return m_pLp != nullptr && set_add_rowmode(m_pLp, turnon);
}

bool HLpHelper::SetConstrType(int row, int con_type)
{
    return m_pLp != nullptr && set_constr_type(m_pLp, row, con_type);
}

bool HLpHelper::SetRh(int row, double value)
{
    return m_pLp != nullptr && set_rh(m_pLp, row, value);
}

bool HLpHelper::SetInt(int column, bool must_be_int)
{
    return m_pLp != nullptr && set_int(m_pLp, column, must_be_int);
}

// In lp_solve a binary column is an integer one with bounds 0 and 1, so this also replaces the
// column's bounds.
bool HLpHelper::SetBinary(int column, bool must_be_bin)
{
    return m_pLp != nullptr && set_binary(m_pLp, column, must_be_bin);
}

void HLpHelper::SetScaling(int scalemode)
{
    if (m_pLp != nullptr)
    {
        set_scaling(m_pLp, scalemode);
    }
}

void HLpHelper::SetMinim()
{
    if (m_pLp != nullptr)
    {
        set_minim(m_pLp);
    }
}

void HLpHelper::SetMaxim()
{
    if (m_pLp != nullptr)
    {
        set_maxim(m_pLp);
    }
}

bool HLpHelper::IsMaxim()
{
    return m_pLp != nullptr && is_maxim(m_pLp);
}

bool HLpHelper::IsNegative(int column)
{
    return m_pLp != nullptr && is_negative(m_pLp, column);
}

bool HLpHelper::IsFeasible(double* values, double threshold)
{
    return m_pLp != nullptr && is_feasible(m_pLp, values, threshold);
}

bool HLpHelper::SetColName(int column, std::string new_name)
{
    std::string name = hlpnames::lpName(new_name);
    return m_pLp != nullptr && set_col_name(m_pLp, column, &name[0]);
}

bool HLpHelper::SetRowName(int row, std::string new_name)
{
    std::string name = hlpnames::lpName(new_name);
    return m_pLp != nullptr && set_row_name(m_pLp, row, &name[0]);
}

bool HLpHelper::SetLpName(std::string sLpName)
{
    return m_pLp != nullptr && set_lp_name(m_pLp, sLpName.data());
}

bool HLpHelper::WriteLp(std::string sFileName)
{
    return m_pLp != nullptr && write_lp(m_pLp, sFileName.data());
}

bool HLpHelper::WriteMps(std::string sFileName)
{
    // free MPS: fixed MPS cuts names to 8 characters, and the engine's row and column names
    // ("Feature_12a", "X_1024_3") would collide there
    return m_pLp != nullptr && write_freemps(m_pLp, sFileName.data());
}

void HLpHelper::SetPresolve(int presolveFlags, int maxloops)
{
    if (m_pLp != nullptr)
    {
        set_presolve(m_pLp, presolveFlags, maxloops == -1 ? get_presolveloops(m_pLp) : maxloops);
    }
}

// lp_solve also makes up a name for the number one past the last row or column, so the
// numbers are checked here
std::string HLpHelper::GetColName(int column)
{
    if (m_pLp == nullptr)
    {
        return kError;
    }
    // Columns count from 1, so 0 is refused. A refused number gives an empty string, and "error"
    // stands for a missing model only.
    const char* name = column >= 1 && column <= get_Ncolumns(m_pLp) ? get_col_name(m_pLp, column) : nullptr;
    return name != nullptr ? hlpnames::plainName(name) : "";
}

std::string HLpHelper::GetOrigColName(int column)
{
    if (m_pLp == nullptr)
    {
        return kError;
    }
    const char* name = column >= 1 && column <= get_Norig_columns(m_pLp) ? get_origcol_name(m_pLp, column) : nullptr;
    return name != nullptr ? hlpnames::plainName(name) : "";
}

std::string HLpHelper::GetRowName(int row)
{
    if (m_pLp == nullptr)
    {
        return kError;
    }
    // Row 0 is the objective function and therefore allowed: with 3 rows, 0 to 3 pass and 4 gives
    // "error". Unlike the column getters, a refused number and a missing model answer alike.
    const char* name = row >= 0 && row <= get_Nrows(m_pLp) ? get_row_name(m_pLp, row) : nullptr;
    return name != nullptr ? hlpnames::plainName(name) : kError;
}

std::string HLpHelper::GetOrigRowName(int row)
{
    if (m_pLp == nullptr)
    {
        return kError;
    }
    const char* name = row >= 0 && row <= get_Norig_rows(m_pLp) ? get_origrow_name(m_pLp, row) : nullptr;
    return name != nullptr ? hlpnames::plainName(name) : kError;
}

std::string HLpHelper::GetStatusText()
{
    if (m_pLp == nullptr)
    {
        return kError;
    }
    const char* text = get_statustext(m_pLp, m_iLastReturnFromSolve);
    return text != nullptr ? text : "";
}

void HLpHelper::SetTimeout(int secs)
{
    if (m_pLp != nullptr && secs >= 0)
    {
        set_timeout(m_pLp, secs);
    }
}

void HLpHelper::SetBreakAtFirst(bool breakAtFirst)
{
    if (m_pLp != nullptr)
    {
        set_break_at_first(m_pLp, breakAtFirst);
    }
}

bool HLpHelper::IsBreakAtFirst()
{
    return m_pLp != nullptr && is_break_at_first(m_pLp);
}

void HLpHelper::SetAbortFunc(void* owningObject, int (*abortfunc)(lprec*, void*))
{
    if (m_pLp != nullptr)
    {
        // lp_solve hands owningObject back to the callback on each call, so the object has to stay
        // alive as long as the model may use it.
        put_abortfunc(m_pLp, abortfunc, owningObject);
    }
}

void HLpHelper::SetLogFunc(void* owningObject, void (*logfunc)(lprec*, void*, char*))
{
    if (m_pLp != nullptr)
    {
        put_logfunc(m_pLp, logfunc, owningObject);
    }
}

std::string HLpHelper::GetReport()
{
    if (m_pLp == nullptr)
    {
        return "";
    }
    std::ostringstream report;
    // Only these two results leave a solution worth printing. The initial NM_LP_NOMODEL fails the
    // test as well, so an unsolved model gets the short text.
    if (m_iLastReturnFromSolve != OPTIMAL && m_iLastReturnFromSolve != SUBOPTIMAL)
    {
        report << GetLpName() << "\n\nThe Problem has not yet been solved or\n"
               << "it has no optimal or sub-optimal solution!";
        return report.str();
    }

    double* vars = nullptr;
    double* cons = nullptr;
    // If lp_solve gives no array, the count becomes 0 and the loop below never touches the null
    // pointer.
    const int ncols = get_ptr_variables(m_pLp, &vars) ? get_Ncolumns(m_pLp) : 0;
    const int nrows = get_ptr_constraints(m_pLp, &cons) ? get_Nrows(m_pLp) : 0;

    report << GetLpName() << "\n\n" << GetStatusText() << "\n";
    report << "Number of Solutions: " << get_solutioncount(m_pLp) << "\n\n";
    report << "Objective function result: " << get_objective(m_pLp) << "\n";
    report << "\nVARIABLES\n";
    for (int j = 1; j <= ncols; ++j)
    {
        // Names count from 1 and the array from 0, so column 1 is printed with vars[0].
        report << GetColName(j) << ": " << vars[j - 1] << "\n";
    }
    report << "\nCONSTRAINTS\n";
    for (int i = 1; i <= nrows; ++i)
    {
        report << GetRowName(i) << ": " << cons[i - 1] << "\n";
    }
    return report.str();
}
