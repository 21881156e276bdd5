// Python's headers come before Qt's: Qt's 'slots' macro breaks Python's object.h.
#include <pybind11/embed.h>

#include "ORVANEMainWin.h"

void ORVANEMainWin::finalisePython()
{
    // Finalising needs the interpreter lock in the calling thread. An interpreter that a model
    // run started and kept in its own thread stays until the process ends: taking the lock
    // from there could wait for ever.
    if (Py_IsInitialized() != 0 && PyGILState_Check() == 1)
    {
        pybind11::finalize_interpreter();
    }
}
