// One optimisation run with the files it writes, shared by the desktop, the command-line engine
// and the optimisation process component.
#include "DUZizizRun.h"

#include <QDir>

#include <vtkDataArray.h>
#include <vtkDataSetAttributes.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkTable.h>

#include "DUZiziz.h"
#include "HLpHelper.h"
#include "NMOptimisationLog.h"
#include "NMvtkDelimitedTextWriter.h"
#include "nmFeatureColumns.h"
#include "nmFileSystemName.h"

namespace
{
/*! Per output: the name's prefix, its extension and its results folder. */
struct OutputKind
{
    // Stands before the stem in a file name. outputFile() adds the "_" after it and the "." before
    // the extension, so neither belongs in the table.
    const char* prefix;
    const char* extension;
    const char* folder;
};

// Indexed by Output, so the rows must keep the order of that enum; a row out of place would give
// one output the name and folder of another.
const OutputKind kOutputs[DUZizizRun::NM_DUDI_OUTPUT_COUNT] = {
    {"report", "txt", "opt_report"}, {"lp", "lp", "opt_lp"},          {"tab", "csv", "opt_tab"},
    {"res", "csv", "opt_result"},    {"chg", "csv", "opt_lucmatrix"}, {"rel", "csv", "opt_relative"},
    {"tot", "csv", "opt_total"},
};

// the order in which a run makes its results folders
const DUZizizRun::Output kFolderOrder[] = {DUZizizRun::NM_DUDI_REPORT,   DUZizizRun::NM_DUDI_CHANGE,
                                           DUZizizRun::NM_DUDI_RESULT,   DUZizizRun::NM_DUDI_RELATIVE,
                                           DUZizizRun::NM_DUDI_TOTAL,    DUZizizRun::NM_DUDI_LP,
                                           DUZizizRun::NM_DUDI_TABLE};

/*! A table of \a source's columns at \a indices, shared. */
vtkSmartPointer<vtkTable> columnsOf(vtkTable* source, const std::vector<vtkIdType>& indices)
{
    // The arrays are added by pointer, not copied: values changed through the new table change in
    // \a source as well. The columns stand in the order of \a indices.
    vtkSmartPointer<vtkTable> out = vtkSmartPointer<vtkTable>::New();
    for (const vtkIdType c : indices)
    {
        out->GetRowData()->AddArray(source->GetColumn(c));
    }
    return out;
}
} // namespace

// The engine, the process object and the logger are referred to, not owned, so they must outlive
// the run. The names are copied.
DUZizizRun::DUZizizRun(DUZiziz& engine, const OutputNames& names, itk::ProcessObject* procObj, NMLogger* logger)
    : mEngine(engine), mNames(names), mProcObj(procObj), mLogger(logger)
{
}

bool DUZizizRun::configure()
{
    return mEngine.configureProblem() != 0;
}

bool DUZizizRun::solve()
{
    // Tells only of the programme's file. Whether the solver found a solution shows later, when
    // map() is called.
    bool ok = true;
    const QString& lp = mNames[NM_DUDI_LP];
    if (!lp.isEmpty() && !mEngine.getLp()->WriteLp(nmFileSystemName(lp)))
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("failed writing file '%1'!").arg(lp));
        ok = false;
    }
    mEngine.solveProblem();
    return ok;
}

bool DUZizizRun::writeReport()
{
    // A report without a name counts as written, and the engine is not called.
    return mNames[NM_DUDI_REPORT].isEmpty() || mEngine.writeReport(mNames[NM_DUDI_REPORT]);
}

bool DUZizizRun::map()
{
    return mEngine.mapLp() != 0;
}

