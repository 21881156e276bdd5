/*
 * Feeds tests with a 2-D float image, either computed piece by piece or read from disk.
 * instantiateObject() picks the filter from mFileName, linkParameters() passes a value on to the
 * computed source, and getOutput() wraps the filter's output, yielding a null pointer until
 * instantiateObject() has run. Each GenerateData() run logs its region under a mutex, so a test
 * can see how the image was split.
 */
#include "NMTestSourceProcess.h"

#include "itkImageRegionIteratorWithIndex.h"
#include "itkMetaDataObject.h"
#include "otbGDALRATImageIO.h"
#include "otbImageFileReader.h"
#include "otbMetaDataKey.h"

#include "NMPluginTestSupport.h"

void NMTestPatternSource::SetSize(unsigned int width, unsigned int height)
{
    mWidth = width;
    mHeight = height;
    Modified();
}

void NMTestPatternSource::SetValue(double value)
{
    // An unchanged value leaves the modification time alone, so setting it again does not make the
    // pipeline recompute.
    if (value != mValue)
    {
        mValue = value;
        Modified();
    }
}

std::vector<NMTestImage::RegionType> NMTestPatternSource::GetPieces() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mPieces;
}

void NMTestPatternSource::GenerateOutputInformation()
{
    NMTestImage* out = GetOutput();
    NMTestImage::SizeType size;
    size[0] = mWidth;
    size[1] = mHeight;
    out->SetLargestPossibleRegion(NMTestImage::RegionType(size));
    NMTestImage::SpacingType spacing;
    spacing[0] = nmplugintest::geoTransform[1];
    // The row step of a north-up geo-transform is negative; ITK spacing is kept positive and the
    // southward run goes into the direction matrix below.
    spacing[1] = -nmplugintest::geoTransform[5];
    out->SetSpacing(spacing);
    // the origin is the centre of the first pixel; rows run southwards
    NMTestImage::PointType origin;
    origin[0] = nmplugintest::geoTransform[0] + spacing[0] / 2;
    origin[1] = nmplugintest::geoTransform[3] - spacing[1] / 2;
    out->SetOrigin(origin);
    NMTestImage::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1.0;
    out->SetDirection(direction);
    itk::EncapsulateMetaData<std::string>(out->GetMetaDataDictionary(), otb::MetaDataKey::ProjectionRefKey,
                                          nmplugintest::utmWkt());
}

void NMTestPatternSource::GenerateData()
{
    NMTestImage* out = GetOutput();
    // Buffers just the requested piece, not the whole image, so each streamed request gets its own
    // run and its own entry in mPieces.
    out->SetBufferedRegion(out->GetRequestedRegion());
    out->Allocate();
    for (itk::ImageRegionIteratorWithIndex<NMTestImage> it(out, out->GetRequestedRegion()); !it.IsAtEnd(); ++it)
    {
        // The index counts from the whole image's corner, so a pixel's value does not depend on
        // the split: value 2, width 10, pixel (3, 4) gives 20000 + 40 + 3 = 20043.
        it.Set(static_cast<float>(ValueAt(mValue, mWidth, it.GetIndex()[0], it.GetIndex()[1])));
    }
    std::lock_guard<std::mutex> lock(mMutex);
    mPieces.push_back(out->GetRequestedRegion());
}

NMTestSourceProcess::NMTestSourceProcess(unsigned int width, unsigned int height)
    : NMProcess(nullptr), mWidth(width), mHeight(height)
{
    setObjectName(QStringLiteral("NMTestSourceProcess"));
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::FLOAT;
}

void NMTestSourceProcess::instantiateObject()
{
    if (mFileName.isEmpty())
    {
        mSource = NMTestPatternSource::New();
        mSource->SetSize(mWidth, mHeight);
        mOtbProcess = mSource.GetPointer();
    }
    else
    {
        using Reader = otb::ImageFileReader<NMTestImage>;
        Reader::Pointer reader = Reader::New();
        otb::GDALRATImageIO::Pointer io = otb::GDALRATImageIO::New();
        reader->SetImageIO(io);
        reader->SetFileName(mFileName.toStdString());
        // Reads the image information without loading pixels, and comes before ReadRAT() because
        // here the reader sets up io for the file.
        reader->UpdateOutputInformation();
        mTable = io->ReadRAT(1);
        mOtbProcess = reader.GetPointer();
    }
    mbIsInitialised = true;
}

void NMTestSourceProcess::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
    // The cast gives null for a reader, so Values has no effect when a file is read. An empty
    // entry keeps the source's current value.
    auto* source = dynamic_cast<NMTestPatternSource*>(mOtbProcess.GetPointer());
    const QVariant value = getParameter(QStringLiteral("Values"));
    if (source != nullptr && value.isValid() && !value.toString().isEmpty())
    {
        source->SetValue(value.toDouble());
    }
}

QSharedPointer<NMItkDataObjectWrapper> NMTestSourceProcess::getOutput(unsigned int idx)
{
    if (!mbIsInitialised || idx != 0)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    // Pattern source and reader share this base class, so one cast serves both modes.
    auto* source = dynamic_cast<itk::ImageSource<NMTestImage>*>(mOtbProcess.GetPointer());
    auto output = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, source->GetOutput(),
                                                                 otb::ImageIOBase::FLOAT, 2, 1);
    // The table is null for the computed image, as only the reading branch fills it.
    output->setOTBTab(mTable);
    return output;
}

std::vector<NMTestImage::RegionType> NMTestSourceProcess::pieces() const
{
    return mSource.IsNotNull() ? mSource->GetPieces() : std::vector<NMTestImage::RegionType>();
}
