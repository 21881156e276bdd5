#include "PythonBMI.h"

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <stdexcept>
#include <thread>
#include <utility>

namespace py = pybind11;

namespace orvane_python
{
namespace
{
using RegistryKey = std::pair<const void*, std::string>;
using Registry = std::map<RegistryKey, py::object>;

// Made once and never destroyed: unloading the library after the interpreter has gone must not
// touch Python objects. releaseRegistry empties them while the interpreter still runs.
Registry& ctrlPyModules()
{
    static auto* modules = new Registry();
    return *modules;
}

Registry& ctrlPyObjects()
{
    static auto* objects = new Registry();
    return *objects;
}

/*! Hooks releaseRegistry into Python's exit handling, once per interpreter. */
void releaseAtExit()
{
    py::module_ sys = py::module_::import("sys");
    if (py::hasattr(sys, "_orvane_bmi_release"))
    {
        return;
    }
    py::cpp_function release([] { releaseRegistry(); });
    py::module_::import("atexit").attr("register")(release);
    sys.attr("_orvane_bmi_release") = release;
}
} // namespace

void interruptMainThread()
{
    if (Py_IsInitialized() == 0)
    {
        return;
    }
    // Not PyErr_SetInterrupt: it does nothing when the program started with SIGINT ignored, as
    // a background job or a batch system starts it. The exception is raised through the
    // interpreter lock, which a model that computes hands over at its next switch; a thread of
    // its own waits for it, so that the caller never waits for the model.
    std::thread(
        []
        {
            const PyGILState_STATE state = PyGILState_Ensure();
            PyObject* threading = PyImport_ImportModule("threading");
            PyObject* mainThread =
                threading != nullptr ? PyObject_CallMethod(threading, "main_thread", nullptr) : nullptr;
            PyObject* ident = mainThread != nullptr ? PyObject_GetAttrString(mainThread, "ident") : nullptr;
            if (ident != nullptr)
            {
                PyThreadState_SetAsyncExc(PyLong_AsUnsignedLong(ident), PyExc_KeyboardInterrupt);
            }
            PyErr_Clear();
            Py_XDECREF(ident);
            Py_XDECREF(mainThread);
            Py_XDECREF(threading);
            PyGILState_Release(state);
        })
        .detach();
}

void releaseRegistry()
{
    if (Py_IsInitialized() == 0)
    {
        return;
    }
    py::gil_scoped_acquire gil;
    // entry by entry in key order, each reference dropped as its entry goes
    for (Registry* registry : {&ctrlPyObjects(), &ctrlPyModules()})
    {
        for (auto it = registry->begin(); it != registry->end();)
        {
            it = registry->erase(it);
        }
    }
}
} // namespace orvane_python

