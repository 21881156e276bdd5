/*
 * Carries the engine's life cycle and plumbing: construction and clearing, binding a feature
 * table, routing messages, starting a solve, and small helpers for operators, options and column
 * counts. Control runs from parsed settings through solveLp, which builds the programme and goes
 * on to solve and report it only when the build succeeded. A table has to be bound before that,
 * because the programme is configured against it. Writing the solution back into the table is a
 * separate step, done by mapLp. Errors of the engine and of its table facade are counted apart and
 * added on request.
 */
#include "DUZiziz.h"

#include <QFile>
#include <QTextStream>

#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "NMOptimisationLog.h"
#include "otbAttributeTable.h"

// The facade and the programme wrapper must both exist before reset(), which calls into them
// without a null check.
DUZiziz::DUZiziz(QObject* parent)
    : QObject(nullptr), mbCanceled(false), mErrorCount(0), mLp(nullptr), mDataSet(nullptr), mLogger(nullptr),
      mProcObj(nullptr), mProblemType(NM_DUDI_LP), mlReps(1), meDVType(NM_DUDI_REAL), meScalMeth(NM_DUDI_WSUM),
      mbBreakAtFirst(false), muiTimeOut(60), miNumOptions(0), mlNumDVar(0), mlNumArealDVar(0), mlNumOptFeat(0),
      mlCriCons(0), mlLpCols(0), mdAreaTotal(0), mdAreaSelected(0), mRandomSeed(0)
{
    mDataSet = new DUZizizDataSet(this);
    setParent(parent);
    mLp = new HLpHelper();
    reset();
    mScenarioName = QStringLiteral("My Optimisation Scenario");

    // batch tasks start engines within the same second: the seed comes from the system's
    // entropy, not from the clock
    std::random_device entropy;
    // Each draw gives 32 bits, so two draws fill the upper and lower half of the 64-bit seed.
    setRandomSeed((static_cast<quint64>(entropy()) << 32) | entropy());
}

// The engine owns the wrapper; a pointer obtained from getLp() dangles once the engine is gone.
DUZiziz::~DUZiziz()
{
    if (mLp != nullptr)
    {
        mLp->DeleteLp();
        delete mLp;
    }
}

// The scenario name, random seed, logger and process object survive a reset. The time-out and the
// break-at-first flag do not, so callers set these limits after parsing the settings.
void DUZiziz::reset()
{
    mLp->DeleteLp();
    mDataSet->reset();
    // the facade's messages keep reaching the engine's logger after a new parse
    mDataSet->setLogger(mLogger);

    mbCanceled = false;
    mErrorCount = 0;
    mbBreakAtFirst = false;
    muiTimeOut = 60;
    miNumOptions = 0;
    meDVType = NM_DUDI_REAL;
    meScalMeth = NM_DUDI_WSUM;
    mlReps = 1;
    // An unset HOME gives an empty path here.
    msDataPath = qEnvironmentVariable("HOME");
    mlNumDVar = 0;
    mlNumArealDVar = 0;
    mlNumOptFeat = 0;
    mlCriCons = 0;
    mlLpCols = 0;
    mdAreaTotal = 0;
    mdAreaSelected = 0;
    mvOptFeatures.clear();

    // every value a settings text gives is cleared, so that a second scenario on this engine
    // inherits nothing of the first
    msOvsFileName.clear();
    // a run whose programme cannot be built must not report the solution of an earlier one
    msReport.clear();
    msOptFeatures.clear();
    msLandUseField.clear();
    msAreaField.clear();
    msLayerName.clear();
    mslOptions.clear();
    mslPerturbItems.clear();
    mlflPerturbUncertainties.clear();
    mslPerfSumZones.clear();
    mmslObjectives.clear();
    mmslCriteria.clear();
    mmslIncentives.clear();
    mIncNamePair.clear();
    mmslEvalFields.clear();
    mmslAreaCons.clear();
    mmslAreaConsLabel.clear();
    mmslFeatCons.clear();
    mmslZoneAreas.clear();
    mmslZoneLength.clear();
    mslZoneConstraints.clear();
    mslFeatSetCons.clear();
    msFeatureSetConsLabel.clear();
    mmslCriCons.clear();
    mmslObjCons.clear();
}

void DUZiziz::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    if (type == NMLogger::NM_LOG_ERROR)
    {
        // Counts the error even when there is no process object or logger to receive it. The
        // counter is mutable because const methods log too.
        ++mErrorCount;
    }
    nmOptimisationLog(mProcObj, mLogger, type, msg);
}

int DUZiziz::errorCount() const
{
    return mErrorCount + mDataSet->errorCount();
}

void DUZiziz::setLogger(NMLogger* logger)
{
    mLogger = logger;
    mDataSet->setLogger(logger);
    mDataSet->setProcObj(nullptr);
}

void DUZiziz::setItkProcessObject(itk::ProcessObject* procObj)
{
    mProcObj = procObj;
    mDataSet->setProcObj(procObj);
    mDataSet->setLogger(nullptr);
    // With the engine's own logger cleared, a later reset() hands the facade a null logger as
    // well, and its messages stay with the process object.
    mLogger = nullptr;
}

