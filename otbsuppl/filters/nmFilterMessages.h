#ifndef nmFilterMessages_h
#define nmFilterMessages_h

#include <string>

#include "itkObject.h"

namespace otb
{

/** Raises \a msg as the toolkit's error macro does in a member of \a filter: "itk::ERROR: ", the
 *  class name, the object's address in brackets, ": " and the message. For filter code that is
 *  compiled apart from the filter's template. */
[[noreturn]] void NMRaiseFilterError(const itk::Object& filter, const std::string& msg);

/** Shows \a msg through the toolkit's output window as its warning macro does in a member of
 *  \a filter, when the toolkit's warnings are on. */
void NMWarnFromFilter(const itk::Object& filter, const std::string& msg);

} // namespace otb

#endif
