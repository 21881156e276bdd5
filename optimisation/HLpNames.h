#ifndef HLPNAMES_H
#define HLPNAMES_H

#include <string>

/*! \brief Row and column names as lp_solve's model and its LP files hold them.
 *
 *  lp_solve's LP reader takes a name that begins with a letter and holds only letters, digits
 *  and the characters _[]{}/.&#$'@^; the engine's names hold ":", "+", "-" and anything a
 *  settings file gives. A name of that form is kept as it is; in any other name each other
 *  byte and each "~" becomes "~" and two lower-case hex digits, and a name that does not begin
 *  with a letter is preceded by "N~_". The coding is one to one, so the model names it gives
 *  are unique when the names are.
 */
namespace hlpnames
{
/*! \a name as the model and the LP file hold it. */
std::string lpName(const std::string& name);
/*! The name that lpName made \a lpName of; a name that lpName cannot have made is kept. */
std::string plainName(const std::string& lpName);
} // namespace hlpnames

#endif
