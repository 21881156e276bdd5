/*
 * Reads an image file through a typed reader picked at run time, and hands its image and attribute
 * table to the pipeline and the map display. Linking or instantiating a step evaluates the file
 * name and band list into members; initialise() then builds an image IO from them, takes component
 * type, dimensions and band count from it and makes the reader. Later calls reach that reader
 * through dispatch(), which picks the typed class again. mItkImgIOBase and mOtbProcess are shared
 * by these steps and describe the current file only after initialise() has succeeded, which
 * mbIsInitialised records.
 */
#include "NMImageReader.h"

#include <cmath>

#include <QDir>
#include <QFileInfo>

#include "itkEventObject.h"
#include "itkNMLogEvent.h"
#include "nmFileSystemName.h"
#include "nmPixelTypes.h"
#include "otbAttributeTable.h"
#include "otbGDALRATImageIO.h"
#include "otbNetCDFIO.h"

#include "NMImageReader_FileReader.h"
#include "NMMfwException.h"
#include "nmlog.h"

namespace
{
using ReaderCallback = void (NMImageReader::*)(itk::Object*, const itk::EventObject&);

// These texts serve both as the choices in mRATEnum and as the values compared in ratTypeOf(), so
// a changed spelling has to stay the same in both uses.
const QString ratTypeRAM = QStringLiteral("ATTABLE_TYPE_RAM");
const QString ratTypeSQLite = QStringLiteral("ATTABLE_TYPE_SQLITE");

// Marked noreturn because stepFileName() and getOutput() carry on below their checks as if the
// condition had been met.
[[noreturn]] void throwReaderError(NMMfwException::ExceptionType type, const QString& source, const QString& descr)
{
    NMMfwException e(type);
    e.setSource(source.toStdString());
    e.setDescription(descr.toStdString());
    throw e;
}

// A complex file is read as its magnitudes, or real and imaginary parts, of the part's type.
otb::ImageIOBase::IOComponentType realComponentType(otb::ImageIOBase::IOComponentType type)
{
    switch (type)
    {
    case otb::ImageIOBase::CSHORT: return otb::ImageIOBase::SHORT;
    case otb::ImageIOBase::CINT: return otb::ImageIOBase::INT;
    case otb::ImageIOBase::CFLOAT: return otb::ImageIOBase::FLOAT;
    case otb::ImageIOBase::CDOUBLE: return otb::ImageIOBase::DOUBLE;
    default: return type;
    }
}

// Works because realComponentType() changes the four complex types and returns every other one as
// it came: CFLOAT becomes FLOAT and differs, FLOAT stays FLOAT and does not.
bool isComplex(otb::ImageIOBase::IOComponentType type)
{
    return realComponentType(type) != type;
}

otb::AttributeTable::TableType ratTypeOf(const QString& ratType)
{
    return ratType == ratTypeRAM ? otb::AttributeTable::ATTABLE_TYPE_RAM : otb::AttributeTable::ATTABLE_TYPE_SQLITE;
}
} // namespace

const char* const NMImageReader::ctx = "NMImageReader";

NMImageReader::NMImageReader(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(tr("NMImageReader"));
    mRATType = ratTypeRAM;
    mRATEnum << ratTypeRAM << ratTypeSQLite;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("OutputNumBands"), QStringLiteral("NumBands"));
    mUserProperties.insert(QStringLiteral("BandList"), QStringLiteral("BandList"));
    mUserProperties.insert(QStringLiteral("FileNames"), QStringLiteral("FileNames"));
    mUserProperties.insert(QStringLiteral("RATType"), QStringLiteral("RATType"));
    mUserProperties.insert(QStringLiteral("DbRATReadOnly"), QStringLiteral("DbRATReadOnly"));
    mUserProperties.insert(QStringLiteral("RGBMode"), QStringLiteral("RGBMode"));

    mReaderObserver = itk::MemberCommand<NMImageReader>::New();
    // The cast picks the UpdateProgressInfo() overload for a non-const caller and turns it into a
    // pointer to a member of this class, which the command is typed for.
    mReaderObserver->SetCallbackFunction(this, static_cast<ReaderCallback>(&NMProcess::UpdateProgressInfo));

    // The reader sets its pixel types itself, without the setters; a change through the
    // setters that leaves another type than the file's is the user's choice.
    connect(this, &NMProcess::NMProcessChanged, this, [this]() {
        // With a UCHAR file, setting FLOAT makes this true and initialise() then keeps FLOAT;
        // setting UCHAR again makes it false, and the type follows the next file once more.
        mbUserOutputType = mOutputComponentType != otb::ImageIOBase::UNKNOWNCOMPONENTTYPE
                           && mOutputComponentType != mFileComponentType;
    });
}

