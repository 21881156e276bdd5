/*
 * Checks the process that combines several layers into unique identifiers, up to the point where
 * its filter, the driver, is ready to run; no images are combined here. The first tests cover
 * loading, defaults, setters and the choice of a driver from pixel types and dimension count. The
 * linking fixture then builds a model of two sources and the process, and its link() evaluates the
 * parameters of the current step and hands them to the driver. The tests read the result from both
 * ends: the provenance attributes that the process recorded and the values that the driver
 * received. Parameters have to be set before link(), which is what carries them over.
 */
#include <string>
#include <vector>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "otbUniqueCombinationFilter.h"

#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMTestSourceProcess.h"
#include "NMTypedImageSupport.h"
#include "NMUniqueCombinationFilterWrapper.h"
#include "NMUniqueCombinationFilterWrapperFactory.h"

namespace
{
using FloatToUShortDriver = otb::UniqueCombinationFilter<otb::Image<float, 2>, otb::Image<unsigned short, 2>>;

// ------------------------------------------------------------------ plug-in

TEST(NMCombinationPlugin, IsLoadedFromTheLibFolderAsTheSinkUniqueCombination)
{
    nmplugintest::expectPlugin<NMUniqueCombinationFilterWrapper, NMUniqueCombinationFilterWrapperFactory>(
        "libcombinationplugin.so", "NMUniqueCombinationFilterWrapper", "UniqueCombination", true);
}

TEST(NMUniqueCombinationFilterWrapper, FreshProcessHasTheDefaults)
{
    NMUniqueCombinationFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMUniqueCombinationFilterWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::UNKNOWNCOMPONENTTYPE);
    EXPECT_EQ(w.getInputNumBands(), 1u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_TRUE(w.getOutputImageFileName().isEmpty());
    EXPECT_TRUE(w.getInputNodata().isEmpty());
    // Pairs of a property's name and the name under which it is shown to the user.
    const std::pair<const char*, const char*> shown[] = {{"NMInputComponentType", "InputPixelType"},
                                                         {"NMOutputComponentType", "OutputPixelType"},
                                                         {"OutputNumDimensions", "NumDimensions"},
                                                         {"OutputImageFileName", "OutputImageFileName"},
                                                         {"InputNodata", "NodataValue"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // These properties have no display name, which getUserProperty() reports as an empty text.
    for (const char* hidden : {"InputNumDimensions", "InputNumBands", "OutputNumBands"})
    {
        EXPECT_TRUE(w.getUserProperty(QLatin1String(hidden)).isEmpty()) << hidden;
    }
}

TEST(NMUniqueCombinationFilterWrapper, SettersStoreAndSignalEveryChange)
{
    NMUniqueCombinationFilterWrapper w;
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setOutputImageFileName({"units.img"});
    // The outer list has one entry per iteration step and the inner list holds the texts of that
    // step, so this is one step with two texts.
    w.setInputNodata({{"0", "255"}});
    w.setInputNodata({{"0", "255"}});
    // a setter emits whether or not the value changed
    EXPECT_EQ(changed.count(), 3);
    // Reads the value back through Qt's property system. value() gives an empty list when the
    // stored type can't be converted, so this also checks the property's declared type.
    EXPECT_EQ(w.property("InputNodata").value<QList<QStringList>>(), (QList<QStringList>{{"0", "255"}}));
}

// ------------------------------------------------------------------ dispatch

TEST(NMUniqueCombinationFilterWrapper, EveryPixelTypePairAndDimensionMakesItsDriver)
{
    nmplugintest::expectAFilterPerPixelTypePair<NMUniqueCombinationFilterWrapper>(
        nmplugintest::imagePairFilterName("UniqueCombinationFilter"));
}

// Each case brings an input type, an output type and a dimension count for which there is no
// driver.
class NMUniqueCombinationOutside : public ::testing::TestWithParam<nmplugintest::PixelPairOutsideCase>
{
};

TEST_P(NMUniqueCombinationOutside, HasNoDriverAndItsUpdateSaysSo)
{
    const nmplugintest::PixelPairOutsideCase& c = GetParam();
    NMUniqueCombinationFilterWrapper w;
    w.setInputNMComponentType(c.in);
    w.setOutputNMComponentType(c.out);
    w.setOutputNumDimensions(c.dims);
    nmplugintest::expectOutside(w, c.in);
    // Without a driver there is no table object at all. With one, as in the next test, the table
    // wrapper exists but holds no data object.
    EXPECT_TRUE(w.getRAT(0).isNull());
}

INSTANTIATE_TEST_SUITE_P(Cases, NMUniqueCombinationOutside, nmplugintest::pixelPairOutsideCases(),
                         nmplugintest::pixelPairOutsideName);

TEST(NMUniqueCombinationFilterWrapper, InputsAndTablesGoToTheirPositions)
{
    NMUniqueCombinationFilterWrapper w;
    w.setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    w.setOutputNMComponentType(NMItkDataObjectWrapper::NM_UINT);
    w.instantiateObject();
    const auto image = nmplugintest::typedImage(otb::ImageIOBase::UCHAR, 2, 3, 2, [](int x, int) { return x; });
    w.setNthInput(0, image, QStringLiteral("soil"));
    // Caught by hand because both the kind and the text of the exception are checked; EXPECT_THROW
    // would look at its class alone.
    try
    {
        // Position 1 gets short pixels while the process takes uchar, and the message has to name
        // that position and the input's name.
        w.setNthInput(1, nmplugintest::typedImage(otb::ImageIOBase::SHORT, 2, 3, 2, [](int, int) { return 0; }),
                      QStringLiteral("slope"));
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getDescription(), "Input 1 ('slope') is no 2-dimensional image of uchar pixels, which "
                                      "UniqueCombination takes!");
    }
    // the output image and the table object stay empty: the results are files
    const QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(0);
    // Asserted rather than expected, since the next lines dereference the pointer.
    ASSERT_FALSE(out.isNull());
    ASSERT_NE(out->getDataObject(), nullptr);
    ASSERT_FALSE(out->getOTBTab().IsNull());
    EXPECT_EQ(out->getOTBTab()->GetNumRows(), 0);
    EXPECT_EQ(w.getRAT(0)->getDataObject(), nullptr);
}

// ------------------------------------------------------------------ linking

class NMUniqueCombinationLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        // The file names in the tests refer to this setting, so it has to be there before the
        // first link().
        ctrl.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/data/ws"));
        for (const char* name : {"soilReader", "slopeReader"})
        {
            addProcess(QLatin1String(name), new NMTestSourceProcess());
        }
        // The second source gets no user ID on purpose of contrast: its layer is then named by its
        // position, "L1", as the tests below expect.
        ctrl.getComponent(QStringLiteral("soilReader"))->setUserID(QStringLiteral("soil"));
        proc = addProcess(QStringLiteral("UniqueCombination1"), new NMUniqueCombinationFilterWrapper(),
                          {QStringLiteral("soilReader"), QStringLiteral("slopeReader")});
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UINT);
    }

    /*! Links the parameters of the root's current step; the provenance attributes recorded. */
    QStringList link()
    {
        // The 0 is no step number that the tests vary: they move the root's iteration step
        // instead, and the parameters follow that one.
        proc->linkInPipeline(0, ctrl.getRepository());
        // the end of a run lets the process link again
        if (proc->getInternalProc() != nullptr)
        {
            proc->getInternalProc()->InvokeEvent(itk::EndEvent());
        }
        return proc->getRunTimeParaProvN();
    }

    // Links and gives back the error text, or an empty text when linking succeeded. Other kinds of
    // exception pass through and fail the test. The source of the error must be the component's
    // name, so that a message can be traced to its step in the model.
    std::string linkError()
    {
        try
        {
            link();
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getSource(), "UniqueCombination1");
            return e.getDescription();
        }
        return std::string();
    }

    using FloatDriver = otb::UniqueCombinationFilter<otb::Image<float, 2>, otb::Image<unsigned int, 2>>;
    // Asks the process anew on each call, because a change of pixel type replaces the driver and
    // would leave a stored pointer behind. The result is null when there is no driver or when it
    // was made for types other than float and unsigned int in two dimensions.
    FloatDriver* driver() const { return dynamic_cast<FloatDriver*>(proc->getInternalProc()); }

    // Created in SetUp() and handed to the model there; the fixture doesn't delete it.
    NMUniqueCombinationFilterWrapper* proc = nullptr;
};

