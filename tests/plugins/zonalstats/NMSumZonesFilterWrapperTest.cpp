/*
 * Checks how NMSumZonesFilterWrapper turns pixel-type settings, named inputs and text parameters
 * into a configured otb::SumZonesFilter. The early tests look at a lone wrapper: its defaults, its
 * change signal, and which filter it makes for a pair of pixel types. The role tests feed it
 * images and read the filter's input slots back. The linking tests place the wrapper in a model
 * controller, call linkInPipeline, then compare what reached the filter with the provenance
 * strings recorded on the way. A filter must exist before inputs are set, and type settings must
 * be made before it is created.
 */
#include <string>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "otbSumZonesFilter.h"

#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMSumZonesFilterWrapper.h"
#include "NMSumZonesFilterWrapperFactory.h"
#include "NMTypedImageSupport.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;
using FloatIntFilter = otb::SumZonesFilter<otb::Image<float, 2>, otb::Image<int, 2>>;

// ------------------------------------------------------------------ plug-in

TEST(NMZonalStatsPlugin, IsLoadedFromTheLibFolderAsSummarizeZones)
{
    nmplugintest::expectPlugin<NMSumZonesFilterWrapper, NMSumZonesFilterWrapperFactory>(
        "libzonalstatsplugin.so", "NMSumZonesFilterWrapper", "SummarizeZones", false);
}

