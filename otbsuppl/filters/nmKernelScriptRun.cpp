/*
 * Takes one run of the kernel script filter from sized per-thread storage to four rows of variable
 * statistics. PrepareThreads, CacheTables and BindThreads have to come before any script is
 * parsed, because each parser is given raw pointers into the thread slots, variables and bindings
 * they fill. Init and kernel scripts share one variable map per thread, so values pass from the
 * first to the second through it. After CompleteSetUp, each threaded pass lies between StartChunk
 * and ReportThreadErrors, with FinishChunk then gathering samples for WriteAuxTable. Resizing a
 * per-thread container after parsing would leave the parsers with dangling pointers.
 */
#include "nmKernelScriptRun.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "itkProcessObject.h"
#include "nmProcessMemory.h"
#include "nmStatementBlock.h"
#include "nmStatementCode.h"
#include "otbSQLiteTable.h"

namespace otb
{

namespace nmkernelscript
{

KernelScriptRun::KernelScriptRun(const FilterMembers& filter, const Callbacks& callbacks,
                                 std::function<void()> resetRun)
    : m_pTables(nullptr), m_pImgValues(nullptr), m_pDistances(nullptr), m_bRunPrepared(false),
      m_bStopThreads(false), m_Filter(filter), m_Callbacks(callbacks), m_ResetRun(std::move(resetRun)),
      m_NumSamples(0), m_bAuxTableReady(false), m_AuxFirstRow(0)
{
}

KernelScriptRun::~KernelScriptRun() = default;

// Empties the filter's vectors through the references in m_Filter as well as the members here.
// Slots, bindings and blocks hold raw addresses, so none of them may be used again until the
// set-up has been repeated.
void KernelScriptRun::Clear()
{
    m_Filter.activeKernelIndices.clear();
    m_Filter.blockLen.clear();
    m_Filter.parserNames.clear();
    m_vecResultSlots.clear();
    m_OutputSlots.clear();
    m_Bindings.clear();
    m_vecStatementCodes.clear();
    m_vecBlocks.clear();
    m_vecBlocksOff.clear();
    m_NameTraces.clear();
    m_Filter.parsers.clear();
    m_Filter.variables.clear();
    m_Filter.thid.clear();
    m_ThreadSlots.clear();
    m_Filter.minVal.clear();
    m_Filter.maxVal.clear();
    m_Filter.sumVal.clear();
    m_vThreadErrors.clear();
    m_Filter.centrePixelIndex = 0;
    m_Filter.activeNeighborhoodSize = 1;
    m_Filter.pixelCounter = 0;
    m_NumSamples = 0;
    m_bRunPrepared = false;
    m_bAuxTableReady = false;
    m_AuxFirstRow = 0;
    m_AuxTableError.clear();
    m_bStopThreads = false;
    // These are not owned: the run forgets the pointers and leaves what they point to untouched.
    // They must be set again before PrepareThreads, which dereferences two of them.
    m_pTables = nullptr;
    m_pImgValues = nullptr;
    m_pDistances = nullptr;
}

void KernelScriptRun::SendLog(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    m_Filter.object.InvokeEvent(event);
}

// Returns the error instead of throwing it, so callers write "throw ScriptError(...)". The
// "MapKernelScript2: " prefix goes into the event alone; the exception carries the bare message.
KernelScriptParserError KernelScriptRun::ScriptError(const std::string& msg, const std::string& logText)
{
    // specified: script errors are sent as error events before they are thrown
    SendLog(logText.empty() ? "MapKernelScript2: " + msg : logText, itk::NMLogEvent::NM_LOG_ERROR);
    return MakeError(msg);
}

// Fixes the number of threads for the run. Needs m_pImgValues and m_pTables to be set, and has to
// precede parsing, which indexes these vectors by thread.
void KernelScriptRun::PrepareThreads(std::size_t numThreads)
{
    m_pImgValues->assign(numThreads, std::map<std::string, double>());
    // The cache starts empty, so CacheTables has to be called after this method or its columns
    // would be lost.
    m_pTables->clear();
    m_Filter.parsers.assign(numThreads, std::vector<MultiParser::Pointer>());
    m_vecResultSlots.assign(numThreads, std::vector<double*>());
    m_Filter.variables.assign(numThreads, std::map<std::string, double>());
    // The length of thid serves as the thread count in all later steps; its values are the thread
    // numbers as doubles, such as 0, 1, 2 for three threads.
    m_Filter.thid.clear();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        m_Filter.thid.push_back(static_cast<double>(t));
    }
    m_ThreadSlots.assign(numThreads, ThreadSlots());
}

// Stores each table as columns[c][row - minId]. With ids 10 to 14, a column holds five values and
// id 12 is at index 2; ids missing in between still take up a place.
void KernelScriptRun::CacheTables(double nodata)
{
    TableCache& tables = *m_pTables;
    for (std::size_t i = 0; i < m_Filter.tables.size() && i < m_Filter.tableNames.size(); ++i)
    {
        AttributeTable* table = m_Filter.tables[i].GetPointer();
        const std::string& name = m_Filter.tableNames[i];
        // With two tables of the same name the first one stays in the cache and the later one is
        // skipped.
        if (table == nullptr || tables.find(name) != tables.end())
        {
            continue;
        }
        const long long minId = table->GetMinPKValue();
        const long long maxId = table->GetMaxPKValue();
        // An empty id range gives 0 rows, and the row loop below then leaves every column empty.
        const long long numRows = maxId >= minId ? maxId - minId + 1 : 0;
        long long overflows = 0;
        long long underflows = 0;
        TableColumns columns(static_cast<std::size_t>(table->GetNumCols()));
        for (int c = 0; c < table->GetNumCols(); ++c)
        {
            const AttributeTable::TableColumnType type = table->GetColumnType(c);
            std::vector<double>& column = columns[static_cast<std::size_t>(c)];
            column.reserve(static_cast<std::size_t>(numRows));
            for (long long row = minId; row <= maxId; ++row)
            {
                // A column of a type not handled below keeps this 0 in every row.
                double v = 0;
                if (type == AttributeTable::ATTYPE_INT)
                {
                    v = static_cast<double>(table->GetIntValue(c, row));
                }
                else if (type == AttributeTable::ATTYPE_DOUBLE)
                {
                    v = table->GetDblValue(c, row);
                }
                else if (type == AttributeTable::ATTYPE_STRING)
                {
                    v = nodata;
                }
                // A NaN fails both comparisons, so it is stored without being counted.
                if (v < kLowest)
                {
                    ++underflows;
                }
                else if (v > kHighest)
                {
                    ++overflows;
                }
                column.push_back(v);
            }
        }
        // Tested after the whole table is read, so the message gives the totals of all columns.
        // The throw comes before the emplace, so a table out of range does not enter the cache.
        if (overflows > 0 || underflows > 0)
        {
            throw MakeError("Data conversion errors: " + std::to_string(overflows) + " overflows and " +
                            std::to_string(underflows) + " underflows; table " + name +
                            "'s data values are outside the parser's value range!");
        }
        tables.emplace(name, std::move(columns));
    }
}

// Must run before any parsing, since ParseCommand hands the address of m_Bindings[t] to the script
// callbacks. Calling it again would invalidate the parsers made so far.
void KernelScriptRun::BindThreads()
{
    const std::size_t numThreads = m_Filter.thid.size();
    m_Bindings.clear();
    // Sized in full before the loop takes the elements' addresses; growing the vector one by one
    // could move them.
    m_NameTraces.assign(numThreads, NameTrace());
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        ScriptBinding binding{m_Filter.key, static_cast<long>(t), m_Filter.numNeighbourPixel != 0, {}, {},
                              m_pDistances, &m_NameTraces[t]};
        for (const auto& table : *m_pTables)
        {
            // The binding points at the cached columns without copying them. Map nodes stay in
            // place when others are added, but clearing the cache leaves these pointers dangling.
            binding.tables.emplace_back(table.first, &table.second);
        }
        m_Bindings.push_back(std::move(binding));
    }
}

