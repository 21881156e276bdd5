#ifndef DUZIZIZ_H
#define DUZIZIZ_H

#include <random>
#include <vector>

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vtkSmartPointer.h>

#include "itkSmartPointer.h"

#include "HLpProgramme.h"
#include "NMLogger.h"

class DUZizizDataSet;
class HLpHelper;
class QSqlTableModel;
class vtkDataSet;
class vtkTable;
struct _lprec;
typedef struct _lprec lprec;

namespace itk
{
class ProcessObject;
}
namespace otb
{
class AttributeTable;
}

/*! \brief The spatial optimisation engine: one object holds one land-use allocation scenario
 *  from its settings (an ovs text) to its solution, over one feature table.
 *
 *  It parses and checks the settings, records the baseline performance of the current land
 *  use in the table, builds the linear, integer or binary programme of the allocation with
 *  its constraints in its lp_solve wrapper, solves it, writes the allocation back into the
 *  table, summarises and reports it, and perturbs the settings of batch runs. Every message
 *  goes to the process object as an itk::NMLogEvent when one is set, else to the logger;
 *  operations answer 1 or 0 and throw nothing. One thread at a time uses an engine.
 */
class DUZiziz : public QObject
{
    Q_OBJECT
public:
    enum NMDudiDVType
    {
        NM_DUDI_REAL = 0,
        NM_DUDI_INT = 1,
        NM_DUDI_BINARY = 2
    };
    Q_ENUM(NMDudiDVType)

    enum NMDudiScalMeth
    {
        NM_DUDI_WSUM = 0,
        NM_DUDI_INTERACTIVE = 1
    };

    enum AreaUnitType
    {
        NM_DUDI_MAP_UNITS = 0,
        NM_DUDI_PERCENT_TOTAL = 1,
        NM_DUDI_PERCENT_SELECTED = 2,
        NM_DUDI_PERCENT_ZONE = 3
    };

    enum NMDudiExportType
    {
        NM_DUDI_LP = 0,
        NM_DUDI_MPS = 1
    };

    explicit DUZiziz(QObject* parent = nullptr);
    ~DUZiziz() override;

    // ---------------------------------------------------------------- settings
    /*! 0 when the file cannot be opened; the engine then keeps its configuration. */
    int loadSettings(QString fileName);
    /*! Resets the engine, clearing everything an earlier text gave, and parses \a text;
     *  malformed lines are logged and skipped, so the result is always 1. */
    int parseStringSettings(QString text);
    void setOvsSettings(const QString& settings) { msOvsSettings = settings; }
    QString getOvsFileName() const { return msOvsFileName; }
    QString getLayerName() const { return msLayerName; }
    /*! The names of the criteria the settings define. */
    QStringList getCriteriaNames() const { return mmslCriteria.keys(); }
    QString getDataPath() const { return msDataPath; }
    QStringList getPerturbationItems() const { return mslPerturbItems; }
    const QList<QList<float>>& getAllUncertaintyLevels() const { return mlflPerturbUncertainties; }
    /*! \a index must be a valid index of getAllUncertaintyLevels(). */
    const QList<float>& getUncertaintyLevels(const int& index) const { return mlflPerturbUncertainties.at(index); }
    qint64 getNumberOfPerturbations() const { return mlReps; }
    unsigned int getTimeOut() const { return muiTimeOut; }

    // ---------------------------------------------------------------- logging and table
    /*! Messages of the engine and its facade go to \a logger. */
    void setLogger(NMLogger* logger);
    /*! Messages of the engine and its facade become log events of \a procObj; the engine
     *  drops its logger. */
    void setItkProcessObject(itk::ProcessObject* procObj);
    void setDataSet(const vtkDataSet* vtkds);
    void setDataSet(itk::SmartPointer<otb::AttributeTable> otbtab);
    void setDataSet(const QSqlTableModel* sqlmod);
    /*! The bound table as a VTK table; for a VTK data set it shares the cell arrays. */
    vtkSmartPointer<vtkTable> getDataSetAsTable();
    void setScenarioName(const QString& name) { mScenarioName = name; }

