// The SQL table window's heavy operations on a table of one million records, offscreen inside a
// main window with its session database, beside the sqlite3 shell running the same statements
// on copies of the same files, in the same run:
//  (a) "Statistics ..." of a real column: the statistics table in the session database, beside
//      the shell creating it from the attached table file;
//  (b) the user query "select * from t where a > 0.5" as a new session table, beside the shell
//      creating it from the attached table file;
//  (c) joining two columns of a one-million-record source on an indexed key, beside the shell
//      running the plain three-statement join (temporary table, drop, create as select);
//  (d) exporting all records as delimited text, beside the shell's ".mode csv" with ".once".
// Every run works on fresh copies of the files; the fastest of three runs counts.
// Goals: (a) to (c) within 1.3 times the shell, (d) within 1.5 times.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include "NMGlobalHelper.h"
#include "NMSqlBench.h"
#include "NMSqlTableView.h"
#include "ORVANEMainWin.h"

namespace
{

const long long kRecords = 1000000;
const int kRuns = 3;

// t: a in [0, 1) in no order, k a key of the source; src: key, indexed, and two values
const std::string kTableSql =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, a REAL, name TEXT, k INTEGER);"
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(kRecords) +
    ") INSERT INTO t SELECT x, ((x * 7919) % 10007) / 10007.0, 'zone ' || x, (x * 31) % 1000003 FROM c;";
const std::string kSourceSql =
    "CREATE TABLE src (key INTEGER, v REAL, label TEXT);"
    "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(kRecords - 1) +
    ") INSERT INTO src SELECT x, x * 0.5, 'l' || x FROM c; CREATE INDEX src_key ON src (key);";

const std::string kStats = "select count(a) as count, min(a) as minimum, max(a) as maximum, avg(a) as mean, "
                           "(avg(a * a) - (avg(a) * avg(a))) as stddev, sum(a) as sum  from x.t";

bool shell(const QString& file, const std::string& args)
{
    return std::system(("sqlite3 " + args + " '" + file.toStdString() + "' > /dev/null").c_str()) == 0;
}

bool shellSql(const QString& file, const std::string& sql)
{
    return std::system(("sqlite3 '" + file.toStdString() + "' \"" + sql + "\" > /dev/null").c_str()) == 0;
}

/** The originals of the table and source files; each run copies them. */
struct NMOriginals
{
    NMOriginals()
        : table(dir.filePath("t.ovd")), source(dir.filePath("src.ovd"))
    {
        ok = makeSqliteFile(table, kTableSql) && makeSqliteFile(source, kSourceSql);
    }
    QTemporaryDir dir;
    QString table;
    QString source;
    bool ok = false;
};

const NMOriginals& originals()
{
    static const NMOriginals o;
    return o;
}

bool copy(const QString& from, const QString& to)
{
    QFile::remove(to);
    return QFile::copy(from, to) &&
           std::system(("cat '" + to.toStdString() + "' > /dev/null").c_str()) == 0;
}

/** Answers the window's dialogs from a list of texts and chooses items in multiple choices. */
class NMAnswers : public NMDialogs
{
public:
    NMAnswers() : mPrevious(NMGlobalHelper::setDialogs(this)) {}
    ~NMAnswers() override { NMGlobalHelper::setDialogs(mPrevious); }
    int exec(QDialog* dialog) override
    {
        const QString text = texts.isEmpty() ? QString() : texts.takeFirst();
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            input->setTextValue(text);
        }
        else if (auto* edit = dialog->findChild<QTextEdit*>())
        {
            edit->setPlainText(text);
        }
        else if (auto* list = dialog->findChild<QListView*>())
        {
            for (int r = 0; r < list->model()->rowCount(); ++r)
            {
                if (text.split(QLatin1Char(' ')).contains(list->model()->index(r, 0).data().toString()))
                {
                    list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select);
                }
            }
        }
        return QDialog::Accepted;
    }
    QString file(QWidget*, bool, const QString&, const QString&, const QString&) override { return fileAnswer; }

    QStringList texts;
    QString fileAnswer;

private:
    NMDialogs* mPrevious;
};

/** A main window with a session database, the table t and the source as table objects, on
 *  fresh copies of the files; and the shell's copies of the same. */
class NMBenchSession
{
public:
    NMBenchSession()
    {
        const QString workspace = mDir.filePath("workspace");
        QDir().mkpath(workspace);
        mbOk = copy(originals().table, ours()) && copy(originals().table, shellTable()) &&
               copy(originals().source, mDir.filePath("src.ovd")) && copy(originals().source, shellSource());
        win = std::make_unique<ORVANEMainWin>();
        win->updateSettings(QStringLiteral("Workspace"), workspace);
        win->createNewSessionDb();
        view = win->createTableView(ours(), QStringLiteral("t"), QStringLiteral("t"));
        mbOk = mbOk && view != nullptr &&
               win->createTableView(mDir.filePath("src.ovd"), QStringLiteral("src"), QStringLiteral("src")) != nullptr;
        shellSql(shellSession(), "create table keep (x integer);");
    }
    ~NMBenchSession()
    {
        win->removeAllObjects();
        win.reset();
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
    }