TEST(NMSumZonesFilterWrapper, FreshProcessHasTheDefaults)
{
    NMSumZonesFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMSumZonesFilterWrapper"));
    // The input type is that of the value image and the output type that of the zone image, so the
    // default filter is the one FloatIntFilter names.
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::INT);
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getInputNumBands(), 1u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_TRUE(w.getIgnoreNodataValue().isEmpty());
    EXPECT_TRUE(w.getNodataValue().isEmpty());
    EXPECT_TRUE(w.getHaveMaxKeyRows().isEmpty());
    EXPECT_TRUE(w.getZoneTableFileName().isEmpty());
    EXPECT_FALSE(w.isInitialised());

    // Pairs a property with the name shown to the user. The two component types get names that
    // tell their roles, while the others keep their own.
    const std::pair<const char*, const char*> shown[] = {
        {"NMInputComponentType", "ValueImagePixelType"}, {"NMOutputComponentType", "ZoneImagePixelType"},
        {"OutputNumDimensions", "NumDimensions"},        {"IgnoreNodataValue", "IgnoreNodataValue"},
        {"NodataValue", "NodataValue"},                  {"HaveMaxKeyRows", "HaveMaxKeyRows"},
        {"ZoneTableFileName", "ZoneTableFileName"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // An empty user property means that no display name is registered for these three.
    for (const char* hidden : {"InputNumDimensions", "InputNumBands", "OutputNumBands"})
    {
        EXPECT_TRUE(w.getUserProperty(QLatin1String(hidden)).isEmpty()) << hidden;
    }
    // The reverse lookup has to lead from the shown name back to the real property.
    EXPECT_EQ(w.mapDisplayToPropertyName(QStringLiteral("ZoneImagePixelType")), QStringLiteral("NMOutputComponentType"));
}

TEST(NMSumZonesFilterWrapper, SettersStoreAndSignalEveryTime)
{
    NMSumZonesFilterWrapper w;
    // The spy is connected before the first setter runs, otherwise early signals would be missed.
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setIgnoreNodataValue({"1"});
    w.setNodataValue({"-9999"});
    w.setHaveMaxKeyRows({"0"});
    w.setZoneTableFileName({"zones.ovd"});
    // Repeats the value already stored. It is the fifth call and must give the fifth signal, so
    // the setter does not skip equal values.
    w.setZoneTableFileName({"zones.ovd"});
    EXPECT_EQ(changed.count(), 5);
    EXPECT_EQ(w.property("NodataValue").toStringList(), QStringList{"-9999"});
    EXPECT_EQ(w.property("ZoneTableFileName").toStringList(), QStringList{"zones.ovd"});
}

// ------------------------------------------------------------------ dispatch

TEST(NMSumZonesFilterWrapper, EveryPixelTypePairAndDimensionMakesItsFilter)
{
    nmplugintest::expectAFilterPerPixelTypePair<NMSumZonesFilterWrapper>(
        nmplugintest::imagePairFilterName("SumZonesFilter"));
}

class NMSumZonesOutside : public ::testing::TestWithParam<nmplugintest::PixelPairOutsideCase>
{
};

// With a combination that has no filter, the raster attribute table request has to give a null
// pointer.
TEST_P(NMSumZonesOutside, HasNoFilterAndItsUpdateSaysSo)
{
    const nmplugintest::PixelPairOutsideCase& c = GetParam();
    NMSumZonesFilterWrapper w;
    w.setInputNMComponentType(c.in);
    w.setOutputNMComponentType(c.out);
    w.setOutputNumDimensions(c.dims);
    nmplugintest::expectOutside(w, c.in);
    EXPECT_TRUE(w.getRAT(0).isNull());
}

INSTANTIATE_TEST_SUITE_P(Cases, NMSumZonesOutside, nmplugintest::pixelPairOutsideCases(),
                         nmplugintest::pixelPairOutsideName);

// ------------------------------------------------------------------ inputs

struct RoleCase
{
    // Becomes part of the test's name, so it has to be unique within the suite and made of letters
    // and digits.
    const char* label;
    std::vector<std::pair<QString, Code>> inputs; // name and pixel type, by index
    int zoneInput;                                // which input became the zone image, -1 none
    // Index of the input that became the value image, with -1 for none as above.
    int valueInput;
    // Names under which the filter holds its inputs, in lower case and sorted, because the test
    // sorts what it finds before comparing.
    QStringList namedInputs;
};

class NMSumZonesRoles : public ::testing::TestWithParam<RoleCase>
{
};

// Slot 0 of the filter is the zone image and slot 1 the value image, whatever the order in which
// the inputs are set. A word in the name decides the role first; the index counts only when the
// name holds neither word.
TEST_P(NMSumZonesRoles, FollowTheNameThenThePosition)
{
    const RoleCase& c = GetParam();
    NMSumZonesFilterWrapper w;
    // Makes the filter with the default float and int pixels, so the inputs below have a filter to
    // go to.
    w.instantiateObject();
    // Holds a reference to each image until the end, so the pointers compared below stay valid.
    std::vector<QSharedPointer<NMItkDataObjectWrapper>> images;
    for (std::size_t i = 0; i < c.inputs.size(); ++i)
    {
        images.push_back(nmplugintest::typedImage(c.inputs[i].second, 2, 3, 2, [](int x, int) { return x; }));
        w.setNthInput(static_cast<unsigned int>(i), images.back(), c.inputs[i].first);
    }
    auto* filter = dynamic_cast<FloatIntFilter*>(w.getInternalProc());
    ASSERT_NE(filter, nullptr);
    const auto indexed = filter->GetIndexedInputs();
    // Reads a slot without running past the end: the filter may have fewer indexed inputs than the
    // test asks for, and a missing slot counts as null.
    const auto at = [&](std::size_t slot) -> itk::DataObject* {
        return slot < indexed.size() ? indexed[slot].GetPointer() : nullptr;
    };
    EXPECT_EQ(at(0), c.zoneInput < 0 ? nullptr : images[c.zoneInput]->getDataObject());
    EXPECT_EQ(at(1), c.valueInput < 0 ? nullptr : images[c.valueInput]->getDataObject());
    QStringList named;
    for (const std::string& name : filter->GetInputNames())
    {
        // ITK lists the indexed inputs under these names too. They are dropped so that only names
        // given by the wrapper remain.
        if (name != "Primary" && name != "_1")
        {
            named << QString::fromStdString(name);
        }
    }
    named.sort();
    EXPECT_EQ(named, c.namedInputs);
}

// In ValuesFirst the names overrule the order: index 0 goes to slot 1 and index 1 to slot 0. In
// NeitherWordByPosition index 0 becomes the zone image and index 1 the value image, while the
// third input gets no role and its name is not registered either.
INSTANTIATE_TEST_SUITE_P(
    Cases, NMSumZonesRoles,
    ::testing::Values(
        RoleCase{"ValuesFirst",
                 {{"Values", otb::ImageIOBase::FLOAT}, {"Zones", otb::ImageIOBase::INT}},
                 1, 0, {"values", "zones"}},
        // "zone" is asked first
        RoleCase{"ZoneValues", {{"zone_values", otb::ImageIOBase::INT}}, 0, -1, {"zone_values"}},
        // "valueZones" holds "zone"; "dem" holds neither and takes the value role at index 1
        RoleCase{"ValueZonesAndAPlainName",
                 {{"valueZones", otb::ImageIOBase::INT}, {"dem", otb::ImageIOBase::FLOAT}},
                 0, 1, {"dem", "valuezones"}},
        RoleCase{"NeitherWordByPosition",
                 {{"ImageReader1", otb::ImageIOBase::INT},
                  {"ImageReader2", otb::ImageIOBase::FLOAT},
                  {"ImageReader3", otb::ImageIOBase::FLOAT}},
                 0, 1, {"imagereader1", "imagereader2"}},
        RoleCase{"EmptyNamesByPosition",
                 {{"", otb::ImageIOBase::INT}, {"", otb::ImageIOBase::FLOAT}, {"", otb::ImageIOBase::FLOAT}},
                 0, 1, {}}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.label); });

