// The optimisation report of DUZiziz, the programme file and the reduction values of the
// incentives.
#include "DUZiziz.h"

#include <algorithm>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "NMOptimisationLog.h"
#include "nmFileSystemName.h"

namespace
{

// Turns the solver's state into text: a report kept in memory, a problem file in LP or MPS format,
// and a listing of the incentive reduction variables. createReport() fills msReport after a solve,
// and writeReport() only saves that string, so it has to run second. Rows and columns are found by
// the names given when the programme was built, which ties the naming on both sides together. The
// solver's result arrays start at 0 while its row and column numbers start at 1, hence the
// subtraction of 1 at each access.
const char* solverWord(int code)
{
    switch (code)
    {
    case -2:
        return "NOMEMORY\n";
    case 0:
        return "OPTIMAL\n";
    case 1:
        return "SUBOPTIMAL\n";
    case 2:
        return "INFEASIBLE\n";
    case 3:
        return "UNBOUNDED\n";
    case 4:
        return "DEGENERATE\n";
    case 5:
        return "NUMFAILURE\n";
    case 6:
        return "USERABORT\n";
    case 7:
        return "TIMEOUT\n";
    case 10:
        return "PROCFAIL\n";
    case 11:
        return "PROCBREAK\n";
    case 12:
        return "FEASFOUND\n";
    case 13:
        return "NOFEASFOUND\n";
    default:
        return "";
    }
}

} // namespace

// The words end in a line break for the report, which is trimmed off here. A code without a word,
// such as 9, gives "RETURN CODE = 9".
QString DUZiziz::solverOutcome() const
{
    const int code = mLp->GetLastReturnFromSolve();
    const QString word = QString::fromLatin1(solverWord(code)).trimmed();
    return word.isEmpty() ? QStringLiteral("RETURN CODE = %1").arg(code) : word;
}

void DUZiziz::createReport()
{
    QString text;
    QTextStream out(&text);
    out.setRealNumberNotation(QTextStream::SmartNotation);
    out.setRealNumberPrecision(15);
    const QString rule(52, QLatin1Char('='));

    out << "\n\n" << rule << "\n";
    out << "\t" << mScenarioName << " -- " << QDateTime::currentDateTime().toString(Qt::ISODate) << "\n";
    out << rule << "\n\n\n";
    // specified layout: the seed of a perturbed run is in the log ("random generator seed: ")
    out << "\tProblem setting details\n\t-----------------------\n\n" << msSettingsReport << "\n";
    out << "\n\n\tResults from lp_solve 5.5\n\t-------------------------\n\n"
           "Please read the lp_solve documentation for\nfurther information about optimisation results!\n\n";

    const int code = mLp->GetLastReturnFromSolve();
    out << "Solver returned: " << solverWord(code);
    // Optimal, suboptimal and feasible-found results count as solutions. For other codes the
    // explanation is added, yet the sections below are still written.
    if (code != 0 && code != 1 && code != 12)
    {
        out << "There was neither a sub-optimal\nnor an optimal solution found by\nlp_solve 5.5!\nRETURN CODE = "
            << code << " - see lp_solve doc!\n\n";
    }
    out << "Number of solutions: " << mLp->GetSolutionCount() << "\n\n";
    out << "Objective function result = " << mLp->GetObjective() << "\n\n";

    double* activities = nullptr;
    mLp->GetPtrConstraints(&activities);
    // the activity of a named row; false when the programme has no such row
    const auto rowValue = [&](const QString& name, double& value) {
        // An unknown name gives an index below 1. In that case value keeps its previous content,
        // so callers may read it only after a true result.
        const int row = mLp->GetNameIndex(name.toStdString(), true);
        if (row < 1)
        {
            return false;
        }
        value = activities != nullptr ? activities[row - 1] : 0.0;
        return true;
    };
    double value = 0;

    if (meScalMeth == NM_DUDI_INTERACTIVE && !mmslObjCons.isEmpty())
    {
        out << "OBJECTIVE CONSTRAINTS\n";
        for (auto it = mmslObjCons.cbegin(); it != mmslObjCons.cend(); ++it)
        {
            // The key of the constraint is also its row name; entries 1 and 2 are printed as
            // operator and threshold.
            if (rowValue(it.key(), value))
            {
                out << it.key() << " = " << value << " ( " << it.value().value(1) << " " << it.value().value(2) << " )\n";
            }
        }
        out << "\n";
    }

    if (!mmslAreaCons.isEmpty())
    {
        out << "USER DEFINED AREAL CONSTRAINTS\n";
        int i = 0;
        for (auto it = mmslAreaCons.cbegin(); it != mmslAreaCons.cend(); ++it, ++i)
        {
            // Labels are stored by position in the map, so i has to advance with the iterator even
            // when an entry is skipped. That is why both are incremented in the loop header.
            const QString label = mmslAreaConsLabel.value(i);
            if (label.isEmpty() || !rowValue(label, value))
            {
                continue;
            }
            out << label << " = " << value << " ( " << it.value().value(1) << " " << arealThreshold(it.value()) << " )\n";
        }
        out << "\n";
    }

    if (!mmslCriCons.isEmpty())
    {
        out << "CRITERIA CONSTRAINTS\n";
        for (auto it = mmslCriCons.cbegin(); it != mmslCriCons.cend(); ++it)
        {
            for (auto e = it.value().cbegin(); e != it.value().cend(); ++e)
            {
                // Operator and threshold are the last two entries, whatever comes before them. The
                // operator is needed to rebuild the row name, because boundType() derives the
                // name's last part from it.
                const QString op = e.value().value(e.value().size() - 2);
                int type = 0;
                QString kind;
                boundType(op, type, kind);
                const QString name = it.key() + QLatin1Char('_') + e.key() + QLatin1Char('_') + kind;
                if (rowValue(name, value))
                {
                    out << name << " " << op << " " << value << "\n";
                }
                else
                {
                    // A row that is not found is reported in the text instead of being left out,
                    // unlike in the two sections above.
                    out << "error reading cirterion constraint for '" << it.key() << "_" << e.key() << "'!\n";
                }
            }
        }
        out << "\n";
    }

    out << "\nSENSITIVITY - CONSTRAINTS\n\n";
    out << "ROW\t\t\tDUAL VALUE\t\tDUAL FROM\t\tDUAL TILL\n";
    double* duals = nullptr;
    double* from = nullptr;
    double* till = nullptr;
    // If the solver supplies no sensitivity values, the table keeps its headings and has no lines.
    if (mLp->GetPtrSensitivityRHS(&duals, &from, &till))
    {
        const int rows = mLp->GetNRows();
        for (int r = 1; r <= rows; ++r)
        {
            // the per-feature rows are left out: the table lists the settings' constraints
            const QString name = QString::fromStdString(mLp->GetRowName(r));
            if (name.startsWith(QLatin1String("Feature")) || name.startsWith(QLatin1String("Baseline")) ||
                name.startsWith(QLatin1String("Reduc")))
            {
                continue;
            }
            out << name << "\t\t\t" << duals[r - 1] << "\t\t" << from[r - 1] << "\t\t" << till[r - 1] << "\n";
        }
    }
    out.flush();
    // The member is replaced only once the whole text is there; until then it holds the previous
    // report.
    msReport = text;
}