bool DUZizizRun::writeResultTables(FeatureRows rows)
{
    vtkSmartPointer<vtkTable> table = mEngine.getDataSetAsTable();
    mChange = nullptr;
    vtkSmartPointer<vtkTable> summary = mEngine.sumResults(mChange);
    // Cleared before the summary is looked at, so that relativeTable() gives null, not the table
    // of an earlier call, when there is no summary.
    mRelative = nullptr;

    if (table != nullptr && rows == NM_DUDI_FEATURES)
    {
        // A null table skips this step and goes on to write(), which reports it if the file has a
        // name.
        table = featureTable(table);
    }
    bool ok = write(table, NM_DUDI_TABLE);
    // write() stands before "&& ok" so that it is called even after a failure: one bad file does
    // not keep the others from being written.
    ok = write(summary, NM_DUDI_RESULT) && ok;
    ok = write(mChange, NM_DUDI_CHANGE) && ok;
    vtkSmartPointer<vtkTable> total;
    // Without a summary both derived tables stay null, and write() then fails for those of them
    // that have a file name.
    if (summary != nullptr)
    {
        std::vector<vtkIdType> totalColumns;
        std::vector<vtkIdType> relativeColumns;
        summaryColumns(summary->GetNumberOfColumns(), totalColumns, relativeColumns);
        total = columnsOf(summary, totalColumns);
        mRelative = columnsOf(summary, relativeColumns);
    }
    ok = write(total, NM_DUDI_TOTAL) && ok;
    ok = write(mRelative, NM_DUDI_RELATIVE) && ok;
    return ok;
}

bool DUZizizRun::run()
{
    if (!configure())
    {
        // The report is written even though nothing was solved; its own outcome does not matter
        // here, as the run has failed already.
        writeReport();
        return false;
    }
    bool ok = solve();
    ok = writeReport() && ok;
    if (!map())
    {
        // the solver's outcome says why there is nothing to map, or the mapping said so
        const QString reason = mEngine.hasSolution() ? QString() : noSolutionMessage() + QLatin1Char(' ');
        log(NMLogger::NM_LOG_ERROR,
            reason + QStringLiteral("No result tables for '%1'!").arg(mNames[NM_DUDI_REPORT]));
        return false;
    }
    // The tables are written first and "ok" joined after, so a failed programme file or report
    // makes the run false without costing the tables.
    return writeResultTables(NM_DUDI_FEATURES) && ok;
}

QString DUZizizRun::noSolutionMessage() const
{
    return QStringLiteral("No solution to map back: lp_solve returned %1!").arg(mEngine.solverOutcome());
}

bool DUZizizRun::write(vtkTable* table, Output kind)
{
    const QString& name = mNames[kind];
    // Tested before the table, so a missing table is an error only when its file was asked for.
    if (name.isEmpty())
    {
        return true;
    }
    if (table == nullptr)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("no table for '%1'!").arg(name));
        return false;
    }
    vtkNew<NMvtkDelimitedTextWriter> writer;
    writer->SetFieldDelimiter(",");
    // Held in a variable because constData() points into it: the bytes have to live until Update()
    // is done.
    const QByteArray file = name.toUtf8();
    writer->SetInputData(table);
    writer->SetFileName(file.constData());
    writer->Update();
    // Update() returns nothing, so a failed write can only be seen in the error code.
    if (writer->GetErrorCode() != 0)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("failed writing file '%1'!").arg(name));
        return false;
    }
    return true;
}

void DUZizizRun::log(NMLogger::LogEventType type, const QString& msg) const
{
    nmOptimisationLog(mProcObj, mLogger, type, msg);
}

DUZizizRun::ResultFolders DUZizizRun::resultFolders()
{
    ResultFolders folders;
    for (std::size_t k = 0; k < folders.size(); ++k)
    {
        folders[k] = QLatin1String(kOutputs[k].folder);
    }
    return folders;
}

QString DUZizizRun::makeResultFolders(const QString& parent, ResultFolders& folders, const QString& fallback)
{
    const QDir dir(parent);
    for (const Output kind : kFolderOrder)
    {
        // A reference into the caller's array: a replaced folder is seen by the caller, who can
        // hand the array on to folderNames().
        QString& folder = folders[kind];
        if (dir.mkpath(folder))
        {
            continue;
        }
        if (fallback.isEmpty())
        {
            // Ends at the first failure; the folders after it in kFolderOrder are not tried.
            return dir.filePath(folder);
        }
        // the fallback folder is made as well, or its files could not be written either
        folder = fallback;
        dir.mkpath(folder);
    }
    return QString();
}

QString DUZizizRun::outputFile(Output kind, const QString& folder, const QString& stem)
{
    // One arg() call with all four texts fills the markers in a single pass, so a "%1" inside a
    // folder or stem stays as it is.
    return QStringLiteral("%1/%2_%3.%4")
        .arg(folder, QLatin1String(kOutputs[kind].prefix), stem, QLatin1String(kOutputs[kind].extension));
}

