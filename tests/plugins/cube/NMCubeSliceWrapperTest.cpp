/*
 * Checks the two wrapper processes that place an image into a cube and take one out, mostly
 * without running a filter. The tests follow a process's life: loading its plug-in, defaults and
 * setters, choosing the filter template from pixel types and dimension count, and finally linking
 * properties to that filter. The linking tests share a fixture with one process of each kind
 * behind a common source; they call linkError() and then look at the filter's own lists or at the
 * error. Types and dimension counts have to be set before a filter is made, since they select its
 * template.
 */
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "otbCubeSliceToImage2DFilter.h"
#include "otbImage.h"
#include "otbImage2DToCubeSliceFilter.h"

#include "NMCubeSliceToImage2DFilterWrapper.h"
#include "NMCubeSliceToImage2DFilterWrapperFactory.h"
#include "NMImage2DToCubeSliceFilterWrapper.h"
#include "NMImage2DToCubeSliceFilterWrapperFactory.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMTestSourceProcess.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;
using FloatToCube = otb::Image2DToCubeSliceFilter<otb::Image<float, 2>, otb::Image<float, 3>>;
using FloatToPlane = otb::CubeSliceToImage2DFilter<otb::Image<float, 3>, otb::Image<float, 2>>;
using nmplugintest::demangled;
using nmplugintest::nmType;
using nmplugintest::pixelName;

// ------------------------------------------------------------------ plug-ins and construction

TEST(NMCubeSlicePlugins, AreLoadedFromTheLibFolderUnderTheirAliases)
{
    // The alias spells "to" in lower case, unlike the class name. The refusal message for a wrong
    // input, tested further down, uses this alias too.
    nmplugintest::expectPlugin<NMImage2DToCubeSliceFilterWrapper, NMImage2DToCubeSliceFilterWrapperFactory>(
        "libslicetocubeplugin.so", "NMImage2DToCubeSliceFilterWrapper", "Image2DtoCubeSlice", false);
    nmplugintest::expectPlugin<NMCubeSliceToImage2DFilterWrapper, NMCubeSliceToImage2DFilterWrapperFactory>(
        "libcubetosliceplugin.so", "NMCubeSliceToImage2DFilterWrapper", "CubeSliceToImage2D", false);
}

/** \a proc's defaults apart from its lists: no pixel types, the dimension counts, one band each
 *  way, NM_USE_UP, exactly the display names \a shown (each its own property's but the types'). */