TEST(NMSumZonesFilterWrapper, AnInputOfAnotherTypeFailsTheStepNamingIt)
{
    // Both inputs arrive at index 1. "Zones" is still checked as the zone input because of its
    // name, and short pixels fail there. "values" has the right float pixels but three dimensions,
    // which is enough to be refused.
    struct Case
    {
        QString name;
        Code code;
        unsigned int dims;
        const char* message;
    } cases[] = {
        {"Zones", otb::ImageIOBase::SHORT, 2,
         "Input 1 ('Zones') is no 2-dimensional image of int pixels, which the zone input of SummarizeZones takes!"},
        {"values", otb::ImageIOBase::FLOAT, 3,
         "Input 1 ('values') is no 2-dimensional image of float pixels, which the value input of SummarizeZones "
         "takes!"}};
    for (const Case& c : cases)
    {
        NMSumZonesFilterWrapper w;
        w.instantiateObject();
        try
        {
            w.setNthInput(1, nmplugintest::typedImage(c.code, c.dims, 3, 2, [](int, int) { return 1; }), c.name);
            // Reached only if setNthInput returned normally, which would otherwise let the test
            // pass without checking anything.
            ADD_FAILURE() << "no exception";
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
            EXPECT_EQ(e.getDescription(), c.message);
        }
    }
}

// ------------------------------------------------------------------ linking

class NMSumZonesLinking : public nmplugintest::NMWriterModelTest
{
protected:
    // The base class goes first, since the lines after it use its controller and addProcess. The
    // three values set here are valid, so a test needs to change only the parameter it is about.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        ctrl.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/data/ws"));
        proc = addProcess(QStringLiteral("SummarizeZones1"), new NMSumZonesFilterWrapper());
        proc->setIgnoreNodataValue({"1"});
        proc->setNodataValue({"-9999"});
        proc->setHaveMaxKeyRows({"0"});
    }

    // Links the step and returns the provenance recorded for its parameters. An exception passes
    // through to the caller.
    QStringList link()
    {
        proc->linkInPipeline(0, ctrl.getRepository());
        return proc->getRunTimeParaProvN();
    }

    // Links and returns the description of the failure, or an empty string when nothing was
    // thrown, so comparing with an expected message also catches a missing failure. The
    // exception's source has to be the component's name.
    std::string linkError()
    {
        try
        {
            link();
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getSource(), "SummarizeZones1");
            return e.getDescription();
        }
        return std::string();
    }

    // Gives null if there is no filter or if its pixel types or dimension differ from TFilter. The
    // wrapper keeps the filter, so callers must not delete it.
    template <class TFilter = FloatIntFilter>
    TFilter* filter() const
    {
        return dynamic_cast<TFilter*>(proc->getInternalProc());
    }

    NMSumZonesFilterWrapper* proc = nullptr;
};

// The list comparison also fixes the order of the entries. The flag "2" counts as true and is
// recorded as "1", the nodata text is recorded as written, and the table file name is recorded
// with its expression already replaced by the workspace path.
TEST_F(NMSumZonesLinking, HandsOverAndRecordsTheStepsSettings)
{
    proc->setIgnoreNodataValue({"2"});
    proc->setNodataValue({"-9999.7"});
    proc->setHaveMaxKeyRows({"1"});
    proc->setZoneTableFileName({"$[ORVANE:Workspace]$/zones.ovd"});
    EXPECT_EQ(link(), (QStringList{"nm:IgnoreNodataValue=\"1\"", "nm:NodataValue=\"-9999.7\"",
                                   "nm:HaveMaxKeyRows=\"1\"", "nm:ZoneTableFileName=\"/data/ws/zones.ovd\""}));
    ASSERT_NE(filter(), nullptr);
    EXPECT_TRUE(filter()->GetIgnoreNodataValue());
    EXPECT_FLOAT_EQ(filter()->GetNodataValue(), -9999.7f);
    EXPECT_TRUE(filter()->GetHaveMaxKeyRows());
    EXPECT_EQ(filter()->GetZoneTableFileName(), "/data/ws/zones.ovd");
    EXPECT_EQ(filter()->GetWorkspace(), "/data/ws");
}

