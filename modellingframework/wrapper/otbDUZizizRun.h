#ifndef OTBDUZIZIZRUN_H
#define OTBDUZIZIZRUN_H

#include <string>

namespace itk
{
class ProcessObject;
}
class DUZizizDataSet;

namespace otb
{
/*! What one optimisation run of a DUZizizFilter works from, whatever its pixel type. */
struct DUZizizRunSettings
{
    std::string compName;
    std::string workspace;
    std::string scenarioName;
    std::string ovsSettings;
    bool generateReports = false;
    int timeOut = -1;
};

/*! Runs the scenario of \a settings once on the table that \a dataSet holds: the engine writes
 *  its allocation into the table, and the run writes the settings copy, the LP file, the report
 *  and, with reports on, the three comma-separated tables. Every message is a log event raised
 *  on \a filter, whose progress the run advances. With reports on, \a settings.workspace
 *  becomes the engine's data path (when it has one). */
void RunDUZizizScenario(itk::ProcessObject* filter, DUZizizDataSet* dataSet, DUZizizRunSettings& settings);

/*! Opens the bound SQLite table whose connection is closed through its reader, so that the
 *  engine finds it open; other tables are left alone. */
void OpenDUZizizTable(DUZizizDataSet* dataSet);

/*! \a name as one file-name part: "/", "\" and control characters become "_"; false for "."
 *  and "..", which would name a folder. */
bool DUZizizFileNamePart(const std::string& name, std::string& part);
} // namespace otb

#endif
