/*
 * Checks perturbCriterion(), which takes a list of items and a list of percentage levels and
 * changes either values in the table or thresholds held by the engine. An item such as
 * yield:Forest moves the values of one criterion field at random, INC: scales an incentive field,
 * and CRI: and OBJ: change the thresholds of constraints. The shared fixture builds a forty-record
 * table, parses the settings, binds the engine and sets the random seed, so that a run can be
 * repeated. Refused items have to return false and log their reason, while some items are accepted
 * without any effect. The last group checks which settings doBatch() needs.
 */
#include "nmOptTestSupport.h"

using nmopt::Backend;

using nmopt::kError;

namespace
{

constexpr int kRecords = 40;

/*! Forty records; every fifth is not selected; the incentive values are negative in half. */
nmopt::Table plots()
{
    // The columns start empty and are filled record by record below, so the entries of a row must
    // stand in this same order.
    nmopt::Table t = {{"area", 'd', {}}, {"lu", 's', {}},  {"sel", 'i', {}}, {"y_f", 'd', {}},
                      {"y_c", 'd', {}},  {"c_f", 'd', {}}, {"c_c", 'd', {}}, {"inc", 'd', {}}};
    for (int r = 0; r < kRecords; ++r)
    {
        // Each criterion field has its own range (y_f runs from 100 to 139, y_c from 200 to 239),
        // so a change made to the wrong field shows up. The incentives alternate in sign: 10, -11,
        // 12, -13.
        const std::vector<std::string> row = {"1",
                                              r % 2 ? "Forest" : "Crop",
                                              r % 5 == 4 ? "0" : "1",
                                              std::to_string(100 + r),
                                              std::to_string(200 + r),
                                              std::to_string(300 + r),
                                              std::to_string(400 + r),
                                              std::to_string(r % 2 ? -10 - r : 10 + r)};
        for (std::size_t c = 0; c < t.size(); ++c)
        {
            t[c].values.push_back(row[c]);
        }
    }
    return t;
}

// Gives the starting values of the four criterion fields as numbers and must be kept in step with
// plots(). Any other name, "inc" included, gives 0.
double original(const char* col, int r)
{
    const std::string name = col;
    return name == "y_f" ? 100 + r : name == "y_c" ? 200 + r : name == "c_f" ? 300 + r : name == "c_c" ? 400 + r : 0;
}

// CRI_CONS_3 has the threshold abc, which is no number: the ThresholdNoNumber case depends on it,
// and the other items must leave it as it is. The two constraints on cost show how a criterion
// with several constraints is handled.
const std::string kSettings =
    "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\nOPT_FEATURES=sel\n<PROBLEM_END>\n"
    "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=Forest Crop\nCRI_1=yield y_f y_c\nCRI_2=cost c_f c_c\n<CRITERIA_END>\n"
    "<INCENTIVES>\nINC_1=cost_yield inc\n<INCENTIVES_END>\n"
    "<OBJECTIVES>\nAGGR_METHOD=interactive\nOBJ_1=max yield\n<OBJECTIVES_END>\n"
    "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_1=cost <= 300\n<OBJECTIVE_CONSTRAINTS_END>\n"
    "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost total c_f c_c <= 500\nCRI_CONS_2=cost Forest c_f >= 20\n"
    "CRI_CONS_3=yield Crop:lu y_c >= abc\n<CRITERIA_CONSTRAINTS_END>\n";

class PerturbationTest : public nmopt::EngineTest
{
protected:
    // A test that binds twice has to pass another base name the second time, because both tables
    // are made in the same directory.
    void bind(Backend backend = Backend::Sqlite, const std::string& base = "features")
    {
        mTable = std::make_unique<nmopt::BoundTable>(backend, mDir, plots(), base);
        mEngine.setItkProcessObject(mLog.proc);
        mEngine.parseStringSettings(QString::fromStdString(kSettings));
        mTable->bind(mEngine);
        // Setting the seed here restarts the random sequence with each bind(), so two runs that
        // follow a bind() draw the same numbers.
        mEngine.setRandomSeed(20240601);
    }

