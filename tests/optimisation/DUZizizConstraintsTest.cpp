/*
 * Builds small land-use optimisation set-ups from a settings text and a feature table, hands them
 * to the engine, and checks the linear programme that comes out. scenario() puts the text
 * together, configure() returns 1 or 0 for it, and written() gives the programme as rows to look
 * up by name. The tests then compare a row's operator, right-hand side and coefficients with
 * numbers worked out from the table, and several also check the order of the rows. The engine and
 * the log belong to the fixture, so written() and the log checks refer to the latest
 * configuration. The parameterised suites run one test body over several settings, mostly ones
 * that must be refused with a given message.
 */
#include <algorithm>

#include "nmOptTestSupport.h"

using nmopt::Backend;
using nmopt::LpFile;

using nmopt::kError;
using nmopt::kInfo;

namespace
{

// The caller passes whole lines, each with its own line break, because the section tags are
// appended straight after them. The rest argument carries complete sections with their own tags,
// such as constraints or incentives.
std::string scenario(const std::string& problem, const std::string& criteria, const std::string& objectives,
                     const std::string& rest)
{
    return "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\n" + problem + "<PROBLEM_END>\n<CRITERIA>\n" + criteria +
           "<CRITERIA_END>\n<OBJECTIVES>\n" + objectives + "<OBJECTIVES_END>\n" + rest;
}

// Column name of a decision: r counts features from 0, k counts options from 1 in the order of
// OPTIONS. With OPTIONS=a b, option b of the third feature is X_2_2.
std::string x(int r, int k)
{
    return "X_" + std::to_string(r) + "_" + std::to_string(k);
}

// Column name of a reduction: feature r from 0, option k from 1, incentive q from 1. R_1_2_1
// belongs to the second feature, the second option and INC_1.
std::string red(int r, int k, int q)
{
    return "R_" + std::to_string(r) + "_" + std::to_string(k) + "_" + std::to_string(q);
}

// A column the row does not mention reads as 0, where at() would throw. A result of 0 therefore
// cannot tell a missing entry from a written zero; tests that care compare the size or the whole
// map of coefficients.
double coef(const LpFile::Row& row, const std::string& col)
{
    const auto it = row.coef.find(col);
    return it != row.coef.end() ? it->second : 0.0;
}

void expectBound(const LpFile::Row& row, const std::string& op, double rhs)
{
    EXPECT_EQ(row.op, op);
    EXPECT_DOUBLE_EQ(row.rhs, rhs);
}

/*! Whether the rows of these names follow each other in this order. */
void expectConsecutive(const std::vector<int>& rows)
{
    // An empty list would make rows[0] below invalid. The assertion leaves this helper alone; the
    // calling test goes on, marked as failed.
    ASSERT_FALSE(rows.empty());
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // Each number is compared with the first one plus its offset, so 7, 8, 9 passes, while 7,
        // 9, 8 and 7, 8, 10 fail. Where the block starts in the programme does not matter.
        EXPECT_EQ(rows[i], rows[0] + static_cast<int>(i)) << "row " << i;
    }
}

// Adds nothing to the base; it gives the plain tests their suite name and the parameterised suites
// below a common parent.
class DUZizizConstraints : public nmopt::EngineTest
{
};

// ---------------------------------------------------------------------- objective constraints

// two options a and b; three features
const nmopt::Table kTwo = {
    {"area", 'd', {"10", "20", "30"}},       {"lu", 's', {"a", "b", "x"}},          {"cost_a", 'd', {"1", "2", "3"}},
    {"cost_b", 'd', {"4", "5", "6"}},        {"yield_a", 'd', {"7", "8", "9"}},     {"yield_b", 'd', {"10", "11", "12"}},
    {"inc", 'd', {"0.5", "1.5", "2.5"}},     {"nl_a", 'd', {"1", "1", "1"}},       {"nl_b", 'd', {"2", "2", "2"}},
};
// A criterion line holds its name and then one field per option, in the order of OPTIONS: cost_a
// serves option a, cost_b option b. The criterion nl is there so that the incentive cost_nl has a
// second criterion to name.
const std::string kTwoCriteria =
    "NUM_OPTIONS=2\nOPTIONS=a b\nCRI_1=cost cost_a cost_b\nCRI_2=yield yield_a yield_b\nCRI_3=nl nl_a nl_b\n";