// The text is converted to the pixel type of the value image: for int, -9999.7 loses its fraction
// and becomes -9999, not -10000.
TEST_F(NMSumZonesLinking, NodataTakesTheValuePixelType)
{
    struct Case
    {
        NMItkDataObjectWrapper::NMComponentType type;
        const char* text;
        double expected;
    } cases[] = {{NMItkDataObjectWrapper::NM_INT, "-9999.7", -9999},
                 {NMItkDataObjectWrapper::NM_DOUBLE, "-9999.7", -9999.7},
                 {NMItkDataObjectWrapper::NM_FLOAT, "0.1", static_cast<double>(0.1f)},
                 // a value beyond the type's range takes the range's end
                 {NMItkDataObjectWrapper::NM_SHORT, "1e12", 32767}};
    int n = 0;
    for (const Case& c : cases)
    {
        // The fixture already holds SummarizeZones1, so the loop's steps are numbered from 2.
        auto* own = addProcess(QStringLiteral("SummarizeZones%1").arg(++n + 1), new NMSumZonesFilterWrapper());
        own->setInputNMComponentType(c.type);
        own->setIgnoreNodataValue({"1"});
        own->setNodataValue({QLatin1String(c.text)});
        own->setHaveMaxKeyRows({"0"});
        own->linkInPipeline(0, ctrl.getRepository());
        // A failed ASSERT leaves only the lambda, not the test. The value then stays 0, which
        // matches none of the expected numbers, so the check below fails as well.
        double nodata = 0;
        NMDispatchPixel(own->getInputComponentType(), [&](auto pixel) {
            using T = typename decltype(pixel)::Type;
            auto* f = dynamic_cast<otb::SumZonesFilter<otb::Image<T, 2>, otb::Image<int, 2>>*>(own->getInternalProc());
            ASSERT_NE(f, nullptr);
            nodata = static_cast<double>(f->GetNodataValue());
        });
        EXPECT_EQ(nodata, c.expected) << c.text;
        // Provenance keeps the user's text, even where the filter got a truncated or limited
        // number.
        EXPECT_TRUE(own->getRunTimeParaProvN().contains(QStringLiteral("nm:NodataValue=\"%1\"").arg(c.text)));
    }
}

TEST_F(NMSumZonesLinking, TheWorkspaceAndTableFileNameReachTheFilterInTheFileSystemsEncoding)
{
    // Has to be in place before the link, which is when the names are converted to bytes.
    nmplugintest::Latin1FileNames latin1;
    ctrl.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/data/r\u00e9sultats"));
    proc->setZoneTableFileName({"$[ORVANE:Workspace]$/zones.ovd"});
    link();
    ASSERT_NE(filter(), nullptr);
    // The accented letter must arrive as the single byte E9; UTF-8 would give the two bytes C3 A9.
    // The escape ends there because the following s is no hex digit.
    EXPECT_EQ(filter()->GetWorkspace(), "/data/r\xe9sultats");
    EXPECT_EQ(filter()->GetZoneTableFileName(), "/data/r\xe9sultats/zones.ovd");
}

// Unlike the other three parameters' lists in this fixture, this one may be empty: the link
// succeeds, records an empty name and still passes on the workspace.
TEST_F(NMSumZonesLinking, AnEmptyTableFileNameLeavesTheChoiceToTheFilter)
{
    proc->setZoneTableFileName({});
    EXPECT_TRUE(link().contains(QStringLiteral("nm:ZoneTableFileName=\"\"")));
    EXPECT_EQ(filter()->GetZoneTableFileName(), "");
    EXPECT_EQ(filter()->GetWorkspace(), "/data/ws");
}

TEST_F(NMSumZonesLinking, ATableFileNameThatFailsToEvaluateHandsNothingOverAndFailsTheStep)
{
    proc->setZoneTableFileName({"$[Nobody:Name]$"});
    ::testing::internal::CaptureStderr();
    // Runs between capturing and releasing stderr, so messages printed during the failing
    // evaluation stay out of the test output.
    const std::string error = linkError();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find("Parameter 'ZoneTableFileName' of step 1 could not be evaluated"), std::string::npos) << error;
    EXPECT_TRUE(proc->getRunTimeParaProvN().filter(QStringLiteral("ZoneTableFileName")).isEmpty());
    // The workspace is held back together with the file name, so the filter never gets one without
    // the other here.
    EXPECT_EQ(filter()->GetWorkspace(), "");
    EXPECT_EQ(filter()->GetZoneTableFileName(), "");
}