    /*! The thresholds of the criterion constraints in the order the engine walks them. */
    std::vector<std::string> criterionThresholds()
    {
        std::vector<std::string> t;
        const auto& cons = DUZizizTestAccess(mEngine).criCons();
        // A criterion turns up once for each of its constraints. The inner key is the rest of the
        // constraint's name and the threshold is the last entry of its list, which gives texts
        // such as cost:total=500.
        for (auto it = cons.cbegin(); it != cons.cend(); ++it)
        {
            t.push_back(it.key().toStdString() + ":" + it.value().firstKey().toStdString() + "=" +
                        it.value().first().last().toStdString());
        }
        return t;
    }
};

class DUZizizPerturbation : public PerturbationTest, public ::testing::WithParamInterface<Backend>
{
};

TEST_P(DUZizizPerturbation, ChangesSelectedCriterionValuesByWholePercentagesUpToTheLevel)
{
    bind(GetParam());
    // Levels belong to items by place: 10 for the yield of Forest, 20 for the cost of Crop. The
    // blank after the comma is tolerated in front of a criterion item.
    ASSERT_TRUE(mEngine.perturbCriterion("yield:Forest, cost:Crop", {10, 20}));
    int changed = 0;
    for (int r = 0; r < kRecords; ++r)
    {
        for (const auto& [col, level] : std::vector<std::pair<const char*, double>>{{"y_f", 10}, {"c_c", 20}})
        {
            const double v = original(col, r);
            const double now = mTable->value(col, r);
            // Records that are not selected keep their values exactly.
            if (r % 5 == 4)
            {
                EXPECT_DOUBLE_EQ(now, v) << col << " record " << r;
                continue;
            }
            // a whole percentage of the value, up or down
            const double percent = std::abs(now - v) / v * 100;
            EXPECT_LE(percent, level + 1e-9) << col << " record " << r;
            EXPECT_NEAR(percent, std::round(percent), 1e-6) << col << " record " << r;
            changed += now != v ? 1 : 0;
        }
        // the other fields of the criteria stay
        EXPECT_DOUBLE_EQ(mTable->value("y_c", r), original("y_c", r));
        EXPECT_DOUBLE_EQ(mTable->value("c_f", r), original("c_f", r));
    }
    // The 32 selected records offer 64 values in the two fields. A draw of 0 percent leaves a
    // value as it was, so the test asks for more than 40 changes and not for all 64.
    EXPECT_GT(changed, kRecords);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, DUZizizPerturbation, ::testing::Values(Backend::Vtk, Backend::Sqlite, Backend::QtSql),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nmopt::backendName(info.param); });

class DUZizizPerturbationItems : public PerturbationTest
{
};

TEST_F(DUZizizPerturbationItems, RepeatsARunFromItsSeedAndNeverMakesValuesNegative)
{
    // three items take the one level; at 150 % some values would fall below 0
    bind();
    // With a single level in the list, that level holds for all the items.
    ASSERT_TRUE(mEngine.perturbCriterion("yield:Forest,yield:Crop,cost:Forest", {150}));
    std::vector<double> first;
    int zeros = 0;
    for (const char* col : {"y_f", "y_c", "c_f"})
    {
        int changed = 0;
        for (int r = 0; r < kRecords; ++r)
        {
            first.push_back(mTable->value(col, r));
            // A drop of 120 percent would take 100 to -20; such results are held at 0.
            EXPECT_GE(first.back(), 0);
            zeros += first.back() == 0 ? 1 : 0;
            changed += first.back() != original(col, r) ? 1 : 0;
        }
        EXPECT_GT(changed, 0) << col;
    }
    // Without at least one zero the lower limit would not have been put to the test. The fixed
    // seed keeps this outcome the same from run to run.
    EXPECT_GT(zeros, 0);

    // the same seed perturbs the same way
    bind(Backend::Sqlite, "again");
    ASSERT_TRUE(mEngine.perturbCriterion("yield:Forest,yield:Crop,cost:Forest", {150}));
    std::vector<double> second;
    for (const char* col : {"y_f", "y_c", "c_f"})
    {
        for (int r = 0; r < kRecords; ++r)
        {
            second.push_back(mTable->value(col, r));
        }
    }
    EXPECT_EQ(first, second);
}

