// Making an SQLite table anew without a column or with added ones, and removing a column, with
// the table's key and indexes: the one rule of the SQLite table and the desktop's table proxy.
#include "otbSQLiteRebuild.h"

#include <map>
#include <memory>

#include <sqlite3.h>

#include "otbSQLiteTable.h"
#include "otbSQLiteText.h"

namespace otb
{
namespace
{
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

struct ColumnDefinition
{
    std::string name;
    std::string type;
    bool notNull;
    std::string defaultValue;
    int keyPosition;
};

std::string columnText(sqlite3_stmt* stmt, int col)
{
    const unsigned char* text = sqlite3_column_text(stmt, col);
    // SQL NULL gives a null pointer, which must not reach the std::string constructor; it is read
    // as an empty text.
    return text != nullptr ? reinterpret_cast<const char*>(text) : std::string();
}

// SQLite matches column names without regard to case, so "PH" and "ph" are the same column.
bool sameName(const std::string& a, const std::string& b)
{
    return sqltext::toLower(a) == sqltext::toLower(b);
}

/** The statement \a sql with the texts \a params bound; null, with the reason, when it fails. */
Statement prepare(sqlite3* db, const std::string& sql, const std::vector<std::string>& params, std::string& error)
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr);
    // Owned at once, so the statement is finalized on each way out.
    Statement stmt(raw, &sqlite3_finalize);
    if (rc != SQLITE_OK)
    {
        error = sqltext::errorText(rc, db);
        return Statement(nullptr, &sqlite3_finalize);
    }
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        // SQLite numbers parameters from 1. SQLITE_TRANSIENT makes it copy the text, so the
        // caller's vector need not outlive the call.
        sqlite3_bind_text(raw, static_cast<int>(i) + 1, params[i].c_str(), -1, SQLITE_TRANSIENT);
    }
    return stmt;
}

/** The first column of every row of \a sql. */
bool readTexts(sqlite3* db, const std::string& sql, const std::vector<std::string>& params,
               std::vector<std::string>& texts, std::string& error)
{
    Statement stmt = prepare(db, sql, params, error);
    if (stmt == nullptr)
    {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    {
        texts.push_back(columnText(stmt.get(), 0));
    }
    // The loop ends on the last row and on an error alike; only SQLITE_DONE means that the list is
    // complete. Texts are appended, and those read before an error stay in the vector.
    if (rc != SQLITE_DONE)
    {
        error = sqltext::errorText(rc, db);
        return false;
    }
    return true;
}

bool exec(sqlite3* db, const std::string& sql, std::string& error)
{
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
    {
        error = sqltext::errorText(rc, db);
        return false;
    }
    return true;
}

bool columnDefinitions(sqlite3* db, const std::string& table, std::vector<ColumnDefinition>& columns,
                       std::string& error)
{
    Statement stmt =
        prepare(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1);", {table}, error);
    if (stmt == nullptr)
    {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    {
        columns.push_back(ColumnDefinition{columnText(stmt.get(), 0), columnText(stmt.get(), 1),
                                           sqlite3_column_int(stmt.get(), 2) != 0, columnText(stmt.get(), 3),
                                           sqlite3_column_int(stmt.get(), 4)});
    }
    if (rc != SQLITE_DONE)
    {
        error = sqltext::errorText(rc, db);
        return false;
    }
    if (columns.empty())
    {
        error = "no such table: " + table;
        return false;
    }
    return true;
}

std::string joined(const std::vector<std::string>& parts, const std::string& sep)
{
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i)
    {
        text += (i > 0 ? sep : std::string()) + parts[i];
    }
    return text;
}
} // namespace

