#include "DUDIRunnable.h"

#include <iostream>
#include <random>
#include <string>
#include <vector>

#include <QDir>
#include <QFileInfo>

#include <vtkDataArray.h>
#include <vtkDataSetAttributes.h>
#include <vtkIdList.h>
#include <vtkNew.h>
#include <vtkPolyData.h>
#include <vtkPolyDataReader.h>
#include <vtkTable.h>

#include "DUZiziz.h"
#include "HLpHelper.h"
#include "NMLogger.h"
#include "NMOptimisationLog.h"
#include "NMvtkDelimitedTextWriter.h"
#include "nmFileSystemName.h"
#include "otbSQLiteTable.h"

namespace
{
/*! Per output: the name's prefix, its extension and the single run's results folder. */
struct OutputKind
{
    const char* prefix;
    const char* extension;
    const char* folder;
};

const OutputKind kOutputs[] = {
    {"report", "txt", "opt_report"}, {"lp", "lp", "opt_lp"},          {"tab", "csv", "opt_tab"},
    {"res", "csv", "opt_result"},    {"chg", "csv", "opt_lucmatrix"}, {"rel", "csv", "opt_relative"},
    {"tot", "csv", "opt_total"},
};

// the order in which a single run makes its results folders
const DUDIRunnable::Output kFolderOrder[] = {DUDIRunnable::NM_DUDI_REPORT,   DUDIRunnable::NM_DUDI_CHANGE,
                                             DUDIRunnable::NM_DUDI_RESULT,   DUDIRunnable::NM_DUDI_RELATIVE,
                                             DUDIRunnable::NM_DUDI_TOTAL,    DUDIRunnable::NM_DUDI_LP,
                                             DUDIRunnable::NM_DUDI_TABLE};

/*! The engine's columns of a feature table, which its result table leaves out. */
bool isEngineColumn(const char* name)
{
    const std::string n = name != nullptr ? name : "";
    return n == "nm_id" || n == "nm_hole" || n == "nm_sel";
}

/*! The feature table as written: the rows of features that take part (no "nm_hole" mark),
 *  without the engine's columns. Without hole rows the columns are shared, not copied. */
vtkSmartPointer<vtkTable> featureTable(vtkTable* table)
{
    vtkDataSetAttributes* rows = table->GetRowData();
    vtkSmartPointer<vtkIdList> kept;
    vtkDataArray* hole = vtkDataArray::SafeDownCast(rows->GetAbstractArray("nm_hole"));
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
            kept = nullptr;
        }
    }

    vtkSmartPointer<vtkTable> out = vtkSmartPointer<vtkTable>::New();
    for (int a = 0; a < rows->GetNumberOfArrays(); ++a)
    {
        vtkAbstractArray* column = rows->GetAbstractArray(a);
        if (isEngineColumn(column->GetName()))
        {
            continue;
        }
        if (kept == nullptr)
        {
            out->GetRowData()->AddArray(column);
            continue;
        }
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

/*! A table of \a source's columns at \a indices, shared. */
vtkSmartPointer<vtkTable> columnsOf(vtkTable* source, const std::vector<vtkIdType>& indices)
{
    vtkSmartPointer<vtkTable> out = vtkSmartPointer<vtkTable>::New();
    for (const vtkIdType c : indices)
    {
        out->GetRowData()->AddArray(source->GetColumn(c));
    }
    return out;
}
} // namespace

DUDIRunnable::DUDIRunnable()
    : mLogger(nullptr), mStartIdx(0), mNumRuns(0), mItemNumber(0), mSeed(0), mPass(0), mTally(nullptr)
{
}

DUDIRunnable::~DUDIRunnable() = default;

void DUDIRunnable::setData(const QString& dsfileName, const QString& ovsSettingsFileName, const QString& perturbItem,
                           const QList<float>& levels, int startIdx, int numruns, const QString& ovsSettings)
{
    mDsFileName = dsfileName;
    mOvsFileName = ovsSettingsFileName;
    mPerturbItem = perturbItem;
    mflLevels = levels;
    mStartIdx = startIdx;
    mNumRuns = numruns;
    mOvsSettings = ovsSettings;
}

void DUDIRunnable::setRandomSeed(quint64 seed, int pass)
{
    mSeed = seed;
    mPass = pass;
}

QString DUDIRunnable::levelsText(const QList<float>& levels)
{
    QStringList parts;
    for (const float level : levels)
    {
        parts << QString::number(static_cast<double>(level), 'g', 6);
    }
    return parts.join(QLatin1Char('+'));
}

