/*
 * Compares the text NMMfwException produces with literal expectations. One parameterised suite
 * feeds type numbers 0 to 14 through a cast to the enum and checks the type text as well as the
 * message of an exception with nothing else set. Two further tests fill in source, description and
 * execution stack info step by step, reading what() after the changes, and throw an exception to
 * read its text back in a handler.
 */
#include <gtest/gtest.h>

#include "NMMfwException.h"

struct ExceptionTypeCase
{
    int type;
    const char* text;
};

void PrintTo(const ExceptionTypeCase& c, std::ostream* os)
{
    *os << "type " << c.type;
}

class NMMfwExceptionTypes : public ::testing::TestWithParam<ExceptionTypeCase>
{
};

TEST_P(NMMfwExceptionTypes, TypeTextAndBareMessage)
{
    const ExceptionTypeCase& c = GetParam();
    NMMfwException e(static_cast<NMMfwException::ExceptionType>(c.type));
    EXPECT_EQ(e.type2string(), c.text);
    // The closing blank is there even without source, stack info and description: type 2 gives
    // "EXCEPTION - NMProcess: Invalid input. ", and type 14, whose text is empty, leaves two
    // blanks after the dash.
    EXPECT_EQ(std::string(e.what()), std::string("EXCEPTION - ") + c.text + " ");
}

INSTANTIATE_TEST_SUITE_P(
    AllTypes, NMMfwExceptionTypes,
    ::testing::Values(ExceptionTypeCase{0, "NMProcess: Uninitialised data object."},
                      ExceptionTypeCase{1, "NMProcess: Uninitialised process object."},
                      ExceptionTypeCase{2, "NMProcess: Invalid input."},
                      ExceptionTypeCase{3, "NMProcess: Invalid parameter."},
                      ExceptionTypeCase{4, "NMProcess: Missing parameter."},
                      ExceptionTypeCase{5, "NMProcess: Execution error."},
                      ExceptionTypeCase{6, "NMDataComponent: Invalid parameter."},
                      ExceptionTypeCase{7, "NMModelController: Specified component is not registered."},
                      ExceptionTypeCase{8, "DUZiziz: Invalid paramter."},
                      ExceptionTypeCase{9, "NMModelComponent: Recursive update."},
                      ExceptionTypeCase{10, "NMModelComponent: Invalid UserID."},
                      ExceptionTypeCase{11, "NMModelComponent: Ivalid parameter."},
                      ExceptionTypeCase{12, "NMModelComponent: Uninitialised data object."},
                      ExceptionTypeCase{13, "Unspecified problem."}, ExceptionTypeCase{14, ""}));

TEST(NMMfwException, MessageIsRebuiltByEverySetter)
{
    NMMfwException e(NMMfwException::NMProcess_InvalidInput);
    e.setSource("X");
    e.setDescription("no input");
    EXPECT_STREQ(e.what(), "EXCEPTION - X: NMProcess: Invalid input. no input");

    e.setExecStackInfo("Aggr step #1: Comp step #2");
    // The place in the message is fixed and does not follow the order of the calls: stack info set
    // last still lands before the description and gains a full stop.
    EXPECT_STREQ(e.what(), "EXCEPTION - X: NMProcess: Invalid input. Aggr step #1: Comp step #2. no input");

    e.setType(NMMfwException::Unspecified);
    EXPECT_STREQ(e.what(), "EXCEPTION - X: Unspecified problem. Aggr step #1: Comp step #2. no input");
    EXPECT_EQ(e.getSource(), "X");
    EXPECT_EQ(e.getDescription(), "no input");
    EXPECT_EQ(e.getExecStackInfo(), "Aggr step #1: Comp step #2");
    EXPECT_EQ(e.getType(), NMMfwException::Unspecified);
}

TEST(NMMfwException, CopyKeepsTextAndThrowsByValue)
{
    try
    {
        NMMfwException e(NMMfwException::NMProcess_MissingParameter);
        e.setSource("Reader");
        e.setDescription("FileName");
        // The local e is gone once the handler runs, so the text must belong to the thrown object.
        throw e;
    }
    catch (const std::exception& caught)
    {
        EXPECT_STREQ(caught.what(), "EXCEPTION - Reader: NMProcess: Missing parameter. FileName");
    }
}
