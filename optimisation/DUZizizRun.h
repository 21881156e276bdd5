#ifndef DUZIZIZRUN_H
#define DUZIZIZRUN_H

#include <array>
#include <vector>

#include <QString>

#include <vtkSmartPointer.h>
#include <vtkTable.h>
#include <vtkType.h>

#include "NMLogger.h"

namespace itk
{
class ProcessObject;
}
class DUZiziz;

/*! \brief One optimisation run of an engine whose settings are read and whose table is bound,
 *  with the files it writes: the programme, the report and the result tables.
 *
 *  The desktop, the command-line engine and the optimisation process component each drive
 *  their run through these steps, in their own order and with their own file names: configure,
 *  solve (writing the programme first when it has a name), write the report, map the solution
 *  back and write the result tables. An empty file name writes nothing. Messages go to the
 *  process object as log events when one is given, else to the logger.
 */
class DUZizizRun
{
public:
    /*! The files of a run. */
    enum Output
    {
        NM_DUDI_REPORT = 0,
        NM_DUDI_LP,
        NM_DUDI_TABLE,
        NM_DUDI_RESULT,
        NM_DUDI_CHANGE,
        NM_DUDI_RELATIVE,
        NM_DUDI_TOTAL,
        NM_DUDI_OUTPUT_COUNT
    };
    using OutputNames = std::array<QString, NM_DUDI_OUTPUT_COUNT>;
    /*! Per output the name of its results folder ("opt_report", ...). */
    using ResultFolders = std::array<QString, NM_DUDI_OUTPUT_COUNT>;

    DUZizizRun(DUZiziz& engine, const OutputNames& names, itk::ProcessObject* procObj, NMLogger* logger);
    /*! Names the file of \a kind, for names known only once the run is under way. */
    void setOutputFile(Output kind, const QString& name) { mNames[kind] = name; }

    /*! Builds the programme (DUZiziz::configureProblem); false when it cannot. */
    bool configure();
    /*! Writes the programme to its file, then solves it; false when the file could not be
     *  written (the problem is solved all the same). */
    bool solve();
    bool writeReport();
    /*! Maps the solution into the bound table (DUZiziz::mapLp); false when there was none. */
    bool map();
    /*! "No solution to map back: lp_solve returned <outcome>!", with the solver's outcome
     *  (INFEASIBLE, ...) of the last solve. */
    QString noSolutionMessage() const;
    /*! What the file of the feature table holds. */
    enum FeatureRows
    {
        /*! the features as users get them (featureTable) */
        NM_DUDI_FEATURES = 0,
        /*! every column and row of the bound table */
        NM_DUDI_WHOLE_TABLE
    };

    /*! The feature table (\a rows), the summary with its change matrix, its total and
     *  relative columns, each to its file; false when one of them could not be made or written.
     *  The summary's relative columns and the change matrix stay for relativeTable() and
     *  changeMatrix(). */
    bool writeResultTables(FeatureRows rows);
    /*! configure, solve, write the report, map and write the result tables, stopping after the
     *  report when nothing can be solved or mapped; false when any step failed. */
    bool run();

    vtkTable* relativeTable() const { return mRelative; }
    vtkTable* changeMatrix() const { return mChange; }

    /*! The results folders of the outputs, in the order a run makes them: "opt_report",
     *  "opt_lucmatrix", "opt_result", "opt_relative", "opt_total", "opt_lp", "opt_tab". */
    static ResultFolders resultFolders();
    /*! Makes \a folders in \a parent in the order of resultFolders(). A folder that cannot be
     *  made is replaced by \a fallback (made in turn) when that is given; else the path of the
     *  first folder that could not be made is returned. Empty when all are there. */
    static QString makeResultFolders(const QString& parent, ResultFolders& folders, const QString& fallback);
    /*! The file "<folder>/<kind>_<stem>.<ext>" of one output: "report_a.txt", "lp_a.lp",
     *  "tab_a.csv", "res_a.csv", "chg_a.csv", "rel_a.csv", "tot_a.csv" for the stem "a". */
    static QString outputFile(Output kind, const QString& folder, const QString& stem);
    /*! Each output's file in its results folder under  parent, named after  stem. */
    static OutputNames folderNames(const QString& parent, const ResultFolders& folders, const QString& stem);
    /*! The columns of a summary of \a columns columns that the total file (\a total: the first
     *  and each group's "OPT") and the relative file (\a relative: the first and each group's
     *  "REL", and any columns after the last whole group) take; with four columns or fewer, the
     *  first column and all of them. */
    static void summaryColumns(vtkIdType columns, std::vector<vtkIdType>& total, std::vector<vtkIdType>& relative);
    /*! \a table as users get it: without the rows of hole rings and without the feature
     *  columns "nm_id", "nm_hole" and "nm_sel". Without hole rows the columns are shared. */
    static vtkSmartPointer<vtkTable> featureTable(vtkTable* table);

private:
    bool write(vtkTable* table, Output kind);
    void log(NMLogger::LogEventType type, const QString& msg) const;

    DUZiziz& mEngine;
    OutputNames mNames;
    itk::ProcessObject* mProcObj;
    NMLogger* mLogger;
    vtkSmartPointer<vtkTable> mRelative;
    vtkSmartPointer<vtkTable> mChange;
};

#endif
