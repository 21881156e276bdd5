/*
 * Checks the wrapper of the grid resampling filter: its defaults and properties, the filter class
 * it picks for input type, output type and dimension, and what linking does with its parameters.
 * NMResampleLinking sets up a source process and a resampling process with valid values, and a
 * test replaces some of them before link() or linkError(). The parameters are applied in a fixed
 * order, method, default pixel value, spacing, origin and size, and leave provenance entries in
 * it; the tests of failures rely on that order. filter() then gives access to the filter's
 * settings.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "otbNMGridResampleImageFilter.h"

#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMResampleImageFilterWrapper.h"
#include "NMResampleImageFilterWrapperFactory.h"
#include "NMTestSourceProcess.h"

namespace
{
using FloatFilter = otb::NMGridResampleImageFilter<otb::Image<float, 2>, otb::Image<float, 2>>;
using ShortFilter = otb::NMGridResampleImageFilter<otb::Image<float, 2>, otb::Image<short, 2>>;
using ByteFilter = otb::NMGridResampleImageFilter<otb::Image<float, 2>, otb::Image<unsigned char, 2>>;

// For float, short and 2 the image parts read "float, 2u" and "short, 2u". The text d carries the
// closing bracket of each image type, and the trailing double is a template argument that the
// aliases above leave to its default but a full type name spells out.
std::string filterTypeName(const std::string& in, const std::string& out, unsigned int dims)
{
    const std::string d = std::to_string(dims) + "u>";
    return "otb::NMGridResampleImageFilter<otb::Image<" + in + ", " + d + ", otb::Image<" + out + ", " + d +
           ", double>";
}

// ------------------------------------------------------------------ plug-in

TEST(NMResamplePlugin, IsLoadedFromTheLibFolderAsResampleImage)
{
    nmplugintest::expectPlugin<NMResampleImageFilterWrapper, NMResampleImageFilterWrapperFactory>(
        "libresampleplugin.so", "NMResampleImageFilterWrapper", "ResampleImage", false);
}

TEST(NMResampleImageFilterWrapper, FreshProcessWaitsForItsPixelTypes)
{
    QObject parent;
    NMResampleImageFilterWrapper* w = new NMResampleImageFilterWrapper(&parent);
    EXPECT_EQ(w->parent(), &parent);
    EXPECT_EQ(w->objectName(), QStringLiteral("NMResampleImageFilterWrapper"));
    // No pixel type is preset, unlike the two dimensions and the single band, so no filter exists
    // until the types are set.
    EXPECT_EQ(w->getInputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_EQ(w->getOutputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_EQ(w->getOutputNumDimensions(), 2u);
    EXPECT_EQ(w->getInputNumBands(), 1u);
    EXPECT_EQ(w->getOutputNumBands(), 1u);
    EXPECT_EQ(w->getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_EQ(w->getAuxDataIdx(), -1);
    EXPECT_TRUE(w->getInterpolationMethod().isEmpty());
    EXPECT_TRUE(w->getDefaultPixelValue().isEmpty());
    EXPECT_TRUE(w->getOutputSpacing().isEmpty());
    EXPECT_TRUE(w->getOutputOrigin().isEmpty());
    EXPECT_TRUE(w->getSize().isEmpty());
    EXPECT_FALSE(w->isInitialised());
    EXPECT_TRUE(w->getOutput(0).isNull());

    const std::pair<const char*, const char*> shown[] = {
        {"NMInputComponentType", "InputPixelType"}, {"NMOutputComponentType", "OutputPixelType"},
        {"InterpolationMethod", "InterpolationMethod"}, {"DefaultPixelValue", "DefaultPixelValue"},
        {"OutputSpacing", "OutputSpacing"},       {"OutputOrigin", "OutputOrigin"},
        {"Size", "OutputSize"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w->getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    for (const char* none : {"OutputNumDimensions", "InputNumDimensions", "InputNumBands", "OutputNumBands"})
    {
        EXPECT_TRUE(w->getUserProperty(QLatin1String(none)).isEmpty()) << none;
    }
    EXPECT_EQ(w->mapDisplayToPropertyName(QStringLiteral("OutputSize")), QStringLiteral("Size"));
}

TEST(NMResampleImageFilterWrapper, SettersStoreAndSignalEveryTime)
{
    NMResampleImageFilterWrapper w;
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setInterpolationMethod({"Linear"});
    w.setDefaultPixelValue({"-1"});
    w.setOutputSpacing({{"30", "30"}});
    w.setOutputOrigin({{"350015", "5799985"}});
    w.setSize({{"10", "8"}});
    w.setSize({{"10", "8"}});
    EXPECT_EQ(changed.count(), 6);
    EXPECT_EQ(w.property("InterpolationMethod").toStringList(), QStringList{"Linear"});
    EXPECT_EQ(w.property("DefaultPixelValue").toStringList(), QStringList{"-1"});
    EXPECT_EQ(w.property("OutputSpacing").value<QList<QStringList>>(), (QList<QStringList>{{"30", "30"}}));
    EXPECT_EQ(w.property("OutputOrigin").value<QList<QStringList>>(), (QList<QStringList>{{"350015", "5799985"}}));
    EXPECT_EQ(w.property("Size").value<QList<QStringList>>(), (QList<QStringList>{{"10", "8"}}));
}

// ------------------------------------------------------------------ dispatch

// Each of the 300 cases makes its own filter instance.
TEST(NMResampleImageFilterWrapper, EveryPixelTypePairAndDimensionMakesItsFilter)
{
    // The 300 are ten input types times ten output types times three dimensions; filterTypeName
    // gives the class name expected for a combination.
    nmplugintest::expectAFilterPerPixelTypePair<NMResampleImageFilterWrapper>(filterTypeName);
}

class NMResampleOutside : public ::testing::TestWithParam<nmplugintest::PixelPairOutsideCase>
{
};

TEST_P(NMResampleOutside, HasNoFilterAndItsUpdateSaysSo)
{
    const nmplugintest::PixelPairOutsideCase& c = GetParam();
    NMResampleImageFilterWrapper w;
    w.setInputNMComponentType(c.in);
    w.setOutputNMComponentType(c.out);
    w.setOutputNumDimensions(c.dims);
    nmplugintest::expectOutside(w, c.in);
}

INSTANTIATE_TEST_SUITE_P(Cases, NMResampleOutside, nmplugintest::pixelPairOutsideCases(),
                         nmplugintest::pixelPairOutsideName);

TEST(NMResampleImageFilterWrapper, AnInputOfAnotherPixelTypeOrDimensionIsRefused)
{
    NMResampleImageFilterWrapper w;
    w.setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    w.setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    // The types are set and the filter is made first, so that the inputs are offered to a
    // 2-dimensional float filter, the one the message names.
    w.instantiateObject();
    otb::Image<int, 2>::Pointer ints = otb::Image<int, 2>::New();
    otb::Image<float, 3>::Pointer volume = otb::Image<float, 3>::New();
    // Offers one input and expects the same message whatever is wrong with it; reaching
    // ADD_FAILURE means that the input was accepted.
    const auto refuses = [&](const QSharedPointer<NMItkDataObjectWrapper>& input) {
        try
        {
            w.setNthInput(0, input, QStringLiteral("src"));
            ADD_FAILURE() << "no exception";
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
            EXPECT_EQ(e.getDescription(),
                      "Input 0 ('src') is no 2-dimensional image of float pixels, which ResampleImage takes!");
        }
    };
    // Wrong pixel type, then wrong dimension, then no image at all. The third wrapper announces
    // float and 2 dimensions, so the refusal has to come from the wrapped object and not from the
    // announced values.
    refuses(QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, ints.GetPointer(), otb::ImageIOBase::INT, 2, 1));
    refuses(QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, volume.GetPointer(), otb::ImageIOBase::FLOAT, 3, 1));
    refuses(QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, nullptr, otb::ImageIOBase::FLOAT, 2, 1));
    EXPECT_TRUE(w.getOutput(1).isNull());
}

// ------------------------------------------------------------------ linking

class NMResampleLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        addProcess(QStringLiteral("src"), new NMTestSourceProcess());
        resample = addProcess(QStringLiteral("ResampleImage"),
                              qobject_cast<NMResampleImageFilterWrapper*>(nmplugintest::processFactory().createProcess(
                                  QStringLiteral("NMResampleImageFilterWrapper"))),
                              {QStringLiteral("src")});
        // A complete valid set for a grid of 6 x 4 pixels with a spacing of 20; the tests
        // overwrite the entries they are about.
        resample->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        resample->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        resample->setInterpolationMethod({"Linear"});
        resample->setDefaultPixelValue({"-1"});
        resample->setOutputSpacing({{"20", "20"}});
        resample->setOutputOrigin({{"350010", "5799990"}});
        resample->setSize({{"6", "4"}});
    }

    QStringList link() { return linkStep(resample); }
    std::string linkError() { return linkParameterError(resample); }
    // Gives the whole entry, such as nm:Size="6 4", and an empty text when the parameter was not
    // recorded.
    QString attribute(const QString& key) const { return provenanceAttribute(resample, key); }

    // Null when the current filter has another output type, which lets a test find out the type by
    // trying the classes in turn. The default argument suits the float output chosen in SetUp.
    template <class TFilter = FloatFilter>
    TFilter* filter() const
    {
        return dynamic_cast<TFilter*>(resample->getInternalProc());
    }

    NMResampleImageFilterWrapper* resample = nullptr;
};

TEST_F(NMResampleLinking, AppliesAndRecordsTheFiveParametersInOrder)
{
    const QStringList expected{"nm:InterpolationMethod=\"Linear\"", "nm:DefaultPixelValue=\"-1\"",
                                              "nm:OutputSpacing=\"20 20\"", "nm:OutputOrigin=\"350010 5799990\"",
                                              "nm:Size=\"6 4\""};
    EXPECT_EQ(link().mid(0, 5), expected);
    FloatFilter* f = filter();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetInterpolationMethod(), "Linear");
    EXPECT_FLOAT_EQ(f->GetDefaultPixelValue(), -1.0f);
    // The default pixel value also serves as edge padding; none of the five parameters sets the
    // padding by itself.
    EXPECT_FLOAT_EQ(f->GetEdgePaddingValue(), -1.0f);
    EXPECT_EQ(f->GetOutputSpacing()[0], 20.0);
    EXPECT_EQ(f->GetOutputSpacing()[1], 20.0);
    EXPECT_EQ(f->GetOutputOrigin()[0], 350010.0);
    EXPECT_EQ(f->GetOutputOrigin()[1], 5799990.0);
    EXPECT_EQ(f->GetOutputSize()[0], 6u);
    EXPECT_EQ(f->GetOutputSize()[1], 4u);
    using Input = otb::Image<float, 2>;
    const auto* input = dynamic_cast<const Input*>(ctrl.getComponent(QStringLiteral("src"))->getOutput(0)->getDataObject());
    // The same pointer, not an equal image: the filter works on the source's own output object,
    // and its own output is what the process hands on.
    EXPECT_EQ(f->GetInput(), input);
    EXPECT_EQ(resample->getOutput(0)->getDataObject(), f->GetOutput());
    EXPECT_EQ(resample->getOutput(0)->getNMComponentType(), NMItkDataObjectWrapper::NM_FLOAT);
}

TEST_F(NMResampleLinking, ListsTakeOneValuePerDimensionAndRecordThemAll)
{
    // one text holding two numbers counts as two
    resample->setOutputSpacing({{"10", "10", "10"}});
    // The spacing above has three numbers for two dimensions: the third is recorded but has no
    // place in the filter. The origin's single text is split at the space into both coordinates.
    resample->setOutputOrigin({{"350005 5799995"}});
    link();
    EXPECT_EQ(attribute("OutputSpacing"), QStringLiteral("nm:OutputSpacing=\"10 10 10\""));
    EXPECT_EQ(attribute("OutputOrigin"), QStringLiteral("nm:OutputOrigin=\"350005 5799995\""));
    EXPECT_EQ(filter()->GetOutputSpacing()[1], 10.0);
    EXPECT_EQ(filter()->GetOutputOrigin()[1], 5799995.0);
}

TEST_F(NMResampleLinking, EmptyListsGiveZerosAndAnEmptyMethod)
{
    // These four lists may be empty and linking still succeeds; an empty DefaultPixelValue would
    // be refused, so it keeps the fixture's -1.
    resample->setInterpolationMethod({});
    resample->setOutputSpacing({});
    resample->setOutputOrigin({});
    resample->setSize({});
    link();
    EXPECT_EQ(attribute("InterpolationMethod"), QStringLiteral("nm:InterpolationMethod=\"\""));
    EXPECT_EQ(attribute("OutputSpacing"), QStringLiteral("nm:OutputSpacing=\"\""));
    EXPECT_EQ(filter()->GetInterpolationMethod(), "");
    EXPECT_EQ(filter()->GetOutputSpacing()[0], 0.0);
    EXPECT_EQ(filter()->GetOutputOrigin()[1], 0.0);
    EXPECT_EQ(filter()->GetOutputSize()[0], 0u);
    // ITK refuses the zero spacing when the step runs
    std::string refused;
    // The text stays empty if update() does not throw, and the search below then fails. A zero
    // spacing thus passes the link and stops the run.
    try
    {
        resample->update();
    }
    catch (const itk::ExceptionObject& e)
    {
        refused = e.GetDescription();
    }
    EXPECT_NE(refused.find("A spacing of 0 is not allowed"), std::string::npos) << refused;
}

// One default pixel value: its text, the output type, the number the filter must hold and the
// number as the provenance shows it. A double represents short, byte and float values exactly, so
// one field serves the three types.
struct PixelValueCase
{
    const char* text;
    NMItkDataObjectWrapper::NMComponentType out;
    double stored;
    const char* recorded;
};

class NMResamplePixelValues : public NMResampleLinking, public ::testing::WithParamInterface<PixelValueCase>
{
};

TEST_P(NMResamplePixelValues, AreConvertedToTheOutputTypeAndRecordedAsNumbers)
{
    const PixelValueCase& c = GetParam();
    resample->setOutputNMComponentType(c.out);
    resample->setDefaultPixelValue({QLatin1String(c.text)});
    link();
    double stored = 0;
    // One of the casts matches the output type chosen above; float is the remaining case, so a
    // further type in the list needs a branch of its own here.
    if (ShortFilter* s = filter<ShortFilter>())
    {
        stored = s->GetDefaultPixelValue();
        EXPECT_EQ(s->GetEdgePaddingValue(), s->GetDefaultPixelValue());
    }
    else if (ByteFilter* b = filter<ByteFilter>())
    {
        stored = b->GetDefaultPixelValue();
    }
    else
    {
        stored = filter()->GetDefaultPixelValue();
    }
    EXPECT_EQ(stored, c.stored);
    EXPECT_EQ(attribute("DefaultPixelValue").toStdString(), std::string("nm:DefaultPixelValue=\"") + c.recorded + "\"");
}

INSTANTIATE_TEST_SUITE_P(
    Values, NMResamplePixelValues,
    ::testing::Values(PixelValueCase{"-3.7", NMItkDataObjectWrapper::NM_SHORT, -3, "-3.7"},
                      PixelValueCase{"1234567.8", NMItkDataObjectWrapper::NM_FLOAT, 1234567.75, "1.23457e+06"},
                      // beyond the output type: clamped, not wrapped round
                      PixelValueCase{"70000", NMItkDataObjectWrapper::NM_SHORT, 32767, "70000"},
                      PixelValueCase{"-5", NMItkDataObjectWrapper::NM_UCHAR, 0, "-5"},
                      PixelValueCase{"300.9", NMItkDataObjectWrapper::NM_UCHAR, 255, "300.9"}));

struct BadValueCase
{
    const char* label;
    QStringList pixelValue;
    QList<QStringList> spacing;
    QList<QStringList> origin;
    QList<QStringList> size;
    const char* error;
};

class NMResampleBadValues : public NMResampleLinking, public ::testing::WithParamInterface<BadValueCase>
{
};

TEST_P(NMResampleBadValues, FailTheStep)
{
    const BadValueCase& c = GetParam();
    resample->setDefaultPixelValue(c.pixelValue);
    resample->setOutputSpacing(c.spacing);
    resample->setOutputOrigin(c.origin);
    resample->setSize(c.size);
    EXPECT_EQ(linkError(), c.error);
}

// A valid entry for spacing, origin and size alike: one step, with the value 1 for both
// dimensions.
const QList<QStringList> two{{"1", "1"}};
// Too few values are refused, such as one 30 for two dimensions, while surplus numbers are
// accepted. Sizes must be whole and not negative: 1.5 fails here, whereas the random image source
// cuts a fractional size.
INSTANTIATE_TEST_SUITE_P(
    Values, NMResampleBadValues,
    ::testing::Values(
        BadValueCase{"EmptyPixelValueList", {}, two, two, two, "Invalid value for 'DefaultPixelValue'!"},
        BadValueCase{"TextPixelValue", {"none"}, two, two, two, "Invalid value for 'DefaultPixelValue'!"},
        BadValueCase{"TextSpacing", {"0"}, {{"1", "x"}}, two, two, "Invalid value for 'OutputSpacing'!"},
        // a text beyond the dimensions is converted too
        BadValueCase{"TextBeyondTheDimensions", {"0"}, {{"1", "1", "x"}}, two, two,
                     "Invalid value for 'OutputSpacing'!"},
        // no grid is made of an infinite spacing
        BadValueCase{"InfiniteSpacing", {"0"}, {{"inf", "1"}}, two, two, "Invalid value for 'OutputSpacing'!"},
        BadValueCase{"TextOrigin", {"0"}, two, {{"east", "1"}}, two, "Invalid value for 'OutputOrigin'!"},
        BadValueCase{"FractionalSize", {"0"}, two, two, {{"1.5", "1"}}, "Invalid value for 'Size'!"},
        BadValueCase{"NegativeSize", {"0"}, two, two, {{"-5", "1"}}, "Invalid value for 'Size'!"},
        BadValueCase{"ShortSpacing", {"0"}, {{"30"}}, two, two, "Invalid value for 'OutputSpacing'!"},
        BadValueCase{"ShortOrigin", {"0"}, two, {{"30"}}, two, "Invalid value for 'OutputOrigin'!"},
        BadValueCase{"ShortSize", {"0"}, two, two, {{"30"}}, "Invalid value for 'Size'!"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.label); });

TEST_F(NMResampleLinking, ValuesBeforeAFailureStayApplied)
{
    // 100 is a valid first size, yet the filter's size stays 0: a list with one bad text is not
    // applied in part.
    resample->setSize({{"100", "abc"}});
    EXPECT_EQ(linkError(), "Invalid value for 'Size'!");
    EXPECT_EQ(filter()->GetInterpolationMethod(), "Linear");
    EXPECT_FLOAT_EQ(filter()->GetDefaultPixelValue(), -1.0f);
    EXPECT_EQ(filter()->GetOutputSpacing()[0], 20.0);
    EXPECT_EQ(filter()->GetOutputOrigin()[0], 350010.0);
    EXPECT_EQ(filter()->GetOutputSize()[0], 0u);
    // Four entries, for method, pixel value, spacing and origin; size comes last and left none.
    EXPECT_EQ(resample->getRunTimeParaProvN().size(), 4);
    EXPECT_TRUE(attribute("Size").isEmpty());
}

TEST_F(NMResampleLinking, AnotherOutputTypeMakesANewFilterAnotherDimensionFailsTheLink)
{
    resample->instantiateObject();
    const itk::ProcessObject* first = resample->getInternalProc();
    // A change of output type discards the initialised state at once; link() then makes the filter
    // for short.
    resample->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    EXPECT_FALSE(resample->isInitialised());
    link();
    EXPECT_NE(filter<ShortFilter>(), nullptr);
    EXPECT_NE(resample->getInternalProc(), first);

    auto* other = addProcess(QStringLiteral("Other"), new NMResampleImageFilterWrapper(), {QStringLiteral("src")});
    other->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    other->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    other->instantiateObject();
    // A change of dimension, here from the default 2 to 3, leaves isInitialised() true; the
    // mismatch comes to light when linking, which throws.
    other->setOutputNumDimensions(3);
    EXPECT_TRUE(other->isInitialised());
    try
    {
        other->linkInPipeline(0, ctrl.getRepository());
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getDescription(), "We're trying to link, but the filter doesn't seem to be initialised properly!");
        EXPECT_EQ(e.getSource(), "Other");
    }
}

TEST_F(NMResampleLinking, MethodsComeFromExpressionsAndAFailedOneKeepsThePreviousAndFailsTheStep)
{
    ctrl.getComponent(QStringLiteral("src"))->setDescription(QStringLiteral("Median"));
    resample->setInterpolationMethod({"$[src:Description]$"});
    link();
    EXPECT_EQ(attribute("InterpolationMethod"), QStringLiteral("nm:InterpolationMethod=\"Median\""));
    EXPECT_EQ(filter()->GetInterpolationMethod(), "Median");

    resample->update();
    // No component of this model is called Nobody, so the expression cannot be evaluated. What the
    // attempt writes to stderr is captured and dropped to keep it out of the test's output.
    resample->setInterpolationMethod({"$[Nobody:Method]$"});
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(link(), NMMfwException);
    ::testing::internal::GetCapturedStderr();
    // The failed method leaves no entry and the filter keeps Median, but the pixel value that
    // follows is recorded: linking goes on to the next parameter before it throws, unlike after a
    // value that cannot be converted.
    EXPECT_TRUE(attribute("InterpolationMethod").isEmpty());
    EXPECT_EQ(filter()->GetInterpolationMethod(), "Median");
    EXPECT_FALSE(attribute("DefaultPixelValue").isEmpty());
}

} // namespace