namespace bmi
{
namespace
{
using orvane_python::ctrlPyModules;
using orvane_python::ctrlPyObjects;
using orvane_python::Registry;
using orvane_python::RegistryKey;

const char* const kNumberQualifiers[] = {"gridsize", "gridrank", "itemsize"};

/*! The NumPy element type of a variable's values from the model's type text and item size, or
 *  none for a pair that the bridge does not exchange. */
py::dtype elementType(const std::string& type, int itemsize)
{
    const bool real = type.find("float") != std::string::npos || type.find("double") != std::string::npos;
    const bool integer = type.find("int") != std::string::npos || type.find("long") != std::string::npos;
    if (real && itemsize == 4)
    {
        return py::dtype::of<float>();
    }
    if (real && itemsize == 8)
    {
        return py::dtype::of<double>();
    }
    if (integer && itemsize == 4)
    {
        return py::dtype::of<std::int32_t>();
    }
    if (integer && itemsize == 8)
    {
        return py::dtype::of<std::int64_t>();
    }
    return py::dtype();
}

/*! Whether NumPy's element kind \a kind fits the model's type text. */
bool kindFits(char kind, const std::string& type)
{
    if (type.find("float") != std::string::npos || type.find("double") != std::string::npos)
    {
        return kind == 'f';
    }
    if (type.find("int") != std::string::npos || type.find("long") != std::string::npos)
    {
        return kind == 'i' || kind == 'u';
    }
    return kind == 'i' || kind == 'u' || kind == 'f' || kind == 'b';
}

/*! Runs \a func; a conversion error, a Python error (its type and message) or another standard
 *  exception goes to \a report with its text, and the result is false. */
template <class Func>
bool logged(Func&& func, const std::function<void(const std::string&)>& report)
{
    try
    {
        func();
        return true;
    }
    catch (const py::cast_error& e)
    {
        report(e.what());
    }
    catch (const py::error_already_set& e)
    {
        report(e.what());
    }
    catch (const std::exception& e)
    {
        report(e.what());
    }
    return false;
}
} // namespace

PythonBMI::PythonBMI(std::string pymodulename, std::vector<std::string> pythonpath, std::string bmiclass,
                     std::string wrappername, const void* owner)
    : mPyModuleName(std::move(pymodulename)),
      mPythonPath(std::move(pythonpath)),
      mBMIClass(std::move(bmiclass)),
      mBMIWrapperName(std::move(wrappername)),
      mOwner(owner)
{
}

void PythonBMI::setWrapLog(NMBMIWrapper* wrap, WrapLogFunc func)
{
    mBMIWrap = wrap;
    mWrapLogFunc = func;
}

void PythonBMI::bmilog(int ilevel, const char* msg)
{
    if (mBMIWrap != nullptr && mWrapLogFunc != nullptr)
    {
        (mBMIWrap->*mWrapLogFunc)(ilevel, msg);
    }
    else
    {
        std::cerr << mBMIWrapperName << " - PythonBMI: " << msg << std::endl;
    }
}

void PythonBMI::log(int level, const std::string& msg)
{
    bmilog(level, msg.c_str());
}

namespace
{
/*! The registered instance; std::out_of_range for a component whose model did not initialise. */
py::object& modelOf(const void* owner, const std::string& name)
{
    return ctrlPyObjects().at({owner, name});
}

/*! The model's \a method called with \a args. */
template <class... Args>
py::object callModel(const void* owner, const std::string& name, const char* method, Args&&... args)
{
    return modelOf(owner, name).attr(method)(std::forward<Args>(args)...);
}

/*! The model's \a method called with \a args, under the interpreter lock, its result as a T. */
template <class T, class... Args>
T forwarded(const void* owner, const std::string& name, const char* method, Args&&... args)
{
    py::gil_scoped_acquire gil;
    return callModel(owner, name, method, std::forward<Args>(args)...).template cast<T>();
}
} // namespace

void PythonBMI::addSearchPath()
{
    py::list path = py::module_::import("sys").attr("path");
    std::string shown;
    // before the standard folders, so that a model module is not shadowed by one of theirs
    std::size_t pos = 0;
    for (const std::string& folder : mPythonPath)
    {
        shown += (shown.empty() ? "" : ":") + folder;
        if (!path.contains(py::str(folder)))
        {
            path.attr("insert")(pos, folder);
            ++pos;
        }
    }
    log(2, "PythonBMI::initialize - added '" + shown + "' to system path!");
}

void PythonBMI::initialiseModel(const std::string& config_file)
{
    addSearchPath();
    const RegistryKey key{mOwner, mBMIWrapperName};
    Registry& modules = ctrlPyModules();
    Registry& objects = ctrlPyObjects();

    auto module = modules.find(key);
    if (objects.count(key) != 0 && module != modules.end() &&
        module->second.attr("__name__").cast<std::string>() == mPyModuleName)
    {
        log(2, "Re-loading module '" + mPyModuleName + "' ...");
        module->second = py::module_::import("importlib").attr("reload")(module->second);
        log(2, "Instantiate model class '" + mBMIClass + "' ...");
        py::object& instance = objects[key];
        instance = module->second.attr(mBMIClass.c_str())();
        instance.attr("initialize")(config_file);
        log(2, "'" + mBMIClass + "' successfully re-initialised!");
        return;
    }
    // first use, or the configuration names another module now
    objects.erase(key);
    modules.erase(key);

    // a module already loaded (by a step whose model then failed) is read from its source again
    const bool loaded = py::module_::import("sys").attr("modules").contains(mPyModuleName);
    py::object imported = py::module_::import(mPyModuleName.c_str());
    if (loaded)
    {
        imported = py::module_::import("importlib").attr("reload")(imported);
    }
    log(2, "Module '" + mPyModuleName + "' imported");
    py::object instance = imported.attr(mBMIClass.c_str())();
    if (instance.is_none())
    {
        log(4, "Python BMI model '" + mBMIClass + "' instantiation failed!");
        return;
    }
    log(2, "Python BMI model '" + mBMIClass + "' instantiated");
    instance.attr("initialize")(config_file);
    log(2, "Python BMI model '" + mBMIClass + "' initialised");
    log(2, "PythonBMI: intitialisation complete!");

    orvane_python::releaseAtExit();
    modules.emplace(key, imported);
    objects.emplace(key, instance);
}

void PythonBMI::Initialize(std::string config_file)
{
    mbInitialised = false;
    if (Py_IsInitialized() == 0)
    {
        log(4, "No python interpreter available! PythonBMI initialisation failed!");
        return;
    }
    py::gil_scoped_acquire gil;
    const bool ok = logged([&] { initialiseModel(config_file); }, [this](const std::string& e) { log(4, e); });
    const RegistryKey key{mOwner, mBMIWrapperName};
    if (ok && ctrlPyObjects().count(key) != 0)
    {
        mbInitialised = true;
        return;
    }
    // an instance that failed to (re-)initialise is not driven in its stead
    ctrlPyObjects().erase(key);
    ctrlPyModules().erase(key);
}

void PythonBMI::Update()
{
    py::gil_scoped_acquire gil;
    py::object& model = modelOf(mOwner, mBMIWrapperName);
    if (model.is_none())
    {
        log(4, "PythonBMI::Update() - Python module object invalid!");
        return;
    }
    logged([&] { model.attr("update")(); }, [this](const std::string& e) { log(4, e); });
}

void PythonBMI::UpdateUntil(double time)
{
    py::gil_scoped_acquire gil;
    callModel(mOwner, mBMIWrapperName, "update_until", time);
}

void PythonBMI::Finalize()
{
    py::gil_scoped_acquire gil;
    callModel(mOwner, mBMIWrapperName, "finalize");
}

namespace
{
/*! Appends the texts of \a sequence to \a texts, one by one, up to the first that is none. */
void appendTexts(const py::object& sequence, std::vector<std::string>& texts)
{
    for (const py::handle item : sequence)
    {
        texts.push_back(item.cast<std::string>());
    }
}
} // namespace

std::string PythonBMI::GetComponentName()
{
    return forwarded<std::string>(mOwner, mBMIWrapperName, "get_component_name");
}

int PythonBMI::GetInputItemCount()
{
    return forwarded<int>(mOwner, mBMIWrapperName, "get_input_item_count");
}

int PythonBMI::GetOutputItemCount()
{
    return forwarded<int>(mOwner, mBMIWrapperName, "get_output_item_count");
}

std::vector<std::string> PythonBMI::GetInputVarNames()
{
    py::gil_scoped_acquire gil;
    std::vector<std::string> names;
    appendTexts(callModel(mOwner, mBMIWrapperName, "get_input_var_names"), names);
    return names;
}

std::vector<std::string> PythonBMI::GetOutputVarNames()
{
    py::gil_scoped_acquire gil;
    std::vector<std::string> names;
    logged([&] { appendTexts(callModel(mOwner, mBMIWrapperName, "get_output_var_names"), names); },
        [this](const std::string& e) { log(4, "PythonBMI::GetOutputVarNames() - " + e); });
    return names;
}

int PythonBMI::GetVarGrid(std::string name)
{
    return forwarded<int>(mOwner, mBMIWrapperName, "get_var_grid", name);
}

std::string PythonBMI::GetVarType(std::string name)
{
    return forwarded<std::string>(mOwner, mBMIWrapperName, "get_var_type", name);
}

std::string PythonBMI::GetVarUnits(std::string name)
{
    return forwarded<std::string>(mOwner, mBMIWrapperName, "get_var_units", name);
}

int PythonBMI::GetVarItemsize(std::string name)
{
    return forwarded<int>(mOwner, mBMIWrapperName, "get_var_itemsize", name);
}

int PythonBMI::GetVarNbytes(std::string name)
{
    return GetVarItemsize(name) * GetGridSize(GetVarGrid(name));
}

std::string PythonBMI::GetVarLocation(std::string name)
{
    return forwarded<std::string>(mOwner, mBMIWrapperName, "get_var_location", name);
}

double PythonBMI::GetCurrentTime()
{
    return forwarded<double>(mOwner, mBMIWrapperName, "get_current_time");
}

double PythonBMI::GetStartTime()
{
    return forwarded<double>(mOwner, mBMIWrapperName, "get_start_time");
}

double PythonBMI::GetEndTime()
{
    return forwarded<double>(mOwner, mBMIWrapperName, "get_end_time");
}

std::string PythonBMI::GetTimeUnits()
{
    return forwarded<std::string>(mOwner, mBMIWrapperName, "get_time_units");
}

double PythonBMI::GetTimeStep()
{
    return forwarded<double>(mOwner, mBMIWrapperName, "get_time_step");
}

// Not forwarded: nothing in the system reads values by copy or by index.
void PythonBMI::GetValue(std::string, void*) {}
void PythonBMI::GetValueAtIndices(std::string, void*, int*, int) {}
void PythonBMI::SetValueAtIndices(std::string, int*, int, void*) {}

void* PythonBMI::GetValuePtr(std::string name)
{
    py::gil_scoped_acquire gil;
    py::object& model = modelOf(mOwner, mBMIWrapperName);
    if (model.is_none())
    {
        log(4, "PythonBMI::GetValuePtr(): Python object not initialised!");
        return nullptr;
    }
    void* address = nullptr;
    logged(
        [&] {
            py::object value = model.attr("get_value_ptr")(name);
            const int itemsize = GetVarItemsize(name);
            const int size = GetGridSize(GetVarGrid(name));
            const std::string type = GetVarType(name);
            // an array NumPy would make from another object is kept by nobody, and one of another
            // layout, element type or size would be read as something it is not
            if (!py::isinstance<py::array>(value))
            {
                throw std::runtime_error("'" + name + "' is no NumPy array");
            }
            auto array = py::reinterpret_borrow<py::array>(value);
            if ((array.flags() & py::array::c_style) == 0 || array.itemsize() != itemsize ||
                array.size() != static_cast<py::ssize_t>(size) || !kindFits(array.dtype().kind(), type))
            {
                throw std::runtime_error("'" + name + "' is no C-contiguous NumPy array of " + std::to_string(size) +
                                         " items of " + type + " (" + std::to_string(itemsize) + " bytes)");
            }
            address = const_cast<void*>(array.data());
        },
        [this](const std::string& e) { log(4, "PythonBMI::GetValuePtr(): " + e + "!"); });
    return address;
}

void PythonBMI::SetValue(std::string name, void* src)
{
    py::gil_scoped_acquire gil;
    py::object& model = modelOf(mOwner, mBMIWrapperName);
    if (model.is_none())
    {
        log(4, "PythonBMI::SetValue(): Python object not initialised!");
        return;
    }
    const std::size_t blank = name.find(' ');
    const std::string var = name.substr(0, blank);
    const std::string qualifier = blank == std::string::npos ? std::string() : name.substr(blank + 1);
    logged(
        [&] {
            if (qualifier == "type")
            {
                model.attr("set_value")(name, py::str(static_cast<const char*>(src)));
            }
            else if (std::find(std::begin(kNumberQualifiers), std::end(kNumberQualifiers), qualifier) !=
                     std::end(kNumberQualifiers))
            {
                model.attr("set_value")(name, *static_cast<const std::uint64_t*>(src));
            }
            else if (qualifier == "gridshape")
            {
                py::array_t<std::uint64_t> shape(1);
                shape.mutable_at(0) = *static_cast<const std::uint64_t*>(src);
                model.attr("set_value")(name, shape);
            }
            else if (qualifier.empty())
            {
                const std::string type = GetVarType(var);
                const int itemsize = GetVarItemsize(var);
                const int size = GetGridSize(GetVarGrid(var));
                const py::dtype dtype = elementType(type, itemsize);
                if (!dtype || size < 0)
                {
                    return;
                }
                py::array values(dtype, py::array::ShapeContainer{static_cast<py::ssize_t>(size)});
                std::memcpy(values.mutable_data(), src, static_cast<std::size_t>(size) * itemsize);
                model.attr("set_value")(var, values);
            }
        },
        [this](const std::string& e) { log(4, e); });
}

int PythonBMI::GetGridRank(const int grid)
{
    return forwarded<int>(mOwner, mBMIWrapperName, "get_grid_rank", grid);
}

int PythonBMI::GetGridSize(const int grid)
{
    return forwarded<int>(mOwner, mBMIWrapperName, "get_grid_size", grid);
}

std::string PythonBMI::GetGridType(const int grid)
{
    return forwarded<std::string>(mOwner, mBMIWrapperName, "get_grid_type", grid);
}

namespace
{
/*! The caller's \a values as a NumPy array of \a count elements sharing their memory. */
template <class T>
py::array_t<T> sharedArray(T* values, int count)
{
    // a base object keeps NumPy from copying; the caller's memory is not NumPy's to free
    py::capsule base(values, [](void*) {});
    return py::array_t<T>({static_cast<py::ssize_t>(count)}, {static_cast<py::ssize_t>(sizeof(T))}, values, base);
}
} // namespace

void PythonBMI::GetGridShape(const int grid, int* shape)
{
    const int rank = GetGridRank(grid);
    py::gil_scoped_acquire gil;
    callModel(mOwner, mBMIWrapperName, "get_grid_shape", grid, sharedArray(shape, rank));
}

void PythonBMI::GetGridSpacing(const int grid, double* spacing)
{
    const int rank = GetGridRank(grid);
    py::gil_scoped_acquire gil;
    callModel(mOwner, mBMIWrapperName, "get_grid_spacing", grid, sharedArray(spacing, rank));
}

// Coordinates and unstructured grids: no caller in the system asks for them.
void PythonBMI::GetGridOrigin(const int, double*) {}
void PythonBMI::GetGridX(const int, double*) {}
void PythonBMI::GetGridY(const int, double*) {}
void PythonBMI::GetGridZ(const int, double*) {}
int PythonBMI::GetGridNodeCount(const int) { return 0; }
int PythonBMI::GetGridEdgeCount(const int) { return 0; }
int PythonBMI::GetGridFaceCount(const int) { return 0; }
void PythonBMI::GetGridEdgeNodes(const int, int*) {}
void PythonBMI::GetGridFaceEdges(const int, int*) {}
void PythonBMI::GetGridFaceNodes(const int, int*) {}
void PythonBMI::GetGridNodesPerFace(const int, int*) {}
} // namespace bmi