bool DUZiziz::writeReport(QString fileName)
{
    QFile file(fileName);
    const QByteArray text = msReport.toUtf8();
    // The comparison is in UTF-8 bytes, as write() counts them. flush() belongs to the test
    // because buffered data may fail only when it reaches the disk. An empty report gives an empty
    // file and counts as success.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size() || !file.flush())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("failed writing file '%1'!").arg(fileName));
        return false;
    }
    return true;
}

void DUZiziz::writeProblem(QString filename, NMDudiExportType type)
{
    const QFileInfo info(filename);
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir() || !QFileInfo(folder).isWritable())
    {
        // Clearing the name also keeps configureProblem() from writing a problem file later.
        mProblemFilename.clear();
        return;
    }
    // The given extension is replaced by the one of the format, and only the part after the last
    // dot counts: "run.v2.txt" becomes "run.v2.lp".
    mProblemFilename = QStringLiteral("%1/%2.%3")
                           .arg(folder, info.completeBaseName(), type == NM_DUDI_LP ? QStringLiteral("lp") : QStringLiteral("mps"));
    // A programme that already exists is written at once. Otherwise the stored name and type wait
    // for configureProblem().
    if (mLp->CheckLp())
    {
        const std::string file = nmFileSystemName(mProblemFilename);
        type == NM_DUDI_LP ? mLp->WriteLp(file) : mLp->WriteMps(file);
    }
    mProblemType = type;
}

// Writes one line per selected feature, with the values of its R columns grouped by incentive,
// option 0 first. Without incentives no file is created.
void DUZiziz::writeBaselineReductions(QString filename)
{
    const int Q = mmslIncentives.size();
    if (Q == 0)
    {
        return;
    }
    // these two messages are for the logger alone
    QFile file(filename);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
    {
        nmOptimisationLog(nullptr, mLogger, NMLogger::NM_LOG_ERROR,
                          QStringLiteral("Cannot write baseline reductions values to '%1'!").arg(filename));
        return;
    }
    QTextStream out(&file);
    out << "\n\nLet's get a feeling for those reduction variables (r_i_r_q) ....\n"
        << "     with: i: feature index, r: land use index, q: incentive index\n\n";

    double* vars = nullptr;
    if (!mLp->GetPtrVariables(&vars))
    {
        nmOptimisationLog(nullptr, mLogger, NMLogger::NM_LOG_ERROR,
                          QStringLiteral("DUZiziz::writeBaselineReductions() - failed to fetch the decision variables!"));
        return;
    }
    const int ncols = mLp->GetNColumns();
    const int n = mDataSet->getNumRecs();
    // -1 stands for no selection, in which case all records are listed.
    const int optCol = msOptFeatures.isEmpty() ? -1 : mDataSet->getColumnIndex(msOptFeatures);
    for (int i = 0; i < n; ++i)
    {
        if (optCol >= 0 && mDataSet->getIntValue(optCol, i) == 0)
        {
            continue;
        }
        for (int q = 1; q <= Q; ++q)
        {
            QStringList names{QStringLiteral("R_%1_0_%2").arg(i).arg(q)};
            for (int k = 1; k <= miNumOptions; ++k)
            {
                names << QStringLiteral("R_%1_%2_%3").arg(i).arg(k).arg(q);
            }
            for (const QString& name : names)
            {
                const int c = mLp->GetNameIndex(name.toStdString(), false);
                // Names without a column in the programme are passed over, which also keeps the
                // index into vars within its bounds.
                if (c >= 1 && c <= ncols)
                {
                    out << name << "=" << vars[c - 1] << " ";
                }
            }
        }
        out << "\n";
    }
    out << "\n\n";
    file.close();
}