void expectDefaults(const NMProcess& proc, const char* name, unsigned int inDims, unsigned int outDims,
                    const QStringList& shown)
{
    EXPECT_EQ(proc.objectName(), QLatin1String(name));
    EXPECT_EQ(proc.getInputNumDimensions(), inDims);
    EXPECT_EQ(proc.getOutputNumDimensions(), outDims);
    EXPECT_EQ(proc.getInputNumBands(), 1u);
    EXPECT_EQ(proc.getOutputNumBands(), 1u);
    EXPECT_EQ(proc.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_EQ(proc.getInputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_EQ(proc.getOutputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_FALSE(proc.isInitialised());
    // The two pixel types are the only properties here whose display name differs from the
    // property name.
    EXPECT_EQ(proc.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("InputPixelType"));
    EXPECT_EQ(proc.getUserProperty(QStringLiteral("NMOutputComponentType")), QStringLiteral("OutputPixelType"));
    for (const QString& property : shown)
    {
        EXPECT_EQ(proc.getUserProperty(property), property);
        EXPECT_TRUE(proc.property(property.toLatin1().constData()).value<QList<QStringList>>().isEmpty());
    }
    // The reverse lookup turns a display name into its property; a name it doesn't know comes back
    // unchanged, as the next check shows.
    EXPECT_EQ(proc.mapDisplayToPropertyName(QStringLiteral("InputPixelType")), QStringLiteral("NMInputComponentType"));
    // the base's names for the dimension and band counts are not this process's
    EXPECT_EQ(proc.mapDisplayToPropertyName(QStringLiteral("NumInputDimensions")),
              QStringLiteral("NumInputDimensions"));
    EXPECT_TRUE(proc.getUserProperty(QStringLiteral("InputNumDimensions")).isEmpty());
}

TEST(NMCubeSliceWrappers, FreshProcessesHaveTheirDefaults)
{
    NMImage2DToCubeSliceFilterWrapper toCube;
    expectDefaults(toCube, "NMImage2DToCubeSliceFilterWrapper", 2, 3,
                   {"DimMapping", "OutputOrigin", "OutputSpacing", "OutputSize", "OutputIndex"});
    NMCubeSliceToImage2DFilterWrapper toPlane;
    expectDefaults(toPlane, "NMCubeSliceToImage2DFilterWrapper", 3, 2,
                   {"DimMapping", "InputOrigin", "InputSize", "InputIndex"});
}

TEST(NMCubeSliceWrappers, SettersStoreAndSignalEveryTime)
{
    NMCubeSliceToImage2DFilterWrapper w;
    // The second setDimMapping() call repeats the first one's value. It still has to signal: a
    // setter that skipped equal values would give a count of 4 instead of 5.
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setDimMapping({{"1", "2"}});
    w.setDimMapping({{"1", "2"}});
    w.setInputOrigin({{"0", "0", "0"}});
    w.setInputSize({{"4", "4", "1"}});
    w.setInputIndex({{"0", "0", "2"}});
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(w.property("InputIndex").value<QList<QStringList>>(), (QList<QStringList>{{"0", "0", "2"}}));
}

// ------------------------------------------------------------------ dispatch

TEST(NMCubeSliceWrappers, EveryTypePairAndDimensionMakesItsFilter)
{
    // Collects the name of each filter made, so that the count at the end shows that no two
    // combinations share a template.
    std::set<std::string> made;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                // Holds the closing bracket of the image type, e.g. ", 3u>" for three dimensions.
                // Where the cube is the last template argument, " >" is added to close the
                // filter's own list, which gives "otb::Image<float, 3u> >".
                const std::string dim = ", " + std::to_string(dims) + "u>";
                NMImage2DToCubeSliceFilterWrapper toCube;
                toCube.setInputNMComponentType(nmType(in));
                toCube.setOutputNMComponentType(nmType(out));
                // Only the cube's side varies: the output dimensions here, the input dimensions
                // for the other process. The plane's side stays at the default of 2.
                toCube.setOutputNumDimensions(dims);
                toCube.instantiateObject();
                ASSERT_TRUE(toCube.isInitialised());
                // typeid on the dereferenced pointer gives the object's real class, not the base
                // class getInternalProc() returns.
                EXPECT_EQ(demangled(typeid(*toCube.getInternalProc())), "otb::Image2DToCubeSliceFilter<otb::Image<"
                                                                            + pixelName(in) + ", 2u>, otb::Image<"
                                                                            + pixelName(out) + dim + " >");
                made.insert(demangled(typeid(*toCube.getInternalProc())));

                NMCubeSliceToImage2DFilterWrapper toPlane;
                toPlane.setInputNMComponentType(nmType(in));
                toPlane.setOutputNMComponentType(nmType(out));
                toPlane.setInputNumDimensions(dims);
                toPlane.instantiateObject();
                EXPECT_EQ(demangled(typeid(*toPlane.getInternalProc())), "otb::CubeSliceToImage2DFilter<otb::Image<"
                                                                             + pixelName(in) + dim + ", otb::Image<"
                                                                             + pixelName(out) + ", 2u> >");
                made.insert(demangled(typeid(*toPlane.getInternalProc())));

                // the output reports the process's settings
                const QSharedPointer<NMItkDataObjectWrapper> wrapped = toPlane.getOutput(0);
                ASSERT_FALSE(wrapped.isNull());
                EXPECT_NE(wrapped->getDataObject(), nullptr);
                EXPECT_EQ(wrapped->getItkComponentType(), static_cast<Code>(out));
                EXPECT_EQ(wrapped->getNumDimensions(), 2u);
            }
        }
    }
    // Ten input types x ten output types x three dimension counts x two processes.
    EXPECT_EQ(made.size(), 600u);
}

