/* A BMI library with plain C entry points for the BMI test program. What it does is read from the
 * configuration file it is given, one instruction a line: "init=1", "update=1" or "finalize=1"
 * make that entry point fail; "log=<level>:<text>" logs the text from inside initialize; "python"
 * starts an embedded interpreter there (and gives up its lock, as the system's hosts do). Every
 * entry point that is called logs "stub <name>" at level 1. Built without set_logger
 * (NM_STUB_NO_SET_LOGGER) or without initialize (NM_STUB_NO_INITIALIZE) for the missing cases. */
#include <Python.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef void (*Logger)(int, const char*);

static Logger logger = NULL;
static int failUpdate = 0;
static int failFinalize = 0;

static void say(int level, const char* msg)
{
    if (logger != NULL)
    {
        logger(level, msg);
    }
}

#ifndef NM_STUB_NO_INITIALIZE
int initialize(const char* config)
{
    say(1, "stub initialize");
    FILE* f = fopen(config, "r");
    if (f == NULL)
    {
        return 1;
    }
    int failInit = 0;
    char line[256];
    while (fgets(line, sizeof line, f) != NULL)
    {
        line[strcspn(line, "\n")] = '\0';
        if (strcmp(line, "init=1") == 0)
        {
            failInit = 1;
        }
        else if (strcmp(line, "update=1") == 0)
        {
            failUpdate = 1;
        }
        else if (strcmp(line, "finalize=1") == 0)
        {
            failFinalize = 1;
        }
        else if (strncmp(line, "log=", 4) == 0)
        {
            char* colon = strchr(line, ':');
            if (colon != NULL)
            {
                say(atoi(line + 4), colon + 1);
            }
        }
        else if (strcmp(line, "python") == 0 && !Py_IsInitialized())
        {
            Py_InitializeEx(0);
            PyEval_SaveThread();
        }
    }
    fclose(f);
    return failInit;
}
#endif

int update(double t)
{
    (void)t;
    say(1, "stub update");
    return failUpdate;
}

int finalize(void)
{
    say(1, "stub finalize");
    return failFinalize;
}

double get_start_time(void) { return 0.0; }
double get_end_time(void) { return 1.0; }
double get_current_time(void) { return 0.0; }
double get_time_step(void) { return 1.0; }

#ifndef NM_STUB_NO_SET_LOGGER
void set_logger(Logger l)
{
    logger = l;
}
#endif
