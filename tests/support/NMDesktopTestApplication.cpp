#include <memory>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{
// The desktop classes need a widget application. Settings, dialogs and the user settings
// start in the home and configuration folders: both are temporary folders of the test run, set
// before the application reads them.
class NMDesktopTestApplication : public ::testing::Environment
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.isValid());
        qputenv("HOME", mHome.path().toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", QDir(mHome.path()).filePath(QStringLiteral(".config")).toLocal8Bit());
        // Qt's own dialogs, not a desktop's
        qputenv("QT_QPA_PLATFORMTHEME", QByteArray());
        mApp = std::make_unique<QApplication>(mArgc, mArgv);
    }
    void TearDown() override { mApp.reset(); }

private:
    QTemporaryDir mHome;
    int mArgc = 1;
    char mName[16] = "desktop_test";
    char* mArgv[2] = {mName, nullptr};
    std::unique_ptr<QApplication> mApp;
};

const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new NMDesktopTestApplication);
} // namespace