class NMCubeSliceOutside : public ::testing::TestWithParam<nmplugintest::PixelPairOutsideCase>
{
};

// The case's dimension count goes to the cube's side of each process, so one table serves both.
TEST_P(NMCubeSliceOutside, HaveNoFilterAndTheirUpdateSaysSo)
{
    const nmplugintest::PixelPairOutsideCase& c = GetParam();
    NMImage2DToCubeSliceFilterWrapper toCube;
    toCube.setInputNMComponentType(c.in);
    toCube.setOutputNMComponentType(c.out);
    toCube.setOutputNumDimensions(c.dims);
    nmplugintest::expectOutside(toCube, c.in);
    NMCubeSliceToImage2DFilterWrapper toPlane;
    toPlane.setInputNMComponentType(c.in);
    toPlane.setOutputNMComponentType(c.out);
    toPlane.setInputNumDimensions(c.dims);
    nmplugintest::expectOutside(toPlane, c.in);
}

// Each case spoils a single setting. The first two leave one pixel type unknown with a dimension
// count that is otherwise supported; the third has good types but four dimensions, one more than
// the three for which filters are made above.
INSTANTIATE_TEST_SUITE_P(
    Cases, NMCubeSliceOutside,
    ::testing::Values(nmplugintest::PixelPairOutsideCase{"NoInputType", NMItkDataObjectWrapper::NM_UNKNOWN,
                                                         NMItkDataObjectWrapper::NM_UCHAR, 3},
                      nmplugintest::PixelPairOutsideCase{"NoOutputType", NMItkDataObjectWrapper::NM_UCHAR,
                                                         NMItkDataObjectWrapper::NM_UNKNOWN, 3},
                      nmplugintest::PixelPairOutsideCase{"FourDimensions", NMItkDataObjectWrapper::NM_UCHAR,
                                                         NMItkDataObjectWrapper::NM_UCHAR, 4}),
    nmplugintest::pixelPairOutsideName);

TEST(NMCubeSliceWrappers, AnInputOfAnotherTypeOrDimensionIsRefused)
{
    NMImage2DToCubeSliceFilterWrapper w;
    w.setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    w.setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    w.instantiateObject();
    auto cube = otb::Image<float, 3>::New();
    // The wrapped cube is float like the process's input type, so its third dimension alone is the
    // reason for the refusal.
    const auto wrapped =
        QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, cube.GetPointer(), otb::ImageIOBase::FLOAT, 3, 1);
    try
    {
        w.setNthInput(0, wrapped, QStringLiteral("cube"));
        // Reached only if setNthInput() accepts the cube.
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getDescription(), "Input 0 ('cube') is no 2-dimensional single-band image of float pixels, which "
                                      "Image2DtoCubeSlice takes!");
    }
    // The refusal has to come before the filter is touched, so the filter still has no input.
    EXPECT_EQ(dynamic_cast<FloatToCube*>(w.getInternalProc())->GetInput(), nullptr);
}

TEST(NMCubeSliceWrappers, OutputsBeyondTheFilterAreNullAndThereIsNoAuxOutput)
{
    NMCubeSliceToImage2DFilterWrapper w;
    w.setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    w.setOutputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
    w.instantiateObject();
    const QSharedPointer<NMItkDataObjectWrapper> slice = w.getOutput(0);
    ASSERT_FALSE(slice.isNull());
    EXPECT_EQ(slice->getItkComponentType(), otb::ImageIOBase::DOUBLE);
    EXPECT_TRUE(w.getOutput(1).isNull());
    // the filters make no auxiliary table, so that no index asks for one
    EXPECT_EQ(w.getAuxDataIdx(), -1);
    // 4294967295 is what -1, the index for "no auxiliary table", becomes as a 32-bit unsigned
    // number. A caller that passes it on unchecked gets null, as for any index past the filter's
    // outputs.
    EXPECT_TRUE(w.getOutput(4294967295u).isNull());
}