bool RebuildSQLiteTable(sqlite3* db, const std::string& table, const SQLiteRebuild& rebuild, std::string& failedStep,
                        std::string& error)
{
    std::vector<ColumnDefinition> columns;
    if (!columnDefinitions(db, table, columns, error))
    {
        failedStep = "read column definitions: ";
        return false;
    }
    std::vector<std::string> definitions;
    std::vector<std::string> kept;
    bool keyKept = true;
    bool hasRowidColumn = false;
    std::map<int, std::string> keyColumns; // in key order
    for (const ColumnDefinition& column : columns)
    {
        const bool removed = !rebuild.removed.empty() && sameName(column.name, rebuild.removed);
        // A real column called rowid hides SQLite's own row id; t.rowid would then copy that
        // column a second time.
        hasRowidColumn = hasRowidColumn || sameName(column.name, "rowid");
        if (column.keyPosition > 0)
        {
            // Sorted by place in the key, not by column order: for columns a, b with PRIMARY KEY
            // (b, a) the map gives b, then a.
            keyColumns.emplace(column.keyPosition, sqltext::quoteId(column.name));
            // One removed key column gives up the whole key, since the remaining columns may hold
            // repeated values.
            keyKept = keyKept && !removed;
        }
        if (removed)
        {
            continue;
        }
        std::string definition = sqltext::quoteId(column.name);
        if (!column.type.empty())
        {
            definition += " " + column.type;
        }
        if (column.notNull)
        {
            definition += " NOT NULL";
        }
        if (!column.defaultValue.empty())
        {
            // The parentheses allow an expression as well as a plain literal.
            definition += " DEFAULT (" + column.defaultValue + ")";
        }
        definitions.push_back(definition);
        kept.push_back(sqltext::quoteId(column.name));
    }
    std::vector<std::string> insertedNames = kept;
    std::vector<std::string> copiedValues;
    for (const std::string& column : kept)
    {
        // The prefix keeps names unambiguous when the FROM clause joins another table that has a
        // column of the same name.
        copiedValues.push_back("t." + column);
    }
    // the row ids go along, so that a table keyed by them keeps its keys; rows that a join
    // repeats in a table without a key get new ones
    if (!hasRowidColumn && !(rebuild.repeatsRows && keyColumns.empty()))
    {
        // Put at the front of both lists, because INSERT pairs names and values by position.
        insertedNames.insert(insertedNames.begin(), "rowid");
        copiedValues.insert(copiedValues.begin(), "t.rowid");
    }
    for (const auto& added : rebuild.added)
    {
        definitions.push_back(sqltext::quoteId(added.first) + (added.second.empty() ? "" : " " + added.second));
        insertedNames.push_back(sqltext::quoteId(added.first));
    }
    // Must hold one expression for each added column, in the same order; SQLite refuses the copy
    // when the counts differ.
    copiedValues.insert(copiedValues.end(), rebuild.addedValues.begin(), rebuild.addedValues.end());
    if (keyKept && !keyColumns.empty())
    {
        std::vector<std::string> key;
        for (const auto& column : keyColumns)
        {
            key.push_back(column.second);
        }
        // The key is a constraint of the table, which also suits keys of several columns. A single
        // column declared INTEGER still becomes an alias of the row id in this form.
        definitions.push_back("PRIMARY KEY (" + joined(key, ", ") + ")");
    }

    std::vector<std::string> indexes;
    // Read before the table is dropped, since its indexes vanish with it. Indexes that SQLite made
    // for key or unique constraints have no SQL text and are left out.
    if (!readTexts(db,
                   "SELECT m.sql FROM sqlite_master m WHERE m.type = 'index' AND m.sql IS NOT NULL "
                   "AND m.tbl_name = ?1 COLLATE NOCASE AND NOT EXISTS (SELECT 1 FROM "
                   "pragma_index_info(m.name) i WHERE i.name = ?2 COLLATE NOCASE);",
                   {table, rebuild.removed}, indexes, error))
    {
        failedStep = "read indexes: ";
        return false;
    }

    const std::string quoted = sqltext::quoteId(table);
    const std::string rebuilt = sqltext::quoteId(SQLiteTable::GetRandomString(15));
    const std::string from = rebuild.from.empty() ? quoted + " AS t" : rebuild.from;
    // The order matters: the old name is free for the rename only after the drop, and the drop may
    // come only after the copy. For table soil with id INTEGER as key and ph removed, quoting left
    // aside, the steps are CREATE TABLE x (id INTEGER, PRIMARY KEY (id)), INSERT INTO x (rowid,
    // id) SELECT t.rowid, t.id FROM soil AS t, then the drop and the rename.
    const std::vector<std::pair<std::string, std::string>> steps{
        {"create new table: ", "CREATE TABLE " + rebuilt + " (" + joined(definitions, ", ") + ");"},
        {"copy rows: ", "INSERT INTO " + rebuilt + " (" + joined(insertedNames, ", ") + ") SELECT " +
                            joined(copiedValues, ", ") + " FROM " + from + ";"},
        {"drop original table: ", "DROP TABLE " + quoted + ";"},
        {"rename new table: ", "ALTER TABLE " + rebuilt + " RENAME TO " + quoted + ";"}};
    for (const auto& step : steps)
    {
        if (!exec(db, step.second, error))
        {
            failedStep = step.first;
            return false;
        }
    }
    // The stored statements name the original table, so they can run only after the rename.
    for (const std::string& sql : indexes)
    {
        if (!exec(db, sql, error))
        {
            failedStep = "re-create index: ";
            return false;
        }
    }
    return true;
}

