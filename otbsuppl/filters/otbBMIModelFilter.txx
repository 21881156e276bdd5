#ifndef OTBBMIMODELFILTER_TXX
#define OTBBMIMODELFILTER_TXX

#include "otbBMIModelFilter.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <type_traits>

#include "nmFilterMessages.h"

namespace otb
{
namespace bmimodel
{
inline bool contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.cbegin(), names.cend(), name) != names.cend();
}

/** The type text announced for a pixel type, or null for one the model is told nothing about. */
template <class TPixel>
const char* typeText()
{
    if (std::is_same<TPixel, float>::value)
    {
        return "float";
    }
    if (std::is_same<TPixel, double>::value)
    {
        return "double";
    }
    if (std::is_same<TPixel, int>::value)
    {
        return "int";
    }
    if (std::is_same<TPixel, long>::value)
    {
        return "long";
    }
    if (std::is_same<TPixel, long long>::value)
    {
        return "long long";
    }
    return nullptr;
}

/** Whether the model's type text names values of the kind of TPixel (floating point or not). */
template <class TPixel>
bool kindFits(const std::string& type)
{
    const bool real = type.find("float") != std::string::npos || type.find("double") != std::string::npos;
    return real == std::is_floating_point<TPixel>::value;
}
} // namespace bmimodel

