/*
 * Words errors, aborts and warnings as the toolkit's macros do, but about an object passed in,
 * since those macros work on their own this pointer.
 */
#include "nmFilterMessages.h"

#include <sstream>

#include "itkMacro.h"

namespace otb
{

void NMRaiseFilterError(const itk::Object& filter, const std::string& msg)
{
    std::ostringstream message;
    message << "itk::ERROR: " << filter.GetNameOfClass() << "(" << &filter << "): " << msg;
    throw itk::ExceptionObject(__FILE__, __LINE__, message.str().c_str(), ITK_LOCATION);
}

void NMRaiseAborted(const itk::Object& filter)
{
    // The constructor used here takes no description, so the text is set before the throw.
    itk::ProcessAborted e(__FILE__, __LINE__);
    e.SetDescription("Object " + std::string(filter.GetNameOfClass()) + ": AbortGenerateDataOn");
    throw e;
}

void NMWarnFromFilter(const itk::Object& filter, const std::string& msg)
{
    if (itk::Object::GetGlobalWarningDisplay())
    {
        // File and line are this helper's own; the class name and address identify the filter.
        std::ostringstream message;
        message << "WARNING: In " __FILE__ ", line " << __LINE__ << "\n"
                << filter.GetNameOfClass() << " (" << &filter << "): " << msg << "\n\n";
        itk::OutputWindowDisplayWarningText(message.str().c_str());
    }
}

} // namespace otb