bool RemoveSQLiteColumn(sqlite3* db, const std::string& table, const std::string& column, std::string& failedStep,
                        std::string& error, std::vector<std::string>* droppedIndexes)
{
    // a savepoint works inside and outside a caller's transaction and undoes only this removal
    if (!exec(db, "SAVEPOINT nm_remove_column;", error))
    {
        failedStep = "begin: ";
        return false;
    }
    // indexes over the column would make DROP COLUMN fail; they cannot outlive it anyway
    std::vector<std::string> dropped;
    // Origin 'c' selects indexes made by CREATE INDEX. Those behind a key or unique constraint
    // cannot be dropped on their own and are left to the rebuild.
    bool ok = readTexts(db,
                        "SELECT DISTINCT il.name FROM pragma_index_list(?1, 'main') AS il, "
                        "pragma_index_info(il.name, 'main') AS ii WHERE il.origin = 'c' AND ii.name = ?2 "
                        "COLLATE NOCASE;",
                        {table, column}, dropped, error);
    failedStep = ok ? std::string() : "read indexes: ";
    for (std::size_t i = 0; ok && i < dropped.size(); ++i)
    {
        ok = exec(db, "DROP INDEX main." + sqltext::quoteId(dropped[i]) + ";", error);
        failedStep = ok ? std::string() : "drop index: ";
    }
    if (ok)
    {
        // Kept apart from the caller's error, because a refused DROP COLUMN is no failure when the
        // rebuild then succeeds.
        std::string dropError;
        const std::string drop = "ALTER TABLE main." + sqltext::quoteId(table) + " DROP COLUMN " +
                                 sqltext::quoteId(column) + ";";
        // SQLite keeps key, unique and indexed columns: the table is made anew without it
        if (!exec(db, drop, dropError))
        {
            SQLiteRebuild rebuild;
            rebuild.removed = column;
            ok = RebuildSQLiteTable(db, table, rebuild, failedStep, error);
        }
    }
    if (ok && exec(db, "RELEASE nm_remove_column;", error))
    {
        // Reported only after the release, since a rollback would bring the indexes back.
        if (droppedIndexes != nullptr)
        {
            droppedIndexes->insert(droppedIndexes->end(), dropped.begin(), dropped.end());
        }
        return true;
    }
    std::string ignored;
    // ROLLBACK TO undoes the changes but leaves the savepoint in place, so RELEASE has to follow.
    // Its result goes into a separate text to keep the first reason in error.
    exec(db, "ROLLBACK TO nm_remove_column; RELEASE nm_remove_column;", ignored);
    return false;
}

} // namespace otb
