#ifndef otbNMJSKernelFilter_txx
#define otbNMJSKernelFilter_txx

#include <algorithm>
#include <cmath>
#include <limits>

#include <QThread>

#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIteratorWithIndex.h"
#include "itkNMConstShapedNeighborhoodIterator.txx"
#include "itkNeighborhoodAlgorithm.h"
#include "itkProgressReporter.h"
#include "nmKernelScript.h"
#include "nmKernelWindow.h"
#include "nmNoData.h"
#include "otbNMJSKernelFilter.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
NMJSKernelFilter<TInputImage, TOutputImage>::NMJSKernelFilter()
    : m_NumPixels(0), m_PixelCounter(0), m_NumNeighbourPixel(0), m_CentrePixelIndex(0), m_ActiveNeighborhoodSize(1),
      m_KernelShape("RECTANGULAR"), m_Nodata(std::numeric_limits<OutputPixelType>::lowest()),
      m_Run(*this, {m_NumPixels, m_PixelCounter, m_vthPixelCounter, m_NumNeighbourPixel, m_ActiveKernelIndices,
                    m_CentrePixelIndex, m_ActiveNeighborhoodSize, m_InitScript, m_KernelScript, m_WorkspacePath,
                    m_AuxTable, m_vRAT, m_RATNames, m_IMGNames, m_DataNames, m_minVal, m_maxVal, m_sumVal,
                    m_mapStatNameIdx, m_vJSEngine, m_vScript, m_vKernelStore, m_vKernelInfo, m_mapNameImgKernel,
                    m_mapNameImgValue, m_mapTableColumns, m_intstore, m_doublestore, m_stringstore, m_NumOverflows,
                    m_NumUnderflows, m_vNeighbourDistance})
{
    this->SetNumberOfRequiredInputs(1);
    m_Radius.Fill(0);
    m_Spacing.Fill(1);
    m_Origin.Fill(0);
    this->SetNumberOfIndexedOutputs(2);
    itk::DataObject::Pointer aux = this->MakeOutput(1);
    this->SetNthOutput(1, aux);
    this->itk::ProcessObject::SetOutput("AuxTab", aux);
}

