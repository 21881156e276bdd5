/*
 * Cuts an importer off from its exporter and keeps its output honest when no buffer is set.
 * DetachCallbacks() also clears the import pointer, which is the condition
 * ExecuteDataWithInformation() tests, so the next execution leaves the image without scalars.
 */
#include "NMVtkImageImport.h"

#include "vtkImageData.h"
#include "vtkObjectFactory.h"
#include "vtkPointData.h"

vtkStandardNewMacro(NMVtkImageImport);

void NMVtkImageImport::DetachCallbacks()
{
    this->SetUpdateInformationCallback(nullptr);
    this->SetPipelineModifiedCallback(nullptr);
    this->SetWholeExtentCallback(nullptr);
    this->SetSpacingCallback(nullptr);
    this->SetOriginCallback(nullptr);
    this->SetScalarTypeCallback(nullptr);
    this->SetNumberOfComponentsCallback(nullptr);
    this->SetPropagateUpdateExtentCallback(nullptr);
    this->SetUpdateDataCallback(nullptr);
    this->SetDataExtentCallback(nullptr);
    this->SetBufferPointerCallback(nullptr);
    this->SetCallbackUserData(nullptr);
    this->SetImportVoidPointer(nullptr);
    // Marks the importer newer than its output, so that the next update executes again.
    this->Modified();
}

void NMVtkImageImport::ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo)
{
    // VTK's step attaches the scalars, so they can only be taken off after it.
    vtkImageImport::ExecuteDataWithInformation(output, outInfo);
    if (this->GetImportVoidPointer() == nullptr)
    {
        // without a buffer the scalars would claim pixels that are nowhere
        vtkImageData* img = vtkImageData::SafeDownCast(output);
        if (img != nullptr)
        {
            img->GetPointData()->SetScalars(nullptr);
        }
    }
}