// ------------------------------------------------------------------ linking

class NMCubeSliceLinking : public nmplugintest::NMWriterModelTest
{
protected:
    // The source's size of 20 x 10 returns in the output sizes set by the tests. Both processes
    // are connected to it, though the link errors expected of toPlane concern a parameter or a
    // missing filter, never its input.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        addProcess(QStringLiteral("src"), new NMTestSourceProcess(20, 10));
        toCube = addProcess(QStringLiteral("Image2DtoCubeSlice"), new NMImage2DToCubeSliceFilterWrapper(),
                            {QStringLiteral("src")});
        toCube->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        toCube->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        toPlane = addProcess(QStringLiteral("CubeSliceToImage2D"), new NMCubeSliceToImage2DFilterWrapper(),
                             {QStringLiteral("src")});
        toPlane->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        toPlane->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    }

    // Links toCube and returns the error text, which is empty on success. It expects errors of the
    // invalid-parameter kind; tests of toPlane or of another kind of error call the function in
    // nmplugintest themselves.
    std::string linkError(std::string* diagnostics = nullptr, std::string* source = nullptr)
    {
        return nmplugintest::linkError(*toCube, ctrl.getRepository(), NMMfwException::NMProcess_InvalidParameter,
                                       diagnostics, source);
    }

    // Null while there is no filter, and also when the current one isn't float to float with a
    // three-dimensional output. Fetch it again after a type change, because that replaces the
    // filter.
    FloatToCube* filter() const { return dynamic_cast<FloatToCube*>(toCube->getInternalProc()); }

    NMImage2DToCubeSliceFilterWrapper* toCube = nullptr;
    NMCubeSliceToImage2DFilterWrapper* toPlane = nullptr;
};

TEST_F(NMCubeSliceLinking, OneEntryHoldingSeveralNumbersEqualsOneEntryEach)
{
    // Puts the image's columns on the cube's first dimension and its rows on the third. The size
    // below matches: 20 columns, a thickness of 1 in the second dimension, where the index is 4,
    // and 10 rows.
    toCube->setDimMapping({{"1 3"}});
    // Origins are read as floating-point numbers, so "1e3" is good here and becomes 1000. In a
    // size, the same text is refused.
    toCube->setOutputOrigin({{"1e3", "-2.5", "0"}});
    toCube->setOutputSpacing({{"30", "30", "1"}});
    toCube->setOutputSize({{"20 1 10"}});
    toCube->setOutputIndex({{"0", "4", "0"}});
    EXPECT_EQ(linkError(), "");
    ASSERT_NE(filter(), nullptr);
    EXPECT_EQ(filter()->GetDimMapping(), (std::vector<int>{1, 3}));
    EXPECT_EQ(filter()->GetOutputOrigin(), (std::vector<double>{1000, -2.5, 0}));
    EXPECT_EQ(filter()->GetOutputSize(), (std::vector<long long>{20, 1, 10}));
    EXPECT_EQ(filter()->GetOutputIndex(), (std::vector<long long>{0, 4, 0}));
    // the process records no provenance of its own
    EXPECT_EQ(toCube->getRunTimeParaProvN(), (QStringList{"nm:InputImage-0=\"nm:src\""}));
}

// One property value that linking must refuse. The label becomes the end of the test's name, so it
// has to be unique and usable as an identifier.
struct BadValueCase
{
    const char* label;
    bool toPlane; // the cube-to-slice process, else the slice-to-cube one
    const char* property;
    // Becomes a single entry of the property, that is, the list for the first iteration.
    QStringList values;
    // Follows the position of the check in the wrapper's source. Adding or removing lines above
    // that check changes the number, and the table below has to be brought in line.
    int line; // of the error line on the standard error stream
};

