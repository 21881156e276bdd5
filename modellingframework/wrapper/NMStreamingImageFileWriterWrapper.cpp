/*
 * Runs the sink step that writes images and their attribute tables to files through a typed writer
 * filter. instantiateObject has to come first, because dispatch, which carries the settings,
 * images and tables to the filter code for the pixel type and dimension count, does nothing until
 * mbIsInitialised is set. linkParameters then evaluates and tests the step's names before it hands
 * over any setting, and it empties the table slots, so setRAT has to follow it. The names it
 * accepts stay in mStepFileNames, from which update knows which files to watch during the write.
 */
#include "NMStreamingImageFileWriterWrapper.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "itkImageIORegion.h"
#include "nmFileSystemName.h"
#include "otbAttributeTable.h"
#include "otbNetCDFIO.h"

#include "NMEnumeratedValue.h"
#include "NMMfwException.h"
#include "NMModelComponent.h"
#include "NMStepFiles.h"
#include "NMStreamingImageFileWriterWrapper_Internal.h"
#include "nmPixelTypes.h"
#include "nmlog.h"

namespace
{

// The class named in the error lines on the standard error stream.
const char* const ctx = "NMStreamingImageFileWriterWrapper";

// The name that writes nothing (the filter skips it), so it has no file to test.
const QString doNotWrite = QStringLiteral("DO_NOT_WRITE");

// Spells a flag for the provenance attributes, as in nm:RGBMode="false".
QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// A parameter of the writer is refused without naming a component.
[[noreturn]] void throwParameterError(const QString& descr)
{
    NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
    e.setDescription(descr.toStdString());
    throw e;
}
} // namespace

NMStreamingImageFileWriterWrapper::NMStreamingImageFileWriterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    initialise(otb::ImageIOBase::FLOAT, 2, 1);
}

NMStreamingImageFileWriterWrapper::NMStreamingImageFileWriterWrapper(QObject* parent,
                                                                     otb::ImageIOBase::IOComponentType componentType,
                                                                     unsigned int numDims, unsigned int numBands)
    : NMProcess(nullptr)
{
    setParent(parent);
    initialise(componentType, numDims, numBands);
}

NMStreamingImageFileWriterWrapper::~NMStreamingImageFileWriterWrapper() = default;