NMImageReader::~NMImageReader()
{
    // The command holds a bare pointer to this object, while the reader that holds the command may
    // live on through other smart pointers. With a null callback a late event does nothing instead
    // of calling into a destroyed object. The cast is needed because a plain nullptr would fit
    // both callback overloads.
    mReaderObserver->SetCallbackFunction(this, static_cast<ReaderCallback>(nullptr));
    mItkImgIOBase = nullptr;
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMImageReader::setFileNames(const QStringList& fileNames)
{
    mFileNames = fileNames;
    emit nmChanged();
}

void NMImageReader::setRATType(const QString& ratType)
{
    mRATType = ratType;
    emit nmChanged();
}

void NMImageReader::setDbRATReadOnly(bool readOnly)
{
    mDbRATReadOnly = readOnly;
    emit nmChanged();
}

void NMImageReader::setRATEnum(const QStringList& ratEnum)
{
    mRATEnum = ratEnum;
    emit nmChanged();
}

void NMImageReader::setRGBMode(bool rgb)
{
    mRGBMode = rgb;
    emit nmChanged();
}

void NMImageReader::setBandList(const QList<QStringList>& bandList)
{
    mBandList = bandList;
    emit nmChanged();
}

// Calls func with a tag whose Type is the FileReader for the current output type and dimension
// count. Counts of 1 and 3 are kept and any other becomes 2, so 0 and 4 both select the
// two-dimensional class. The choice is made anew at each call, so it matches the reader made by
// initialise() as long as mOutputComponentType and mOutputNumDimensions keep the values they had
// then.
template <class TFunc>
bool NMImageReader::dispatch(TFunc&& func) const
{
    const unsigned int dims = mOutputNumDimensions == 1 || mOutputNumDimensions == 3 ? mOutputNumDimensions : 2;
    return NMDispatchPixelType<FileReader>(mOutputComponentType, dims, std::forward<TFunc>(func));
}

// Also false before the first IO exists, since a dynamic_cast of a null pointer gives null; the
// callers use it as a guard for that case too.
bool NMImageReader::isGDALIO() const
{
    return dynamic_cast<const otb::GDALRATImageIO*>(mItkImgIOBase.GetPointer()) != nullptr;
}

bool NMImageReader::isNetCDFIO() const
{
    return dynamic_cast<const otb::NetCDFIO*>(mItkImgIOBase.GetPointer()) != nullptr;
}

// Returns an IO that knows its file name but has not read anything; the caller runs
// ReadImageInformation(). The NetCDF test comes first, and that branch takes neither the table
// settings nor the band map, RGB mode or vectorImage.
otb::ImageIOBase::Pointer NMImageReader::createImageIO(bool vectorImage) const
{
    const std::string fileName = nmFileSystemName(mFileName);
    if (otb::NetCDFIO::IsNetCDFImageSpec(fileName))
    {
        otb::NetCDFIO::Pointer io = otb::NetCDFIO::New();
        io->SetFileName(fileName);
        return io.GetPointer();
    }
    // The GDAL IO keeps the image information of its first reading, so everything that
    // shapes it is set before.
    otb::GDALRATImageIO::Pointer io = otb::GDALRATImageIO::New();
    io->SetRATSupport(true);
    io->SetRATType(ratTypeOf(mRATType));
    io->SetDbRATReadOnly(mDbRATReadOnly);
    io->SetRGBMode(mRGBMode);
    io->SetBandMap(mBandMap);
    io->SetIsVectorImage(vectorImage);
    io->SetFileName(fileName);
    return io.GetPointer();
}

// Builds IO and typed reader from the current members, so file name, band map, table type and RGB
// mode have to be set before the call. An empty or unreadable file name gives false without an
// exception and clears the flag.
bool NMImageReader::initialise()
{
    if (mFileName.isEmpty())
    {
        mbIsInitialised = false;
        return false;
    }

    const std::string fileName = nmFileSystemName(mFileName);
    // specified: each run makes a new image IO and typed reader, twice when an uninitialised reader links
    otb::ImageIOBase::Pointer io = createImageIO(false);
    if (!io->CanReadFile(fileName.c_str()))
    {
        // mItkImgIOBase and mOtbProcess still hold the previous file's objects here, so the flag
        // is what tells that they do not belong to mFileName.
        mbIsInitialised = false;
        return false;
    }
    io->ReadImageInformation();
    // the real and imaginary parts of a complex file become components only when the IO
    // knows before reading that a vector image takes them
    if (dynamic_cast<otb::GDALRATImageIO*>(io.GetPointer()) != nullptr && isComplex(io->GetComponentType())
        && NMImageKindOf(io->GetNumberOfComponents(), mRGBMode) == NM_VECTOR_IMAGE)
    {
        io = createImageIO(true);
        io->ReadImageInformation();
    }
    // Stored only after the reading above has gone through; if that throws, the member keeps the
    // IO it had.
    mItkImgIOBase = io;

    const otb::ImageIOBase::IOComponentType fileType = realComponentType(io->GetComponentType());
    // With a seven-band file and the band map {3, 1} this is 2, while mInputNumBands below becomes
    // 7.
    mOutputNumBands = io->GetNumberOfComponents();
    mFileComponentType = fileType;
    // A type chosen by the user survives a new file: for a UCHAR file and a chosen FLOAT the
    // reader is made for FLOAT, while mInputComponentType still says UCHAR.
    if (!mbUserOutputType)
    {
        mOutputComponentType = fileType;
    }
    mInputComponentType = fileType;
    mOutputNumDimensions = io->GetNumberOfDimensions();
    mInputNumDimensions = io->GetNumberOfDimensions();
    // Emptied first because initialise() runs repeatedly; otherwise the sizes of earlier files
    // would stay in front, and getOverviewSize() returns this vector.
    mFullSize.clear();
    for (unsigned int d = 0; d < io->GetNumberOfDimensions(); ++d)
    {
        mFullSize.push_back(static_cast<unsigned int>(io->GetDimensions(d)));
    }
    // the IO reports the band map's bands as components already
    if (auto* gdalIO = dynamic_cast<otb::GDALRATImageIO*>(io.GetPointer()))
    {
        mInputNumBands = static_cast<unsigned int>(gdalIO->GetTotalNumberOfBands());
    }

    const bool rgb = mRGBMode;
    // Has to follow the assignments above, since dispatch() selects the class by the component
    // type and dimension count just stored, and initReader() is given the new band count.
    const bool created = dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::initReader(mOtbProcess, io, mFileName, mOutputNumBands, rgb);
    });
    mbIsInitialised = created;
    setInternalRATType();
    setInternalDbRATReadOnly();

    if (created)
    {
        // The observers belong to the reader object, and each run works on a new one, so they are
        // added again every time. They pass start, end, abort and log events on to
        // UpdateProgressInfo().
        mOtbProcess->AddObserver(itk::StartEvent(), mReaderObserver);
        mOtbProcess->AddObserver(itk::EndEvent(), mReaderObserver);
        mOtbProcess->AddObserver(itk::AbortEvent(), mReaderObserver);
        mOtbProcess->AddObserver(itk::NMLogEvent(), mReaderObserver);
    }
    return created;
}

