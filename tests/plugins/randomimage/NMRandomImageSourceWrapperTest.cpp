/*
 * Checks the wrapper of the random image source from its construction to the pixels it draws.
 * Plain tests look at the defaults, the setters and the choice of an ITK source by pixel type and
 * dimension. The fixture NMRandomImageLinking then puts a process into a model: a test sets
 * parameter lists, link() turns the entries of the current step into settings of the source and
 * provenance texts, and update() runs it. Refused values come out of linkError() as the
 * exception's description. Pixel values depend on the thread count, which the last test therefore
 * sets and restores.
 */
#include <limits>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkMultiThreader.h"
#include "itkRandomImageSource.h"
#include "nmPixelTypes.h"
#include "otbImage.h"

#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMRandomImageSourceWrapper.h"
#include "NMRandomImageSourceWrapperFactory.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;
using FloatSource = itk::RandomImageSource<otb::Image<float, 2>>;
using nmplugintest::demangled;
using nmplugintest::nmType;
using nmplugintest::pixelName;

/** The values of the image \a data wraps, of pixel type \a code and two dimensions. */
std::vector<double> pixels(const QSharedPointer<NMItkDataObjectWrapper>& data, Code code)
{
    // Stays empty when the wrapped image has another pixel type or dimension than asked for, so a
    // caller checks the size before indexing.
    std::vector<double> values;
    // The generic lambda gets a tag whose Type is the C++ type for the code, which turns the
    // run-time code into the template argument the cast needs.
    NMDispatchPixel(code, [&](auto pixel) {
        using T = typename decltype(pixel)::Type;
        if (auto* image = dynamic_cast<otb::Image<T, 2>*>(data->getDataObject()))
        {
            const T* buffer = image->GetBufferPointer();
            values.assign(buffer, buffer + image->GetBufferedRegion().GetNumberOfPixels());
        }
    });
    return values;
}

// ------------------------------------------------------------------ plug-in and construction

TEST(NMRandomImagePlugin, IsLoadedFromTheLibFolderAsRandomImage)
{
    nmplugintest::expectPlugin<NMRandomImageSourceWrapper, NMRandomImageSourceWrapperFactory>(
        "librandomimageplugin.so", "NMRandomImageSourceWrapper", "RandomImage", false);
}