TEST_F(NMUniqueCombinationLinking, HandsOverAndRecordsTheStepsSettings)
{
    proc->setOutputImageFileName({"$[ORVANE:Workspace]$/units.img"});
    // Values may share a text: "0 -1" is split at the blank, so two texts give the three values 0,
    // -1 and 255.
    proc->setInputNodata({{"0 -1", "255"}});
    const QStringList prov = link();
    // Compares the first six attributes and leaves those after them alone. The order is fixed:
    // file name, then nodata values, then layer names.
    EXPECT_EQ(prov.mid(0, 6), (QStringList{"nm:OutputImageFileName=\"/data/ws/units.img\"", "nm:InputNodata-0=\"0\"",
                                           "nm:InputNodata-1=\"-1\"", "nm:InputNodata-2=\"255\"",
                                           "nm:InputUserID-0=\"soil\"", "nm:InputUserID-1=\"L1\""}));
    ASSERT_NE(driver(), nullptr);
    EXPECT_EQ(driver()->GetOutputImageFileName(), "/data/ws/units.img");
    EXPECT_EQ(driver()->GetWorkspace(), "/data/ws");
    EXPECT_EQ(driver()->GetInputNodata(), (std::vector<long long>{0, -1, 255}));
    // The names follow the order of the inputs: the first has its user ID, the second falls back
    // to "L" and its position.
    EXPECT_EQ(driver()->GetImageNames(), (std::vector<std::string>{"soil", "L1"}));
}

