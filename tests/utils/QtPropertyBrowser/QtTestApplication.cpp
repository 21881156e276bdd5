#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include "QtPropertyTestSupport.h"

namespace
{
// Widgets need an application object. The tests run on the offscreen platform (set by the test
// environment) and in the Fusion style, so that painting is the same on every machine.
class QtTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mApp = std::make_unique<QApplication>(mArgc, mArgv);
        QApplication::setStyle(QStringLiteral("Fusion"));
        qRegisterMetaType<QtBrowserItem*>();
        qRegisterMetaType<QtProperty*>();
    }
    void TearDown() override { mApp.reset(); }

private:
    int mArgc = 1;
    char mName[32] = "qtpropertybrowser_test";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QApplication> mApp;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QtTestApplication);
} // namespace
