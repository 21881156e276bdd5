#include <memory>

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace
{
// Components, signals and thread affinity need an application object in the main thread.
class NMTestApplication : public ::testing::Environment
{
public:
    void SetUp() override { mApp = std::make_unique<QCoreApplication>(mArgc, mArgv); }
    void TearDown() override { mApp.reset(); }

private:
    int mArgc = 1;
    char mName[16] = "modelcore_test";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QCoreApplication> mApp;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new NMTestApplication);
} // namespace
