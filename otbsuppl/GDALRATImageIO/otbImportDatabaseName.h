#ifndef otbImportDatabaseName_h
#define otbImportDatabaseName_h

#include <string>

namespace otb
{

/** The table database that an import of the table file \a fileName (a CSV, shape or spreadsheet
 *  file, SQLiteTable::CreateFromVirtual) goes into: beside it, its name without the last
 *  extension and ".ovd"; empty for in-memory names. */
std::string ImportDatabaseName(const std::string& fileName);

} // namespace otb

#endif
