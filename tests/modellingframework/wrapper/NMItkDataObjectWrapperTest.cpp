/*
 * Checks NMItkDataObjectWrapper, which pairs an ITK data object with a description of it:
 * component type, dimensions, bands and RGB flag. Value tables cover the mappings between type
 * names, enumeration values and ImageIO codes and the choice of image kind. The other tests build
 * wrappers around small float images and look at signals, warnings, sharing between copies, and
 * the buffer filter that streaming puts in front of an image. The description has to match the
 * real image class, because calls on the image are dispatched by it and do nothing on a mismatch.
 * Tests share no state; each builds its own wrapper.
 */
#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QMetaType>
#include <QSignalSpy>
#include <QVariant>

#include <gtest/gtest.h>

#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"
#include "nmCheckedEnum.h"
#include "itkImageRegionConstIterator.h"
#include "itkShiftScaleImageFilter.h"
#include "nmDataBufferFilter.h"
#include "nmPixelTypes.h"
#include "otbImage.h"
#include "otbRAMTable.h"
#include "otbVectorImage.h"

namespace
{
using W = NMItkDataObjectWrapper;
using IO = otb::ImageIOBase;
using FloatImage = otb::Image<float, 2>;

// The image has no source filter, and its region starts at index 0. The returned smart pointer
// owns it, so a caller that goes on with raw pointers has to keep it.
FloatImage::Pointer makeImage(unsigned int width, unsigned int height, float value)
{
    auto img = FloatImage::New();
    FloatImage::SizeType size = {{width, height}};
    img->SetRegions(FloatImage::RegionType(size));
    // The buffer must be allocated from the regions set above before FillBuffer() can write to it.
    img->Allocate();
    img->FillBuffer(value);
    return img;
}

// Looks at the buffered region, that is, the pixels really in memory, and does not update the
// image. Exact comparison works because the tests use small whole numbers. A buffer without pixels
// gives true.
bool allPixelsEqual(FloatImage* img, float value)
{
    for (itk::ImageRegionConstIterator<FloatImage> it(img, img->GetBufferedRegion()); !it.IsAtEnd(); ++it)
    {
        if (it.Get() != value)
        {
            return false;
        }
    }
    return true;
}

// The buffer filter that a streaming wrapper of a float image reads through, or null.
otb::DataBufferFilter<FloatImage>* bufferFilterOf(const W& w)
{
    auto* img = dynamic_cast<FloatImage*>(w.getDataObject());
    // The step from image to filter goes through the image's source, which is null for an image
    // made by hand. The result is a plain pointer and is valid only while the wrapper or another
    // holder keeps the pipeline alive.
    return img ? dynamic_cast<otb::DataBufferFilter<FloatImage>*>(img->GetSource().GetPointer()) : nullptr;
}

// The lines a piece of code writes to the standard error stream.
std::string capturedStderr(const std::function<void()>& run)
{
    // The stream's buffer is swapped for the time of the call and put back before the local one is
    // destroyed. Text written to the C stream stderr does not pass through here.
    std::ostringstream captured;
    std::streambuf* previous = std::cerr.rdbuf(captured.rdbuf());
    run();
    std::cerr.rdbuf(previous);
    return captured.str();
}

// ---- component type mapping -------------------------------------------------------------

struct ComponentCase
{
    W::NMComponentType type;
    const char* name;
    IO::IOComponentType code;
};

class NMComponentTypeMapping : public ::testing::TestWithParam<ComponentCase>
{
};

TEST_P(NMComponentTypeMapping, NameAndImageIOCode)
{
    const auto& c = GetParam();
    EXPECT_EQ(W::getComponentTypeString(c.type), QString(c.name));
    W w;
    w.setNMComponentType(c.type);
    EXPECT_EQ(w.getItkComponentType(), c.code);
}

// The mapping is not one to one: the long long types share the codes of the long types, and
// NM_STRING has no code of its own and reports "unknown".
INSTANTIATE_TEST_SUITE_P(
    AllTypes, NMComponentTypeMapping,
    ::testing::Values(ComponentCase{W::NM_UNKNOWN, "unknown", IO::UNKNOWNCOMPONENTTYPE},
                      ComponentCase{W::NM_UCHAR, "uchar", IO::UCHAR}, ComponentCase{W::NM_CHAR, "char", IO::CHAR},
                      ComponentCase{W::NM_USHORT, "ushort", IO::USHORT}, ComponentCase{W::NM_SHORT, "short", IO::SHORT},
                      ComponentCase{W::NM_UINT, "uint", IO::UINT}, ComponentCase{W::NM_INT, "int", IO::INT},
                      ComponentCase{W::NM_ULONG, "ulong", IO::ULONG}, ComponentCase{W::NM_LONG, "long", IO::LONG},
                      ComponentCase{W::NM_ULONGLONG, "ulonglong", IO::ULONG},
                      ComponentCase{W::NM_LONGLONG, "longlong", IO::LONG},
                      ComponentCase{W::NM_FLOAT, "float", IO::FLOAT}, ComponentCase{W::NM_DOUBLE, "double", IO::DOUBLE},
                      ComponentCase{W::NM_STRING, "unknown", IO::UNKNOWNCOMPONENTTYPE}));

TEST(NMComponentTypeRange, ValueOutsideTheEnumerationIsRefusedAndTheTypeKept)
{
    W w;
    w.setNMComponentType(W::NM_FLOAT);
    // The checked enumeration takes the value as long long, so 4294967295 is tested as it stands.
    // The property below takes an int, where the same value arrives as -1.
    for (const long long value : {14LL, -1LL, 4294967295LL})
    {
        EXPECT_THROW(NMCheckedEnum<W::NMComponentType>(value, QStringLiteral("NMComponentType")), NMMfwException)
            << value;
        try
        {
            // The exception has to come out through Qt's property system, and its text has to name
            // the property.
            w.setProperty("NMComponentType", QVariant::fromValue(static_cast<int>(value)));
            ADD_FAILURE() << value << " was taken";
        }
        catch (const NMMfwException& e)
        {
            EXPECT_NE(e.getDescription().find("for 'NMComponentType'"), std::string::npos) << e.getDescription();
        }
        // A refused value must leave no trace: the float type set at the start and the code
        // derived from it are both still there.
        EXPECT_EQ(w.getNMComponentType(), W::NM_FLOAT);
        EXPECT_EQ(w.getItkComponentType(), IO::FLOAT);
    }
}

struct CodeCase
{
    IO::IOComponentType code;
    W::NMComponentType type;
};

class NMImageIOCodeMapping : public ::testing::TestWithParam<CodeCase>
{
};

TEST_P(NMImageIOCodeMapping, ComponentTypeOfCode)
{
    W w;
    // No code in the list maps to NM_STRING, so a setter that ignored its argument would show up
    // in every case, the NM_UNKNOWN ones included.
    w.setNMComponentType(W::NM_STRING);
    w.setItkComponentType(GetParam().code);
    EXPECT_EQ(w.getNMComponentType(), GetParam().type);
}

// Complex codes have no counterpart among the component types and become NM_UNKNOWN, as does a
// code beyond the named ones.
INSTANTIATE_TEST_SUITE_P(
    AllCodes, NMImageIOCodeMapping,
    ::testing::Values(CodeCase{IO::UNKNOWNCOMPONENTTYPE, W::NM_UNKNOWN}, CodeCase{IO::UCHAR, W::NM_UCHAR},
                      CodeCase{IO::CHAR, W::NM_CHAR}, CodeCase{IO::USHORT, W::NM_USHORT},
                      CodeCase{IO::SHORT, W::NM_SHORT}, CodeCase{IO::UINT, W::NM_UINT}, CodeCase{IO::INT, W::NM_INT},
                      CodeCase{IO::ULONG, W::NM_ULONG}, CodeCase{IO::LONG, W::NM_LONG},
                      CodeCase{IO::FLOAT, W::NM_FLOAT}, CodeCase{IO::DOUBLE, W::NM_DOUBLE},
                      CodeCase{IO::CSHORT, W::NM_UNKNOWN}, CodeCase{IO::CINT, W::NM_UNKNOWN},
                      CodeCase{IO::CFLOAT, W::NM_UNKNOWN}, CodeCase{IO::CDOUBLE, W::NM_UNKNOWN},
                      // past the last named code, yet a value the enumeration can hold (99 cannot)
                      CodeCase{static_cast<IO::IOComponentType>(IO::CDOUBLE + 1), W::NM_UNKNOWN}));

struct NameCase
{
    const char* name;
    W::NMComponentType type;
};

class NMComponentTypeNames : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(NMComponentTypeNames, TypeOfName)
{
    EXPECT_EQ(W::getComponentTypeFromString(GetParam().name), GetParam().type);
}

// Case is ignored but blanks are not: "float " with a trailing space is unknown. "string" is not
// recognised either, although the enumeration has NM_STRING.
INSTANTIATE_TEST_SUITE_P(CaseInsensitive, NMComponentTypeNames,
                         ::testing::Values(NameCase{"uchar", W::NM_UCHAR}, NameCase{"FLOAT", W::NM_FLOAT},
                                           NameCase{"Double", W::NM_DOUBLE}, NameCase{"ULongLong", W::NM_ULONGLONG},
                                           NameCase{"longlong", W::NM_LONGLONG}, NameCase{"string", W::NM_UNKNOWN},
                                           NameCase{"unknown", W::NM_UNKNOWN}, NameCase{"", W::NM_UNKNOWN},
                                           NameCase{"float ", W::NM_UNKNOWN}));

TEST(NMItkDataObjectWrapper, SixtyFourBitTypesReadBackAsLong)
{
    W w;
    w.setNMComponentType(W::NM_ULONGLONG);
    ASSERT_EQ(w.getItkComponentType(), IO::ULONG);
    // Feeding the wrapper its own code looks like a no-op but loses information: NM_ULONGLONG
    // gives ULONG, and ULONG reads back as NM_ULONG. Code that carries a type through the ImageIO
    // code must expect this.
    w.setItkComponentType(w.getItkComponentType());
    EXPECT_EQ(w.getNMComponentType(), W::NM_ULONG);

    w.setNMComponentType(W::NM_LONGLONG);
    w.setItkComponentType(w.getItkComponentType());
    EXPECT_EQ(w.getNMComponentType(), W::NM_LONG);
}

// ---- image kinds ------------------------------------------------------------------------

struct KindCase
{
    unsigned int bands;
    bool rgb;
    NMImageKind kind;
};

class NMImageKindSelection : public ::testing::TestWithParam<KindCase>
{
};

TEST_P(NMImageKindSelection, BandsAndRGBFlag)
{
    EXPECT_EQ(NMImageKindOf(GetParam().bands, GetParam().rgb), GetParam().kind);
}

// The flag counts only with exactly three bands. One band is scalar with or without it, and 2, 4
// and even 0 bands give a vector image.
INSTANTIATE_TEST_SUITE_P(Bands, NMImageKindSelection,
                         ::testing::Values(KindCase{1, false, NM_SCALAR_IMAGE}, KindCase{1, true, NM_SCALAR_IMAGE},
                                           KindCase{3, true, NM_RGB_IMAGE}, KindCase{3, false, NM_VECTOR_IMAGE},
                                           KindCase{2, true, NM_VECTOR_IMAGE}, KindCase{0, false, NM_VECTOR_IMAGE},
                                           KindCase{4, true, NM_VECTOR_IMAGE}));

TEST(NMItkDataObjectWrapper, ZeroBandsAddressAVectorImage)
{
    auto img = otb::VectorImage<short, 2>::New();
    // The last two arguments are dimensions and bands. With 0 bands the wrapper must still address
    // a vector image, or the origin set below would never reach it.
    NMItkDataObjectWrapper w(nullptr, img, IO::SHORT, 2, 0);
    const double origin[2] = {4.0, 5.0};
    w.setImageOrigin(origin);
    EXPECT_DOUBLE_EQ(img->GetOrigin()[1], 5.0);
}

TEST(NMItkDataObjectWrapper, DescriptionOutsideTheDispatchOrOfAnotherImageDoesNothing)
{
    auto img = makeImage(2, 2, 1.0f);
    const auto before = img->GetOrigin();
    // The origin differs from the image's own in both coordinates, so a call that got through
    // would be noticed at the end.
    const double origin[3] = {4.0, 5.0, 6.0};
    // Each of these three descriptions is wrong in one way for a 2-D scalar float image: a complex
    // component type, four dimensions, three bands.
    NMItkDataObjectWrapper complexType(nullptr, img, IO::CFLOAT, 2, 1);
    NMItkDataObjectWrapper fourDims(nullptr, img, IO::FLOAT, 4, 1);
    NMItkDataObjectWrapper vectorBands(nullptr, img, IO::FLOAT, 2, 3);
    for (W* w : {&complexType, &fourDims, &vectorBands})
    {
        w->setImageOrigin(origin);
        // Streaming would normally replace the data object by a buffer's output. With no matching
        // image class, the original pointer has to stay.
        w->setIsStreaming(true);
        EXPECT_EQ(w->getDataObject(), img.GetPointer());
    }
    EXPECT_EQ(img->GetOrigin(), before);
}

// ---- construction, properties and signals -----------------------------------------------

TEST(NMItkDataObjectWrapper, ConstructorDefaults)
{
    // The default wrapper reports 1 dimension and 0 bands, whereas the text constructor below
    // reports 0 for both.
    W empty;
    EXPECT_EQ(empty.getDataObject(), nullptr);
    EXPECT_TRUE(empty.getOTBTab().IsNull());
    EXPECT_EQ(empty.getNMComponentType(), W::NM_UNKNOWN);
    EXPECT_EQ(empty.getItkComponentType(), IO::UNKNOWNCOMPONENTTYPE);
    EXPECT_EQ(empty.getNumDimensions(), 1u);
    EXPECT_EQ(empty.getNumBands(), 0u);
    EXPECT_FALSE(empty.getIsRGBImage());
    EXPECT_FALSE(empty.getIsStreaming());
    EXPECT_TRUE(empty.getStringObject().isEmpty());
    EXPECT_EQ(empty.parent(), nullptr);

    QObject owner;
    // The parent passed in is not taken over, so QObject ownership does not delete the wrapper;
    // whoever created it or holds it in a shared pointer decides how long it lives.
    W text(&owner, "payload");
    EXPECT_EQ(text.parent(), nullptr);
    EXPECT_EQ(text.getStringObject(), QString("payload"));
    EXPECT_EQ(text.getNumDimensions(), 0u);
    EXPECT_EQ(text.getNumBands(), 0u);

    auto img = makeImage(2, 2, 0.0f);
    W image(&owner, img, IO::DOUBLE, 2, 1);
    EXPECT_EQ(image.parent(), nullptr);
    EXPECT_EQ(image.getDataObject(), img.GetPointer());
    EXPECT_EQ(image.getNMComponentType(), W::NM_DOUBLE);
    EXPECT_EQ(image.getNumDimensions(), 2u);
    EXPECT_EQ(image.getNumBands(), 1u);
    EXPECT_FALSE(image.getIsStreaming());
}

TEST(NMItkDataObjectWrapper, PropertySettersEmitChanged)
{
    // QCoreApplication takes argc by reference and keeps using argv, so both have to live as long
    // as the application object.
    int argc = 1;
    char name[] = "mfwrapper_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    W w;
    QSignalSpy changed(&w, &W::nmChanged);
    // setProperty() returns true only for a declared property whose value could be converted. A
    // misspelt name would merely add a dynamic property and return false, which the ASSERT
    // catches.
    ASSERT_TRUE(w.setProperty("NMComponentType", QVariant::fromValue(W::NM_FLOAT)));
    ASSERT_TRUE(w.setProperty("NumDimensions", 3u));
    ASSERT_TRUE(w.setProperty("NumBands", 4u));
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(w.property("NMComponentType").value<W::NMComponentType>(), W::NM_FLOAT);
    EXPECT_EQ(w.getNumDimensions(), 3u);
    EXPECT_EQ(w.getNumBands(), 4u);

    // the same values again are announced again
    ASSERT_TRUE(w.setProperty("NMComponentType", QVariant::fromValue(W::NM_FLOAT)));
    ASSERT_TRUE(w.setProperty("NumDimensions", 3u));
    ASSERT_TRUE(w.setProperty("NumBands", 4u));
    EXPECT_EQ(changed.count(), 6);

    // Only the three property setters announce a change.
    w.setIsRGBImage(true);
    // These setters change the wrapper silently, so a listener to nmChanged does not hear of them.
    // The ImageIO code is the trap here: it changes the component type, yet without the signal
    // that the property of that type sends.
    w.setStringObject("x");
    w.setItkComponentType(IO::UCHAR);
    EXPECT_EQ(changed.count(), 6);
}

TEST(NMItkDataObjectWrapper, MetaTypesAreRegisteredByName)
{
    // The lookup by name comes first on purpose: qMetaTypeId() registers a type that is not
    // registered yet and would hide a missing registration.
    const int typeId = QMetaType::type("NMItkDataObjectWrapper::NMComponentType");
    EXPECT_NE(typeId, QMetaType::UnknownType);
    EXPECT_EQ(typeId, qMetaTypeId<W::NMComponentType>());

    const int pointerId = QMetaType::type("QSharedPointer<NMItkDataObjectWrapper>");
    ASSERT_NE(pointerId, QMetaType::UnknownType);
    auto shared = QSharedPointer<W>::create();
    QVariant v = QVariant::fromValue(shared);
    EXPECT_EQ(v.userType(), pointerId);
    ASSERT_TRUE(v.canConvert<QObject*>());
    // The variant hands out the plain pointer held by the shared one. It does not extend the
    // wrapper's life.
    EXPECT_EQ(v.value<QObject*>(), shared.data());
}

// ---- operations without a data object ---------------------------------------------------

struct MissingDataCase
{
    const char* label;
    // Context and function are checked separately, since they can differ: the spacing case names
    // getImageSpacing() as context and getSignedImageSpacing as function.
    const char* context;
    const char* function;
    std::function<void(W&)> run;
};

class NMMissingDataObject : public ::testing::TestWithParam<MissingDataCase>
{
};

TEST_P(NMMissingDataObject, WritesOneWarningLine)
{
    W w;
    // Type, dimensions and bands describe a valid float image, so the absent data object is the
    // one thing left to complain about.
    w.setNMComponentType(W::NM_FLOAT);
    w.setNumDimensions(2);
    w.setNumBands(1);
    const std::string out = capturedStderr([&] { GetParam().run(w); });
    // The prefix stops right before the source line number, so that moving code in the wrapper
    // does not break the test.
    const std::string prefix = std::string("WARNING - ") + GetParam().context + "::" + GetParam().function + ", l. ";
    // rfind() with position 0 can match only at the very start, so nothing may be written before
    // the warning.
    EXPECT_EQ(out.rfind(prefix, 0), 0u) << out;
    EXPECT_NE(out.find(": itk::DataObject is NULL\n"), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    EXPECT_EQ(w.getDataObject(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, NMMissingDataObject,
    ::testing::Values(MissingDataCase{"region", "NMItkDataObjectWrapper::setImageRegion()", "setImageRegion",
                                      [](W& w) {
                                          FloatImage::RegionType region;
                                          w.setImageRegion(W::NM_REQUESTED_REGION, &region);
                                      }},
                      MissingDataCase{"origin", "NMItkDataObjectWrapper::setImageOrigin()", "setImageOrigin",
                                      [](W& w) {
                                          const double origin[2] = {1.0, 2.0};
                                          w.setImageOrigin(origin);
                                      }},
                      MissingDataCase{"spacing", "NMItkDataObjectWrapper::getImageSpacing()", "getSignedImageSpacing",
                                      [](W& w) {
                                          std::array<double, 3> spacing{5.0, 6.0, 7.0};
                                          w.getSignedImageSpacing(spacing);
                                          // The caller's array must be left as it was. Code that
                                          // ignores the warning goes on with its own numbers, here
                                          // 5, 6 and 7, not with zeros.
                                          EXPECT_EQ(spacing, (std::array<double, 3>{5.0, 6.0, 7.0}));
                                      }}),
    [](const ::testing::TestParamInfo<MissingDataCase>& info) { return info.param.label; });

// ---- copies -----------------------------------------------------------------------------

TEST(NMItkDataObjectWrapper, CopiesShareImageAndTable)
{
    auto img = makeImage(2, 2, 1.0f);
    auto tab = otb::RAMTable::New();
    W source(nullptr, img, IO::FLOAT, 2, 1);
    source.setOTBTab(tab.GetPointer());
    source.setIsRGBImage(true);
    source.setStringObject("source text");

    // The copy takes over image, table, type, dimensions, bands and RGB flag, but not the text:
    // "source text" is left behind.
    W copy(source);
    EXPECT_EQ(copy.getDataObject(), img.GetPointer());
    EXPECT_EQ(copy.getOTBTab().GetPointer(), tab.GetPointer());
    EXPECT_EQ(copy.getNMComponentType(), W::NM_FLOAT);
    EXPECT_EQ(copy.getNumDimensions(), 2u);
    EXPECT_EQ(copy.getNumBands(), 1u);
    EXPECT_TRUE(copy.getIsRGBImage());
    EXPECT_TRUE(copy.getStringObject().isEmpty());

    // Assignment treats the text in the same way: the target keeps its own instead of taking the
    // source's or losing it.
    W assigned(nullptr, "own text");
    assigned = source;
    EXPECT_EQ(assigned.getDataObject(), img.GetPointer());
    EXPECT_EQ(assigned.getOTBTab().GetPointer(), tab.GetPointer());
    EXPECT_EQ(assigned.getNumDimensions(), 2u);
    EXPECT_EQ(assigned.getStringObject(), QString("own text"));

    // Shared, not copied: the image and the table outlive the wrapper they came with.
    const auto refs = img->GetReferenceCount();
    {
        // One more wrapper means exactly one more reference to the image, and that reference is
        // given back when the wrapper leaves the block. Copying pixels would leave the count as it
        // was.
        W another(source);
        EXPECT_EQ(img->GetReferenceCount(), refs + 1);
    }
    EXPECT_EQ(img->GetReferenceCount(), refs);
}

TEST(NMItkDataObjectWrapper, StreamingWithoutDataObjectMakesNoFilter)
{
    W w;
    w.setNMComponentType(W::NM_FLOAT);
    w.setNumDimensions(2);
    w.setNumBands(1);
    // The flag is stored even though there is nothing to buffer yet. The copy below must cope with
    // the same state: flag on, null data object.
    w.setIsStreaming(true);
    EXPECT_TRUE(w.getIsStreaming());
    EXPECT_EQ(w.getDataObject(), nullptr);

    W copy(w);
    EXPECT_TRUE(copy.getIsStreaming());
    EXPECT_EQ(copy.getDataObject(), nullptr);
}

// ---- streaming --------------------------------------------------------------------------

TEST(NMItkDataObjectWrapper, StreamingPutsABufferInFrontOfTheImage)
{
    auto img = makeImage(4, 4, 2.0f);
    W w(nullptr, img, IO::FLOAT, 2, 1);
    w.setIsStreaming(true);
    auto* filter = bufferFilterOf(w);
    ASSERT_NE(filter, nullptr);
    // The wrapper now hands out the filter's output, and the original image has moved one place
    // upstream as its input.
    EXPECT_EQ(filter->GetInput(), img.GetPointer());
    EXPECT_STREQ(filter->GetNameOfClass(), "DataBufferFilter");
    itk::DataObject* buffer = w.getDataObject();

    // A copy reads through a buffer of its own, behind the source's.
    W streamingCopy(w);
    // Copying a streaming wrapper makes the chain longer: image, then the source's buffer, then
    // the copy's own buffer. The two wrappers therefore hand out different data objects.
    ASSERT_NE(bufferFilterOf(streamingCopy), nullptr);
    EXPECT_NE(streamingCopy.getDataObject(), buffer);
    EXPECT_EQ(bufferFilterOf(streamingCopy)->GetInput(), buffer);

    // A second switch-on reads through the same buffer rather than stacking another one.
    w.setIsStreaming(true);
    // Without this rule, repeated calls would add a further copy of the pixels each time.
    EXPECT_EQ(w.getDataObject(), buffer);

    // Switching off keeps the buffer in place.
    w.setIsStreaming(false);
    // Only the flag changes, so pointers taken from getDataObject() while streaming remain the
    // current ones.
    EXPECT_FALSE(w.getIsStreaming());
    EXPECT_EQ(w.getDataObject(), buffer);
    W plainCopy(w);
    EXPECT_FALSE(plainCopy.getIsStreaming());
    // With the flag off, a copy shares the source's data object and makes no buffer of its own.
    EXPECT_EQ(plainCopy.getDataObject(), buffer);
}

TEST(NMItkDataObjectWrapper, BufferKeepsItsValuesAfterUpstreamRegenerates)
{
    using Shift = itk::ShiftScaleImageFilter<FloatImage, FloatImage>;
    // The filter adds the shift and multiplies by a scale that is 1 by default, so pixels of 1
    // become 11 with a shift of 10 and 21 with a shift of 20.
    auto upstream = Shift::New();
    upstream->SetInput(makeImage(8, 8, 1.0f));
    upstream->SetShift(10.0);

    W w(nullptr, upstream->GetOutput(), IO::FLOAT, 2, 1);
    w.setIsStreaming(true);
    auto* buffer = dynamic_cast<FloatImage*>(w.getDataObject());
    ASSERT_NE(buffer, nullptr);
    // The buffer is filled here and not updated again, so the later checks look at what it holds
    // in memory.
    buffer->Update();
    ASSERT_TRUE(allPixelsEqual(buffer, 11.0f));

    upstream->SetShift(20.0);
    // Runs the upstream filter alone, which writes 21 into its own output. If the buffer shared
    // that memory, it would no longer read 11.
    upstream->Update();
    ASSERT_TRUE(allPixelsEqual(upstream->GetOutput(), 21.0f));
    EXPECT_TRUE(allPixelsEqual(buffer, 11.0f));
    // Releasing the upstream pixels goes one step further: the buffer must not depend on that
    // memory being there at all.
    upstream->GetOutput()->ReleaseData();
    EXPECT_TRUE(allPixelsEqual(buffer, 11.0f));
}

TEST(NMItkDataObjectWrapper, BufferCopiesOnlyTheRequestedStrip)
{
    auto img = makeImage(4, 6, 0.0f);
    for (itk::ImageRegionIterator<FloatImage> it(img, img->GetBufferedRegion()); !it.IsAtEnd(); ++it)
    {
        // The value spells out the position, x + 10 * y, so pixel (3, 2) holds 23. With a width of
        // 4 no two pixels are equal, and a shifted copy would be noticed.
        it.Set(static_cast<float>(it.GetIndex()[0] + 10 * it.GetIndex()[1]));
    }
    W w(nullptr, img, IO::FLOAT, 2, 1);
    w.setIsStreaming(true);
    auto* buffer = dynamic_cast<FloatImage*>(w.getDataObject());
    ASSERT_NE(buffer, nullptr);

    // Index (0, 2) and size (4, 2): the full width of rows 2 and 3, with the values 20 to 23 and
    // 30 to 33.
    FloatImage::RegionType strip({{0, 2}}, {{4, 2}});
    // The region must be requested before the update; with none set, ITK would ask for the whole
    // image.
    buffer->SetRequestedRegion(strip);
    buffer->Update();
    // Exactly the strip may be in memory, which is what keeps the buffer small when a large image
    // is read piece by piece.
    EXPECT_EQ(buffer->GetBufferedRegion(), strip);
    for (itk::ImageRegionConstIterator<FloatImage> it(buffer, strip); !it.IsAtEnd(); ++it)
    {
        EXPECT_EQ(it.Get(), img->GetPixel(it.GetIndex())) << it.GetIndex();
    }
}

} // namespace
