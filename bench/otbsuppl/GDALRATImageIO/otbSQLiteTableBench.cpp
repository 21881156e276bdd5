// SQLite table throughput on one million rows, each beside the sqlite3 command-line tool doing
// the same work in the same run, so that the ratio holds for this machine.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "otbSQLiteTable.h"

using otb::AttributeTable;
using otb::SQLiteTable;

namespace
{

// Every rate is computed from this count, and BM_ImportCsv checks the imported table against it.
const long long kRows = 1000000;

std::string benchDir()
{
    static std::string dir;
    if (dir.empty())
    {
        // mkdtemp overwrites the X characters in place, so the template must be a writable array
        // and not a string literal. The static above keeps the result, so all callers share one
        // folder.
        char tmpl[] = "/tmp/nmtablebenchXXXXXX";
        dir = mkdtemp(tmpl);
    }
    return dir;
}

/** rowidx, i (integer), d (real), s (text); the CSV is written once per process. */
std::string csvFile()
{
    static std::string name;
    if (name.empty())
    {
        name = benchDir() + "/rows.csv";
        // Row 3 reads "3,21,0.75,name3", the same formulas insertRows uses. The stream closes at
        // the end of this block, so the file is complete before its name is returned.
        std::ofstream out(name);
        out << "rowidx,i,d,s\n";
        for (long long r = 0; r < kRows; ++r)
        {
            out << r << "," << r * 7 << "," << r * 0.25 << ",name" << r << "\n";
        }
    }
    return name;
}

double seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/** Seconds the sqlite3 tool needs to run \a commands on a fresh database \a db. */
double cliSeconds(const std::string& db, const std::string& commands)
{
    std::remove(db.c_str());
    const std::string script = db + ".sql";
    // The temporary stream is closed at the end of this statement, so the script is on disk before
    // the shell opens it. Writing it stays outside the timed span.
    std::ofstream(script) << commands;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(("sqlite3 '" + db + "' < '" + script + "' > /dev/null").c_str());
    const double s = seconds(t0);
    // A failed run gives a negative time, which reportAgainstCli turns into zero counters.
    return rc == 0 ? s : -1.0;
}

double cliImportSeconds(const std::string& db)
{
    // The CSV has a header line, which --skip 1 leaves out. csvFile() runs while the argument is
    // being built, so even a first call that has to write the CSV does so before cliSeconds starts
    // its clock.
    return cliSeconds(db, "CREATE TABLE rows (rowidx INTEGER PRIMARY KEY, i INTEGER, d REAL, s TEXT);\n"
                          ".import --csv --skip 1 '" +
                              csvFile() + "' rows\n");
}

SQLiteTable::Pointer insertRows(const std::string& db)
{
    std::remove(db.c_str());
    SQLiteTable::Pointer t = SQLiteTable::New();
    t->CreateTable(db, "");
    // The order of these calls fixes the column numbers that BM_ReadBackByRowId reads by: i is 1,
    // d is 2 and s is 3, after rowidx.
    t->AddColumn("i", AttributeTable::ATTYPE_INT);
    t->AddColumn("d", AttributeTable::ATTYPE_DOUBLE);
    t->AddColumn("s", AttributeTable::ATTYPE_STRING);
    // One transaction around all inserts spares SQLite a commit for each row.
    t->BeginTransaction();
    t->PrepareBulkSet({"rowidx", "i", "d", "s"}, true);
    // The cells stand in the order of the names given to PrepareBulkSet.
    std::vector<AttributeTable::ColumnValue> v(4);
    v[0].type = v[1].type = AttributeTable::ATTYPE_INT;
    v[2].type = AttributeTable::ATTYPE_DOUBLE;
    v[3].type = AttributeTable::ATTYPE_STRING;
    char text[32];
    // Set once: the loop rewrites the buffer behind this pointer, so each DoBulkSet call sees the
    // text of its own row.
    v[3].tval = text;
    for (long long r = 0; r < kRows; ++r)
    {
        v[0].ival = r;
        v[1].ival = r * 7;
        v[2].dval = r * 0.25;
        std::snprintf(text, sizeof(text), "name%lld", r);
        t->DoBulkSet(v, -1);
    }
    t->EndTransaction();
    // v is declared before text and so is destroyed after it; clearing the pointer keeps v from
    // holding the address of a stack buffer at that point.
    v[3].tval = nullptr;
    return t;
}

// The ratio compares times, so below 1 means the table was faster. With ours = 2 s and cli = 4 s
// the counters are 500000, 250000 and 0.5. A cli time that is not positive reports 0 instead of
// dividing by it.
void reportAgainstCli(benchmark::State& state, double ours, double cli)
{
    state.counters["rows_per_s"] = kRows / ours;
    state.counters["sqlite3_rows_per_s"] = cli > 0 ? kRows / cli : 0;
    state.counters["ratio_to_sqlite3"] = cli > 0 ? ours / cli : 0;
}

void BM_InsertRowsInOneTransaction(benchmark::State& state)
{
    const std::string db = benchDir() + "/insert.ovd";
    // Writes the CSV ahead of the loop, so that neither side's time includes it.
    csvFile();
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        SQLiteTable::Pointer t = insertRows(db);
        const double ours = seconds(t0);
        // Only this span is handed to the benchmark; the tool's run below falls in the same pass
        // but is not counted, which is why the registration asks for manual time.
        state.SetIterationTime(ours);
        reportAgainstCli(state, ours, cliImportSeconds(benchDir() + "/cli.db"));
    }
}
BENCHMARK(BM_InsertRowsInOneTransaction)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadBackByRowId(benchmark::State& state)
{
    SQLiteTable::Pointer t = insertRows(benchDir() + "/read.ovd");
    const std::string dumpScript = "SELECT rowidx, i, d, s FROM rows;\n";
    // Gives the tool a database with the same rows to dump; the time of this import is dropped.
    cliImportSeconds(benchDir() + "/cli.db");
    // without a transaction every read takes and drops the file lock by itself
    const bool inTransaction = state.range(0) != 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        // Taking and ending the transaction is inside the timed span, so its cost counts in the
        // Arg(1) run.
        if (inTransaction)
        {
            t->BeginTransaction();
        }
        // The sum uses every value read, and DoNotOptimize below keeps the compiler from dropping
        // the reads.
        long long sum = 0;
        for (long long r = 0; r < kRows; ++r)
        {
            sum += t->GetIntValue(1, r);
            sum += static_cast<long long>(t->GetDblValue(2, r));
            sum += static_cast<long long>(t->GetStrValue(3, r).size());
        }
        if (inTransaction)
        {
            t->EndTransaction();
        }
        benchmark::DoNotOptimize(sum);
        const double ours = seconds(t0);
        state.SetIterationTime(ours);
        const auto c0 = std::chrono::steady_clock::now();
        std::system(("sqlite3 '" + benchDir() + "/cli.db' '" + dumpScript + "' > /dev/null").c_str());
        reportAgainstCli(state, ours, seconds(c0));
    }
}
BENCHMARK(BM_ReadBackByRowId)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ReadBackByColumnIteration(benchmark::State& state)
{
    SQLiteTable::Pointer t = insertRows(benchDir() + "/iter.ovd");
    cliImportSeconds(benchDir() + "/cli.db");
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        long long sum = 0;
        for (const char* col : {"i", "d", "s"})
        {
            t->PrepareColumnIterator(col);
            bool ok = true;
            // ok is tested before v is used, so the value that comes with the end of the column is
            // never dereferenced.
            for (const char* v = t->NextTextValue(ok); ok; v = t->NextTextValue(ok))
            {
                sum += v[0];
            }
        }
        benchmark::DoNotOptimize(sum);
        const double ours = seconds(t0);
        state.SetIterationTime(ours);
        const auto c0 = std::chrono::steady_clock::now();
        // Three separate selects, to match the one pass per column above.
        std::system(("sqlite3 '" + benchDir() + "/cli.db' 'SELECT i FROM rows; SELECT d FROM rows; "
                     "SELECT s FROM rows;' > /dev/null")
                        .c_str());
        reportAgainstCli(state, ours, seconds(c0));
    }
}
BENCHMARK(BM_ReadBackByColumnIteration)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportCsv(benchmark::State& state)
{
    const std::string csv = csvFile();
    const std::string ovd = benchDir() + "/rows.ovd";
    for (auto _ : state)
    {
        std::remove(ovd.c_str());
        const auto t0 = std::chrono::steady_clock::now();
        SQLiteTable::Pointer t = SQLiteTable::New();
        // The row count is checked as well as the return value, so a partial import or a header
        // taken for a row is reported as an error.
        if (!t->CreateFromVirtual(csv, "UTF-8", -1) || t->GetNumRows() != kRows)
        {
            state.SkipWithError(t->getLastLogMsg().c_str());
        }
        // Drops this reference before the clock is read, so that releasing the table counts as
        // part of the import.
        t = nullptr;
        const double ours = seconds(t0);
        state.SetIterationTime(ours);
        reportAgainstCli(state, ours, cliImportSeconds(benchDir() + "/cli.db"));
    }
}
BENCHMARK(BM_ImportCsv)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

