#include <pybind11/embed.h>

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

    py::module_ sys = py::module_::import("sys");
    const auto pathLength = py::len(sys.attr("path"));
    ctrl.registerPythonRequest(QStringLiteral("BMI"));
    EXPECT_EQ(py::len(sys.attr("path")), pathLength);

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
}
