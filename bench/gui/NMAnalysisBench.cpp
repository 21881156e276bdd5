// The Analysis menu's heavy paths on the main window (run under xvfb-run -a):
//  (a) a 2000-feature, 5-option scenario on a layer table in an ovd file run through doDUDI, its
//      dialog answered, beside lp_solve's own program and glpsol solving the LP file the run
//      wrote (glpsol through the free MPS form lp_solve converts it to), in the same run;
//  (b) top-down and bottom-up tree queries over 1M records, a chain and a random tree, beside
//      sqlite3 running the equivalent WITH RECURSIVE query on the same table (indexed).
// Figures: seconds per path and the ratios.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QPointer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "ModelComponentList.h"
#include "NMGlobalHelper.h"
#include "NMLayerTestSupport.h"
#include "NMSqlTableModel.h"
#include "ORVANEMainWin.h"

namespace
{
using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The time includes starting the shell and the program. A failing command is reported but its time
// is returned all the same, so a ratio printed after such a message means nothing.
double timeCommand(const std::string& cmd)
{
    const auto start = Clock::now();
    const int rc = std::system((cmd + " >/dev/null 2>&1").c_str());
    const double s = since(start);
    if (rc != 0)
    {
        std::printf("  (command failed: %s)\n", cmd.c_str());
    }
    return s;
}

/*! Answers the file dialog with the settings file and the column dialogs in turn. */
class BenchDialogs : public NMDialogs
{
public:
    // Dialogs are accepted at once without being shown, so the timed paths never wait for a user.
    int exec(QDialog* dialog) override
    {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            // The answers alternate: next = 0 gives "id", 1 gives "child", 2 gives "id" again. The
            // order has to match the order in which the tree query asks for its columns.
            input->setTextValue(columns.value(next++ % 2));
            return QDialog::Accepted;
        }
        return QDialog::Accepted;
    }
    // The same path answers any file request, whatever its title or filter, so settings must be
    // set before the path that asks for it starts.
    QString file(QWidget*, bool, const QString&, const QString&, const QString&) override { return settings; }

    QString settings;
    QStringList columns = {QStringLiteral("id"), QStringLiteral("child")};
    int next = 0;
};

/*! Two integer columns over plain vectors: a layer table of 1M records without item objects. */
class TreeModel : public QAbstractTableModel
{
public:
    TreeModel(std::vector<long long> id, std::vector<long long> child) : mId(std::move(id)), mChild(std::move(child)) {}
    int rowCount(const QModelIndex& = QModelIndex()) const override { return static_cast<int>(mId.size()); }
    int columnCount(const QModelIndex& = QModelIndex()) const override { return 2; }
    // The row goes straight into the vectors without a check, so callers must pass a valid index
    // of this model.
    QVariant data(const QModelIndex& idx, int role) const override
    {
        if (role != Qt::DisplayRole)
        {
            return QVariant();
        }
        return idx.column() == 0 ? mId[idx.row()] : mChild[idx.row()];
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        if (o != Qt::Horizontal || role != Qt::DisplayRole)
        {
            return QVariant();
        }
        // These names have to equal the entries of BenchDialogs::columns, which are given as the
        // answers to the column questions.
        return section == 0 ? QStringLiteral("id") : QStringLiteral("child");
    }

    std::vector<long long> mId;
    std::vector<long long> mChild;
};