quint64 DUDIRunnable::runSeed(quint64 seed, int pass, int run)
{
    // seed_seq spreads the four words over the whole seed, the same on every platform
    std::seed_seq words{static_cast<quint32>(seed), static_cast<quint32>(seed >> 32), static_cast<quint32>(pass),
                        static_cast<quint32>(run)};
    std::array<quint32, 2> out;
    words.generate(out.begin(), out.end());
    return (static_cast<quint64>(out[0]) << 32) | out[1];
}

DUDIOutputNames DUDIRunnable::batchNames(const QString& dsFileName, const QString& levels, int run, int item)
{
    const QFileInfo ds(dsFileName);
    const QString itemTag = item > 0 ? QStringLiteral("_i%1").arg(item) : QString();
    DUDIOutputNames names;
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        names[k] = QStringLiteral("%1/%2_%3_p%4-%5%6.%7")
                       .arg(ds.absolutePath(), QLatin1String(kOutputs[k].prefix), ds.baseName(), levels)
                       .arg(run)
                       .arg(itemTag, QLatin1String(kOutputs[k].extension));
    }
    return names;
}

DUDIOutputNames DUDIRunnable::singleNames(const QString& dsFileName, const QString& ovsFileName)
{
    const QString folder = QFileInfo(dsFileName).absolutePath();
    const QString base = QFileInfo(ovsFileName).baseName();
    DUDIOutputNames names;
    for (std::size_t k = 0; k < names.size(); ++k)
    {
        names[k] = QStringLiteral("%1/%2/%3_%4.%5")
                       .arg(folder, QLatin1String(kOutputs[k].folder), QLatin1String(kOutputs[k].prefix), base,
                            QLatin1String(kOutputs[k].extension));
    }
    return names;
}

void DUDIRunnable::summaryColumns(vtkIdType columns, std::vector<vtkIdType>& total,
                                  std::vector<vtkIdType>& relative)
{
    // the summary: "Resource", then per area field and criterion its CUR, OPT, DIFF and REL
    const vtkIdType groups = (columns - 1) / 4;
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
        total.push_back(4 * k + 2);
    }
    // what stays when each group's first three columns go
    for (vtkIdType k = 1; k <= groups; ++k)
    {
        relative.erase(relative.begin() + k, relative.begin() + k + 3);
    }
}

void DUDIRunnable::logError(const QString& msg) const
{
    nmOptimisationLog(nullptr, mLogger, NMLogger::NM_LOG_ERROR, msg);
}

bool DUDIRunnable::loadDataSet(DUZiziz* engine)
{
    mVtkDataSet = nullptr;
    const QFileInfo info(mDsFileName);
    if (mDsFileName.isEmpty() || !info.isReadable())
    {
        logError(QStringLiteral("Could not read file '%1'!").arg(mDsFileName));
        return false;
    }

    const QString suffix = info.suffix();
    const QByteArray fileName = mDsFileName.toUtf8();
    if (suffix == QLatin1String("vtk"))
    {
        vtkNew<vtkPolyDataReader> reader;
        reader->SetFileName(fileName.constData());
        if (reader->IsFilePolyData() == 0)
        {
            logError(QStringLiteral("'%1' is not a VTK poly data file!").arg(mDsFileName));
            return false;
        }
        reader->Update();
        if (reader->GetOutput() == nullptr)
        {
            logError(QStringLiteral("Could not read file '%1'!").arg(mDsFileName));
            return false;
        }
        mVtkDataSet = reader->GetOutput();
        engine->setDataSet(mVtkDataSet.GetPointer());
        return true;
    }

    static const QStringList tables = {QStringLiteral("ovd"), QStringLiteral("db"), QStringLiteral("sqlite"),
                                       QStringLiteral("gpkg")};
    if (tables.contains(suffix, Qt::CaseInsensitive))
    {
        // runs change their copy, never the file
        otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
        if (!table->openAsInMemDb(nmFileSystemName(fileName), ""))
        {
            logError(QStringLiteral("Could not read file '%1': %2")
                         .arg(mDsFileName, QString::fromStdString(table->getLastLogMsg())));
            return false;
        }
        engine->setDataSet(otb::AttributeTable::Pointer(table.GetPointer()));
    }
    return true;
}

