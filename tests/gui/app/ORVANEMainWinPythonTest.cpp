// Python's headers come before Qt's: Qt's 'slots' macro breaks Python's object.h.
#include <pybind11/embed.h>

#include <fstream>
#include <memory>
#include <stdexcept>

#include <QMetaObject>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMGlobalHelper.h"
#include "NMModelController.h"
#include "ORVANEMainWin.h"
#include "PythonBMI.h"

// Closing the window releases the Python models' modules and instances while the interpreter
// still runs.
TEST(NMMainWinPython, ClosingReleasesThePythonModelObjects)
{
    NMModelController controller;
    controller.registerPythonRequest(QStringLiteral("py"));
    ASSERT_NE(Py_IsInitialized(), 0);
    QTemporaryDir dir;
    std::ofstream((dir.path() + QStringLiteral("/closing.py")).toStdString()) << R"(
DELETED = []


class Model:
    def initialize(self, config):
        pass

    def __del__(self):
        DELETED.append("model")
)";
    bmi::PythonBMI bridge("closing", {dir.path().toStdString()}, "Model", "PyModel", &controller);
    bridge.Initialize("cfg.yaml");
    ASSERT_TRUE(bridge.isInitialised());

    auto win = std::make_unique<ORVANEMainWin>();
    win->close();
    {
        pybind11::gil_scoped_acquire gil;
        EXPECT_EQ(pybind11::len(pybind11::module_::import("closing").attr("DELETED")), 1u);
    }
    EXPECT_THROW(bridge.GetComponentName(), std::out_of_range) << "the model is gone until it is initialised again";
    win.reset();
    QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
}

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