// Returns the name to read, or an empty one for a value that is invalid or empty. A plain name has
// to be an existing, readable file, otherwise this throws.
QString NMImageReader::stepFileName(const QVariant& value) const
{
    const QString fileName = value.isValid() ? value.toString() : QString();
    const std::string container = otb::NetCDFIO::GetContainerName(fileName.toStdString());
    // When the container name is only a part of the text, the whole text is not a path on disk,
    // and the file test below would refuse it. Such a name is returned untested, leaving the
    // decision to CanReadFile() in initialise().
    if (fileName.isEmpty() || (!container.empty() && container != fileName.toStdString()))
    {
        return fileName;
    }
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile() || !info.isReadable())
    {
        QString descr = tr("File %1 does not exist or is not readable!").arg(fileName);
        if (info.isRelative())
        {
            descr += QStringLiteral("\nA relative name is taken from the current folder, %1.").arg(QDir::currentPath());
        }
        throwReaderError(NMMfwException::NMProcess_InvalidParameter, hostName(), descr);
    }
    return fileName;
}

// Rebuilds the band map in the order given and returns how many texts were no integers: {"3", "x",
// "1"} gives the map {3, 1} and the result 1. Range and repeats are not looked at, and an empty
// list leaves an empty map.
int NMImageReader::applyBandList(const QStringList& bands)
{
    mBandMap.clear();
    int skipped = 0;
    for (const QString& band : bands)
    {
        bool ok = false;
        const int number = band.toInt(&ok, 10);
        if (ok)
        {
            mBandMap.push_back(number);
        }
        else
        {
            ++skipped;
        }
    }
    return skipped;
}

