#ifndef nmKernelScriptRun_h
#define nmKernelScriptRun_h

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "itkIndent.h"
#include "itkNMLogEvent.h"
#include "itkSmartPointer.h"
#include "nmKernelScript.h"
#include "nmScriptBinding.h"

namespace itk
{
class ProcessObject;
}

namespace otb
{

class AttributeTable;

namespace nmkernelscript
{

struct NameTrace;
struct StatementCodes;
class StatementBlock;

/** One filter's cached tables by name. */
typedef std::map<std::string, TableColumns, std::less<>> TableCache;

/** What each worker writes for every pixel, one cache line per thread so that the threads do
 *  not slow each other down. */
struct alignas(64) ThreadSlots
{
    double xcoord = -9999;
    double ycoord = -9999;
    double zcoord = 0;
    long long pixels = 0;
    long long overflows = 0;
    long long underflows = 0;
};

/** The script callbacks of the filter's type, registered with every parser. */
struct Callbacks
{
    double (*kwinVal)(void*, const char*, double, double, double);
    double (*tabVal)(void*, const char*, double, double, double);
    double (*neigDist)(void*, double, double);
};

/** The kernel script filter's members that a run reads and writes; they stay the filter's own
 *  (a comment names the member where its name here differs). */
struct FilterMembers
{
    itk::ProcessObject& object;
    /** m_This */
    const double& key;
    const std::string& initScript;
    const std::string& kernelScript;
    const std::string& kernelShape;
    const std::string& outputVarName;
    const std::string& workspacePath;
    /** m_NumPixels */
    const long long& numPixels;
    const int& numNeighbourPixel;
    double& centrePixelIndex;
    double& activeNeighborhoodSize;
    long long& pixelCounter;
    std::vector<unsigned long>& activeKernelIndices;
    std::vector<double>& thid;
    std::vector<std::vector<MultiParser::Pointer>>& parsers;
    /** m_mapParserName */
    std::map<const MultiParser*, std::string>& parserNames;
    std::vector<int>& blockLen;
    /** m_mapNameAuxValue */
    std::vector<std::map<std::string, double>>& variables;
    std::vector<double>& minVal;
    std::vector<double>& maxVal;
    std::vector<double>& sumVal;
    /** m_vRAT and m_RATNames */
    std::vector<itk::SmartPointer<AttributeTable>>& tables;
    std::vector<std::string>& tableNames;
    /** m_IMGNames */
    const std::vector<std::string>& imageNames;
    /** m_DataNames */
    const std::vector<std::string>& inputNames;
    itk::SmartPointer<AttributeTable>& auxTable;
};

/** \brief One run of the kernel script filter apart from its pixel types: the per-thread
 *  slots, parsers and bindings, the table cache, the init script, the aux table and the
 *  run's bookkeeping, compiled once for the filter's instances of every type.
 *
 * The filter (otbNMScriptableKernelFilter2) holds one and keeps what touches its typed images:
 * the windows, the image inputs and the pixel loops, which read the per-thread state below.
 */
class KernelScriptRun
{
public:
    /** \a resetRun ends the filter's run (its ResetRunState) where a set-up step gives up. */
    KernelScriptRun(const FilterMembers& filter, const Callbacks& callbacks, std::function<void()> resetRun);
    ~KernelScriptRun();
    KernelScriptRun(const KernelScriptRun&) = delete;
    KernelScriptRun& operator=(const KernelScriptRun&) = delete;

    /** Forgets the run: every per-thread and per-run member, also the filter's listed above. */
    void Clear();

    /** One empty set of slots, parsers, variables and centre values per thread; no tables. */
    void PrepareThreads(std::size_t numThreads);
    /** Reads every attached table not cached yet into columns of doubles; text cells hold
     *  \a nodata. */
    void CacheTables(double nodata);
    /** One binding per thread over the cached tables and the distances; the filter adds each
     *  thread's windows to its binding's images. */
    void BindThreads();
    void RunInitScript();
    /** Cuts the init script (\a bInit) or the kernel script into statements and sets up one
     *  parser per statement and thread. */
    void ParseScript(bool bInit, std::vector<std::vector<MultiParser::Pointer>>& initParsers,
                     std::vector<std::vector<double*>>& initSlots, std::vector<int>& initBlockLen);
    /** After the kernel script is read: its compiled forms, the output variable's slots and
     *  the empty statistics. */
    void CompleteSetUp();
    /** A new aux table with a column per script variable in the workspace folder; false when
     *  it cannot be made (no workspace among them), the reason kept for the end of the run. */
    bool CreateAuxTable();

