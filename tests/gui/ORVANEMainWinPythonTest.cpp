// Python's headers come before Qt's: Qt's 'slots' macro breaks Python's object.h.
#include <Python.h>

#include <memory>

#include <QMetaObject>

#include <gtest/gtest.h>

#include "NMGlobalHelper.h"
#include "NMModelController.h"
#include "ORVANEMainWin.h"

// The interpreter ends with the main window, after the model builder's controller has dropped
// its components, when the GUI thread may end it.

TEST(NMMainWinPython, EndsTheInterpreterThatTheGuiThreadStarted)
{
    NMModelController controller;
    controller.registerPythonRequest(QStringLiteral("py"));
    ASSERT_NE(Py_IsInitialized(), 0);
    auto win = std::make_unique<ORVANEMainWin>();
    win.reset();
    EXPECT_EQ(Py_IsInitialized(), 0);
}

TEST(NMMainWinPython, LeavesAnInterpreterThatAModelRunKeeps)
{
    auto win = std::make_unique<ORVANEMainWin>();
    NMModelController* controller = NMGlobalHelper::getModelController();
    ASSERT_NE(controller, nullptr);
    // the model builder's runs start it in the controller's thread, the only one that may end it
    QMetaObject::invokeMethod(
        controller, [controller] { controller->registerPythonRequest(QStringLiteral("py")); },
        Qt::BlockingQueuedConnection);
    ASSERT_NE(Py_IsInitialized(), 0);
    win.reset();
    EXPECT_NE(Py_IsInitialized(), 0) << "finalising from here would wait for a lock nobody gives back";
}
