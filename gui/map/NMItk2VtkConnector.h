#ifndef NMITK2VTKCONNECTOR_H
#define NMITK2VTKCONNECTOR_H

#include "NMProcess.h"
#include "itkNMVTKImageExportBase.h"
#include "vtkSmartPointer.h"

class NMVtkImageImport;
class vtkAlgorithmOutput;
class vtkImageData;

/*! \brief Hands an image of the ITK pipeline (a reader's output or a model result) to VTK
 *  without copying a pixel: an exporter of the image's type serves an importer whose output
 *  the image layer's mappers draw, and VTK's requests make ITK produce the region shown.
 *
 *  The first image connects; every later one of the same component type, dimension and band
 *  count only re-binds the exporter, so the output port stays the same for the connector's
 *  life. Its messages go to its own logger (HTML), a child of the connector.
 */
class NMItk2VtkConnector : public NMProcess
{
    Q_OBJECT
public:
    explicit NMItk2VtkConnector(QObject* parent = nullptr);
    ~NMItk2VtkConnector() override;

    /*! Connects the wrapper's image, or re-binds to it when connected; \a idx and \a name are
     *  ignored. */
    void setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> imgWrapper,
                     const QString& name = QString()) override;
    /*! Re-binds the exporter to the wrapper's image, which must match the connected image in
     *  component type, dimension and band count; otherwise the map keeps the connected one. */
    void updateInput(QSharedPointer<NMItkDataObjectWrapper> imgWrapper);

    /*! The importer's output, its port and the importer; null before the first connection. */
    vtkImageData* getVtkImage();
    vtkAlgorithmOutput* getVtkAlgorithmOutput();
    NMVtkImageImport* getVtkImageImport();

    bool isConnected() const { return mbIsConnected; }

    /*! The connector offers nothing to a model: empty wrappers, and no update or filter. */
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override;
    QSharedPointer<NMItkDataObjectWrapper> getOutput(const QString& name) override;
    void update() override;
    void instantiateObject() override;

private:
    void logError(const QString& text);
    /*! The layer's name for messages: the parent's object name, else its class name. */
    QString ownerName() const;

    vtkSmartPointer<NMVtkImageImport> mVtkImgImp;
    itk::SmartPointer<itk::NMVTKImageExportBase> mVtkImgExp;
    bool mbIsConnected = false;

    Q_DISABLE_COPY(NMItk2VtkConnector)
};

#endif
