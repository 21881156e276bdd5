#ifndef otbNMScriptableKernelFilter2_txx
#define otbNMScriptableKernelFilter2_txx

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "itkConstNeighborhoodIterator.h"
#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIteratorWithIndex.h"
#include "itkNMConstShapedNeighborhoodIterator.txx"
#include "itkNMLogEvent.h"
#include "itkNeighborhoodAlgorithm.h"
#include "itkProgressReporter.h"
#include "nmKernelScript.h"
#include "nmKernelWindow.h"
#include "nmNoData.h"
#include "nmProcessMemory.h"
#include "nmStatementCode.h"
#include "otbMultiParser.h"
#include "otbNMScriptableKernelFilter2.h"
#include "otbSQLiteTable.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
std::map<double, std::map<std::string, typename NMScriptableKernelFilter2<TInputImage, TOutputImage>::TableColumns, std::less<>>>
    NMScriptableKernelFilter2<TInputImage, TOutputImage>::m_mapNameTable;

template <class TInputImage, class TOutputImage>
std::map<double, std::vector<std::map<std::string, double>>>
    NMScriptableKernelFilter2<TInputImage, TOutputImage>::m_mapNameImgValue;

template <class TInputImage, class TOutputImage>
std::map<double, std::vector<std::map<std::string, typename NMScriptableKernelFilter2<TInputImage, TOutputImage>::NeighborhoodIteratorType,
                                           std::less<>>>>
    NMScriptableKernelFilter2<TInputImage, TOutputImage>::m_mapNameImgNeigValues;

template <class TInputImage, class TOutputImage>
std::map<double, std::vector<double>> NMScriptableKernelFilter2<TInputImage, TOutputImage>::m_mapNeighbourDistance;

template <class TInputImage, class TOutputImage>
std::shared_mutex NMScriptableKernelFilter2<TInputImage, TOutputImage>::m_RegistryMutex;

template <class TInputImage, class TOutputImage>
NMScriptableKernelFilter2<TInputImage, TOutputImage>::NMScriptableKernelFilter2()
    : m_NumPixels(-1), m_PixelCounter(0), m_NumNeighbourPixel(0), m_CentrePixelIndex(0), m_ActiveNeighborhoodSize(1),
      m_KernelShape("RECTANGULAR"), m_OutputVarName("out"), m_Nodata(std::numeric_limits<OutputPixelType>::lowest()),
      m_This(static_cast<double>(reinterpret_cast<std::uintptr_t>(this))), m_pTables(nullptr), m_pImgValues(nullptr),
      m_pImgIterators(nullptr), m_pDistances(nullptr), m_NumSamples(0), m_bRunPrepared(false),
      m_bAuxTableReady(false), m_bStopThreads(false)
{
    this->SetNumberOfRequiredInputs(1);
    m_Radius.Fill(0);
    m_Spacing.Fill(1);
    m_Origin.Fill(0);

    this->SetNumberOfIndexedOutputs(2);
    this->SetNthOutput(1, this->MakeOutput(1));
    m_AuxTable = static_cast<AttributeTable*>(this->itk::ProcessObject::GetOutput(1));
    this->itk::ProcessObject::SetOutput("AuxTab", m_AuxTable);
}