TEST_F(DUZizizConstraints, ObjectiveConstraintsBoundACriterionsTotalInTheInteractiveMethod)
{
    // The incentive is part of the set-up on purpose: it is named after cost and nl but not after
    // yield, so the two constrained criteria must give rows of different shape.
    ASSERT_EQ(configure(scenario("", kTwoCriteria, "AGGR_METHOD=interactive\nOBJ_1=max yield\nOBJ_2=min cost\n",
                                 "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_1=cost <= 500\nOBJ_CONS_2=yield = 40\n"
                                 "<OBJECTIVE_CONSTRAINTS_END>\n<INCENTIVES>\nINC_1=cost_nl inc\n<INCENTIVES_END>\n"),
                        kTwo),
              1);
    EXPECT_TRUE(mLog.has(kInfo, "adding objective constraints - OK"));
    const LpFile lp = written();

    // cost is the objective of the incentive: its row also counts the reduction columns
    const LpFile::Row& cost = lp.rows.at("OBJ_CONS_1_cost");
    expectBound(cost, "<=", 500);
    const std::vector<double> inc = {0.5, 1.5, 2.5};
    for (int r = 0; r < 3; ++r)
    {
        // Table values by feature: cost_a is 1, 2, 3, hence 1 + r, and cost_b is 4, 5, 6, hence 4
        // + r.
        EXPECT_DOUBLE_EQ(coef(cost, x(r, 1)), 1 + r);
        EXPECT_DOUBLE_EQ(coef(cost, x(r, 2)), 4 + r);
        // Options start at 1, so a reduction column with option 0 must not count in the row.
        EXPECT_DOUBLE_EQ(coef(cost, red(r, 0, 1)), 0);
        // The incentive has one field for all options, so both options of a feature carry the same
        // payment, for example 1.5 twice for feature 1.
        EXPECT_DOUBLE_EQ(coef(cost, red(r, 1, 1)), inc[r]);
        EXPECT_DOUBLE_EQ(coef(cost, red(r, 2, 1)), inc[r]);
    }
    // yield names no incentive: its row has the area columns alone
    const LpFile::Row& yield = lp.rows.at("OBJ_CONS_2_yield");
    expectBound(yield, "=", 40);
    // Three features times two options make six area columns; a seventh entry would mean that a
    // reduction column had slipped in.
    EXPECT_EQ(yield.coef.size(), 6u);
    EXPECT_DOUBLE_EQ(coef(yield, x(2, 2)), 12);
    // With true as second argument the name is looked up among the rows, with false among the
    // columns. lp_solve counts both from 1 and gives -1 for a name it does not know.
    EXPECT_GT(mEngine.getLp()->GetNameIndex("OBJ_CONS_1_cost", true), 0);

    // the weighted sum has no objective constraints
    ASSERT_EQ(reconfigure(scenario("", kTwoCriteria, "OBJ_1=max yield\n",
                                   "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_1=cost <= 500\n<OBJECTIVE_CONSTRAINTS_END>\n")),
              1);
    // The lookup is made on the same engine that held this row a moment ago, so the check also
    // shows that reconfiguring leaves no row of the former programme behind.
    EXPECT_LT(mEngine.getLp()->GetNameIndex("OBJ_CONS_1_cost", true), 0);
}

// ---------------------------------------------------------------------- incentives

TEST_F(DUZizizConstraints, ReductionRowsFixEachReductionToTheChangeAgainstTheCurrentLandUse)
{
    // The land uses cover three cases: "forest" differs from the option Forest in case, "Crop"
    // matches exactly, and "rice" is not an option. Leaching is the criterion to be reduced, yield
    // the one that earns the payment.
    const nmopt::Table table = {
        {"area", 'd', {"10", "20", "30"}},    {"lu", 's', {"forest", "Crop", "rice"}},
        {"y_f", 'd', {"1", "1", "1"}},        {"y_c", 'd', {"5", "5", "5"}},
        {"n_f", 'd', {"4", "7", "2"}},        {"n_c", 'd', {"6", "3", "9"}},
        {"pay", 'd', {"1", "1", "1"}},
    };
    // Only yield is an objective, so nothing but the reduction rows can keep the solver from
    // choosing the better yielding crop.
    ASSERT_EQ(configure(scenario("", "NUM_OPTIONS=2\nOPTIONS=Forest Crop\nCRI_1=yield y_f y_c\nCRI_2=nleach n_f n_c\n",
                                 "OBJ_1=max yield\n", "<INCENTIVES>\nINC_1=yield_nleach pay\n<INCENTIVES_END>\n"),
                        table),
              1);
    EXPECT_TRUE(mLog.has(kInfo, "adding incentives 'constraints' - OK"));
    const LpFile lp = written();
    std::vector<std::string> names;
    // the current land use matches an option ignoring case; rice is none, so it scores 0
    const std::vector<double> current = {4, 3, 0};
    const std::vector<std::vector<double>> option = {{4, 6}, {7, 3}, {2, 9}};
    for (int r = 0; r < 3; ++r)
    {
        for (int k = 1; k <= 2; ++k)
        {
            // The two rows share their coefficients and a right-hand side of 0, so together they
            // act as an equation: the reduction equals the change times the allocated area.
            for (const char* bound : {"upper", "lower"})
            {
                const std::string name = std::string("ReducCons-") + bound + "_" + std::to_string(r) + "_" +
                                         std::to_string(k) + "_1";
                names.push_back(name);
                const LpFile::Row& row = lp.rows.at(name);
                EXPECT_EQ(row.op, std::string(bound) == "upper" ? "<=" : ">=") << name;
                EXPECT_DOUBLE_EQ(row.rhs, 0) << name;
                // The factor is current minus option value. Crop on feature 0 gives 4 - 6 = -2,
                // forest on feature 1 gives 3 - 7 = -4, and keeping the current use gives 0. A
                // positive factor would mean less leaching than now.
                EXPECT_DOUBLE_EQ(coef(row, x(r, k)), current[r] - option[r][k - 1]) << name;
                EXPECT_DOUBLE_EQ(coef(row, red(r, k, 1)), -1) << name;
            }
        }
    }
    EXPECT_EQ(names.size(), 12u);
    // The names were gathered by feature, then option, then upper before lower, so this also fixes
    // the order in which the rows are added.
    expectConsecutive(rowNumbers(names));

    // Crop yields more everywhere, but on feature 0 it would raise the leaching above the
    // current forest's, and the reduction may not be negative: feature 0 stays forest
    mEngine.solveProblem();
    // lp_solve returns 0 for an optimal solution; the variables read below mean nothing without
    // one.
    ASSERT_EQ(mEngine.getLp()->GetLastReturnFromSolve(), 0);
    double* vars = nullptr;
    ASSERT_TRUE(mEngine.getLp()->GetPtrVariables(&vars));
    // Column indices count from 1 while the array of variables starts at 0, hence the - 1. The
    // pointer refers to the solver's own array and is not to be freed here.
    const auto value = [&](const std::string& name) { return vars[mEngine.getLp()->GetNameIndex(name, false) - 1]; };
    EXPECT_NEAR(value(x(0, 1)), 10, 1e-9);
    // With the factor -2, any area x of crop would need a reduction of -2x, which the lower limit
    // of 0 on reductions rules out.
    EXPECT_NEAR(value(x(0, 2)), 0, 1e-9);
    EXPECT_NEAR(value(x(1, 2)), 20, 1e-9);
    // Feature 1 is crop already, so its factor is 3 - 3 = 0 and all 20 units stay crop without any
    // reduction.
    EXPECT_NEAR(value(red(1, 2, 1)), 0, 1e-9);
}