TEST_F(DUZizizPerturbationItems, LeavesValuesAtLevelsBelowOnePercent)
{
    bind();
    // Changes are whole percentages, and 0 is the one that fits below 0.9. The call still
    // succeeds.
    ASSERT_TRUE(mEngine.perturbCriterion("yield:Forest", {0.9f}));
    for (int r = 0; r < kRecords; ++r)
    {
        EXPECT_DOUBLE_EQ(mTable->value("y_f", r), original("y_f", r));
    }
}

TEST_F(DUZizizPerturbationItems, RefusesNegativeLevelsForCriteria)
{
    bind();
    // The faulty level belongs to the second item, so the levels have to be checked before the
    // first item writes anything.
    EXPECT_FALSE(mEngine.perturbCriterion("yield:Forest,cost:Crop", {10, -1}));
    EXPECT_TRUE(mLog.has(kError, "Invalid uncertainty level -1 for 'cost:Crop': criteria are perturbed by 0 percent or "
                                 "more!"));
    // nothing changed, not even by the first item
    for (int r = 0; r < kRecords; ++r)
    {
        EXPECT_DOUBLE_EQ(mTable->value("y_f", r), original("y_f", r));
    }
}

TEST_F(DUZizizPerturbationItems, ScalesIncentivesByTheirLevelOnEveryRecord)
{
    bind();
    ASSERT_TRUE(mEngine.perturbCriterion("INC:cost_yield", {5}));
    for (int r = 0; r < kRecords; ++r)
    {
        const double v = r % 2 ? -10 - r : 10 + r;
        // Incentives are not drawn at random: the level is applied as it stands, so -11 becomes
        // -11.55. Records that are not selected change too, as with record 4, which goes from 14
        // to 14.7.
        EXPECT_NEAR(mTable->value("inc", r), v * 1.05, 1e-9) << "record " << r;
    }
}

TEST_F(DUZizizPerturbationItems, VariesTheThresholdsOfConstraints)
{
    bind();
    EXPECT_EQ(criterionThresholds(),
              (std::vector<std::string>{"cost:Forest=20", "cost:total=500", "yield:Crop:lu=abc"}));
    // the varied constraint comes first among its criterion's
    ASSERT_TRUE(mEngine.perturbCriterion("CRI:cost:total", {-10}));
    EXPECT_EQ(criterionThresholds(),
              (std::vector<std::string>{"cost:total=450", "cost:Forest=20", "yield:Crop:lu=abc"}));
    // The levels again go by place: 20 * 1.125 = 22.5 for the criterion constraint and 300 * 1.1 =
    // 330 for the one on the objective.
    ASSERT_TRUE(mEngine.perturbCriterion("CRI:cost:Forest,OBJ:cost", {12.5, 10}));
    EXPECT_EQ(criterionThresholds()[0], "cost:Forest=22.5");
    // Constraints on objectives are stored under their label and criterion joined by an
    // underscore, with the threshold as the last entry.
    EXPECT_EQ(DUZizizTestAccess(mEngine).objCons().value("OBJ_CONS_1_cost").last(), "330");

    // the table is not touched
    EXPECT_DOUBLE_EQ(mTable->value("c_f", 0), original("c_f", 0));
}

struct NoChangeCase
{
    const char* name;
    const char* items;
};

class DUZizizPerturbationNoChange : public PerturbationTest, public ::testing::WithParamInterface<NoChangeCase>
{
};

TEST_P(DUZizizPerturbationNoChange, AcceptsItemsThatChangeNothing)
{
    bind();
    const std::vector<std::string> thresholds = criterionThresholds();
    // The result is true although nothing was varied, so a caller cannot take it as proof of a
    // change.
    EXPECT_TRUE(mEngine.perturbCriterion(GetParam().items, {10}));
    EXPECT_EQ(criterionThresholds(), thresholds);
    EXPECT_EQ(DUZizizTestAccess(mEngine).objCons().value("OBJ_CONS_1_cost").last(), "300");
}

INSTANTIATE_TEST_SUITE_P(Items, DUZizizPerturbationNoChange,
                         ::testing::Values(NoChangeCase{"ObjectiveWithoutConstraint", "OBJ:yield"},
                                           NoChangeCase{"Areal", "OBJ:nothing,AREA:Forest"},
                                           // the second item keeps its blank: its type is no "CRI"
                                           NoChangeCase{"LeadingBlank", "OBJ:none, CRI:cost:total"},
                                           NoChangeCase{"CriterionWithoutLandUse", "CRI:cost"}),
                         [](const ::testing::TestParamInfo<NoChangeCase>& info) { return std::string(info.param.name); });

