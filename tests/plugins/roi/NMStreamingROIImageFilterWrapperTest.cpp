/*
 * Checks the process wrapper around nm::StreamingROIImageFilter, from its registration as a
 * plug-in to its behaviour inside a pipeline. The first tests drive a wrapper on its own: pixel
 * type and dimension are set first, then instantiateObject() picks the matching filter template.
 * The linking tests use a fixture that puts a source and the wrapper into a model. They set the
 * region parameters, link, and compare the recorded provenance with the values that reached the
 * ITK filter. Refused input is checked through the exception, the error stream and the state the
 * filter keeps.
 */
#include <regex>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "nmStreamingROIImageFilter.h"
#include "otbImage.h"

#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMStreamingROIImageFilterWrapper.h"
#include "NMStreamingROIImageFilterWrapperFactory.h"
#include "NMTestSourceProcess.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;
using FloatROI = nm::StreamingROIImageFilter<otb::Image<float, 2>>;
using nmplugintest::demangled;
using nmplugintest::nmType;
using nmplugintest::pixelName;

// ------------------------------------------------------------------ plug-in and construction

TEST(NMROIPlugin, IsLoadedFromTheLibFolderAsExtractImageRegion)
{
    nmplugintest::expectPlugin<NMStreamingROIImageFilterWrapper, NMStreamingROIImageFilterWrapperFactory>(
        "libroiplugin.so", "NMStreamingROIImageFilterWrapper", "ExtractImageRegion", false);
}

