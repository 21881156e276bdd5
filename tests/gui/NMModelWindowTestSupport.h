#ifndef NMMODELWINDOWTESTSUPPORT_H
#define NMMODELWINDOWTESTSUPPORT_H

#include <functional>
#include <memory>

#include <QSettings>

#include <gtest/gtest.h>

#include "NMGlobalHelper.h"
#include "NMModelController.h"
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

    /*! The canvas's root aggregate, which hosts the test components. */
    NMModelComponent* root() const { return controller->getComponent(QStringLiteral("root")); }

    std::unique_ptr<ORVANEMainWin> win;
    NMModelController* controller = nullptr;
};

#endif
