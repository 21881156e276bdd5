/*
 * Checks the process that converts an image from one pixel type to another, from loading the
 * plug-in to linking it in a model. The first tests make the process directly, set its two pixel
 * types and its dimension count, and look at the filter that instantiateObject() builds from them.
 * The helper cast() then pushes real values through such a filter, so that the conversion rules
 * can be read as pairs of input and output lists. The last tests put the process behind a source
 * in a model and check what linking records and which inputs it refuses.
 */
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkImageRegionIterator.h"
#include "otbImage.h"

#include "NMItkCastImageFilterWrapper.h"
#include "NMItkCastImageFilterWrapperFactory.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMTestSourceProcess.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;
using nmplugintest::demangled;
using nmplugintest::nmType;
using nmplugintest::pixelName;

TEST(NMCastPlugin, IsLoadedFromTheLibFolderAsCastImage)
{
    nmplugintest::expectPlugin<NMItkCastImageFilterWrapper, NMItkCastImageFilterWrapperFactory>(
        "libcastplugin.so", "NMItkCastImageFilterWrapper", "CastImage", false);
}

TEST(NMItkCastImageFilterWrapper, AFreshProcessHasNoPixelTypesAndSoNoFilter)
{
    NMItkCastImageFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMItkCastImageFilterWrapper"));
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getInputNumBands(), 1u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_EQ(w.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("InputPixelType"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("NMOutputComponentType")), QStringLiteral("OutputPixelType"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("OutputNumDimensions")), QStringLiteral("NumDimensions"));
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("InputNumDimensions")).isEmpty());
    EXPECT_EQ(w.mapDisplayToPropertyName(QStringLiteral("NumDimensions")), QStringLiteral("OutputNumDimensions"));
    nmplugintest::expectNoFilter(w, false);

    // With the input type alone the pair is incomplete, so this process has no filter either.
    NMItkCastImageFilterWrapper noOutput;
    noOutput.setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    nmplugintest::expectNoFilter(noOutput, true);
}

TEST(NMItkCastImageFilterWrapper, EveryTypePairAndDimensionMakesItsFilter)
{
    // Collects the type name of each filter made. A set drops repeated names, so its size shows
    // whether two combinations ended in the same filter type.
    std::set<std::string> made;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                NMItkCastImageFilterWrapper w;
                w.setInputNMComponentType(nmType(in));
                // Both types and the dimension count must be set before instantiateObject(), which
                // picks the filter's template arguments from them.
                w.setOutputNMComponentType(nmType(out));
                w.setOutputNumDimensions(dims);
                w.instantiateObject();
                // For two dimensions this is ", 2u>". The last piece of the expected name adds "
                // >" with its blank, so the whole name ends in "2u> >".
                const std::string dim = ", " + std::to_string(dims) + "u>";
                EXPECT_EQ(demangled(typeid(*w.getInternalProc())), "otb::NMCastImageFilter<otb::Image<" + pixelName(in)
                                                                       + dim + ", otb::Image<" + pixelName(out) + dim
                                                                       + " >");
                made.insert(demangled(typeid(*w.getInternalProc())));
                // The output wrapper has to describe the result before anything has run: the tests
                // ask it for type and dimensions without an update.
                const QSharedPointer<NMItkDataObjectWrapper> wrapped = w.getOutput(0);
                ASSERT_FALSE(wrapped.isNull());
                EXPECT_EQ(wrapped->getItkComponentType(), static_cast<Code>(out));
                EXPECT_EQ(wrapped->getNumDimensions(), dims);
            }
        }
    }
    // 10 input types times 10 output types times 3 dimension counts, each with a filter type of
    // its own.
    EXPECT_EQ(made.size(), 300u);
}

/** \a values as a 1-row image of TIn, converted to TOut by the process; the output image's buffer
 *  is compared with the input's in \a ownBuffer. */
template <class TIn, class TOut>
std::vector<TOut> cast(const std::vector<TIn>& values, bool* ownBuffer = nullptr)
{
    using In = otb::Image<TIn, 2>;
    typename In::Pointer image = In::New();
    // The size is values.size() columns by one row, so value number x sits at index {x, 0}, both
    // here and when the result is read back.
    image->SetRegions(typename In::RegionType(typename In::SizeType{{values.size(), 1}}));
    image->Allocate();
    for (long x = 0; x < static_cast<long>(values.size()); ++x)
    {
        image->SetPixel({{x, 0}}, values[static_cast<std::size_t>(x)]);
    }
    NMItkCastImageFilterWrapper w;
    w.setInputNMComponentType(nmType(nmplugintest::codeOf<TIn>()));
    w.setOutputNMComponentType(nmType(nmplugintest::codeOf<TOut>()));
    // The order matters from here on: the types decide the filter, the filter must exist to take
    // an input, and Update() on the filter needs that input.
    w.instantiateObject();
    // The local smart pointer keeps the image alive to the end of the function, so its buffer
    // still exists when the two buffer addresses are compared.
    w.setNthInput(
        0, QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image.GetPointer(), w.getInputComponentType(), 2, 1),
        QStringLiteral("in"));
    w.getInternalProc()->Update();
    // The wrapper hands out a general data object. The cast gives null when the filter was built
    // for another output type or dimension count.
    auto* out = dynamic_cast<otb::Image<TOut, 2>*>(w.getOutput(0)->getDataObject());
    std::vector<TOut> result;
    // An ASSERT macro can't be used here because it returns without a value, so the failure is
    // added by hand and an empty list goes back to the caller.
    if (out == nullptr)
    {
        ADD_FAILURE() << "no output image";
        return result;
    }
    for (long x = 0; x < static_cast<long>(values.size()); ++x)
    {
        result.push_back(out->GetPixel({{x, 0}}));
    }
    if (ownBuffer != nullptr)
    {
        *ownBuffer =
            static_cast<const void*>(out->GetBufferPointer()) != static_cast<const void*>(image->GetBufferPointer());
    }
    return result;
}

