/*
 * Lists the image reader and the table reader with functions that create a new object per call;
 * built once.
 */
#include "NMProcessFactory.h"

#include "NMImageReader.h"
#include "NMTableReader.h"

const std::vector<NMBuiltInProcess>& NMBuiltInProcesses()
{
    static const std::vector<NMBuiltInProcess> processes{
        {"ImageReader", "NMImageReader", []() -> NMProcess* { return new NMImageReader(); }},
        {"TableReader", "NMTableReader", []() -> NMProcess* { return new NMTableReader(); }}};
    return processes;
}
