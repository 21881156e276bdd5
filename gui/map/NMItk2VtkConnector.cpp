/*
 * Passes ITK images on to VTK through an exporter and an importer joined by callbacks. The first
 * image goes through setNthInput, which creates the importer and has PipelineConnector build an
 * exporter for the component type, dimension and band count. Once connected, further images go to
 * updateInput, which binds them to the existing exporter, so the output port that consumers hold
 * stays valid. The importer calls into the exporter, so it has to be detached before that exporter
 * is released.
 */
#include "NMItk2VtkConnector.h"

#include <QTime>

#include "NMGlobalHelper.h"
#include "NMItk2VtkConnector_Internal.h"
#include "NMLogger.h"
#include "NMVtkImageImport.h"
#include "nmPixelTypes.h"
#include "vtkImageData.h"

namespace
{
const QString ctx = QStringLiteral("NMItk2VtkConnector");

/*! The exporter's dimension: 1 and 3 keep theirs, every other count is taken as 2. */
unsigned int exportDimension(unsigned int numDims)
{
    // Connecting and rebinding both use this, so an image with 4 dimensions is dispatched as 2 in
    // either case.
    return numDims == 1 || numDims == 3 ? numDims : 2;
}
}

// Callbacks and user data must come from the same exporter, as the callbacks receive that user
// data when the importer calls them. After a change of exporter the whole set has to be wired
// again.
void NMWireImporter(itk::NMVTKImageExportBase* exporter, NMVtkImageImport* importer)
{
    importer->SetCallbackUserData(exporter->GetCallbackUserData());
    importer->SetBufferPointerCallback(exporter->GetBufferPointerCallback());
    importer->SetDataExtentCallback(exporter->GetDataExtentCallback());
    importer->SetNumberOfComponentsCallback(exporter->GetNumberOfComponentsCallback());
    importer->SetOriginCallback(exporter->GetOriginCallback());
    importer->SetPipelineModifiedCallback(exporter->GetPipelineModifiedCallback());
    importer->SetPropagateUpdateExtentCallback(exporter->GetPropagateUpdateExtentCallback());
    importer->SetScalarTypeCallback(exporter->GetScalarTypeCallback());
    importer->SetSpacingCallback(exporter->GetSpacingCallback());
    importer->SetUpdateDataCallback(exporter->GetUpdateDataCallback());
    importer->SetUpdateInformationCallback(exporter->GetUpdateInformationCallback());
    importer->SetWholeExtentCallback(exporter->GetWholeExtentCallback());
}

NMItk2VtkConnector::NMItk2VtkConnector(QObject* parent) : NMProcess(parent)
{
    // the process base leaves the parent to an aggregate; the connector belongs to its layer
    setParent(parent);
    mLogger = NMGlobalHelper::createLogger(this);
}

NMItk2VtkConnector::~NMItk2VtkConnector()
{
    // consumers may outlive the connector and hold the importer: it must not call the
    // exporter released with us
    if (mVtkImgImp != nullptr)
    {
        mVtkImgImp->DetachCallbacks();
    }
}

// There is a single input, so index and name are ignored, and a null wrapper changes nothing.
void NMItk2VtkConnector::setNthInput(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> imgWrapper,
                                     const QString& /*name*/)
{
    if (imgWrapper.isNull())
    {
        return;
    }
    if (mbIsConnected && mInputImg.IsNotNull())
    {
        updateInput(imgWrapper);
        return;
    }

    mInputImg = imgWrapper->getDataObject();
    mInputComponentType = imgWrapper->getItkComponentType();
    mInputNumDimensions = imgWrapper->getNumDimensions();
    mInputNumBands = imgWrapper->getNumBands();

    // consumers may still hold the importer replaced here: it must not call the exporter
    // released below
    if (mVtkImgImp != nullptr)
    {
        mVtkImgImp->DetachCallbacks();
    }
    // A new importer brings a new output port, so consumers have to fetch the port again after
    // this path.
    mVtkImgImp = vtkSmartPointer<NMVtkImageImport>::New();

    bool wired = false;
    const bool known = NMDispatchPixelType<PipelineConnector>(
        mInputComponentType, exportDimension(mInputNumDimensions), [&](auto connector) {
            // The argument serves only to carry its type, from which the matching
            // PipelineConnector is taken. The call reports through wired whether an exporter came
            // about, while known tells whether the pixel type was found at all.
            wired = decltype(connector)::Type::connectPipeline(mVtkImgExp, mVtkImgImp, mInputImg, mInputNumBands);
        });
    if (!known)
    {
        logError(QStringLiteral("UNKNOWN DATA TYPE, couldn't connect pipelines!"));
        mInputComponentType = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
        mVtkImgExp = nullptr;
        mbIsConnected = false;
        return;
    }
    // without an exporter (a band count other than 1 or 3) the next image connects anew
    if (!wired)
    {
        mVtkImgExp = nullptr;
    }
    mbIsConnected = wired;
}

