/*
 * Holds an image or table with the description that selects its typed code, and translates
 * component types between enum, name and IO code. The image operations go through dispatch, which
 * turns the runtime type and dimension into a typed class; band count and RGB flag then pick the
 * image class inside it. The description must therefore match the object before an image operation
 * is called. Switching streaming on replaces the held image by the output of a buffer filter that
 * keeps the former image as its input.
 */
#include "NMItkDataObjectWrapper.h"

#include <utility>

#include "NMItkDataObjectWrapper_Internal.h"
#include "itkProcessObject.h"
#include "nmCheckedEnum.h"
#include "nmPixelTypes.h"
#include "nmlog.h"
#include "otbAttributeTable.h"

namespace
{
// One row ties a wrapper type to its name and IO code. Searches run from the top, so the order of
// rows sharing a name or code decides the reverse mappings.
struct NMComponentTypeEntry
{
    NMItkDataObjectWrapper::NMComponentType type;
    const char* name;
    otb::ImageIOBase::IOComponentType code;
};

// One table for all three mappings; the first entry of a code or name wins, so ULONG and LONG
// map back to NM_ULONG and NM_LONG, and "unknown" to NM_UNKNOWN.
const NMComponentTypeEntry componentTypes[] = {
    {NMItkDataObjectWrapper::NM_UNKNOWN, "unknown", otb::ImageIOBase::UNKNOWNCOMPONENTTYPE},
    {NMItkDataObjectWrapper::NM_UCHAR, "uchar", otb::ImageIOBase::UCHAR},
    {NMItkDataObjectWrapper::NM_CHAR, "char", otb::ImageIOBase::CHAR},
    {NMItkDataObjectWrapper::NM_USHORT, "ushort", otb::ImageIOBase::USHORT},
    {NMItkDataObjectWrapper::NM_SHORT, "short", otb::ImageIOBase::SHORT},
    {NMItkDataObjectWrapper::NM_UINT, "uint", otb::ImageIOBase::UINT},
    {NMItkDataObjectWrapper::NM_INT, "int", otb::ImageIOBase::INT},
    {NMItkDataObjectWrapper::NM_ULONG, "ulong", otb::ImageIOBase::ULONG},
    {NMItkDataObjectWrapper::NM_LONG, "long", otb::ImageIOBase::LONG},
    {NMItkDataObjectWrapper::NM_ULONGLONG, "ulonglong", otb::ImageIOBase::ULONG},
    {NMItkDataObjectWrapper::NM_LONGLONG, "longlong", otb::ImageIOBase::LONG},
    {NMItkDataObjectWrapper::NM_FLOAT, "float", otb::ImageIOBase::FLOAT},
    {NMItkDataObjectWrapper::NM_DOUBLE, "double", otb::ImageIOBase::DOUBLE},
    {NMItkDataObjectWrapper::NM_STRING, "unknown", otb::ImageIOBase::UNKNOWNCOMPONENTTYPE},
};

// Searches by enum value, which is unique per row, so NM_ULONGLONG and NM_STRING find their own
// rows. A value without a row falls back to the first one, unknown, so callers always get a valid
// reference.
const NMComponentTypeEntry& entryOf(NMItkDataObjectWrapper::NMComponentType type)
{
    for (const auto& entry : componentTypes)
    {
        if (entry.type == type)
        {
            return entry;
        }
    }
    return componentTypes[0];
}

// Properties, QVariants and queued signals carry these types by name.
const int componentTypeMetaTypeId =
    qRegisterMetaType<NMItkDataObjectWrapper::NMComponentType>("NMItkDataObjectWrapper::NMComponentType");
// Initialising the constant is what runs the registration, during static initialisation; the id
// itself is not read here.
const int wrapperPointerMetaTypeId =
    qRegisterMetaType<QSharedPointer<NMItkDataObjectWrapper>>("QSharedPointer<NMItkDataObjectWrapper>");
} // namespace

NMItkDataObjectWrapper::NMItkDataObjectWrapper(QObject*) : QObject(nullptr)
{
}

// A text wrapper holds no image, hence dimension 0 in place of the default 1; type and band count
// keep their defaults.
NMItkDataObjectWrapper::NMItkDataObjectWrapper(QObject*, QString str)
    : QObject(nullptr), mNumDimensions(0), mStringObject(std::move(str))
{
}

