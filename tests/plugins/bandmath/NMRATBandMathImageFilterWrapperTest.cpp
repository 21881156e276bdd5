/*
 * Checks the process class that puts the band-math filter into a model, first alone and then
 * linked to reader steps. The first tests cover defaults, the counting of expressions, the filter
 * made for each pixel type and dimension, and what the output getters return before and after
 * that. The linking fixture builds a small model of two readers and the process calc; its tests
 * set parameters, link the step, and look at the recorded provenance, the error texts or the
 * calculated pixels. Changed parameters reach the filter only when the step is linked again.
 */
#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "otbRATBandMathImageFilter.h"

#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMRATBandMathImageFilterWrapper.h"
#include "NMRATBandMathImageFilterWrapperFactory.h"
#include "NMTestSourceProcess.h"
#include "NMTypedImageSupport.h"

namespace
{
using FloatFilter = otb::RATBandMathImageFilter<otb::Image<float, 2>>;

// ------------------------------------------------------------------ plug-in and defaults

TEST(NMBandMathPlugin, IsLoadedFromTheLibFolderAsMapAlgebra)
{
    nmplugintest::expectPlugin<NMRATBandMathImageFilterWrapper, NMRATBandMathImageFilterWrapperFactory>(
        "libbandmathplugin.so", "NMRATBandMathImageFilterWrapper", "MapAlgebra", false);
}

TEST(NMRATBandMathImageFilterWrapper, FreshProcessHasTheDefaults)
{
    NMRATBandMathImageFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMRATBandMathImageFilterWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getInputNumDimensions(), 2u);
    EXPECT_FALSE(w.getUseTableColumnCache());
    EXPECT_TRUE(w.getMapExpressions().isEmpty());
    const std::pair<const char*, const char*> shown[] = {{"NMInputComponentType", "PixelType"},
                                                         {"InputNumDimensions", "NumDimensions"},
                                                         {"InputTables", "InputTables"},
                                                         {"UserOutputNames", "OutputNames"},
                                                         {"MapExpressions", "MapExpressions"},
                                                         {"UseTableColumnCache", "UseTableColumnCache"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // These two properties have no display name, unlike the ones in the list above.
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMOutputComponentType")).isEmpty());
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NumExpressions")).isEmpty());

    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setUseTableColumnCache(true);
    w.setUseTableColumnCache(true);
    w.setMapExpressions({"b1"});
    // Each setter call emits the signal, even the second one that repeats the same value: two for
    // the cache flag and one for the expressions.
    EXPECT_EQ(changed.count(), 3);
}

// every comma counts, also between a function's arguments
TEST(NMRATBandMathImageFilterWrapper, CountsThePartsBetweenCommas)
{
    // Empty parts are skipped but a part holding only a space counts, so "b1,,b2" gives 2 and "b1,
    // ,b2" gives 3. Brackets are ignored: max(b1, min(b2, b3)), b2 has three commas and therefore
    // four parts.
    const std::pair<const char*, unsigned int> cases[] = {
        {"", 0}, {"b1", 1}, {"min(b1,b2)", 2}, {"b1 * 2, b1 + b2", 2}, {"b1,,b2", 2}, {"b1, ,b2", 3},
        {"max(b1, min(b2, b3)), b2", 4}, {",b1,", 1}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(NMRATBandMathImageFilterWrapper::countExpressions(QLatin1String(c.first)), c.second) << c.first;
    }
}

TEST(NMRATBandMathImageFilterWrapper, EveryPixelTypeAndDimensionMakesItsFilter)
{
    for (int code = 1; code <= 10; ++code)
    {
        for (unsigned int dims = 1; dims <= 3; ++dims)
        {
            NMRATBandMathImageFilterWrapper w;
            w.setInputNMComponentType(nmplugintest::nmType(code));
            w.setInputNumDimensions(dims);
            w.instantiateObject();
            ASSERT_NE(w.getInternalProc(), nullptr);
            // The typeid of the dereferenced pointer names the object's actual class, not the base
            // class the getter returns, so it shows which pixel type and dimension were chosen.
            EXPECT_EQ(nmplugintest::demangled(typeid(*w.getInternalProc())),
                      "otb::RATBandMathImageFilter<otb::Image<" + nmplugintest::pixelName(code) + ", " +
                          std::to_string(dims) + "u> >");
        }
    }
    // Four dimensions have no filter, the counterpart to the thirty combinations above.
    NMRATBandMathImageFilterWrapper none;
    none.setInputNumDimensions(4);
    nmplugintest::expectNoFilter(none, true);
}

TEST(NMRATBandMathImageFilterWrapper, OutputsCarryThePixelTypeTheFilterMakes)
{
    NMRATBandMathImageFilterWrapper w;
    EXPECT_TRUE(w.getOutput(0).isNull());
    // The largest index and the name AuxTab give a wrapper even before a filter exists, but one
    // with neither image nor table. Callers have to check the content as well as the pointer.
    for (const QSharedPointer<NMItkDataObjectWrapper>& aux : {w.getOutput(4294967295u), w.getOutput(QStringLiteral("AuxTab"))})
    {
        ASSERT_FALSE(aux.isNull());
        EXPECT_EQ(aux->getDataObject(), nullptr);
        EXPECT_TRUE(aux->getOTBTab().IsNull());
    }
    // The name is matched with its case. Without a filter an unknown name gives a null pointer;
    // once there is one, the same name gives an empty wrapper, as further down.
    EXPECT_TRUE(w.getOutput(QStringLiteral("auxtab")).isNull());

    w.setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    w.setOutputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
    w.instantiateObject();
    const QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(0);
    ASSERT_FALSE(out.isNull());
    ASSERT_NE(out->getDataObject(), nullptr);
    // The image type follows the input type: the output type was set to double, yet the filter
    // makes short pixels and the wrapper says so.
    EXPECT_EQ(out->getNMComponentType(), NMItkDataObjectWrapper::NM_SHORT);
    EXPECT_NE((dynamic_cast<otb::Image<short, 2>*>(out->getDataObject())), nullptr);
    const QSharedPointer<NMItkDataObjectWrapper> beyond = w.getOutput(5);
    ASSERT_FALSE(beyond.isNull());
    EXPECT_EQ(beyond->getDataObject(), nullptr);
    ASSERT_FALSE(w.getOutput(QStringLiteral("auxtab")).isNull());
    EXPECT_EQ(w.getOutput(QStringLiteral("auxtab"))->getDataObject(), nullptr);
}

// ------------------------------------------------------------------ linking model steps

/** Readers of a float GeoTIFF with a band table (Value, Class, Share; rows 0 to 2) and pixel
 *  values 0, 0.5, ..., 3, and the band math process "calc" over them. */
class NMBandMathLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        // The base class goes first, since the steps below rely on its folder and its model
        // controller.
        NMWriterModelTest::SetUp();
        values = nmplugintest::makeGeoTIFF(path("lc.tif"), 7, 3, "water");
        addReader(QStringLiteral("landcover"), QStringLiteral("lc"));
        addReader(QStringLiteral("other"), QStringLiteral("other"));
        calc = qobject_cast<NMRATBandMathImageFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMRATBandMathImageFilterWrapper")));
        ASSERT_NE(calc, nullptr);
        addProcess(QStringLiteral("calc"), calc, {"landcover"});
    }