    // ---------------------------------------------------------------- solver limits
    /*! A negative \a secs means: stop at the first feasible solution, without a time-out. */
    void setTimeOut(int secs);
    void setBreakAtFirst(bool breakAtFirst) { mbBreakAtFirst = breakAtFirst; }

    /*! The generator that perturbs the settings of batch runs; seeded once per engine from the
     *  system's entropy, and logged with each programme built, so that a run can be repeated. */
    void setRandomSeed(quint64 seed);
    quint64 getRandomSeed() const { return mRandomSeed; }

    // ---------------------------------------------------------------- the run
    /*! Checks the settings against the bound table, records the baseline and builds the
     *  programme; 0 with the reasons logged when a step fails. */
    int configureProblem();
    void solveProblem();
    /*! configureProblem and, when it succeeded, solveProblem; 1 whatever the solver found. */
    int solveLp();
    HLpHelper* getLp() { return mLp; }
    /*! Whether the last solve found an optimal, sub-optimal or feasible solution. */
    bool hasSolution() const;
    /*! The word of the report for the last solve's result ("INFEASIBLE"), else its code. */
    QString solverOutcome() const;
    /*! The number of errors the engine and its facade logged since the settings were parsed:
     *  a run that logged one has failed. */
    int errorCount() const;

    /*! Writes the allocation of an optimal, sub-optimal or feasible solution into the table
     *  ("OPT_STR" and "OPT<k>_VAL"), and for SQLite tables then the performance of that
     *  allocation ("<criterion>_OPT"); 0 when there is no such solution or a write failed. */
    int mapLp();
    int mapLpTab();
    int mapLpDb();
    /*! Qt SQL table models are mapped by mapLpTab; this answers 0. */
    int mapLpQtSql();
    int calcOptPerformanceDb();

    /*! The results table (area and evaluated performance of the current and the optimal
     *  allocation per option, in total and per performance-sum zone) and, in \a changeMatrix,
     *  the area moving from each current land use to each allocated option. */
    vtkSmartPointer<vtkTable> sumResults(vtkSmartPointer<vtkTable>& changeMatrix);

    // ---------------------------------------------------------------- reports and files
    /*! Records the programme file beside \a filename (".lp" or ".mps" for its last
     *  extension) and writes it when a programme exists; configureProblem writes it later. */
    void writeProblem(QString filename, NMDudiExportType type);
    /*! false, logged, when the file cannot be written. */
    bool writeReport(QString fileName);
    QString getReport() const { return msReport; }
    /*! The solved values of the incentives' reduction variables, per feature. */
    void writeBaselineReductions(QString filename);

    // ---------------------------------------------------------------- batches
    /*! Whether the settings ask for a perturbation batch: a data path, items and levels. */
    bool doBatch() const;
    /*! Perturbs criterion or incentive fields of the table, or constraint thresholds of the
     *  settings, by the levels in percent (item i takes level i, or the last). */
    bool perturbCriterion(const QString& items, const QList<float>& levels);
    bool varyConstraint(const QString& item, float level);

    /*! Adds a double column "<criterion>_CUR" per criterion and fills it with the performance
     *  of the current land use times the feature's area; 0 when the back end has no routine
     *  or the routine failed. */
    int calcBaseline();
    int calcBaselineTab();
    int calcBaselineDb();
    int calcBaselineQtSql();

    // ---------------------------------------------------------------- lp_solve callbacks
    /*! Abort function: non-zero stops the solve; a null handle aborts. */
    static int callbackIsSolveCanceled(lprec* lp, void* handle);
    static void lpLogCallback(lprec* lp, void* handle, char* text);

private:
    friend class DUZizizTestAccess;

    enum Section
    {
        NM_SEC_NONE,
        NM_SEC_PROBLEM,
        NM_SEC_CRITERIA,
        NM_SEC_INCENTIVES,
        NM_SEC_OBJECTIVES,
        NM_SEC_AREAL_CONS,
        NM_SEC_FEATURE_CONS,
        NM_SEC_FEATSET_CONS,
        NM_SEC_ZONE_CONS,
        NM_SEC_CRITERIA_CONS,
        NM_SEC_OBJECTIVE_CONS,
        NM_SEC_BATCH
    };