TEST(NMItkCastImageFilterWrapper, ConvertsPlainlyWithoutScalingOrClampingIntegers)
{
    // Integers wrap modulo 256: 300 - 256 = 44, -1 + 256 = 255, and 256 becomes 0.
    EXPECT_EQ((cast<int, unsigned char>({300, -1, 255, 256})), (std::vector<unsigned char>{44, 255, 255, 0}));
    // 200 doesn't fit a signed char and wraps to 200 - 256 = -56.
    EXPECT_EQ((cast<unsigned char, char>({200, 127})), (std::vector<char>{-56, 127}));
    // The fraction is cut off towards zero, so -2.9 gives -2 and not -3.
    EXPECT_EQ((cast<double, int>({2.9, -2.9, 0.5})), (std::vector<int>{2, -2, 0}));
    // Modulo 65536: 70000 - 65536 = 4464 and -32769 + 65536 = 32767.
    EXPECT_EQ((cast<long, short>({70000, -32769})), (std::vector<short>{4464, 32767}));
    // 16777216 is 2 to the power of 24, up to which a float holds each whole number exactly.
    EXPECT_EQ((cast<unsigned long, float>({16777216ul})), (std::vector<float>{16777216.0f}));
    EXPECT_EQ((cast<short, double>({-32768})), (std::vector<double>{-32768.0}));
}

TEST(NMItkCastImageFilterWrapper, FloatsBeyondAnIntegerTypesRangeAreClamped)
{
    // C++ leaves the conversion of a floating point value beyond the integer's range undefined, so
    // a plain cast would give no dependable result to test against.
    EXPECT_EQ((cast<double, int>({1e12, -1e12})),
              (std::vector<int>{std::numeric_limits<int>::max(), std::numeric_limits<int>::lowest()}));
    // 300.5f ends at 255, whereas the integer 300 wraps to 44 in the test before.
    EXPECT_EQ((cast<float, unsigned char>({300.5f, -7.0f})), (std::vector<unsigned char>{255, 0}));
    EXPECT_EQ((cast<double, unsigned long>({-1.0, 1e30})),
              (std::vector<unsigned long>{0, std::numeric_limits<unsigned long>::max()}));
}

TEST(NMItkCastImageFilterWrapper, TheSameTypeGivesAnExactCopyInABufferOfItsOwn)
{
    // Starts as false, so the last expectation holds only if cast() has compared the buffers and
    // found two different addresses.
    bool ownBuffer = false;
    const std::vector<float> values{1.5f, -0.0f, std::numeric_limits<float>::max(),
                                    std::numeric_limits<float>::lowest()};
    EXPECT_EQ((cast<float, float>(values, &ownBuffer)), values);
    EXPECT_TRUE(ownBuffer);
}

// ------------------------------------------------------------------ linking

class NMCastLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since addProcess() and the controller come from
        // it.
        NMWriterModelTest::SetUp();
        addProcess(QStringLiteral("src"), new NMTestSourceProcess(4, 3));
        cast = addProcess(QStringLiteral("CastImage"), new NMItkCastImageFilterWrapper(), {QStringLiteral("src")});
        // The output type is left open here; each test sets it before it links.
        cast->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    }

    // Set anew for each test and not deleted by this fixture. Within the fixture's tests this name
    // hides the function template cast().
    NMItkCastImageFilterWrapper* cast = nullptr;
};

TEST_F(NMCastLinking, EachStepRecordsBothPixelTypes)
{
    // a 64-bit type set by either name is recorded as "ulong"
    cast->setOutputNMComponentType(NMItkDataObjectWrapper::NM_ULONGLONG);
    // An empty text means that linking raised no error.
    EXPECT_EQ(nmplugintest::linkError(*cast, ctrl.getRepository(), NMMfwException::NMProcess_InvalidParameter), "");
    EXPECT_EQ(cast->getRunTimeParaProvN(),
              (QStringList{"nm:InputComponentType=\"float\"", "nm:OutputComponentType=\"ulong\"",
                           "nm:InputImage-0=\"nm:src\""}));
}

TEST_F(NMCastLinking, AnInputOfAnotherDimensionCountFailsTheStep)
{
    cast->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    // The source is the one that links in the test above with the default of two dimensions, so
    // the dimension count is what gets it refused.
    cast->setOutputNumDimensions(3);
    EXPECT_EQ(nmplugintest::linkError(*cast, ctrl.getRepository(), NMMfwException::NMProcess_InvalidInput),
              "Input 0 ('src') is no 3-dimensional single-band image of float pixels, which CastImage takes!");
}

} // namespace
