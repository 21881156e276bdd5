/*
 * Checks the JavaScript kernel filter wrapper, first on its own (plug-in loading, defaults, pixel
 * types) and then as a step of a small model. NMJSKernelLinking builds that model: two test
 * sources feed the process "js". A test sets parameters as string lists, then calls linkStep(),
 * which hands them to the filter and returns the provenance entries, and reads the result after
 * update(). Values that must be refused go through linkParameterError() instead, which gives the
 * message of the failed link.
 */
#include <algorithm>
#include <memory>
#include <string>

#include <QThread>

#include <gtest/gtest.h>

#include "otbNMJSKernelFilter.h"

#include "NMJSKernelFilterWrapper.h"
#include "NMJSKernelFilterWrapperFactory.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMTestSourceProcess.h"
#include "NMTypedImageSupport.h"
#include "nmFilterTestSupport.h"
#include "nmNoData.h"

namespace
{
using FloatFilter = otb::NMJSKernelFilter<otb::Image<float, 2>, otb::Image<float, 2>>;

TEST(NMJSKernelPlugin, IsLoadedFromTheLibFolderAsJSMapKernelScript)
{
    nmplugintest::expectPlugin<NMJSKernelFilterWrapper, NMJSKernelFilterWrapperFactory>(
        "libjsmapalgebraplugin.so", "NMJSKernelFilterWrapper", "JSMapKernelScript", false);
}

TEST(NMJSKernelFilterWrapper, FreshProcessHasTheDefaults)
{
    NMJSKernelFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMJSKernelFilterWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getAuxDataIdx(), 1);
    EXPECT_EQ(w.property("KernelShapeType").toString(), QStringLiteral("RECTANGULAR"));
    EXPECT_EQ(w.property("KernelShapeEnum").toStringList(), (QStringList{"RECTANGULAR", "CIRCULAR"}));
    // The lower bound of 1 is applied before the cast, because a count below zero would turn into
    // a huge unsigned number.
    EXPECT_EQ(w.property("NumThreads").toUInt(), static_cast<unsigned int>(std::max(1, QThread::idealThreadCount())));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("Radius")), QStringLiteral("KernelRadius"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("Nodata")), QStringLiteral("NodataValue"));
    EXPECT_FALSE(w.property("OutputVarName").isValid());

    // the aux table's output exists before the filter, without table; others do not
    const QSharedPointer<NMItkDataObjectWrapper> aux = w.getOutput(1);
    ASSERT_FALSE(aux.isNull());
    EXPECT_EQ(aux->getDataObject(), nullptr);
    EXPECT_TRUE(aux->getOTBTab().IsNull());
    EXPECT_TRUE(w.getOutput(0).isNull());
    // Creating the filter makes the image output 0 appear. Index 2 stays null afterwards, so the
    // wrapper has no output beyond the image and the aux table.
    w.instantiateObject();
    EXPECT_FALSE(w.getOutput(0).isNull());
    EXPECT_TRUE(w.getOutput(2).isNull());
}

TEST(NMJSKernelFilterWrapper, EveryPixelTypePairAndDimensionMakesItsFilter)
{
    nmplugintest::expectAFilterPerPixelTypePair<NMJSKernelFilterWrapper>(
        nmplugintest::imagePairFilterName("NMJSKernelFilter"));
}

/** The process "js" over the test source "first" (UserID first) in a model. */
class NMJSKernelLinking : public nmplugintest::NMWriterModelTest
{
protected:
    // The base class goes first because ctrl and path() come from it. The sources must be in the
    // model before "js" names them as its inputs.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        ctrl.updateSettings(QStringLiteral("Workspace"), QString::fromStdString(path("")));
        addProcess(QStringLiteral("first"), new NMTestSourceProcess());
        addProcess(QStringLiteral("second"), new NMTestSourceProcess());
        // Only the first source gets a UserID, so scripts call it "first". The second is left
        // without one and shows up as "L1", from its place in the input list.
        ctrl.getComponent(QStringLiteral("first"))->setUserID(QStringLiteral("first"));
        js = qobject_cast<NMJSKernelFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMJSKernelFilterWrapper")));
        // A fatal failure here also keeps the test body from running, so the tests can use js
        // without a null check.
        ASSERT_NE(js, nullptr);
        js->setNumThreads(1);
        // An empty Nodata list fails the link, as BadValuesFailTheStep shows, so each test starts
        // with a usable value.
        js->setNodata({"0"});
        addProcess(QStringLiteral("js"), js, {"first", "second"});
    }

    NMJSKernelFilterWrapper* js = nullptr;
};