// Swaps the image behind the existing exporter and importer. An image that doesn't fit is logged
// and refused.
void NMItk2VtkConnector::updateInput(QSharedPointer<NMItkDataObjectWrapper> imgWrapper)
{
    if (imgWrapper.isNull())
    {
        return;
    }
    const QString mismatch = QStringLiteral("Data type mismatch! Update of %1's data failed!").arg(ownerName());
    itk::DataObject* img = imgWrapper->getDataObject();
    const otb::ImageIOBase::IOComponentType type = imgWrapper->getItkComponentType();
    if (img == nullptr || type != mInputComponentType || mVtkImgExp.IsNull())
    {
        logError(mismatch);
        return;
    }

    bool rebound = false;
    const bool known = NMDispatchPixelType<PipelineConnector>(
        type, exportDimension(imgWrapper->getNumDimensions()), [&](auto connector) {
            rebound = decltype(connector)::Type::rebind(mVtkImgExp, img, imgWrapper->getNumBands());
        });
    if (!known)
    {
        logError(QStringLiteral("UNKNOWN DATA TYPE, couldn't connect pipelines!"));
        mInputComponentType = otb::ImageIOBase::UNKNOWNCOMPONENTTYPE;
        return;
    }
    // another dimension or band count needs another exporter, which the consumers' port
    // cannot follow: reported like another component type, the map keeps the image it shows
    if (!rebound)
    {
        logError(mismatch);
        return;
    }
    // The stored state changes only after a successful rebind, so it keeps describing the image
    // that the exporter delivers.
    mInputImg = img;
    mInputNumDimensions = imgWrapper->getNumDimensions();
    mInputNumBands = imgWrapper->getNumBands();
}

// Null until setNthInput has created an importer; the same holds for the two getters below.
vtkImageData* NMItk2VtkConnector::getVtkImage()
{
    return mVtkImgImp != nullptr ? mVtkImgImp->GetOutput() : nullptr;
}

vtkAlgorithmOutput* NMItk2VtkConnector::getVtkAlgorithmOutput()
{
    return mVtkImgImp != nullptr ? mVtkImgImp->GetOutputPort() : nullptr;
}

NMVtkImageImport* NMItk2VtkConnector::getVtkImageImport()
{
    return mVtkImgImp;
}

// Results leave through the VTK getters, so both overloads return a null pointer.
QSharedPointer<NMItkDataObjectWrapper> NMItk2VtkConnector::getOutput(unsigned int /*idx*/)
{
    return {};
}

QSharedPointer<NMItkDataObjectWrapper> NMItk2VtkConnector::getOutput(const QString& /*name*/)
{
    return {};
}

// There is nothing to run here: data moves when the VTK side updates and the importer calls the
// exporter.
void NMItk2VtkConnector::update()
{
}

void NMItk2VtkConnector::instantiateObject()
{
}

void NMItk2VtkConnector::logError(const QString& text)
{
    // The two-argument form of arg() replaces both places in one pass, so a %1 inside text isn't
    // taken for a placeholder.
    nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, QStringLiteral("%1: %2").arg(ctx, text), true);
}

// Names the parent in messages: its object name, or its class name if that is empty, or ctx if
// there is no parent.
QString NMItk2VtkConnector::ownerName() const
{
    const QObject* owner = parent();
    if (owner == nullptr)
    {
        return ctx;
    }
    return owner->objectName().isEmpty() ? QString::fromLatin1(owner->metaObject()->className()) : owner->objectName();
}