// Both constructors come through here because the flags, sizes and region arrays have no
// initialisers in the class.
void NMStreamingImageFileWriterWrapper::initialise(otb::ImageIOBase::IOComponentType componentType,
                                                   unsigned int numDims, unsigned int numBands)
{
    setObjectName(QStringLiteral("NMStreamingImageFileWriterWrapper"));
    mbIsInitialised = false;
    // Input and output start out equal. From here on, dispatch, the input check and the regions
    // read the output values.
    mInputComponentType = mOutputComponentType = componentType;
    mInputNumDimensions = mOutputNumDimensions = numDims;
    mInputNumBands = mOutputNumBands = numBands;

    mPyramidResamplingType = QStringLiteral("NEAREST");
    // GDAL's overview resampling names, and NONE for no levels
    mPyramidResamplingEnum =
        QStringList{QStringLiteral("NONE"),       QStringLiteral("NEAREST"),     QStringLiteral("BILINEAR"),
                    QStringLiteral("CUBIC"),      QStringLiteral("CUBICSPLINE"), QStringLiteral("LANCZOS"),
                    QStringLiteral("AVERAGE"),    QStringLiteral("RMS"),         QStringLiteral("AVERAGE_MAGPHASE"),
                    QStringLiteral("AVERAGE_MP"), QStringLiteral("GAUSS"),       QStringLiteral("MODE")};
    mStreamingSize = 512;
    mStreamingMethodType = QStringLiteral("STRIPPED");
    mStreamingMethodEnum =
        QStringList{QStringLiteral("STRIPPED"), QStringLiteral("TILED"), QStringLiteral("NO_STREAMING")};
    mWriteImage = true;
    mWriteTable = true;
    mUpdateMode = false;
    mRGBMode = false;
    mbUseForcedLPR = false;
    mbUseUpdateRegion = false;
    mForcedLPR.fill(0);
    mUpdateRegion.fill(0);

    // Maps property names to user-facing names, which can differ: StreamingSize goes by
    // PipelineMemoryFootprint.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("OutputNumBands"), QStringLiteral("NumBands"));
    mUserProperties.insert(QStringLiteral("FileNames"), QStringLiteral("FileNames"));
    mUserProperties.insert(QStringLiteral("InputTables"), QStringLiteral("InputTables"));
    mUserProperties.insert(QStringLiteral("RGBMode"), QStringLiteral("RGBMode"));
    mUserProperties.insert(QStringLiteral("WriteImage"), QStringLiteral("WriteImage"));
    mUserProperties.insert(QStringLiteral("WriteTable"), QStringLiteral("WriteTable"));
    mUserProperties.insert(QStringLiteral("StreamingMethodType"), QStringLiteral("StreamingMethod"));
    mUserProperties.insert(QStringLiteral("StreamingSize"), QStringLiteral("PipelineMemoryFootprint"));
    mUserProperties.insert(QStringLiteral("PyramidResamplingType"), QStringLiteral("PyramidResampling"));
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMStreamingImageFileWriterWrapper::setFileNames(QStringList fileNames)
{
    mFileNames = std::move(fileNames);
    emit nmChanged();
}

void NMStreamingImageFileWriterWrapper::setInputTables(QStringList tables)
{
    mInputTables = std::move(tables);
    emit nmChanged();
}

// Takes effect in two places: linkParameters hands no file names to the filter when nothing is to
// be written or named, and setNthInput passes the flag on with the image.
void NMStreamingImageFileWriterWrapper::setWriteImage(bool write)
{
    mWriteImage = write;
    emit nmChanged();
}

void NMStreamingImageFileWriterWrapper::setWriteTable(bool write)
{
    mWriteTable = write;
    emit nmChanged();
}

void NMStreamingImageFileWriterWrapper::setUpdateMode(bool update)
{
    mUpdateMode = update;
    emit nmChanged();
}

// Stores the text unchecked; linkParameters does not compare it with mStreamingMethodEnum either.
void NMStreamingImageFileWriterWrapper::setStreamingMethodType(QString method)
{
    mStreamingMethodType = std::move(method);
    emit nmChanged();
}

void NMStreamingImageFileWriterWrapper::setStreamingSize(int sizeMB)
{
    mStreamingSize = sizeMB;
    emit nmChanged();
}

// Keeps the name as typed. An unknown one is noticed when a step is linked, not here.
void NMStreamingImageFileWriterWrapper::setPyramidResamplingType(QString type)
{
    mPyramidResamplingType = std::move(type);
    emit nmChanged();
}

// Set this before instantiateObject: the flag goes into the creation of the filter, which is not
// made again later, while the later typed calls pass on the current value.
void NMStreamingImageFileWriterWrapper::setRGBMode(bool rgb)
{
    mRGBMode = rgb;
    emit nmChanged();
}

// Calls func with a type tag whose Type holds the static filter operations. A false result means
// that func did not run, either because instantiateObject has not completed or because no instance
// fits the pixel type and dimension count. setNthInput relies on this to tell an image that was
// not looked at from one that was refused.
template <class TFunc>
bool NMStreamingImageFileWriterWrapper::dispatch(TFunc&& func)
{
    return mbIsInitialised && NMDispatchPixelType<NMStreamingImageFileWriterWrapper_Typed>(
                                  mOutputComponentType, mOutputNumDimensions, std::forward<TFunc>(func));
}

void NMStreamingImageFileWriterWrapper::instantiateObject()
{
    // The empty function only asks whether the pixel type is known. An unknown type leaves
    // mbIsInitialised false, so a later call with a known type can still make the filter. Once the
    // flag is set, further calls return here and the existing filter stays.
    if (mbIsInitialised || !NMDispatchPixel(mOutputComponentType, [](auto) {}))
    {
        return;
    }
    // Goes around dispatch on purpose: that would refuse, because mbIsInitialised is still false
    // at this point.
    NMDispatchPixelType<NMStreamingImageFileWriterWrapper_Typed>(
        mOutputComponentType, mOutputNumDimensions,
        [&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mOutputNumBands, mRGBMode); });
    // also without an instance for the dimension count: the component then has no filter
    mbIsInitialised = true;
}