TEST(NMRandomImageSourceWrapper, FreshProcessMakesTwoDimensionalFloatImages)
{
    NMRandomImageSourceWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMRandomImageSourceWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getInputNumDimensions(), 2u);
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_FALSE(w.isInitialised());
    EXPECT_TRUE(w.getOutput(0).isNull());
    EXPECT_TRUE(w.getImageSize().isEmpty());
    EXPECT_TRUE(w.getMaxValue().isEmpty());

    // Property names on the left, the names shown to the user on the right; ImageSize is shown as
    // Size, and mapDisplayToPropertyName below goes the way back.
    const std::pair<const char*, const char*> shown[] = {
        {"NMOutputComponentType", "PixelType"}, {"OutputNumDimensions", "NumDimensions"}, {"ImageSize", "Size"},
        {"ImageSpacing", "Spacing"},            {"ImageOrigin", "Origin"},               {"MaxValue", "MaxValue"},
        {"MinValue", "MinValue"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMInputComponentType")).isEmpty());
    EXPECT_EQ(w.mapDisplayToPropertyName(QStringLiteral("Size")), QStringLiteral("ImageSize"));
}

TEST(NMRandomImageSourceWrapper, SettersStoreAndSignalEveryTime)
{
    NMRandomImageSourceWrapper w;
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setImageSize({{"4", "5"}});
    w.setImageSize({{"4", "5"}});
    w.setImageSpacing({{"2", "2"}});
    w.setImageOrigin({{"0", "0"}});
    w.setMaxValue({"9"});
    w.setMinValue({"1"});
    w.setMinValue({"1"});
    // Seven calls give seven signals: the repeated size and minimum count too, so a setter signals
    // even when the value stays the same.
    EXPECT_EQ(changed.count(), 7);
    EXPECT_EQ(w.property("ImageSize").value<QList<QStringList>>(), (QList<QStringList>{{"4", "5"}}));
    EXPECT_EQ(w.property("MinValue").toStringList(), QStringList{"1"});
}

// ------------------------------------------------------------------ dispatch

TEST(NMRandomImageSourceWrapper, EveryPixelTypeAndDimensionMakesTheSystemsSource)
{
    // Ten pixel types times three dimensions must give 30 different class names; a set drops
    // duplicates, so two codes that led to the same class would show in its size.
    std::set<std::string> made;
    for (int code = otb::ImageIOBase::UCHAR; code <= otb::ImageIOBase::DOUBLE; ++code)
    {
        for (unsigned int dims = 1; dims <= 3; ++dims)
        {
            NMRandomImageSourceWrapper w;
            w.setOutputNMComponentType(nmType(code));
            w.setOutputNumDimensions(dims);
            w.instantiateObject();
            ASSERT_TRUE(w.isInitialised());
            ASSERT_NE(w.getInternalProc(), nullptr);
            const std::string name = demangled(typeid(*w.getInternalProc()));
            EXPECT_EQ(name, "itk::RandomImageSource<otb::Image<" + pixelName(code) + ", " + std::to_string(dims)
                                + "u> >");
            made.insert(name);

            // ITK's class of the same name has its origin at 0
            w.getInternalProc()->UpdateOutputInformation();
            const QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(0);
            ASSERT_FALSE(out.isNull());
            // The cast succeeds for one dimension; for two and three it yields null, which is why
            // the origin is read under dims == 1 alone.
            auto* image = dynamic_cast<itk::ImageBase<1>*>(out->getDataObject());
            if (dims == 1)
            {
                ASSERT_NE(image, nullptr);
                EXPECT_EQ(image->GetOrigin()[0], 0.5);
            }
            EXPECT_EQ(out->getItkComponentType(), static_cast<Code>(code));
            EXPECT_EQ(out->getNumDimensions(), dims);
            EXPECT_EQ(w.getOutput(1)->getDataObject(), nullptr);
        }
    }
    EXPECT_EQ(made.size(), 30u);
}

class NMRandomImageOutside : public ::testing::TestWithParam<nmplugintest::OutsideCase>
{
};

TEST_P(NMRandomImageOutside, HasNoSourceAndItsUpdateSaysSo)
{
    NMRandomImageSourceWrapper w;
    w.setOutputNMComponentType(GetParam().type);
    w.setOutputNumDimensions(GetParam().dims);
    nmplugintest::expectOutside(w, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Cases, NMRandomImageOutside, nmplugintest::outsideCases(), nmplugintest::outsideName);

// ------------------------------------------------------------------ linking

class NMRandomImageLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        source = addProcess(QStringLiteral("RandomImage"), new NMRandomImageSourceWrapper());
    }

    /*! Links the process for the root's current step; the provenance attributes it recorded. */
    QStringList link()
    {
        source->linkInPipeline(0, ctrl.getRepository());
        return source->getRunTimeParaProvN();
    }

    /*! The description of the NMMfwException linking throws, or "" without one. */
    std::string linkError()
    {
        // Just NMMfwException is caught; another exception type leaves the function and fails the
        // test. Type and source are checked here, so the callers compare the text alone.
        try
        {
            link();
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidParameter);
            EXPECT_EQ(e.getSource(), "NMRandomImageSourceWrapper");
            return e.getDescription();
        }
        return "";
    }

    /*! The image of the last step. */
    otb::Image<float, 2>* image()
    {
        source->update();
        return dynamic_cast<otb::Image<float, 2>*>(source->getOutput(0)->getDataObject());
    }

    // Null when the process currently holds a source of another pixel type, or none.
    FloatSource* floatSource() const { return dynamic_cast<FloatSource*>(source->getInternalProc()); }

    NMRandomImageSourceWrapper* source = nullptr;
};

TEST_F(NMRandomImageLinking, AFreshProcessHasNoMaximum)
{
    // Size, spacing and origin are unset as well, yet the message names the maximum: those three
    // may stay empty, the maximum may not.
    EXPECT_EQ(linkError(), "Invalid value for 'MaxValue'");
}