template <class TInputImage, class TOutputImage>
BMIModelFilter<TInputImage, TOutputImage>::BMIModelFilter()
{
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetYamlConfigFileName(std::string name)
{
    if (name != m_YamlConfigFileName)
    {
        m_YamlConfigFileName = std::move(name);
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetWrapperName(std::string name)
{
    if (name != m_WrapperName)
    {
        m_WrapperName = std::move(name);
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetNumOutputs(unsigned int num)
{
    if (num != m_NumOutputs)
    {
        m_NumOutputs = num;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetIsStreamable(bool streamable)
{
    if (streamable != m_IsStreamable)
    {
        m_IsStreamable = streamable;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetIsThreadable(bool threadable)
{
    if (threadable != m_IsThreadable)
    {
        m_IsThreadable = threadable;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::log(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    this->InvokeEvent(event);
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetBMIModule(const std::shared_ptr<bmi::Bmi>& bmiModule)
{
    if (!bmiModule)
    {
        log("bmi::Bmi module is NULL!", itk::NMLogEvent::NM_LOG_ERROR);
        return;
    }
    const int numItems = bmiModule->GetOutputItemCount();
    std::vector<std::string> names = bmiModule->GetOutputVarNames();
    if (numItems < 1 || static_cast<std::size_t>(numItems) != names.size())
    {
        // before the model is taken: the observing process resets the pipeline on an error
        log("The number of output items does not match the number of output variables names!",
            itk::NMLogEvent::NM_LOG_ERROR);
    }
    m_BMIModule = bmiModule;
    m_OutputNames = std::move(names);
    for (int j = 0; j < numItems; ++j)
    {
        const auto idx = static_cast<DataObjectPointerArraySizeType>(j);
        if (idx >= this->GetNumberOfIndexedOutputs() || this->GetOutput(j) == nullptr)
        {
            this->SetNthOutput(idx, this->MakeOutput(idx));
        }
    }
    this->Modified();
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetInputNames(const std::vector<std::string>& inputNames)
{
    m_InputNames = inputNames;
    this->Modified();
}

template <class TInputImage, class TOutputImage>
TOutputImage* BMIModelFilter<TInputImage, TOutputImage>::GetOutputByName(const std::string& name)
{
    const auto it = std::find(m_OutputNames.cbegin(), m_OutputNames.cend(), name);
    const auto pos = static_cast<DataObjectPointerArraySizeType>(it - m_OutputNames.cbegin());
    return it != m_OutputNames.cend() && pos < this->GetNumberOfIndexedOutputs()
               ? this->GetOutput(static_cast<unsigned int>(pos))
               : nullptr;
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SetNthInput(DataObjectPointerArraySizeType num, itk::DataObject* input)
{
    auto* image = dynamic_cast<TInputImage*>(input);
    if (image == nullptr)
    {
        return;
    }
    const DataObjectPointerArraySizeType pos = std::min(num, this->GetNumberOfIndexedInputs());
    if (pos >= m_InputNames.size())
    {
        const std::string name = "img" + std::to_string(pos);
        m_InputNames.push_back(name);
        log("Input:" + std::to_string(pos) + " has no name assigned to it, so we'll use '" + name + "' instead!",
            itk::NMLogEvent::NM_LOG_WARN);
    }
    Superclass::SetNthInput(pos, image);
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::ResetPipeline()
{
    m_BMIModule.reset();
    Superclass::ResetPipeline();
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Hello, I am the BMIModelFilter!" << std::endl;
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    if (m_IsStreamable)
    {
        Superclass::GenerateInputRequestedRegion();
        return;
    }
    for (DataObjectPointerArraySizeType i = 0; i < this->GetNumberOfIndexedInputs(); ++i)
    {
        auto* input = dynamic_cast<TInputImage*>(this->itk::ProcessObject::GetInput(i));
        if (input != nullptr)
        {
            input->SetRequestedRegionToLargestPossibleRegion();
        }
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::AllocateOutputs()
{
    // every output gets memory of its own: the model's arrays may go with its next update
    for (DataObjectPointerArraySizeType j = 0; j < this->GetNumberOfIndexedOutputs(); ++j)
    {
        TOutputImage* out = this->GetOutput(static_cast<unsigned int>(j));
        if (out != nullptr)
        {
            out->SetBufferedRegion(out->GetRequestedRegion());
            out->Allocate();
            out->FillBuffer(OutputPixelType());
        }
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::GenerateData()
{
    if (!m_BMIModule)
    {
        itkExceptionMacro(<< "No BMI model to run!");
    }
    this->AllocateOutputs();
    try
    {
        SingleThreadedGenerateData();
    }
    catch (const itk::ExceptionObject&)
    {
        throw;
    }
    catch (const std::exception& e)
    {
        // a Python error or a failed lookup, with its own words
        itkExceptionMacro(<< "The BMI model failed: " << e.what());
    }
}

template <class TInputImage, class TOutputImage>
template <class TPixel>
void BMIModelFilter<TInputImage, TOutputImage>::SetBMIValue(const std::string& bmiName, std::size_t numPixel,
                                                            TPixel* buf)
{
    if (const char* type = bmimodel::typeText<TPixel>())
    {
        std::string text(type);
        m_BMIModule->SetValue(bmiName + " type", &text[0]);
        std::uint64_t itemsize = sizeof(TPixel);
        m_BMIModule->SetValue(bmiName + " itemsize", &itemsize);
    }
    std::uint64_t count = numPixel;
    m_BMIModule->SetValue(bmiName + " gridsize", &count);
    m_BMIModule->SetValue(bmiName + " gridshape", &count);
    std::uint64_t rank = 1;
    m_BMIModule->SetValue(bmiName + " gridrank", &rank);

    // the model reads as many bytes as it says the variable holds
    const long long nbytes = m_BMIModule->GetVarNbytes(bmiName);
    if (nbytes < 0 || static_cast<unsigned long long>(nbytes) > numPixel * sizeof(TPixel))
    {
        itkExceptionMacro(<< "The BMI model takes " << nbytes << " bytes for '" << bmiName << "', but its image holds "
                          << numPixel * sizeof(TPixel) << "!");
    }
    m_BMIModule->SetValue(bmiName, buf);
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::ConnectData(const OutputImageRegionType& /*outputWorkRegion*/)
{
    const std::vector<std::string> modelInputs = m_BMIModule->GetInputVarNames();
    for (std::size_t i = 0; i < m_InputNames.size(); ++i)
    {
        const std::string& name = m_InputNames[i];
        if (!bmimodel::contains(modelInputs, name))
        {
            // a model run without one of its inputs would produce outputs from nothing
            itkExceptionMacro(<< "Sorry, but the BMI module is actually not looking for an input such as '" << name
                              << "'!");
        }
        auto* input = dynamic_cast<TInputImage*>(this->itk::ProcessObject::GetInput(i));
        if (input == nullptr)
        {
            itkExceptionMacro(<< "No image for the BMI model's input '" << name << "'!");
        }
        SetBMIValue(name, input->GetBufferedRegion().GetNumberOfPixels(), input->GetBufferPointer());
    }

    const std::vector<std::string> outputs = m_BMIModule->GetOutputVarNames();
    for (std::size_t j = 0; j < outputs.size() && j < this->GetNumberOfIndexedOutputs(); ++j)
    {
        TOutputImage* out = this->GetOutput(static_cast<unsigned int>(j));
        if (out != nullptr && !bmimodel::contains(modelInputs, outputs[j]))
        {
            SetBMIValue(outputs[j], out->GetBufferedRegion().GetNumberOfPixels(), out->GetBufferPointer());
        }
    }
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::TakeOutput(unsigned int idx, const std::string& name)
{
    TOutputImage* out = this->GetOutput(idx);
    const std::size_t numPixel = out->GetBufferedRegion().GetNumberOfPixels();
    const int size = m_BMIModule->GetGridSize(m_BMIModule->GetVarGrid(name));
    const int itemsize = m_BMIModule->GetVarItemsize(name);
    const std::string type = m_BMIModule->GetVarType(name);
    if (size < 0 || static_cast<std::size_t>(size) != numPixel || itemsize != static_cast<int>(sizeof(OutputPixelType)) ||
        !bmimodel::kindFits<OutputPixelType>(type))
    {
        itkExceptionMacro(<< "The BMI model's '" << name << "' holds " << size << " items of " << type << " ("
                          << itemsize << " bytes), but output " << idx << " takes " << numPixel << " pixels of "
                          << sizeof(OutputPixelType) << " bytes!");
    }
    const void* values = m_BMIModule->GetValuePtr(name);
    if (values == nullptr)
    {
        itkExceptionMacro(<< "The BMI model gives no values for '" << name << "'!");
    }
    std::memcpy(out->GetBufferPointer(), values, numPixel * sizeof(OutputPixelType));
}

template <class TInputImage, class TOutputImage>
void BMIModelFilter<TInputImage, TOutputImage>::SingleThreadedGenerateData()
{
    ConnectData(this->GetOutput()->GetRequestedRegion());
    m_BMIModule->Update();
    // an aborted model's values are none of the step's
    if (this->GetAbortGenerateData())
    {
        NMRaiseAborted(*this);
    }
    const std::vector<std::string> outputs = m_BMIModule->GetOutputVarNames();
    for (std::size_t j = 0; j < outputs.size() && j < this->GetNumberOfIndexedOutputs(); ++j)
    {
        if (this->GetOutput(static_cast<unsigned int>(j)) != nullptr)
        {
            TakeOutput(static_cast<unsigned int>(j), outputs[j]);
        }
    }
}
} // namespace otb

#endif
