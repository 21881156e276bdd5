/*
 * Gives kernel script errors a type of their own below itk::ExceptionObject, so that a handler can
 * catch them apart from other toolkit errors or together with them; it adds no data to the base
 * class.
 */
#ifndef otbKernelScriptParserError_h
#define otbKernelScriptParserError_h

#include <string>

#include "itkMacro.h"

namespace otb
{

/** \brief The exception thrown for errors in a user's kernel script. */
class KernelScriptParserError : public itk::ExceptionObject
{
public:
    KernelScriptParserError() = default;
    KernelScriptParserError(const char* file, unsigned int lineNumber);
    KernelScriptParserError(const std::string& file, unsigned int lineNumber);
    KernelScriptParserError(const KernelScriptParserError& orig) = default;
    KernelScriptParserError& operator=(const KernelScriptParserError& orig) = default;
    ~KernelScriptParserError() noexcept override;

    const char* GetNameOfClass() const override;
};

} // namespace otb

#endif