TEST_F(NMRandomImageLinking, SizeAndBoundsMakeTheImageAndAreRecordedInOrder)
{
    // One text with two numbers serves both dimensions, and the provenance keeps it as a single
    // text.
    source->setImageSize({{"100 50"}});
    source->setMaxValue({"1"});
    source->setMinValue({"0"});
    // Spacing and origin were not set, so they leave no entry; the source keeps spacing 1 and
    // origin 0.5, half a pixel, as checked below.
    EXPECT_EQ(link(), (QStringList{"nm:ImageSize=\"100 50\"", "nm:MaxValue=\"1\"", "nm:MinValue=\"0\""}));
    otb::Image<float, 2>* img = image();
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetSize(), (otb::Image<float, 2>::SizeType{{100, 50}}));
    EXPECT_EQ(img->GetSpacing()[0], 1.0);
    EXPECT_EQ(img->GetOrigin()[0], 0.5);
    EXPECT_EQ(img->GetOrigin()[1], 0.5);
    // 5000 is 100 * 50, the whole buffer; the maximum is excluded, hence the strict comparison.
    for (std::size_t i = 0; i < 5000; ++i)
    {
        ASSERT_GE(img->GetBufferPointer()[i], 0.0f);
        ASSERT_LT(img->GetBufferPointer()[i], 1.0f);
    }
}

TEST_F(NMRandomImageLinking, SizesAreTruncatedTowardZero)
{
    source->setImageSize({{"10.7", "3.2"}});
    source->setImageSpacing({{"25", "0.5"}});
    source->setImageOrigin({{"-10", "7"}});
    source->setMaxValue({"1"});
    source->setMinValue({"0"});
    link();
    otb::Image<float, 2>* img = image();
    EXPECT_EQ(img->GetLargestPossibleRegion().GetSize(), (otb::Image<float, 2>::SizeType{{10, 3}}));
    EXPECT_EQ(img->GetSpacing()[1], 0.5);
    EXPECT_EQ(img->GetOrigin()[0], -10.0);
}

// One refused parameter set. The label becomes part of the test's name, so it must consist of
// letters, digits and underscores; error is the complete description expected.
struct BadValueCase
{
    const char* label;
    QList<QStringList> size;
    QList<QStringList> spacing;
    QStringList max;
    const char* error;
};

class NMRandomImageBadValues : public NMRandomImageLinking, public ::testing::WithParamInterface<BadValueCase>
{
};

TEST_P(NMRandomImageBadValues, FailTheStep)
{
    const BadValueCase& c = GetParam();
    source->setImageSize(c.size);
    source->setImageSpacing(c.spacing);
    source->setMaxValue(c.max);
    source->setMinValue({"0"});
    EXPECT_EQ(linkError(), c.error);
}

// The two sizes of 4294967296 are 2^32 each, so their product is 2^64, one more than the largest
// unsigned 64-bit number.
INSTANTIATE_TEST_SUITE_P(
    Values, NMRandomImageBadValues,
    ::testing::Values(
        BadValueCase{"SpacingNotANumber", {{"4", "4"}}, {{"abc", "1"}}, {"1"}, "Invalid value for 'ImageSpacing'"},
        // one value per dimension: a shorter list would leave the second size undefined
        BadValueCase{"OneSize", {{"4"}}, {}, {"1"}, "Invalid value for 'ImageSize'"},
        BadValueCase{"ThreeSizes", {{"4", "4", "4"}}, {}, {"1"}, "Invalid value for 'ImageSize'"},
        BadValueCase{"NegativeSize", {{"4", "-4"}}, {}, {"1"}, "Invalid value for 'ImageSize'"},
        // more pixels than a buffer's size can count
        BadValueCase{"TooManyPixels", {{"4294967296", "4294967296"}}, {}, {"1"}, "Invalid value for 'ImageSize'"},
        BadValueCase{"MaxNotANumber", {{"4", "4"}}, {}, {"nan"}, "Invalid value for 'MaxValue'"},
        BadValueCase{"MaxText", {{"4", "4"}}, {}, {"high"}, "Invalid value for 'MaxValue'"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.label); });

