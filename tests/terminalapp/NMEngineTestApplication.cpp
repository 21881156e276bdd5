#include <gtest/gtest.h>

#include <QCoreApplication>

namespace
{
// the controller and the components expect an application object, as in the engine
class NMEngineTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "terminalapp_test";
        static char* argv[] = {name, nullptr};
        mApp = new QCoreApplication(argc, argv);
    }
    void TearDown() override
    {
        delete mApp;
    }

private:
    QCoreApplication* mApp = nullptr;
};

const ::testing::Environment* const gApp = ::testing::AddGlobalTestEnvironment(new NMEngineTestApplication);
} // namespace