    /** Zeroes the threads' counters before a threaded pass. */
    void StartChunk();
    /** After a threaded pass: the first failure of a thread ends the run, logged as the script
     *  errors are (its aux table is removed). */
    void ReportThreadErrors();
    /** After a successful pass: the pixel count, the range warning and the variables'
     *  samples. */
    void FinishChunk();
    /** Whether the aux table exists and has samples to keep. */
    bool HasAuxSamples() const { return m_bAuxTableReady && m_NumSamples != 0; }
    /** The statistics so far; at the end of the run (\a bRunComplete) a missing aux table is
     *  logged as an error, the image output going on. */
    void WriteAuxTable(bool bRunComplete);

    /** Names \a table after input \a idx; false, attaching nothing, when that input has no
     *  name. */
    bool AttachTable(unsigned int idx, const itk::SmartPointer<AttributeTable>& table);

    /** The filter's lines after its radius, for \a numImages image inputs. */
    void PrintState(std::ostream& os, itk::Indent indent, std::size_t numImages) const;

    // read and written by the filter's typed code, the pixel loops among it
    std::vector<ThreadSlots> m_ThreadSlots;
    /** Per thread and kernel statement: the variable that receives the statement's value. */
    std::vector<std::vector<double*>> m_vecResultSlots;
    std::vector<double*> m_OutputSlots;
    std::vector<ScriptBinding> m_Bindings;
    /** Per thread: its kernel statements' compiled forms. */
    std::vector<StatementCodes> m_vecStatementCodes;
    /** Thread \a threadId's statements over runs of pixels, planned once every statement has
     *  run and is compiled; null until then, and for good when they cannot run so. Called by
     *  the thread itself. */
    StatementBlock* RunsOfPixels(std::size_t threadId);
    /** The thread's remaining pixels run one by one. */
    void EndRunsOfPixels(std::size_t threadId);
    /** This filter's registry entries, found under the lock when a run starts. */
    TableCache* m_pTables;
    std::vector<std::map<std::string, double>>* m_pImgValues;
    std::vector<double>* m_pDistances;
    bool m_bRunPrepared;
    /** Set by a worker whose script failed, so that the others stop; the first error of each
     *  thread is reported after the threaded pass. */
    std::atomic<bool> m_bStopThreads;
    std::vector<std::string> m_vThreadErrors;

private:
    void ParseCommand(bool bInit, std::size_t threadId, std::size_t place, const std::string& statement,
                      std::vector<std::vector<MultiParser::Pointer>>& initParsers,
                      std::vector<std::vector<double*>>& initSlots);
    /** Removes the aux table this run created; a failed run leaves no half-written table. */
    void DiscardAuxTable();
    /** The error of the user's script \a msg, sent first as an error event "MapKernelScript2: "
     *  \a msg, or \a logText when one is given. */
    KernelScriptParserError ScriptError(const std::string& msg, const std::string& logText = "");
    /** Not const: observers registered with member callbacks (the process base's) hear only
     *  events invoked on a non-const object. */
    void SendLog(const std::string& msg, itk::NMLogEvent::LogEventType type);

    FilterMembers m_Filter;
    Callbacks m_Callbacks;
    std::function<void()> m_ResetRun;
    /** Per thread: the name trace of its callbacks. */
    std::vector<NameTrace> m_NameTraces;
    /** Per thread: its statements over runs of pixels, and whether they may run so. */
    std::vector<std::unique_ptr<StatementBlock>> m_vecBlocks;
    std::vector<char> m_vecBlocksOff;
    /** Number of (thread, chunk) samples in the aux statistics of the current run. */
    long long m_NumSamples;
    bool m_bAuxTableReady;
    /** The id of the first of the four rows this run wrote to its aux table, or 0 before its
     *  first write: a later chunk's statistics replace them. */
    long long m_AuxFirstRow;
    /** Why this run has no aux table. */
    std::string m_AuxTableError;
};

/** A blank aux table, made without a database: no workspace may be known yet. */
itk::SmartPointer<AttributeTable> NewAuxTable();

} // namespace nmkernelscript

} // namespace otb

#endif