// ---------------------------------------------------------------------- feature constraints

struct FeatureCase
{
    // Used as the suffix of the test's name, so it must be unique within the suite and consist of
    // letters, digits or underscores, as GoogleTest demands.
    const char* name;
    const char* dvtype;
    // Expected factor of feature 0; the test derives those of the other two features from it.
    double coefficient;
};

class DUZizizFeatureCons : public DUZizizConstraints, public ::testing::WithParamInterface<FeatureCase>
{
};

TEST_P(DUZizizFeatureCons, BoundEveryFeaturesAllocationToTheListedOptionsInsteadOfItsArea)
{
    nmopt::Table table = kTwo;
    // The first area has more than six significant digits, so that the rounding shows in the
    // binary case: 1234567.8 becomes 1234570. The areas 20 and 30 are not changed by it.
    table[0].values = {"1234567.8", "20", "30"};
    ASSERT_EQ(configure(scenario(std::string("DVTYPE=") + GetParam().dvtype + "\n",
                                 "NUM_OPTIONS=3\nOPTIONS=Forest Crop Rice\nCRI_1=yield yield_a yield_b cost_a\n",
                                 "OBJ_1=max yield\n", "<FEATURE_CONSTRAINTS>\nFEAT_CONS_1=Forest+crop >= 10\n"
                                                      "FEAT_CONS_2=rice <= abc\n<FEATURE_CONSTRAINTS_END>\n"),
                        table),
              1);
    EXPECT_TRUE(mLog.has(kInfo, "adding feature constraints - OK"));
    const LpFile lp = written();
    // A feature constraint takes the place of the usual row that limits a feature to its area, so
    // no row with that prefix may remain.
    EXPECT_TRUE(lp.namesStartingWith("Feature_").empty());
    std::vector<std::string> names;
    for (int r = 0; r < 3; ++r)
    {
        // The row name keeps the spelling of the entry, here "Forest+crop", although the option it
        // stands for is written Crop in OPTIONS.
        names.push_back("feat" + std::to_string(r) + "_FEAT_CONS_1_Forest+crop");
        const LpFile::Row& row = lp.rows.at(names.back());
        expectBound(row, ">=", 10);
        EXPECT_EQ(row.coef.size(), 2u);
        // Real decisions are areas already, so each factor is 1. Binary ones are multiplied by the
        // area: the rounded value for feature 0, then 10 + 10 * 1 = 20 and 10 + 10 * 2 = 30.
        const double c = r == 0 ? GetParam().coefficient : GetParam().coefficient == 1 ? 1 : 10 + 10 * r;
        EXPECT_DOUBLE_EQ(coef(row, x(r, 1)), c);
        EXPECT_DOUBLE_EQ(coef(row, x(r, 2)), c);

        // a value that is no number bounds by 0
        const LpFile::Row& rice = lp.rows.at("feat" + std::to_string(r) + "_FEAT_CONS_2_rice");
        expectBound(rice, "<=", 0);
        EXPECT_DOUBLE_EQ(coef(rice, x(r, 3)), c);
    }
    // Only the rows of the first constraint are listed. That they are adjacent shows that all
    // features of one constraint come before the next constraint, with no rice row in between.
    expectConsecutive(rowNumbers(names));
}