// Evaluates the step's values and initialises at once, without writing provenance. Unlike
// linkParameters(), it does not stop at a value that failed to evaluate: the file name or band map
// from before then stays in use.
void NMImageReader::instantiateObject()
{
    const QString fileName = stepFileName(getParameter(QStringLiteral("FileNames")));
    if (!fileName.isEmpty())
    {
        mFileName = fileName;
    }

    // specified: the step's band list, an empty one included, replaces the band map
    const QVariant bands = getParameter(QStringLiteral("BandList"));
    if (bands.isValid() && bands.type() == QVariant::StringList)
    {
        applyBandList(bands.toStringList());
    }
    // specified: the linking initialises the reader again after this, with a new IO and typed reader
    initialise();
}

// File name, band map and table type are settled before the final initialise(), because
// createImageIO() reads them from the members. Each value is recorded in the provenance as it is
// applied.
void NMImageReader::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
    // A value that failed to evaluate fails the step (the process base throws with the
    // evaluator's text); the previous step's file is not read in its place.
    const QVariant fileNameValue = getParameter(QStringLiteral("FileNames"));
    if (!fileNameValue.isValid())
    {
        return;
    }
    const QString fileName = stepFileName(fileNameValue);
    // An empty name keeps the current mFileName and adds no provenance entry.
    if (!fileName.isEmpty())
    {
        mFileName = fileName;
        addRunTimeParaProvN(QStringLiteral("nm:FileNames=\"%1\"").arg(fileName));
    }

    const QVariant bands = getParameter(QStringLiteral("BandList"));
    if (!bands.isValid())
    {
        return;
    }
    // specified: an empty band list reads every band and is recorded as such
    if (bands.type() == QVariant::StringList)
    {
        const QStringList bandList = bands.toStringList();
        const int skipped = applyBandList(bandList);
        // One warning is logged for each text skipped, so two bad entries give two messages; the
        // bands that could be read are still used.
        for (int i = 0; i < skipped; ++i)
        {
            NMWarn(ctx, << "Not all bands of the band map were identified correctly!");
        }
        addRunTimeParaProvN(QStringLiteral("nm:BandList=\"%1\"").arg(bandList.join(QLatin1Char(' '))));
    }

    // specified: any other text than ATTABLE_TYPE_RAM gives SQLite tables, which hold the same
    // values as the in-memory ones
    if (!mRATEnum.contains(mRATType))
    {
        warnFallback(QStringLiteral("RATType"), mRATType, mRATEnum, ratTypeSQLite);
    }
    setInternalRATType();
    // specified: a file the IO cannot read leaves the reader uninitialised, without a message;
    // the step fails where its output is asked for
    initialise();
}

