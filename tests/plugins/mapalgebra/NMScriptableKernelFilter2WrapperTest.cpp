/*
 * Checks the kernel script step from three sides: the plug-in library with its factory, a wrapper
 * standing alone, and a wrapper linked into a model. The stand-alone tests set pixel types and
 * dimensions first, let instantiateObject() make the filter from them, and then offer it an image
 * through setNthInput(). The linking tests share a fixture with one kernel step and three source
 * steps: link() hands the stored settings to the filter, and the tests compare the filter's state
 * with the provenance records. Setters accept values unchecked, so a bad one shows up as an
 * exception at linking time.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <QLibrary>
#include <QThread>

#include <gtest/gtest.h>

#include "otbVectorImage.h"

#include "otbNMScriptableKernelFilter2.h"

#include "NMKernelScriptTestSupport.h"
#include "NMMfwException.h"
#include "NMScriptableKernelFilter2WrapperFactory.h"

namespace
{
using nmkerneltest::NMKernelScriptModel;
using FloatFilter = otb::NMScriptableKernelFilter2<otb::Image<float, 2>, otb::Image<float, 2>>;

// ------------------------------------------------------------------ plug-in

TEST(NMKernelScriptPlugin, IsLoadedFromTheLibFolderAsMapKernelScript2)
{
    // The registry is keyed by the alias, and procNameFromAlias() leads from there to the class
    // name. createProcess() below takes that class name, not the alias.
    NMProcessFactory& factory = nmplugintest::processFactory();
    EXPECT_TRUE(factory.getRegisteredComponents().contains(QStringLiteral("MapKernelScript2")));
    EXPECT_EQ(factory.procNameFromAlias(QStringLiteral("MapKernelScript2")),
              QStringLiteral("NMScriptableKernelFilter2Wrapper"));
    EXPECT_FALSE(factory.isSink(QStringLiteral("MapKernelScript2")));

    std::unique_ptr<NMProcess> proc(factory.createProcess(QStringLiteral("NMScriptableKernelFilter2Wrapper")));
    ASSERT_NE(qobject_cast<NMScriptableKernelFilter2Wrapper*>(proc.get()), nullptr);
    EXPECT_FALSE(proc->isSink());
}

TEST(NMKernelScriptPlugin, EntryPointReturnsANewFactoryWithoutParent)
{
    // The library is opened directly here, past the registry. The entry point is looked up by its
    // plain name, so it has to be exported under exactly that name; resolve() gives null
    // otherwise, and errorString() then tells why.
    QLibrary lib(QStringLiteral(NM_PLUGIN_LIB_DIR "/libmapalgebraplugin.so"));
    const auto create = reinterpret_cast<NM_CREATE_FACTORY_FUNC>(lib.resolve("createWrapperFactory"));
    ASSERT_NE(create, nullptr) << lib.errorString().toStdString();
    std::unique_ptr<NMWrapperFactory> factory(create());
    // Two calls must give two objects: both results are owned by a unique_ptr, so a shared
    // instance would be deleted twice.
    std::unique_ptr<NMWrapperFactory> second(create());
    ASSERT_NE(qobject_cast<NMScriptableKernelFilter2WrapperFactory*>(factory.get()), nullptr);
    EXPECT_NE(factory.get(), second.get());
    EXPECT_EQ(factory->parent(), nullptr);
    EXPECT_EQ(factory->getWrapperClassName(), QStringLiteral("NMScriptableKernelFilter2Wrapper"));
    EXPECT_EQ(factory->getComponentAlias(), QStringLiteral("MapKernelScript2"));
    EXPECT_FALSE(factory->isSinkProcess());
    EXPECT_TRUE(factory->getComponentInfo().isEmpty());
    std::unique_ptr<NMProcess> proc(factory->createWrapper());
    ASSERT_NE(qobject_cast<NMScriptableKernelFilter2Wrapper*>(proc.get()), nullptr);
    // Without a QObject parent the unique_ptr is the sole owner, and no parent deletes the process
    // a second time.
    EXPECT_EQ(proc->parent(), nullptr);
}

TEST(NMScriptableKernelFilter2Wrapper, FreshProcessHasTheDefaults)
{
    NMScriptableKernelFilter2Wrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMScriptableKernelFilter2Wrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getInputNumBands(), 1u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_EQ(w.getAuxDataIdx(), 1);
    EXPECT_EQ(w.getKernelShapeType(), QStringLiteral("RECTANGULAR"));
    EXPECT_EQ(w.getKernelShapeEnum(), (QStringList{"RECTANGULAR", "CIRCULAR"}));
    // idealThreadCount() can be negative in Qt 5 when the number of cores is unknown, hence the
    // lower limit of 1.
    EXPECT_EQ(w.getNumThreads(), static_cast<unsigned int>(std::max(1, QThread::idealThreadCount())));
    EXPECT_TRUE(w.getRadius().isEmpty());
    EXPECT_TRUE(w.getKernelScript().isEmpty());
    EXPECT_FALSE(w.isInitialised());

    // Property name on the left, name shown to the user on the right. The two differ for several
    // entries, so renaming a property does not by itself change what the user sees.
    const std::pair<const char*, const char*> shown[] = {
        {"NMInputComponentType", "InputPixelType"}, {"NMOutputComponentType", "OutputPixelType"},
        {"OutputNumDimensions", "NumDimensions"},   {"Radius", "KernelRadius"},
        {"KernelShapeType", "KernelShape"},         {"InitScript", "InitScript"},
        {"KernelScript", "KernelScript"},           {"Nodata", "NodataValue"},
        {"NumThreads", "NumThreads"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // A property without a name for the user gives an empty string, which is how InputNumBands
    // stays out of view.
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("InputNumBands")).isEmpty());
}

TEST(NMScriptableKernelFilter2Wrapper, SettersStoreAndSignalEveryTime)
{
    NMScriptableKernelFilter2Wrapper w;
    // The spy has to be connected before the first setter, or the count below comes out too low.
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setRadius({{"1", "2"}});
    w.setKernelScript({"out = a;"});
    w.setInitScript({"n = 0;"});
    w.setKernelShapeType(QStringLiteral("CIRCULAR"));
    w.setOutputVarName({"x"});
    w.setNodata({"-1"});
    w.setNumThreads(3);
    w.setNumThreads(3);
    // Seven different setters make seven signals, and the repeated setNumThreads(3) makes the
    // eighth: a setter signals even when the value stays the same.
    EXPECT_EQ(changed.count(), 8);
    // Reading back through property() also checks that the value passes through the Qt meta-object
    // system, which for QList<QStringList> needs a type known to QVariant.
    EXPECT_EQ(w.property("Radius").value<QList<QStringList>>(), (QList<QStringList>{{"1", "2"}}));
    EXPECT_EQ(w.property("KernelShapeType").toString(), QStringLiteral("CIRCULAR"));
    EXPECT_EQ(w.property("OutputVarName").toStringList(), QStringList{"x"});
    EXPECT_EQ(w.property("NumThreads").toUInt(), 3u);
}

// ------------------------------------------------------------------ dispatch

// Each of the 300 cases makes its own filter instance.
TEST(NMScriptableKernelFilter2Wrapper, EveryPixelTypePairAndDimensionMakesItsFilter)
{
    nmplugintest::expectAFilterPerPixelTypePair<NMScriptableKernelFilter2Wrapper>(
        nmplugintest::imagePairFilterName("NMScriptableKernelFilter2"));
}

// Carries one combination of input type, output type and dimensions for which the wrapper has no
// filter.
class NMKernelScriptOutside : public ::testing::TestWithParam<nmplugintest::PixelPairOutsideCase>
{
};

TEST_P(NMKernelScriptOutside, HasNoFilterAndItsUpdateSaysSo)
{
    const nmplugintest::PixelPairOutsideCase& c = GetParam();
    NMScriptableKernelFilter2Wrapper w;
    w.setInputNMComponentType(c.in);
    w.setOutputNMComponentType(c.out);
    w.setOutputNumDimensions(c.dims);
    nmplugintest::expectOutside(w, c.in);
    // Without a filter, output 1 is still answered with a wrapper object, but one that holds
    // neither image nor table. Callers have to look inside it, as a null check alone does not tell
    // the two states apart.
    const QSharedPointer<NMItkDataObjectWrapper> aux = w.getOutput(1);
    ASSERT_FALSE(aux.isNull());
    EXPECT_EQ(aux->getDataObject(), nullptr);
    EXPECT_TRUE(aux->getOTBTab().IsNull());
}

INSTANTIATE_TEST_SUITE_P(Cases, NMKernelScriptOutside, nmplugintest::pixelPairOutsideCases(),
                         nmplugintest::pixelPairOutsideName);

TEST(NMScriptableKernelFilter2Wrapper, AMultiBandInputIsRefusedByItsBandCount)
{
    NMScriptableKernelFilter2Wrapper w;
    // The defaults (FLOAT pixels, 2 dimensions, 1 band) make the filter that the image is offered
    // to.
    w.instantiateObject();
    // a 6-band satellite image as the reader hands it on
    typedef otb::VectorImage<float, 2> SixBands;
    SixBands::Pointer image = SixBands::New();
    SixBands::RegionType region;
    region.SetSize(0, 3);
    region.SetSize(1, 2);
    image->SetRegions(region);
    image->SetNumberOfComponentsPerPixel(6);
    image->Allocate();
    // Pixel type and dimensions agree with the filter, so the band count of 6 is the one thing
    // left to refuse.
    const auto input = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image.GetPointer(),
                                                                      otb::ImageIOBase::FLOAT, 2, 6);
    try
    {
        w.setNthInput(0, input, QStringLiteral("landsat"));
        // Reached only if the input was accepted. Without this line the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getDescription(), "Input 0 ('landsat') has 6 bands, but the kernel script takes images of one "
                                      "band! The image reader's BandList picks one.");
    }
}

TEST(NMScriptableKernelFilter2Wrapper, AnInputOfAnotherPixelTypeIsRefused)
{
    NMScriptableKernelFilter2Wrapper w;
    w.instantiateObject();
    // INT pixels meet the default FLOAT filter; the number of dimensions fits.
    const auto image = nmkerneltest::typedImage(otb::ImageIOBase::INT, 2, 3, 2, [](int x, int) { return x; });
    try
    {
        w.setNthInput(0, image, QStringLiteral("src"));
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getDescription(), "Input 0 ('src') is no 2-dimensional image of float pixels, which the kernel "
                                      "script takes!");
    }
    // There is no output 2, which gives a null pointer rather than an empty wrapper. Output 0
    // keeps its image object, so refusing an input does not take the filter down.
    EXPECT_TRUE(w.getOutput(2).isNull());
    EXPECT_NE(w.getOutput(0)->getDataObject(), nullptr);
}

// ------------------------------------------------------------------ linking

class NMKernelScriptLinking : public NMKernelScriptModel
{
protected:
    void SetUp() override
    {
        // The base class comes first, because the model that addProcess(), addKernel() and ctrl
        // work on belongs to it.
        NMKernelScriptModel::SetUp();
        for (const char* name : {"first", "second", "third"})
        {
            addProcess(QLatin1String(name), new NMTestSourceProcess());
        }
        // "second" gets no user ID on purpose: the test of the input names needs one input that
        // has to fall back on its position.
        ctrl.getComponent(QStringLiteral("first"))->setUserID(QStringLiteral("first"));
        ctrl.getComponent(QStringLiteral("third"))->setUserID(QStringLiteral("third"));
        kernel = addKernel(QStringLiteral("MapKernelScript2"), {"first"}, QStringLiteral("out = first;"));
    }

    QStringList link() { return linkStep(kernel); }
    std::string linkError() { return linkParameterError(kernel); }
    QString attribute(const QString& key) const { return provenanceAttribute(kernel, key); }

    // Gives null for a filter of other pixel types as well as for a wrapper that has no filter
    // yet, so call link() or linkError() first.
    FloatFilter* filter() const { return dynamic_cast<FloatFilter*>(kernel->getInternalProc()); }

    void setInputs(const QList<QStringList>& inputs)
    {
        ctrl.getComponent(QStringLiteral("MapKernelScript2"))->setInputs(inputs);
    }

    NMScriptableKernelFilter2Wrapper* kernel = nullptr;
};

TEST_F(NMKernelScriptLinking, RecordsEveryAppliedSettingInOrder)
{
    // One string with a blank in it is split into two values, so {{"1 2"}} and {{"1", "2"}} both
    // describe a radius for two dimensions.
    kernel->setRadius({{"1 2"}});
    // Line breaks, indentation and the tab are there to show that runs of white space shrink to
    // one blank in the record.
    kernel->setKernelScript({"s = 0;\n  for (i = 0; i < numPix; i = i + 1)\n  { s = s + 1; }\tout = s;"});
    kernel->setInitScript({" n = 0; "});
    kernel->setKernelShapeType(QStringLiteral("CIRCULAR"));
    kernel->setOutputVarName({" out "});
    kernel->setNodata({"-9999"});
    // The order of the records is the order in which the settings are applied; later tests build
    // on it when they check what was handed over before a failure.
    EXPECT_EQ(link().mid(0, 7), (QStringList{"nm:Radius=\"1 2\"",
                                   "nm:KernelScript=\"s = 0; for (i = 0; i < numPix; i = i + 1) { s = s + 1; } out = s;\"",
                                   "nm:InitScript=\"n = 0;\"", "nm:KernelShapeType=\"CIRCULAR\"",
                                   "nm:OutputVarName=\"out\"", "nm:Nodata=\"-9999\"", "nm:InputNames=\"first\""}));
    ASSERT_NE(filter(), nullptr);
    // A radius of 1 and 2 spans 2r + 1 pixels per axis, so 3 by 5.
    EXPECT_EQ(filter()->GetRadius()[0], 1u);
    EXPECT_EQ(filter()->GetRadius()[1], 2u);
}

TEST_F(NMKernelScriptLinking, RadiusTakesOneValuePerDimensionAndRecordsAll)
{
    // The third value has no dimension in a 2-dimensional filter: it is not applied, yet the
    // record keeps it.
    kernel->setRadius({{"2", "1", "7"}});
    link();
    EXPECT_EQ(attribute("Radius"), QStringLiteral("nm:Radius=\"2 1 7\""));
    EXPECT_EQ(filter()->GetRadius()[0], 2u);
    EXPECT_EQ(filter()->GetRadius()[1], 1u);
}

TEST_F(NMKernelScriptLinking, NoRadiusMeansNoNeighbourhood)
{
    // SetUp() sets no radius. The filter then gets 0 and 0, which leaves the centre pixel alone (2
    // * 0 + 1 = 1 per axis).
    link();
    EXPECT_EQ(attribute("Radius"), QStringLiteral("nm:Radius=\"\""));
    EXPECT_EQ(filter()->GetRadius()[0], 0u);
    EXPECT_EQ(filter()->GetRadius()[1], 0u);
}

// an empty list is a valid value, the empty name: it is applied and recorded
TEST_F(NMKernelScriptLinking, AnEmptyOutputNameListGivesTheEmptyName)
{
    kernel->setOutputVarName({});
    link();
    EXPECT_EQ(attribute("OutputVarName"), QStringLiteral("nm:OutputVarName=\"\""));
}

// One pair of settings with a single bad value in it, and the complete message it must give.
struct BadValueCase
{
    const char* label;
    QList<QStringList> radius;
    QStringList nodata;
    const char* error;
};

class NMKernelScriptBadValues : public NMKernelScriptLinking, public ::testing::WithParamInterface<BadValueCase>
{
};

TEST_P(NMKernelScriptBadValues, FailTheStep)
{
    const BadValueCase& c = GetParam();
    // The radius is applied before the no-data value. Cases about the latter therefore need a
    // valid radius, or they would stop at the wrong message.
    kernel->setRadius(c.radius);
    kernel->setNodata(c.nodata);
    EXPECT_EQ(linkError(), c.error);
}

// Too few radius values are refused with both numbers in the message (2 needed, 1 given), whereas
// too many are accepted. An empty list is no valid no-data value, unlike an empty list of output
// names.
INSTANTIATE_TEST_SUITE_P(
    Values, NMKernelScriptBadValues,
    ::testing::Values(BadValueCase{"FractionalRadius", {{"1.5", "1"}}, {"0"}, "Invalid value for 'Radius'!"},
                      BadValueCase{"NegativeRadius", {{"-1", "1"}}, {"0"}, "Invalid value for 'Radius'!"},
                      BadValueCase{"ShortRadius", {{"1"}}, {"0"},
                                   "Invalid value for 'Radius'! It needs 2 values, one per dimension, but has 1."},
                      BadValueCase{"TextNodata", {{"1", "1"}}, {"none"}, "Invalid value for 'Nodata'!"},
                      BadValueCase{"EmptyNodataList", {{"1", "1"}}, {}, "Invalid value for 'Nodata'!"}),
    [](const ::testing::TestParamInfo<BadValueCase>& info) { return std::string(info.param.label); });

TEST_F(NMKernelScriptLinking, ShapeOutsideItsEnumerationFailsTheStep)
{
    // The setter takes the text as it is; it is compared with the enumeration when the step is
    // linked.
    kernel->setKernelShapeType(QStringLiteral("CIRCLE"));
    EXPECT_EQ(linkError(), "Invalid value 'CIRCLE' for 'KernelShapeType'! It is one of: RECTANGULAR, CIRCULAR.");
}

TEST_F(NMKernelScriptLinking, ValuesBeforeAFailureStayApplied)
{
    kernel->setRadius({{"3", "3"}});
    kernel->setNodata({"x"});
    EXPECT_EQ(linkError(), "Invalid value for 'Nodata'!");
    EXPECT_EQ(filter()->GetRadius()[0], 3u);
    EXPECT_EQ(attribute("Radius"), QStringLiteral("nm:Radius=\"3 3\""));
    // The input names come after the no-data value, so the failure there keeps them from being
    // recorded.
    EXPECT_TRUE(attribute("InputNames").isEmpty());
}

TEST_F(NMKernelScriptLinking, ParameterThatFailsToEvaluateIsLeftOutAndFailsTheStep)
{
    // No component of this model is called "Nobody", so the expression can't be evaluated.
    kernel->setKernelShapeType(QStringLiteral("$[Nobody:Shape]$"));
    ::testing::internal::CaptureStderr();
    EXPECT_THROW(link(), NMMfwException);
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(attribute("KernelShapeType").isEmpty());
    // KernelScript comes before KernelShapeType and Nodata after it, and both are recorded. An
    // expression that fails to evaluate thus doesn't stop the settings behind it, whereas a value
    // that evaluates but is refused does.
    EXPECT_FALSE(attribute("KernelScript").isEmpty());
    EXPECT_FALSE(attribute("Nodata").isEmpty());
}

TEST_F(NMKernelScriptLinking, InputsAreNamedByUserIDOrPosition)
{
    kernel->setNodata({"0"});
    setInputs({{"first", "second:0", "third"}});
    link();
    // "first" and "third" appear by user ID. "second:0" has none and becomes L1, from its position
    // 1 counted from zero.
    EXPECT_EQ(attribute("InputNames"), QStringLiteral("nm:InputNames=\"first L1 third\""));
}

TEST_F(NMKernelScriptLinking, StepWithoutInputsHasNoNames)
{
    kernel->setNodata({"0"});
    setInputs({});
    link();
    EXPECT_EQ(attribute("InputNames"), QStringLiteral("nm:InputNames=\"\""));
}

TEST_F(NMKernelScriptLinking, EveryStepRunsTheScriptAgainWithTheSameSettings)
{
    kernel->setNodata({"0"});
    link();
    kernel->update();
    // ITK runs a filter again when its modification time is newer than its last run. A later time
    // after linking is therefore what makes the script run in the next step.
    const itk::ModifiedTimeType ran = filter()->GetMTime();
    // the next step brings nothing new, yet a script may draw random numbers
    link();
    EXPECT_GT(filter()->GetMTime(), ran);
}

TEST_F(NMKernelScriptLinking, ThreadsAreCappedByTheFilter)
{
    kernel->setNodata({"0"});
    // Zero threads is raised to one.
    kernel->setNumThreads(0);
    link();
    EXPECT_EQ(filter()->GetNumberOfThreads(), 1u);

    NMScriptableKernelFilter2Wrapper* many =
        addKernel(QStringLiteral("many"), {"first"}, QStringLiteral("out = 1;"), 64);
    many->setNodata({"0"});
    many->instantiateObject();
    // Has to be read between making the filter and linking, since linking hands over the 64. With
    // 8 threads at this point the result is min(64, 8) = 8; with 128 it would be 64.
    const itk::ThreadIdType had = many->getInternalProc()->GetNumberOfThreads();
    many->linkInPipeline(0, ctrl.getRepository());
    EXPECT_EQ(many->getInternalProc()->GetNumberOfThreads(), std::min<itk::ThreadIdType>(64, had));
}

} // namespace