TEST_F(NMUniqueCombinationLinking, TheWorkspaceAndOutputFileNameReachTheFilterInTheFileSystemsEncoding)
{
    // The accented letter is the single byte E9 in Latin-1 but the two bytes C3 A9 in UTF-8, so
    // the expected texts below tell the two encodings apart.
    nmplugintest::Latin1FileNames latin1;
    ctrl.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/data/r\u00e9sultats"));
    proc->setOutputImageFileName({"$[ORVANE:Workspace]$/unit\u00e9s.img"});
    link();
    ASSERT_NE(driver(), nullptr);
    // A hexadecimal escape runs on for as long as hexadecimal digits follow. It ends after E9 here
    // because "s" is none; a following letter from a to f would become part of it.
    EXPECT_EQ(driver()->GetWorkspace(), "/data/r\xe9sultats");
    EXPECT_EQ(driver()->GetOutputImageFileName(), "/data/r\xe9sultats/unit\xe9s.img");
}

TEST_F(NMUniqueCombinationLinking, EmptyListsHandOverEmptyValues)
{
    proc->setOutputImageFileName({});
    proc->setInputComponents({});
    // The whole list is compared: with no inputs and no nodata values, the empty file name is the
    // one attribute left.
    EXPECT_EQ(link(), (QStringList{"nm:OutputImageFileName=\"\""}));
    EXPECT_EQ(driver()->GetOutputImageFileName(), "");
    EXPECT_EQ(driver()->GetWorkspace(), "/data/ws");
    EXPECT_TRUE(driver()->GetInputNodata().empty());
    EXPECT_TRUE(driver()->GetImageNames().empty());
}

TEST_F(NMUniqueCombinationLinking, AFileNameThatFailsToEvaluateHandsOverTheRestAndFailsTheStep)
{
    // The expression refers to a component that the model doesn't have.
    proc->setOutputImageFileName({"$[Nobody:Name]$"});
    proc->setInputNodata({{"7"}});
    ::testing::internal::CaptureStderr();
    const std::string error = linkError();
    ::testing::internal::GetCapturedStderr();
    // Searches for a part of the message, since the text around it isn't fixed here.
    EXPECT_NE(error.find("Parameter 'OutputImageFileName' of step 1 could not be evaluated"), std::string::npos)
        << error;
    // the other settings of the step are handed over before the step fails
    EXPECT_EQ(proc->getRunTimeParaProvN().mid(0, 1), (QStringList{"nm:InputNodata-0=\"7\""}));
    ASSERT_NE(driver(), nullptr);
    EXPECT_EQ(driver()->GetOutputImageFileName(), "");
    // The workspace stays empty as well when the file name fails, although the controller has one;
    // an empty file name, as in the test before, lets it through.
    EXPECT_EQ(driver()->GetWorkspace(), "");
    EXPECT_EQ(driver()->GetInputNodata(), std::vector<long long>{7});
}

TEST_F(NMUniqueCombinationLinking, LaterStepsUseUpTheLastEntry)
{
    // Three entries for six steps: at step 6 there is no entry of its own left, so the last one,
    // "c.img", still holds.
    proc->setOutputImageFileName({"a.img", "b.img", "c.img"});
    root->setNumIterations(6);
    root->setIterationStep(6);
    link();
    EXPECT_EQ(driver()->GetOutputImageFileName(), "c.img");
}

TEST_F(NMUniqueCombinationLinking, ANodataTextThatIsNoWholeNumberFailsTheStep)
{
    proc->setInputNodata({{"1", "2"}});
    // A first link with good values gives the driver the list {1, 2}, which shows below whether a
    // failed link has touched it.
    link();
    // A fraction, a hexadecimal number and a pair of quotes: none of them reads as a decimal whole
    // number.
    for (const QString& bad : {QStringLiteral("2.5"), QStringLiteral("0x10"), QStringLiteral("''")})
    {
        proc->setInputNodata({{"3", bad}});
        // The error text doesn't repeat the bad value, so it is added to the failure message.
        EXPECT_EQ(linkError(), "Invalid value for 'InputNodata'!") << bad.toStdString();
        // the values before the bad text are recorded, but the driver keeps the earlier list
        EXPECT_TRUE(proc->getRunTimeParaProvN().contains(QStringLiteral("nm:InputNodata-0=\"3\"")));
        EXPECT_EQ(driver()->GetInputNodata(), (std::vector<long long>{1, 2}));
    }
}

TEST_F(NMUniqueCombinationLinking, ADriverOfAnotherDimensionFailsTheLinkAndATypeChangeMakesANewOne)
{
    link();
    // The driver from the link above is still the two-dimensional one. The next link finds that it
    // doesn't fit and fails instead of building another.
    proc->setOutputNumDimensions(3);
    EXPECT_EQ(linkError(), "We're trying to link, but the filter doesn't seem to be initialised properly!");

    proc->setOutputNumDimensions(2);
    proc->setOutputNMComponentType(NMItkDataObjectWrapper::NM_USHORT);
    // A new pixel type, unlike a new dimension count, marks the process as not initialised, and
    // that makes the next link build a driver of the new type.
    EXPECT_FALSE(proc->isInitialised());
    link();
    // driver() would give null here, as it looks for unsigned int output.
    EXPECT_NE(dynamic_cast<FloatToUShortDriver*>(proc->getInternalProc()), nullptr);
}

} // namespace