    // Each reader has two names: the component name is used to list it as an input, and the user
    // ID, such as lc, is the name it has in expressions. Both readers open the same file.
    void addReader(const QString& name, const QString& userID)
    {
        auto* reader = new NMTestSourceProcess();
        reader->mFileName = QString::fromStdString(path("lc.tif"));
        addProcess(name, reader);
        ctrl.getComponent(name)->setUserID(userID);
    }

    // The inner list holds the inputs in order; the first one gets number 0 in the provenance.
    void setInputs(const QList<QStringList>& inputs) { ctrl.getComponent(QStringLiteral("calc"))->setInputs(inputs); }

    // Runs the process and copies one output, so the step has to be linked beforehand. If there is
    // no image the expectations record it and an empty vector comes back; callers check its size
    // before they index it.
    std::vector<double> output(unsigned int idx)
    {
        calc->update();
        const QSharedPointer<NMItkDataObjectWrapper> out = calc->getOutput(idx);
        EXPECT_FALSE(out.isNull());
        auto* image = out.isNull() ? nullptr : dynamic_cast<otb::Image<float, 2>*>(out->getDataObject());
        EXPECT_NE(image, nullptr);
        std::vector<double> v;
        for (std::size_t i = 0; image != nullptr && i < image->GetBufferedRegion().GetNumberOfPixels(); ++i)
        {
            v.push_back(image->GetBufferPointer()[i]);
        }
        return v;
    }