// Wraps output idx together with its component type, dimension count and band count, the RGB flag
// and the attribute table. This is where a file that could not be opened ends the step, with an
// exception naming the parent component.
QSharedPointer<NMItkDataObjectWrapper> NMImageReader::getOutput(unsigned int idx)
{
    if (!mbIsInitialised)
    {
        const QString parentName = parent() != nullptr ? parent()->objectName() : QString();
        throwReaderError(NMMfwException::NMProcess_UninitialisedProcessObject, objectName(),
                         QStringLiteral("%1: NMImageReader::getOutput(%2) failed - Object not initialised!")
                             .arg(parentName)
                             .arg(idx));
    }

    itk::DataObject* output = nullptr;
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        output = Typed::getOutput(mOtbProcess, mOutputNumBands, rgb, idx);
    });

    auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(this, output, mOutputComponentType,
                                                                  mOutputNumDimensions, mOutputNumBands);
    // downstream code picks the image class by band count and this flag
    wrapper->setIsRGBImage(NMImageKindOf(mOutputNumBands, mRGBMode) == NM_RGB_IMAGE);
    // Bands are counted from 1, so this is the first band's table whichever output idx was asked
    // for. It can be null.
    wrapper->setOTBTab(getRasterAttributeTable(1));
    return wrapper;
}

// Does nothing, because the reader gets its data from the file named by its properties and has no
// pipeline input.
void NMImageReader::setNthInput(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> /*input*/,
                                const QString& /*name*/)
{
}

// Gives a null pointer for an uninitialised reader or a band below 1, so callers have to test the
// result.
itk::SmartPointer<otb::AttributeTable> NMImageReader::getRasterAttributeTable(int band)
{
    otb::AttributeTable::Pointer table;
    if (!mbIsInitialised || band < 1)
    {
        return table;
    }
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        table = Typed::fetchRAT(mOtbProcess, mOutputNumBands, rgb, band);
    });
    return table;
}

// Evaluates the properties and initialises again before the table is fetched, which replaces the
// current IO and reader. A missing file therefore throws here, while one the IO cannot read gives
// a null table.
itk::SmartPointer<otb::AttributeTable> NMImageReader::getQueryTable(NMModelController& /*controller*/)
{
    instantiateObject();
    return getRasterAttributeTable(1);
}

// Passes the region straight to the typed reader, so initialise() has to have made one before.
void NMImageReader::setRequestedRegion(const itk::ImageIORegion& region)
{
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::setRequestedRegion(mOtbProcess, mOutputNumBands, rgb, region);
    });
}

// Brings an already made reader in line with mRATType. Without a reader, or with an IO other than
// the GDAL one, there is nothing to set and the call returns.
void NMImageReader::setInternalRATType()
{
    if (!isGDALIO() || mOtbProcess.IsNull())
    {
        return;
    }
    const bool rgb = mRGBMode;
    const otb::AttributeTable::TableType type = ratTypeOf(mRATType);
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::setRATType(mOtbProcess, mOutputNumBands, rgb, type);
    });
}

void NMImageReader::setInternalDbRATReadOnly()
{
    if (!isGDALIO() || mOtbProcess.IsNull())
    {
        return;
    }
    const bool rgb = mRGBMode;
    const bool readOnly = mDbRATReadOnly;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::setDbRATReadOnly(mOtbProcess, mOutputNumBands, rgb, readOnly);
    });
}

// --- queries of the map display

const otb::ImageIOBase* NMImageReader::getImageIOBase() const
{
    // The flag is tested because mItkImgIOBase still points to the previous file's IO after a
    // failed initialise().
    return mbIsInitialised ? mItkImgIOBase.GetPointer() : nullptr;
}

// Gives output 0 bare, without wrapper or table. The pointer holds no reference, so a caller that
// keeps the image longer than the reader needs a smart pointer of its own.
itk::DataObject* NMImageReader::getItkImage()
{
    itk::DataObject* image = nullptr;
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        image = Typed::getOutput(mOtbProcess, mOutputNumBands, rgb, 0);
    });
    return image;
}