// Supplies the "takes" half of the message in setNthInput. The band count is spelled out for
// vector images only, since the other two kinds are described by their names.
QString NMStreamingImageFileWriterWrapper::expectedInputText() const
{
    QString kind;
    switch (NMImageKindOf(mOutputNumBands, mRGBMode))
    {
    case NM_SCALAR_IMAGE: kind = QStringLiteral("single-band image"); break;
    case NM_RGB_IMAGE: kind = QStringLiteral("RGB image"); break;
    case NM_VECTOR_IMAGE: kind = QStringLiteral("vector image of %1 bands").arg(mOutputNumBands); break;
    }
    return QStringLiteral("a %1-dimensional %2 of '%3' pixels")
        .arg(mOutputNumDimensions)
        .arg(kind, NMItkDataObjectWrapper::getComponentTypeString(
                       NMItkDataObjectWrapper::mapItkToNMComponentType(mOutputComponentType)));
}

void NMStreamingImageFileWriterWrapper::setNthInput(unsigned int numInput,
                                                    QSharedPointer<NMItkDataObjectWrapper> imgWrapper,
                                                    const QString& name)
{
    // An input that arrives before the filter exists is dropped without an error, so it has to be
    // connected again after instantiateObject.
    if (!mbIsInitialised)
    {
        return;
    }
    // A null wrapper and a wrapper without an image are treated alike: both reach the typed code
    // as a null pointer.
    itk::DataObject* image = imgWrapper.isNull() ? nullptr : imgWrapper->getDataObject();
    bool connected = false;
    const bool typed = dispatch([&](auto t) {
        connected = decltype(t)::Type::setNthInput(mOtbProcess, mOutputNumBands, numInput, image, mRGBMode,
                                                   mWriteImage);
    });
    // Without a typed instance nothing judged the image, so there is nothing to report. Only an
    // image that the typed code looked at and did not connect goes on to the exception.
    if (!typed || connected)
    {
        return;
    }

    // an empty input would only fail later, inside the writer, without saying which one
    QString holds = QStringLiteral("no image");
    if (image != nullptr)
    {
        holds = QStringLiteral("a %1-dimensional image of '%2' pixels with %3 band(s)")
                    .arg(imgWrapper->getNumDimensions())
                    .arg(NMItkDataObjectWrapper::getComponentTypeString(imgWrapper->getNMComponentType()))
                    .arg(imgWrapper->getNumBands());
    }
    // The number is filled in first and the three texts together in a second call, so that a "%4"
    // inside an input's name is not mistaken for a placeholder.
    throwError(NMMfwException::NMProcess_InvalidInput,
               QStringLiteral("Input %1 ('%2') holds %3, but the writer takes %4!")
                   .arg(numInput)
                   .arg(name, holds, expectedInputText()));
}

QSharedPointer<NMItkDataObjectWrapper> NMStreamingImageFileWriterWrapper::getOutput(unsigned int /*idx*/)
{
    return QSharedPointer<NMItkDataObjectWrapper>();
}

// Has to run after linkParameters, which empties the table slots and would drop a table set
// earlier.
void NMStreamingImageFileWriterWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> imgWrapper)
{
    // An invalid or null value counts as naming no tables, so the input's own table is used.
    const QVariant spec = getParameter(QStringLiteral("InputTables"));
    const QString specText = spec.isValid() && !spec.isNull() ? spec.toString() : QString();
    // a step that names its tables took them in linkParameters already
    if (!mWriteTable || !specText.isEmpty() || imgWrapper.isNull() || imgWrapper->getOTBTab().IsNull())
    {
        return;
    }
    itk::SmartPointer<otb::AttributeTable> table = imgWrapper->getOTBTab();
    dispatch([&](auto t) { decltype(t)::Type::setNthAttributeTable(mOtbProcess, mOutputNumBands, idx, table, mRGBMode); });
}