void writeTreeDb(const QString& file, const std::vector<long long>& id, const std::vector<long long>& child)
{
    // Both trees use the same file name; without the removal the second "create table" would meet
    // the first tree's table.
    QFile::remove(file);
    {
        // The inner block ends the life of db and q before removeDatabase below, which needs a
        // connection that nothing uses any more.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_tree"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table t (id integer, child integer)"));
        // One transaction around the million inserts spares SQLite a commit for each row.
        db.transaction();
        q.prepare(QStringLiteral("insert into t values (?, ?)"));
        for (std::size_t i = 0; i < id.size(); ++i)
        {
            q.bindValue(0, id[i]);
            q.bindValue(1, child[i]);
            q.exec();
        }
        db.commit();
        // The indexes are built after the rows are in, which costs less than updating them with
        // each insert. t_id serves the top-down join on t.id, t_child the bottom-up join on
        // t.child.
        q.exec(QStringLiteral("create index t_id on t (id)"));
        q.exec(QStringLiteral("create index t_child on t (child)"));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_tree"));
}

// The top-down query starts from startRow and the bottom-up query from leafRow. Both vectors come
// by value, so the table model can take them over while the caller keeps its own for the next
// tree.
void treeBench(ORVANEMainWin& win, BenchDialogs& dialogs, const QDir& dir, const char* name,
               std::vector<long long> id, std::vector<long long> child, int startRow, int leafRow)
{
    const QString db = dir.filePath(QStringLiteral("tree.sqlite"));
    writeTreeDb(db, id, child);
    // Both identifiers are read here because the vectors are moved into the model further down and
    // are not to be read after that.
    const long long topId = id[startRow];
    const long long leafId = id[leafRow];
    auto* layers = win.findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
    auto* layer = new NMTestPolyLayer(win.getRenderWindow(), &win);
    layer->setObjectName(QString::fromLatin1(name));
    auto* model = new TreeModel(std::move(id), std::move(child));
    layer->setTableModel(model);
    layers->addLayer(layer);
    // Makes the first row of the list current, which the queries rely on being the layer just
    // added; hence each bench removes its layer when done.
    layers->setCurrentIndex(layers->model()->index(0, 0));

    struct Query
    {
        const char* what;
        int row;
        long long startId;
        bool topDown;
    } queries[] = {{"top-down", startRow, topId, true}, {"bottom-up", leafRow, leafId, false}};
    for (const Query& q : queries)
    {
        // Replaces the selection with the one start row; without this the bottom-up query would
        // start from all that the top-down query had selected.
        layer->setSelection(NMGlobalHelper::selectRows(model, {q.row}));
        // Starts the answers at "id" again, however many the query before has used.
        dialogs.next = 0;
        const auto start = Clock::now();
        q.topDown ? win.treeSelTopDown() : win.treeSelBottomUp();
        const double ours = since(start);
        long long selected = 0;
        // A selection is a list of row ranges, so the rows are counted by height: ranges 0-4 and
        // 7-7 give 5 + 1 = 6.
        for (const QItemSelectionRange& r : layer->getSelection())
        {
            selected += r.height();
        }
        // UNION drops identifiers already found, so each is followed once. A child of 0 marks the
        // end of a branch and is left out. Bottom-up adds the start record by its own id, since
        // its child need not be in r: in the chain, from id 1000000, "child IN r" matches ids 1 to
        // 999999 and the last term brings the count to 1000000.
        const std::string sql =
            q.topDown ? "WITH RECURSIVE r(id) AS (VALUES(" + std::to_string(q.startId) +
                            ") UNION SELECT t.child FROM t JOIN r ON t.id = r.id WHERE t.child <> 0) "
                            "SELECT count(*) FROM t WHERE id IN r;"
                      : "WITH RECURSIVE r(id) AS (VALUES(" + std::to_string(q.startId) +
                            ") UNION SELECT t.id FROM t JOIN r ON t.child = r.id) "
                            "SELECT count(*) FROM t WHERE child IN r OR id = " + std::to_string(q.startId) + ";";
        // The single quotes keep the shell from taking "<>" and the brackets as its own syntax, so
        // the SQL must not hold a single quote itself.
        const double theirs = timeCommand("sqlite3 '" + db.toStdString() + "' '" + sql + "'");
        std::printf("%-8s %-9s rows %8lld  ORVANE %.3f s  sqlite3 %.3f s  ratio %.2f\n", name, q.what, selected, ours,
                    theirs, ours / theirs);
        std::fflush(stdout);
    }
    layers->removeLayer(QString::fromLatin1(name));
}

void dudiBench(ORVANEMainWin& win, BenchDialogs& dialogs, const QDir& dir)
{
    const int n = 2000;
    const char* options[] = {"o1", "o2", "o3", "o4", "o5"};
    const QString file = dir.filePath(QStringLiteral("plots.ovd"));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench_plots"));
        db.setDatabaseName(file);
        db.open();
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table plots (rowidx integer primary key, area real, lu text, p1 real, p2 real, "
                              "p3 real, p4 real, p5 real, c1 real, c2 real, c3 real, c4 real, c5 real)"));
        // The fixed seed gives the same table on each run, so that times from different runs
        // belong to the same problem.
        std::mt19937 gen(7);
        std::uniform_real_distribution<double> u(1.0, 10.0);
        db.transaction();
        q.prepare(QStringLiteral("insert into plots values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int r = 0; r < n; ++r)
        {
            q.bindValue(0, r);
            q.bindValue(1, u(gen));
            // The options take turns, which gives each of the five 400 of the 2000 features.
            q.bindValue(2, QLatin1String(options[r % 5]));
            for (int k = 0; k < 10; ++k)
            {
                // Columns 3 to 7 are p1 to p5 and 8 to 12 are c1 to c5, so k = 0 fills p1 and k =
                // 5 fills c1.
                q.bindValue(3 + k, u(gen));
            }
            q.exec();
        }
        db.commit();
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench_plots"));
    QDir(dir.filePath(QStringLiteral("scenario"))).mkpath(QStringLiteral("."));
    dialogs.settings = dir.filePath(QStringLiteral("scenario/bench.ovs"));
    QFile ovs(dialogs.settings);
    ovs.open(QIODevice::WriteOnly);
    // The names here must match the table's columns and the layer's object name "plots" set below.
    // The area limits leave room for a solution: o1 to o4 may take up to 4 * 25 = 100 percent
    // together, while o5 needs at least 10.
    ovs.write("<PROBLEM>\nCRITERION_LAYER=plots\nAREA_FIELD=area\nLAND_USE_FIELD=lu\n<PROBLEM_END>\n"
              "<CRITERIA>\nNUM_OPTIONS=5\nOPTIONS=o1 o2 o3 o4 o5\nCRI_1=profit p1 p2 p3 p4 p5\n"
              "CRI_2=cost c1 c2 c3 c4 c5\n<CRITERIA_END>\n<OBJECTIVES>\nOBJ_1=max profit\n<OBJECTIVES_END>\n"
              "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=o1 <= 25 percent_of_total\nAREAL_CONS_2=o2 <= 25 percent_of_total\n"
              "AREAL_CONS_3=o3 <= 25 percent_of_total\nAREAL_CONS_4=o4 <= 25 percent_of_total\n"
              "AREAL_CONS_5=o5 >= 10 percent_of_total\n<AREAL_CONSTRAINTS_END>\n"
              "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost total c1 c2 c3 c4 c5 <= 40000\n<CRITERIA_CONSTRAINTS_END>\n");
    // Closing writes out the buffered text before doDUDI reads the file.
    ovs.close();

    const QString con = win.getDbConnection(file, false, QString());
    // The second argument, false, fetches the connection by its name without trying to open it, as
    // getDbConnection has already dealt with it.
    auto* model = new NMSqlTableModel(nullptr, QSqlDatabase::database(con, false));
    model->setTable(QStringLiteral("plots"));
    model->select();
    auto* layers = win.findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
    auto* layer = new NMTestPolyLayer(win.getRenderWindow(), &win);
    layer->setObjectName(QStringLiteral("plots"));
    layer->setLayerType(NMLayer::NM_IMAGE_LAYER);
    layer->setTableModel(model);
    layers->addLayer(layer);

    const auto start = Clock::now();
    win.doDUDI();
    const double ours = since(start);
    // This file exists only once doDUDI has run, so the solver timings have to follow it. It is
    // looked for in "opt_lp", a folder beside "scenario".
    const std::string lp = dir.filePath(QStringLiteral("opt_lp/lp_bench.lp")).toStdString();
    const std::string mps = dir.filePath(QStringLiteral("bench.mps")).toStdString();
    const double lpSolve = timeCommand("lp_solve -S1 '" + lp + "'");
    // the run's report carries the duals: lp_solve's sensitivity analysis, as -S4 asks for it
    const double lpSolveDuals = timeCommand("lp_solve -S4 '" + lp + "'");
    // The conversion is not part of the figures: its time is dropped, and -parse_only writes the
    // MPS file without solving the problem.
    timeCommand("lp_solve -S1 -parse_only -wfmps '" + mps + "' '" + lp + "'");
    // glpsol reads no OBJSENSE section: the sense is its option
    timeCommand("sed -i '/^OBJSENSE/{N;d}' '" + mps + "'");
    // The sense given here must agree with the "max profit" objective in the settings above.
    const double glpsol = timeCommand("glpsol --freemps --max '" + mps + "'");
    std::printf("doDUDI %d features, 5 options: %.3f s; lp_solve on its LP file %.3f s (ratio %.2f), with duals "
                "%.3f s (ratio %.2f); glpsol %.3f s (ratio %.2f)\n",
                n, ours, lpSolve, ours / lpSolve, lpSolveDuals, ours / lpSolveDuals, glpsol, ours / glpsol);
    std::fflush(stdout);
    // the result windows own further top-level widgets, which go with them
    QList<QPointer<QWidget>> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
    {
        if (w->inherits("NMTableView"))
        {
            windows << w;
        }
    }
    // A QPointer turns null when its widget is deleted, so a window that went with its owner
    // earlier in this loop is not deleted a second time.
    qDeleteAll(windows);
    layers->removeLayer(QStringLiteral("plots"));
}
} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    // The variables are set before QApplication and the window exist, so that settings are looked
    // up and stored in the temporary folder and not in the user's home.
    qputenv("HOME", dir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(dir.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    qunsetenv("DUDI_RESULT_PATH");
    QApplication app(argc, argv);
    BenchDialogs dialogs;
    // The window's dialogs go through this object from here on. The inner block destroys the
    // window first, then the pointer is reset, and only then does the local object end.
    NMGlobalHelper::setDialogs(&dialogs);
    {
        ORVANEMainWin win;
        const QDir base(dir.path());
        dudiBench(win, dialogs, base);

        const int n = 1000000;
        std::vector<long long> id(n);
        std::vector<long long> child(n);
        for (int i = 0; i < n; ++i)
        {
            id[i] = i + 1;
            // Row 0 holds id 1 and child 2, and so on to row 999999 with id 1000000 and child 0,
            // which makes a path of a million steps, the deepest tree possible for this number of
            // records.
            child[i] = i + 1 < n ? i + 2 : 0;
        }
        treeBench(win, dialogs, base, "chain", id, child, 0, n - 1);

        // a random tree: every record leads to one of the records before it, the first to 0
        std::mt19937 gen(11);
        for (int i = 0; i < n; ++i)
        {
            // Row 5 has id 6 and draws its child from 1 to 5. A child's identifier is thus smaller
            // than its record's own, which rules out cycles.
            child[i] = i == 0 ? 0 : std::uniform_int_distribution<long long>(1, i)(gen);
        }
        // top-down from the last record climbs to the root; bottom-up from the root takes all
        treeBench(win, dialogs, base, "random", id, child, n - 1, 0);
        win.removeAllObjects();
    }
    NMGlobalHelper::setDialogs(nullptr);
    return 0;
}