// Reads from the image IO, so one has to exist; getSignedSpacing(), getUpperLeftCorner() and
// getBBox() need it as well. The third value is 0 unless the image has three dimensions.
void NMImageReader::getOrigin(double origin[3]) const
{
    const bool is3D = mItkImgIOBase->GetNumberOfDimensions() == 3;
    origin[0] = mItkImgIOBase->GetOrigin(0);
    origin[1] = mItkImgIOBase->GetOrigin(1);
    origin[2] = is3D ? mItkImgIOBase->GetOrigin(2) : 0.0;
}

// The sign is kept on purpose of the callers' arithmetic: rasters stored from north to south have
// a negative y spacing, and getUpperLeftCorner() relies on it.
void NMImageReader::getSignedSpacing(double spacing[3]) const
{
    const bool is3D = mItkImgIOBase->GetNumberOfDimensions() == 3;
    spacing[0] = mItkImgIOBase->GetSpacing(0);
    spacing[1] = mItkImgIOBase->GetSpacing(1);
    spacing[2] = is3D ? mItkImgIOBase->GetSpacing(2) : 0.0;
}

void NMImageReader::getUpperLeftCorner(double ulc[3]) const
{
    double origin[3];
    double spacing[3];
    getOrigin(origin);
    getSignedSpacing(spacing);
    const bool is3D = mItkImgIOBase->GetNumberOfDimensions() == 3;
    // The origin is the centre of the first pixel, so half a pixel leads to its outer corner.
    // Origin (5, 95) and spacing (10, -10) give (0, 100); the negative y spacing moves the corner
    // up.
    ulc[0] = origin[0] - spacing[0] / 2.0;
    ulc[1] = origin[1] - spacing[1] / 2.0;
    ulc[2] = is3D ? origin[2] + spacing[2] / 2.0 : 0.0;
}

// Fills the box as minimum and maximum of x, then y, then z, measured at the outer pixel edges and
// not at the centres.
void NMImageReader::getBBox(double bbox[6]) const
{
    double origin[3];
    double spacing[3];
    getOrigin(origin);
    getSignedSpacing(spacing);
    const bool is3D = mItkImgIOBase->GetNumberOfDimensions() == 3;
    const double cols = mItkImgIOBase->GetDimensions(0);
    const double rows = mItkImgIOBase->GetDimensions(1);
    const double absY = std::abs(spacing[1]);
    bbox[0] = origin[0] - spacing[0] / 2.0;
    bbox[1] = bbox[0] + cols * spacing[0];
    // The absolute spacing puts the lower edge first whatever the sign. With y origin 95, spacing
    // -10 and 10 rows, the upper edge is 95 + 5 = 100 and the lower one 100 - 100 = 0.
    bbox[2] = origin[1] + absY / 2.0 - rows * absY;
    bbox[3] = origin[1] + absY / 2.0;
    bbox[4] = is3D ? origin[2] - spacing[2] / 2.0 : 0.0;
    bbox[5] = is3D ? bbox[4] + mItkImgIOBase->GetDimensions(2) * spacing[2] : 0.0;
}

// Without an IO both casts give null and the result is 0, which makes getOverviewSize() treat
// every index as out of range.
int NMImageReader::getNumberOfOverviews() const
{
    if (auto* gdalIO = dynamic_cast<const otb::GDALRATImageIO*>(mItkImgIOBase.GetPointer()))
    {
        return const_cast<otb::GDALRATImageIO*>(gdalIO)->GetNbOverviews();
    }
    if (auto* ncIO = dynamic_cast<const otb::NetCDFIO*>(mItkImgIOBase.GetPointer()))
    {
        return ncIO->GetNbOverviews();
    }
    return 0;
}

