#ifndef NMVTKIMAGEIMPORT_H
#define NMVTKIMAGEIMPORT_H

#include "vtkImageImport.h"

/*! \brief The VTK side of the ITK-to-VTK image bridge: VTK's image importer, whose pipeline
 *  requests reach an ITK exporter through its callbacks and whose scalars alias the ITK pixel
 *  buffer, except that it never offers a scalar array over a missing buffer.
 */
class NMVtkImageImport : public vtkImageImport
{
public:
    static NMVtkImageImport* New();
    vtkTypeMacro(NMVtkImageImport, vtkImageImport);

    /*! Forgets the exporter: no callback and no user data remain, so that an importer that
     *  consumers still hold never calls into an exporter released since. */
    void DetachCallbacks();

protected:
    NMVtkImageImport() = default;
    ~NMVtkImageImport() override = default;

    void ExecuteDataWithInformation(vtkDataObject* output, vtkInformation* outInfo) override;

private:
    NMVtkImageImport(const NMVtkImageImport&) = delete;
    void operator=(const NMVtkImageImport&) = delete;
};

#endif
