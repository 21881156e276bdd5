#ifndef NMMODELWINDOWTESTSUPPORT_H
#define NMMODELWINDOWTESTSUPPORT_H

#include <atomic>
#include <functional>
#include <memory>

#include <QThread>

#include <QSettings>

#include <gtest/gtest.h>

#include "NMGlobalHelper.h"
#include "NMModelController.h"
#include "NMTestComponents.h"
#include "ORVANEMainWin.h"

/*! A main window whose model controller hosts the test's components below "root"; the
 *  desktop settings the window stored are forgotten after each case. */
class NMModelWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        win = std::make_unique<ORVANEMainWin>();
        controller = NMGlobalHelper::getModelController();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(root(), nullptr);
    }

    void TearDown() override
    {
        win.reset();
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.clear();
    }

    /*! Runs \a change in the controller's thread, where the model's objects live. */
    void inModel(const std::function<void()>& change)
    {
        QMetaObject::invokeMethod(controller, change, Qt::BlockingQueuedConnection);
    }

    /*! A component \a name below "root" whose run lasts until \a release is set. */
    void addBlocker(const QString& name, std::atomic<bool>& release)
    {
        inModel([&] {
            auto* blocker = new NMTestComponent(name);
            blocker->onUpdate = [&release] {
                while (!release)
                {
                    QThread::msleep(5);
                }
            };
            controller->addComponent(blocker, root());
        });
    }

    /*! The canvas's root aggregate, which hosts the test components. */
    NMModelComponent* root() const { return controller->getComponent(QStringLiteral("root")); }

    std::unique_ptr<ORVANEMainWin> win;
    NMModelController* controller = nullptr;
};

#endif
