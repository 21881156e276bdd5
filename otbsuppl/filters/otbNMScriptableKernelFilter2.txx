#ifndef otbNMScriptableKernelFilter2_txx
#define otbNMScriptableKernelFilter2_txx

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <mutex>
#include <sstream>
#include <tuple>

#include "itkConstNeighborhoodIterator.h"
#include "itkNMConstShapedNeighborhoodIterator.txx"
#include "itkNeighborhoodAlgorithm.h"
#include "itkProgressReporter.h"
#include "nmFilterMessages.h"
#include "nmKernelScript.h"
#include "nmKernelScriptRun.h"
#include "nmKernelWindow.h"
#include "nmNoData.h"
#include "nmRegionRows.h"
#include "nmStatementBlock.h"
#include "nmStatementCode.h"
#include "otbAttributeTable.h"
#include "otbMultiParser.h"
#include "otbNMScriptableKernelFilter2.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
std::map<double, nmkernelscript::TableCache> NMScriptableKernelFilter2<TInputImage, TOutputImage>::m_mapNameTable;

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
      m_This(static_cast<double>(reinterpret_cast<std::uintptr_t>(this))), m_pImgIterators(nullptr),
      m_Run({*this, m_This, m_InitScript, m_KernelScript, m_KernelShape, m_OutputVarName, m_WorkspacePath,
             m_NumPixels, m_NumNeighbourPixel, m_CentrePixelIndex, m_ActiveNeighborhoodSize, m_PixelCounter,
             m_ActiveKernelIndices, m_thid, m_vecParsers, m_mapParserName, m_vecBlockLen, m_mapNameAuxValue,
             m_minVal, m_maxVal, m_sumVal, m_vRAT, m_RATNames, m_IMGNames, m_DataNames, m_AuxTable},
            {&Self::kwinVal, &Self::tabVal, &Self::neigDist}, [this]() { ResetRunState(); })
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
    if (nmkernelscript::AssignText(member, value))
    {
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
    if (m_Run.AttachTable(idx, table))
    {
        this->Modified();
    }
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
        return nmkernelscript::NewAuxTable().GetPointer();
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
    m_mapNameImg.clear();
    m_Run.Clear();
    m_pImgIterators = nullptr;

    std::unique_lock<std::shared_mutex> lock(m_RegistryMutex);
    m_mapNameImgValue.erase(m_This);
    m_mapNameImgNeigValues.erase(m_This);
    m_mapNameTable.erase(m_This);
    m_mapNeighbourDistance.erase(m_This);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ThrowScriptError(const std::string& msg)
{
    // the exception is the one report: the run's log shows it with the failing step
    throw nmkernelscript::MakeError(msg);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::VerifyInputInformation()
{
    try
    {
        Superclass::VerifyInputInformation();
    }
    catch (itk::ExceptionObject& e)
    {
        // the toolkit counts the inputs by their slots; the model knows them by their names
        std::ostringstream text;
        text << std::setprecision(12) << e.GetDescription() << "\nThe inputs:";
        for (unsigned int i = 0; i < this->GetNumberOfIndexedInputs(); ++i)
        {
            const auto* image = dynamic_cast<const InputImageType*>(this->GetInput(i));
            if (image == nullptr)
            {
                continue;
            }
            text << (i > 0 ? "; " : " ") << (i < m_IMGNames.size() ? m_IMGNames[i] : "input " + std::to_string(i))
                 << " origin " << image->GetOrigin() << ", size " << image->GetLargestPossibleRegion().GetSize()
                 << ", spacing " << image->GetSpacing();
        }
        e.SetDescription(text.str());
        throw;
    }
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
    std::vector<double>& distances = *m_Run.m_pDistances;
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
        if (!m_Run.m_bRunPrepared)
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

    m_Run.StartChunk();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::PrepareRun()
{
    const std::size_t numThreads = this->GetNumberOfThreads();
    {
        // this filter's entries stay where they are while other filters add or remove theirs,
        // so they are found once here and read without the lock afterwards
        std::unique_lock<std::shared_mutex> lock(m_RegistryMutex);
        m_Run.m_pImgValues = &m_mapNameImgValue[m_This];
        m_pImgIterators = &m_mapNameImgNeigValues[m_This];
        m_Run.m_pTables = &m_mapNameTable[m_This];
        m_Run.m_pDistances = &m_mapNeighbourDistance[m_This];
    }
    m_pImgIterators->assign(numThreads, std::map<std::string, NeighborhoodIteratorType, std::less<>>());
    m_Run.PrepareThreads(numThreads);
    SetUpKernel();

    CacheInputData();

    // the iterators are replaced in place during the run, so their addresses hold
    m_Run.BindThreads();
    for (std::size_t t = 0; t < numThreads; ++t)
    {
        for (const auto& image : (*m_pImgIterators)[t])
        {
            m_Run.m_Bindings[t].images.emplace_back(image.first, static_cast<const void*>(&image.second));
        }
    }
    RunInitScript();
    std::vector<std::vector<ParserPointer>> noParsers;
    std::vector<std::vector<double*>> noSlots;
    std::vector<int> noBlockLen;
    ParseScript(false, noParsers, noSlots, noBlockLen);
    m_Run.CompleteSetUp();

    if (m_Run.CreateAuxTable())
    {
        this->SetNthOutput(1, m_AuxTable);
    }
    m_Run.m_bRunPrepared = true;
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::CacheInputData()
{
    m_Run.CacheTables(static_cast<double>(m_Nodata));

    std::vector<std::map<std::string, NeighborhoodIteratorType, std::less<>>>& iterators = *m_pImgIterators;
    std::vector<std::map<std::string, double>>& values = *m_Run.m_pImgValues;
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
    m_Run.ParseScript(bInit, initParsers, initSlots, initBlockLen);
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::RunInitScript()
{
    m_Run.RunInitScript();
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::SetCoordinates(
    itk::ThreadIdType threadId, const typename OutputImageType::IndexType& index)
{
    m_Run.m_ThreadSlots[threadId].xcoord = m_Origin[0] + static_cast<double>(index[0]) * m_Spacing[0];
    if (ImageDimension > 1)
    {
        m_Run.m_ThreadSlots[threadId].ycoord = m_Origin[1] + static_cast<double>(index[1]) * m_Spacing[1];
    }
    if (ImageDimension > 2)
    {
        m_Run.m_ThreadSlots[threadId].zcoord = m_Origin[2] + static_cast<double>(index[2]) * m_Spacing[2];
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::RunPixels(const PixelRun& run, IndexType index,
                                                                   std::size_t n)
{
    const itk::ThreadIdType t = run.threadId;
    nmkernelscript::ThreadSlots& slots = m_Run.m_ThreadSlots[t];
    OutputPixelType* out = run.output->GetBufferPointer() + run.output->ComputeOffset(index);
    for (auto& window : run.windows)
    {
        window.first->SetLocation(index);
    }
    std::vector<const InputPixelType*> in;
    for (const InputImageType* image : run.images)
    {
        in.push_back(image->GetBufferPointer() + image->ComputeOffset(index));
    }
    for (std::size_t p = 0; p < n && !StopRequested(); ++p, ++index[0])
    {
        SetCoordinates(t, index);
        for (std::size_t i = 0; i < in.size(); ++i)
        {
            const double v = static_cast<double>(in[i][p]);
            if (v < nmkernelscript::kLowest || v > nmkernelscript::kHighest)
            {
                throw nmkernelscript::MakeError("Data type range error: Image " + run.imageNames[i] +
                                                "'s value is out of the parser's data type range!");
            }
            *run.imageSlots[i] = v;
        }
        nmkernelscript::Run(run.script, m_Run.m_vecStatementCodes[t], run.abortRequested, m_Run.m_bStopThreads);
        out[p] = nmkernelwindow::RangeChecked(*m_Run.m_OutputSlots[t], m_Nodata, slots.overflows, slots.underflows);
        ++slots.pixels;
        run.progress.CompletedPixel();
        for (auto& window : run.windows)
        {
            ++(*window.first);
        }
    }
}

template <class TInputImage, class TOutputImage>
bool NMScriptableKernelFilter2<TInputImage, TOutputImage>::RunBlock(PixelRun& run, nmkernelscript::StatementBlock& block,
                                                                  const IndexType& index, std::size_t n)
{
    const itk::ThreadIdType t = run.threadId;
    nmkernelscript::RunInputs& inputs = run.inputs;
    inputs.n = n;
    if (block.ReadsXCoordinate())
    {
        for (std::size_t p = 0; p < n; ++p)
        {
            inputs.x[p] = m_Origin[0] + static_cast<double>(index[0] + static_cast<long>(p)) * m_Spacing[0];
        }
    }
    inputs.y = ImageDimension > 1 ? m_Origin[1] + static_cast<double>(index[1]) * m_Spacing[1]
                                  : m_Run.m_ThreadSlots[t].ycoord;
    inputs.z = ImageDimension > 2 ? m_Origin[2] + static_cast<double>(index[2]) * m_Spacing[2]
                                  : m_Run.m_ThreadSlots[t].zcoord;
    for (std::size_t i = 0; i < run.images.size(); ++i)
    {
        const InputPixelType* in = run.images[i]->GetBufferPointer() + run.images[i]->ComputeOffset(index);
        double* values = run.imageValues[i].data();
        bool bInRange = true;
        for (std::size_t p = 0; p < n; ++p)
        {
            values[p] = static_cast<double>(in[p]);
            bInRange = bInRange & !(values[p] < nmkernelscript::kLowest) & !(values[p] > nmkernelscript::kHighest);
        }
        if (!bInRange)
        {
            // the pixels run one by one fail at the value
            return false;
        }
    }
    run.windowStart = index;

    const nmkernelscript::StatementBlock::Outcome outcome = block.Run(inputs, run.abortRequested, m_Run.m_bStopThreads);
    if (outcome != nmkernelscript::StatementBlock::Outcome::Done)
    {
        if (outcome == nmkernelscript::StatementBlock::Outcome::Off)
        {
            m_Run.EndRunsOfPixels(t);
        }
        return false;
    }
    nmkernelscript::ThreadSlots& slots = m_Run.m_ThreadSlots[t];
    OutputPixelType* out = run.output->GetBufferPointer() + run.output->ComputeOffset(index);
    const double* values = block.Outputs();
    for (std::size_t p = 0; p < n; ++p)
    {
        out[p] = nmkernelwindow::RangeChecked(values[p], m_Nodata, slots.overflows, slots.underflows);
        run.progress.CompletedPixel();
    }
    slots.pixels += static_cast<long long>(n);
    IndexType last = index;
    last[0] += static_cast<long>(n) - 1;
    SetCoordinates(t, last);
    return true;
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::GatherWindow(const PixelRun& run, std::size_t image,
                                                                      std::size_t position, double* out) const
{
    const InputImageType* img = run.windows[image].second;
    const InputRegionType& buffered = img->GetBufferedRegion();
    // the window position of every pixel of the run, clamped into the buffer as the windows'
    // zero-flux Neumann boundary condition takes the nearest pixel
    IndexType at = run.windowStart + run.activeOffsets[position];
    for (unsigned int d = 1; d < ImageDimension; ++d)
    {
        at[d] = std::min(std::max(at[d], buffered.GetIndex(d)),
                         buffered.GetIndex(d) + static_cast<long>(buffered.GetSize(d)) - 1);
    }
    const long first = at[0] - buffered.GetIndex(0);
    const long last = static_cast<long>(buffered.GetSize(0)) - 1;
    at[0] = buffered.GetIndex(0);
    const InputPixelType* row = img->GetBufferPointer() + img->ComputeOffset(at);
    const long n = static_cast<long>(run.inputs.n);
    if (first >= 0 && first + n - 1 <= last)
    {
        for (long p = 0; p < n; ++p)
        {
            out[p] = static_cast<double>(row[first + p]);
        }
        return;
    }
    for (long p = 0; p < n; ++p)
    {
        out[p] = static_cast<double>(row[std::min(std::max(first + p, 0L), last)]);
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::RunRegion(PixelRun& run, const OutputRegionType& region)
{
    // row by row along the first axis, a run of pixels at a time: each run goes through the
    // statements at once when they can, otherwise pixel by pixel
    ForEachRow(region, [this, &run](IndexType index, std::size_t length) {
        for (std::size_t p = 0; p < length && !StopRequested();)
        {
            const std::size_t n = std::min(nmkernelscript::kRunLength, length - p);
            nmkernelscript::StatementBlock* block = m_Run.RunsOfPixels(run.threadId);
            if (block == nullptr || !RunBlock(run, *block, index, n))
            {
                RunPixels(run, index, n);
            }
            p += n;
            index[0] += static_cast<long>(n);
        }
        return !StopRequested();
    });
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::ThreadedGenerateData(
    const OutputRegionType& outputRegionForThread, itk::ThreadIdType threadId)
{
    try
    {
        itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
        PixelRun run(threadId, {m_vecParsers[threadId], m_Run.m_vecResultSlots[threadId], m_vecBlockLen},
                     this->GetAbortGenerateData(), progress, this->GetOutput());

        if (m_NumNeighbourPixel != 0)
        {
            // the windows in the order of the thread's binding, which the window reads count
            for (const auto& image : m_Run.m_Bindings[threadId].images)
            {
                NeighborhoodIteratorType* it =
                    static_cast<NeighborhoodIteratorType*>(const_cast<void*>(image.second));
                run.windows.emplace_back(it, it->GetImagePointer());
            }
            for (const unsigned long k : m_ActiveKernelIndices)
            {
                run.activeOffsets.push_back(run.windows.front().first->GetOffset(k));
            }
            run.inputs.window = [this, &run](std::size_t image, std::size_t position, double* out) {
                GatherWindow(run, image, position, out);
            };

            typedef itk::NeighborhoodAlgorithm::ImageBoundaryFacesCalculator<InputImageType> FacesCalculator;
            FacesCalculator calculator;
            typename FacesCalculator::FaceListType faces =
                calculator(m_mapNameImg.begin()->second, outputRegionForThread, m_Radius);
            for (const InputRegionType& face : faces)
            {
                if (StopRequested())
                {
                    break;
                }
                for (auto& window : run.windows)
                {
                    window.first->SetImageRegion(window.second, face);
                }
                RunRegion(run, face);
            }
        }
        else
        {
            std::map<std::string, double>& values = (*m_Run.m_pImgValues)[threadId];
            for (const auto& image : m_mapNameImg)
            {
                run.images.push_back(image.second);
                run.imageNames.push_back(image.first);
                run.imageSlots.push_back(&values.at(image.first));
                run.imageValues.emplace_back(nmkernelscript::kRunLength);
            }
            for (const std::vector<double>& values : run.imageValues)
            {
                run.inputs.lanes.push_back(values.data());
            }
            RunRegion(run, outputRegionForThread);
        }
    }
    catch (const itk::ProcessAborted&)
    {
        // an abort request is answered after the threaded pass
    }
    catch (const itk::ExceptionObject& e)
    {
        m_Run.m_vThreadErrors[threadId] = e.GetDescription();
        m_Run.m_bStopThreads = true;
    }
    catch (const std::bad_alloc&)
    {
        m_Run.m_vThreadErrors[threadId] =
            "Not enough memory for the kernel script's run (" + nmkernelwindow::WindowText(m_Radius) + ")!";
        m_Run.m_bStopThreads = true;
    }
    catch (const std::exception& e)
    {
        m_Run.m_vThreadErrors[threadId] = e.what();
        m_Run.m_bStopThreads = true;
    }
}

template <class TInputImage, class TOutputImage>
void NMScriptableKernelFilter2<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    m_Run.ReportThreadErrors();
    if (this->GetAbortGenerateData())
    {
        NMRaiseAborted(*this);
    }

    m_Run.FinishChunk();
    // the pipeline may have handed the table on and put a blank in its place
    if (m_Run.HasAuxSamples() && this->itk::ProcessObject::GetOutput(1) != m_AuxTable.GetPointer())
    {
        this->SetNthOutput(1, m_AuxTable);
    }
    m_Run.WriteAuxTable(m_PixelCounter >= m_NumPixels);
    if (m_PixelCounter >= m_NumPixels)
    {
        Reset();
    }
}

template <class TInputImage, class TOutputImage>
double NMScriptableKernelFilter2<TInputImage, TOutputImage>::kwinVal(void* data, const char* imageName,
                                                                   double kernelIndex, double threadId,
                                                                   double filterKey)
{
    const nmkernelscript::ScriptBinding& binding = nmkernelscript::CheckedBinding("kwinVal", data, filterKey);
    const double thid = static_cast<double>(binding.thid);
    if (threadId != thid && std::trunc(threadId) != thid)
    {
        nmkernelscript::ThreadIdError("kwinVal", threadId);
    }
    if (!binding.bNeighbourhood)
    {
        nmkernelscript::CallbackError("kwinVal: no neighbourhood here (kernel radius 0 or init script)!", "kwinVal");
    }
    const NeighborhoodIteratorType* found =
        static_cast<const NeighborhoodIteratorType*>(nmkernelscript::FindByName(binding.images, imageName));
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
    const nmkernelscript::ScriptBinding& binding = nmkernelscript::CheckedBinding("tabVal", data, filterKey);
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
    const nmkernelscript::ScriptBinding& binding = nmkernelscript::CheckedBinding("neigDist", data, filterKey);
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
    m_Run.PrintState(os, indent, m_mapNameImg.size());
}

} // namespace otb

#endif
