#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <unistd.h>

#include "NMModelController.h"
#include "NMSequentialIterComponent.h"
#include "NMTerminationWatch.h"

// A SIGTERM that arrives once the engine has taken the run in hand, but before the run begins
// (and clears its abort request), still aborts the run as it begins.
TEST(NMTerminationWatchDeathTest, ASIGTERMJustBeforeTheRunBeginsAbortsIt)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            NMTerminationWatch::install();
            NMModelController controller;
            auto* root = new NMSequentialIterComponent();
            root->setObjectName(QStringLiteral("root"));
            controller.addComponent(root);
            const NMTerminationWatch::RunScope scope(&controller);
            ::kill(::getpid(), SIGTERM);
            while (!NMTerminationWatch::wasTerminated())
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            // the watch has told the controller, which was not running yet
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            bool bAbortedAsItBegan = false;
            QObject::connect(&controller, &NMModelController::signalModelStarted,
                             [&] { bAbortedAsItBegan = controller.isModelAbortionRequested(); });
            controller.executeModel(QStringLiteral("root"));
            std::_Exit(bAbortedAsItBegan ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "Terminated \\(SIGTERM\\): the model run is aborted!");
}
