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

/** Raises the toolkit's process-aborted error with the text its progress reporter gives on an
 *  abort request: "Object ", the class name of \a filter and ": AbortGenerateDataOn". For a
 *  filter whose run ends on an abort request without a text of its own. */
[[noreturn]] void NMRaiseAborted(const itk::Object& filter);

/** Shows \a msg through the toolkit's output window as its warning macro does in a member of
 *  \a filter, when the toolkit's warnings are on. */
void NMWarnFromFilter(const itk::Object& filter, const std::string& msg);

} // namespace otb

#endif