// The fixture already derives from the test base class, so only the parameter interface is added;
// TestWithParam would bring that base in a second time.
class NMCubeSliceBadValues : public NMCubeSliceLinking, public ::testing::WithParamInterface<BadValueCase>
{
};

TEST_P(NMCubeSliceBadValues, FailTheStepWithTheParametersMessageAndItsLine)
{
    const BadValueCase& c = GetParam();
    // The two pointer types have no common type of their own; casting one branch to the base lets
    // the other convert to it.
    NMProcess* proc = c.toPlane ? static_cast<NMProcess*>(toPlane) : toCube;
    // setProperty() returns false for a name the class doesn't declare, so a misspelt property in
    // the table stops the test here. The other properties stay empty, which linking accepts, so
    // each case gets as far as its own bad value.
    ASSERT_TRUE(proc->setProperty(c.property, QVariant::fromValue(QList<QStringList>{c.values})));
    const std::string error = std::string("Invalid value for '") + c.property + "'!";
    std::string diagnostics;
    // A starting value other than empty, so that the final check proves that the call has cleared
    // it.
    std::string source = "unset";
    EXPECT_EQ(nmplugintest::linkError(*proc, ctrl.getRepository(), NMMfwException::NMProcess_InvalidParameter,
                                      &diagnostics, &source),
              error);
    // Compares the whole captured text, so a second error line would fail the test as well.
    EXPECT_EQ(diagnostics, std::string("ERROR - ")
                               + (c.toPlane ? "NMCubeSliceToImage2DFilterWrapper_Internal"
                                            : "NMImage2DToCubeSliceFilterWrapper_Internal")
                               + "::internalLinkParameters, l. " + std::to_string(c.line) + ": " + error + "\n");
    // the refusal names no source: the aggregate that runs the step names its place
    EXPECT_EQ(source, "");
}

// Mappings, sizes and indices take plain whole numbers: hexadecimal, exponents and even "2.0" are
// refused. Origins and spacings fail on letters only. The line numbers rise by 23 with each
// parameter in linking order, so 171 is the spacing for one process and the size for the other,
// which has no spacing.
INSTANTIATE_TEST_SUITE_P(
    Values, NMCubeSliceBadValues,
    ::testing::Values(BadValueCase{"HexadecimalMapping", false, "DimMapping", {"0x2", "1"}, 125},
                      BadValueCase{"FractionalMapping", false, "DimMapping", {"2.0", "1"}, 125},
                      BadValueCase{"LettersInOrigin", false, "OutputOrigin", {"0", "abc", "1"}, 148},
                      BadValueCase{"LettersInSpacing", false, "OutputSpacing", {"x"}, 171},
                      BadValueCase{"FractionalSize", false, "OutputSize", {"10", "2.5"}, 194},
                      BadValueCase{"ExponentSize", false, "OutputSize", {"1e3"}, 194},
                      BadValueCase{"FractionalIndex", false, "OutputIndex", {"1.5"}, 217},
                      BadValueCase{"PlaneFractionalMapping", true, "DimMapping", {"2.0"}, 125},
                      BadValueCase{"PlaneLettersInOrigin", true, "InputOrigin", {"0.5", "abc", "1"}, 148},
                      BadValueCase{"PlaneExponentSize", true, "InputSize", {"1e3"}, 171},
                      BadValueCase{"PlaneLettersInIndex", true, "InputIndex", {"x"}, 194}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.label); });