TEST_F(NMRandomImageLinking, ValuesBeforeARefusedOneAreApplied)
{
    // The parameters are applied in order, size before spacing, and a refusal ends the linking
    // without undoing what came before. The maximum is missing too, but spacing is read earlier
    // and its error is the one reported.
    source->setImageSize({{"7", "8"}});
    source->setImageSpacing({{"abc"}});
    EXPECT_EQ(linkError(), "Invalid value for 'ImageSpacing'");
    EXPECT_EQ(floatSource()->GetSize()[1], 8u);
    EXPECT_EQ(source->getRunTimeParaProvN(), QStringList{"nm:ImageSize=\"7 8\""});
}

TEST_F(NMRandomImageLinking, BoundsBeyondThePixelTypeAreClamped)
{
    // An unsigned char holds 0 to 255, so 300 becomes 255 and -5 becomes 0.
    source->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    source->setMaxValue({"300"});
    source->setMinValue({"-5"});
    link();
    source->update();
    auto* bytes = dynamic_cast<itk::RandomImageSource<otb::Image<unsigned char, 2>>*>(source->getInternalProc());
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(bytes->GetMax(), 255);
    EXPECT_EQ(bytes->GetMin(), 0);
    // the text as given is what the provenance holds
    EXPECT_EQ(source->getRunTimeParaProvN(), (QStringList{"nm:MaxValue=\"300\"", "nm:MinValue=\"-5\""}));

    // The new type makes the next link() work on another source, so floatSource() is non-null
    // again. Infinity becomes the largest float and -1e300, far below the float range, the lowest.
    source->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    source->setMaxValue({"inf"});
    source->setMinValue({"-1e300"});
    link();
    EXPECT_EQ(floatSource()->GetMax(), std::numeric_limits<float>::max());
    EXPECT_EQ(floatSource()->GetMin(), -std::numeric_limits<float>::max());
}

TEST_F(NMRandomImageLinking, StepsBeyondTheListsUseTheirLastEntry)
{
    root->setNumIterations(3);
    source->setImageSize({{"3", "4"}, {"5", "6"}});
    source->setMaxValue({"1"});
    source->setMinValue({"0"});
    for (unsigned int step = 1; step <= 3; ++step)
    {
        // Steps count from 1: step 1 takes the size 3 x 4, step 2 takes 5 x 6, and step 3 finds no
        // third entry and keeps 5 x 6.
        root->setIterationStep(step);
        link();
        source->update();
        EXPECT_EQ(floatSource()->GetSize()[0], step == 1 ? 3u : 5u) << step;
    }
}

TEST_F(NMRandomImageLinking, OneThreadGivesTheKnownFirstValuesOfEveryPixelType)
{
    // The thread count is a global of ITK, shared with other tests in the process, so the old
    // value is kept here for restoring at the end.
    const unsigned int threads = itk::MultiThreader::GetGlobalDefaultNumberOfThreads();
    itk::MultiThreader::SetGlobalDefaultNumberOfThreads(1);
    source->setImageSize({{"4", "1"}});
    // The range 0 to 100 fits even a signed char, whose maximum is 127, so no bound is clamped and
    // the pixel types share one expected list.
    source->setMaxValue({"100"});
    source->setMinValue({"0"});
    for (int code = otb::ImageIOBase::UCHAR; code <= otb::ImageIOBase::DOUBLE; ++code)
    {
        source->setOutputNMComponentType(nmType(code));
        link();
        source->update();
        const std::vector<double> values = pixels(source->getOutput(0), static_cast<Code>(code));
        ASSERT_EQ(values.size(), 4u) << pixelName(code);
        const double expected[4] = {9.661652562821232, 83.39938472296986, 93.5001572172577, 57.18845007807373};
        for (int i = 0; i < 4; ++i)
        {
            if (code == otb::ImageIOBase::FLOAT)
            {
                // The expected value is rounded to float first; compared as a double it would
                // differ in the later digits.
                EXPECT_EQ(values[i], static_cast<float>(expected[i])) << i;
            }
            else if (code == otb::ImageIOBase::DOUBLE)
            {
                EXPECT_DOUBLE_EQ(values[i], expected[i]) << i;
            }
            else
            {
                // Integer types drop the fraction: 9.66 is stored as 9 and 83.40 as 83.
                EXPECT_EQ(values[i], static_cast<int>(expected[i])) << pixelName(code) << " " << i;
            }
        }
    }
    itk::MultiThreader::SetGlobalDefaultNumberOfThreads(threads);
}

} // namespace
