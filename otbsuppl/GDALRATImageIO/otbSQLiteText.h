#ifndef otbSQLiteText_h
#define otbSQLiteText_h

#include <cstddef>
#include <string>
#include <vector>

#include "otbAttributeTable.h"

struct sqlite3;

namespace otb
{

/** The texts the SQLite table builds for SQLite: quoted names and literals, declared types, file
 *  names for SQLite's open calls and its error reports. */
namespace sqltext
{

// Long enough to ride out another connection's commit, short enough not to hang a model run.
constexpr int kBusyTimeoutMs = 5000;

/** The text of an SQLite failure: "SQLite3 ERROR #<code>: <message>". */
std::string errorText(int rc, const char* msg);
/** The same with the message of connection \a db, or of the code alone without a connection. */
std::string errorText(int rc, sqlite3* db);

/** \a name as an SQL identifier in double quotes. */
std::string quoteId(const std::string& name);
/** \a text as an SQL string literal in single quotes. */
std::string quoteLiteral(const std::string& text);
/** The quoted \a names, each after \a prefix, joined by \a sep. */
std::string joinQuoted(const std::vector<std::string>& names, const std::string& prefix, const std::string& sep);
std::string toUpper(std::string s);
std::string toLower(std::string s);

bool isInMemoryName(const std::string& name);
/** Only the in-memory URIs that the system itself generates are opened as URIs; any other
 *  name, even one beginning with "file:", is a plain path whose text cannot change the VFS,
 *  locking or other open parameters. */
bool isSystemMemoryUri(const std::string& name);
/** The name to hand to SQLite for \a name, adding SQLITE_OPEN_URI to \a flags for the
 *  system's own in-memory URIs. SQLite may be built to read "file:" names as URIs whatever
 *  the flags say, so any other name of that form is passed as the relative path it also is. */
std::string sqliteName(const std::string& name, int& flags);

/** The column type of a declared SQL type. */
AttributeTable::TableColumnType mapDeclaredType(const std::string& declType);
/** The SQL type declared for a column type. */
const char* declaredType(AttributeTable::TableColumnType type);
/** Positions of the '?' parameters of an SQL text: those outside string literals, quoted
 *  identifiers and comments. */
std::vector<std::size_t> parameterMarks(const std::string& sql);

} // namespace sqltext

} // namespace otb

#endif
