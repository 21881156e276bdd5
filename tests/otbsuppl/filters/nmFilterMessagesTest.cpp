/*
 * Checks that the errors, aborts and warnings sent through otb's helper functions read like those
 * of the toolkit's own macros and progress reporter. Both texts are produced for one MacroUser
 * object and then compared, since error and warning texts contain the object's address. Errors and
 * aborts are read from the caught exception, while warnings go through a file window that stands
 * in for the toolkit's output window during the call.
 */
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkFileOutputWindow.h"
#include "itkObjectFactory.h"
#include "itkProcessObject.h"
#include "itkProgressReporter.h"
#include "nmFilterMessages.h"
#include "nmTableTestSupport.h"

namespace
{

/** A filter that raises and warns through the toolkit's own macros, and whose abort request the
 *  toolkit's progress reporter answers. */
class MacroUser : public itk::ProcessObject
{
public:
    typedef MacroUser Self;
    typedef itk::SmartPointer<Self> Pointer;
    itkNewMacro(Self);
    itkTypeMacro(MacroUser, itk::ProcessObject);

    void Fail(const std::string& msg) const { itkExceptionMacro(<< msg); }
    void Warn(const std::string& msg) const { itkWarningMacro(<< msg); }
};

/** The text of what \a raise throws as a TException (any other error escapes the test). */
template <class TException = itk::ExceptionObject>
std::string description(const std::function<void()>& raise)
{
    try
    {
        raise();
    }
    catch (const TException& e)
    {
        return e.GetDescription();
    }
    // Reached only when raise returns normally. The failure is recorded and the empty text lets
    // the caller's comparisons go on.
    ADD_FAILURE() << "nothing raised";
    return std::string();
}

/** \a text without its first line, which names the source file and line. */
std::string afterFirstLine(const std::string& text)
{
    const std::size_t end = text.find('\n');
    return end == std::string::npos ? std::string() : text.substr(end + 1);
}

const std::vector<std::string> kMessages = {"Zone Image has not been specified!", "Unknown method 'x'!", ""};

TEST(NMFilterMessages, ErrorsReadAsTheToolkitsErrorMacroWritesThem)
{
    MacroUser::Pointer filter = MacroUser::New();
    for (const std::string& msg : kMessages)
    {
        const std::string ours = description([&] { otb::NMRaiseFilterError(*filter, msg); });
        EXPECT_EQ(ours, description([&] { filter->Fail(msg); }));
        // With a start position of 0, rfind can match only at the very beginning, so 0 means that
        // the text starts with the prefix.
        EXPECT_EQ(ours.rfind("itk::ERROR: MacroUser(0x", 0), 0u) << ours;
    }
}

TEST(NMFilterMessages, AnAbortReadsAsTheToolkitsProgressReporterRaisesIt)
{
    MacroUser::Pointer filter = MacroUser::New();
    filter->AbortGenerateDataOn();
    const std::string ours = description<itk::ProcessAborted>([&] { otb::NMRaiseAborted(*filter); });
    EXPECT_EQ(ours, "Object MacroUser: AbortGenerateDataOn");
    EXPECT_EQ(ours, description<itk::ProcessAborted>([&] {
                  // One pixel and one update make the first CompletedPixel call the one that looks
                  // at the abort flag.
                  itk::ProgressReporter progress(filter, 0, 1, 1);
                  progress.CompletedPixel();
              }));
}

class NMFilterWarnings : public nmtest::TempDirTest
{
protected:
    /** What \a warn shows through the toolkit's output window, kept in a file of the fixture. */
    std::string shown(const std::function<void()>& warn)
    {
        const std::string file = path("warning" + std::to_string(mShown++) + ".txt");
        // Holding the earlier window in a smart pointer keeps it alive until it is put back.
        itk::OutputWindow::Pointer previous = itk::OutputWindow::GetInstance();
        {
            // The last reference to this window ends with the inner block, so its file is closed
            // before it is read below.
            itk::FileOutputWindow::Pointer window = itk::FileOutputWindow::New();
            window->SetFileName(file.c_str());
            window->FlushOn();
            itk::OutputWindow::SetInstance(window);
            warn();
            itk::OutputWindow::SetInstance(previous);
        }
        // When nothing was shown the file is empty or was not created, and both read as an empty
        // text.
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Numbers the files, so that two calls in one test write warning0.txt and warning1.txt instead
    // of sharing one.
    int mShown = 0;
};

TEST_F(NMFilterWarnings, ReadAsTheToolkitsWarningMacroWritesThemWhileWarningsAreOn)
{
    MacroUser::Pointer filter = MacroUser::New();
    // The flag is global to the process, so its value is kept here and restored at the end for the
    // tests that follow.
    const bool display = itk::Object::GetGlobalWarningDisplay();
    itk::Object::GlobalWarningDisplayOn();
    for (const std::string& msg : kMessages)
    {
        const std::string ours = shown([&] { otb::NMWarnFromFilter(*filter, msg); });
        EXPECT_EQ(ours.rfind("WARNING: In ", 0), 0u) << ours;
        EXPECT_NE(ours.find("MacroUser (0x"), std::string::npos) << ours;
        EXPECT_EQ(afterFirstLine(ours), afterFirstLine(shown([&] { filter->Warn(msg); })));
    }
    itk::Object::GlobalWarningDisplayOff();
    EXPECT_EQ(shown([&] { otb::NMWarnFromFilter(*filter, "not shown"); }), "");
    itk::Object::SetGlobalWarningDisplay(display);
}

} // namespace