template <class TInputImage, class TOutputImage>
NMJSKernelFilter<TInputImage, TOutputImage>::~NMJSKernelFilter()
{
    ResetRunState();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetRadius(InputSizeType radius)
{
    if (radius != m_Radius)
    {
        m_Radius = radius;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetRadius(const int* radius)
{
    for (unsigned int d = 0; d < InputImageDimension; ++d)
    {
        m_Radius[d] = static_cast<typename InputSizeType::SizeValueType>(radius[d]);
    }
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetStringMember(std::string& member, const char* value)
{
    if (nmkernelscript::AssignText(member, value))
    {
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetKernelScript(const char* script)
{
    SetStringMember(m_KernelScript, script);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetKernelScript(const std::string& script)
{
    SetStringMember(m_KernelScript, script.c_str());
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetWorkspacePath(const char* path)
{
    SetStringMember(m_WorkspacePath, path);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetWorkspacePath(const std::string& path)
{
    SetStringMember(m_WorkspacePath, path.c_str());
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetInitScript(const char* script)
{
    SetStringMember(m_InitScript, script);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetInitScript(const std::string& script)
{
    SetStringMember(m_InitScript, script.c_str());
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetKernelShape(const char* shape)
{
    SetStringMember(m_KernelShape, shape);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetKernelShape(const std::string& shape)
{
    SetStringMember(m_KernelShape, shape.c_str());
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetNodata(OutputPixelType nodata)
{
    // NaN differs from everything, itself included
    if (!(nodata == m_Nodata))
    {
        m_Nodata = nodata;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetInputNames(const std::vector<std::string>& names)
{
    m_DataNames = names;
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetNumThreads(unsigned int n)
{
    const itk::ThreadIdType wanted = n == 0 ? 1 : n;
    this->SetNumberOfThreads(std::min(wanted, this->GetNumberOfThreads()));
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetNthInput(DataObjectPointerArraySizeType num,
                                                             itk::DataObject* input)
{
    InputImageType* image = dynamic_cast<InputImageType*>(input);
    if (image == nullptr)
    {
        return;
    }
    Superclass::SetNthInput(std::min(num, this->GetNumberOfIndexedInputs()), image);
    m_IMGNames.push_back(m_DataNames.at(num));
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::setRAT(unsigned int idx, AttributeTable::Pointer table)
{
    if (m_Run.AddTable(idx, table))
    {
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
AttributeTable::Pointer NMJSKernelFilter<TInputImage, TOutputImage>::GetAuxOutput()
{
    return m_AuxTable.GetPointer();
}

template <class TInputImage, class TOutputImage>
itk::DataObject::Pointer NMJSKernelFilter<TInputImage, TOutputImage>::MakeOutput(DataObjectPointerArraySizeType idx)
{
    if (idx == 1)
    {
        return m_Run.NewAuxTable().GetPointer();
    }
    return Superclass::MakeOutput(idx);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::Reset()
{
    ResetRunState();
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::ResetRunState()
{
    m_Run.Clear();
    m_mapNameImg.clear();
    m_mapNameImgNeigValues.clear();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::UpdateOutputInformation()
{
    // a run that an abort or a failure cut short must not carry its state into the next one
    ResetRunState();
    Superclass::UpdateOutputInformation();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetAbortGenerateData(const bool abort)
{
    Superclass::SetAbortGenerateData(abort);
    if (abort)
    {
        m_Run.InterruptEngines();
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();
    if (OutputImageType* output = this->GetOutput())
    {
        NMWriteNoData(output->GetMetaDataDictionary(), NMUniformNoData(static_cast<double>(m_Nodata), 1));
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    // checked before the inputs are asked for the output's region, which a smaller input
    // could not deliver
    const InputImageType* first = nmkernelwindow::FirstOfSameSize<InputImageType>(this);
    Superclass::GenerateInputRequestedRegion();

    m_NumPixels = -1;
    if (first != nullptr)
    {
        m_NumPixels = static_cast<long long>(first->GetLargestPossibleRegion().GetNumberOfPixels());
        m_Spacing = nmkernelwindow::SignedSpacing(first);
        m_Origin = first->GetOrigin();
    }
    if (m_KernelShape == "CIRCULAR")
    {
        m_Radius.Fill(*std::max_element(m_Radius.m_Size, m_Radius.m_Size + InputImageDimension));
    }
    std::string tooLarge;
    m_NumNeighbourPixel = nmkernelwindow::WindowPositions(m_Radius, tooLarge);
    if (!tooLarge.empty())
    {
        throw nmkernelscript::MakeError(tooLarge);
    }
    if (m_NumNeighbourPixel != 0)
    {
        nmkernelwindow::PadRequestedRegions<InputImageType>(this, m_Radius);
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::SetUpKernel()
{
    nmkernelwindow::FirstOfSameSize<InputImageType>(this);
    m_ActiveKernelIndices.clear();
    m_vNeighbourDistance.clear();
    if (m_NumNeighbourPixel == 0)
    {
        m_vNeighbourDistance.push_back(0.0);
        m_CentrePixelIndex = 0;
        m_ActiveNeighborhoodSize = 1;
        return;
    }
    nmkernelwindow::ActiveWindow<InputImageType>(m_Radius, m_Spacing, m_KernelShape == "CIRCULAR",
                                                 m_ActiveKernelIndices, m_vNeighbourDistance);
    m_ActiveNeighborhoodSize = static_cast<int>(m_ActiveKernelIndices.size());
    m_CentrePixelIndex = (m_ActiveNeighborhoodSize - 1) / 2;
}

template <class TInputImage, class TOutputImage>
QJSValue NMJSKernelFilter<TInputImage, TOutputImage>::RunInitScript(QSharedPointer<QJSEngine> engine)
{
    return m_Run.RunInitScript(*engine);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::PrepareRun()
{
    m_mapNameImgNeigValues.clear();
    m_mapNameImg.clear();
    const QString kernel = m_Run.StartSetUp();
    analyseKernelScript();
    const double nodata = static_cast<double>(m_Nodata);

    const unsigned int numThreads = this->GetNumberOfThreads();
    for (unsigned int t = 0; t < numThreads; ++t)
    {
        QJSValue maker;
        const QSharedPointer<QJSEngine> engine = m_Run.NewEngine(maker);
        const QJSValue store = RunInitScript(engine);
        m_Run.SetUpEngine(*engine, t, store, kernel, nodata, InputImageDimension == 3, maker);
        m_mapNameImgNeigValues.emplace_back();
        CacheInputData(engine, static_cast<int>(t));
        MakePixelRunner(*engine, t, maker);
    }

    this->SetNthOutput(1, this->MakeOutput(1));
    m_Run.ClaimAuxTable();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    if (m_vJSEngine.empty() && m_NumNeighbourPixel != 0)
    {
        // the iterator, the image global's element and the pixel buffer's value, before the
        // window's positions are listed
        nmkernelwindow::CheckWindowMemory(m_Radius, m_NumNeighbourPixel, this->GetNumberOfThreads(),
                                          m_IMGNames.size(),
                                          nmkernelwindow::IteratorBytesPerPosition<InputSizeType>() +
                                              2 * sizeof(double));
    }
    SetUpKernel();
    m_Run.StartChunk([this] { PrepareRun(); });
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::analyseKernelScript()
{
    m_Run.AnalyseKernelScript();
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::CacheInputData(QSharedPointer<QJSEngine> engine, int threadId)
{
    m_Run.TableGlobals(*engine, threadId);
    const double nodata = static_cast<double>(m_Nodata);
    for (std::size_t i = 0; i < m_IMGNames.size(); ++i)
    {
        const InputImageType* image = dynamic_cast<const InputImageType*>(this->GetIndexedInputs().at(i).GetPointer());
        if (image == nullptr)
        {
            continue;
        }
        const std::string& name = m_IMGNames[i];
        if (threadId == 0)
        {
            if (m_mapNameImg.count(name) != 0)
            {
                throw nmkernelscript::MakeError("Image name conflict error: The name '" + name +
                                                "' has already been defined!");
            }
            m_mapNameImg[name] = image;
        }
        m_mapNameImgNeigValues[threadId].emplace(name, InputShapedIterator());
        m_mapNameImgValue[threadId].emplace(name, nodata);
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::MakePixelRunner(QJSEngine& engine, std::size_t t,
                                                                  const QJSValue& maker)
{
    std::vector<std::string> images;
    for (const auto& image : m_mapNameImg)
    {
        images.push_back(image.first);
    }
    std::vector<double> geometry;
    for (unsigned int d = 0; d < OutputImageDimension; ++d)
    {
        geometry.push_back(m_Spacing[d]);
    }
    for (unsigned int d = 0; d < OutputImageDimension; ++d)
    {
        geometry.push_back(m_Origin[d]);
    }
    // the next pixel of a row sees at position k what this pixel sees one step further along
    // the first axis, when that step stays in the window and is one of its positions
    std::vector<int> sources(m_ActiveKernelIndices.size(), -1);
    const unsigned long side = 2 * m_Radius[0] + 1;
    for (std::size_t k = 0; k < m_ActiveKernelIndices.size(); ++k)
    {
        const unsigned long next = m_ActiveKernelIndices[k] + 1;
        const auto found = std::lower_bound(m_ActiveKernelIndices.begin() + k, m_ActiveKernelIndices.end(), next);
        if (next % side != 0 && found != m_ActiveKernelIndices.end() && *found == next)
        {
            sources[k] = static_cast<int>(found - m_ActiveKernelIndices.begin());
        }
    }
    if (!m_Run.MakePixelRunner(engine, t, maker, images, OutputImageDimension, geometry, sources))
    {
        throw nmkernelscript::MakeError(
            nmkernelwindow::WindowMemoryText(m_Radius, this->GetNumberOfThreads(), images.size()));
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::StartGroup(double* buffer,
                                                             const typename OutputImageType::IndexType& first,
                                                             const OutputImageRegionType& region) const
{
    for (unsigned int d = 0; d < 3; ++d)
    {
        const bool used = d < OutputImageDimension;
        buffer[nmjskernel::kGroupFirst + d] = used ? static_cast<double>(first[d]) : 0.0;
        buffer[nmjskernel::kGroupStart + d] = used ? static_cast<double>(region.GetIndex()[d]) : 0.0;
        buffer[nmjskernel::kGroupEnd + d] =
            used ? static_cast<double>(region.GetIndex()[d] + static_cast<long>(region.GetSize()[d])) : 0.0;
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::WriteResult(double result, itk::ThreadIdType threadId,
                                                             OutputPixelType& pixel)
{
    pixel = nmkernelwindow::RangeChecked(result, m_Nodata, m_NumOverflows[threadId],
                                         m_NumUnderflows[threadId]);
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread,
                                                                      itk::ThreadIdType threadId)
{
    QJSEngine* engine = m_vJSEngine[threadId].data();
    engine->moveToThread(QThread::currentThread());
    struct Release
    {
        QJSEngine* engine;
        ~Release() { engine->moveToThread(nullptr); }
    } release{engine};

    OutputImageType* output = this->GetOutput();
    const QJSValue& function = m_vScript[threadId];
    const std::size_t capacity = m_Run.RunnerCapacity();
    const std::size_t stride =
        std::max<std::size_t>(1, m_mapNameImg.size() * (m_NumNeighbourPixel != 0 ? m_ActiveNeighborhoodSize : 1));
    double* const buffer = m_Run.PixelBuffer(threadId);
    double* const values = buffer + nmjskernel::kRunnerHead;
    const double* const results = values + capacity * stride;
    std::vector<OutputPixelType*> targets(capacity);

    try
    {
        itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
        const auto completed = [&](double result, std::size_t j) {
            WriteResult(result, threadId, *targets[j]);
            ++m_vthPixelCounter[threadId];
            progress.CompletedPixel();
        };
        // evaluates the n pixels whose values are in the buffer, in order, and writes their
        // results; false when the thread is to stop: at a stop request, after a failure of
        // the runner, or after an error result, which goes to report
        const auto evaluate = [&](std::size_t n, void (nmjskernel::Run::*report)(std::size_t, const QJSValue&)) {
            for (std::size_t from = 0; from < n;)
            {
                if (m_Run.StopRequested())
                {
                    return false;
                }
                QJSValue result;
                const std::size_t at = m_Run.CallPixelRunner(threadId, from, n, result);
                if (at == nmjskernel::kRunnerFailed)
                {
                    return false;
                }
                for (; from < at; ++from)
                {
                    completed(results[from], from);
                }
                if (at >= n)
                {
                    break;
                }
                if (result.isError())
                {
                    (m_Run.*report)(threadId, result);
                    return false;
                }
                double number = 0;
                if (!m_Run.ResultNumber(threadId, result, number, report))
                {
                    return false;
                }
                completed(number, at);
                from = at + 1;
            }
            return true;
        };
        if (m_NumNeighbourPixel != 0)
        {
            std::map<std::string, InputShapedIterator>& iterators = m_mapNameImgNeigValues[threadId];
            std::vector<InputShapedIterator*> images;
            for (const auto& image : m_mapNameImg)
            {
                images.push_back(&iterators.at(image.first));
            }
            typedef itk::NeighborhoodAlgorithm::ImageBoundaryFacesCalculator<InputImageType> FacesCalculator;
            FacesCalculator calculator;
            BoundaryConditionType boundary;
            const typename FacesCalculator::FaceListType faces =
                calculator(m_mapNameImg.begin()->second, outputRegionForThread, m_Radius);
            for (const InputRegionType& face : faces)
            {
                std::size_t i = 0;
                for (const auto& image : m_mapNameImg)
                {
                    if (m_Run.StopRequested())
                    {
                        return;
                    }
                    InputShapedIterator& it = *images[i++];
                    it = InputShapedIterator(m_Radius, image.second, face);
                    it.OverrideBoundaryCondition(&boundary);
                    it.SetActiveIndexList(m_ActiveKernelIndices);
                    it.GoToBegin();
                }
                for (itk::ImageRegionIteratorWithIndex<OutputImageType> out(output, face); !out.IsAtEnd();)
                {
                    std::size_t n = 0;
                    StartGroup(buffer, out.GetIndex(), face);
                    for (; n < capacity && !out.IsAtEnd(); ++n, ++out)
                    {
                        double* v = values + n * stride;
                        for (InputShapedIterator* image : images)
                        {
                            for (auto ci = image->Begin(); ci != image->End(); ++ci)
                            {
                                *v++ = static_cast<double>(ci.Get());
                            }
                            ++(*image);
                        }
                        targets[n] = &out.Value();
                    }
                    if (!evaluate(n, &nmjskernel::Run::NeighbourhoodFailed))
                    {
                        return;
                    }
                }
            }
        }
        else
        {
            if (!function.isCallable() || function.isError())
            {
                m_Run.KernelNotCallable(threadId, function);
                return;
            }
            std::vector<itk::ImageRegionConstIterator<InputImageType>> inputs;
            std::vector<const std::string*> names;
            for (const auto& image : m_mapNameImg)
            {
                inputs.emplace_back(image.second, outputRegionForThread);
                names.push_back(&image.first);
            }
            for (itk::ImageRegionIteratorWithIndex<OutputImageType> out(output, outputRegionForThread); !out.IsAtEnd();)
            {
                // the pixels up to the first one with a value out of range, which is reported
                // after the pixels before it
                std::size_t n = 0;
                const std::string* outOfRange = nullptr;
                StartGroup(buffer, out.GetIndex(), outputRegionForThread);
                for (; n < capacity && !out.IsAtEnd(); ++n)
                {
                    double* v = values + n * stride;
                    for (std::size_t i = 0; i < inputs.size() && outOfRange == nullptr; ++i)
                    {
                        *v = static_cast<double>(inputs[i].Get());
                        outOfRange = std::isinf(*v++) ? names[i] : nullptr;
                    }
                    if (outOfRange != nullptr)
                    {
                        break;
                    }
                    targets[n] = &out.Value();
                    for (auto& input : inputs)
                    {
                        ++input;
                    }
                    ++out;
                }
                if (!evaluate(n, &nmjskernel::Run::PixelFailed))
                {
                    return;
                }
                if (outOfRange != nullptr)
                {
                    m_Run.OutOfRange(threadId, *outOfRange);
                    return;
                }
            }
        }
    }
    catch (const itk::ProcessAborted&)
    {
        // answered after the threaded pass
    }
    catch (const std::bad_alloc&)
    {
        m_Run.OutOfMemory(threadId);
    }
    catch (const std::exception& e)
    {
        m_Run.Failed(threadId, e);
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::AfterThreadedGenerateData()
{
    if (m_Run.EndChunk())
    {
        Reset();
    }
}

template <class TInputImage, class TOutputImage>
void NMJSKernelFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Radius:    [";
    for (unsigned int d = 0; d < InputImageDimension; ++d)
    {
        os << (d > 0 ? ", " : "") << m_Radius[d];
    }
    os << "]" << std::endl;
    os << indent << "KernelShape: " << m_KernelShape << std::endl;
    os << indent << "Images: ";
    for (const auto& image : m_mapNameImg)
    {
        os << image.first << " ";
    }
    os << std::endl;
}

} // namespace otb

#endif