// Runs the init statements once for every thread, one thread after the other in the calling
// thread. The parsers are local and go at the end; what lasts is the values they wrote to the
// thread's variables, which the kernel statements then start from.
void KernelScriptRun::RunInitScript()
{
    if (m_Filter.initScript.empty())
    {
        return;
    }
    const std::size_t numThreads = m_Filter.thid.size();
    std::vector<std::vector<MultiParser::Pointer>> parsers(numThreads);
    std::vector<std::vector<double*>> slots(numThreads);
    std::vector<int> blockLen;
    ParseScript(true, parsers, slots, blockLen);

    for (std::size_t t = 0; t < numThreads; ++t)
    {
        // no pixel is current yet, so there is no neighbourhood to read
        ScriptBinding& binding = m_Bindings[t];
        const bool bNeighbourhood = binding.bNeighbourhood;
        // Switched off just for the run of this thread's init statements. Both the error path and
        // the normal path put the old value back, because the kernel statements use the same
        // binding.
        binding.bNeighbourhood = false;
        try
        {
            Run(StatementList{parsers[t], slots[t], blockLen}, m_Filter.object.GetAbortGenerateData(),
                m_bStopThreads);
        }
        catch (const KernelScriptParserError& e)
        {
            binding.bNeighbourhood = bNeighbourhood;
            throw ScriptError(e.GetDescription());
        }
        binding.bNeighbourhood = bNeighbourhood;
    }
}

