#ifndef nmCubeSlice_h
#define nmCubeSlice_h

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace nm
{

/** Why the dimension mapping of the cube and slice filters cannot be used with
 * \a numDims dimensions, or "" when it can: it must name two different
 * dimensions from 1 to numDims (entries beyond the second are ignored). Checked
 * before any region is derived from it, since a number outside the range would
 * index outside the filter's lists. */
inline std::string DimMappingError(const std::vector<int>& mapping, unsigned int numDims)
{
    bool valid = mapping.size() >= 2 && mapping[0] != mapping[1];
    for (std::size_t k = 0; valid && k < 2; ++k)
    {
        valid = mapping[k] >= 1 && mapping[k] <= static_cast<int>(numDims);
    }
    if (valid)
    {
        return std::string();
    }
    std::ostringstream msg;
    msg << "The dimension mapping (";
    for (std::size_t k = 0; k < mapping.size(); ++k)
    {
        msg << (k > 0 ? ", " : "") << mapping[k];
    }
    msg << ") must name two different dimensions from 1 to " << numDims << "!";
    return msg.str();
}

/** Prints one parameter list of the cube and slice filters as "name: v1 v2
 * ...". */
template <class TIndent, class T>
void PrintValues(std::ostream& os, const TIndent& indent, const char* name, const std::vector<T>& values)
{
    os << indent << name << ":";
    for (const T& v : values)
    {
        os << " " << v;
    }
    os << std::endl;
}

} // namespace nm

#endif
