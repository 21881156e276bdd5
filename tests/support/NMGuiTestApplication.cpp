#include <memory>

#include <QAbstractItemModel>
#include <QApplication>

#include <gtest/gtest.h>

namespace
{
// Icons, colours and the model tester need a GUI application; signal spies keep the arguments
// of the model signals. A widget application, as qApp (in the tests and in the desktop library)
// takes the running application for one.
class NMGuiTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        mApp = std::make_unique<QApplication>(mArgc, mArgv);
        qRegisterMetaType<Qt::Orientation>();
        qRegisterMetaType<QList<QPersistentModelIndex>>();
        qRegisterMetaType<QAbstractItemModel::LayoutChangeHint>();
    }
    void TearDown() override { mApp.reset(); }

private:
    int mArgc = 1;
    char mName[16] = "gui_test";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QApplication> mApp;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new NMGuiTestApplication);
} // namespace
