/*
 * Builds and reads the small pieces of text that pass between the attribute table code and SQLite.
 * The functions keep no state and depend only on their arguments, apart from an error message read
 * from a connection. Quoting works by doubling the delimiter inside the text, and parameterMarks
 * relies on the same rule to skip quoted parts when it looks for placeholders.
 */
#include "otbSQLiteText.h"

#include <algorithm>
#include <cctype>
#include <sstream>

#include <sqlite3.h>

namespace otb
{

namespace sqltext
{

std::string errorText(int rc, const char* msg)
{
    return "SQLite3 ERROR #" + std::to_string(rc) + ": " + (msg != nullptr ? msg : "");
}

std::string errorText(int rc, sqlite3* db)
{
    // The connection's message describes its most recent failed call, so fetch it before making
    // another call on db.
    return errorText(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

std::string quoteId(const std::string& name)
{
    std::string q = "\"";
    for (const char c : name)
    {
        q += c;
        if (c == '"')
        {
            // A doubled quote stands for one quote character, so a"b becomes "a""b" and cannot end
            // the identifier early.
            q += '"';
        }
    }
    return q + "\"";
}

std::string quoteLiteral(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
    {
        q += c;
        if (c == '\'')
        {
            q += '\'';
        }
    }
    return q + "'";
}

// Only the name is quoted, the prefix goes in as it is: names a and b with prefix t. and a comma
// separator give t."a",t."b". An empty list gives an empty string.
std::string joinQuoted(const std::vector<std::string>& names, const std::string& prefix,
                       const std::string& sep)
{
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
        {
            s += sep;
        }
        s += prefix + quoteId(names[i]);
    }
    return s;
}

std::string toUpper(std::string s)
{
    // The unsigned char parameter matters: std::toupper is undefined for negative values, which
    // bytes of UTF-8 text can have as plain char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string toLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isInMemoryName(const std::string& name)
{
    return name.find(":memory:") != std::string::npos || name.find("mode=memory") != std::string::npos;
}

bool isSystemMemoryUri(const std::string& name)
{
    const std::size_t q = name.find('?');
    if (name.compare(0, 5, "file:") != 0 || q == std::string::npos)
    {
        return false;
    }
    bool memory = false;
    std::stringstream params(name.substr(q + 1));
    std::string p;
    while (std::getline(params, p, '&'))
    {
        if (p == "mode=memory")
        {
            memory = true;
        }
        else if (p != "cache=shared" && p != "cache=private")
        {
            // One parameter outside the list rejects the whole name, so file:x?mode=memory&vfs=y
            // is not a system URI.
            return false;
        }
    }
    return memory;
}

std::string sqliteName(const std::string& name, int& flags)
{
    if (isSystemMemoryUri(name))
    {
        flags |= SQLITE_OPEN_URI;
        return name;
    }
    // The prefix stops SQLite from seeing a leading file: scheme; file:a.db becomes ./file:a.db.
    return name.compare(0, 5, "file:") == 0 ? "./" + name : name;
}

AttributeTable::TableColumnType mapDeclaredType(const std::string& declType)
{
    const std::string t = toUpper(declType);
    if (t == "INTEGER" || t == "INT")
    {
        return AttributeTable::ATTYPE_INT;
    }
    if (t == "REAL" || t == "NUMERIC")
    {
        return AttributeTable::ATTYPE_DOUBLE;
    }
    // Only whole names match, ignoring case, so VARCHAR(10) or BIGINT also end up as strings.
    return AttributeTable::ATTYPE_STRING;
}

const char* declaredType(AttributeTable::TableColumnType type)
{
    switch (type)
    {
    case AttributeTable::ATTYPE_INT:
        return "INTEGER";
    case AttributeTable::ATTYPE_DOUBLE:
        return "REAL";
    default:
        return "TEXT";
    }
}

// Returns ascending byte offsets; a='?' AND b=? yields only 12.
std::vector<std::size_t> parameterMarks(const std::string& sql)
{
    std::vector<std::size_t> marks;
    for (std::size_t i = 0; i < sql.size(); ++i)
    {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[')
        {
            const char close = c == '[' ? ']' : c;
            for (++i; i < sql.size(); ++i)
            {
                if (sql[i] == close)
                {
                    // a doubled quote continues the literal
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close)
                    {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
        }
        else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-')
        {
            i = sql.find('\n', i);
            if (i == std::string::npos)
            {
                // Leaving here is required: incrementing npos would wrap to 0 and scan the text
                // again without end.
                break;
            }
        }
        else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')
        {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos)
            {
                break;
            }
            ++i;
        }
        else if (c == '?')
        {
            marks.push_back(i);
        }
    }
    return marks;
}

} // namespace sqltext

} // namespace otb