void DUDIRunnable::run()
{
    DUZiziz engine;
    if (mLogger != nullptr)
    {
        engine.setLogger(mLogger);
    }
    const QString levels = levelsText(mflLevels);
    // one write per line: the lines of tasks running at the same time do not mix
    std::cout << ("Starting run=" + std::to_string(mStartIdx) + "\n") << std::flush;

    if (mTally != nullptr)
    {
        mTally->runs += mNumRuns;
    }
    const int end = mStartIdx + mNumRuns;
    for (int run = mStartIdx; run < end; ++run)
    {
        if (!mOvsSettings.isEmpty())
        {
            engine.setOvsSettings(mOvsSettings);
            engine.parseStringSettings(mOvsSettings);
        }
        else if (engine.loadSettings(mOvsFileName) == 0)
        {
            if (mTally != nullptr)
            {
                mTally->failed += end - run;
            }
            return;
        }
        engine.setRandomSeed(runSeed(mSeed, mPass, run));

        if (!loadDataSet(&engine) || (!mPerturbItem.isEmpty() && !engine.perturbCriterion(mPerturbItem, mflLevels)))
        {
            // every run of the task would fail the same way
            if (end - run > 1)
            {
                logError(QStringLiteral("Runs %1 to %2 at levels %3 are skipped!").arg(run).arg(end - 1).arg(levels));
            }
            if (mTally != nullptr)
            {
                mTally->failed += end - run;
            }
            return;
        }
        if (!runOnce(engine, run, levels) && mTally != nullptr)
        {
            ++mTally->failed;
        }
    }
}

bool DUDIRunnable::makeResultFolders() const
{
    QDir folder(QFileInfo(mDsFileName).absolutePath());
    for (const Output kind : kFolderOrder)
    {
        const QString name = QLatin1String(kOutputs[kind].folder);
        if (!QFileInfo(folder.filePath(name)).isDir() && !folder.mkdir(name))
        {
            logError(QStringLiteral("Could not create the results folder '%1'!").arg(folder.filePath(name)));
            return false;
        }
    }
    return true;
}

bool DUDIRunnable::runOnce(DUZiziz& engine, int run, const QString& levels)
{
    const bool batch = engine.doBatch();
    if (!batch && !makeResultFolders())
    {
        return false;
    }
    const DUDIOutputNames names =
        batch ? batchNames(mDsFileName, levels, run, mItemNumber) : singleNames(mDsFileName, mOvsFileName);

    if (engine.solveLp() == 0)
    {
        engine.writeReport(names[NM_DUDI_REPORT]);
        return false;
    }

    bool ok = true;
    if (!engine.getLp()->WriteLp(names[NM_DUDI_LP].toUtf8().toStdString()))
    {
        logError(QStringLiteral("failed writing file '%1'!").arg(names[NM_DUDI_LP]));
        ok = false;
    }
    ok = engine.writeReport(names[NM_DUDI_REPORT]) && ok;

    if (engine.mapLp() == 0)
    {
        logError(QStringLiteral("No solution to map back: no result tables for '%1'!").arg(names[NM_DUDI_REPORT]));
        return false;
    }
    // an error on the way (a summary that could not be made) fails the run, too
    return writeTables(engine, names) && ok && engine.errorCount() == 0;
}

bool DUDIRunnable::writeTables(DUZiziz& engine, const DUDIOutputNames& names)
{
    vtkSmartPointer<vtkTable> table = engine.getDataSetAsTable();
    vtkSmartPointer<vtkTable> change;
    vtkSmartPointer<vtkTable> summary = engine.sumResults(change);
    if (table == nullptr || summary == nullptr || change == nullptr)
    {
        logError(QStringLiteral("No result tables for '%1'!").arg(names[NM_DUDI_REPORT]));
        return false;
    }

    std::vector<vtkIdType> total;
    std::vector<vtkIdType> relative;
    summaryColumns(summary->GetNumberOfColumns(), total, relative);

    vtkNew<NMvtkDelimitedTextWriter> writer;
    writer->SetFieldDelimiter(",");
    const auto write = [&](vtkTable* t, Output kind) {
        const QByteArray name = names[kind].toUtf8();
        writer->SetInputData(t);
        writer->SetFileName(name.constData());
        writer->Update();
        if (writer->GetErrorCode() != 0)
        {
            logError(QStringLiteral("failed writing file '%1'!").arg(names[kind]));
            return false;
        }
        return true;
    };
    bool ok = write(featureTable(table), NM_DUDI_TABLE);
    ok = write(summary, NM_DUDI_RESULT) && ok;
    ok = write(change, NM_DUDI_CHANGE) && ok;
    ok = write(columnsOf(summary, total), NM_DUDI_TOTAL) && ok;
    ok = write(columnsOf(summary, relative), NM_DUDI_RELATIVE) && ok;
    return ok;
}