    std::vector<double> values;
    NMRATBandMathImageFilterWrapper* calc = nullptr;
};

TEST_F(NMBandMathLinking, RecordsTheAppliedValuesInOrderAndComputesEveryOutput)
{
    calc->setUserOutputNames({{"share", "twice"}});
    calc->setMapExpressions({"lc__SHARE * 10 + idxX, lc * 2"});
    calc->setUseTableColumnCache(true);
    // The record keeps the expression as written but the column in the table's spelling, Share for
    // SHARE. The number of expressions, 2, is derived from the comma.
    const QStringList prov = linkStep(calc);
    EXPECT_EQ(prov.mid(0, 6), (QStringList{"nm:UserOutputNames=\"share twice\"",
                                           "nm:MapExpression=\"lc__SHARE * 10 + idxX, lc * 2\"",
                                           "nm:NumExpressions=\"2\"", "nm:UseTableColumnCache=\"yes\"",
                                           "nm:TableColumns-0=\"Share\"", "nm:InputUserID-0=\"lc\""}));
    // the expression names the column in other letters than the table: its variable is the
    // table's spelling, which the expression lacks
    ::testing::internal::CaptureStderr();
    EXPECT_ANY_THROW(calc->update());
    ::testing::internal::GetCapturedStderr();

    calc->setMapExpressions({"lc__Share * 10 + idxX, lc * 2"});
    // Linking again passes the corrected expression to the filter; the setter alone leaves the
    // earlier one in force.
    linkStep(calc);
    const std::vector<double> share = output(0);
    const std::vector<double> twice = output(1);
    ASSERT_EQ(share.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Cuts the pixel value to its row id as the filter does. A pixel of 1.5 reads row 1, whose
        // share 0.5 gives 0.5 * 10 = 5, or 2.5 * (1 + 1), plus its column i % 7.
        const int row = static_cast<int>(values[i]);
        // rows 0 to 2 hold 0.25, 0.5 and 0.75; row 3 is none: the band's table is held in
        // memory, which reads without cache, and its nodata value ends below the float range
        const double expected = row < 3 ? 2.5 * (row + 1) + static_cast<double>(i % 7)
                                        : static_cast<double>(std::numeric_limits<float>::lowest());
        EXPECT_FLOAT_EQ(share[i], expected) << i;
        EXPECT_FLOAT_EQ(twice[i], 2 * values[i]);
    }
    // The name from the user's list and the index lead to the same image object, not to a copy.
    EXPECT_EQ(calc->getOutput(QStringLiteral("twice"))->getDataObject(), calc->getOutput(1)->getDataObject());
}

// the comma between a function's arguments counts an output too: the first holds the result,
// the second 0
TEST_F(NMBandMathLinking, AFunctionOfTwoArgumentsMakesTwoOutputsTheFirstHoldingItsResult)
{
    calc->setMapExpressions({"min(lc, 2) * 10"});
    // The first record is skipped: it belongs to the output names, which are recorded even when
    // none are set.
    EXPECT_EQ(linkStep(calc).mid(1, 2), (QStringList{"nm:MapExpression=\"min(lc, 2) * 10\"", "nm:NumExpressions=\"2\""}));
    const std::vector<double> first = output(0);
    ASSERT_EQ(first.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // A pixel of 3 is limited to 2 and gives 20. The pixel values are multiples of 0.5, so the
        // products are exact in float and can be compared with ==.
        EXPECT_EQ(first[i], std::min(values[i], 2.0) * 10) << i;
    }
    EXPECT_EQ(output(1), std::vector<double>(values.size(), 0.0));
}

