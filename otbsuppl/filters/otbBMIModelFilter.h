#ifndef OTBBMIMODELFILTER_H
#define OTBBMIMODELFILTER_H

#include <memory>
#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "itkNMLogEvent.h"

#include "bmiInterface.h"

namespace otb
{
/** \class BMIModelFilter
 *  \brief Runs a model behind the Basic Model Interface once per requested region: the buffers of
 *  the input images go to the model as the variables m_InputNames names, the model advances by
 *  one update, and its output variables become the output images, one per output variable.
 *
 *  Every image crosses the interface as a flat variable of as many items as its region holds
 *  pixels. Before a value, the model is told the variable's type and item size (float, double,
 *  int and long pixels), its grid size, shape and rank, under the variable's name followed by a
 *  blank and "type", "itemsize", "gridsize", "gridshape" or "gridrank". Output variables that are
 *  not also inputs are announced with the output's region first, so that the model sizes them.
 *  After the update each output variable is copied into its output image, which keeps its own
 *  memory; a variable whose item size, item count or element kind does not fit its image, or one
 *  whose item count exceeds what an input image holds, ends the update with an error.
 *
 *  The whole exchange runs in the thread that updates the pipeline (the one that may call the
 *  model). With IsStreamable false every input is asked for its whole extent.
 */
template <class TInputImage, class TOutputImage>
class BMIModelFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    using Self = BMIModelFilter;
    using Superclass = itk::ImageToImageFilter<TInputImage, TOutputImage>;
    using Pointer = itk::SmartPointer<Self>;
    using ConstPointer = itk::SmartPointer<const Self>;

    using InputImageType = TInputImage;
    using OutputImageType = TOutputImage;
    using InputPixelType = typename TInputImage::PixelType;
    using OutputPixelType = typename TOutputImage::PixelType;
    using OutputImageRegionType = typename Superclass::OutputImageRegionType;
    using DataObjectPointerArraySizeType = itk::ProcessObject::DataObjectPointerArraySizeType;

    itkNewMacro(Self);
    itkTypeMacro(BMIModelFilter, ImageToImageFilter);

    virtual void SetYamlConfigFileName(std::string name);
    virtual std::string GetYamlConfigFileName() const { return m_YamlConfigFileName; }
    virtual void SetWrapperName(std::string name);
    virtual std::string GetWrapperName() const { return m_WrapperName; }
    virtual void SetNumOutputs(unsigned int num);
    virtual unsigned int GetNumOutputs() const { return m_NumOutputs; }
    virtual void SetIsStreamable(bool streamable);
    virtual void SetIsThreadable(bool threadable);

    /** Takes the model and makes an output for each of its output items; the model's output
     *  variable names become the outputs' names. */
    void SetBMIModule(const std::shared_ptr<bmi::Bmi>& bmiModule);
    void SetInputNames(const std::vector<std::string>& inputNames);
    const std::vector<std::string>& GetOutputNames() const { return m_OutputNames; }
    /** The output of the first output variable called \a name, or null. */
    TOutputImage* GetOutputByName(const std::string& name);

    /** Input \a num, or the next free position when \a num lies beyond it; an input beyond the
     *  input names is named "img<position>", with a warning. Anything but an input image is
     *  ignored. */
    void SetNthInput(DataObjectPointerArraySizeType num, itk::DataObject* input) override;

    /** Releases the model, then resets the pipeline as every filter does. */
    void ResetPipeline() override;

protected:
    BMIModelFilter();
    ~BMIModelFilter() override = default;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    void GenerateInputRequestedRegion() override;
    void AllocateOutputs() override;
    void GenerateData() override;

    /** Announces the inputs and the outputs that are not inputs; an input name the model does
     *  not ask for ends the update. */
    void ConnectData(const OutputImageRegionType& outputWorkRegion);
    void SingleThreadedGenerateData();

    /** Announces \a numPixel pixels at \a buf as the variable \a bmiName: its metadata, then the
     *  values, once the model's size of the variable fits the buffer. */
    template <class TPixel>
    void SetBMIValue(const std::string& bmiName, std::size_t numPixel, TPixel* buf);

private:
    BMIModelFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

    void log(const std::string& msg, itk::NMLogEvent::LogEventType type);
    /** Copies the model's variable \a name into output \a idx's buffer. */
    void TakeOutput(unsigned int idx, const std::string& name);

    bool m_IsStreamable = true;
    bool m_IsThreadable = false;
    std::string m_YamlConfigFileName;
    std::vector<std::string> m_InputNames;
    std::vector<std::string> m_OutputNames;
    std::string m_WrapperName;
    std::shared_ptr<bmi::Bmi> m_BMIModule;
    unsigned int m_NumOutputs = 1;
};
} // namespace otb

#endif