// Cuts the script once and then builds the parsers for each thread from the same list of
// statements. With bInit the results go to the three init arguments, otherwise to the members, and
// the arguments receive no parsers.
void KernelScriptRun::ParseScript(bool bInit, std::vector<std::vector<MultiParser::Pointer>>& initParsers,
                                  std::vector<std::vector<double*>>& initSlots, std::vector<int>& initBlockLen)
{
    // Tested for the init script too, so an empty kernel script is reported before any init
    // statement runs.
    if (m_Filter.kernelScript.empty())
    {
        const std::string msg = "Parsing Error: Empty KernelScript object!";
        // specified: logged with two blanks after the colon
        throw ScriptError(msg, "MapKernelScript2:  " + msg);
    }
    std::string script = bInit ? m_Filter.initScript : m_Filter.kernelScript;
    // Quotes are dropped because ParseCommand defines table names, and in neighbourhood mode image
    // names, as string constants: tabVal("lu", ...) becomes tabVal(lu, ...), where lu stands for
    // the string "lu".
    script.erase(std::remove(script.begin(), script.end(), '"'), script.end());

    std::vector<std::string> statements;
    try
    {
        CutScript(script, bInit ? "Init script: " : "", bInit ? initBlockLen : m_Filter.blockLen,
                  [&statements](const std::string& statement) { statements.push_back(statement); });
    }
    catch (const std::invalid_argument& e)
    {
        throw ScriptError(e.what());
    }

    const std::size_t numThreads = m_Filter.thid.size();
    // Put together before any parser exists, so that the text need not be built once memory has
    // run out.
    const std::string tooLarge = std::string(bInit ? "The init script's " : "The kernel script's ") +
                                 std::to_string(statements.size()) +
                                 " statements need more memory than the process may have, for " +
                                 std::to_string(numThreads) + " threads!";
    // the statements' memory goes back at once: the step ends here
    const auto refuse = [&] {
        // The parsers are released before the run is reset and the error is thrown, so this lambda
        // does not return to its caller. The error is made with MakeError, which means that no
        // script error event is sent from here.
        initParsers.clear();
        m_ResetRun();
        throw MakeError(tooLarge);
    };
    const std::uint64_t before = nmprocessmemory::Allocated();
    try
    {
        // thread by thread, so that what one thread's parsers write lies apart from the others'
        for (std::size_t t = 0; t < numThreads; ++t)
        {
            for (std::size_t i = 0; i < statements.size(); ++i)
            {
                ParseCommand(bInit, t, i, statements[i], initParsers, initSlots);
            }
            // every thread holds the same statements: once the first thread's are made, the
            // memory of the others is known before it is taken
            const std::uint64_t perThread = nmprocessmemory::Allocated() - std::min(before, nmprocessmemory::Allocated());
            // Example: if the first of 8 threads took 100 MB, the other 7 need 700 MB, and a
            // headroom of 600 MB ends the step here. With one thread the factor is 0 and the test
            // cannot fail. The std::min above keeps the unsigned difference at 0 when memory use
            // has dropped since the start, and long double keeps the product from overflowing.
            if (t == 0 && static_cast<long double>(perThread) * static_cast<long double>(numThreads - 1) >
                              static_cast<long double>(nmprocessmemory::Headroom()))
            {
                refuse();
            }
        }
    }
    catch (const std::bad_alloc&)
    {
        refuse();
    }
}

