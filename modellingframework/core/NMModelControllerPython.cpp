// Python's headers come before Qt's: Qt's 'slots' macro breaks Python's object.h.
#include <pybind11/embed.h>

#include <string>

#include "NMModelController.h"
#include "nmlog.h"

namespace
{
/*! Python's end waits for every thread that is no daemon: a model's thread that never ends would
 *  keep the program from ending. Such threads are named in a warning and left to end with the
 *  program, as daemon threads do. */
void endWithoutWaitingForThreads()
{
    pybind11::dict modules = pybind11::module_::import("sys").attr("modules");
    if (!modules.contains("threading"))
    {
        return;
    }
    pybind11::module_ threading = modules["threading"].cast<pybind11::module_>();
    const pybind11::object mainThread = threading.attr("main_thread")();
    std::string names;
    for (const pybind11::handle thread : threading.attr("enumerate")())
    {
        if (!thread.is(mainThread) && !thread.attr("daemon").cast<bool>())
        {
            names += (names.empty() ? "'" : ", '") + thread.attr("name").cast<std::string>() + "'";
        }
    }
    if (names.empty())
    {
        return;
    }
    NMWarn("NMModelController", << "Python threads still running (" << names
                                << "): the program ends without waiting for them!");
    threading.attr("_shutdown") = pybind11::cpp_function([] {});
}

/*! Python's end also waits for every process a model started with multiprocessing that is no
 *  daemon. The run is over: such processes are named in a warning and killed (they inherit
 *  the engine's blocked SIGTERM, so only SIGKILL ends them). */
void endChildProcesses()
{
    pybind11::dict modules = pybind11::module_::import("sys").attr("modules");
    if (!modules.contains("multiprocessing"))
    {
        return;
    }
    const pybind11::list children = modules["multiprocessing"].attr("active_children")();
    if (children.empty())
    {
        return;
    }
    std::string names;
    for (const pybind11::handle child : children)
    {
        names += (names.empty() ? "'" : ", '") + child.attr("name").cast<std::string>() + "'";
    }
    NMWarn("NMModelController", << "Python processes still running (" << names
                                << "): they end with the program!");
    for (const pybind11::handle child : children)
    {
        child.attr("kill")();
        child.attr("join")();
    }
}
} // namespace

void NMModelController::registerPythonRequest(const QString& /*compName*/)
{
    if (Py_IsInitialized() != 0)
    {
        return;
    }
    // Nothing is added to sys.path: modules from whatever folder the program was started
    // in must not shadow the ones a Python model expects.
    pybind11::initialize_interpreter(true, 0, nullptr, false);
    {
        // pybind11's shared state is made here, under this thread's lock: made first by a call
        // from another thread, whose thread state pybind11 makes and drops, it crashes
        pybind11::gil_scoped_acquire gil;
    }
    // Whoever calls into Python takes the lock for the call; this thread keeps its thread
    // state, under which finalisePython takes the lock back.
    PyEval_SaveThread();
}

bool NMModelController::finalisePython()
{
    // Only the thread that started the interpreter has a thread state of its own to finalise
    // under; another thread waiting for the lock could wait for ever.
    if (Py_IsInitialized() == 0 || PyGILState_GetThisThreadState() == nullptr)
    {
        return false;
    }
    PyGILState_Ensure();
    endWithoutWaitingForThreads();
    endChildProcesses();
    // Python's exit handlers release what models registered (the BMI bridge's model objects)
    pybind11::finalize_interpreter();
    return true;
}
