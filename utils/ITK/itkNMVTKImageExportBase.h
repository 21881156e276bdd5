#ifndef ITKNMVTKIMAGEEXPORTBASE_H
#define ITKNMVTKIMAGEEXPORTBASE_H

#include "itkProcessObject.h"

namespace itk
{
/** \brief Serves an image of an ITK pipeline to a VTK image importer through plain function
 *  callbacks, whose user data is the exporter itself: VTK's information, update extent and
 *  data requests make the ITK pipeline produce exactly the region VTK asks for.
 *
 * The pipeline-modified test also takes the input image's own modification time, so that an
 * image changed in place and marked modified, or a new input, is noticed without a pipeline
 * update. ITK installs a class of the same purpose (VTKImageExportBase); the system never links
 * it.
 */
class NMVTKImageExportBase : public ProcessObject
{
public:
    typedef NMVTKImageExportBase Self;
    typedef ProcessObject Superclass;
    typedef SmartPointer<Self> Pointer;
    typedef SmartPointer<const Self> ConstPointer;

    itkTypeMacro(NMVTKImageExportBase, ProcessObject);

    // the callback signatures of vtkImageImport
    typedef void (*UpdateInformationCallbackType)(void*);
    typedef int (*PipelineModifiedCallbackType)(void*);
    typedef int* (*WholeExtentCallbackType)(void*);
    typedef double* (*SpacingCallbackType)(void*);
    typedef double* (*OriginCallbackType)(void*);
    typedef const char* (*ScalarTypeCallbackType)(void*);
    typedef int (*NumberOfComponentsCallbackType)(void*);
    typedef void (*PropagateUpdateExtentCallbackType)(void*, int*);
    typedef void (*UpdateDataCallbackType)(void*);
    typedef int* (*DataExtentCallbackType)(void*);
    typedef void* (*BufferPointerCallbackType)(void*);

    void* GetCallbackUserData() { return this; }
    UpdateInformationCallbackType GetUpdateInformationCallback() const { return &UpdateInformationCallbackFunction; }
    PipelineModifiedCallbackType GetPipelineModifiedCallback() const { return &PipelineModifiedCallbackFunction; }
    WholeExtentCallbackType GetWholeExtentCallback() const { return &WholeExtentCallbackFunction; }
    SpacingCallbackType GetSpacingCallback() const { return &SpacingCallbackFunction; }
    OriginCallbackType GetOriginCallback() const { return &OriginCallbackFunction; }
    ScalarTypeCallbackType GetScalarTypeCallback() const { return &ScalarTypeCallbackFunction; }
    NumberOfComponentsCallbackType GetNumberOfComponentsCallback() const
    {
        return &NumberOfComponentsCallbackFunction;
    }
    PropagateUpdateExtentCallbackType GetPropagateUpdateExtentCallback() const
    {
        return &PropagateUpdateExtentCallbackFunction;
    }
    UpdateDataCallbackType GetUpdateDataCallback() const { return &UpdateDataCallbackFunction; }
    DataExtentCallbackType GetDataExtentCallback() const { return &DataExtentCallbackFunction; }
    BufferPointerCallbackType GetBufferPointerCallback() const { return &BufferPointerCallbackFunction; }

protected:
    NMVTKImageExportBase();
    ~NMVTKImageExportBase() override = default;
    void PrintSelf(std::ostream& os, Indent indent) const override;

    /** Brings the information of the input's pipeline up to date. */
    virtual void UpdateInformationCallback();
    /** 1 when the input's pipeline, the exporter or the input itself changed since the last
     *  answer of 1, else 0. */
    virtual int PipelineModifiedCallback();
    /** Updates the input (its requested region), between a start and an end event. */
    virtual void UpdateDataCallback();

    virtual int* WholeExtentCallback() = 0;
    virtual double* SpacingCallback() = 0;
    virtual double* OriginCallback() = 0;
    virtual const char* ScalarTypeCallback() = 0;
    virtual int NumberOfComponentsCallback() = 0;
    virtual void PropagateUpdateExtentCallback(int* extent) = 0;
    virtual int* DataExtentCallback() = 0;
    virtual void* BufferPointerCallback() = 0;

    /** Input 0, or an exception "Need to set an input". */
    DataObject* GetRequiredInput();

private:
    NMVTKImageExportBase(const Self&) = delete;
    void operator=(const Self&) = delete;

    static void UpdateInformationCallbackFunction(void* userData);
    static int PipelineModifiedCallbackFunction(void* userData);
    static int* WholeExtentCallbackFunction(void* userData);
    static double* SpacingCallbackFunction(void* userData);
    static double* OriginCallbackFunction(void* userData);
    static const char* ScalarTypeCallbackFunction(void* userData);
    static int NumberOfComponentsCallbackFunction(void* userData);
    static void PropagateUpdateExtentCallbackFunction(void* userData, int* extent);
    static void UpdateDataCallbackFunction(void* userData);
    static int* DataExtentCallbackFunction(void* userData);
    static void* BufferPointerCallbackFunction(void* userData);

    /** The latest of the input's pipeline, the exporter's and the input's own modification times. */
    ModifiedTimeType InputMTime(DataObject* input) const;

    ModifiedTimeType m_LastPipelineMTime;
};
} // namespace itk

#endif
