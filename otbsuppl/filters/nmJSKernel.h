#ifndef nmJSKernel_h
#define nmJSKernel_h

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <QByteArray>
#include <QJSEngine>
#include <QJSValue>
#include <QSharedPointer>
#include <QString>

#include "itkNMLogEvent.h"
#include "itkProcessObject.h"
#include "nmProcessMemory.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** The JavaScript kernel filter (otbNMJSKernelFilter) apart from the pixel types: the engines of
 *  a run and what is made in them (init functions, image, table and info globals, the pixel
 *  runners), the column caches, the chunk's bookkeeping, the script failures and the aux table.
 *  Compiled once for the filter's instances of every type. */
namespace nmjskernel
{

/** The head of a thread's pixel buffer, the doubles before the pixel values: the pixel the
 *  runner stopped at and 1 once the runner returned; then, written for each group of pixels,
 *  the index of its first pixel and the start and the end (one past the last) of the region
 *  it lies in, three values each, of which the image's dimensions are used. */
constexpr int kRunnerStop = 0;
constexpr int kRunnerReturned = 1;
constexpr int kGroupFirst = 2;
constexpr int kGroupStart = 5;
constexpr int kGroupEnd = 8;
constexpr int kRunnerHead = 11;

/** What CallPixelRunner returns when the runner failed before a result. */
constexpr std::size_t kRunnerFailed = static_cast<std::size_t>(-1);

/** The most row ids a table global may span. */
constexpr long long kMaxTableRows = 50000000;

/** The filter's members that do not depend on its pixel types, by reference, in the filter's
 *  order and under the filter's names. */
struct FilterMembers
{
    long long& m_NumPixels;
    long long& m_PixelCounter;
    std::vector<long long>& m_vthPixelCounter;
    const int& m_NumNeighbourPixel;
    std::vector<unsigned long>& m_ActiveKernelIndices;
    int& m_CentrePixelIndex;
    int& m_ActiveNeighborhoodSize;
    const std::string& m_InitScript;
    const std::string& m_KernelScript;
    const std::string& m_WorkspacePath;
    SQLiteTable::Pointer& m_AuxTable;
    std::vector<AttributeTable::Pointer>& m_vRAT;
    std::vector<std::string>& m_RATNames;
    const std::vector<std::string>& m_IMGNames;
    const std::vector<std::string>& m_DataNames;
    std::vector<double>& m_minVal;
    std::vector<double>& m_maxVal;
    std::vector<double>& m_sumVal;
    std::map<std::string, int>& m_mapStatNameIdx;
    std::vector<QSharedPointer<QJSEngine>>& m_vJSEngine;
    std::vector<QJSValue>& m_vScript;
    std::vector<QJSValue>& m_vKernelStore;
    std::vector<QJSValue>& m_vKernelInfo;
    std::vector<std::map<std::string, QJSValue>>& m_mapNameImgKernel;
    std::vector<std::map<std::string, double>>& m_mapNameImgValue;
    std::map<std::string, std::vector<std::string>>& m_mapTableColumns;
    std::map<std::string, std::map<int, std::map<long long, long long>>>& m_intstore;
    std::map<std::string, std::map<int, std::map<long long, double>>>& m_doublestore;
    std::map<std::string, std::map<int, std::map<long long, std::string>>>& m_stringstore;
    std::vector<long long>& m_NumOverflows;
    std::vector<long long>& m_NumUnderflows;
    std::vector<double>& m_vNeighbourDistance;
};

/** One filter's runs, on the filter's members, with what a run needs besides them: the pixel
 *  runners and their buffers, the memory watch, the workers' failures and the engines' lock.
 *  The filter's pixel types stay with the filter: its images, iterators and pixels. */
class Run : private FilterMembers
{
public:
    Run(itk::ProcessObject& filter, const FilterMembers& members);
    ~Run();
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    /** setRAT: true when \a table was listed, under its image's name with "Tab" appended or
     *  under a table-only input's name. */
    bool AddTable(unsigned int idx, AttributeTable::Pointer table);
    /** The aux table that MakeOutput(1) makes, without database. */
    SQLiteTable::Pointer NewAuxTable();

    /** The start of a run's set-up: the per-thread state and the engines emptied, the kernel
     *  script without enclosing quotes returned. */
    QString StartSetUp();
    void AnalyseKernelScript();
    /** A new engine, listed, which evaluated the pixel runners' \a maker before anything else. */
    QSharedPointer<QJSEngine> NewEngine(QJSValue& maker);
    QJSValue RunInitScript(QJSEngine& engine);
    /** Engine \a t's aux variables (thread 0), image globals, kernel function and info object,
     *  made from the \a store its init function returned; the kernel script is evaluated
     *  through the \a maker of the engine's pixel runners where it can be. */
    void SetUpEngine(QJSEngine& engine, unsigned int t, const QJSValue& store, const QString& kernel, double nodata,
                     bool withZ, const QJSValue& maker);
    void TableGlobals(QJSEngine& engine, int threadId);
    /** Makes engine \a t's pixel runner over its pixel buffer with \a maker: the \a images in
     *  the order of the filter's image map, on an image of \a dims dimensions whose spacing and
     *  origin are \a geometry (all spacings, then all origins). \a sources lists for each
     *  window position the position whose value the next pixel of a row takes there (the
     *  neighbour along the first axis, later in the window), or -1. False, with nothing made,
     *  when the buffer would be larger than an engine's array may be. */
    bool MakePixelRunner(QJSEngine& engine, std::size_t t, const QJSValue& maker,
                         const std::vector<std::string>& images, unsigned int dims, const std::vector<double>& geometry,
                         const std::vector<int>& sources);
    /** The aux table of the run claims a new file in the workspace. */
    void ClaimAuxTable();

