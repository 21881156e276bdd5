#ifndef NMOPTTESTSUPPORT_H
#define NMOPTTESTSUPPORT_H

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QUuid>

#include <vtkCellData.h>
#include <vtkDoubleArray.h>
#include <vtkIntArray.h>
#include <vtkPolyData.h>
#include <vtkSmartPointer.h>
#include <vtkStringArray.h>

#include "DUZiziz.h"
#include "DUZizizDataSet.h"
#include "HLpHelper.h"
#include "HLpNames.h"
#include "itkProcessObject.h"
#include "nmOptTestTables.h"
#include "nmTableTestSupport.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

/*! Reads what the engine keeps to itself, for the tests only. */
class DUZizizTestAccess
{
public:
    explicit DUZizizTestAccess(DUZiziz& engine) : e(engine) {}

    DUZiziz::NMDudiDVType dvType() const { return e.meDVType; }
    DUZiziz::NMDudiScalMeth scalMeth() const { return e.meScalMeth; }
    bool breakAtFirst() const { return e.mbBreakAtFirst; }
    QString scenarioName() const { return e.mScenarioName; }
    QString problemFilename() const { return e.mProblemFilename; }
    DUZiziz::NMDudiExportType problemType() const { return e.mProblemType; }
    QString landUseField() const { return e.msLandUseField; }
    QString areaField() const { return e.msAreaField; }
    QString optFeatures() const { return e.msOptFeatures; }
    QStringList perfSumZones() const { return e.mslPerfSumZones; }
    int numOptions() const { return e.miNumOptions; }
    QStringList options() const { return e.mslOptions; }
    const QMap<QString, QStringList>& objectives() const { return e.mmslObjectives; }
    const QMap<QString, QStringList>& criteria() const { return e.mmslCriteria; }
    const QMap<QString, QStringList>& evalFields() const { return e.mmslEvalFields; }
    const QMap<QString, QStringList>& incentives() const { return e.mmslIncentives; }
    const QMap<QString, QStringList>& incNamePair() const { return e.mIncNamePair; }
    const QMap<QString, QStringList>& arealCons() const { return e.mmslAreaCons; }
    const QMap<QString, QStringList>& featCons() const { return e.mmslFeatCons; }
    const QMap<QString, QStringList>& zoneCons() const { return e.mslZoneConstraints; }
    const QMap<QString, QStringList>& featSetCons() const { return e.mslFeatSetCons; }
    const QMap<QString, QString>& featSetLabels() const { return e.msFeatureSetConsLabel; }
    const QMultiMap<QString, QMap<QString, QStringList>>& criCons() const { return e.mmslCriCons; }
    const QMap<QString, QStringList>& objCons() const { return e.mmslObjCons; }
    const QMap<QString, QMap<QString, double>>& zoneAreas() const { return e.mmslZoneAreas; }
    const QMap<QString, QMap<QString, int>>& zoneLength() const { return e.mmslZoneLength; }
    QString settingsReport() const { return e.msSettingsReport; }
    qint64 numDVar() const { return e.mlNumDVar; }
    qint64 numArealDVar() const { return e.mlNumArealDVar; }
    qint64 numOptFeat() const { return e.mlNumOptFeat; }
    qint64 lpCols() const { return e.mlLpCols; }
    double areaTotal() const { return e.mdAreaTotal; }
    DUZizizDataSet* dataSet() const { return e.mDataSet; }

    bool checkSettings() { return e.checkSettings(); }
    double convertAreaUnits(double v, const QString& unit, const QStringList& zoneSpec)
    {
        return e.convertAreaUnits(v, unit, zoneSpec);
    }
    double convertAreaUnits(double v, DUZiziz::AreaUnitType unit) { return e.convertAreaUnits(v, unit); }
    void forwardLpLog(const char* text) { e.forwardLpLog(text); }
    QStringList areaConsLabels() const { return e.mmslAreaConsLabel; }
    void createReport() { e.createReport(); }

private:
    DUZiziz& e;
};