void DUZiziz::setDataSet(const vtkDataSet* vtkds)
{
    // A null argument counts as an error and leaves the table bound earlier in place.
    if (vtkds == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("vtkDataSet data set is NULL!"));
        return;
    }
    // the engine writes its result columns into the data set's cell data
    mDataSet->setDataSet(const_cast<vtkDataSet*>(vtkds));
}

void DUZiziz::setDataSet(itk::SmartPointer<otb::AttributeTable> otbtab)
{
    if (otbtab.IsNull())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("otb::AttributeTable is NULL!"));
        return;
    }
    mDataSet->setDataSet(otbtab);
}

void DUZiziz::setDataSet(const QSqlTableModel* sqlmod)
{
    if (sqlmod == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("QSqlTableModel is NULL!"));
        return;
    }
    mDataSet->setDataSet(const_cast<QSqlTableModel*>(sqlmod));
}

vtkSmartPointer<vtkTable> DUZiziz::getDataSetAsTable()
{
    return mDataSet->getDataSetAsVtkTable();
}

// For example, -1 sets the break flag and a limit of 0, while 30 clears the flag and stores 30
// seconds. A non-negative value therefore also undoes an earlier setBreakAtFirst(true).
void DUZiziz::setTimeOut(int secs)
{
    mbBreakAtFirst = secs < 0;
    muiTimeOut = secs < 0 ? 0 : static_cast<unsigned int>(secs);
}

void DUZiziz::setRandomSeed(quint64 seed)
{
    // Kept beside the generator, which cannot be asked for its seed once it has started.
    mRandomSeed = seed;
    mRandom.seed(seed);
}

int DUZiziz::loadSettings(QString fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("failed reading settings file!"));
        return 0;
    }
    QTextStream in(&file);
    const int ret = parseStringSettings(in.readAll());
    file.close();
    // Set after parsing, because the parser resets the engine and would clear the name again.
    msOvsFileName = fileName;
    return ret;
}

int DUZiziz::solveLp()
{
    if (configureProblem() == 0)
    {
        return 0;
    }
    solveProblem();
    return 1;
}

// The result of Solve() is not examined here, so an infeasible programme still gets its report;
// hasSolution() tells the outcomes apart.
void DUZiziz::solveProblem()
{
    mLp->Solve();
    // the performance of the allocation is evaluated when mapLp has written it
    createReport();
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Optimisation Report ... \n") + msReport);
}

// Static, as lp_solve takes a plain function pointer; the handle carries the engine.
int DUZiziz::callbackIsSolveCanceled(lprec*, void* handle)
{
    return handle != nullptr ? static_cast<DUZiziz*>(handle)->isSolveCanceled() : 1;
}

void DUZiziz::lpLogCallback(lprec*, void* handle, char* text)
{
    if (handle != nullptr)
    {
        static_cast<DUZiziz*>(handle)->forwardLpLog(text);
    }
}

void DUZiziz::forwardLpLog(const char* text) const
{
    logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("lp_solve: ") + QString::fromUtf8(text != nullptr ? text : ""));
}

int DUZiziz::rowType(const QString& op)
{
    if (op == QLatin1String("<="))
    {
        return HLpHelper::NM_LP_LE;
    }
    if (op == QLatin1String(">="))
    {
        return HLpHelper::NM_LP_GE;
    }
    return HLpHelper::NM_LP_EQ;
}

// Stricter than rowType(), which turns unknown text into an equality. On false, type and word keep
// the values the caller gave them.
bool DUZiziz::boundType(const QString& op, int& type, QString& word)
{
    if (op == QLatin1String("<="))
    {
        type = HLpHelper::NM_LP_LE;
        word = QStringLiteral("upper");
    }
    else if (op == QLatin1String(">="))
    {
        type = HLpHelper::NM_LP_GE;
        word = QStringLiteral("lower");
    }
    else if (op == QLatin1String("="))
    {
        type = HLpHelper::NM_LP_EQ;
        word = QStringLiteral("equals");
    }
    else
    {
        return false;
    }
    return true;
}

int DUZiziz::optionIndex(const QString& name, Qt::CaseSensitivity cs) const
{
    for (int k = 0; k < mslOptions.size(); ++k)
    {
        if (mslOptions.at(k).compare(name, cs) == 0)
        {
            return k;
        }
    }
    return -1;
}

// For example, 1234567.89 is written as 1.23457e+06 and comes back as 1234570.
double DUZiziz::sixDigits(double value)
{
    return QString::number(value, 'g', 6).toDouble();
}

// With 3 options and 2 incentives a feature takes 3 + 2 * 4 = 11 columns: 0 to 2 for areas, 3 to 6
// for the first incentive and 7 to 10 for the second.
int DUZiziz::blockStride() const
{
    const int q = mmslIncentives.size();
    return miNumOptions + q * (miNumOptions + 1);
}