// The RGB flag and streaming stay off, so a caller wrapping an RGB image has to set the flag
// before using the image operations.
NMItkDataObjectWrapper::NMItkDataObjectWrapper(QObject*, itk::DataObject* obj, otb::ImageIOBase::IOComponentType type,
                                               unsigned int numDims, unsigned int numBands)
    : QObject(nullptr), mDataObject(obj)
{
    setItkComponentType(type);
    setNumDimensions(numDims);
    setNumBands(numBands);
}

NMItkDataObjectWrapper::NMItkDataObjectWrapper(const NMItkDataObjectWrapper& other) : QObject(nullptr)
{
    // Assignment keeps the target's own text payload, empty here: copies carry no text.
    *this = other;
}

NMItkDataObjectWrapper& NMItkDataObjectWrapper::operator=(const NMItkDataObjectWrapper& other)
{
    // Without this guard, assigning a streaming wrapper to itself would drop its filter and then
    // stack a second buffer on its own output.
    if (this == &other)
    {
        return *this;
    }
    // Image and table are shared by pointer, while the description is copied by value: a later
    // change of band count here leaves the other wrapper as it was.
    mDataObject = other.mDataObject;
    mOTBTab = other.mOTBTab;
    mNMComponentType = other.mNMComponentType;
    mNumDimensions = other.mNumDimensions;
    mNumBands = other.mNumBands;
    mIsRGBImage = other.mIsRGBImage;
    mbIsStreaming = other.mbIsStreaming;

    // A filter of our own would still buffer the data object we just replaced.
    mItkProcess = nullptr;
    if (mbIsStreaming)
    {
        // The image taken over may already be the other wrapper's buffer output. With no filter of
        // our own, the check in setupBufferFilter lets it pass, and this wrapper gets its own
        // buffer behind that one.
        setupBufferFilter();
    }
    return *this;
}

// Defaulted here because releasing the smart pointers needs the complete ITK and OTB types, which
// the header only forward-declares.
NMItkDataObjectWrapper::~NMItkDataObjectWrapper() = default;

// Changes the pointer only. Type, counts and RGB flag still describe the former object until the
// caller sets them, and no buffer is put in front of the new image until setIsStreaming(true) is
// called again.
void NMItkDataObjectWrapper::setDataObject(itk::DataObject* obj)
{
    mDataObject = obj;
}

itk::SmartPointer<otb::AttributeTable> NMItkDataObjectWrapper::getOTBTab() const
{
    return mOTBTab;
}