/*! Sets what the wrapper remembers of the last solve, for the tests only. */
class HLpHelperTestAccess
{
public:
    static void setLastReturnFromSolve(HLpHelper& lp, int code) { lp.m_iLastReturnFromSolve = code; }
};

namespace nmopt
{

const itk::NMLogEvent::LogEventType kDebug = itk::NMLogEvent::NM_LOG_DEBUG;
const itk::NMLogEvent::LogEventType kInfo = itk::NMLogEvent::NM_LOG_INFO;
const itk::NMLogEvent::LogEventType kWarn = itk::NMLogEvent::NM_LOG_WARN;
const itk::NMLogEvent::LogEventType kError = itk::NMLogEvent::NM_LOG_ERROR;

/*! A process object whose only purpose is to carry log events to the test. */
class TestProcess : public itk::ProcessObject
{
public:
    typedef TestProcess Self;
    typedef itk::ProcessObject Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    itkNewMacro(Self);
    itkTypeMacro(TestProcess, ProcessObject);

protected:
    TestProcess() = default;
};

/*! The log of an engine or facade, as events of a test process. */
struct Log
{
    Log() : proc(TestProcess::New()) { collector.observe(proc); }

    bool has(itk::NMLogEvent::LogEventType type, const std::string& msg) const
    {
        for (std::size_t i = 0; i < collector.mMsgs.size(); ++i)
        {
            if (collector.mTypes[i] == type && collector.mMsgs[i] == msg)
            {
                return true;
            }
        }
        return false;
    }
    int count(const std::string& msg) const
    {
        int n = 0;
        for (const std::string& m : collector.mMsgs)
        {
            n += m == msg ? 1 : 0;
        }
        return n;
    }
    void clear()
    {
        collector.mMsgs.clear();
        collector.mTypes.clear();
    }

