// The expression editor offscreen: the latency of one key press in a 5000-line kernel script
// (the highlighting of the changed line plus finding the reference under the cursor), and the
// first value completion on a column of a 1M-row "ovd" table (1000 distinct values), measured
// beside the sqlite3 program selecting the distinct values of that column from the same file.
// Goals: under 30 ms per key; the value list within twice sqlite3's distinct select. Each
// measurement counts its fastest of five runs.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include "otbSQLiteTable.h"

#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMItkDataObjectWrapper.h"
#include "NMModelController.h"
#include "NMParamEdit.h"
#include "NMParamHighlighter.h"
#include "ORVANEMainWin.h"

namespace
{

const int kRuns = 5;
const long long kRows = 1000000;

// Returns the smallest value that the callable reports in kRuns calls. The callable measures its
// own time, so it can prepare and tidy up in each run without that being counted. The start value
// is larger than any real time, so the first run replaces it.
double fastest(const std::function<double()>& run)
{
    double best = 1e300;
    for (int r = 0; r < kRuns; ++r)
    {
        best = std::min(best, run());
    }
    return best;
}

// Runs the step once and returns its wall time in milliseconds; the steady clock is not moved by
// changes of the system time.
template <class F>
double millis(F&& step)
{
    const auto start = std::chrono::steady_clock::now();
    step();
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count();
}

// Hands over a time that was measured before the benchmark loop began, so the loop does no work
// itself. The library expects seconds: 25 ms is passed as 0.025.
void report(benchmark::State& state, double ms, const char* label)
{
    for (auto _ : state)
    {
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = ms;
    state.SetLabel(label);
}

/** A main window, whose model holds the data buffer "Crops" with the 1M-row table, and an
 *  expression editor with its highlighter. */
class NMBenchEditor
{
public:
    // The table is filled first, since the buffer component is given a pointer to it. A failure
    // there does not stop the constructor, so ok() has to be asked before the editor is used.
    NMBenchEditor()
    {
        mDbFile = mDir.filePath(QStringLiteral("crops.ovd")).toStdString();
        makeTable();
        NMModelController* controller = NMGlobalHelper::getModelController();
        // The component is created and added in the thread the controller lives in, and the
        // constructor waits until that is done, so the buffer is in the model before the editor is
        // set up. The controller must live in another thread than the caller: with this connection
        // type, Qt would deadlock otherwise.
        QMetaObject::invokeMethod(
            controller,
            [this, controller] {
                auto* buffer = new NMDataComponent();
                buffer->setObjectName(QStringLiteral("Crops"));
                QSharedPointer<NMItkDataObjectWrapper> data(new NMItkDataObjectWrapper());
                data->setOTBTab(mTable.GetPointer());
                buffer->setNthInput(0, data, QString());
                controller->addComponent(buffer, controller->getComponent(QStringLiteral("root")));
            },
            Qt::BlockingQueuedConnection);

        // The editor is offered 101 component names, the 100 scripts and the table's buffer, so
        // that both benchmarks type names it knows.
        QMap<QString, QString> names;
        for (int i = 0; i < 100; ++i)
        {
            names.insert(QStringLiteral("MapKernelScript%1").arg(i), QStringLiteral("ComponentName"));
        }
        names.insert(QStringLiteral("Crops"), QStringLiteral("ComponentName"));
        edit.setCompList(names, nullptr);
        edit.setEditParameter(QStringLiteral("KernelScript"));
        auto* highlighter = new NMParamHighlighter(&edit);
        highlighter->setExpressionType(NMParamHighlighter::NM_SCRIPT_EXP);
        edit.resize(900, 700);
        edit.show();
        edit.setFocus();
        QApplication::processEvents();
    }

    bool ok() const { return mbOk; }
    const std::string& dbFile() const { return mDbFile; }
    std::string tableName() const { return mTable->GetTableName(); }

    QAbstractItemView* popup() const { return edit.findChild<QCompleter*>()->popup(); }
    // While the completer's popup is open it receives the keyboard input and passes it on to the
    // editor, so a key has to go where a user's key would go. The cast gives both branches the
    // common type QWidget*.
    void key(char ch) { QTest::keyClick(popup()->isVisible() ? static_cast<QWidget*>(popup()) : &edit, ch); }
    void key(Qt::Key k) { QTest::keyClick(popup()->isVisible() ? static_cast<QWidget*>(popup()) : &edit, k); }

    NMParamEdit edit;

private:
    void makeTable()
    {
        mTable = otb::SQLiteTable::New();
        mTable->SetRowIDColName("rid");
        // The steps depend on each other, so the first failure skips the rest and leaves mbOk
        // false. All rows go into one transaction, because SQLite would otherwise commit every
        // insert by itself.
        mbOk = mTable->CreateTable(mDbFile, "") == otb::SQLiteTable::ATCREATE_CREATED &&
               mTable->AddColumn("crop", otb::AttributeTable::ATTYPE_STRING) && mTable->BeginTransaction() &&
               mTable->PrepareBulkSet({"rid", "crop"}, true);
        // One row is reused for all inserts; its two values stand in the order of the columns
        // named in PrepareBulkSet.
        std::vector<otb::AttributeTable::ColumnValue> row(2);
        for (long long id = 1; mbOk && id <= kRows; ++id)
        {
            // The remainder gives the values crop0 to crop999, each in 1000 of the million rows:
            // row 1 has crop1 and row 1000 has crop0. BM_FirstValueCompletion checks for exactly
            // this number of values.
            const std::string crop = "crop" + std::to_string(id % 1000);
            row[0].type = otb::AttributeTable::ATTYPE_INT;
            row[0].ival = id;
            row[1].setText(crop.c_str(), crop.size(), crop.size() + 1);
            row[1].type = otb::AttributeTable::ATTYPE_STRING;
            mbOk = mTable->DoBulkSet(row, -1);
        }
        // The sqlite3 program reads the file through a connection of its own and sees the rows
        // only once they are committed.
        mbOk = mbOk && mTable->EndTransaction();
    }

    // Members are destroyed in reverse order, so this object's hold on the table is released
    // before the folder with the database file is removed.
    QTemporaryDir mDir;
    std::string mDbFile;
    otb::SQLiteTable::Pointer mTable;
    bool mbOk = false;
};

// made and destroyed in main, while the application lives
NMBenchEditor* gEditor = nullptr;

void BM_KeyPressInLongScript(benchmark::State& state)
{
    NMParamEdit& edit = gEditor->edit;
    QString script;
    for (int line = 0; line < 5000; ++line)
    {
        script += QStringLiteral("out = img__value * %1.5e-3 + sin(neigDist) + $[Reader:FileNames:%2]$; // line %2\n")
                      .arg(line % 7)
                      .arg(line);
    }
    edit.setPlainText(script);
    QApplication::processEvents();

    const QString typed = QStringLiteral(" + MapKernelScript1__va");
    double worst = 0;
    const double best = fastest([&] {
        QTextCursor cursor = edit.textCursor();
        cursor.setPosition(edit.document()->findBlockByNumber(2500).position() + 60);
        edit.setTextCursor(cursor);
        double total = 0;
        for (const QChar ch : typed)
        {
            const double ms = millis([&] { gEditor->key(ch.toLatin1()); });
            // The worst key is kept over all five runs, while the reported time is the mean per
            // key of the fastest run.
            worst = std::max(worst, ms);
            total += ms;
        }
        // Closes a popup that the typing left open, outside the timed steps, so that the next run
        // starts from the editor again.
        gEditor->key(Qt::Key_Escape);
        return total / typed.size();
    });
    state.counters["worst_ms"] = worst;
    report(state, best, "mean per key, 5000 lines");
}

void BM_FirstValueCompletion(benchmark::State& state)
{
    NMParamEdit& edit = gEditor->edit;
    int offered = 0;
    const double editor = fastest([&] {
        edit.clear();
        // The text up to the column name is typed untimed; only the colon after it, which asks for
        // the column's values, is measured.
        for (const char ch : std::string("$[Crops:crop"))
        {
            gEditor->key(ch);
        }
        const double ms = millis([&] { gEditor->key(':'); });
        offered = edit.findChild<QCompleter*>()->completionCount();
        gEditor->key(Qt::Key_Escape);
        return ms;
    });

    // The single quotes are for the shell and the double quotes for SQL names. The output is
    // discarded, so no time goes into showing it, but the measured time includes starting the
    // program.
    const std::string cmd = "sqlite3 '" + gEditor->dbFile() + "' 'SELECT DISTINCT \"crop\" FROM \"" +
                            gEditor->tableName() + "\";' > /dev/null";
    bool sqliteOk = true;
    // After a failed run the program is not started again and the step takes almost no time, so
    // the result may be used only once sqliteOk has been checked.
    const double sqlite = fastest([&] { return millis([&] { sqliteOk = sqliteOk && std::system(cmd.c_str()) == 0; }); });
    if (!sqliteOk || offered != 1000)
    {
        state.SkipWithError("the value list or sqlite3 failed");
        return;
    }
    state.counters["sqlite3_ms"] = sqlite;
    state.counters["ratio"] = editor / sqlite;
    report(state, editor, "1M rows, 1000 values; beside sqlite3 SELECT DISTINCT");
}

BENCHMARK(BM_KeyPressInLongScript)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstValueCompletion)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // the main window keeps its settings in the home folder: a temporary one
    QTemporaryDir home;
    // The folder is set before the application and the main window exist, so that neither looks up
    // the real home first. Declared first in main, the temporary folder is removed last, after the
    // window is gone.
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The window comes before the editor, whose constructor asks for the model controller and adds
    // a component to it.
    auto win = std::make_unique<ORVANEMainWin>();
    auto bench = std::make_unique<NMBenchEditor>();
    if (!bench->ok())
    {
        return 1;
    }
    gEditor = bench.get();
    benchmark::RunSpecifiedBenchmarks();
    // The global pointer does not own the editor, so it is cleared before the editor is destroyed.
    // The editor goes before the main window and the application.
    gEditor = nullptr;
    bench.reset();
    return 0;
}