// Makes one parser for one statement of one thread. Statements have to arrive in script order,
// because a parser knows just those variables that exist when it is made.
void KernelScriptRun::ParseCommand(bool bInit, std::size_t threadId, std::size_t place, const std::string& statement,
                                   std::vector<std::vector<MultiParser::Pointer>>& initParsers,
                                   std::vector<std::vector<double*>>& initSlots)
{
    std::string name;
    std::string expr = statement;
    const std::size_t eq = statement.find('=');
    // The first "=" splits name and expression unless another "=" follows it. "a = b == c" gives
    // the name a and the expression b == c, while "a == b" stays whole as an unnamed expression.
    if (eq != std::string::npos && (eq + 1 >= statement.size() || statement[eq + 1] != '='))
    {
        name = statement.substr(0, eq);
        expr = statement.substr(eq + 1);
    }
    name = TrimBlanks(name);
    expr = TrimBlanks(expr);
    // An unnamed kernel statement is named by its place, counted from 0 over all statements: the
    // third one writes to v2.
    if (name.empty())
    {
        // unnamed init statements, read before any kernel statement, all share v0
        name = "v" + std::to_string(bInit ? 0 : place);
    }

    const std::size_t t = threadId;
    try
    {
        MultiParser::Pointer parser = MultiParser::New();
        parser->DefineConst("numPix", m_Filter.activeNeighborhoodSize);
        parser->DefineConst("centrePixIdx", m_Filter.centrePixelIndex);
        parser->DefineConst("thid", m_Filter.thid[t]);
        parser->DefineConst("addr", m_Filter.key);
        // Bound by address: the pixel loops write new coordinates to the slots, and the expression
        // reads them without being defined anew.
        parser->DefineVar("xcoord", &m_ThreadSlots[t].xcoord);
        parser->DefineVar("ycoord", &m_ThreadSlots[t].ycoord);
        parser->DefineVar("zcoord", &m_ThreadSlots[t].zcoord);
        ScriptBinding* binding = &m_Bindings[t];
        parser->DefineFunUserData("kwinVal", m_Callbacks.kwinVal, binding);
        parser->DefineFunUserData("tabVal", m_Callbacks.tabVal, binding);
        parser->DefineFunUserData("neigDist", m_Callbacks.neigDist, binding);

        std::map<std::string, double>& vars = m_Filter.variables[t];
        // emplace leaves an existing entry alone, so after an init statement a=5 the kernel
        // statement a=a+1 finds 5, while a new name starts at kLowest. The address stays valid as
        // more variables are added, since map nodes do not move.
        double* slot = &vars.emplace(name, kLowest).first->second;
        // Includes the statement's own variable, which may therefore appear in its expression. A
        // variable first assigned by a later statement is not defined for this parser.
        for (auto& var : vars)
        {
            parser->DefineVar(var.first, &var.second);
        }
        // In neighbourhood mode an image name is a string for the callbacks to look up. In
        // centre-pixel mode it is a number read from the thread's image values, whose entries must
        // therefore exist before parsing.
        if (m_Filter.numNeighbourPixel != 0)
        {
            // the binding lists the thread's windows in the order of their names
            for (const auto& image : binding->images)
            {
                parser->DefineStrConst(image.first, image.first);
            }
        }
        else
        {
            for (auto& image : (*m_pImgValues)[t])
            {
                parser->DefineVar(image.first, &image.second);
            }
        }
        for (const auto& table : *m_pTables)
        {
            parser->DefineStrConst(table.first, table.first);
        }
        parser->SetExpr(expr);

        (bInit ? initParsers : m_Filter.parsers)[t].push_back(parser);
        (bInit ? initSlots : m_vecResultSlots)[t].push_back(slot);
        // Parser and slot were appended together, so index i means the same statement in both
        // lists. The expression is set before that, so an error thrown there adds to neither.
        m_Filter.parserNames[parser.GetPointer()] = name;
    }
    catch (const mu::ParserError& e)
    {
        throw ScriptError(Report(e, expr));
    }
}