    /** Runs the entry \a text of the column header menu on the column \a column. */
    void run(const QString& column, const QString& text)
    {
        QHeaderView* header = view->findChild<QTableView*>()->horizontalHeader();
        const int c = view->getColumnIndex(column);
        QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
        for (QMenu* menu : view->findChildren<QMenu*>())
        {
            menu->hide();
            for (QAction* action : menu->actions())
            {
                if (action->text() == text)
                {
                    action->trigger();
                    return;
                }
            }
        }
    }

    QString ours() const { return mDir.filePath("t.ovd"); }
    QString shellTable() const { return mDir.filePath("shell_t.ovd"); }
    QString shellSource() const { return mDir.filePath("shell_src.ovd"); }
    QString shellSession() const { return mDir.filePath("shell_session.sqlite"); }
    QString path(const char* name) const { return mDir.filePath(name); }
    bool ok() const { return mbOk; }

    std::unique_ptr<ORVANEMainWin> win;
    NMSqlTableView* view = nullptr;

private:
    QTemporaryDir mDir;
    bool mbOk = false;
};

/** Runs \a measure kRuns times on fresh sessions; the fastest run of each side counts. */
void compare(benchmark::State& state, double goal,
             const std::function<bool(NMBenchSession&, NMAnswers&)>& oursRun,
             const std::function<bool(NMBenchSession&)>& shellRun)
{
    if (!originals().ok)
    {
        state.SkipWithError("benchmark tables not made");
        return;
    }
    for (auto _ : state)
    {
        NMFastest ours;
        NMFastest shells;
        for (int run = 0; run < kRuns; ++run)
        {
            NMBenchSession session;
            if (!session.ok())
            {
                state.SkipWithError("session not made");
                return;
            }
            NMAnswers answers;
            ours.add(seconds([&] { return oursRun(session, answers); }));
            shells.add(seconds([&] { return shellRun(session); }));
        }
        reportBeside(state, ours, shells, goal);
    }
}

void BM_Statistics(benchmark::State& state)
{
    compare(
        state, 1.3,
        [](NMBenchSession& s, NMAnswers&) {
            s.run(QStringLiteral("a"), QStringLiteral("Statistics ..."));
            return s.win->getTableList().contains(QStringLiteral("t_a_stats"));
        },
        [](NMBenchSession& s) {
            return shellSql(s.shellSession(), "attach '" + s.shellTable().toStdString() + "' as x; create table r as " +
                                                  kStats + "; update r set stddev = sqrt(stddev);");
        });
}

void BM_UserQuery(benchmark::State& state)
{
    compare(
        state, 1.3,
        [](NMBenchSession& s, NMAnswers& answers) {
            answers.texts << QStringLiteral("select * from t where a > 0.5");
            s.run(QStringLiteral("a"), QStringLiteral("Arbitrary SQL Query ..."));
            return s.win->getTableList().contains(QStringLiteral("query"));
        },
        [](NMBenchSession& s) {
            return shellSql(s.shellSession(), "attach '" + s.shellTable().toStdString() +
                                                  "' as x; create table query as select * from t where a > 0.5;");
        });
}

void BM_JoinOnIndexedKey(benchmark::State& state)
{
    compare(
        state, 1.3,
        [](NMBenchSession& s, NMAnswers& answers) {
            answers.texts << QStringLiteral("src") << QStringLiteral("k") << QStringLiteral("key")
                          << QStringLiteral("v label");
            s.run(QStringLiteral("k"), QStringLiteral("Join Attributes ..."));
            return s.view->getColumnIndex(QStringLiteral("label")) == 5;
        },
        [](NMBenchSession& s) {
            return shellSql(s.shellTable(),
                            "attach '" + s.shellSource().toStdString() +
                                "' as srcdb; CREATE TEMP TABLE tmpjoin AS SELECT * FROM main.t LEFT OUTER JOIN "
                                "(SELECT v, label, key FROM srcdb.src) AS s ON main.t.k = s.key; DROP TABLE main.t; "
                                "CREATE TABLE t AS SELECT id, a, name, k, v, label FROM tmpjoin;");
        });
}

void BM_ExportAllRecords(benchmark::State& state)
{
    compare(
        state, 1.5,
        [](NMBenchSession& s, NMAnswers& answers) {
            answers.fileAnswer = s.path("ours.csv");
            s.run(QStringLiteral("a"), QStringLiteral("Export Table ..."));
            return QFileInfo(s.path("ours.csv")).size() > 0;
        },
        [](NMBenchSession& s) {
            return shell(s.shellTable(), "-cmd '.mode csv' -cmd '.headers on' -cmd '.once " +
                                             s.path("shell.csv").toStdString() + "' -cmd 'select * from t;'") &&
                   QFileInfo(s.path("shell.csv")).size() > 0;
        });
}

BENCHMARK(BM_Statistics)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UserQuery)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinOnIndexedKey)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAllRecords)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