// Uses a controller of its own, because the fixture's already has a Workspace setting. The file
// name contains no expression and therefore arrives unchanged.
TEST_F(NMSumZonesLinking, WithoutAWorkspaceSettingTheWorkspaceIsEmpty)
{
    NMModelController bare;
    auto* root2 = new NMSequentialIterComponent();
    root2->setObjectName(QStringLiteral("root"));
    bare.addComponent(root2);
    auto* comp = new NMSequentialIterComponent();
    comp->setObjectName(QStringLiteral("SummarizeZones1"));
    auto* own = new NMSumZonesFilterWrapper();
    comp->setProcess(own);
    bare.addComponent(comp, root2);
    own->setIgnoreNodataValue({"0"});
    own->setNodataValue({"0"});
    own->setHaveMaxKeyRows({"0"});
    own->setZoneTableFileName({"z.ovd"});
    own->linkInPipeline(0, bare.getRepository());
    auto* f = dynamic_cast<FloatIntFilter*>(own->getInternalProc());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetWorkspace(), "");
    EXPECT_EQ(f->GetZoneTableFileName(), "z.ovd");
}

// The list has three entries and the root stands at step 6, so the last entry, 3, is used. The
// flags, with one entry each, are reused in the same way.
TEST_F(NMSumZonesLinking, LaterStepsUseUpTheLastEntry)
{
    proc->setNodataValue({"1", "2", "3"});
    root->setNumIterations(6);
    root->setIterationStep(6);
    link();
    EXPECT_EQ(filter()->GetNodataValue(), 3.0f);
}

struct BadValue
{
    const char* label;
    QStringList ignore;
    QStringList nodata;
    QStringList maxKeyRows;
    const char* error;
};

// The fixture already derives from a gtest base, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NMSumZonesBadValues : public NMSumZonesLinking, public ::testing::WithParamInterface<BadValue>
{
};

TEST_P(NMSumZonesBadValues, FailTheStep)
{
    proc->setIgnoreNodataValue(GetParam().ignore);
    proc->setNodataValue(GetParam().nodata);
    proc->setHaveMaxKeyRows(GetParam().maxKeyRows);
    EXPECT_EQ(linkError(), GetParam().error);
}

// Each row spoils one parameter and keeps the others valid, so the message can only come from that
// one. A flag has to be an integer: "1.0" is refused although "2" is accepted elsewhere.
INSTANTIATE_TEST_SUITE_P(
    Values, NMSumZonesBadValues,
    ::testing::Values(BadValue{"IgnoreTrue", {"true"}, {"0"}, {"0"}, "Invalid value for 'IgnoreNodataValue'!"},
                      BadValue{"IgnoreFraction", {"1.0"}, {"0"}, {"0"}, "Invalid value for 'IgnoreNodataValue'!"},
                      BadValue{"NoIgnoreEntries", {}, {"0"}, {"0"}, "Invalid value for 'IgnoreNodataValue'!"},
                      BadValue{"TextNodata", {"1"}, {"none"}, {"0"}, "Invalid value for 'NodataValue'!"},
                      BadValue{"NoNodataEntries", {"1"}, {}, {"0"}, "Invalid value for 'NodataValue'!"},
                      BadValue{"MaxKeyRowsText", {"1"}, {"0"}, {"yes"}, "Invalid value for 'HaveMaxKeyRows'!"}),
    [](const ::testing::TestParamInfo<BadValue>& info) { return std::string(info.param.label); });

// Parameters are applied one after another without rollback: the flag has reached the filter and
// the provenance before the empty nodata list stops the link. The nodata value is required even
// though the flag is "0".
TEST_F(NMSumZonesLinking, SettingsBeforeAFailureStayApplied)
{
    proc->setIgnoreNodataValue({"0"});
    proc->setNodataValue({});
    EXPECT_EQ(linkError(), "Invalid value for 'NodataValue'!");
    EXPECT_FALSE(filter()->GetIgnoreNodataValue());
    EXPECT_EQ(proc->getRunTimeParaProvN(), QStringList{"nm:IgnoreNodataValue=\"0\""});
}

TEST_F(NMSumZonesLinking, AFilterOfAnotherDimensionFailsTheLink)
{
    // The filter is made for two dimensions before the setting changes to three. The link then
    // reports the mismatch and does not replace the filter.
    proc->instantiateObject();
    proc->setOutputNumDimensions(3);
    EXPECT_EQ(linkError(), "We're trying to link, but the filter doesn't seem to be initialised properly!");
}

} // namespace
