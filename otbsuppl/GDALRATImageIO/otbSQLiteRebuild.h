#ifndef otbSQLiteRebuild_h
#define otbSQLiteRebuild_h

#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace otb
{

/** How RebuildSQLiteTable makes a table anew: without the column \a removed (any case; empty
 *  for none), with the columns \a added (name, declared type) appended, their values the SQL
 *  expressions \a addedValues read from \a from, the FROM clause of the copy in which the table
 *  is "t" (the table itself when empty). \a repeatsRows says that \a from may give a row more
 *  than once (a join). */
struct SQLiteRebuild
{
    std::string removed;
    std::vector<std::pair<std::string, std::string>> added;
    std::vector<std::string> addedValues;
    std::string from;
    bool repeatsRows = false;
};

/** Makes \a table of \a db anew from its own column definitions (declared types, NOT NULL,
 *  defaults), with its primary key unless that has a removed column, its row ids (so that a
 *  key of them stays) and its other indexes, as \a rebuild says. Runs inside the caller's
 *  transaction, which undoes it on failure; false with the step that failed in \a failedStep
 *  ("copy rows: ") and SQLite's reason in \a error. */
bool RebuildSQLiteTable(sqlite3* db, const std::string& table, const SQLiteRebuild& rebuild, std::string& failedStep,
                        std::string& error);

/** Removes \a column from \a table of \a db, keeping the rows, the key and the indexes of the
 *  other columns: the indexes over the column go, then the column; where SQLite cannot drop it
 *  (a key or unique column, one an index or view needs), the table is made anew without it
 *  (RebuildSQLiteTable). All or nothing, inside or outside a caller's transaction. The names of
 *  the indexes that went with the column are added to \a droppedIndexes when given. */
bool RemoveSQLiteColumn(sqlite3* db, const std::string& table, const std::string& column, std::string& failedStep,
                        std::string& error, std::vector<std::string>* droppedIndexes = nullptr);

} // namespace otb

#endif