// Has to follow the parsing of the kernel script: it sizes the compiled forms by the number of
// parsers and looks up the output among the variables that both scripts have created.
void KernelScriptRun::CompleteSetUp()
{
    const std::size_t numThreads = m_Filter.thid.size();
    m_vecStatementCodes.clear();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        m_vecStatementCodes.push_back({std::vector<StatementCode>(m_Filter.parsers[t].size()), &m_NameTraces[t]});
    }
    // Cleared first so that resize creates only null blocks; resize alone would keep those of an
    // earlier set-up.
    m_vecBlocks.clear();
    m_vecBlocks.resize(numThreads);
    m_vecBlocksOff.assign(numThreads, 0);

    m_OutputSlots.clear();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        const std::map<std::string, double>::iterator out = m_Filter.variables[t].find(m_Filter.outputVarName);
        if (out == m_Filter.variables[t].end())
        {
            throw ScriptError("The output variable '" + m_Filter.outputVarName + "' is not set by the scripts!");
        }
        m_OutputSlots.push_back(&out->second);
    }

    // Every thread has parsed the same statements, so the first one's variables stand for all.
    // Entry k of the statistics belongs to the k-th variable in name order.
    const std::size_t numVars = m_Filter.variables.empty() ? 0 : m_Filter.variables[0].size();
    // Minimum and maximum start at the opposite ends of the range, so that the first sample
    // replaces both.
    m_Filter.minVal.assign(numVars, kHighest);
    m_Filter.maxVal.assign(numVars, kLowest);
    m_Filter.sumVal.assign(numVars, 0);
    m_NumSamples = 0;
}

StatementBlock* KernelScriptRun::RunsOfPixels(std::size_t threadId)
{
    const std::size_t t = threadId;
    // A plan is made at most once per thread. The flags are chars, not a vector<bool>, whose
    // packed bits could not be written by several threads at once without a data race.
    if (m_vecBlocks[t] != nullptr || m_vecBlocksOff[t] != 0)
    {
        return m_vecBlocks[t].get();
    }
    for (const StatementCode& code : m_vecStatementCodes[t].codes)
    {
        // Returns without setting the off flag, so a later call tries again.
        if (!code.IsTried())
        {
            // a statement of a loop that has not run yet
            return nullptr;
        }
    }
    // centre-pixel mode: the images' values, in name order
    std::vector<const double*> imageSlots;
    if (m_Filter.numNeighbourPixel == 0)
    {
        for (const auto& image : (*m_pImgValues)[t])
        {
            imageSlots.push_back(&image.second);
        }
    }
    const StatementList list{m_Filter.parsers[t], m_vecResultSlots[t], m_Filter.blockLen};
    std::unique_ptr<StatementBlock> block(new StatementBlock(
        {list, m_vecStatementCodes[t], &m_Bindings[t], m_Callbacks.kwinVal, m_Filter.activeKernelIndices.size(),
         m_Filter.variables[t], &m_ThreadSlots[t].xcoord, &m_ThreadSlots[t].ycoord, &m_ThreadSlots[t].zcoord,
         imageSlots, m_OutputSlots[t]}));
    if (block->IsUsable())
    {
        m_vecBlocks[t] = std::move(block);
    }
    else
    {
        m_vecBlocksOff[t] = 1;
    }
    return m_vecBlocks[t].get();
}

// Any pointer obtained from RunsOfPixels for this thread is invalid after this call, and the flag
// keeps a new block from being planned.
void KernelScriptRun::EndRunsOfPixels(std::size_t threadId)
{
    m_vecBlocks[threadId].reset();
    m_vecBlocksOff[threadId] = 1;
}

// Needs the scripts to be parsed, since the columns come from the first thread's variables. A
// failure is not thrown; its text waits in m_AuxTableError for WriteAuxTable.
bool KernelScriptRun::CreateAuxTable()
{
    // the aux table must not land anywhere but in the user's workspace
    const std::string& path = m_Filter.workspacePath;
    std::error_code ec;
    // The overload with an error code does not throw; a path that cannot be examined counts as no
    // folder.
    if (path.empty() || !std::filesystem::is_directory(path, ec))
    {
        m_AuxTableError = path.empty() ? std::string("No workspace set: the aux table needs an existing workspace folder!")
                                       : "The workspace '" + path + "' is not an existing folder!";
        return false;
    }
    const std::string fileName = ClaimAuxFile(path, m_AuxTableError);
    SQLiteTable::Pointer table = SQLiteTable::New();
    table->SetUseSharedCache(false);
    if (fileName.empty() || table->CreateTable(fileName, "") == SQLiteTable::ATCREATE_ERROR)
    {
        // Without a claimed file there is nothing to remove, and the reason is whatever
        // ClaimAuxFile left in m_AuxTableError. Otherwise the table is closed before its file is
        // deleted.
        if (!fileName.empty())
        {
            m_AuxTableError = table->getLastLogMsg();
            table->CloseTable();
            std::remove(fileName.c_str());
        }
        return false;
    }
    for (const auto& var : m_Filter.variables[0])
    {
        if (!table->AddColumn(var.first, AttributeTable::ATTYPE_DOUBLE))
        {
            m_AuxTableError = table->getLastLogMsg();
            table->DeleteDatabase();
            return false;
        }
    }
    // Handed to the filter only once all columns exist, so a failed attempt leaves the filter's
    // previous aux table in place.
    m_Filter.auxTable = table.GetPointer();
    m_bAuxTableReady = true;
    return true;
}

