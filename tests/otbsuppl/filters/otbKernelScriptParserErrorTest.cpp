/*
 * Checks the parser error's texts: the defaults its file-and-line constructors fill in, and that
 * set texts survive a throw by value, a catch through the ITK base class and an assignment.
 */
#include <string>

#include <gtest/gtest.h>

#include "otbKernelScriptParserError.h"

namespace
{

TEST(KernelScriptParserError, FileAndLineWithDefaultTexts)
{
    const otb::KernelScriptParserError fromText("script.cpp", 10);
    const otb::KernelScriptParserError fromString(std::string("script.cpp"), 10);
    // Both constructors, from a C string and from a std::string, must give the same result.
    for (const otb::KernelScriptParserError* e : {&fromText, &fromString})
    {
        EXPECT_STREQ(e->GetFile(), "script.cpp");
        EXPECT_EQ(e->GetLine(), 10u);
        EXPECT_STREQ(e->GetDescription(), "None");
        EXPECT_STREQ(e->GetLocation(), "Unknown");
        EXPECT_STREQ(e->GetNameOfClass(), "KernelScriptParserError");
    }
}

TEST(KernelScriptParserError, CaughtAsItkExceptionWithItsTexts)
{
    otb::KernelScriptParserError thrown;
    // Without a file and line the description starts empty, not as "None".
    EXPECT_STREQ(thrown.GetDescription(), "");
    thrown.SetDescription("Image name conflict error");
    thrown.SetLocation("CacheInputData");
    try
    {
        throw thrown;
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_STREQ(e.GetNameOfClass(), "KernelScriptParserError");
        EXPECT_STREQ(e.GetDescription(), "Image name conflict error");
        EXPECT_STREQ(e.GetLocation(), "CacheInputData");
    }

    otb::KernelScriptParserError assigned("other.cpp", 1);
    // Assignment takes over the file name too, so "other.cpp" gives way to the empty name of the
    // source.
    assigned = thrown;
    EXPECT_STREQ(assigned.GetDescription(), "Image name conflict error");
    EXPECT_STREQ(assigned.GetFile(), "");
}

} // namespace
