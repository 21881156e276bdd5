// Python's headers come before Qt's: Qt's 'slots' macro breaks Python's object.h.
#include <pybind11/embed.h>

#include "NMModelController.h"

void NMModelController::registerPythonRequest(const QString& /*compName*/)
{
    if (Py_IsInitialized() != 0)
    {
        return;
    }
    // Nothing is added to sys.path: modules from whatever folder the program was started
    // in must not shadow the ones a Python model expects.
    pybind11::initialize_interpreter(true, 0, nullptr, false);
}