// Works on slots that linkParameters has just emptied, so a specification skipped here leaves its
// input without a table rather than with an old one.
void NMStreamingImageFileWriterWrapper::setInternalInputTables(QStringList tableSpecs, const Repository& repo)
{
    if (!mbIsInitialised || tableSpecs.isEmpty())
    {
        return;
    }
    // The slot follows the position in the list, not the number of tables found. With "a",
    // "unknown" and "b:1", output 0 of a goes to slot 0, slot 1 stays empty and output 1 of b goes
    // to slot 2.
    for (int k = 0; k < tableSpecs.size(); ++k)
    {
        // Keeping empty parts means that even an empty specification yields one part, which
        // parts.first() needs. It is then looked up like any other name and skipped when the
        // repository has no such component.
        const QStringList parts = tableSpecs.at(k).split(QLatin1Char(':'), Qt::KeepEmptyParts);
        NMModelComponent* comp = repo.value(parts.first(), nullptr);
        if (comp == nullptr)
        {
            continue;
        }
        unsigned int outIdx = 0;
        // The output index counts only with exactly one colon and a decimal number after it: "b:1"
        // gives output 1, while "b", "b:x" and "b:1:2" all give output 0.
        if (parts.size() == 2)
        {
            bool isIndex = false;
            outIdx = parts.at(1).toUInt(&isIndex, 10);
            outIdx = isIndex ? outIdx : 0;
        }
        const QSharedPointer<NMItkDataObjectWrapper> output = comp->getOutput(outIdx);
        if (output.isNull() || output->getOTBTab().IsNull())
        {
            continue;
        }
        itk::SmartPointer<otb::AttributeTable> table = output->getOTBTab();
        dispatch([&](auto t) {
            decltype(t)::Type::setNthAttributeTable(mOtbProcess, mOutputNumBands, static_cast<unsigned int>(k), table,
                                                    mRGBMode);
        });
    }
}

