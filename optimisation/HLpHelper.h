#ifndef HLPHELPER_H
#define HLPHELPER_H

#include <string>

// lp_solve's own header defines macros (TRUE, LE, NORMAL, REAL, ...) that clash with Qt, ITK
// and VTK, so only HLpHelper.cpp includes it; everyone else sees the model type forward.
struct _lprec;
typedef struct _lprec lprec;

/*! \brief Owns one lp_solve model and forwards the calls the optimisation engine needs; every
 *  call without a model answers a fixed sentinel instead of reaching lp_solve.
 *
 *  Besides plain forwarding it remembers the result of the last solve (which outlives the
 *  model), solves with sensitivity analysis as the only presolve step, so that every built
 *  row and column survives the solve, and writes a plain-text solution report. Row and column
 *  names pass through it as the engine gives them; the model and its LP and MPS files hold
 *  them coded so that lp_solve's LP reader takes them back (HLpNames.h).
 */
class HLpHelper
{
public:
    // lp_solve's row types, re-exported without its macros
    static constexpr int NM_LP_LE = 1;
    static constexpr int NM_LP_GE = 2;
    static constexpr int NM_LP_EQ = 3;

    // presolve reductions the engine asks for: rows, columns, knapsack, implied free, GCD,
    // probe-fix, row and column domination, merged rows (Solve replaces them, see there)
    static constexpr int NM_LP_PRESOLVE_REDUCTIONS = 61059;
    // geometric scaling with dynamic update
    static constexpr int NM_LP_SCALE_GEOMETRIC_DYNUPDATE = 260;

    // the sentinel of numeric results without a model, and of the last solve before the first
    static constexpr int NM_LP_NOMODEL = -9;

    HLpHelper();
    virtual ~HLpHelper();

    HLpHelper(const HLpHelper&) = delete;
    HLpHelper& operator=(const HLpHelper&) = delete;

    // ---------------------------------------------------------------- model lifecycle
    bool CheckLp() const { return m_pLp != nullptr; }
    bool DeleteLp();
    bool MakeLp(int rows, int columns);
    /*! Makes room for \a rows rows and \a columns columns; adds none. */
    bool ResizeLp(int rows, int columns);
    bool ReadLP(std::string sLpFilePath, int verbose, std::string sLpName);
    int Solve();
    int GetLastReturnFromSolve() const { return m_iLastReturnFromSolve; }

    // ---------------------------------------------------------------- one-call operations
    int GetConstraintType(int row);
    bool GetPtrConstraints(double** ppConstraints);
    bool GetPtrVariables(double** ppVariables);
    bool GetVariables(double* pVariables);
    bool GetPtrSensitivityRHS(double** ppDuals, double** ppDualsFrom, double** ppDualsTill);
    int GetSolutionCount();
    int GetNOrigColumns();
    int GetNColumns();
    int GetNRows();
    double GetObjective();
    std::string GetLpName();
    int GetNameIndex(std::string sName, bool bIsRow);
    bool AddColumn(double* column);
    bool AddColumnEx(int count, double* column, int* rowno);
    bool AddConstraintEx(int count, double* row, int* colno, int constr_type, double rh);
    bool SetColumnEx(int col_no, int count, double* column, int* rowno);
    bool SetRowEx(int row_no, int count, double* row, int* colno);
    bool SetObjFnEx(int count, double* row, int* colno);
    bool SetAddRowmode(bool turnon);
    bool SetConstrType(int row, int con_type);
    bool SetRh(int row, double value);
    bool SetInt(int column, bool must_be_int);
    bool SetBinary(int column, bool must_be_bin);
    void SetScaling(int scalemode);
    void SetMinim();
    void SetMaxim();
    bool IsMaxim();
    bool IsNegative(int column);
    bool IsFeasible(double* values, double threshold);
    bool SetColName(int column, std::string new_name);
    bool SetRowName(int row, std::string new_name);
    bool SetLpName(std::string sLpName);
    bool WriteLp(std::string sFileName);
    /*! Free MPS, which keeps names longer than 8 characters. */
    bool WriteMps(std::string sFileName);

    // ---------------------------------------------------------------- more than a forward
    /*! \a maxloops -1 keeps the model's current presolve loop count. */
    void SetPresolve(int presolveFlags, int maxloops);
    std::string GetColName(int column);
    std::string GetOrigColName(int column);
    std::string GetRowName(int row);
    std::string GetOrigRowName(int row);
    std::string GetStatusText();

    // Solver control; without a model they do nothing (IsBreakAtFirst answers false).
    /*! A negative \a secs leaves the timeout as it is; 0 means no limit. */
    void SetTimeout(int secs);
    void SetBreakAtFirst(bool breakAtFirst);
    bool IsBreakAtFirst();
    void SetAbortFunc(void* owningObject, int (*abortfunc)(lprec*, void*));
    void SetLogFunc(void* owningObject, void (*logfunc)(lprec*, void*, char*));

    std::string GetReport();

private:
    friend class HLpHelperTestAccess;

    lprec* m_pLp;
    int m_iLastReturnFromSolve;
};

#endif
