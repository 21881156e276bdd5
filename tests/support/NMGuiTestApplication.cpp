#include <memory>

#include <QAbstractItemModel>
#include <QGuiApplication>

#include <gtest/gtest.h>

namespace
{
// Icons, colours and the model tester need a GUI application; signal spies keep the arguments
// of the model signals.
class NMGuiTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mApp = std::make_unique<QGuiApplication>(mArgc, mArgv);
        qRegisterMetaType<Qt::Orientation>();
        qRegisterMetaType<QList<QPersistentModelIndex>>();
        qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    }
    void TearDown() override { mApp.reset(); }

private:
    int mArgc = 1;
    char mName[16] = "gui_test";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QGuiApplication> mApp;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new NMGuiTestApplication);
} // namespace