    void reset();
    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    int isSolveCanceled() const { return mbCanceled ? 1 : 0; }
    void forwardLpLog(const char* text) const;

    // settings parser: one handler per section, each false for a key its section does not know
    bool parseSetting(Section section, const QString& key, const QString& value, int line, QStringList& report);
    bool parseProblem(const QString& key, const QString& value, int line, QStringList& report);
    bool parseCriteria(const QString& key, const QString& value, int line, QStringList& report);
    bool parseIncentive(const QString& key, const QString& value, int line, QStringList& report);
    bool parseObjective(const QString& key, const QString& value, int line, QStringList& report);
    bool parseArealConstraint(const QString& key, const QString& value, int line, QStringList& report);
    bool parseConstraints(Section section, const QString& key, const QString& value, int line,
                          QStringList& report);
    bool parseBatch(const QString& key, const QString& value, int line, QStringList& report);
    void parseTimeout(const QString& key, const QString& value, int line, QStringList& report);
    void rejectLine(int line, const QString& why, QStringList& report);
    /*! Rejects the line giving \a key the value \a value, which is none of \a accepted. */
    void refuseValue(int line, const QString& key, const QString& value, const QString& accepted,
                     QStringList& report);

    bool checkSettings();
    // the sections of checkSettings, in the order it runs them: each logs what it finds and
    // answers (or clears the flag it is given) false when its part of the settings is unusable
    void checkFailed(bool& flag, const QString& msg) const;
    void checkUnknownOption(bool& flag, const QString& key, const QString& option) const;
    /*! The area and OPT_FEATURES fields, without which nothing else is checked. */
    bool checkFeatureFields();
    /*! Options, field lists, objectives, the land-use field and the table's keys. */
    bool checkStructure();
    /*! The optimisation features, the total area and the areas and counts per option and
     *  zone, into \a summary; false when a zone field is missing. */
    bool countFeatures(bool& bStructure, QString& summary);
    void checkArealCons(bool& bAreal);
    bool checkFeatureCons();
    /*! Every field of \a lists is a column, else \a error; \a ok when all are. */
    bool checkFieldsExist(const QMap<QString, QStringList>& lists, const QString& error, const QString& ok) const;
    bool checkCriteriaCons();
    bool checkZoneCons();
    bool checkIncentives();
    bool checkFeatureSetCons();
    /*! No text or NULL in a field the programme reads numbers from. */
    bool checkNumberFields();
    /*! Every areal, feature and objective constraint compares with "<=", ">=" or "=". */
    bool checkOperators() const;
    /*! The decision variables and programme columns, into \a summary. */
    void countVariables(bool bIncentives, QString& summary);
    double convertAreaUnits(double dUserVal, const QString& otype, const QStringList& zoneSpec);
    double convertAreaUnits(double dUserVal, AreaUnitType otype);
    /*! The records that take part, ascending: no "nm_hole" mark of 1 and, where the
     *  OPT_FEATURES column exists, a non-zero value there. */
    QVector<int> findOptFeatures();

    int makeLp();
    int addObjFn();
    int addObjCons();
    /*! The columns of criterion \a cri's performance field per option, logged; false, with
     *  the error (naming the option when \a nameOption), when a field is missing. */
    bool performanceColumns(const QString& cri, bool nameOption, QVector<int>& cols);
    /*! The columns of the incentives' fields, in name order; false, logged, when one is
     *  missing. */
    bool incentiveColumns(QVector<int>& cols);
    /*! Whether an incentive names \a criterion (ignoring case) as its objective. */
    bool hasIncentives(const QString& criterion) const;
    /*! The options of \a names, matched ignoring case, logged. */
    QVector<int> listedOptions(const QStringList& names);
    /*! An areal or feature constraint as its rows take it: the row name, the options as
     *  written and as numbers, the zone field, the value and the row type. */
    struct OptionCons
    {
        QString name;
        QStringList names;
        QVector<int> options;
        QString zone;
        double value;
        int type;
    };
    /*! The right-hand side of an areal constraint: its value in map units, the largest over
     *  its options, never below 0. */
    double arealThreshold(const QStringList& items);
    /*! The entries of an areal (\a zoned) or feature constraint map, logged. */
    QVector<OptionCons> readOptionCons(const QMap<QString, QStringList>& entries, bool zoned);
    int addIncentCons();
    int addFeatureCons();
    int addImplicitAreaCons();
    int addExplicitAreaCons();
    int addCriCons();
    int addZoneCons();
    int addFeatureSetConsDb();
    /*! Appends a row to the programme; false, logged, when it names a column outside it. */
    bool addRow(const std::vector<int>& cols, const std::vector<double>& vals, int type, double rhs,
                const QString& name);