void NMItkDataObjectWrapper::setOTBTab(itk::SmartPointer<otb::AttributeTable> tab)
{
    mOTBTab = tab;
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMItkDataObjectWrapper::setNMComponentType(NMComponentType type)
{
    // The property system can pass any int, so the value goes through the check before it is
    // stored and used for table lookups.
    mNMComponentType = NMCheckedEnum<NMComponentType>(type, QStringLiteral("NMComponentType"));
    emit nmChanged();
}

void NMItkDataObjectWrapper::setNumDimensions(unsigned int numDims)
{
    mNumDimensions = numDims;
    emit nmChanged();
}

void NMItkDataObjectWrapper::setNumBands(unsigned int numBands)
{
    mNumBands = numBands;
    emit nmChanged();
}

otb::ImageIOBase::IOComponentType NMItkDataObjectWrapper::getItkComponentType() const
{
    return mapNMToItkComponentType(mNMComponentType);
}

void NMItkDataObjectWrapper::setItkComponentType(otb::ImageIOBase::IOComponentType type)
{
    mNMComponentType = mapItkToNMComponentType(type);
}

otb::ImageIOBase::IOComponentType NMItkDataObjectWrapper::mapNMToItkComponentType(NMComponentType type)
{
    return entryOf(type).code;
}

// Not a full inverse of mapNMToItkComponentType: NM_LONGLONG gives LONG, and LONG gives back
// NM_LONG, whose row comes first.
NMItkDataObjectWrapper::NMComponentType NMItkDataObjectWrapper::mapItkToNMComponentType(
    otb::ImageIOBase::IOComponentType type)
{
    for (const auto& entry : componentTypes)
    {
        if (entry.code == type)
        {
            return entry.type;
        }
    }
    return NM_UNKNOWN;
}

const QString NMItkDataObjectWrapper::getComponentTypeString(NMItkDataObjectWrapper::NMComponentType type)
{
    return QString::fromLatin1(entryOf(type).name);
}

// Takes the first row with a matching name, so "UChar" gives NM_UCHAR, and "unknown" stops at the
// first row before reaching the NM_STRING one.
NMItkDataObjectWrapper::NMComponentType NMItkDataObjectWrapper::getComponentTypeFromString(const QString& str)
{
    for (const auto& entry : componentTypes)
    {
        if (str.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0)
        {
            return entry.type;
        }
    }
    return NM_UNKNOWN;
}

// Works on the IO code rather than the enum, so NM_LONG and NM_LONGLONG images run the same typed
// code. For a type or dimension outside the dispatch func is not run; the callers here ignore the
// result, so whatever func would have set keeps its earlier value.
template <class TFunc>
bool NMItkDataObjectWrapper::dispatch(TFunc&& func)
{
    return NMDispatchPixelType<NMItkDataObjectWrapper_Internal>(getItkComponentType(), mNumDimensions,
                                                                std::forward<TFunc>(func));
}

void NMItkDataObjectWrapper::setImageRegion(NMItkDataObjectWrapper::NMRegionType regType, void* region)
{
    if (mDataObject.IsNull())
    {
        NMWarn("NMItkDataObjectWrapper::setImageRegion()", << "itk::DataObject is NULL");
        return;
    }
    // The region travels as an untyped pointer, so the compiler cannot check it: its dimension has
    // to equal mNumDimensions, which picks the type it is read as.
    dispatch([&](auto typed) {
        decltype(typed)::Type::setRegion(mDataObject, regType, region, mNumBands, mIsRGBImage);
    });
}

void NMItkDataObjectWrapper::setImageOrigin(const double* origin)
{
    if (mDataObject.IsNull())
    {
        NMWarn("NMItkDataObjectWrapper::setImageOrigin()", << "itk::DataObject is NULL");
        return;
    }
    dispatch([&](auto typed) { decltype(typed)::Type::setOrigin(mDataObject, mNumBands, mIsRGBImage, origin); });
}

// Without an image the array is left untouched, so a caller should initialise it rather than count
// on zeros.
void NMItkDataObjectWrapper::getSignedImageSpacing(std::array<double, 3ul>& spacing)
{
    if (mDataObject.IsNull())
    {
        NMWarn("NMItkDataObjectWrapper::getImageSpacing()", << "itk::DataObject is NULL");
        return;
    }
    dispatch([&](auto typed) {
        decltype(typed)::Type::getSignedSpacing(mDataObject, mNumBands, mIsRGBImage, spacing);
    });
}

// Repeating true is harmless, as setupBufferFilter returns early while the held image is still its
// own buffer's output. After false the image remains that output.
void NMItkDataObjectWrapper::setIsStreaming(bool streaming)
{
    mbIsStreaming = streaming;
    if (mbIsStreaming)
    {
        setupBufferFilter();
    }
}

void NMItkDataObjectWrapper::setupBufferFilter()
{
    // A second set-up over our own buffer would only stack another copy of the same pixels.
    if (mDataObject.IsNull() || (mItkProcess.IsNotNull() && getBufferFilterOutput() == mDataObject.GetPointer()))
    {
        return;
    }
    // The order matters: the input must be connected while mDataObject is still the unbuffered
    // image, and the output is null for a filter without input.
    createBufferFilterInstance();
    setBufferFilterInput();
    itk::DataObject* output = getBufferFilterOutput();
    if (output == nullptr)
    {
        // Type, dimension or image class outside the dispatch: the image stays usable as it is.
        mItkProcess = nullptr;
        // The streaming flag stays set although no buffer exists, so a later setIsStreaming(true)
        // or a copy tries again.
        return;
    }
    // The previous data object lives on as the filter's input.
    mDataObject = output;
}

// Fills mItkProcess by reference and replaces an earlier filter; when nothing is dispatched, the
// old pointer stays, and setupBufferFilter clears it if no output results.
void NMItkDataObjectWrapper::createBufferFilterInstance()
{
    dispatch([&](auto typed) { decltype(typed)::Type::createInstance(mItkProcess, mNumBands, mIsRGBImage); });
}

void NMItkDataObjectWrapper::setBufferFilterInput()
{
    dispatch([&](auto typed) {
        decltype(typed)::Type::setNthInput(mItkProcess, mNumBands, 0, mIsRGBImage, mDataObject.GetPointer(), QString());
    });
}

itk::DataObject* NMItkDataObjectWrapper::getBufferFilterOutput()
{
    // Null is the answer when no typed code runs or the filter does not fit the image class;
    // setupBufferFilter relies on it to detect failure.
    itk::DataObject* output = nullptr;
    dispatch([&](auto typed) { output = decltype(typed)::Type::getOutput(mItkProcess, mNumBands, 0, mIsRGBImage); });
    return output;
}
