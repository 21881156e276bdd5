/*
 * Connects an ITK image to VTK's importer through C-style callbacks. Each static function turns
 * its user data back into the exporter and forwards to a virtual method, so subclasses supply the
 * image-specific answers. The change check and the data update share m_LastPipelineMTime, which
 * records the newest state already reported or handed over.
 */
#include "itkNMVTKImageExportBase.h"

#include <algorithm>

namespace itk
{
namespace
{
NMVTKImageExportBase* self(void* userData)
{
    // The pointer must be the one GetCallbackUserData returns; a void pointer made from another
    // type in the hierarchy need not have the same address.
    return static_cast<NMVTKImageExportBase*>(userData);
}
}

NMVTKImageExportBase::NMVTKImageExportBase() : m_LastPipelineMTime(0)
{
    this->SetNumberOfRequiredInputs(1);
}

void NMVTKImageExportBase::PrintSelf(std::ostream& os, Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "LastPipelineMTime: " << m_LastPipelineMTime << std::endl;
}

DataObject* NMVTKImageExportBase::GetRequiredInput()
{
    DataObject* input = this->GetInput(0);
    if (input == nullptr)
    {
        itkExceptionMacro(<< "Need to set an input");
    }
    return input;
}

void NMVTKImageExportBase::UpdateInformationCallback()
{
    // Called only for its check: a missing input throws here, before the pipeline is asked for
    // information.
    GetRequiredInput();
    this->UpdateOutputInformation();
}

ModifiedTimeType NMVTKImageExportBase::InputMTime(DataObject* input) const
{
    return std::max({input->GetPipelineMTime(), this->GetMTime(), input->GetMTime()});
}

// Answering 1 also records the change. With a stored time of 10 and a current time of 15, the
// first call stores 15 and returns 1, and the next returns 0 unless something changed in between.
int NMVTKImageExportBase::PipelineModifiedCallback()
{
    const ModifiedTimeType mtime = InputMTime(GetRequiredInput());
    if (mtime > m_LastPipelineMTime)
    {
        m_LastPipelineMTime = mtime;
        return 1;
    }
    return 0;
}

void NMVTKImageExportBase::UpdateDataCallback()
{
    DataObject* input = GetRequiredInput();
    this->InvokeEvent(StartEvent());
    input->Update();
    // generating the data stamps the image; that stamp is the state just handed over, not a
    // change to report on the next check, else every render would import the image again
    m_LastPipelineMTime = std::max(m_LastPipelineMTime, InputMTime(input));
    this->InvokeEvent(EndEvent());
}

// This and the following static functions have the plain signatures the importer stores; the
// virtual call behind each reaches the subclass, and exceptions pass through to the caller.
void NMVTKImageExportBase::UpdateInformationCallbackFunction(void* userData)
{
    self(userData)->UpdateInformationCallback();
}

int NMVTKImageExportBase::PipelineModifiedCallbackFunction(void* userData)
{
    return self(userData)->PipelineModifiedCallback();
}

int* NMVTKImageExportBase::WholeExtentCallbackFunction(void* userData)
{
    return self(userData)->WholeExtentCallback();
}

double* NMVTKImageExportBase::SpacingCallbackFunction(void* userData)
{
    return self(userData)->SpacingCallback();
}

double* NMVTKImageExportBase::OriginCallbackFunction(void* userData)
{
    return self(userData)->OriginCallback();
}

const char* NMVTKImageExportBase::ScalarTypeCallbackFunction(void* userData)
{
    return self(userData)->ScalarTypeCallback();
}

int NMVTKImageExportBase::NumberOfComponentsCallbackFunction(void* userData)
{
    return self(userData)->NumberOfComponentsCallback();
}

void NMVTKImageExportBase::PropagateUpdateExtentCallbackFunction(void* userData, int* extent)
{
    self(userData)->PropagateUpdateExtentCallback(extent);
}

void NMVTKImageExportBase::UpdateDataCallbackFunction(void* userData)
{
    self(userData)->UpdateDataCallback();
}

int* NMVTKImageExportBase::DataExtentCallbackFunction(void* userData)
{
    return self(userData)->DataExtentCallback();
}

void* NMVTKImageExportBase::BufferPointerCallbackFunction(void* userData)
{
    return self(userData)->BufferPointerCallback();
}
} // namespace itk