std::vector<unsigned int> NMImageReader::getOverviewSize(int ovv) const
{
    if (!isGDALIO() && !isNetCDFIO())
    {
        return std::vector<unsigned int>();
    }
    // With three overviews the indexes 0 to 2 give an overview's size; -1 or 3 falls through to
    // the full image size. An empty vector means that the IO is neither GDAL nor NetCDF.
    if (ovv >= 0 && ovv < getNumberOfOverviews())
    {
        if (auto* gdalIO = dynamic_cast<const otb::GDALRATImageIO*>(mItkImgIOBase.GetPointer()))
        {
            return gdalIO->GetOverviewSize(ovv);
        }
        return static_cast<const otb::NetCDFIO*>(mItkImgIOBase.GetPointer())->GetOverviewSize(ovv);
    }
    return mFullSize;
}

// Hands index and region to the typed reader unchanged; without a reader or a suitable IO the call
// has no effect.
void NMImageReader::setOverviewIdx(int ovv, const int* userRegion)
{
    if ((!isGDALIO() && !isNetCDFIO()) || mOtbProcess.IsNull())
    {
        return;
    }
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::setOverviewIdx(mOtbProcess, mOutputNumBands, rgb, ovv, userRegion);
    });
}

void NMImageReader::buildOverviews(const std::string& resampling)
{
    if ((!isGDALIO() && !isNetCDFIO()) || mOtbProcess.IsNull())
    {
        return;
    }
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::buildOverviews(mOtbProcess, mOutputNumBands, rgb, resampling);
    });
}

// Applies only to three-dimensional NetCDF images. In any other case the call returns before
// mZSliceIdx is touched, so that member keeps its last accepted index.
void NMImageReader::setZSliceIdx(int slindex)
{
    if (!isNetCDFIO() || mOutputNumDimensions != 3 || mOtbProcess.IsNull())
    {
        return;
    }
    mZSliceIdx = slindex;
    const bool rgb = mRGBMode;
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::setZSliceIdx(mOtbProcess, mOutputNumBands, rgb, slindex);
    });
}

// Before initialisation the map is just stored, and createImageIO() applies it later. A later step
// whose BandList gives a string list replaces it.
void NMImageReader::setBandMap(std::vector<int> map)
{
    mBandMap = map;
    if (!mbIsInitialised)
    {
        return;
    }
    // the NetCDF IO selects no bands
    if (auto* gdalIO = dynamic_cast<otb::GDALRATImageIO*>(mItkImgIOBase.GetPointer()))
    {
        gdalIO->SetBandMap(mBandMap);
        if (mOtbProcess.IsNotNull())
        {
            // ITK runs a filter again only when its modification time is newer than its output.
            // The map was changed on the IO, so the reader itself has to be marked or the old
            // bands would be delivered again.
            mOtbProcess->Modified();
        }
    }
}

// The result's size tells the cases apart: empty without a reader or for a type outside the range,
// seven values of -9999.0 for an image with several bands, otherwise what the typed reader fills
// in. The range test relies on the enum order from UCHAR to DOUBLE.
std::vector<double> NMImageReader::getImageStatistics(const int* index, const int* size)
{
    std::vector<double> stats;
    if (mOtbProcess.IsNull() || mOutputComponentType < otb::ImageIOBase::UCHAR
        || mOutputComponentType > otb::ImageIOBase::DOUBLE)
    {
        return stats;
    }
    if (mOutputNumBands != 1)
    {
        return std::vector<double>(7, -9999.0);
    }
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::getImageStatistics(mOtbProcess, stats, index, size);
    });
    return stats;
}

void NMImageReader::getImageHistogram(std::vector<double>& bins, std::vector<int>& freqs, int numBins, double lower,
                                      double upper, const int* index, const int* size)
{
    // This exit leaves bins and freqs as the caller passed them, whereas the one for several bands
    // or a missing reader below returns them empty.
    if (mOutputComponentType < otb::ImageIOBase::UCHAR || mOutputComponentType > otb::ImageIOBase::DOUBLE)
    {
        return;
    }
    bins.clear();
    freqs.clear();
    if (mOutputNumBands != 1 || mOtbProcess.IsNull())
    {
        return;
    }
    dispatch([&](auto tag) {
        using Typed = typename decltype(tag)::Type;
        Typed::getImageHistogram(mOtbProcess, bins, freqs, numBins, lower, upper, index, size);
    });
}