bool NMStreamingImageFileWriterWrapper::isOutputFileNameWriteable(const QString& fileName)
{
    // "file.nc:/group/var" names a variable inside the file
    const std::string container = otb::NetCDFIO::GetContainerName(fileName.toStdString());
    const QString name = container.empty() ? fileName : QString::fromStdString(container);
    if (name.isEmpty())
    {
        return false;
    }

    // probing by opening would create and remove files under a concurrent writer's feet
    const QFileInfo info(name);
    // For an existing target the file's own permission decides, and a directory is refused
    // whatever its permissions are.
    if (info.exists())
    {
        return !info.isDir() && ::access(QFile::encodeName(name).constData(), W_OK) == 0;
    }
    // A new file needs a folder that already exists, in which entries can be created; that takes
    // both write and search permission. "out/new/a.img" is refused while "out/new" does not exist,
    // because no folder is made here.
    const QFileInfo folder(info.absolutePath());
    return folder.isDir() && ::access(QFile::encodeName(folder.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

// On failure evaluateParameter returns the error text in place of the value, so the result is
// usable only while error is still empty. A success does not clear error, so callers have to pass
// it in empty.
QString NMStreamingImageFileWriterWrapper::evaluateEntry(const QString& property, const QString& entry,
                                                         QString& error)
{
    bool ok = true;
    const QString result = evaluateParameter(property, entry, ok);
    if (!ok)
    {
        error = QStringLiteral("Parameter '%1' could not be evaluated: %2").arg(property, result);
    }
    return result;
}

// With one input, getParameter supplies the single name for this step. With any other count, each
// entry of mFileNames is evaluated, giving one name per entry.
QStringList NMStreamingImageFileWriterWrapper::stepFileNames(int numInputs, bool streamingOnly, QString& error)
{
    // Returns true and fills error when a name cannot be written. A step that only streams writes
    // no file, and DO_NOT_WRITE is no path, so neither is tested.
    const auto fails = [&](const QString& name) {
        if (streamingOnly || name == doNotWrite || isOutputFileNameWriteable(name))
        {
            return false;
        }
        error = QStringLiteral("The filename '%1' is not writable!").arg(name);
        return true;
    };

    QStringList names;
    if (numInputs == 1)
    {
        const QVariant value = getParameter(QStringLiteral("FileNames"));
        // An invalid value is how getParameter reports a failure; the reason has to be fetched
        // separately.
        if (!value.isValid())
        {
            error = QStringLiteral("Parameter 'FileNames' could not be evaluated: %1").arg(getLastParameterError());
            return names;
        }
        names << value.toString();
        // The return value is not needed, because no further name follows and the caller looks at
        // error.
        fails(names.last());
        return names;
    }
    // Stops at the first failure, so the list can be incomplete when error is set. linkParameters
    // throws in that case and does not use it.
    for (const QString& entry : mFileNames)
    {
        names << evaluateEntry(QStringLiteral("FileNames"), entry, error);
        if (!error.isEmpty() || fails(names.last()))
        {
            break;
        }
    }
    return names;
}

// Follows the same two ways as stepFileNames but only evaluates the texts. Whether a component of
// that name exists shows later, in setInternalInputTables, where an unknown one is skipped and not
// reported.
QStringList NMStreamingImageFileWriterWrapper::stepTableSpecs(int numInputs, QString& error)
{
    QStringList specs;
    if (numInputs == 1)
    {
        const QVariant value = getParameter(QStringLiteral("InputTables"));
        if (!value.isValid())
        {
            error = QStringLiteral("Parameter 'InputTables' could not be evaluated: %1").arg(getLastParameterError());
            return specs;
        }
        specs << value.toString();
        return specs;
    }
    for (const QString& entry : mInputTables)
    {
        specs << evaluateEntry(QStringLiteral("InputTables"), entry, error);
        if (!error.isEmpty())
        {
            break;
        }
    }
    return specs;
}

// Needs a dimension count of at most 3, since values has six entries; linkParameters checks this
// before calling. With 2 dimensions, {10, 20, 100, 50, 0, 0} becomes index (10, 20) and size (100,
// 50), recorded under key ForcedLPR as nm:ForcedLPR="10 20 100 50".
itk::ImageIORegion NMStreamingImageFileWriterWrapper::regionOf(const std::array<int, 6>& values, const QString& key)
{
    const unsigned int n = mOutputNumDimensions;
    itk::ImageIORegion region(n);
    QStringList index;
    QStringList size;
    for (unsigned int d = 0; d < n; ++d)
    {
        region.SetIndex(d, values[d]);
        region.SetSize(d, static_cast<itk::ImageIORegion::SizeValueType>(values[n + d]));
        index << QString::number(values[d]);
        size << QString::number(values[n + d]);
    }
    mRuntimeParaProv << QStringLiteral("nm:%1=\"%2\"").arg(key, (index + size).join(QLatin1Char(' ')));
    return region;
}

void NMStreamingImageFileWriterWrapper::linkParameters(unsigned int /*step*/, const Repository& repository)
{
    // A missing value, or one that is not a string list, counts as one input. An empty list gives
    // 0, which sends the step functions through the list of entries instead of getParameter.
    const QVariant inputs = getParameter(QStringLiteral("InputComponents"));
    const int numInputs = inputs.isValid() && inputs.type() == QVariant::StringList ? inputs.toStringList().size() : 1;
    // Such a step just pulls its inputs through the pipeline. A single file name or table entry,
    // or either write flag, is enough to make it an ordinary writing step whose names are tested.
    const bool streamingOnly =
        mFileNames.isEmpty() && mInputTables.isEmpty() && numInputs > 0 && !mWriteImage && !mWriteTable;

    // Everything is evaluated and tested before the filter sees any of it, so that a failing
    // step never writes over the previous step's file.
    // the streaming method is the filter's to interpret: any method writes the same pixels
    const QString source = hostName();
    // mended: a name that GDAL does not take builds no levels, unreported — it is refused, naming GDAL's names
    if (!mPyramidResamplingEnum.contains(pyramidResampling()))
    {
        NMCheckEnumerated(source, QStringLiteral("PyramidResamplingType"), mPyramidResamplingType,
                          mPyramidResamplingEnum);
    }
    QString error;
    const QStringList fileNames = stepFileNames(numInputs, streamingOnly, error);
    QStringList tableSpecs;
    // Tables are evaluated only after the file names succeeded, so that the first message is the
    // one reported.
    if (error.isEmpty())
    {
        tableSpecs = stepTableSpecs(numInputs, error);
    }
    if (!error.isEmpty())
    {
        // specified: the error line on the standard error stream before the exception
        NMErr(ctx, << error.toStdString());
        throwParameterError(error);
    }

    for (const QString& name : fileNames)
    {
        NMRefuseOutputOverInput(this, name);
    }
    // A streaming step hands over an empty list, which also clears the names left by an earlier
    // step and gives update no files to watch.
    setInternalFileNames(streamingOnly ? QStringList() : fileNames);
    mRuntimeParaProv << QStringLiteral("nm:FileNames=\"%1\"").arg(fileNames.join(QLatin1Char(' ')));

    // a step without tables must not write the previous step's
    if (mbIsInitialised && mOtbProcess.IsNotNull())
    {
        // The null check above is needed although the flag is set: instantiateObject sets
        // mbIsInitialised even when no instance made a filter, and mOtbProcess is dereferenced
        // below.
        itk::SmartPointer<otb::AttributeTable> none;
        // Covers this step's inputs as well as those the filter still holds. If it has 3 indexed
        // inputs and this step has 1, slots 0 to 2 are emptied; with no inputs at all, slot 0 is
        // still emptied.
        const auto slotCount = std::max<std::size_t>(static_cast<std::size_t>(std::max(numInputs, 1)),
                                                     mOtbProcess->GetNumberOfIndexedInputs());
        for (unsigned int i = 0; i < slotCount; ++i)
        {
            dispatch(
                [&](auto t) { decltype(t)::Type::setNthAttributeTable(mOtbProcess, mOutputNumBands, i, none, mRGBMode); });
        }
    }
    // Must follow the loop above, which would otherwise wipe the tables set here.
    setInternalInputTables(tableSpecs, repository);
    mRuntimeParaProv << QStringLiteral("nm:TableNames=\"%1\"").arg(tableSpecs.join(QLatin1Char(' ')));

    setInternalUpdateMode();
    // The region arrays hold index and size for at most 3 dimensions, so with other counts both
    // regions are left out.
    const bool regionDims = mOutputNumDimensions >= 1 && mOutputNumDimensions <= 3;
    // The flag outlives the step: a region once taken is applied at each later linking until
    // setForcedLargestPossibleRegion turns it off.
    if (mbUseForcedLPR && regionDims)
    {
        itk::ImageIORegion region = regionOf(mForcedLPR, QStringLiteral("ForcedLPR"));
        setInternalForcedLargestPossibleRegion(region);
    }
    if (mbUseUpdateRegion && regionDims)
    {
        itk::ImageIORegion region = regionOf(mUpdateRegion, QStringLiteral("UpdateRegion"));
        setInternalUpdateRegion(region);
    }
    mRuntimeParaProv << QStringLiteral("nm:UpdateMode=\"%1\"").arg(boolText(mUpdateMode))
                     << QStringLiteral("nm:WriteImage=\"%1\"").arg(boolText(mWriteImage))
                     << QStringLiteral("nm:WriteTable=\"%1\"").arg(boolText(mWriteTable))
                     << QStringLiteral("nm:RGBMode=\"%1\"").arg(boolText(mRGBMode));

    setInternalResamplingType();
    // Records the name as typed, while the filter gets the normalised one: for "near" the
    // attribute says near and the filter receives NEAREST.
    mRuntimeParaProv << QStringLiteral("nm:ResamplingType=\"%1\"").arg(mPyramidResamplingType);
    setInternalStreamingMethod();
    mRuntimeParaProv << QStringLiteral("nm:StreamingMethod=\"%1\"").arg(mStreamingMethodType);
    setInternalStreamingSize();
    mRuntimeParaProv << QStringLiteral("nm:StreamingSize=\"%1\"").arg(mStreamingSize);
}

// The position of the sizes depends on the dimension count, so that count has to be set before
// this call and stay the same until linking. With 2 dimensions, {5, 5, 0, 0, 7, 7} has sizes 0 and
// 0; the last two entries are not looked at and the region is switched off.
void NMStreamingImageFileWriterWrapper::setForcedLargestPossibleRegion(std::array<int, 6> region)
{
    mbUseForcedLPR = false;
    const unsigned int n = mOutputNumDimensions;
    if (n >= 1 && n <= 3 && std::any_of(region.begin() + n, region.begin() + 2 * n, [](int v) { return v != 0; }))
    {
        mForcedLPR = region;
        mbUseForcedLPR = true;
    }
}

// Follows the rules of setForcedLargestPossibleRegion with a flag of its own, so either region can
// be used without the other. Passing only zero sizes switches it off again.
void NMStreamingImageFileWriterWrapper::setUpdateRegion(std::array<int, 6> region)
{
    mbUseUpdateRegion = false;
    const unsigned int n = mOutputNumDimensions;
    if (n >= 1 && n <= 3 && std::any_of(region.begin() + n, region.begin() + 2 * n, [](int v) { return v != 0; }))
    {
        mUpdateRegion = region;
        mbUseUpdateRegion = true;
    }
}

void NMStreamingImageFileWriterWrapper::update()
{
    // Has to be constructed before the write starts, while it can still be seen which files exist
    // already. If NMProcess::update throws, keep() is not reached and the files this run created
    // are removed as the object goes out of scope.
    NMCreatedFiles created(mStepFileNames);
    NMProcess::update();
    created.keep();
}

void NMStreamingImageFileWriterWrapper::setInternalFileNames(QStringList fileNames)
{
    // Stored ahead of the check below, so that update works with this step's names and not an
    // earlier step's, even when there is no filter to receive them.
    mStepFileNames = fileNames;
    if (!mbIsInitialised)
    {
        return;
    }
    std::vector<std::string> names;
    for (const QString& name : fileNames)
    {
        names.push_back(nmFileSystemName(name));
    }
    dispatch([&](auto t) { decltype(t)::Type::setFileNames(mOtbProcess, mOutputNumBands, names, mRGBMode); });
}

// Band count and RGB mode go along with this and the other typed calls, because pixel type and
// dimension count alone do not tell single-band, RGB and vector images apart.
void NMStreamingImageFileWriterWrapper::setInternalUpdateMode()
{
    dispatch([&](auto t) { decltype(t)::Type::setUpdateMode(mOtbProcess, mOutputNumBands, mUpdateMode, mRGBMode); });
}

// Serves both the check in linkParameters and the value given to the filter, so the name that
// passes is the name applied. "cubic" becomes CUBIC, and "near" or "Nearest" becomes NEAREST.
QString NMStreamingImageFileWriterWrapper::pyramidResampling() const
{
    // GDAL takes its names in any case, and any name beginning with NEAR for nearest neighbour
    // mended: a text other than "NONE", "none" included, goes to the IOs as written — names are taken in any case, so "none" builds no levels where GDAL would make empty ones
    const QString name = mPyramidResamplingType.toUpper();
    return name.startsWith(QLatin1String("NEAR")) ? QStringLiteral("NEAREST") : name;
}

// Expects a name that linkParameters has already checked; nothing is refused here.
void NMStreamingImageFileWriterWrapper::setInternalResamplingType()
{
    const std::string type = pyramidResampling().toUtf8().toStdString();
    dispatch([&](auto t) { decltype(t)::Type::setResamplingType(mOtbProcess, mOutputNumBands, type, mRGBMode); });
}

void NMStreamingImageFileWriterWrapper::setInternalStreamingMethod()
{
    const std::string method = mStreamingMethodType.toUtf8().toStdString();
    dispatch([&](auto t) { decltype(t)::Type::setStreamingMethod(mOtbProcess, mOutputNumBands, method, mRGBMode); });
}

// Passes the number on as set; neither this method nor the setter limits its range.
void NMStreamingImageFileWriterWrapper::setInternalStreamingSize()
{
    dispatch(
        [&](auto t) { decltype(t)::Type::setStreamingSize(mOtbProcess, mOutputNumBands, mStreamingSize, mRGBMode); });
}

// The region must have the writer's own dimension count, as one built by regionOf does.
void NMStreamingImageFileWriterWrapper::setInternalForcedLargestPossibleRegion(itk::ImageIORegion& region)
{
    dispatch([&](auto t) { decltype(t)::Type::setForcedLPR(mOtbProcess, mOutputNumBands, region, mRGBMode); });
}

void NMStreamingImageFileWriterWrapper::setInternalUpdateRegion(itk::ImageIORegion& region)
{
    dispatch([&](auto t) { decltype(t)::Type::setUpdateRegion(mOtbProcess, mOutputNumBands, region, mRGBMode); });
}