TEST_F(NMJSKernelLinking, RecordsTheValuesAndHandsTheScriptsOnAsWritten)
{
    const QString script =
        QStringLiteral("  (function(info) {\n    // first * 2 + 1\n    return first[info.centre_id] * 2 + 1;\n  })\n");
    // One radius value more than the image has dimensions: the provenance keeps all three, while
    // the filter takes only the first two, as the checks on GetRadius() show.
    js->setRadius({{"1", "2", "3"}});
    js->setKernelScript({script});
    js->setKernelShapeType(QStringLiteral("CIRCULAR"));
    js->setNodata({"-9"});
    const QStringList prov = linkStep(js);
    // The recorded script loses the blanks around it but keeps its inner line breaks and its
    // comment. Only the first six entries are compared, and their order matters.
    EXPECT_EQ(prov.mid(0, 6), (QStringList{"nm:Radius=\"1 2 3\"", "nm:KernelScript=\"" + script.trimmed() + "\"",
                                           "nm:InitScript=\"\"", "nm:KernelShapeType=\"CIRCULAR\"",
                                           "nm:Nodata=\"-9\"", "nm:InputNames=\"first L1\""}));
    auto* f = dynamic_cast<FloatFilter*>(js->getInternalProc());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetRadius()[0], 1u);
    EXPECT_EQ(f->GetRadius()[1], 2u);

    js->update();
    const QSharedPointer<NMItkDataObjectWrapper> out = js->getOutput(0);
    auto* image = dynamic_cast<otb::Image<float, 2>*>(out->getDataObject());
    ASSERT_NE(image, nullptr);
    auto* source = dynamic_cast<otb::Image<float, 2>*>(
        ctrl.getComponent(QStringLiteral("first"))->getOutput(0)->getDataObject());
    ASSERT_NE(source, nullptr);
    // One pixel away from the edge is enough to show that info.centre_id picks the pixel itself: a
    // source value of 10 would have to give 21.
    EXPECT_FLOAT_EQ(image->GetPixel({{4, 3}}), source->GetPixel({{4, 3}}) * 2 + 1);
}

TEST_F(NMJSKernelLinking, AWorkspaceNamedInTheFileSystemsEncodingHoldsTheAuxTable)
{
    // Must be declared before the folder is made and live to the end of the test, so that mkpath,
    // the run and the listing all happen while it is in force.
    nmplugintest::Latin1FileNames latin1;
    const QString workspace = qpath("r\u00e9sultats");
    ASSERT_TRUE(QDir().mkpath(workspace));
    ctrl.updateSettings(QStringLiteral("Workspace"), workspace);
    js->setKernelScript({QStringLiteral("(function(info) { return first[info.centre_id]; })")});
    linkStep(js);
    js->update();
    EXPECT_EQ(QDir(workspace).entryList({QStringLiteral("aux_*.ovd")}, QDir::Files).size(), 1);
}

TEST_F(NMJSKernelLinking, AnIntegerOutputTakesTheNodataWithoutItsFraction)
{
    // a result beyond the type's range is written as the nodata value, which the band carries
    js->setOutputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    js->setNodata({"-1.7"});
    // 1e12 is far beyond int, whose largest value is 2147483647, so pixels above 5 take the nodata
    // value and the others become 3.
    js->setKernelScript({QStringLiteral("(function(info) { return first > 5 ? 1e12 : 3; })")});
    const QStringList prov = linkStep(js);
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:Nodata=\"-1.7\""))) << prov.join(QLatin1Char(' ')).toStdString();
    js->update();
    auto* image = dynamic_cast<otb::Image<int, 2>*>(js->getOutput(0)->getDataObject());
    ASSERT_NE(image, nullptr);
    const NMNoData nodata = NMReadNoData(image->GetMetaDataDictionary());
    ASSERT_TRUE(nodata.has(0));
    // The provenance keeps "-1.7" as written, but the band carries -1: the fraction is cut off,
    // where rounding would give -2.
    EXPECT_EQ(nodata.value(0), -1.0);
    const std::vector<double> pixels = nmtest::pixelsOf(image);
    // Both values must occur, or one branch of the script went untested. The two counts must then
    // add up to the image size, which rules out any third value, such as a wrapped 1e12.
    EXPECT_NE(std::find(pixels.begin(), pixels.end(), -1.0), pixels.end());
    EXPECT_NE(std::find(pixels.begin(), pixels.end(), 3.0), pixels.end());
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), -1.0) + std::count(pixels.begin(), pixels.end(), 3.0),
              static_cast<long>(pixels.size()));
}

TEST_F(NMJSKernelLinking, BadValuesFailTheStep)
{
    // In order: a fractional radius, a negative radius, a Nodata that is no number, and an empty
    // Nodata list. The last two have a valid radius, so the error can only come from Nodata.
    const std::pair<QList<QStringList>, QStringList> cases[] = {
        {{{"2.5", "1"}}, {"0"}}, {{{"-1", "1"}}, {"0"}}, {{{"1", "1"}}, {"none"}}, {{{"1", "1"}}, {}}};
    const char* errors[] = {"Invalid value for 'Radius'!", "Invalid value for 'Radius'!", "Invalid value for 'Nodata'!",
                            "Invalid value for 'Nodata'!"};
    for (std::size_t i = 0; i < 4; ++i)
    {
        js->setRadius(cases[i].first);
        js->setNodata(cases[i].second);
        EXPECT_EQ(linkParameterError(js), errors[i]) << i;
    }

    // a Nodata beyond the output pixel type's range would be written as another value
    js->setNodata({"-2147483649"});
    js->setOutputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    EXPECT_EQ(linkParameterError(js),
              "Invalid value for 'Nodata'! The output pixel type int cannot hold -2147483649.");

    // a misspelt shape would run as a rectangle
    js->setNodata({"0"});
    js->setKernelShapeType(QStringLiteral("CIRCULAR "));
    EXPECT_EQ(linkParameterError(js), "Invalid value 'CIRCULAR ' for 'KernelShapeType'! It is one of: RECTANGULAR, CIRCULAR.");
}

} // namespace