/** Target (rowidx, k) and source (k, w, x) databases of a million rows, keys in reverse order. */
void makeJoinDatabases(const std::string& target, const std::string& source)
{
    // Counts n from 0 to 999999; the bound is kRows - 1 because the step adds one after the
    // comparison.
    const std::string rows = "WITH RECURSIVE c(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM c WHERE n < " +
                             std::to_string(kRows - 1) + ") ";
    cliSeconds(target, "CREATE TABLE tgt (rowidx INTEGER PRIMARY KEY, k INTEGER);\n" + rows +
                           "INSERT INTO tgt SELECT n, n * 3 FROM c;\n");
    // Source keys fall while target keys rise, so matching rows lie far apart: target row 0 has
    // key 0, which the source holds at n = 999999 with w = 499999.5 and x = v999999. Each key
    // occurs once on both sides.
    cliSeconds(source, "CREATE TABLE src (k INTEGER, w REAL, x TEXT);\n" + rows + "INSERT INTO src SELECT (" +
                           std::to_string(kRows - 1) + " - n) * 3, n * 0.5, 'v' || n FROM c;\n");
}

void BM_JoinTables(benchmark::State& state)
{
    const std::string base = benchDir() + "/tgt_base.ovd";
    const std::string source = benchDir() + "/src.ovd";
    makeJoinDatabases(base, source);
    const std::string target = benchDir() + "/tgt.ovd";
    const std::string cliTarget = benchDir() + "/tgt_cli.db";
    for (auto _ : state)
    {
        // The join adds columns to its target, so each pass works on a new copy of the base.
        // Copying and opening come before the clock starts.
        std::system(("cp '" + base + "' '" + target + "'").c_str());
        SQLiteTable::Pointer t = SQLiteTable::New();
        t->SetDbFileName(target);
        t->openConnection();
        t->SetTableName("tgt");
        t->PopulateTableAdmin();
        const auto t0 = std::chrono::steady_clock::now();
        // Looking up x afterwards confirms that the joined column is there; a negative result
        // means it is not.
        if (!t->JoinAttributes("tgt", "k", source, "src", "k", {"w", "x"}) || t->ColumnExists("x") < 0)
        {
            state.SkipWithError(t->getLastLogMsg().c_str());
        }
        const double ours = seconds(t0);
        state.SetIterationTime(ours);

        std::system(("cp '" + base + "' '" + cliTarget + "'").c_str());
        const std::string script = cliTarget + ".sql";
        // The tool is given an index on both keys before its update. The source file is shared
        // between passes, so its index is dropped at the end; otherwise CREATE INDEX would fail
        // the next time. The index on the target can stay, as that file is a copy.
        std::ofstream(script) << "ATTACH '" << source << "' AS s;\n"
                              << "CREATE INDEX s.src_k ON src (k);\n"
                              << "CREATE INDEX tgt_k ON tgt (k);\n"
                              << "ALTER TABLE tgt ADD w REAL;\nALTER TABLE tgt ADD x TEXT;\n"
                              << "UPDATE tgt SET w = src.w, x = src.x FROM s.src AS src WHERE tgt.k = src.k;\n"
                              << "DROP INDEX s.src_k;\n";
        const auto c0 = std::chrono::steady_clock::now();
        const int rc = std::system(("sqlite3 '" + cliTarget + "' < '" + script + "' > /dev/null").c_str());
        reportAgainstCli(state, ours, rc == 0 ? seconds(c0) : -1.0);
    }
}
BENCHMARK(BM_JoinTables)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
