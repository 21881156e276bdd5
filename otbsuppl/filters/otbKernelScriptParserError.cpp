#include "otbKernelScriptParserError.h"

namespace otb
{

KernelScriptParserError::KernelScriptParserError(const char* file, unsigned int lineNumber)
    : itk::ExceptionObject(file, lineNumber)
{
}

KernelScriptParserError::KernelScriptParserError(const std::string& file, unsigned int lineNumber)
    : itk::ExceptionObject(file, lineNumber)
{
}

// out of line, so that the type information lives in this library for every catcher
KernelScriptParserError::~KernelScriptParserError() noexcept = default;

const char* KernelScriptParserError::GetNameOfClass() const
{
    return "KernelScriptParserError";
}

} // namespace otb