DUZizizRun::OutputNames DUZizizRun::folderNames(const QString& parent, const ResultFolders& folders,
                                                const QString& stem)
{
    OutputNames names;
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        // For the parent "/data", the folder "opt_lp" and the stem "a" this gives
        // "/data/opt_lp/lp_a.lp".
        names[k] = outputFile(static_cast<Output>(k), QStringLiteral("%1/%2").arg(parent, folders[k]), stem);
    }
    return names;
}

void DUZizizRun::summaryColumns(vtkIdType columns, std::vector<vtkIdType>& total, std::vector<vtkIdType>& relative)
{
    // the summary: "Resource", then per area field and criterion its CUR, OPT, DIFF and REL
    const vtkIdType groups = (columns - 1) / 4;
    // Both lists are overwritten, not added to. With 9 columns there are (9 - 1) / 4 = 2 groups:
    // total becomes 0, 2, 6 and relative 0, 4, 8.
    total.assign(1, 0);
    relative.clear();
    for (vtkIdType k = 0; k < columns; ++k)
    {
        relative.push_back(k);
    }
    if (columns <= 4)
    {
        return;
    }
    for (vtkIdType k = 0; k < groups; ++k)
    {
        // Group k starts at column 4 * k + 1 with its CUR, so its OPT is one further.
        total.push_back(4 * k + 2);
    }
    // what stays when each group's first three columns go
    for (vtkIdType k = 1; k <= groups; ++k)
    {
        // The groups before have already shrunk to one column each, so group k now starts at index
        // k. From 0 to 8, k = 1 leaves 0, 4, 5, 6, 7, 8 and k = 2 leaves 0, 4, 8.
        relative.erase(relative.begin() + k, relative.begin() + k + 3);
    }
}

vtkSmartPointer<vtkTable> DUZizizRun::featureTable(vtkTable* table)
{
    vtkDataSetAttributes* rows = table->GetRowData();
    vtkSmartPointer<vtkIdList> kept;
    // Null when the column is missing or not numeric; then no row is dropped.
    vtkDataArray* hole = vtkDataArray::SafeDownCast(rows->GetAbstractArray(nmHoleColumn));
    // VTK data sets mark holes in unsigned chars, tables from databases in integers
    if (hole != nullptr && hole->GetNumberOfComponents() == 1 && hole->GetDataType() != VTK_FLOAT &&
        hole->GetDataType() != VTK_DOUBLE)
    {
        kept = vtkSmartPointer<vtkIdList>::New();
        for (vtkIdType r = 0; r < hole->GetNumberOfTuples(); ++r)
        {
            if (hole->GetComponent(r, 0) == 0)
            {
                kept->InsertNextId(r);
            }
        }
        if (kept->GetNumberOfIds() == hole->GetNumberOfTuples())
        {
            // From here on null means "every row", which lets the columns be shared instead of
            // copied. Hole values 0, 1, 0 keep the rows 0 and 2, so there the columns are copied.
            kept = nullptr;
        }
    }

    vtkSmartPointer<vtkTable> out = vtkSmartPointer<vtkTable>::New();
    for (int a = 0; a < rows->GetNumberOfArrays(); ++a)
    {
        vtkAbstractArray* column = rows->GetAbstractArray(a);
        if (nmIsFeatureColumn(QString::fromUtf8(column->GetName() != nullptr ? column->GetName() : "")))
        {
            continue;
        }
        if (kept == nullptr)
        {
            out->GetRowData()->AddArray(column);
            continue;
        }
        // NewInstance() gives an empty array of the column's own type and a reference the caller
        // must release; Take() adopts it without adding another.
        vtkSmartPointer<vtkAbstractArray> copy = vtkSmartPointer<vtkAbstractArray>::Take(column->NewInstance());
        copy->SetName(column->GetName());
        copy->SetNumberOfComponents(column->GetNumberOfComponents());
        // GetTuples fills, it does not allocate
        copy->SetNumberOfTuples(kept->GetNumberOfIds());
        column->GetTuples(kept, copy);
        out->GetRowData()->AddArray(copy);
    }
    return out;
}