INSTANTIATE_TEST_SUITE_P(DvTypes, DUZizizFeatureCons,
                         ::testing::Values(FeatureCase{"Real", "DVTYPE_REAL", 1},
                                           // binary decisions count the area to six digits
                                           FeatureCase{"Binary", "DVTYPE_BINARY", 1234570}),
                         [](const ::testing::TestParamInfo<FeatureCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------- areal constraints

// four features of 500 in all; their catchment texts name the options they lie in
const nmopt::Table kCatchments = {
    {"area", 'd', {"100", "150", "50", "200"}},
    {"lu", 's', {"crop", "crop", "forest", "pasture"}},
    {"catchment", 's', {"cropland pasture", "crop", "Crop", "pasture"}},
    {"y_c", 'd', {"1", "2", "3", "4"}},
    {"y_p", 'd', {"1", "2", "3", "4"}},
    {"y_f", 'd', {"1", "2", "3", "4"}},
};
// The options' numbers follow from this order: crop 1, pasture 2, forest 3. The expected columns
// below rely on it.
const std::string kCatchmentCriteria = "NUM_OPTIONS=3\nOPTIONS=crop pasture forest\nCRI_1=yield y_c y_p y_f\n";

TEST_F(DUZizizConstraints, ArealConstraintsBoundTheAreaOfOptionsInMapUnitsOverAllFeaturesOrAZone)
{
    // The five entries vary one thing each: a share of the total, an unknown unit, a negative
    // value, a zone field with a share of the zone, and an option written in other case.
    ASSERT_EQ(configure(scenario("", kCatchmentCriteria, "OBJ_1=max yield\n",
                                 "<AREAL_CONSTRAINTS>\n"
                                 "AREAL_CONS_1=crop >= 10 percent_of_total\n"
                                 "AREAL_CONS_2=crop+pasture <= 200 ha\n"
                                 "AREAL_CONS_3=forest >= -5 map\n"
                                 "AREAL_CONS_4=crop+pasture:catchment >= 10 percent_of_zone\n"
                                 "AREAL_CONS_5=CROP <= 1000 map\n"
                                 "<AREAL_CONSTRAINTS_END>\n"),
                        kCatchments),
              1);
    EXPECT_TRUE(mLog.has(kInfo, "adding allocation constraints - OK"));
    const LpFile lp = written();

    const LpFile::Row& total = lp.rows.at("AREAL_CONS_1_crop");
    // 10 percent of 100 + 150 + 50 + 200 = 500 map units is 50.
    expectBound(total, ">=", 50);
    EXPECT_EQ(total.coef.size(), 4u);
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_DOUBLE_EQ(coef(total, x(r, 1)), 1);
    }
    // "ha" is none of the units: map units
    const LpFile::Row& pair = lp.rows.at("AREAL_CONS_2_crop+pasture");
    expectBound(pair, "<=", 200);
    // Four features times the two options of the sum; both options share one row and one bound.
    EXPECT_EQ(pair.coef.size(), 8u);
    // a negative value bounds by 0
    EXPECT_DOUBLE_EQ(lp.rows.at("AREAL_CONS_3_forest").rhs, 0);

    // crop lies in "cropland pasture" and "crop" (250), pasture in features 0 and 3 (300):
    // the larger 10 % is the bound; "Crop" is not crop
    const LpFile::Row& zone = lp.rows.at("AREAL_CONS_4_crop+pasture:catchment");
    // The shares are 25 for crop and 30 for pasture. They are not added up to 55, nor is the share
    // taken from the joint area of features 0, 1 and 3, which would give 45.
    EXPECT_DOUBLE_EQ(zone.rhs, 30);
    EXPECT_EQ(zone.coef, (std::map<std::string, double>{{x(0, 1), 1}, {x(1, 1), 1}, {x(0, 2), 1}, {x(3, 2), 1}}));

    // option names of the entry match ignoring case
    EXPECT_EQ(lp.rows.at("AREAL_CONS_5_CROP").coef.size(), 4u);

    const std::vector<std::string> labels = {"AREAL_CONS_1_crop", "AREAL_CONS_2_crop+pasture", "AREAL_CONS_3_forest",
                                             "AREAL_CONS_4_crop+pasture:catchment", "AREAL_CONS_5_CROP"};
    // The engine keeps the labels in the order of the settings and in their spelling, which is
    // also the order of the rows checked next.
    EXPECT_EQ(DUZizizTestAccess(mEngine).areaConsLabels(),
              QStringList({"AREAL_CONS_1_crop", "AREAL_CONS_2_crop+pasture", "AREAL_CONS_3_forest",
                           "AREAL_CONS_4_crop+pasture:catchment", "AREAL_CONS_5_CROP"}));
    expectConsecutive(rowNumbers(labels));

    // a second programme of the same engine names its own rows once
    ASSERT_EQ(mEngine.configureProblem(), 1);
    // Five and not ten: the labels of the first run must be dropped when the programme is built
    // again.
    EXPECT_EQ(DUZizizTestAccess(mEngine).areaConsLabels().size(), 5);
}

TEST_F(DUZizizConstraints, BinaryArealRowsCountTheFeaturesAreaToSixDigits)
{
    nmopt::Table table = kCatchments;
    table[0].values = {"12.3456789", "1", "1", "1"};
    ASSERT_EQ(configure(scenario("DVTYPE=DVTYPE_BINARY\n", kCatchmentCriteria, "OBJ_1=max yield\n",
                                 "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 10 map\n<AREAL_CONSTRAINTS_END>\n"),
                        table),
              1);
    // Six significant digits, not six decimals: 12.3456789 counts as 12.3457 and not as 12.345679.
    EXPECT_DOUBLE_EQ(coef(written().rows.at("AREAL_CONS_1_crop"), x(0, 1)), 12.3457);
}

// ---------------------------------------------------------------------- options the settings lack

struct UnknownOptionCase
{
    const char* name;
    std::string section;
    // Messages that must all appear. The zone and feature-set cases expect two, one about the
    // option itself and one that names the constraint.
    std::vector<std::string> errors;
};

class DUZizizUnknownOptions : public DUZizizConstraints, public ::testing::WithParamInterface<UnknownOptionCase>
{
};

TEST_P(DUZizizUnknownOptions, AreRefusedNamingTheConstraint)
{
    nmopt::Table table = kCatchments;
    // The two extra fields serve the feature-set case, which needs an identifier and a right-hand
    // side. With them present, the unknown option is what remains to be refused.
    table.push_back({"farm", 'i', {"1", "1", "2", "2"}});
    table.push_back({"cap", 'd', {"9", "9", "9", "9"}});
    EXPECT_EQ(configure(scenario("", kCatchmentCriteria, "OBJ_1=max yield\n", GetParam().section), table), 0);
    for (const std::string& e : GetParam().errors)
    {
        EXPECT_TRUE(mLog.has(kError, e)) << e;
    }
    EXPECT_TRUE(mLog.has(kError, "The configuration file contains invalid settings!"));
    // Besides the return value of 0, the solver wrapper itself must report that it holds no
    // programme.
    EXPECT_FALSE(mEngine.getLp()->CheckLp());
}

// The incomplete feature entry names a valid option but lacks its value, so it is refused for its
// number of parameters. The other cases are complete and fail on rice, which is not in OPTIONS.
INSTANTIATE_TEST_SUITE_P(
    Families, DUZizizUnknownOptions,
    ::testing::Values(
        UnknownOptionCase{"Areal",
                          "<AREAL_CONSTRAINTS>\nAREAL_CONS_7=crop+rice >= 1 map\n<AREAL_CONSTRAINTS_END>\n",
                          {"AREAL_CONS_7: 'rice' is none of the options!"}},
        UnknownOptionCase{"ArealInAZone",
                          "<AREAL_CONSTRAINTS>\nAREAL_CONS_7=rice:catchment >= 1 map\n<AREAL_CONSTRAINTS_END>\n",
                          {"specified option 'rice' is not a valid resource option!",
                           "AREAL_CONS_7: 'rice' is none of the options!"}},
        UnknownOptionCase{"Feature",
                          "<FEATURE_CONSTRAINTS>\nFEAT_CONS_1=crop+rice >= 1\n<FEATURE_CONSTRAINTS_END>\n",
                          {"FEAT_CONS_1: 'rice' is none of the options!"}},
        UnknownOptionCase{"FeatureIncomplete",
                          "<FEATURE_CONSTRAINTS>\nFEAT_CONS_1=crop >=\n<FEATURE_CONSTRAINTS_END>\n",
                          {"feature constraint 'FEAT_CONS_1: crop >=' is invalid! Check number of parameters!"}},
        UnknownOptionCase{"FeatureSet",
                          "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_3=rice:farm yield <= cap\n<FEATSET_CONSTRAINTS_END>\n",
                          {"The specified option 'rice' is invalid! Please correct your settings!",
                           "FEATSET_CONS_3: 'rice' is none of the options!"}}),
    [](const ::testing::TestParamInfo<UnknownOptionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------- criterion constraints

// options forest, crop (2) and pasture; the catchment names crop for features 0 and 2
const nmopt::Table kCosts = {
    {"area", 'd', {"2", "3", "4"}},          {"lu", 's', {"forest", "crop", "pasture"}},
    {"catchment", 's', {"crop", "forest", "cropland"}},
    {"c_f", 'd', {"1", "2", "3"}},           {"c_crop", 'd', {"10", "20", "30"}},
    {"c_p", 'd', {"100", "200", "300"}},     {"pay", 'd', {"7", "8", "9"}},
    {"n_f", 'd', {"0", "0", "0"}},           {"n_crop", 'd', {"0", "0", "0"}},
    {"n_p", 'd', {"0", "0", "0"}},
};
// The costs are a power of ten apart per option, so a coefficient shows where it came from: 20 is
// crop on feature 1, 300 is pasture on feature 2. The criterion nleach is 0 throughout and serves
// as partner in an incentive.
const std::string kCostCriteria = "NUM_OPTIONS=3\nOPTIONS=forest crop pasture\nCRI_1=cost c_f c_crop c_p\n"
                                  "CRI_2=nleach n_f n_crop n_p\n";

// The lines go inside the criterion section, the problem text into the first section, and rest
// follows after the closing tag, which is where an incentive section fits.
std::string criterionScenario(const std::string& lines, const std::string& problem = "", const std::string& rest = "")
{
    return scenario(problem, kCostCriteria, "OBJ_1=min cost\n",
                    "<CRITERIA_CONSTRAINTS>\n" + lines + "<CRITERIA_CONSTRAINTS_END>\n" + rest);
}

TEST_F(DUZizizConstraints, CriterionConstraintsBoundAPerformanceForAnOptionOrTheTotal)
{
    // An entry reads: criterion, option or total, the fields to count, operator, value. One entry
    // is given for each operator, with an option, the total, and an option within a zone field.
    ASSERT_EQ(configure(criterionScenario("CRI_CONS_1=cost crop c_crop <= 5000\n"
                                          "CRI_CONS_2=cost total c_f c_crop c_p >= 10\n"
                                          "CRI_CONS_3=cost crop:catchment c_crop = 7\n"),
                        kCosts),
              1);
    EXPECT_TRUE(mLog.has(kInfo, "adding performance constraints - OK"));
    const LpFile lp = written();

    // The operator decides the end of the row name: <= gives upper, >= gives lower and = gives
    // equals.
    const LpFile::Row& crop = lp.rows.at("cost_crop_upper");
    expectBound(crop, "<=", 5000);
    EXPECT_EQ(crop.coef, (std::map<std::string, double>{{x(0, 2), 10}, {x(1, 2), 20}, {x(2, 2), 30}}));

    const LpFile::Row& total = lp.rows.at("cost_total_lower");
    expectBound(total, ">=", 10);
    EXPECT_EQ(total.coef.size(), 9u);
    EXPECT_DOUBLE_EQ(coef(total, x(1, 1)), 2);
    EXPECT_DOUBLE_EQ(coef(total, x(2, 3)), 300);

    // feature 1 lies outside crop's part of the catchment
    const LpFile::Row& zone = lp.rows.at("cost_crop:catchment_equals");
    EXPECT_EQ(zone.op, "=");
    EXPECT_DOUBLE_EQ(coef(zone, x(0, 2)), 10);
    // The catchment text of feature 1 is "forest", while "crop" and "cropland" both contain crop
    // and so let features 0 and 2 in.
    EXPECT_DOUBLE_EQ(coef(zone, x(1, 2)), 0);
    EXPECT_DOUBLE_EQ(coef(zone, x(2, 2)), 30);

    // constraints of one criterion come the one read last first
    expectConsecutive(rowNumbers({"cost_crop:catchment_equals", "cost_total_lower", "cost_crop_upper"}));
}

TEST_F(DUZizizConstraints, CriterionConstraintsCountIncentivePaymentsAndBinaryAreas)
{
    ASSERT_EQ(configure(criterionScenario("CRI_CONS_1=cost total c_f c_crop c_p <= 50\n", "DVTYPE=DVTYPE_BINARY\n",
                                          "<INCENTIVES>\nINC_1=cost_nleach pay\n<INCENTIVES_END>\n"),
                        kCosts),
              1);
    const LpFile lp = written();
    const LpFile::Row& total = lp.rows.at("cost_total_upper");
    const std::vector<double> area = {2, 3, 4};
    const std::vector<double> pay = {7, 8, 9};
    for (int r = 0; r < 3; ++r)
    {
        // Binary decisions stand for whole features, so the cost is multiplied by the area: forest
        // gives 1 * 2 = 2, 2 * 3 = 6 and 3 * 4 = 12.
        EXPECT_DOUBLE_EQ(coef(total, x(r, 1)), (1 + r) * area[r]);
        EXPECT_DOUBLE_EQ(coef(total, x(r, 3)), 100 * (1 + r) * area[r]);
        // the incentive named after the criterion counts on its reduction columns
        for (int k = 1; k <= 3; ++k)
        {
            // The payment is scaled by the area as well, 7 * 2 = 14 for feature 0, and is the same
            // for all three options.
            EXPECT_DOUBLE_EQ(coef(total, red(r, k, 1)), pay[r] * area[r]);
        }
    }
}

struct InvalidCriterionCase
{
    const char* name;
    const char* lines;
    const char* error;
};

class DUZizizInvalidCriterionCons : public DUZizizConstraints, public ::testing::WithParamInterface<InvalidCriterionCase>
{
};

TEST_P(DUZizizInvalidCriterionCons, LeaveNoProgrammeToSolve)
{
    EXPECT_EQ(configure(criterionScenario(GetParam().lines), kCosts), 0);
    EXPECT_TRUE(mLog.has(kError, GetParam().error));
    // The closing message must be missing too; the error alone would not show that the step was
    // abandoned.
    EXPECT_EQ(mLog.count("adding performance constraints - OK"), 0);
    EXPECT_FALSE(mEngine.getLp()->CheckLp());
}

// The text before the message differs with the point of failure: with a bad operator the row name
// has no ending yet, while a bad value is reported under the full name with upper. Unlike in a
// feature constraint, a value that is no number is an error here.
INSTANTIATE_TEST_SUITE_P(
    Entries, DUZizizInvalidCriterionCons,
    ::testing::Values(
        // the valid entry is not added either
        InvalidCriterionCase{"Operator", "CRI_CONS_1=cost total c_f c_crop c_p >= 1\nCRI_CONS_2=cost crop c_crop =< 5000\n",
                             "CRITERIA_CONSTRAINTS: cost_crop: invalid comparison operator '=<'!"},
        InvalidCriterionCase{"Value", "CRI_CONS_1=cost crop c_crop <= 5k\n",
                             "CRITERIA_CONSTRAINTS: cost_crop_upper: invalid value '5k'!"}),
    [](const ::testing::TestParamInfo<InvalidCriterionCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------- zone constraints

TEST_F(DUZizizConstraints, ZoneConstraintsAddARowPerZoneBoundByItsFirstFeature)
{
    nmopt::Table table = kCosts;
    // Zone 3 holds features 0 and 2, and zone 1 holds feature 1, so the first zone met in the
    // table is not the one with the lowest number.
    table.push_back({"zone", 'i', {"3", "1", "3"}});
    table.push_back({"limit", 'd', {"10", "20", "30"}});
    // the resource text of a zone's first feature chooses the zone's options
    table.push_back({"res", 's', {"pasture rice CROP", "forest", "forest"}});
    ASSERT_EQ(configure(scenario("", kCostCriteria, "OBJ_1=min cost\n",
                                 "<ZONE_CONSTRAINTS>\nZONE_CONS_2=zone:total:cost <= limit\n"
                                 "ZONE_CONS_3=zone:res:cost >= limit\n<ZONE_CONSTRAINTS_END>\n"),
                        table),
              1);
    EXPECT_TRUE(mLog.has(kInfo, "adding non-overlapping zone constraints ..."));
    EXPECT_TRUE(mLog.has(kInfo, "adding zone constraints - OK"));
    const LpFile lp = written();

    const LpFile::Row& one = lp.rows.at("ZONE_CONS_2_1");
    expectBound(one, "<=", 20);
    EXPECT_EQ(one.coef, (std::map<std::string, double>{{x(1, 1), 2}, {x(1, 2), 20}, {x(1, 3), 200}}));
    const LpFile::Row& three = lp.rows.at("ZONE_CONS_2_3");
    // Features 0 and 2 offer 10 and 30 as the limit of zone 3; the first one counts.
    EXPECT_DOUBLE_EQ(three.rhs, 10);
    EXPECT_EQ(three.coef.size(), 6u);
    EXPECT_DOUBLE_EQ(coef(three, x(2, 3)), 300);

    const LpFile::Row& named = lp.rows.at("ZONE_CONS_3_3");
    EXPECT_EQ(named.op, ">=");
    // Feature 0 names pasture and crop, the latter in other case, and rice is passed over as it is
    // no option. The same choice applies to feature 2, whose own text "forest" is not used.
    EXPECT_EQ(named.coef, (std::map<std::string, double>{{x(0, 2), 10}, {x(0, 3), 100}, {x(2, 2), 30}, {x(2, 3), 300}}));
    EXPECT_EQ(lp.rows.at("ZONE_CONS_3_1").coef, (std::map<std::string, double>{{x(1, 1), 2}}));
    // Rows come by constraint and within it by rising zone number, so zone 1 precedes zone 3
    // although feature 0 lies in zone 3.
    expectConsecutive(rowNumbers({"ZONE_CONS_2_1", "ZONE_CONS_2_3", "ZONE_CONS_3_1", "ZONE_CONS_3_3"}));
}

TEST_F(DUZizizConstraints, ZonesAreAnyIntegersOfOptimisationFeatures)
{
    nmopt::Table table = kCosts;
    table.push_back({"zone", 'i', {"0", "-4", "0"}});
    table.push_back({"limit", 'd', {"1", "2", "3"}});
    // A value of 1 marks feature 2 as a hole. It shares zone 0 with feature 0, so zone 0 is left
    // with the three columns of feature 0.
    table.push_back({"nm_hole", 'i', {"0", "0", "1"}});
    ASSERT_EQ(configure(scenario("", kCostCriteria, "OBJ_1=min cost\n",
                                 "<ZONE_CONSTRAINTS>\nZONE_CONS_1=zone:total:cost = limit\n<ZONE_CONSTRAINTS_END>\n"),
                        table),
              1);
    const LpFile lp = written();
    EXPECT_EQ(lp.rows.at("ZONE_CONS_1_-4").op, "=");
    EXPECT_DOUBLE_EQ(lp.rows.at("ZONE_CONS_1_-4").rhs, 2);
    // the hole takes part in no zone
    EXPECT_EQ(lp.rows.at("ZONE_CONS_1_0").coef.size(), 3u);
    // Zones are ordered by signed number: -4 comes before 0, although 0 is the first in the table.
    expectConsecutive(rowNumbers({"ZONE_CONS_1_-4", "ZONE_CONS_1_0"}));
}

// ---------------------------------------------------------------------- feature-set constraints

// options crop (1), forest (2) and pasture; records 2 and 3 belong to no set, record 1 is an
// optimisation feature (2) but no member of a set (not 1); farm 7 has two bounds
const nmopt::Table kFarms = {
    {"area", 'd', {"2", "3", "4", "5", "6", "7"}},
    {"lu", 's', {"crop", "crop", "crop", "crop", "crop", "crop"}},
    {"farm", 'i', {"12", "12", "0", "-1", "7", "7"}},
    {"maxc", 'd', {"100", "100", "100", "100", "50", "60"}},
    {"sel", 'i', {"1", "2", "1", "1", "1", "1"}},
    {"c_c", 'd', {"1", "2", "3", "4", "5", "6"}},
    {"c_f", 'd', {"10", "20", "30", "40", "50", "60"}},
    {"c_p", 'd', {"0", "0", "0", "0", "0", "0"}},
};
const std::string kFarmCriteria = "NUM_OPTIONS=3\nOPTIONS=crop forest pasture\nCRI_1=cost c_c c_f c_p\n";

// By default the field sel selects the features; passing another problem text replaces that
// selection, so no feature is left out by it.
std::string featureSetScenario(const std::string& lines, const std::string& problem = "OPT_FEATURES=sel\n")
{
    return scenario(problem, kFarmCriteria, "OBJ_1=min cost\n",
                    "<FEATSET_CONSTRAINTS>\n" + lines + "<FEATSET_CONSTRAINTS_END>\n");
}

TEST_F(DUZizizConstraints, FeatureSetConstraintsBoundEachSetByItsRecordsRightHandSide)
{
    ASSERT_EQ(configure(featureSetScenario("FEATSET_CONS_2=forest+crop:farm cost <= maxc\n"), kFarms), 1);
    EXPECT_TRUE(mLog.has(kInfo, "adding feature-set constraints ..."));
    EXPECT_TRUE(mLog.has(kInfo, "   -> FEATSET_CONS_2..."));
    EXPECT_TRUE(mLog.has(kInfo, "   -> FEATSET_CONS_2 done!"));
    EXPECT_TRUE(mLog.has(kInfo, "adding feature-set constraints - OK"));
    const LpFile lp = written();

    // the records' row ids number their columns; forest comes first as written
    const LpFile::Row& twelve = lp.rows.at("FEATSET_CONS_2_forest+crop:farm_12_upper");
    expectBound(twelve, "<=", 100);
    // Record 1 also belongs to farm 12, but its sel value is 2, so only record 0 contributes: 10
    // for forest and 1 for crop.
    EXPECT_EQ(twelve.coef, (std::map<std::string, double>{{x(0, 2), 10}, {x(0, 1), 1}}));
    // farm 7 has two right-hand sides: two rows of the same entries; lp_solve names the
    // first of two rows of one name
    const std::string seven = "FEATSET_CONS_2_forest+crop:farm_7_upper";
    // The search runs over the ordered rows because a map by name cannot show that a row without a
    // name follows directly after this one.
    const auto at = std::find_if(lp.ordered.begin(), lp.ordered.end(), [&](const auto& r) { return r.first == seven; });
    // Both positions must exist before they are read; the second row is reached only through its
    // neighbour.
    ASSERT_TRUE(at != lp.ordered.end() && at + 1 != lp.ordered.end());
    const std::map<std::string, double> members = {{x(4, 2), 50}, {x(4, 1), 5}, {x(5, 2), 60}, {x(5, 1), 6}};
    EXPECT_EQ(at->second.coef, members);
    EXPECT_DOUBLE_EQ(at->second.rhs, 50);
    EXPECT_EQ((at + 1)->first, "");
    EXPECT_EQ((at + 1)->second.coef, members);
    EXPECT_DOUBLE_EQ((at + 1)->second.rhs, 60);
    const int row = mEngine.getLp()->GetNameIndex(seven, true);
    // The named row is the last but one, so its nameless twin ends the programme and no further
    // set has added a row.
    EXPECT_EQ(mEngine.getLp()->GetNRows(), row + 1);
    // One name each for farms 12 and 7; the identifiers 0 and -1 have produced none.
    EXPECT_EQ(lp.namesStartingWith("FEATSET_CONS_2").size(), 2u);
    EXPECT_GT(mEngine.getLp()->GetNameIndex("FEATSET_CONS_2_forest+crop:farm_12_upper", true), 0);
}

TEST_F(DUZizizConstraints, FeatureSetConstraintsOfTheTotalWithoutSelectionTakeEveryOptionAndRecord)
{
    ASSERT_EQ(configure(featureSetScenario("FEATSET_CONS_1=total:farm cost >= maxc\n", "DVTYPE=DVTYPE_BINARY\n"),
                        kFarms),
              1);
    const LpFile lp = written();
    const LpFile::Row& twelve = lp.rows.at("FEATSET_CONS_1_total:farm_12_lower");
    EXPECT_EQ(twelve.op, ">=");
    // binary decisions count the value times the area
    EXPECT_EQ(twelve.coef, (std::map<std::string, double>{{x(0, 1), 2}, {x(0, 2), 20}, {x(1, 1), 6}, {x(1, 2), 60}}));
}

struct FeatureSetFailure
{
    const char* name;
    // How the table is stored for the case. The constraint needs a table it can query with SQL, so
    // the storage alone can make a valid entry fail.
    Backend backend;
    const char* lines;
    const char* error;
};

class DUZizizFeatureSetFailures : public DUZizizConstraints, public ::testing::WithParamInterface<FeatureSetFailure>
{
};

TEST_P(DUZizizFeatureSetFailures, StopTheConfiguration)
{
    EXPECT_EQ(configure(featureSetScenario(GetParam().lines), kFarms, GetParam().backend), 0);
    EXPECT_TRUE(mLog.has(kError, GetParam().error));
    EXPECT_FALSE(mEngine.getLp()->CheckLp());
}

// The first case uses an entry whose fields all exist and fails through its backend; the other two
// keep SQLite and fail on the identifier field, which is looked up among the table's columns.
INSTANTIATE_TEST_SUITE_P(
    Cases, DUZizizFeatureSetFailures,
    ::testing::Values(FeatureSetFailure{"DataSet", Backend::Vtk, "FEATSET_CONS_1=crop:farm cost <= maxc\n",
                                        "Failed fetching the SQLite-based attribute table (*.ovd)!"},
                      // the check tests no identifier field of the total
                      FeatureSetFailure{"IdentifierField", Backend::Sqlite, "FEATSET_CONS_1=total:nofarm cost <= maxc\n",
                                        "DUZiziz::addFeatureSetCons() - the table has no column 'nofarm'!"},
                      // a name that is not a column is never pasted into the statement
                      FeatureSetFailure{"QuotedName", Backend::Sqlite,
                                        "FEATSET_CONS_1=crop:farm\"_or_1 cost <= maxc\n",
                                        "DUZiziz::addFeatureSetCons() - the table has no column 'farm\"_or_1'!"}),
    [](const ::testing::TestParamInfo<FeatureSetFailure>& info) { return std::string(info.param.name); });

} // namespace