TEST(NMStreamingROIImageFilterWrapper, FreshProcessHasTheDefaults)
{
    NMStreamingROIImageFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMStreamingROIImageFilterWrapper"));
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_EQ(w.getInputNumBands(), 1u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_TRUE(w.getROIIndex().isEmpty());
    EXPECT_TRUE(w.getROISize().isEmpty());
    EXPECT_TRUE(w.getROIOrigin().isEmpty());
    EXPECT_TRUE(w.getROILength().isEmpty());
    EXPECT_FALSE(w.isInitialised());
    EXPECT_TRUE(w.getOutput(0).isNull());

    // Pairs of property name and display name. The display name is stored as a user property under
    // the property's own name, so a renamed property loses its label without a compile error.
    const std::pair<const char*, const char*> shown[] = {
        {"NMInputComponentType", "PixelType"}, {"InputNumDimensions", "NumDimensions"}, {"ROIIndex", "ROIIndex"},
        {"ROISize", "ROISize"},                {"ROIOrigin", "ROIOrigin"},             {"ROILength", "ROILength"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // An empty user property means that the property has no display name.
    for (const char* hidden : {"NMOutputComponentType", "OutputNumDimensions", "InputNumBands"})
    {
        EXPECT_TRUE(w.getUserProperty(QLatin1String(hidden)).isEmpty()) << hidden;
    }
    // The way back from label to property has to work too; PixelType is a label that differs from
    // its property name.
    EXPECT_EQ(w.mapDisplayToPropertyName(QStringLiteral("PixelType")), QStringLiteral("NMInputComponentType"));
}

TEST(NMStreamingROIImageFilterWrapper, SettersStoreAndSignalEveryTime)
{
    NMStreamingROIImageFilterWrapper w;
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    // The second call passes the value already stored and must still signal: two calls here and
    // three below make the five signals counted.
    w.setROIIndex({{"1", "2"}});
    w.setROIIndex({{"1", "2"}});
    w.setROISize({{"3", "4"}});
    w.setROIOrigin({{"0.5", "0.5"}});
    w.setROILength({{"10", "20"}});
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(w.property("ROIIndex").value<QList<QStringList>>(), (QList<QStringList>{{"1", "2"}}));
    EXPECT_EQ(w.property("ROILength").value<QList<QStringList>>(), (QList<QStringList>{{"10", "20"}}));
}

// ------------------------------------------------------------------ dispatch

TEST(NMStreamingROIImageFilterWrapper, EveryPixelTypeAndDimensionMakesItsFilter)
{
    // Collects the distinct filter types. Two combinations that dispatched to the same template
    // would leave the set smaller than the 30 expected below, which are 10 pixel types times 3
    // dimensions.
    std::set<std::string> made;
    for (int code = otb::ImageIOBase::UCHAR; code <= otb::ImageIOBase::DOUBLE; ++code)
    {
        for (unsigned int dims = 1; dims <= 3; ++dims)
        {
            // A new wrapper for each combination, so no filter from the previous round can satisfy
            // the checks.
            NMStreamingROIImageFilterWrapper w;
            // Type and dimension must be set before instantiateObject(), which chooses the
            // template from them. The band count does not appear in the filter's type; it comes
            // back through the output wrapper.
            w.setInputNMComponentType(nmType(code));
            w.setInputNumDimensions(dims);
            w.setInputNumBands(4);
            w.instantiateObject();
            ASSERT_TRUE(w.isInitialised());
            ASSERT_NE(w.getInternalProc(), nullptr);
            const std::string image = "otb::Image<" + pixelName(code) + ", " + std::to_string(dims) + "u>";
            EXPECT_EQ(demangled(typeid(*w.getInternalProc())),
                      "nm::StreamingROIImageFilter<" + image + ", " + image + " >");
            made.insert(demangled(typeid(*w.getInternalProc())));

            // the output keeps the input's type, dimension and band counts
            const QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(0);
            ASSERT_FALSE(out.isNull());
            EXPECT_NE(out->getDataObject(), nullptr);
            EXPECT_EQ(out->getItkComponentType(), static_cast<Code>(code));
            EXPECT_EQ(out->getNumDimensions(), dims);
            EXPECT_EQ(out->getNumBands(), 4u);
            // every call wraps the same image anew
            EXPECT_NE(w.getOutput(0).data(), out.data());
            EXPECT_EQ(w.getOutput(0)->getDataObject(), out->getDataObject());
            // An output index past the first gives a wrapper without a data object, not a null
            // pointer, so callers have to test getDataObject().
            EXPECT_EQ(w.getOutput(1)->getDataObject(), nullptr);
        }
    }
    EXPECT_EQ(made.size(), 30u);
}

class NMROIOutside : public ::testing::TestWithParam<nmplugintest::OutsideCase>
{
};

TEST_P(NMROIOutside, HasNoFilterAndItsUpdateSaysSo)
{
    NMStreamingROIImageFilterWrapper w;
    w.setInputNMComponentType(GetParam().type);
    w.setInputNumDimensions(GetParam().dims);
    nmplugintest::expectOutside(w, GetParam().type);
}

// Dimension 0 lies just below the 1 to 3 that have filters; the pixel type of this case is a valid
// one, so the dimension alone rules it out.
INSTANTIATE_TEST_SUITE_P(Cases, NMROIOutside,
                         nmplugintest::outsideCases({nmplugintest::OutsideCase{"NoDimension",
                                                                               NMItkDataObjectWrapper::NM_UCHAR, 0}}),
                         nmplugintest::outsideName);

// The dimension is not set here, so the 2 in the expected message is the wrapper's default. The
// image matches it in dimension and bands and differs in pixel type alone.
TEST(NMStreamingROIImageFilterWrapper, AnInputOfAnotherTypeIsRefused)
{
    NMStreamingROIImageFilterWrapper w;
    w.setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    w.instantiateObject();
    // The wrapper below is built from the raw pointer; this smart pointer keeps the image alive
    // until the test ends.
    auto image = otb::Image<int, 2>::New();
    const auto wrapped = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image.GetPointer(),
                                                                        otb::ImageIOBase::INT, 2, 1);
    try
    {
        w.setNthInput(0, wrapped, QStringLiteral("src"));
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getDescription(), "Input 0 ('src') is no 2-dimensional single-band image of float pixels, which "
                                      "ExtractImageRegion takes!");
    }
    // The refusal must come before the filter is touched: its input is still null.
    EXPECT_EQ(dynamic_cast<FloatROI*>(w.getInternalProc())->GetInput(), nullptr);
}

// ------------------------------------------------------------------ linking

class NMROILinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        // The base class has to be set up before processes can be added to its model.
        NMWriterModelTest::SetUp();
        addProcess(QStringLiteral("src"), new NMTestSourceProcess(20, 10));
        roi = addProcess(QStringLiteral("ExtractImageRegion"), new NMStreamingROIImageFilterWrapper(),
                         {QStringLiteral("src")});
        // A fresh wrapper has an unknown pixel type, for which there is no filter. Float together
        // with the default of two dimensions gives the FloatROI that filter() casts to.
        roi->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    }

    /*! Links the process for the root's current step; the provenance attributes it recorded. */
    QStringList link()
    {
        // Linking also creates the filter when there is none yet, so the tests need no
        // instantiateObject() before the first link.
        roi->linkInPipeline(0, ctrl.getRepository());
        return roi->getRunTimeParaProvN();
    }

    /*! The description of the NMMfwException linking throws, or "" without one; \a diagnostics
     *  receives what it wrote to the standard error stream, \a source the exception's source. */
    std::string linkError(std::string* diagnostics = nullptr, std::string* source = nullptr)
    {
        return nmplugintest::linkError(*roi, ctrl.getRepository(), NMMfwException::NMProcess_InvalidParameter,
                                       diagnostics, source);
    }

    // Null before the first link and whenever the filter is not the two-dimensional float one;
    // tests that switch the pixel type have to cast for themselves.
    FloatROI* filter() const { return dynamic_cast<FloatROI*>(roi->getInternalProc()); }

    NMStreamingROIImageFilterWrapper* roi = nullptr;
};

