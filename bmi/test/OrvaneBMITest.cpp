// OrvaneBMITest: loads a BMI library named on the command line, resolves its plain C entry points,
// and runs its model once: set the logger, initialize with a YAML configuration, one update,
// finalize. Exit code 0 when all three succeeded, 1 otherwise.
#include <Python.h>

#include <dlfcn.h>

#include <climits>
#include <cstdlib>
#include <iostream>

namespace
{
using Logger = void (*)(int, const char*);

void* bmi_lib = nullptr;
int (*bmi_init)(const char*) = nullptr;
int (*bmi_update)(double) = nullptr;
int (*bmi_finalize)() = nullptr;
void* bmi_get_start_time = nullptr;
void* bmi_get_end_time = nullptr;
void* bmi_get_current_time = nullptr;
void* bmi_get_time_step = nullptr;
void (*bmi_set_logger)(Logger) = nullptr;

void log(int level, const char* msg)
{
    static const char* const names[] = {"ALL", "DEBUG", "INFO", "WARNING", "ERROR", "FATAL"};
    const char* name = level >= 0 && level <= 5 ? names[level] : "NONE";
    std::cout << "--" << name << "-- " << msg << std::endl;
}

template <class T>
bool resolve(T& entry, const char* symbol)
{
    entry = reinterpret_cast<T>(dlsym(bmi_lib, symbol));
    return entry != nullptr;
}

int BMIInit(const char* libpath)
{
    // the library named, not one of that name somewhere on the loader's search path
    char resolved[PATH_MAX];
    if (realpath(libpath, resolved) != nullptr)
    {
        bmi_lib = dlopen(resolved, RTLD_LAZY);
    }
    if (bmi_lib == nullptr)
    {
        std::cout << "Init of " << libpath << " failed!";
        return 1;
    }
    if (!resolve(bmi_init, "initialize"))
    {
        std::cout << "_bmi_init not initialised" << std::endl;
        return 1;
    }
    const bool resolved_all = resolve(bmi_update, "update") && resolve(bmi_finalize, "finalize") &&
                              resolve(bmi_get_start_time, "get_start_time") &&
                              resolve(bmi_get_end_time, "get_end_time") &&
                              resolve(bmi_get_current_time, "get_current_time") &&
                              resolve(bmi_get_time_step, "get_time_step") && resolve(bmi_set_logger, "set_logger");
    return resolved_all ? 0 : 1;
}

/*! Closes the library, if it was opened, and gives the exit code. */
int finish(int code)
{
    if (bmi_lib != nullptr)
    {
        dlclose(bmi_lib);
        bmi_lib = nullptr;
    }
    return code;
}

/*! Ends an interpreter that the library started, with its lock taken back. */
void finalisePython()
{
    if (Py_IsInitialized() != 0)
    {
        PyGILState_Ensure();
        Py_FinalizeEx();
    }
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3)
    {
        std::cout << "Usage: OrvaneBMITest <ORVANE BMI library path> "
                  << "<yaml configuration file>" << std::endl;
        return 1;
    }
    if (BMIInit(argv[1]) != 0)
    {
        log(4, "Initialization of ORVANE BMI interface failed!\n");
        return finish(1);
    }
    bmi_set_logger(log);
    if (bmi_init(argv[2]) != 0)
    {
        log(4, "bmi_init failed!\n");
        return finish(1);
    }
    if (bmi_update(0.0) != 0)
    {
        log(4, "bmi_update failed!\n");
        return finish(1);
    }
    if (bmi_finalize() != 0)
    {
        log(4, "bmi_finalize failed!\n");
        return finish(1);
    }
    finalisePython();
    log(2, "OrvaneBMITest successfully completed!\n");
    return finish(0);
}