// Linking goes through the properties in a fixed order: mapping, origin, spacing, size, index. A
// refusal doesn't undo what was already handed to the filter.
TEST_F(NMCubeSliceLinking, ValuesBeforeARefusedOneAreAppliedAndThoseAfterItAreNot)
{
    toCube->setDimMapping({{"1", "2"}});
    toCube->setOutputOrigin({{"0", "0", "0"}});
    toCube->setOutputSpacing({{"1", "1", "1"}});
    toCube->setOutputSize({{"10", "2.5"}});
    toCube->setOutputIndex({{"0", "0", "3"}});
    EXPECT_EQ(linkError(), "Invalid value for 'OutputSize'!");
    EXPECT_EQ(filter()->GetOutputSpacing(), (std::vector<double>{1, 1, 1}));
    // "10" is a good number, but the list is handed over whole or not at all, so it doesn't reach
    // the filter either.
    EXPECT_TRUE(filter()->GetOutputSize().empty());
    EXPECT_TRUE(filter()->GetOutputIndex().empty());
}

// Linking judges only how the numbers are written. Whether there are enough of them is left to the
// filter, which throws once its output information is asked for.
TEST_F(NMCubeSliceLinking, AnEmptyPropertyGivesAnEmptyListWhichTheFilterRefuses)
{
    toCube->setOutputIndex({{"0", "0", "1"}});
    EXPECT_EQ(linkError(), "");
    EXPECT_EQ(filter()->GetOutputIndex(), (std::vector<long long>{0, 0, 1}));
    EXPECT_TRUE(filter()->GetDimMapping().empty());
    EXPECT_THROW(filter()->UpdateOutputInformation(), itk::ExceptionObject);
}

TEST_F(NMCubeSliceLinking, ANewOutputTypeMakesANewFilterButANewDimensionCountFailsTheLink)
{
    toCube->setDimMapping({{"1 2"}});
    toCube->setOutputOrigin({{"0 0 0"}});
    toCube->setOutputSpacing({{"1 1 1"}});
    toCube->setOutputSize({{"20 10 1"}});
    toCube->setOutputIndex({{"0 0 0"}});
    EXPECT_EQ(linkError(), "");
    toCube->update();

    // A changed pixel type drops the filter at once, since it is part of the template; the process
    // counts as uninitialised until another is made.
    toCube->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    EXPECT_FALSE(toCube->isInitialised());
    toCube->instantiateObject();
    using ToUCharCube = otb::Image2DToCubeSliceFilter<otb::Image<float, 2>, otb::Image<unsigned char, 3>>;
    EXPECT_NE(dynamic_cast<ToUCharCube*>(toCube->getInternalProc()), nullptr);

    toCube->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    // No instantiateObject() call is needed before this link: after a type change the filter is
    // made on the way, as it was for the first link above.
    EXPECT_EQ(linkError(), "");
    toCube->update();
    // Two dimensions are supported, as the dispatch test shows, so the failure comes from the
    // change after a filter was made and not from the value.
    toCube->setOutputNumDimensions(2);
    std::string diagnostics;
    std::string source = "unset";
    EXPECT_EQ(nmplugintest::linkError(*toCube, ctrl.getRepository(),
                                      NMMfwException::NMProcess_UninitialisedProcessObject, &diagnostics, &source),
              "We're trying to link, but the filter doesn't seem to be initialised properly!");
    EXPECT_EQ(source, "");
    // Unlike a refused parameter, a missing filter leaves no line on the error stream.
    EXPECT_EQ(diagnostics, "");

    // The filter is made first, so that toPlane too goes through a change of dimension count on an
    // initialised process.
    toPlane->instantiateObject();
    toPlane->setInputNumDimensions(2);
    // The call above has emptied the string, so it is set again to make the next check count.
    source = "unset";
    EXPECT_EQ(nmplugintest::linkError(*toPlane, ctrl.getRepository(),
                                      NMMfwException::NMProcess_UninitialisedProcessObject, &diagnostics, &source),
              "We're trying to link, but the filter doesn't seem to be initialised properly!");
    EXPECT_EQ(source, "");
    EXPECT_EQ(diagnostics, "");
}

} // namespace