// Parameters left empty are recorded as empty strings, in the fixed order index, size, origin,
// length, followed by the input image.
TEST_F(NMROILinking, OriginAndLengthAloneRecordAllFourParameters)
{
    roi->setROIOrigin({{"350045", "5799955"}});
    roi->setROILength({{"90", "60"}});
    EXPECT_EQ(link(), (QStringList{"nm:ROIIndex=\"\"", "nm:ROISize=\"\"", "nm:ROIOrigin=\"350045 5799955\"",
                                   "nm:ROILength=\"90 60\"", "nm:InputImage-0=\"nm:src\""}));
    ASSERT_NE(filter(), nullptr);
    EXPECT_EQ(filter()->GetOrigin()[0], 350045.0);
    EXPECT_EQ(filter()->GetLength()[1], 60.0);
    // An empty ROISize leaves the filter's region at size 0 instead of deriving one from origin
    // and length at this point.
    EXPECT_EQ(filter()->GetRegionOfInterest().GetSize()[0], 0u);
}

// The index comes as one string "10 20" and the size as two strings "100" and "50". Both forms
// must give two numbers and the same space-separated provenance text.
TEST_F(NMROILinking, OneEntryHoldingBothNumbersIsSplit)
{
    roi->setROIIndex({{"10 20"}});
    roi->setROISize({{"100", "50"}});
    const QStringList prov = link();
    EXPECT_EQ(prov.mid(0, 2), (QStringList{"nm:ROIIndex=\"10 20\"", "nm:ROISize=\"100 50\""}));
    EXPECT_EQ(filter()->GetRegionOfInterest().GetIndex()[0], 10);
    EXPECT_EQ(filter()->GetRegionOfInterest().GetIndex()[1], 20);
    EXPECT_EQ(filter()->GetRegionOfInterest().GetSize()[0], 100u);
    EXPECT_EQ(filter()->GetRegionOfInterest().GetSize()[1], 50u);
}

