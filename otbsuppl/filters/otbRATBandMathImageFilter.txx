#ifndef otbRATBandMathImageFilter_txx
#define otbRATBandMathImageFilter_txx

#include <algorithm>
#include <memory>
#include <limits>
#include <sstream>
#include <utility>

#include "itkNumericTraits.h"
#include "itkProgressReporter.h"
#include "nmFilterMessages.h"
#include "nmPixelConversion.h"
#include "nmRegionRows.h"
#include "nmStatementBlock.h"
#include "otbRATBandMathImageFilter.h"
#include "otbSQLiteTable.h"

namespace otb
{

template <class TImage>
RATBandMathImageFilter<TImage>::RATBandMathImageFilter()
    : m_ConcatChar("__"), m_NbVar(0), m_NbExpr(1), m_UseTableColumnCache(false), m_UnderflowCount(0),
      m_OverflowCount(0), m_bStopThreads(false)
{
    this->InPlaceOff();
    this->SetNumberOfRequiredInputs(1);
    m_Spacing.Fill(1);
    m_Origin.Fill(0);
    m_ThreadUnderflow.SetSize(1);
    m_ThreadOverflow.SetSize(1);
    m_ThreadUnderflow.Fill(0);
    m_ThreadOverflow.Fill(0);
    m_VRAT.resize(this->GetNumberOfThreads());
}

template <class TImage>
void RATBandMathImageFilter<TImage>::Fail(const std::string& msg) const
{
    std::ostringstream message;
    message << "itk::ERROR: " << this->GetNameOfClass() << "(" << this << "): " << msg;
    itk::ExceptionObject e(__FILE__, __LINE__, message.str(), "unknown");
    throw e;
}

template <class TImage>
void RATBandMathImageFilter<TImage>::SendLog(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    this->InvokeEvent(event);
}

template <class TImage>
void RATBandMathImageFilter<TImage>::PadTableLists(unsigned int upTo)
{
    for (std::size_t i = m_VRAT[0].size(); i <= upTo; ++i)
    {
        for (auto& thread : m_VRAT)
        {
            thread.emplace_back();
        }
        m_VTabAttr.emplace_back();
        m_VAttrTypes.emplace_back();
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::SetNthInput(unsigned int idx, const ImageType* image)
{
    this->SetInput(idx, image);
    // an input set again starts the list afresh from there
    if (this->GetNumberOfIndexedInputs() > idx + 1)
    {
        this->SetNumberOfIndexedInputs(idx + 1);
    }
    m_VVarName.resize(idx + 5);
    m_VVarName[idx] = "b" + std::to_string(idx + 1);
    m_VVarName[idx + 1] = "idxX";
    m_VVarName[idx + 2] = "idxY";
    m_VVarName[idx + 3] = "idxPhyX";
    m_VVarName[idx + 4] = "idxPhyY";
    PadTableLists(idx);
    this->Modified();
}

template <class TImage>
TImage* RATBandMathImageFilter<TImage>::GetNthInput(unsigned int idx)
{
    return const_cast<ImageType*>(this->GetInput(idx));
}

template <class TImage>
void RATBandMathImageFilter<TImage>::SetNthInputName(unsigned int idx, const std::string& name)
{
    m_UserNames.resize(idx + 1);
    m_UserNames[idx] = name;
    this->Modified();
}

template <class TImage>
std::string RATBandMathImageFilter<TImage>::GetNthInputName(unsigned int idx) const
{
    return idx < m_VVarName.size() ? m_VVarName[idx] : std::string();
}

template <class TImage>
AttributeTable::Pointer RATBandMathImageFilter<TImage>::ThreadTable(const AttributeTable::Pointer& table,
                                                                    unsigned int t) const
{
    auto* sqlite = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (t == 0 || sqlite == nullptr || table->GetTableType() != AttributeTable::ATTABLE_TYPE_SQLITE)
    {
        return table;
    }
    // SQLite connections must not be shared between threads: each thread reads the same table
    // of the same database through a read-only connection of its own
    SQLiteTable::Pointer copy = SQLiteTable::New();
    copy->SetUseSharedCache(false);
    copy->SetOpenReadOnly(true);
    copy->SetDbFileName(sqlite->GetDbFileName());
    copy->SetRowIDColName(sqlite->GetPrimaryKey());
    copy->SetRowIdColNameIsPersistent(true);
    if (!copy->openConnection() || !copy->SetTableName(sqlite->GetTableName()) || !copy->PopulateTableAdmin())
    {
        const std::string reason = copy->getLastLogMsg().empty()
                                       ? "no table '" + sqlite->GetTableName() + "' in " + sqlite->GetDbFileName()
                                       : copy->getLastLogMsg();
        Fail("Failed creating table connection for thread: " + reason);
    }
    return copy.GetPointer();
}

template <class TImage>
void RATBandMathImageFilter<TImage>::ConnectThreads(unsigned int numThreads)
{
    for (std::size_t t = m_VRAT.size(); t < numThreads; ++t)
    {
        std::vector<AttributeTable::Pointer> tables;
        for (const AttributeTable::Pointer& table : m_VRAT[0])
        {
            tables.push_back(table.IsNull() ? table : ThreadTable(table, static_cast<unsigned int>(t)));
        }
        m_VRAT.push_back(std::move(tables));
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::SetNthAttributeTable(unsigned int idx, AttributeTable::Pointer table,
                                                          std::vector<std::string> columnNames)
{
    if (columnNames.empty())
    {
        Fail("No attributes/columns specified for " + GetNthInputName(idx) + "'s raster attribute table!");
    }
    if (table.IsNull())
    {
        Fail("No raster attribute table given for " + GetNthInputName(idx) + "!");
    }
    auto* sqlite = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (table->GetTableType() == AttributeTable::ATTABLE_TYPE_SQLITE && sqlite != nullptr &&
        sqlite->GetDbConnection() == nullptr)
    {
        const std::string file = sqlite->GetDbFileName();
        if (!sqlite->openConnection() || !sqlite->PopulateTableAdmin())
        {
            Fail("Failed connecting to " + file + ": " + sqlite->getLastLogMsg());
        }
    }

    std::vector<int> columns;
    std::vector<AttributeTable::TableColumnType> types;
    for (const std::string& name : columnNames)
    {
        const int col = table->ColumnExists(name);
        if (col >= 0)
        {
            columns.push_back(col);
            types.push_back(table->GetColumnType(col));
        }
    }

    PadTableLists(idx);
    m_VRAT[0][idx] = table;
    for (std::size_t t = 1; t < m_VRAT.size(); ++t)
    {
        m_VRAT[t][idx] = ThreadTable(table, static_cast<unsigned int>(t));
    }
    m_VTabAttr[idx] = std::move(columns);
    m_VAttrTypes[idx] = std::move(types);

    if (m_UseTableColumnCache)
    {
        CacheTableColumns(static_cast<int>(idx));
    }
    this->Modified();
}

template <class TImage>
void RATBandMathImageFilter<TImage>::CacheTableColumns(int idx)
{
    if (idx < 0 || static_cast<std::size_t>(idx) >= m_VRAT[0].size() || m_VRAT[0][idx].IsNull())
    {
        return;
    }
    AttributeTable* table = m_VRAT[0][idx].GetPointer();
    auto* sqlite = dynamic_cast<SQLiteTable*>(table);
    const auto switchOff = [this]() {
        m_UseTableColumnCache = false;
        m_TableColumnCache.clear();
    };
    if (table->GetTableType() == AttributeTable::ATTABLE_TYPE_RAM || sqlite == nullptr)
    {
        switchOff();
        return;
    }

    // the row-id column first, as the key, then every column in use; a listed row-id or text
    // column maps each row id to itself
    std::vector<std::string> names{table->GetPrimaryKey()};
    std::map<int, std::map<long long, double>> store;
    for (std::size_t k = 0; k < m_VTabAttr[idx].size(); ++k)
    {
        names.push_back(table->GetColumnName(m_VTabAttr[idx][k]));
        store[static_cast<int>(k)];
    }
    if (!sqlite->GreedyNumericFetch(names, store))
    {
        switchOff();
        return;
    }

    if (m_TableColumnCache.size() <= static_cast<std::size_t>(idx))
    {
        m_TableColumnCache.resize(static_cast<std::size_t>(idx) + 1);
    }
    std::map<int, std::map<long long, double>>& cache = m_TableColumnCache[idx];
    cache.clear();
    for (std::size_t k = 0; k < m_VTabAttr[idx].size(); ++k)
    {
        cache[m_VTabAttr[idx][k]] = std::move(store[static_cast<int>(k)]);
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::SetExpression(const std::string& expression)
{
    if (expression != m_Expression)
    {
        m_Expression = expression;
    }
    this->Modified();
}

template <class TImage>
void RATBandMathImageFilter<TImage>::SetNbExpr(int n)
{
    if (n < 2)
    {
        return;
    }
    m_NbExpr = n;
    for (auto i = static_cast<int>(this->GetNumberOfIndexedOutputs()); i < n; ++i)
    {
        this->SetNthOutput(static_cast<unsigned int>(i), this->MakeOutput(static_cast<unsigned int>(i)));
    }
    this->Modified();
}

template <class TImage>
TImage* RATBandMathImageFilter<TImage>::GetOutputByName(const std::string& name)
{
    for (std::size_t i = 0; i < m_OutputNames.size() && i < this->GetNumberOfIndexedOutputs(); ++i)
    {
        if (m_OutputNames[i] == name)
        {
            return this->GetOutput(static_cast<unsigned int>(i));
        }
    }
    return nullptr;
}

template <class TImage>
void RATBandMathImageFilter<TImage>::ResetPipeline()
{
    m_TableColumnCache.clear();
    Superclass::ResetPipeline();
}

template <class TImage>
void RATBandMathImageFilter<TImage>::DefineTextConstants(MultiParser* parser, unsigned int input, int column) const
{
    AttributeTable* table = m_VRAT[0][input].GetPointer();
    std::vector<std::pair<std::string, double>> texts;
    auto* sqlite = dynamic_cast<SQLiteTable*>(table);
    if (table->GetTableType() == AttributeTable::ATTABLE_TYPE_SQLITE && sqlite != nullptr)
    {
        if (!sqlite->PrepareBulkGet({table->GetPrimaryKey(), table->GetColumnName(column)}, ""))
        {
            return;
        }
        std::vector<AttributeTable::ColumnValue> values(2);
        const long long rows = table->GetNumRows();
        for (long long r = 0; r < rows && sqlite->DoBulkGet(values); ++r)
        {
            const char* text = values[1].type == AttributeTable::ATTYPE_STRING ? values[1].tval : nullptr;
            texts.emplace_back(text != nullptr ? text : "", static_cast<double>(values[0].ival));
        }
    }
    else
    {
        const long long rows = table->GetNumRows();
        for (long long r = 0; r < rows; ++r)
        {
            texts.emplace_back(table->GetStrValue(column, r), static_cast<double>(r));
        }
    }

    const std::string valid = parser->ValidNameChars();
    for (auto& text : texts)
    {
        // "crop land" names the constant crop; a text that starts with no name character is
        // offered whole, and muParser refuses it
        const std::size_t p = text.first.find_first_not_of(valid);
        if (p != std::string::npos && p > 0)
        {
            text.first.resize(p);
        }
        std::istringstream number(text.first);
        double d = 0;
        if (!(number >> d) && !text.first.empty())
        {
            parser->DefineConst(text.first, text.second);
        }
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::VerifyInputInformation()
{
    const std::size_t n = m_VVarName.size() >= 4 ? m_VVarName.size() - 4 : 0;
    const std::size_t numInputs = this->GetNumberOfIndexedInputs();
    if (n > numInputs)
    {
        Fail("The number of referenced images (" + std::to_string(n) + ")" +
             "exceeds the number of actual input images (" + std::to_string(numInputs) + ")!\n");
    }
    for (std::size_t j = 0; j < n; ++j)
    {
        if (this->GetInput(static_cast<unsigned int>(j)) == nullptr)
        {
            Fail("Input image #" + std::to_string(j + 1) + " (" + m_VVarName[j] + ") is missing!");
        }
    }

    const ImageType* first = this->GetInput(0);
    const auto size0 = first->GetLargestPossibleRegion().GetSize();
    const unsigned int compared = ImageType::ImageDimension == 1 ? 1 : 2;
    const auto sizeText = [compared](const typename ImageType::SizeType& s) {
        return "[" + std::to_string(s[0]) + ";" + std::to_string(compared > 1 ? s[1] : 1) + "]";
    };
    for (std::size_t p = 1; p < n; ++p)
    {
        const auto size = this->GetInput(static_cast<unsigned int>(p))->GetLargestPossibleRegion().GetSize();
        for (unsigned int d = 0; d < compared; ++d)
        {
            if (size[d] != size0[d])
            {
                Fail("Input images must have the same dimensions.\nband #1 is " + sizeText(size0) + "\nband #" +
                     std::to_string(p + 1) + " is " + sizeText(size));
            }
        }
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::BeforeThreadedGenerateData()
{
    const std::size_t n = m_VVarName.size() - 4;
    const ImageType* first = this->GetInput(0);
    // the coordinates run along the image's axes as the kernel filters count them: a flipped
    // axis (north-up images read with positive spacing) counts downwards
    m_Origin = first->GetOrigin();
    for (unsigned int d = 0; d < ImageType::ImageDimension; ++d)
    {
        m_Spacing[d] = first->GetSpacing()[d] * (first->GetDirection()[d][d] < 0 ? -1.0 : 1.0);
    }

    const unsigned int numThreads = this->GetNumberOfThreads();
    ConnectThreads(numThreads);
    m_ThreadUnderflow.SetSize(numThreads);
    m_ThreadOverflow.SetSize(numThreads);
    m_ThreadUnderflow.Fill(0);
    m_ThreadOverflow.Fill(0);
    m_AImage.assign(numThreads, std::vector<double>());
    m_VAttrValues.assign(numThreads, std::vector<std::vector<double>>());
    m_NbVar = static_cast<unsigned int>(m_VVarName.size());
    m_ThreadNbExpr.assign(numThreads, 0);
    m_ThreadErrors.assign(numThreads, std::string());
    m_bStopThreads = false;

    for (std::size_t i = 0; i < m_UserNames.size() && i < n; ++i)
    {
        if (!m_UserNames[i].empty())
        {
            m_VVarName[i] = m_UserNames[i];
        }
    }

    m_VParser.clear();
    try
    {
        for (unsigned int t = 0; t < numThreads; ++t)
        {
            m_AImage[t].assign(m_NbVar, 0.0);
            m_VAttrValues[t].resize(n);
            ParserPointer parser = MultiParser::New();
            for (std::size_t j = 0; j < n; ++j)
            {
                parser->DefineVar(m_VVarName[j], &m_AImage[t][j]);
                m_VAttrValues[t][j].assign(m_VTabAttr[j].size(), 0.0);
                for (std::size_t k = 0; k < m_VTabAttr[j].size(); ++k)
                {
                    if (m_VAttrTypes[j][k] == AttributeTable::ATTYPE_STRING)
                    {
                        DefineTextConstants(parser, static_cast<unsigned int>(j), m_VTabAttr[j][k]);
                    }
                    parser->DefineVar(GetNthInputName(static_cast<unsigned int>(j)) + m_ConcatChar +
                                          m_VRAT[0][j]->GetColumnName(m_VTabAttr[j][k]),
                                      &m_VAttrValues[t][j][k]);
                }
            }
            const char* coordinates[] = {"idxX", "idxY", "idxPhyX", "idxPhyY"};
            for (std::size_t c = 0; c < 4; ++c)
            {
                m_VVarName[n + c] = coordinates[c];
                parser->DefineVar(m_VVarName[n + c], &m_AImage[t][n + c]);
            }
            parser->SetExpr(m_Expression);
            m_VParser.push_back(parser);
        }
    }
    catch (const mu::ParserError& e)
    {
        // muParser's errors are no std::exception: turned into the pipeline's kind here
        m_VParser.clear();
        SendLog("Map Algebra: " + e.GetMsg(), itk::NMLogEvent::NM_LOG_ERROR);
        Fail("Map Algebra: " + e.GetMsg());
    }
}

/** Where a column variable of one input gets its value for every pixel: the thread's table, the
 *  column's slot, its place among the bound variables and its cached values (null when read from
 *  the table). */
template <class TImage>
struct RATBandMathImageFilter<TImage>::ColumnSource
{
    int column;
    AttributeTable::TableColumnType type;
    double* slot;
    std::size_t place;
    const std::map<long long, double>* cache;
};

/** One thread's pass over its region: the variables bound to its parser, the columns each input
 *  fills, the runs of pixels and the row the pointers are at. */
template <class TImage>
struct RATBandMathImageFilter<TImage>::PixelRun
{
    PixelRun(itk::ThreadIdType t, std::size_t inputs, std::size_t outputs, std::vector<double>& variables,
             const ParserPointer& threadParser, itk::ProgressReporter& reporter)
        : threadId(t), n(inputs), numOutputs(outputs), vars(variables), parser(threadParser), tables(inputs, nullptr),
          sources(inputs), in(inputs), out(outputs), progress(reporter)
    {
    }

    itk::ThreadIdType threadId;
    /** The number of inputs. */
    std::size_t n;
    std::size_t numOutputs;
    std::vector<double>& vars;
    const ParserPointer& parser;
    /** The variables in the order of their values for a run of pixels: the inputs, the
     *  coordinates, then each input's columns. */
    std::vector<double*> bound;
    std::vector<AttributeTable*> tables;
    std::vector<std::vector<ColumnSource>> sources;
    /** A run's values of every bound variable. */
    std::vector<double> laneValues;
    nmkernelscript::RunInputs inputs;
    /** After the first pixel, an expression of one result runs over runs of pixels when it
     *  compiles. */
    std::unique_ptr<nmkernelscript::ExpressionRuns> runs;
    bool bRunsTried = false;
    std::vector<const PixelType*> in;
    std::vector<PixelType*> out;
    itk::ProgressReporter& progress;
};

template <class TImage>
void RATBandMathImageFilter<TImage>::BindRun(PixelRun& run)
{
    const itk::ThreadIdType threadId = run.threadId;
    for (double& var : run.vars)
    {
        run.bound.push_back(&var);
    }
    for (std::size_t j = 0; j < run.n; ++j)
    {
        run.tables[j] = m_VRAT[threadId][j].GetPointer();
        if (run.tables[j] == nullptr)
        {
            continue;
        }
        const std::map<int, std::map<long long, double>>* cached =
            m_UseTableColumnCache && j < m_TableColumnCache.size() && !m_TableColumnCache[j].empty()
                ? &m_TableColumnCache[j]
                : nullptr;
        for (std::size_t k = 0; k < m_VTabAttr[j].size(); ++k)
        {
            const int col = m_VTabAttr[j][k];
            const std::map<long long, double>* cache = nullptr;
            if (cached != nullptr)
            {
                const auto found = cached->find(col);
                cache = found != cached->end() ? &found->second : nullptr;
            }
            run.sources[j].push_back(
                ColumnSource{col, m_VAttrTypes[j][k], &m_VAttrValues[threadId][j][k], run.bound.size(), cache});
            run.bound.push_back(&m_VAttrValues[threadId][j][k]);
        }
    }
    run.laneValues.resize(run.bound.size() * nmkernelscript::kRunLength);
    for (std::size_t i = 0; i < run.bound.size(); ++i)
    {
        run.inputs.lanes.push_back(&run.laneValues[i * nmkernelscript::kRunLength]);
    }
}

template <class TImage>
inline double RATBandMathImageFilter<TImage>::ColumnValue(const PixelRun& run, std::size_t j,
                                                          const ColumnSource& source, PixelType v) const
{
    const long long row = static_cast<long long>(v);
    if (source.cache != nullptr)
    {
        const auto found = source.cache->find(row);
        return found != source.cache->end() ? found->second : 0.0;
    }
    switch (source.type)
    {
    case AttributeTable::ATTYPE_INT:
        return static_cast<double>(run.tables[j]->GetIntValue(source.column, row));
    case AttributeTable::ATTYPE_DOUBLE:
        return run.tables[j]->GetDblValue(source.column, row);
    case AttributeTable::ATTYPE_STRING:
        // compared with the text constants, which hold row ids
        return static_cast<double>(v);
    default:
        return *source.slot;
    }
}

template <class TImage>
inline typename RATBandMathImageFilter<TImage>::PixelType RATBandMathImageFilter<TImage>::PixelOf(
    itk::ThreadIdType threadId, double value)
{
    const double lowest = static_cast<double>(itk::NumericTraits<PixelType>::NonpositiveMin());
    const double highest = static_cast<double>(itk::NumericTraits<PixelType>::max());
    if (value < lowest)
    {
        ++m_ThreadUnderflow[threadId];
        return itk::NumericTraits<PixelType>::NonpositiveMin();
    }
    if (value > highest)
    {
        ++m_ThreadOverflow[threadId];
        return itk::NumericTraits<PixelType>::max();
    }
    // 2^63 and 2^64 pass the test as doubles but fit no 64-bit integer, and NaN fits no
    // integer: the plain conversion clamps them and gives 0 for NaN
    return NMConvertPixel<PixelType>(value);
}

template <class TImage>
std::size_t RATBandMathImageFilter<TImage>::RunPixels(PixelRun& run, std::size_t p, std::size_t length, double x0,
                                                      double y)
{
    const itk::ThreadIdType threadId = run.threadId;
    const std::size_t n = run.n;
    // for 1-D images both indexes run along the only axis
    const unsigned int yAxis = ImageType::ImageDimension > 1 ? 1 : 0;
    for (; p < length && run.runs == nullptr; ++p)
    {
        const double x = x0 + static_cast<double>(p);
        const double yp = ImageType::ImageDimension > 1 ? y : x;
        for (std::size_t j = 0; j < n; ++j)
        {
            const PixelType v = run.in[j][p];
            run.vars[j] = static_cast<double>(v);
            for (const ColumnSource& source : run.sources[j])
            {
                *source.slot = ColumnValue(run, j, source, v);
            }
        }
        run.vars[n] = x;
        run.vars[n + 1] = yp;
        run.vars[n + 2] = m_Origin[0] + x * m_Spacing[0];
        run.vars[n + 3] = m_Origin[yAxis] + yp * m_Spacing[yAxis];
        int numResults = 0;
        const double* results = run.parser->Eval(numResults);
        m_ThreadNbExpr[threadId] = numResults;
        for (std::size_t r = 0; r < run.numOutputs; ++r)
        {
            // an output that no result is for (every comma counts an output) holds 0
            run.out[r][p] = PixelOf(threadId, r < static_cast<std::size_t>(numResults) ? results[r] : 0.0);
        }
        run.progress.CompletedPixel();
        if (!run.bRunsTried && numResults == 1)
        {
            run.bRunsTried = true;
            run.runs.reset(new nmkernelscript::ExpressionRuns(
                run.parser, results[0], std::vector<const double*>(run.bound.begin(), run.bound.end())));
            if (!run.runs->IsUsable())
            {
                run.runs.reset();
            }
        }
    }
    return p;
}

template <class TImage>
bool RATBandMathImageFilter<TImage>::RunBlock(PixelRun& run, std::size_t p, std::size_t count, double x0, double y)
{
    using nmkernelscript::kRunLength;
    const std::size_t n = run.n;
    const unsigned int yAxis = ImageType::ImageDimension > 1 ? 1 : 0;
    std::vector<double>& lanes = run.laneValues;
    // the values of the variables the expression reads
    for (std::size_t j = 0; j < n; ++j)
    {
        double* values = &lanes[j * kRunLength];
        for (std::size_t q = 0; q < count; ++q)
        {
            values[q] = static_cast<double>(run.in[j][p + q]);
        }
        for (const ColumnSource& source : run.sources[j])
        {
            if (run.runs->Reads(source.place))
            {
                for (std::size_t q = 0; q < count; ++q)
                {
                    lanes[source.place * kRunLength + q] = ColumnValue(run, j, source, run.in[j][p + q]);
                }
            }
        }
    }
    if (run.runs->Reads(n) || run.runs->Reads(n + 1) || run.runs->Reads(n + 2) || run.runs->Reads(n + 3))
    {
        for (std::size_t q = 0; q < count; ++q)
        {
            const double x = x0 + static_cast<double>(p + q);
            const double yq = ImageType::ImageDimension > 1 ? y : x;
            lanes[n * kRunLength + q] = x;
            lanes[(n + 1) * kRunLength + q] = yq;
            lanes[(n + 2) * kRunLength + q] = m_Origin[0] + x * m_Spacing[0];
            lanes[(n + 3) * kRunLength + q] = m_Origin[yAxis] + yq * m_Spacing[yAxis];
        }
    }
    run.inputs.n = count;
    if (!run.runs->Run(run.inputs))
    {
        // the parser gives these pixels their results, or their failure
        run.runs.reset();
        return false;
    }
    const double* results = run.runs->Outputs();
    m_ThreadNbExpr[run.threadId] = 1;
    for (std::size_t q = 0; q < count; ++q)
    {
        run.out[0][p + q] = PixelOf(run.threadId, results[q]);
        for (std::size_t r = 1; r < run.numOutputs; ++r)
        {
            run.out[r][p + q] = PixelOf(run.threadId, 0.0);
        }
        run.progress.CompletedPixel();
    }
    return true;
}

template <class TImage>
void RATBandMathImageFilter<TImage>::RunRegion(PixelRun& run, const RegionType& region)
{
    typedef typename ImageType::IndexType IndexType;
    const unsigned int yAxis = ImageType::ImageDimension > 1 ? 1 : 0;
    // row by row along the first axis: pixel by pixel until the expression runs over runs of
    // pixels, then a run of pixels at a time
    ForEachRow(region, [this, &run, yAxis](const IndexType& start, std::size_t length) {
        for (std::size_t j = 0; j < run.n; ++j)
        {
            const ImageType* image = this->GetInput(static_cast<unsigned int>(j));
            run.in[j] = image->GetBufferPointer() + image->ComputeOffset(start);
        }
        for (std::size_t r = 0; r < run.numOutputs; ++r)
        {
            ImageType* image = this->GetOutput(static_cast<unsigned int>(r));
            run.out[r] = image->GetBufferPointer() + image->ComputeOffset(start);
        }
        const double x0 = static_cast<double>(start[0]);
        const double y = static_cast<double>(start[yAxis]);
        for (std::size_t p = 0; p < length;)
        {
            if (run.runs == nullptr)
            {
                p = RunPixels(run, p, length, x0, y);
                continue;
            }
            const std::size_t count = std::min(nmkernelscript::kRunLength, length - p);
            if (RunBlock(run, p, count, x0, y))
            {
                p += count;
            }
        }
        return !m_bStopThreads.load(std::memory_order_relaxed);
    });
}

template <class TImage>
void RATBandMathImageFilter<TImage>::ThreadedGenerateData(const RegionType& outputRegionForThread,
                                                          itk::ThreadIdType threadId)
{
    try
    {
        itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
        PixelRun run(threadId, m_VVarName.size() - 4, this->GetNumberOfIndexedOutputs(), m_AImage[threadId],
                     m_VParser[threadId], progress);
        BindRun(run);
        RunRegion(run, outputRegionForThread);
    }
    catch (const itk::ProcessAborted&)
    {
        m_bStopThreads = true;
    }
    catch (const itk::ExceptionObject& e)
    {
        m_ThreadErrors[threadId] = e.GetDescription();
        m_bStopThreads = true;
    }
    catch (const mu::ParserError& e)
    {
        m_ThreadErrors[threadId] = e.GetMsg();
        m_bStopThreads = true;
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::AfterThreadedGenerateData()
{
    // the workers' failures are reported here, in the pipeline's thread, whose observers may
    // not be called from elsewhere
    for (const std::string& error : m_ThreadErrors)
    {
        if (!error.empty())
        {
            SendLog("Map Algebra: " + error + "\n", itk::NMLogEvent::NM_LOG_ERROR);
            std::cerr << "ERROR - Map Algebra::ThreadedGenerateData, l. " << __LINE__ << ": " << error << "\n";
            Fail("Map Algebra: " + error);
        }
    }
    if (this->GetAbortGenerateData())
    {
        NMRaiseAborted(*this);
    }

    m_UnderflowCount = 0;
    m_OverflowCount = 0;
    for (unsigned int t = 0; t < m_ThreadUnderflow.GetSize(); ++t)
    {
        m_UnderflowCount += m_ThreadUnderflow[t];
        m_OverflowCount += m_ThreadOverflow[t];
    }
    const auto counted = std::max_element(m_ThreadNbExpr.begin(), m_ThreadNbExpr.end());
    if (counted != m_ThreadNbExpr.end() && *counted > 0)
    {
        m_NbExpr = *counted;
        const std::size_t numOutputs = this->GetNumberOfIndexedOutputs();
        if (static_cast<std::size_t>(m_NbExpr) < numOutputs)
        {
            SendLog("The expression '" + m_Expression + "' gives " + std::to_string(m_NbExpr) + " result(s) for " +
                        std::to_string(numOutputs) + " outputs: outputs " + std::to_string(m_NbExpr) + " to " +
                        std::to_string(numOutputs - 1) + " hold 0!",
                    itk::NMLogEvent::NM_LOG_WARN);
        }
    }
    if (m_UnderflowCount != 0 || m_OverflowCount != 0)
    {
        std::ostringstream msg;
        msg << "The Following Parsed Expression  :  " << m_Expression << "\n"
            << "Generated " << m_UnderflowCount << " Underflow(s) "
            << "And " << m_OverflowCount << " Overflow(s) "
            << "\n"
            << "The Parsed Expression, The Inputs And The Output "
            << "Type May Be Incompatible !";
        SendLog(msg.str(), itk::NMLogEvent::NM_LOG_WARN);
    }
}

template <class TImage>
void RATBandMathImageFilter<TImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Expression: " << m_Expression << std::endl;
    os << indent << "Computed values follow:" << std::endl;
    os << indent << "UnderflowCount: " << m_UnderflowCount << std::endl;
    os << indent << "OverflowCount: " << m_OverflowCount << std::endl;
    os << indent << "itk::NumericTraits<PixelType>::NonpositiveMin()  :  "
       << itk::NumericTraits<PixelType>::NonpositiveMin() << std::endl;
    os << indent << "itk::NumericTraits<PixelType>::max()  :             " << itk::NumericTraits<PixelType>::max()
       << std::endl;
}

} // namespace otb

#endif