// Pixel and range counters apply to one pass; FinishChunk adds them up afterwards. Coordinates are
// left as they are.
void KernelScriptRun::StartChunk()
{
    for (ThreadSlots& slots : m_ThreadSlots)
    {
        slots.pixels = 0;
        slots.overflows = 0;
        slots.underflows = 0;
    }
    m_vThreadErrors.assign(m_Filter.thid.size(), std::string());
    m_bStopThreads = false;
}

void KernelScriptRun::DiscardAuxTable()
{
    if (!m_bAuxTableReady)
    {
        return;
    }
    // Cleared first, so a second call does nothing and WriteAuxTable sees that there is no table.
    // The cast below relies on this flag being set just where an SQLiteTable has been stored.
    m_bAuxTableReady = false;
    static_cast<SQLiteTable*>(m_Filter.auxTable.GetPointer())->DeleteDatabase();
}

// "First" goes by thread number, not by time: if threads 1 and 3 failed, the error of thread 1 is
// thrown and the other is dropped.
void KernelScriptRun::ReportThreadErrors()
{
    // worker threads cannot carry their exceptions out of the threader intact, so the first
    // failure is reported here, in the pipeline's thread
    for (const std::string& error : m_vThreadErrors)
    {
        if (!error.empty())
        {
            DiscardAuxTable();
            throw ScriptError(error);
        }
    }
}

// Call it after ReportThreadErrors has returned, while the variables still hold what the threads
// left in them. Each sample is a variable's value at the end of the pass, not one value per pixel.
void KernelScriptRun::FinishChunk()
{
    long long overflows = 0;
    long long underflows = 0;
    for (std::size_t t = 0; t < m_Filter.thid.size(); ++t)
    {
        m_Filter.pixelCounter += m_ThreadSlots[t].pixels;
        overflows += m_ThreadSlots[t].overflows;
        underflows += m_ThreadSlots[t].underflows;
    }
    if (overflows > 0 || underflows > 0)
    {
        SendLog(std::to_string(overflows) + " overflows and " + std::to_string(underflows) +
                    " underflows detected! Double check your results!",
                itk::NMLogEvent::NM_LOG_WARN);
    }

    // one sample per variable from every thread that computed pixels in this chunk
    for (std::size_t t = 0; t < m_Filter.thid.size(); ++t)
    {
        // An idle thread's variables hold no result of this pass and would distort the statistics.
        if (m_ThreadSlots[t].pixels == 0)
        {
            continue;
        }
        std::size_t k = 0;
        for (const auto& var : m_Filter.variables[t])
        {
            // Samples 2 and 5 give minimum 2, maximum 5 and sum 7. A NaN leaves minimum and
            // maximum as they are but turns the sum into NaN.
            m_Filter.minVal[k] = std::min(m_Filter.minVal[k], var.second);
            m_Filter.maxVal[k] = std::max(m_Filter.maxVal[k], var.second);
            m_Filter.sumVal[k] += var.second;
            ++k;
        }
        ++m_NumSamples;
    }
}