// One set of parameter values and the exact message linking must fail with. An empty list leaves
// that parameter unset; the label becomes the test's name, so it may hold letters, digits and
// underscores only.
struct BadValueCase
{
    const char* label;
    QList<QStringList> index;
    QList<QStringList> size;
    QList<QStringList> origin;
    const char* error;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class NMROIBadValues : public NMROILinking, public ::testing::WithParamInterface<BadValueCase>
{
};

TEST_P(NMROIBadValues, FailTheStepWithTheParametersMessage)
{
    const BadValueCase& c = GetParam();
    roi->setROIIndex(c.index);
    roi->setROISize(c.size);
    roi->setROIOrigin(c.origin);
    // Compared as a whole with regex_match, so a second diagnostic line would fail the test. The
    // pattern leaves the source line number open.
    std::string diagnostics;
    // Starts with a non-empty text so that the empty string expected below proves the helper wrote
    // the exception's source.
    std::string source = "unset";
    EXPECT_EQ(linkError(&diagnostics, &source), c.error);
    // the refusal names no source: the aggregate that runs the step names its place
    EXPECT_EQ(source, "");
    // the messages hold no character that a regular expression reads otherwise
    EXPECT_TRUE(std::regex_match(diagnostics, std::regex(std::string("ERROR - NMStreamingROIImageFilterWrapper_"
                                                                     "Internal::internalLinkParameters, l\\. \\d+: ")
                                                         + c.error + "\n")))
        << diagnostics;
}

// Index and size take whole numbers, exactly two of them, and a size may not be negative; an
// origin must be finite. The size cases carry a valid index because the index is checked first and
// would otherwise fail in its place.
INSTANTIATE_TEST_SUITE_P(
    Values, NMROIBadValues,
    ::testing::Values(BadValueCase{"FractionalIndex", {{"5.5", "1"}}, {}, {}, "Invalid value for 'ROIIndex'!"},
                      BadValueCase{"LettersInIndex", {{"ab", "1"}}, {}, {}, "Invalid value for 'ROIIndex'!"},
                      // a list for another dimension count is refused, not ignored
                      BadValueCase{"ThreeIndexValues", {{"1", "2", "3"}}, {}, {}, "Invalid value for 'ROIIndex'!"},
                      BadValueCase{"OneSizeValue", {{"1", "2"}}, {{"4"}}, {}, "Invalid value for 'ROISize'!"},
                      BadValueCase{"NegativeSize", {{"1", "2"}}, {{"4", "-4"}}, {}, "Invalid value for 'ROISize'!"},
                      BadValueCase{"OriginNotANumber", {}, {}, {{"nan", "1"}}, "Invalid value for 'ROIOrigin'!"},
                      BadValueCase{"OriginInfinite", {}, {}, {{"1", "inf"}}, "Invalid value for 'ROIOrigin'!"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.label); });

// Parameters are applied one after the other, and a refused value stops the sequence. Index and
// size are already in the filter and in the provenance, while the valid length after the bad
// origin is never reached and stays 0.
TEST_F(NMROILinking, ValuesBeforeARefusedOneAreAppliedAndRecorded)
{
    roi->setROIIndex({{"3", "4"}});
    roi->setROISize({{"5", "6"}});
    roi->setROIOrigin({{"x", "y"}});
    roi->setROILength({{"1", "1"}});
    EXPECT_EQ(linkError(), "Invalid value for 'ROIOrigin'!");
    EXPECT_EQ(roi->getRunTimeParaProvN(), (QStringList{"nm:ROIIndex=\"3 4\"", "nm:ROISize=\"5 6\""}));
    EXPECT_EQ(filter()->GetRegionOfInterest().GetIndex()[1], 4);
    EXPECT_EQ(filter()->GetRegionOfInterest().GetSize()[1], 6u);
    EXPECT_EQ(filter()->GetLength()[0], 0.0);
}

TEST_F(NMROILinking, AnExpressionThatFailsLeavesTheSizeAloneAndFailsTheStep)
{
    roi->setROIIndex({{"1", "1"}});
    roi->setROISize({{"2", "2"}});
    // A first good link puts the size 2 x 2 into the filter, the value that must survive the
    // failure.
    link();
    roi->update();
    // Neither of the two processes SetUp adds is called Nobody, so the expression cannot be
    // resolved.
    roi->setROISize({{"$[Nobody:Size]$", "3"}});
    ::testing::internal::CaptureStderr();
    try
    {
        link();
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_NE(e.getDescription().find("Parameter 'ROISize' of step 1 could not be evaluated"), std::string::npos)
            << e.getDescription();
    }
    ::testing::internal::GetCapturedStderr();
    // Unlike a refused value, a failed evaluation does not stop the sequence: origin and length
    // are still recorded. ROISize is missing and so is the input image, which a successful link
    // records last.
    EXPECT_EQ(roi->getRunTimeParaProvN(), (QStringList{"nm:ROIIndex=\"1 1\"", "nm:ROIOrigin=\"\"", "nm:ROILength=\"\""}));
    EXPECT_EQ(filter()->GetRegionOfInterest().GetSize()[0], 2u);
}

// ITK runs a filter again when its modified time has advanced. A changed index must therefore
// raise it, and linking the same values again must not, or each link would force a needless
// recomputation.
TEST_F(NMROILinking, NewStepValuesMarkTheFilterModified)
{
    roi->setROIIndex({{"1", "1"}});
    roi->setROISize({{"2", "2"}});
    link();
    roi->update();
    const itk::ModifiedTimeType first = filter()->GetMTime();
    roi->setROIIndex({{"2", "1"}});
    link();
    EXPECT_GT(filter()->GetMTime(), first);
    roi->update();
    const itk::ModifiedTimeType second = filter()->GetMTime();
    link();
    EXPECT_EQ(filter()->GetMTime(), second);
}

TEST_F(NMROILinking, ANewPixelTypeMakesANewFilterButANewDimensionCountDoesNot)
{
    roi->setROISize({{"2", "2"}});
    link();
    roi->update();
    ASSERT_NE(filter(), nullptr);

    // Changing the pixel type drops the existing filter at once; the next instantiateObject() or
    // link makes the new one.
    roi->setInputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
    EXPECT_FALSE(roi->isInitialised());
    roi->instantiateObject();
    using DoubleROI = nm::StreamingROIImageFilter<otb::Image<double, 2>>;
    EXPECT_NE(dynamic_cast<DoubleROI*>(roi->getInternalProc()), nullptr);

    roi->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    link();
    roi->update();
    // Changing the dimension count keeps the two-dimensional filter, which no longer fits the
    // wrapper's settings, so linking has to fail instead of using it.
    roi->setInputNumDimensions(3);
    ::testing::internal::CaptureStderr();
    try
    {
        link();
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getDescription(), "We're trying to link, but the filter doesn't seem to be initialised properly!");
        EXPECT_EQ(e.getSource(), "");
    }
    // no line on the standard error stream for this one
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

} // namespace