    void createReport();
    /*! The solution value of X_r_k; 0, logged, when the programme has no such column. */
    double solutionValue(const double* vars, int r, int k, bool& found);

    /*! Columns per feature: K area columns, then per incentive a slot-0 column and K
     *  reduction columns. */
    int blockStride() const;
    /*! "<=" and ">=" give their row types, any other text an equality. */
    static int rowType(const QString& op);
    /*! Exactly "<=", ">=" or "=": the row type and the word of the row's name ("upper",
     *  "lower", "equals"); false for any other text. */
    static bool boundType(const QString& op, int& type, QString& word);
    /*! The 0-based number of the option \a name (compared with \a cs); -1 for none. */
    int optionIndex(const QString& name, Qt::CaseSensitivity cs) const;
    /*! The value written with six significant digits and read back, as the rows take areas. */
    static double sixDigits(double value);

    bool mbCanceled;
    mutable int mErrorCount;
    HLpHelper* mLp;
    DUZizizDataSet* mDataSet;
    NMLogger* mLogger;
    itk::ProcessObject* mProcObj;

    QString msReport;
    QString msSettingsReport;
    QString msOvsFileName;
    QString msOvsSettings;
    QString mScenarioName;
    QString mProblemFilename;
    NMDudiExportType mProblemType;

    QString msLandUseField;
    QString msAreaField;
    QString msLayerName;
    QString msOptFeatures;
    QString msDataPath;
    QStringList mslPerturbItems;
    QList<QList<float>> mlflPerturbUncertainties;
    qint64 mlReps;
    NMDudiDVType meDVType;
    NMDudiScalMeth meScalMeth;
    bool mbBreakAtFirst;
    unsigned int muiTimeOut;
    int miNumOptions;
    QStringList mslOptions;
    QStringList mslPerfSumZones;

    QMap<QString, QStringList> mmslObjectives;
    QMap<QString, QStringList> mmslCriteria;
    QMap<QString, QStringList> mmslIncentives;
    QMap<QString, QStringList> mIncNamePair;
    QMap<QString, QStringList> mmslEvalFields;
    QMap<QString, QStringList> mmslAreaCons;
    QStringList mmslAreaConsLabel;
    QMap<QString, QStringList> mmslFeatCons;
    QMap<QString, QMap<QString, double>> mmslZoneAreas;
    QMap<QString, QMap<QString, int>> mmslZoneLength;
    QMap<QString, QStringList> mslZoneConstraints;
    QMap<QString, QStringList> mslFeatSetCons;
    QMap<QString, QString> msFeatureSetConsLabel;
    QMultiMap<QString, QMap<QString, QStringList>> mmslCriCons;
    QMap<QString, QStringList> mmslObjCons;

    qint64 mlNumDVar;
    qint64 mlNumArealDVar;
    qint64 mlNumOptFeat;
    qint64 mlCriCons;
    qint64 mlLpCols;
    double mdAreaTotal;
    double mdAreaSelected;
    // the optimisation features of the last check, in the order that assigns their columns
    QVector<int> mvOptFeatures;
    // the programme while configureProblem builds it
    HLpProgramme mProgramme;

    quint64 mRandomSeed;
    std::mt19937_64 mRandom;

    Q_DISABLE_COPY(DUZiziz)
};

#endif