struct FailureCase
{
    const char* name;
    const char* items;
    const char* error;
};

class DUZizizPerturbationFailures : public PerturbationTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(DUZizizPerturbationFailures, NameTheirReason)
{
    bind();
    EXPECT_FALSE(mEngine.perturbCriterion(GetParam().items, {10}));
    EXPECT_TRUE(mLog.has(kError, GetParam().error));
}

// The reason depends on how far the search for an item gets. An unknown criterion has no fields,
// an unknown incentive leads to an empty field name, and cost has no constraint on Crop to vary.
// In CRI:yield:Crop:lu what follows the criterion, Crop:lu, is taken as one name, so that
// constraint is found and then fails on its threshold.
INSTANTIATE_TEST_SUITE_P(
    Items, DUZizizPerturbationFailures,
    ::testing::Values(FailureCase{"Empty", ",", "Empty PERTURB parameter!"},
                      FailureCase{"CriterionWithoutOption", "yield", "Invalid criterion identifier: 'yield'!"},
                      FailureCase{"UnknownCriterion", "nocri:Forest", "Got an empty field list for 'nocri'!"},
                      FailureCase{"UnknownOption", "yield:Rice", "Invalid criterion identifier: 'yield:Rice'!"},
                      FailureCase{"UnknownIncentive", "INC:nothing", "Couldn't find incentive field '' for 'nothing'!"},
                      FailureCase{"UnknownConstraint", "CRI:cost:Crop", "Land use field map is empty!"},
                      FailureCase{"ThresholdNoNumber", "CRI:yield:Crop:lu", "Constraint threshold is not a number!"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(DUZizizPerturbationItems, NeedsATableAndItemsOfTwoParts)
{
    // bind() is left out while the settings are still parsed, so the table is the one thing the
    // first call lacks.
    mEngine.setItkProcessObject(mLog.proc);
    mEngine.parseStringSettings(QString::fromStdString(kSettings));
    EXPECT_FALSE(mEngine.perturbCriterion("yield:Forest", {10}));
    EXPECT_TRUE(mLog.has(kError, "Input dataset has not been set!"));
    // varyConstraint() is called directly and takes one item with one level. The item lacks the
    // part after the colon and is refused for its form.
    EXPECT_FALSE(mEngine.varyConstraint("CRI", 10));
    EXPECT_TRUE(mLog.has(kError, "Invalid pertubation item specified: CRI\n"));
}

struct BatchCase
{
    const char* name;
    // The lines of the settings block. The text has to finish with a line break because the
    // closing tag is joined straight to it.
    const char* batch;
    bool batched;
};

// No table or directory is needed, as these cases depend on the parsed settings alone.
class DUZizizBatch : public ::testing::TestWithParam<BatchCase>
{
};

TEST_P(DUZizizBatch, NeedsADataPathItemsAndLevels)
{
    DUZiziz engine;
    engine.parseStringSettings(QString("<BATCH_SETTINGS>\n") + GetParam().batch + "<BATCH_SETTINGS_END>\n");
    EXPECT_EQ(engine.doBatch(), GetParam().batched);
}

// The failing cases leave out the levels or the items, or give an empty data path; an empty value
// thus counts as a missing one.
INSTANTIATE_TEST_SUITE_P(
    Settings, DUZizizBatch,
    ::testing::Values(BatchCase{"All", "DATAPATH=/data\nPERTURB=yield:Forest\nUNCERTAINTIES=5,10\n", true},
                      BatchCase{"NoLevels", "DATAPATH=/data\nPERTURB=yield:Forest\n", false},
                      BatchCase{"NoItems", "DATAPATH=/data\nUNCERTAINTIES=5\n", false},
                      BatchCase{"EmptyDataPath", "DATAPATH=\nPERTURB=yield:Forest\nUNCERTAINTIES=5\n", false}),
    [](const ::testing::TestParamInfo<BatchCase>& info) { return std::string(info.param.name); });

} // namespace