// A column is found by its name in any case, with or without the input's prefix: VALUE and class
// count as well. It is listed once however often it occurs, and the list follows the table, not
// the expression.
TEST_F(NMBandMathLinking, ColumnsFollowTheTablesOrderAndAreMatchedInAnyCase)
{
    calc->setMapExpressions({"lc__Value + lc__Share + VALUE + class"});
    setInputs({{"landcover", "other"}});
    const QStringList prov = linkStep(calc);
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:TableColumns-0=\"Value Class Share\""))) << prov.join('\n').toStdString();
    EXPECT_TRUE(prov.contains(QStringLiteral("nm:InputUserID-1=\"other\"")));
}

TEST_F(NMBandMathLinking, AnInputWithoutTableColumnsInTheExpressionGetsNoTable)
{
    calc->setMapExpressions({"lc + 1"});
    const QStringList prov = linkStep(calc);
    // Looks through all records, because a table attached without need would show up as a column
    // entry under some input number.
    for (const QString& attr : prov)
    {
        EXPECT_FALSE(attr.startsWith(QStringLiteral("nm:TableColumns"))) << attr.toStdString();
    }
    const std::vector<double> out = output(0);
    ASSERT_EQ(out.size(), values.size());
    EXPECT_FLOAT_EQ(out[3], values[3] + 1);
}

// With no expression set, the step still links and records both entries, an empty text and the
// number 0, so the positions of the later records do not shift.
TEST_F(NMBandMathLinking, AnEmptyExpressionListIsAnEmptyExpression)
{
    const QStringList prov = linkStep(calc);
    EXPECT_EQ(prov.mid(1, 2), (QStringList{"nm:MapExpression=\"\"", "nm:NumExpressions=\"0\""}));
}

TEST_F(NMBandMathLinking, InputsNeedAUserIDAndARegisteredComponent)
{
    calc->setMapExpressions({"lc"});
    // The user ID serves as the input's variable name, so an input without one cannot be used,
    // even if the expression never mentions it.
    ctrl.getComponent(QStringLiteral("other"))->setUserID(QString());
    setInputs({{"landcover", "other"}});
    EXPECT_EQ(nmplugintest::linkError(*calc, ctrl.getRepository(), NMMfwException::NMProcess_InvalidParameter),
              "'other' Missing UserID!");

    // A component that is not in the repository is a different kind of error with its own
    // exception type; the reader without an ID is no longer among the inputs here.
    setInputs({{"landcover", "nobody"}});
    EXPECT_EQ(nmplugintest::linkError(*calc, ctrl.getRepository(),
                                      NMMfwException::NMModelController_UnregisteredModelComponent),
              "couldn't find nobody'!\n");
}

// an output name that fails to evaluate is not left out silently: the step would run on the
// last step's names and expression, so it is refused, naming the parameter, before anything
// of it is applied
TEST_F(NMBandMathLinking, AFailedOutputNameExpressionRefusesTheStepNamingTheParameter)
{
    // The placeholder refers to a component the model does not have, so it cannot be evaluated.
    // The map expression itself is valid, which makes the output name the only reason for the
    // refusal.
    calc->setUserOutputNames({{"$[Nobody:Name]$"}});
    calc->setMapExpressions({"lc"});
    ::testing::internal::CaptureStderr();
    const std::string error = linkParameterError(calc);
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(error.find(": Parameter 'UserOutputNames' of step 1 could not be evaluated: "), std::string::npos)
        << error;
    // This process was never linked before, so an entry for the map expression could come only
    // from the refused step.
    for (const QString& attr : calc->getRunTimeParaProvN())
    {
        EXPECT_FALSE(attr.startsWith(QStringLiteral("nm:MapExpression"))) << attr.toStdString();
    }
}

} // namespace