    /** Before a chunk: the watch over the engines, \a prepareRun when the run has no engines,
     *  the chunk's counters, and the engines left without thread for the workers. */
    void StartChunk(const std::function<void()>& prepareRun);
    /** After a chunk: the workers' failures and an abort thrown, the counters totalled; after
     *  the run's last chunk the aux table written, and true: the run is to be reset. */
    bool EndChunk();
    /** Ends the run's state apart from the filter's typed images and iterators. */
    void Clear();
    /** Stops every engine's script at once, from any thread. */
    void InterruptEngines();

    // what a worker uses per chunk and per pixel
    /** Calls thread \a t's pixel runner over the pixels from..n-1 whose values are in its
     *  buffer: the pixel it stopped at, with that pixel's result in \a result, or n when every
     *  result was a number (the results then wait in the buffer behind the values), or
     *  kRunnerFailed, with the thread's failure recorded, when something else than the kernel
     *  function threw (or the engine was interrupted). */
    std::size_t CallPixelRunner(std::size_t t, std::size_t from, std::size_t n, QJSValue& result);
    /** The \a number of thread \a t's kernel result \a result, an object that is no error, as
     *  JavaScript converts it; false, with the thread's failure recorded, when the conversion
     *  threw: an error thrown goes to \a report as the kernel's error result would. */
    bool ResultNumber(std::size_t t, const QJSValue& result, double& number,
                      void (Run::*report)(std::size_t, const QJSValue&));
    /** The engine reads and writes these bytes as its own: they are reached through constData,
     *  which never detaches them from the engine's array. */
    double* PixelBuffer(std::size_t t)
    {
        return reinterpret_cast<double*>(const_cast<char*>(m_vPixelBuffer[t].constData()));
    }
    std::size_t RunnerCapacity() const { return m_RunnerCapacity; }
    bool StopRequested() const
    {
        return m_Filter.GetAbortGenerateData() || m_bStopThreads.load(std::memory_order_relaxed);
    }

    // a worker's failure, reported after the threaded pass; an interrupted script is an abort
    void NeighbourhoodFailed(std::size_t t, const QJSValue& result);
    void KernelNotCallable(std::size_t t, const QJSValue& function);
    void PixelFailed(std::size_t t, const QJSValue& result);
    /** A value thrown while the runner set a pixel's globals, not by the kernel function. */
    void ThrownOutsideKernel(std::size_t t, const QJSValue& thrown);
    void OutOfRange(std::size_t t, const std::string& image);
    void OutOfMemory(std::size_t t);
    void Failed(std::size_t t, const std::exception& e);

private:
    /** Reads the referenced integer, double and text columns of the table global \a name, one
     *  query per type. */
    void CacheTable(const std::string& name, SQLiteTable* table, const std::vector<std::string>& referenced);
    /** Takes the engines without thread into the calling thread (\a adopt), or leaves every
     *  engine without thread, for a worker to take. */
    void AdoptEngines(bool adopt);
    void WriteAuxTable();
    /** Watches the process while the engines run: a script that allocates without end is
     *  stopped before the system ends the process. */
    void WatchEngines();
    /** Throws the error of a run whose scripts took the memory the process may have. */
    void CheckEngineMemory();
    void ThreadFailed(std::size_t t, const std::string& log, const std::string& description);
    [[noreturn]] void Fail(const std::string& msg) const;
    /** Sends \a log as an error and throws the kernel script error \a description. */
    [[noreturn]] void ScriptError(const std::string& log, const std::string& description);
    void SendLog(const std::string& msg, itk::NMLogEvent::LogEventType type);

    itk::ProcessObject& m_Filter;
    /** Per thread: a function made once per run that evaluates the pixels whose values are in
     *  the thread's buffer, setting the image globals and the info object's coordinates of
     *  each before its kernel call. */
    std::vector<QJSValue> m_vPixelRunner;
    /** Per thread: the runner's conversion of a result that is an object to a number. */
    std::vector<QJSValue> m_vPixelNumber;
    /** Per thread: the bytes of the engine's Float64Array that the runner reads and writes:
     *  the head, the image values of up to m_RunnerCapacity pixels, then their number
     *  results. */
    std::vector<QByteArray> m_vPixelBuffer;
    /** The pixels one runner call takes at most. */
    std::size_t m_RunnerCapacity = 1;
    std::unique_ptr<nmprocessmemory::Watch> m_MemoryWatch;

    /** Each worker's first failure (its log text and description), reported after the
     *  threaded pass in the pipeline's thread; a failure stops the other workers. */
    std::vector<std::pair<std::string, std::string>> m_vThreadErrors;
    std::atomic<bool> m_bStopThreads;
    /** Guards the list of engines between the run set-up and an abort from another thread. */
    std::mutex m_EngineMutex;
};

} // namespace nmjskernel

} // namespace otb

#endif
