#include <pybind11/embed.h>

#include <thread>

#include <QDir>

#include <gtest/gtest.h>

#include "NMModelController.h"

namespace py = pybind11;

TEST(NMModelControllerPython, StartedOnceWithoutTheWorkingFolderOnThePath)
{
    NMModelController ctrl;
    ASSERT_FALSE(Py_IsInitialized());
    ctrl.registerPythonRequest(QStringLiteral("BMI"));
    ASSERT_TRUE(Py_IsInitialized());
    // the starting thread gave the lock up: any thread may now call into Python
    EXPECT_EQ(PyGILState_Check(), 0);

    // another thread first: it finds the state pybind11 shares ready
    long fromWorker = 0;
    std::thread worker([&] {
        py::gil_scoped_acquire gil;
        py::module_ sys = py::module_::import("sys");
        fromWorker = static_cast<long>(py::len(sys.attr("path")));
        const std::string cwd = QDir::currentPath().toStdString();
        for (const py::handle entry : sys.attr("path"))
        {
            const std::string p = entry.cast<std::string>();
            EXPECT_NE(p, "");
            EXPECT_NE(p, ".");
            EXPECT_NE(p, cwd);
        }
        // Debian's interpreter with NumPy is the one embedded
        py::module_ numpy = py::module_::import("numpy");
        EXPECT_EQ(numpy.attr("arange")(5).attr("sum")().cast<int>(), 10);
        EXPECT_EQ(sys.attr("version_info").attr("minor").cast<int>(), 11);
    });
    worker.join();

    long pathLength = 0;
    ctrl.registerPythonRequest(QStringLiteral("BMI"));
    {
        py::gil_scoped_acquire gil;
        pathLength = static_cast<long>(py::len(py::module_::import("sys").attr("path")));
    }
    EXPECT_EQ(fromWorker, pathLength);

    // another thread may not end it; the starting one does, with the lock taken back
    bool endedElsewhere = true;
    std::thread([&] { endedElsewhere = NMModelController::finalisePython(); }).join();
    EXPECT_FALSE(endedElsewhere);
    EXPECT_TRUE(NMModelController::finalisePython());
    EXPECT_FALSE(Py_IsInitialized());
}
