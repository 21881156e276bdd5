#ifndef nmScriptBinding_h
#define nmScriptBinding_h

#include <string>
#include <utility>
#include <vector>

#include "nmKernelScript.h"

namespace otb
{

namespace nmkernelscript
{

struct NameTrace;

/** Columns of one cached table, one value per row from the lowest row id on. */
typedef std::vector<std::vector<double>> TableColumns;

/** What the callbacks of one thread's parsers may read; names are looked up in short lists,
 *  which beats a tree for the few inputs a script has. */
struct ScriptBinding
{
    double key;
    long thid;
    bool bNeighbourhood;
    /** The thread's neighbourhood iterator of each image, of the filter's input type: only the
     *  filter's kwinVal, which knows that type, reads them. */
    std::vector<std::pair<std::string, const void*>> images;
    std::vector<std::pair<std::string, const TableColumns*>> tables;
    const std::vector<double>* distances;
    /** Where the name callbacks note the names a statement's first evaluation passes. */
    NameTrace* trace;
};

/** The binding a callback was registered with, when \a filterKey is its filter's key. */
inline const ScriptBinding& CheckedBinding(const char* function, const void* binding, double filterKey)
{
    const ScriptBinding* b = static_cast<const ScriptBinding*>(binding);
    if (b->key != filterKey)
    {
        KeyError(function, filterKey);
    }
    return *b;
}

} // namespace nmkernelscript

} // namespace otb

#endif