// May be called after every chunk: the first successful write inserts four rows and later ones
// overwrite them with the statistics so far. Failures are logged, not thrown.
void KernelScriptRun::WriteAuxTable(bool bRunComplete)
{
    if (!m_bAuxTableReady)
    {
        // Logged at the end of the run alone, so that calls after single chunks do not repeat it.
        if (bRunComplete)
        {
            // specified: the image output is unaffected
            SendLog("MapKernelScript2: failed creating AUX table! " + m_AuxTableError, itk::NMLogEvent::NM_LOG_ERROR);
        }
        return;
    }
    if (!HasAuxSamples())
    {
        return;
    }
    SQLiteTable* table = static_cast<SQLiteTable*>(m_Filter.auxTable.GetPointer());
    if (table->GetDbConnection() == nullptr && !table->openConnection())
    {
        SendLog("MapKernelScript2: failed to open connection to AUX table!", itk::NMLogEvent::NM_LOG_ERROR);
        return;
    }

    std::vector<std::string> columns;
    for (const auto& var : m_Filter.variables[0])
    {
        columns.push_back(var.first);
    }
    // Row order is minimum, maximum, mean, sum; the null entry marks the mean, which is computed
    // in the loop. A sum of 7 over 100 pixels gives 0.07.
    const std::vector<double>* rows[] = {&m_Filter.minVal, &m_Filter.maxVal, nullptr, &m_Filter.sumVal};

    const bool insert = m_AuxFirstRow == 0;
    bool ok = table->BeginTransaction() && table->PrepareBulkSet(columns, insert);
    std::vector<AttributeTable::ColumnValue> values(columns.size());
    for (AttributeTable::ColumnValue& value : values)
    {
        value.type = AttributeTable::ATTYPE_DOUBLE;
    }
    for (int r = 0; ok && r < 4; ++r)
    {
        for (std::size_t k = 0; k < columns.size(); ++k)
        {
            // specified: the mean spreads the samples' sum over the image's pixels
            values[k].dval = rows[r] != nullptr ? (*rows[r])[k]
                                                : m_Filter.sumVal[k] / static_cast<double>(m_Filter.numPixels);
        }
        // specified: new rows, whose ids (1 to 4) the table assigns; a later chunk's replace them
        ok = table->DoBulkSet(values, insert ? -1 : m_AuxFirstRow + r);
    }
    // EndTransaction stands on the left so that it is called even when a row has failed; the other
    // way round, && would skip it.
    ok = table->EndTransaction() && ok;
    if (ok && insert)
    {
        // The four new rows have the highest ids: with a maximum of 4 the first is 4 - 3 = 1.
        // After a failed insert the member stays 0 and the next call inserts again.
        m_AuxFirstRow = table->GetMaxPKValue() - 3;
    }
    if (!ok)
    {
        SendLog("MapKernelScript2: failed writing the AUX table! " + table->getLastLogMsg(),
                itk::NMLogEvent::NM_LOG_ERROR);
    }
}

// Name and table are appended together, because CacheTables pairs the two lists by index.
bool KernelScriptRun::AttachTable(unsigned int idx, const itk::SmartPointer<AttributeTable>& table)
{
    if (idx >= m_Filter.inputNames.size())
    {
        return false;
    }
    // named by the input it came with, whatever the order in which images arrived
    const std::string& inputName = m_Filter.inputNames[idx];
    const bool bImageInput =
        std::find(m_Filter.imageNames.begin(), m_Filter.imageNames.end(), inputName) != m_Filter.imageNames.end();
    // An input "lu" that is also an image gets the table name "lu_t", since image and table names
    // are defined in the same parsers.
    m_Filter.tableNames.push_back(bImageInput ? inputName + "_t" : inputName);
    m_Filter.tables.push_back(table);
    return true;
}

void KernelScriptRun::PrintState(std::ostream& os, itk::Indent indent, std::size_t numImages) const
{
    os << indent << "KernelShape: " << m_Filter.kernelShape << std::endl;
    // Both counts are made signed first, as an unsigned difference would wrap around when there
    // are more images than parsers.
    os << indent << "No. Parser: "
       << static_cast<long long>(m_Filter.parserNames.size()) - static_cast<long long>(numImages) << std::endl;
    os << indent << "Images: ";
    for (const std::string& name : m_Filter.imageNames)
    {
        os << name << " ";
    }
    os << std::endl;
    // Before PrepareThreads there is no first thread whose variables could be read.
    if (!m_Filter.variables.empty())
    {
        os << indent << "Tables: ";
        for (const auto& var : m_Filter.variables[0])
        {
            os << var.first << " ";
        }
        os << std::endl;
    }
}

itk::SmartPointer<AttributeTable> NewAuxTable()
{
    SQLiteTable::Pointer table = SQLiteTable::New();
    table->SetUseSharedCache(false);
    // The reference count lives in the object, so the returned pointer takes its own reference
    // before the local one is released.
    return table.GetPointer();
}

} // namespace nmkernelscript

} // namespace otb