template <class TInputImage, class TOutputImage>
NMScriptableKernelFilter2<TInputImage, TOutputImage>::~NMScriptableKernelFilter2()
{
    ResetRunState();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetRadius(InputSizeType radius)
{
    if (radius != m_Radius)
    {
        m_Radius = radius;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetRadius(const int* radius)
{
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        m_Radius[d] = static_cast<typename InputSizeType::SizeValueType>(radius[d]);
    }
    // specified: marked modified on every call, unlike the setter taking a size
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetStringMember(std::string& member, const char* value)
{
    const std::string text = value == nullptr ? std::string() : std::string(value);
    if (text != member)
    {
        member = text;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetKernelScript(const char* script)
{
    SetStringMember(m_KernelScript, script);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetKernelScript(const std::string& script)
{
    SetStringMember(m_KernelScript, script.c_str());
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetInitScript(const char* script)
{
    SetStringMember(m_InitScript, script);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetInitScript(const std::string& script)
{
    SetStringMember(m_InitScript, script.c_str());
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetKernelShape(const char* shape)
{
    SetStringMember(m_KernelShape, shape);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetKernelShape(const std::string& shape)
{
    SetStringMember(m_KernelShape, shape.c_str());
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetOutputVarName(const char* name)
{
    SetStringMember(m_OutputVarName, name);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetOutputVarName(const std::string& name)
{
    SetStringMember(m_OutputVarName, name.c_str());
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetWorkspacePath(const char* path)
{
    SetStringMember(m_WorkspacePath, path);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetWorkspacePath(const std::string& path)
{
    SetStringMember(m_WorkspacePath, path.c_str());
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetNodata(const double& nodata)
{
    m_Nodata = static_cast<OutputPixelType>(nodata);
    // specified: marked modified on every call
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetNumThreads(unsigned int n)
{
    const itk::ThreadIdType wanted = n == 0 ? 1 : n;
    this->SetNumberOfThreads(std::min(wanted, this->GetNumberOfThreads()));
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetInputNames(const std::vector<std::string>& names)
{
    if (names != m_DataNames)
    {
        m_DataNames = names;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetNthInput(DataObjectPointerArraySizeType idx,
                                                                     itk::DataObject* input)
{
    InputImageType* image = dynamic_cast<InputImageType*>(input);
    if (image == nullptr)
    {
        return;
    }
    if (idx >= m_DataNames.size())
    {
        itk::RangeError e(__FILE__, __LINE__);
        e.SetLocation(ITK_LOCATION);
        e.SetDescription("Input " + std::to_string(idx) + " has no name!");
        throw e;
    }
    // images take the indexes 0, 1, ... in the order they arrive; an index set again keeps
    // its name in step with its image
    const DataObjectPointerArraySizeType pos = std::min(idx, this->GetNumberOfIndexedInputs());
    Superclass::SetNthInput(pos, image);
    if (pos < m_IMGNames.size())
    {
        m_IMGNames[pos] = m_DataNames[idx];
    }
    else
    {
        m_IMGNames.push_back(m_DataNames[idx]);
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::setRAT(unsigned int idx, TablePointer table)
{
    if (idx >= m_DataNames.size())
    {
        return;
    }
    // named by the input it came with, whatever the order in which images arrived
    const std::string& inputName = m_DataNames[idx];
    const bool bImageInput = std::find(m_IMGNames.begin(), m_IMGNames.end(), inputName) != m_IMGNames.end();
    m_RATNames.push_back(bImageInput ? inputName + "_t" : inputName);
    m_vRAT.push_back(table);
    this->Modified();
}

template <class TInputImage, class TOutputImage>
typename NMScriptableKernelFilter2<TInputImage, TOutputImage>::TablePointer
NMScriptableKernelFilter2<TInputImage, TOutputImage>::GetAuxOutput()
{
    return m_AuxTable;
}

template <class TInputImage, class TOutputImage>
itk::DataObject::Pointer NMScriptableKernelFilter2<TInputImage, TOutputImage>::MakeOutput(
    DataObjectPointerArraySizeType idx)
{
    if (idx == 1)
    {
        // the database is created when a run starts: the pipeline makes blank outputs at times
        // when no workspace is known
        SQLiteTable::Pointer table = SQLiteTable::New();
        table->SetUseSharedCache(false);
        return table.GetPointer();
    }
    return Superclass::MakeOutput(idx);
}

template <class TInputImage, class TOutputImage>
itk::DataObject::Pointer NMScriptableKernelFilter2<TInputImage, TOutputImage>::MakeOutput(
    const itk::ProcessObject::DataObjectIdentifierType& name)
{
    if (name == "AuxTab" || (this->IsIndexedOutputName(name) && this->MakeIndexFromOutputName(name) == 1))
    {
        return MakeOutput(1);
    }
    return Superclass::MakeOutput(name);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::UpdateOutputInformation()
{
    ResetRunState();
    Superclass::UpdateOutputInformation();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::Reset()
{
    ResetRunState();
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ResetRunState()
{
    m_ActiveKernelIndices.clear();
    m_mapNameImg.clear();
    m_vecBlockLen.clear();
    m_mapParserName.clear();
    m_vecResultSlots.clear();
    m_OutputSlots.clear();
    m_Bindings.clear();
    m_vecStatementCodes.clear();
    m_NameTraces.clear();
    m_vecParsers.clear();
    m_mapNameAuxValue.clear();
    m_thid.clear();
    m_ThreadSlots.clear();
    m_minVal.clear();
    m_maxVal.clear();
    m_sumVal.clear();
    m_vThreadErrors.clear();
    m_CentrePixelIndex = 0;
    m_ActiveNeighborhoodSize = 1;
    m_PixelCounter = 0;
    m_NumSamples = 0;
    m_bRunPrepared = false;
    m_bAuxTableReady = false;
    m_bStopThreads = false;
    m_pTables = nullptr;
    m_pImgValues = nullptr;
    m_pImgIterators = nullptr;
    m_pDistances = nullptr;

    std::unique_lock<std::shared_mutex> lock(m_RegistryMutex);
    m_mapNameImgValue.erase(m_This);
    m_mapNameImgNeigValues.erase(m_This);
    m_mapNameTable.erase(m_This);
    m_mapNeighbourDistance.erase(m_This);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SendLog(const std::string& msg,
                                                                  itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    this->InvokeEvent(event);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ThrowScriptError(const std::string& msg)
{
    // the exception is the one report: the run's log shows it with the failing step
    throw nmkernelscript::MakeError(msg);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();
    if (OutputImageType* output = this->GetOutput())
    {
        NMWriteNoData(output->GetMetaDataDictionary(), NMUniformNoData(static_cast<double>(m_Nodata), 1));
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    // checked before the inputs are asked for the output's region, which a smaller input
    // could not deliver
    const InputImageType* first = nmkernelwindow::FirstOfSameSize<InputImageType>(this);

    Superclass::GenerateInputRequestedRegion();

    m_NumPixels = -1;
    if (first != nullptr)
    {
        m_NumPixels = static_cast<long long>(first->GetLargestPossibleRegion().GetNumberOfPixels());
        m_Origin = first->GetOrigin();
        m_Spacing = nmkernelwindow::SignedSpacing(first);
    }

    if (m_KernelShape == "CIRCULAR")
    {
        const typename InputSizeType::SizeValueType largest = *std::max_element(m_Radius.m_Size, m_Radius.m_Size + ImageDimension);
        m_Radius.Fill(largest);
    }

    std::string tooLarge;
    m_NumNeighbourPixel = nmkernelwindow::WindowPositions(m_Radius, tooLarge);
    if (!tooLarge.empty())
    {
        ThrowScriptError(tooLarge);
    }
    if (m_NumNeighbourPixel != 0)
    {
        nmkernelwindow::PadRequestedRegions<InputImageType>(this, m_Radius);
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetUpKernel()
{
    std::vector<double>& distances = *m_pDistances;
    distances.clear();
    m_ActiveKernelIndices.clear();
    if (m_NumNeighbourPixel == 0)
    {
        distances.push_back(0.0);
        m_CentrePixelIndex = 0;
        m_ActiveNeighborhoodSize = 1;
        return;
    }

    nmkernelwindow::ActiveWindow<InputImageType>(m_Radius, m_Spacing, m_KernelShape == "CIRCULAR",
                                                 m_ActiveKernelIndices, distances);
    m_ActiveNeighborhoodSize = static_cast<double>(m_ActiveKernelIndices.size());
    m_CentrePixelIndex = (m_ActiveNeighborhoodSize - 1) * 0.5;
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    try
    {
        if (!m_bRunPrepared)
        {
            if (m_NumNeighbourPixel != 0)
            {
                nmkernelwindow::CheckWindowMemory(m_Radius, m_NumNeighbourPixel, this->GetNumberOfThreads(),
                                                  m_IMGNames.size(),
                                                  nmkernelwindow::IteratorBytesPerPosition<InputSizeType>());
            }
            PrepareRun();
        }
        else
        {
            SetUpKernel();
        }
    }
    catch (const std::bad_alloc&)
    {
        // every thread's window is allocated here, before the threads start, so that a window
        // too large for the memory fails the step once and leaves no thread half-way
        const std::size_t images = m_mapNameImg.empty() ? 1 : m_mapNameImg.size();
        ResetRunState();
        ThrowScriptError(nmkernelwindow::WindowMemoryText(m_Radius, this->GetNumberOfThreads(), images));
    }

    for (ThreadSlots& slots : m_ThreadSlots)
    {
        slots.pixels = 0;
        slots.overflows = 0;
        slots.underflows = 0;
    }
    m_vThreadErrors.assign(m_thid.size(), std::string());
    m_bStopThreads = false;
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::PrepareRun()
{
    // the aux table must not land anywhere but in the user's workspace
    std::error_code ec;
    if (m_WorkspacePath.empty() || !std::filesystem::is_directory(m_WorkspacePath, ec))
    {
        ThrowScriptError(m_WorkspacePath.empty()
                             ? std::string("No workspace set: the aux table needs an existing workspace folder!")
                             : "The workspace '" + m_WorkspacePath + "' is not an existing folder!");
    }

    const std::size_t numThreads = this->GetNumberOfThreads();
    {
        // this filter's entries stay where they are while other filters add or remove theirs,
        // so they are found once here and read without the lock afterwards
        std::unique_lock<std::shared_mutex> lock(m_RegistryMutex);
        m_pImgValues = &m_mapNameImgValue[m_This];
        m_pImgIterators = &m_mapNameImgNeigValues[m_This];
        m_pTables = &m_mapNameTable[m_This];
        m_pDistances = &m_mapNeighbourDistance[m_This];
    }
    m_pImgValues->assign(numThreads, std::map<std::string, double>());
    m_pImgIterators->assign(numThreads, std::map<std::string, NeighborhoodIteratorType, std::less<>>());
    m_pTables->clear();
    SetUpKernel();

    m_vecParsers.assign(numThreads, std::vector<ParserPointer>());
    m_vecResultSlots.assign(numThreads, std::vector<double*>());
    m_mapNameAuxValue.assign(numThreads, std::map<std::string, double>());
    m_thid.clear();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        m_thid.push_back(static_cast<double>(t));
    }
    m_ThreadSlots.assign(numThreads, ThreadSlots());

    CacheInputData();

    // the iterators are replaced in place during the run, so their addresses hold
    m_Bindings.clear();
    m_NameTraces.assign(numThreads, nmkernelscript::NameTrace());
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        ScriptBinding binding{m_This, static_cast<long>(t), m_NumNeighbourPixel != 0, {}, {}, m_pDistances,
                              &m_NameTraces[t]};
        for (const auto& image : (*m_pImgIterators)[t])
        {
            binding.images.emplace_back(image.first, &image.second);
        }
        for (const auto& table : *m_pTables)
        {
            binding.tables.emplace_back(table.first, &table.second);
        }
        m_Bindings.push_back(std::move(binding));
    }
    RunInitScript();
    std::vector<std::vector<ParserPointer>> noParsers;
    std::vector<std::vector<double*>> noSlots;
    std::vector<int> noBlockLen;
    ParseScript(false, noParsers, noSlots, noBlockLen);
    m_vecStatementCodes.clear();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        m_vecStatementCodes.push_back(
            {std::vector<nmkernelscript::StatementCode>(m_vecParsers[t].size()), &m_NameTraces[t]});
    }

    m_OutputSlots.clear();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        const typename std::map<std::string, double>::iterator out = m_mapNameAuxValue[t].find(m_OutputVarName);
        if (out == m_mapNameAuxValue[t].end())
        {
            ThrowScriptError("The output variable '" + m_OutputVarName + "' is not set by the scripts!");
        }
        m_OutputSlots.push_back(&out->second);
    }

    const std::size_t numVars = m_mapNameAuxValue.empty() ? 0 : m_mapNameAuxValue[0].size();
    m_minVal.assign(numVars, nmkernelscript::kHighest);
    m_maxVal.assign(numVars, nmkernelscript::kLowest);
    m_sumVal.assign(numVars, 0);
    m_NumSamples = 0;

    CreateAuxTable();
    m_bRunPrepared = true;
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::CacheInputData()
{
    std::map<std::string, TableColumns, std::less<>>& tables = *m_pTables;
    for (std::size_t i = 0; i < m_vRAT.size() && i < m_RATNames.size(); ++i)
    {
        AttributeTable* table = m_vRAT[i].GetPointer();
        const std::string& name = m_RATNames[i];
        if (table == nullptr || tables.find(name) != tables.end())
        {
            continue;
        }
        const long long minId = table->GetMinPKValue();
        const long long maxId = table->GetMaxPKValue();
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
                    v = static_cast<double>(m_Nodata);
                }
                if (v < nmkernelscript::kLowest)
                {
                    ++underflows;
                }
                else if (v > nmkernelscript::kHighest)
                {
                    ++overflows;
                }
                column.push_back(v);
            }
        }
        if (overflows > 0 || underflows > 0)
        {
            throw nmkernelscript::MakeError("Data conversion errors: " + std::to_string(overflows) + " overflows and " +
                                            std::to_string(underflows) + " underflows; table " + name +
                                            "'s data values are outside the parser's value range!");
        }
        tables.emplace(name, std::move(columns));
    }

    std::vector<std::map<std::string, NeighborhoodIteratorType, std::less<>>>& iterators = *m_pImgIterators;
    std::vector<std::map<std::string, double>>& values = *m_pImgValues;
    for (std::size_t p = 0; p < m_IMGNames.size(); ++p)
    {
        if (p >= this->GetNumberOfIndexedInputs())
        {
            itk::RangeError e(__FILE__, __LINE__);
            e.SetLocation("unknown");
            e.SetDescription("No image input for the image name '" + m_IMGNames[p] + "'!");
            throw e;
        }
        const InputImageType* image = dynamic_cast<const InputImageType*>(this->itk::ProcessObject::GetInput(p));
        if (image == nullptr)
        {
            continue;
        }
        const std::string& name = m_IMGNames[p];
        if (!m_mapNameImg.emplace(name, image).second)
        {
            throw nmkernelscript::MakeError("Image name conflict error: The name '" + name +
                                            "' has already been defined!");
        }
    }
    // thread by thread, so that each thread's centre values lie together; the windows get their
    // memory here, and the worker threads only move them from region to region
    const OutputRegionType& region = this->GetOutput()->GetRequestedRegion();
    for (std::size_t t = 0; t < iterators.size(); ++t)
    {
        for (const auto& image : m_mapNameImg)
        {
            if (m_NumNeighbourPixel != 0)
            {
                NeighborhoodIteratorType& it =
                    iterators[t]
                        .emplace(std::piecewise_construct, std::forward_as_tuple(image.first),
                                 std::forward_as_tuple(m_Radius, image.second, region))
                        .first->second;
                it.SetActiveIndexList(m_ActiveKernelIndices);
            }
            else
            {
                iterators[t].emplace(image.first, NeighborhoodIteratorType());
            }
            values[t].emplace(image.first, static_cast<double>(m_Nodata));
        }
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ParseScript(
    bool bInit, std::vector<std::vector<ParserPointer>>& initParsers, std::vector<std::vector<double*>>& initSlots,
    std::vector<int>& initBlockLen)
{
    if (m_KernelScript.empty())
    {
        ThrowScriptError("Parsing Error: Empty KernelScript object!");
    }
    std::string script = bInit ? m_InitScript : m_KernelScript;
    script.erase(std::remove(script.begin(), script.end(), '"'), script.end());

    std::vector<std::string> statements;
    try
    {
        nmkernelscript::CutScript(script, bInit ? "Init script: " : "", bInit ? initBlockLen : m_vecBlockLen,
                                  [&statements](const std::string& statement) { statements.push_back(statement); });
    }
    catch (const std::invalid_argument& e)
    {
        ThrowScriptError(e.what());
    }

    const std::string tooLarge = std::string(bInit ? "The init script's " : "The kernel script's ") +
                                 std::to_string(statements.size()) +
                                 " statements need more memory than the process may have, for " +
                                 std::to_string(m_thid.size()) + " threads!";
    // the statements' memory goes back at once: the step ends here
    const auto refuse = [&] {
        initParsers.clear();
        ResetRunState();
        ThrowScriptError(tooLarge);
    };
    const std::uint64_t before = nmprocessmemory::Allocated();
    try
    {
        // thread by thread, so that what one thread's parsers write lies apart from the others'
        for (std::size_t t = 0; t < m_thid.size(); ++t)
        {
            for (std::size_t i = 0; i < statements.size(); ++i)
            {
                ParseCommand(bInit, t, i, statements[i], initParsers, initSlots);
            }
            // every thread holds the same statements: once the first thread's are made, the
            // memory of the others is known before it is taken
            const std::uint64_t perThread = nmprocessmemory::Allocated() - std::min(before, nmprocessmemory::Allocated());
            if (t == 0 && static_cast<long double>(perThread) * static_cast<long double>(m_thid.size() - 1) >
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

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ParseCommand(
    bool bInit, std::size_t threadId, std::size_t place, const std::string& statement,
    std::vector<std::vector<ParserPointer>>& initParsers, std::vector<std::vector<double*>>& initSlots)
{
    std::string name;
    std::string expr = statement;
    const std::size_t eq = statement.find('=');
    if (eq != std::string::npos && (eq + 1 >= statement.size() || statement[eq + 1] != '='))
    {
        name = statement.substr(0, eq);
        expr = statement.substr(eq + 1);
    }
    name = nmkernelscript::TrimBlanks(name);
    expr = nmkernelscript::TrimBlanks(expr);
    if (name.empty())
    {
        // unnamed init statements, read before any kernel statement, all share v0
        name = "v" + std::to_string(bInit ? 0 : place);
    }

    const std::size_t t = threadId;
    try
    {
        ParserPointer parser = MultiParser::New();
        parser->DefineConst("numPix", m_ActiveNeighborhoodSize);
        parser->DefineConst("centrePixIdx", m_CentrePixelIndex);
        parser->DefineConst("thid", m_thid[t]);
        parser->DefineConst("addr", m_This);
        parser->DefineVar("xcoord", &m_ThreadSlots[t].xcoord);
        parser->DefineVar("ycoord", &m_ThreadSlots[t].ycoord);
        parser->DefineVar("zcoord", &m_ThreadSlots[t].zcoord);
        ScriptBinding* binding = &m_Bindings[t];
        parser->DefineFunUserData("kwinVal", &Self::kwinVal, binding);
        parser->DefineFunUserData("tabVal", &Self::tabVal, binding);
        parser->DefineFunUserData("neigDist", &Self::neigDist, binding);

        std::map<std::string, double>& vars = m_mapNameAuxValue[t];
        double* slot = &vars.emplace(name, nmkernelscript::kLowest).first->second;
        for (auto& var : vars)
        {
            parser->DefineVar(var.first, &var.second);
        }
        if (m_NumNeighbourPixel != 0)
        {
            for (const auto& image : (*m_pImgIterators)[t])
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

        (bInit ? initParsers : m_vecParsers)[t].push_back(parser);
        (bInit ? initSlots : m_vecResultSlots)[t].push_back(slot);
        m_mapParserName[parser.GetPointer()] = name;
    }
    catch (const mu::ParserError& e)
    {
        ThrowScriptError(nmkernelscript::Report(e, expr));
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::RunInitScript()
{
    if (m_InitScript.empty())
    {
        return;
    }
    const std::size_t numThreads = m_thid.size();
    std::vector<std::vector<ParserPointer>> parsers(numThreads);
    std::vector<std::vector<double*>> slots(numThreads);
    std::vector<int> blockLen;
    ParseScript(true, parsers, slots, blockLen);

    for (std::size_t t = 0; t < numThreads; ++t)
    {
        // no pixel is current yet, so there is no neighbourhood to read
        ScriptBinding& binding = m_Bindings[t];
        const bool bNeighbourhood = binding.bNeighbourhood;
        binding.bNeighbourhood = false;
        try
        {
            nmkernelscript::Run(nmkernelscript::StatementList{parsers[t], slots[t], blockLen},
                                this->GetAbortGenerateData(), m_bStopThreads);
        }
        catch (const KernelScriptParserError& e)
        {
            binding.bNeighbourhood = bNeighbourhood;
            ThrowScriptError(e.GetDescription());
        }
        binding.bNeighbourhood = bNeighbourhood;
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetCoordinates(
    itk::ThreadIdType threadId, const typename OutputImageType::IndexType& index)
{
    m_ThreadSlots[threadId].xcoord = m_Origin[0] + static_cast<double>(index[0]) * m_Spacing[0];
    if (ImageDimension > 1)
    {
        m_ThreadSlots[threadId].ycoord = m_Origin[1] + static_cast<double>(index[1]) * m_Spacing[1];
    }
    if (ImageDimension > 2)
    {
        m_ThreadSlots[threadId].zcoord = m_Origin[2] + static_cast<double>(index[2]) * m_Spacing[2];
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::WriteOutputValue(itk::ThreadIdType threadId,
                                                                          OutputPixelType& pixel)
{
    pixel = nmkernelwindow::RangeChecked(*m_OutputSlots[threadId], m_Nodata, m_ThreadSlots[threadId].overflows,
                                         m_ThreadSlots[threadId].underflows);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ThreadedGenerateData(
    const OutputRegionType& outputRegionForThread, itk::ThreadIdType threadId)
{
    const nmkernelscript::StatementList script{m_vecParsers[threadId], m_vecResultSlots[threadId], m_vecBlockLen};
    // the flag itself, read by the loop runner at every round without a virtual call
    const bool& abortRequested = this->GetAbortGenerateData();
    OutputImageType* output = this->GetOutput();
    const auto stopRequested = [this]() {
        return this->GetAbortGenerateData() || m_bStopThreads.load(std::memory_order_relaxed);
    };

    try
    {
        itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
        const auto finishPixel = [&](itk::ImageRegionIteratorWithIndex<OutputImageType>& out) {
            WriteOutputValue(threadId, out.Value());
            ++m_ThreadSlots[threadId].pixels;
            progress.CompletedPixel();
        };

        if (m_NumNeighbourPixel != 0)
        {
            std::map<std::string, NeighborhoodIteratorType, std::less<>>& iterators = (*m_pImgIterators)[threadId];
            std::vector<std::pair<NeighborhoodIteratorType*, const InputImageType*>> images;
            for (const auto& image : m_mapNameImg)
            {
                images.emplace_back(&iterators.at(image.first), image.second);
            }

            typedef itk::NeighborhoodAlgorithm::ImageBoundaryFacesCalculator<InputImageType> FacesCalculator;
            FacesCalculator calculator;
            typename FacesCalculator::FaceListType faces =
                calculator(m_mapNameImg.begin()->second, outputRegionForThread, m_Radius);
            for (const InputRegionType& face : faces)
            {
                if (stopRequested())
                {
                    break;
                }
                for (auto& image : images)
                {
                    image.first->SetImageRegion(image.second, face);
                    image.first->GoToBegin();
                }
                for (itk::ImageRegionIteratorWithIndex<OutputImageType> out(output, face); !out.IsAtEnd(); ++out)
                {
                    if (stopRequested())
                    {
                        break;
                    }
                    SetCoordinates(threadId, out.GetIndex());
                    nmkernelscript::Run(script, m_vecStatementCodes[threadId], abortRequested, m_bStopThreads);
                    finishPixel(out);
                    for (auto& image : images)
                    {
                        ++(*image.first);
                    }
                }
            }
        }
        else
        {
            std::map<std::string, double>& values = (*m_pImgValues)[threadId];
            std::vector<itk::ImageRegionConstIterator<InputImageType>> inputs;
            std::vector<std::pair<const std::string*, double*>> slots;
            for (const auto& image : m_mapNameImg)
            {
                inputs.emplace_back(image.second, outputRegionForThread);
                slots.emplace_back(&image.first, &values.at(image.first));
            }
            for (itk::ImageRegionIteratorWithIndex<OutputImageType> out(output, outputRegionForThread);
                 !out.IsAtEnd() && !stopRequested(); ++out)
            {
                SetCoordinates(threadId, out.GetIndex());
                for (std::size_t i = 0; i < inputs.size(); ++i)
                {
                    const double v = static_cast<double>(inputs[i].Get());
                    if (v < nmkernelscript::kLowest || v > nmkernelscript::kHighest)
                    {
                        throw nmkernelscript::MakeError("Data type range error: Image " + *slots[i].first +
                                                        "'s value is out of the parser's data type range!");
                    }
                    *slots[i].second = v;
                    ++inputs[i];
                }
                nmkernelscript::Run(script, m_vecStatementCodes[threadId], abortRequested, m_bStopThreads);
                finishPixel(out);
            }
        }
    }
    catch (const itk::ProcessAborted&)
    {
        // an abort request is answered after the threaded pass
    }
    catch (const itk::ExceptionObject& e)
    {
        m_vThreadErrors[threadId] = e.GetDescription();
        m_bStopThreads = true;
    }
    catch (const std::bad_alloc&)
    {
        m_vThreadErrors[threadId] =
            "Not enough memory for the kernel script's run (" + nmkernelwindow::WindowText(m_Radius) + ")!";
        m_bStopThreads = true;
    }
    catch (const std::exception& e)
    {
        m_vThreadErrors[threadId] = e.what();
        m_bStopThreads = true;
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    // worker threads cannot carry their exceptions out of the threader intact, so the first
    // failure is reported here, in the pipeline's thread
    for (const std::string& error : m_vThreadErrors)
    {
        if (!error.empty())
        {
            DiscardAuxTable();
            ThrowScriptError(error);
        }
    }
    if (this->GetAbortGenerateData())
    {
        itk::ProcessAborted e(__FILE__, __LINE__);
        e.SetDescription("Object " + std::string(this->GetNameOfClass()) + ": AbortGenerateDataOn");
        throw e;
    }

    long long overflows = 0;
    long long underflows = 0;
    for (std::size_t t = 0; t < m_thid.size(); ++t)
    {
        m_PixelCounter += m_ThreadSlots[t].pixels;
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
    for (std::size_t t = 0; t < m_thid.size(); ++t)
    {
        if (m_ThreadSlots[t].pixels == 0)
        {
            continue;
        }
        std::size_t k = 0;
        for (const auto& var : m_mapNameAuxValue[t])
        {
            m_minVal[k] = std::min(m_minVal[k], var.second);
            m_maxVal[k] = std::max(m_maxVal[k], var.second);
            m_sumVal[k] += var.second;
            ++k;
        }
        ++m_NumSamples;
    }

    WriteAuxTable();
    if (m_PixelCounter >= m_NumPixels)
    {
        Reset();
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::CreateAuxTable()
{
    std::string msg;
    const std::string fileName = nmkernelscript::ClaimAuxFile(m_WorkspacePath, msg);
    SQLiteTable::Pointer table = SQLiteTable::New();
    table->SetUseSharedCache(false);
    if (fileName.empty() || table->CreateTable(fileName, "") == SQLiteTable::ATCREATE_ERROR)
    {
        SendLog("MapKernelScript2: failed creating AUX table! " + (fileName.empty() ? msg : table->getLastLogMsg()),
                itk::NMLogEvent::NM_LOG_ERROR);
        if (!fileName.empty())
        {
            table->CloseTable();
            std::remove(fileName.c_str());
        }
        return;
    }
    for (const auto& var : m_mapNameAuxValue[0])
    {
        if (!table->AddColumn(var.first, AttributeTable::ATTYPE_DOUBLE))
        {
            SendLog("MapKernelScript2: failed creating AUX table! " + table->getLastLogMsg(),
                    itk::NMLogEvent::NM_LOG_ERROR);
            table->DeleteDatabase();
            return;
        }
    }
    m_AuxTable = table.GetPointer();
    this->SetNthOutput(1, m_AuxTable);
    m_bAuxTableReady = true;
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::DiscardAuxTable()
{
    if (!m_bAuxTableReady)
    {
        return;
    }
    m_bAuxTableReady = false;
    static_cast<SQLiteTable*>(m_AuxTable.GetPointer())->DeleteDatabase();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::WriteAuxTable()
{
    if (!m_bAuxTableReady || m_NumSamples == 0)
    {
        return;
    }
    // the pipeline may have handed the table on and put a blank in its place
    if (this->itk::ProcessObject::GetOutput(1) != m_AuxTable.GetPointer())
    {
        this->SetNthOutput(1, m_AuxTable);
    }

    SQLiteTable* table = static_cast<SQLiteTable*>(m_AuxTable.GetPointer());
    if (table->GetDbConnection() == nullptr && !table->openConnection())
    {
        SendLog("MapKernelScript2: failed to open connection to AUX table!", itk::NMLogEvent::NM_LOG_ERROR);
        return;
    }

    std::vector<std::string> columns{table->GetPrimaryKey()};
    for (const auto& var : m_mapNameAuxValue[0])
    {
        columns.push_back(var.first);
    }
    const std::vector<double>* rows[] = {&m_minVal, &m_maxVal, nullptr, &m_sumVal};

    bool ok = table->BeginTransaction() && table->PrepareBulkSet(columns, true);
    std::vector<AttributeTable::ColumnValue> values(columns.size());
    values[0].type = AttributeTable::ATTYPE_INT;
    for (std::size_t c = 1; c < values.size(); ++c)
    {
        values[c].type = AttributeTable::ATTYPE_DOUBLE;
    }
    for (long long r = 0; ok && r < 4; ++r)
    {
        values[0].ival = r;
        for (std::size_t k = 0; k + 1 < columns.size(); ++k)
        {
            // a mean of what was sampled, not of the image's pixel count
            values[k + 1].dval = rows[r] != nullptr ? (*rows[r])[k] : m_sumVal[k] / static_cast<double>(m_NumSamples);
        }
        ok = table->DoBulkSet(values, -1);
    }
    ok = table->EndTransaction() && ok;
    if (!ok)
    {
        SendLog("MapKernelScript2: failed writing the AUX table! " + table->getLastLogMsg(),
                itk::NMLogEvent::NM_LOG_ERROR);
    }
}

template <class TInputImage, class TOutputImage>
inline const typename NMScriptableKernelFilter2<TInputImage, TOutputImage>::ScriptBinding&
NMScriptableKernelFilter2<TInputImage, TOutputImage>::CheckedBinding(const char* function, const void* data,
                                                                     double filterKey)
{
    const ScriptBinding* binding = static_cast<const ScriptBinding*>(data);
    if (binding->key != filterKey)
    {
        nmkernelscript::KeyError(function, filterKey);
    }
    return *binding;
}

template <class TInputImage, class TOutputImage>
double NMScriptableKernelFilter2<TInputImage, TOutputImage>::kwinVal(void* data, const char* imageName,
                                                                   double kernelIndex, double threadId,
                                                                   double filterKey)
{
    const ScriptBinding& binding = CheckedBinding("kwinVal", data, filterKey);
    const double thid = static_cast<double>(binding.thid);
    if (threadId != thid && std::trunc(threadId) != thid)
    {
        nmkernelscript::ThreadIdError("kwinVal", threadId);
    }
    if (!binding.bNeighbourhood)
    {
        nmkernelscript::CallbackError("kwinVal: no neighbourhood here (kernel radius 0 or init script)!", "kwinVal");
    }
    const NeighborhoodIteratorType* found = nmkernelscript::FindByName(binding.images, imageName);
    if (found == nullptr)
    {
        nmkernelscript::NameError("kwinVal", "image", imageName);
    }
    binding.trace->Record(imageName);
    std::size_t k = 0;
    if (!nmkernelscript::IndexInRange(kernelIndex, found->GetActiveIndexListSize(), k))
    {
        nmkernelscript::IndexError("kwinVal", "kernel index", kernelIndex, found->GetActiveIndexListSize());
    }
    return static_cast<double>(found->GetPixel(found->GetActiveIndexList()[k]));
}

template <class TInputImage, class TOutputImage>
double NMScriptableKernelFilter2<TInputImage, TOutputImage>::tabVal(void* data, const char* tableName,
                                                                  double columnIndex, double rowIndex,
                                                                  double filterKey)
{
    const ScriptBinding& binding = CheckedBinding("tabVal", data, filterKey);
    const TableColumns* found = nmkernelscript::FindByName(binding.tables, tableName);
    if (found == nullptr)
    {
        nmkernelscript::NameError("tabVal", "table", tableName);
    }
    binding.trace->Record(tableName);
    const TableColumns& columns = *found;
    std::size_t c = 0;
    if (!nmkernelscript::IndexInRange(columnIndex, columns.size(), c))
    {
        nmkernelscript::IndexError("tabVal", "column index", columnIndex, columns.size());
    }
    std::size_t r = 0;
    if (!nmkernelscript::IndexInRange(rowIndex, columns[c].size(), r))
    {
        nmkernelscript::IndexError("tabVal", "row index", rowIndex, columns[c].size());
    }
    return columns[c][r];
}

template <class TInputImage, class TOutputImage>
double NMScriptableKernelFilter2<TInputImage, TOutputImage>::neigDist(void* data, double kernelIndex, double filterKey)
{
    const ScriptBinding& binding = CheckedBinding("neigDist", data, filterKey);
    std::size_t k = 0;
    if (!nmkernelscript::IndexInRange(kernelIndex, binding.distances->size(), k))
    {
        nmkernelscript::IndexError("neigDist", "kernel index", kernelIndex, binding.distances->size());
    }
    return (*binding.distances)[k];
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Radius:    " << m_Radius << std::endl;
    os << indent << "KernelShape: " << m_KernelShape << std::endl;
    os << indent << "No. Parser: "
       << static_cast<long long>(m_mapParserName.size()) - static_cast<long long>(m_mapNameImg.size()) << std::endl;
    os << indent << "Images: ";
    for (const std::string& name : m_IMGNames)
    {
        os << name << " ";
    }
    os << std::endl;
    if (!m_mapNameAuxValue.empty())
    {
        os << indent << "Tables: ";
        for (const auto& var : m_mapNameAuxValue[0])
        {
            os << var.first << " ";
        }
        os << std::endl;
    }
}

} // namespace otb

#endif