    TestProcess::Pointer proc;
    nmtest::LogCollector collector;
};

enum class Backend
{
    Vtk,
    Sqlite,
    QtSql
};

inline const char* backendName(Backend b)
{
    return b == Backend::Vtk ? "Vtk" : b == Backend::Sqlite ? "Sqlite" : "QtSql";
}

/*! A feature table kept in one back end, with a reading path of its own (the data set's
 *  arrays, or SQLite directly) to check what the engine wrote. A table database runs \a alter,
 *  when given, after it is written and before it is opened. */
class BoundTable
{
public:
    BoundTable(Backend backend, const std::string& dir, const Table& table, const std::string& base = "features",
               const std::string& alter = std::string())
        : mBackend(backend), mBase(base)
    {
        if (backend == Backend::Vtk)
        {
            mVtk = makeVtk(table);
            return;
        }
        mFile = writeOvd(dir, base, table);
        if (!alter.empty())
        {
            EXPECT_EQ(std::system(("sqlite3 '" + mFile + "' \"" + alter + "\"").c_str()), 0) << alter;
        }
        if (backend == Backend::Sqlite)
        {
            mTab = otb::SQLiteTable::New();
            EXPECT_EQ(mTab->CreateTable(mFile, ""), otb::SQLiteTable::ATCREATE_READ);
            return;
        }
        mConnection = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), mConnection);
        db.setDatabaseName(QString::fromStdString(mFile));
        EXPECT_TRUE(db.open());
        mModel = std::make_unique<QSqlTableModel>(nullptr, db);
        mModel->setTable(QString::fromStdString(base));
        EXPECT_TRUE(mModel->select());
    }

    ~BoundTable()
    {
        if (mModel)
        {
            mModel.reset();
            QSqlDatabase::database(mConnection).close();
            QSqlDatabase::removeDatabase(mConnection);
        }
    }

    template <class T>
    void bind(T& target)
    {
        switch (mBackend)
        {
        case Backend::Vtk:
            target.setDataSet(mVtk.GetPointer());
            break;
        case Backend::Sqlite:
            target.setDataSet(otb::AttributeTable::Pointer(mTab.GetPointer()));
            break;
        case Backend::QtSql:
            target.setDataSet(mModel.get());
            break;
        }
    }

    /*! The value of \a col in row \a row, read without the facade; NaN for a missing cell. */
    double value(const std::string& col, int row) const
    {
        if (mBackend == Backend::Vtk)
        {
            vtkDataArray* a = vtkDataArray::SafeDownCast(mVtk->GetCellData()->GetAbstractArray(col.c_str()));
            return a != nullptr ? a->GetComponent(row, 0) : std::nan("");
        }
        double v = std::nan("");
        sqliteCell(col, row, [&](sqlite3_stmt* stmt) { v = sqlite3_column_double(stmt, 0); });
        return v;
    }

    /*! The text of \a col in row \a row; "<null>" for a missing cell or NULL. */
    std::string text(const std::string& col, int row) const
    {
        if (mBackend == Backend::Vtk)
        {
            vtkStringArray* a = vtkStringArray::SafeDownCast(mVtk->GetCellData()->GetAbstractArray(col.c_str()));
            return a != nullptr ? a->GetValue(row) : "<null>";
        }
        std::string v = "<null>";
        sqliteCell(col, row, [&](sqlite3_stmt* stmt) { v = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)); });
        return v;
    }

    /*! Whether the table has the column \a col. */
    bool hasColumn(const std::string& col) const
    {
        if (mBackend == Backend::Vtk)
        {
            return mVtk->GetCellData()->GetAbstractArray(col.c_str()) != nullptr;
        }
        return sqliteCell(col, -1, [](sqlite3_stmt*) {});
    }

    /*! Hands a cell of the SQLite file that is not NULL to \a read; whether the column exists. */
    template <class Read>
    bool sqliteCell(const std::string& col, int row, Read read) const
    {
        sqlite3* db = nullptr;
        bool exists = false;
        if (sqlite3_open_v2(mFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
        {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = "SELECT " + ident(col) + " FROM \"" + mBase + "\" WHERE rowidx = " + std::to_string(row);
            exists = sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK;
            if (exists && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            {
                read(stmt);
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(db);
        return exists;
    }

    Backend mBackend;
    std::string mBase;
    std::string mFile;
    vtkSmartPointer<vtkPolyData> mVtk;
    otb::SQLiteTable::Pointer mTab;
    QString mConnection;
    std::unique_ptr<QSqlTableModel> mModel;
};

/*! A programme read back from an lp_solve LP file: the objective, the named rows and the
 *  integer columns. */
struct LpFile
{
    struct Row
    {
        std::map<std::string, double> coef;
        std::string op;
        double rhs = 0;
    };

    std::string sense;
    std::map<std::string, double> objective;
    std::map<std::string, Row> rows;
    // the rows in file order, also those that share a name
    std::vector<std::pair<std::string, Row>> ordered;
    std::set<std::string> ints;
    std::string text;

    std::vector<std::string> namesStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> names;
        for (const auto& r : ordered)
        {
            if (r.first.rfind(prefix, 0) == 0)
            {
                names.push_back(r.first);
            }
        }
        return names;
    }
};

/*! The terms "+2 x", "-y" and "+1e+06 z" of one side of a statement. */
inline std::map<std::string, double> lpTerms(const std::string& side)
{
    std::map<std::string, double> terms;
    std::istringstream in(side);
    std::string tok;
    double pending = 0;
    bool hasPending = false;
    while (in >> tok)
    {
        char* end = nullptr;
        const double v = std::strtod(tok.c_str(), &end);
        if (end != tok.c_str() && *end == '\0')
        {
            pending = v;
            hasPending = true;
            continue;
        }
        double sign = 1;
        if (tok[0] == '+' || tok[0] == '-')
        {
            sign = tok[0] == '-' ? -1 : 1;
            tok = tok.substr(1);
        }
        terms[hlpnames::plainName(tok)] += hasPending ? pending : sign;
        hasPending = false;
    }
    return terms;
}

inline LpFile readLp(const std::string& file)
{
    LpFile lp;
    std::ifstream in(file);
    std::stringstream all;
    all << in.rdbuf();
    lp.text = all.str();
    std::string text = lp.text;
    for (std::size_t c = text.find("/*"); c != std::string::npos; c = text.find("/*"))
    {
        text.erase(c, text.find("*/", c) + 2 - c);
    }
    std::stringstream statements(text);
    std::string st;
    while (std::getline(statements, st, ';'))
    {
        st.erase(0, st.find_first_not_of(" \n\t"));
        const std::size_t colon = st.find(':');
        if (st.rfind("int ", 0) == 0)
        {
            std::stringstream names(st.substr(4));
            std::string n;
            while (std::getline(names, n, ','))
            {
                n.erase(0, n.find_first_not_of(" \n"));
                n.erase(n.find_last_not_of(" \n") + 1);
                lp.ints.insert(hlpnames::plainName(n));
            }
            continue;
        }
        // a row without name (lp_solve names only one row of a name) keeps an empty one; the
        // file holds the names coded, the programme as the engine gave them
        const std::string name = colon == std::string::npos ? std::string() : hlpnames::plainName(st.substr(0, colon));
        const std::string body = colon == std::string::npos ? st : st.substr(colon + 1);
        if (name == "min" || name == "max")
        {
            lp.sense = name;
            lp.objective = lpTerms(body);
            continue;
        }
        for (const char* op : {"<=", ">=", "="})
        {
            const std::size_t at = body.find(op);
            if (at != std::string::npos)
            {
                LpFile::Row row;
                row.coef = lpTerms(body.substr(0, at));
                row.op = op;
                row.rhs = std::strtod(body.c_str() + at + std::strlen(op), nullptr);
                if (!name.empty())
                {
                    lp.rows[name] = row;
                }
                lp.ordered.emplace_back(name, row);
                break;
            }
        }
    }
    return lp;
}

/*! An engine over a feature table, configured from a settings text; the programme it built is
 *  read back from the LP file it writes. */
class EngineTest : public nmtest::TempDirTest
{
protected:
    void TearDown() override
    {
        mTable.reset();
        nmtest::TempDirTest::TearDown();
    }

    int configure(const std::string& settings, const Table& table, Backend backend = Backend::Sqlite)
    {
        mTable = std::make_unique<BoundTable>(backend, mDir, table);
        mEngine.setItkProcessObject(mLog.proc);
        mEngine.parseStringSettings(QString::fromStdString(settings));
        mTable->bind(mEngine);
        return mEngine.configureProblem();
    }

    /*! Parses \a settings into the engine and configures it over the table bound before. */
    int reconfigure(const std::string& settings)
    {
        mEngine.parseStringSettings(QString::fromStdString(settings));
        mTable->bind(mEngine);
        return mEngine.configureProblem();
    }

    LpFile written()
    {
        const std::string file = path("programme.lp");
        EXPECT_TRUE(mEngine.getLp()->WriteLp(file));
        return readLp(file);
    }

    /*! The numbers of the programme's rows of these names, as the solver's name index has them. */
    std::vector<int> rowNumbers(const std::vector<std::string>& names)
    {
        std::vector<int> rows;
        for (const std::string& n : names)
        {
            rows.push_back(mEngine.getLp()->GetNameIndex(n, true));
        }
        return rows;
    }

    Log mLog;
    DUZiziz mEngine;
    std::unique_ptr<BoundTable> mTable;
};

/*! The objective value that lp_solve's own program finds for an LP file (or, with \a format
 *  "-fmps", a free MPS file); NaN when it reports none. */
inline double lpSolveObjective(const std::string& file, const std::string& format = "")
{
    FILE* p = popen(("lp_solve " + format + " -S1 '" + file + "'").c_str(), "r");
    double value = std::nan("");
    char line[512];
    while (p != nullptr && std::fgets(line, sizeof(line), p) != nullptr)
    {
        const std::string l = line;
        const std::string mark = "Value of objective function:";
        if (l.find(mark) != std::string::npos)
        {
            value = std::strtod(l.c_str() + l.find(mark) + mark.size(), nullptr);
        }
    }
    if (p != nullptr)
    {
        pclose(p);
    }
    return value;
}

} // namespace nmopt

#endif
