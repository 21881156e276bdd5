/*
 * Checks how an optimisation engine judges its settings against the table they refer to: which
 * features it counts, what it sums and which fault it names. A scenario is a settings text put
 * together from shared blocks; it is parsed into the engine, the table is bound, and
 * checkSettings() runs. The order matters, because parsing releases a bound table. Results are
 * read through the test access object and messages through the log. Two parameterised suites bring
 * in a fault through the settings or through a single table cell, and a last test offers a table
 * type that is refused.
 */
#include "nmOptTestSupport.h"

using nmopt::Backend;
using nmopt::BoundTable;

using nmopt::kInfo;
using nmopt::kWarn;
using nmopt::kError;

namespace
{

// record 1 is a hole and record 3 is not selected: the optimisation features are 0, 2 and 4
const nmopt::Table kFarms = {
    {"area", 'd', {"10", "5", "20", "8", "12"}},
    {"lu", 's', {"crop", "forest", "crop", "pasture", "forest"}},
    {"nm_hole", 'i', {"0", "1", "0", "0", "0"}},
    {"sel", 'i', {"1", "1", "1", "0", "1"}},
    {"zone", 's', {"crop", "crop forest", "cropland", "forest", "Crop"}},
    {"c_crop", 'd', {"1", "2", "3", "4", "5"}},
    {"c_forest", 'd', {"5", "4", "3", "2", "1"}},
    {"y_crop", 'd', {"10", "20", "30", "40", "50"}},
    {"y_forest", 'd', {"50", "40", "30", "20", "10"}},
    {"inc", 'd', {"1", "1", "1", "1", "1"}},
    {"maxc", 'd', {"100", "100", "100", "100", "100"}},
    {"farm", 'i', {"1", "1", "2", "2", "3"}},
};

// The shared blocks are valid together and name existing fields, so a case fails through what it
// adds or replaces.
const std::string kProblem = "AREA_FIELD=area\nLAND_USE_FIELD=lu\nOPT_FEATURES=sel\n";
// The section is left open here and closed by scenario(), so a case can append lines to it. A
// CRI_3 line adds a criterion, and a second NUM_OPTIONS line replaces the count without touching
// the options already listed.
const std::string kCriteria = "NUM_OPTIONS=2\nOPTIONS=crop forest\nCRI_1=cost c_crop c_forest\n"
                              "CRI_2=yield y_crop y_forest\nEVAL_1=cost c_crop c_forest\n";
const std::string kObjective = "<OBJECTIVES>\nOBJ_1=min cost\n<OBJECTIVES_END>\n";

// Puts the section markers around the first two texts. The third has to bring its own, which is
// where the objective goes; an empty one gives a scenario without any objective.
std::string scenario(const std::string& problem, const std::string& criteria, const std::string& rest)
{
    return "<PROBLEM>\n" + problem + "<PROBLEM_END>\n<CRITERIA>\n" + criteria + "<CRITERIA_END>\n" + rest;
}

/*! An engine with the farms table in an ovd file. */
class DUZizizCheck : public nmtest::TempDirTest
{
protected:
    void SetUp() override
    {
        nmtest::TempDirTest::SetUp();
        mTable = std::make_unique<BoundTable>(Backend::Sqlite, mDir, kFarms);
        // Engine messages reach mLog through this process object, so it is set before the first
        // parse.
        mEngine.setItkProcessObject(mLog.proc);
    }
    void TearDown() override
    {
        // The table goes first, while the folder that holds its file is still there.
        mTable.reset();
        nmtest::TempDirTest::TearDown();
    }
    // Parsing comes before binding since a parse releases the table. The log is cleared last, so
    // the counts in the tests cover messages of checkSettings() alone and none from parsing or
    // binding.
    bool check(const std::string& settings)
    {
        mEngine.parseStringSettings(QString::fromStdString(settings));
        mTable->bind(mEngine);
        mLog.clear();
        return mAccess.checkSettings();
    }

    // Declared before the engine and therefore destroyed after it, as the engine is given the
    // log's process object.
    nmopt::Log mLog;
    DUZiziz mEngine;
    DUZizizTestAccess mAccess{mEngine};
    std::unique_ptr<BoundTable> mTable;
};

TEST_F(DUZizizCheck, CountsFeaturesAreasAndVariablesIntoItsSummary)
{
    ASSERT_TRUE(check(scenario(kProblem, kCriteria,
                               kObjective + "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop+forest:zone >= 10 percent_of_zone\n"
                                            "AREAL_CONS_2=forest:zone >= 5 ha\n<AREAL_CONSTRAINTS_END>\n")));
    // The features are records 0, 2 and 4, so the area is 10 + 20 + 12 = 42. For 'crop' the zone
    // texts 'crop' and 'cropland' count but 'Crop' doesn't, giving 10 + 20 = 30 over 2 features.
    // Zone texts with 'forest' occur just in the hole and in the unselected record, hence 0. Two
    // options times three features make 6 variables, and one more column makes 7.
    EXPECT_EQ(mAccess.settingsReport().toStdString(),
              "type of DV (0=REAL | 1=INT | 2=BINARY): 0\n"
              "total area from area(5 | 3) is 42\n"
              "total area for option 'crop' with respect to zone field 'zone' = 30\n"
              "no of features for option 'crop' with respect to zone field 'zone' = 2\n"
              "total area for option 'forest' with respect to zone field 'zone' = 0\n"
              "no of features for option 'forest' with respect to zone field 'zone' = 0\n"
              "mlNumArealDVar = miNumOptions * mlNumOptFeat = 6 = 2 * 3\n"
              "mlNumDvar = mlNumArealDVar + mlNumOptFeat * (iNumIncentives * miNumOptions + iNumIncentives) = 6 = 6 + "
              "3 * (0 * 2+0)\n"
              "mlLpCols = mlNumDvar + 1  = 7\n"
              "Scalarisation Method: Weighted Sum\n\n");
    EXPECT_DOUBLE_EQ(mAccess.areaTotal(), 42);
    EXPECT_EQ(mAccess.numOptFeat(), 3);
    EXPECT_EQ(mAccess.lpCols(), 7);
    // forest has no area in its zone, and 5 ha cannot be found there
    EXPECT_TRUE(mLog.has(kWarn, "area constraint for option 'forest' with respect to zone field 'zone' exceeds the "
                                "available area for that option in that zone!"));
    // The crop bound is 10 percent of the zone's 30, which is 3 and well within the available
    // area, so this warning must stay away.
    EXPECT_EQ(mLog.count("area constraint for option 'crop' with respect to zone field 'zone' exceeds the available "
                         "area for that option in that zone!"),
              0);
    for (const char* m : {"Optimisation - Checking settings ...", "area field OK\n", "areal constraints OK!",
                          "optimisation criteria: performance indicator fields OK",
                          "optimisation criteria: performance evaluation fields OK", "performance constraints OK",
                          "zone constraints OK", "incentives spec OK"})
    {
        // The scenario has no zone constraints and no incentives, yet their checks still run and
        // report OK.
        EXPECT_TRUE(mLog.has(kInfo, m)) << m;
    }
    EXPECT_EQ(mLog.count("The configuration file contains invalid settings!"), 0);

    // a second check of the same settings counts the zones afresh
    ASSERT_TRUE(mAccess.checkSettings());
    // Sums carried over from the first check would give 60 here and 4 features below.
    EXPECT_DOUBLE_EQ(mAccess.zoneAreas().value("zone").value("crop"), 30);
    EXPECT_EQ(mAccess.zoneLength().value("zone").value("crop"), 2);
}

TEST_F(DUZizizCheck, CountsIncentiveColumnsAndEveryRecordWithoutASelectionField)
{
    // The problem block names neither a selection field nor a land-use field, and the check still
    // has to pass: both are optional.
    ASSERT_TRUE(check(scenario("AREA_FIELD=area\n", kCriteria,
                               kObjective + "<INCENTIVES>\nINC_1=cost_yield inc\nINC_2=yield_cost inc\n")));
    EXPECT_TRUE(mLog.has(kInfo, "no OPT_FEATURES field specified - all features in this dataset are available as "
                                "'spatial alternatives' in this scenario!"));
    // every record but the hole
    EXPECT_EQ(mAccess.numOptFeat(), 4);
    EXPECT_EQ(mAccess.numArealDVar(), 8);
    // Per feature, each of the two incentives adds one column for each option and one more: 4 * (2
    // * 2 + 2) = 24. With the 4 * 2 = 8 areal variables that makes 32, and the extra LP column
    // makes 33.
    EXPECT_EQ(mAccess.numDVar(), 8 + 4 * (2 * 2 + 2));
    EXPECT_EQ(mAccess.lpCols(), 33);
    EXPECT_NE(mAccess.settingsReport().indexOf(
                  "mlNumDvar = mlNumArealDVar + mlNumOptFeat * (iNumIncentives * miNumOptions + iNumIncentives) = 32 = "
                  "8 + 4 * (2 * 2+2)\nmlLpCols"),
              -1)
        << mAccess.settingsReport().toStdString();
}

TEST_F(DUZizizCheck, ConvertsArealValuesIntoMapUnits)
{
    // The conversions below use totals that checkSettings() gathers, so it has to succeed first.
    // The constraint on crop:zone is there to have the area of that zone summed.
    ASSERT_TRUE(check(scenario(kProblem, kCriteria,
                               kObjective + "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop:zone >= 10 percent_of_zone\n")));
    // 10 percent of the 42 units covered by the optimisation features, not of the 55 units in the
    // whole table.
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "percent_of_total", {}), 4.2);
    // the selected features are the optimisation features
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "Percent_Of_Selected", {}), 4.2);
    // Without an option and a zone field, or with an empty zone field, a zone percentage falls
    // back to the total.
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "percent_of_zone", {}), 4.2);
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "percent_of_zone", {"crop", ""}), 4.2);
    // With both given it is 10 percent of the 30 units found for crop. A zone field that was never
    // summed has an area of 0, so the next result is 0 as well.
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "percent_of_zone", {"crop", "zone"}), 3);
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "percent_of_zone", {"crop", "other"}), 0);
    // A word that is none of the percentages means map units, and the value comes back unchanged.
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, "ha", {"crop", "zone"}), 10);
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, DUZiziz::NM_DUDI_PERCENT_TOTAL), 4.2);
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, DUZiziz::NM_DUDI_PERCENT_SELECTED), 4.2);
    // This overload gets no option or zone, so a zone percentage passes through unchanged; the
    // text form above uses the total instead.
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, DUZiziz::NM_DUDI_PERCENT_ZONE), 10);
    EXPECT_DOUBLE_EQ(mAccess.convertAreaUnits(10, DUZiziz::NM_DUDI_MAP_UNITS), 10);
}

TEST_F(DUZizizCheck, FailsWithoutATable)
{
    mEngine.parseStringSettings(QString::fromStdString(scenario(kProblem, kCriteria, kObjective)));
    mTable->bind(mEngine);
    // a new parse releases the table
    mEngine.parseStringSettings(QString::fromStdString(scenario(kProblem, kCriteria, kObjective)));
    EXPECT_FALSE(mAccess.checkSettings());
    // With no table bound no field can be found, and the selection field is the first one
    // reported.
    EXPECT_TRUE(mLog.has(kError, "the specified OPT_FEATURES field could not be found!"));
}

// One faulty scenario and the outcome expected of it. The name becomes part of the test's name, so
// it must be unique and hold just letters, digits and underscores.
struct FailCase
{
    const char* name;
    std::string settings;
    const char* error;
    // True if the check stops at this fault, before it writes the summary and the closing message
    // about invalid settings.
    bool early;
    // How often the error is logged; more than once where the faulty entry is looked up for each
    // feature.
    int times;
};

// Adding the parameter interface to the plain fixture lets these cases reuse its table, engine and
// check().
class DUZizizCheckFailures : public DUZizizCheck, public ::testing::WithParamInterface<FailCase>
{
};

TEST_P(DUZizizCheckFailures, NamesTheFaultAndFails)
{
    const FailCase& c = GetParam();
    EXPECT_FALSE(check(c.settings));
    EXPECT_TRUE(mLog.has(kError, c.error)) << c.error;
    // The exact count also catches a fault that is reported twice by different parts of the check.
    EXPECT_EQ(mLog.count(c.error), c.times);
    // A late fault lets the remaining checks run and is then summed up by one closing message. An
    // early one returns before that, which is also why its settings report stays empty.
    EXPECT_EQ(mLog.count("The configuration file contains invalid settings!"), c.early ? 0 : 1);
    EXPECT_EQ(mAccess.settingsReport().isEmpty(), c.early);
}

// Builds a late fault from one extra section after valid problem, criteria and objective blocks,
// so that the section is the sole cause of the failure.
FailCase fails(const char* name, const std::string& rest, const char* error, int times = 1)
{
    return {name, scenario(kProblem, kCriteria, kObjective + rest), error, false, times};
}

// The first three cases stop early, as nothing can be counted without the area and selection
// fields. NUM_OPTIONS=3 after two listed options makes the two fields of 'cost' too few, and
// NUM_OPTIONS=1 makes the two evaluation fields too many. The missing zone field is reported 3
// times, for records 0, 2 and 4. In NoOptimisationFeature the selection field is nm_hole itself:
// it selects just record 1, which is the hole, so none of the 5 records is left.
INSTANTIATE_TEST_SUITE_P(
    Settings, DUZizizCheckFailures,
    ::testing::Values(
        FailCase{"NoAreaField", scenario("LAND_USE_FIELD=lu\n", kCriteria, kObjective), "no area field specified!", true, 1},
        FailCase{"MissingSelectionField", scenario("AREA_FIELD=area\nOPT_FEATURES=chosen\n", kCriteria, kObjective),
                 "the specified OPT_FEATURES field could not be found!", true, 1},
        FailCase{"MissingAreaField", scenario("AREA_FIELD=ha\n", kCriteria, kObjective),
                 "specified area field could not be found!", true, 1},
        FailCase{"NoOptions", scenario(kProblem, "NUM_OPTIONS=0\n", kObjective),
                 "the number of options (NUM_OPTIONS) must be at least 1!", false, 1},
        FailCase{"OptionsOfAnotherCount", scenario(kProblem, "NUM_OPTIONS=2\nOPTIONS=crop\n", kObjective),
                 "OPTIONS lists 0 options, but NUM_OPTIONS is 2!", false, 1},
        FailCase{"CriterionOfAnotherCount", scenario(kProblem, kCriteria + "NUM_OPTIONS=3\n", kObjective),
                 "criterion 'cost' lists 2 performance fields, but there are 3 options!", false, 1},
        FailCase{"EvaluationOfAnotherCount", scenario(kProblem, kCriteria + "NUM_OPTIONS=1\n", kObjective),
                 "criterion evaluation 'cost' lists 2 fields, but there are 1 options!", false, 1},
        FailCase{"NoObjective", scenario(kProblem, kCriteria, ""), "no objective specified!", false, 1},
        FailCase{"MissingPerformanceField", scenario(kProblem, kCriteria + "CRI_3=bad nofield c_forest\n", kObjective),
                 "couldn't find performance indicator 'nofield'!", false, 1},
        FailCase{"MissingEvaluationField", scenario(kProblem, kCriteria + "EVAL_2=bad y_crop nofield\n", kObjective),
                 "couldn't find performance evaluation indicator 'nofield'!", false, 1},
        fails("ArealConstraintTooShort", "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop >= 10\n",
              "areal constraint 'AREAL_CONS_1: crop >= 10' is invalid! Check number of parameters!"),
        // the operators of the rows: another one would make an equality of the bound
        fails("ArealConstraintOperator", "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop =< 10 ha\n",
              "AREAL_CONS_1: the operator '=<' is refused! It is one of: <=, >=, =."),
        fails("FeatureConstraintOperator", "<FEATURE_CONSTRAINTS>\nFEAT_CONS_1=crop+forest => 1\n",
              "FEAT_CONS_1: the operator '=>' is refused! It is one of: <=, >=, =."),
        fails("ObjectiveConstraintOperator", "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_1=cost == 5\n",
              "OBJ_CONS_1_cost: the operator '==' is refused! It is one of: <=, >=, =."),
        fails("ArealConstraintPercentage", "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 10 percent_of_totl\n",
              "AREAL_CONS_1: the unit 'percent_of_totl' is refused! It is one of: percent_of_total, "
              "percent_of_selected, percent_of_zone, or a word for map units (ha)."),
        fails("ArealConstraintOption", "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop+rice:zone >= 10 ha\n",
              "specified option 'rice' is not a valid resource option!"),
        // once per optimisation feature
        fails("ZoneFieldMissing", "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop:nozone >= 1 ha\n",
              "specified zone field 'nozone' does not exist in the data base!", 3),
        fails("CriterionConstraintResource", "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost rice nofield <= 5\n",
              "CRITERIA_CONSTRAINTS: specified resource 'rice' does not match any of the previously specified "
              "resources!"),
        fails("CriterionConstraintField", "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost crop nofield <= 5\n",
              "CRITERIA_CONSTRAINTS: couldn't find performance indicator 'nofield'!"),
        fails("CriterionConstraintTotal", "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost TOTAL c_crop nofield <= 5\n",
              "CRITERIA_CONSTRAINTS: couldn't find performance indicator 'nofield'!"),
        fails("CriterionConstraintZone", "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost crop:nozone c_crop <= 5\n",
              "CRITERIA_CONSTRAINTS: couldn't find zone field 'nozone'!"),
        fails("ZoneConstraintColumn", "<ZONE_CONSTRAINTS>\nZONE_CONS_1=nozone:crop:cost <= maxc\n",
              "ZONE_CONS_1: couldn't find 'nozone' column in the dataset!"),
        fails("ZoneConstraintCriterion", "<ZONE_CONSTRAINTS>\nZONE_CONS_1=zone:total:nocri <= maxc\n",
              "ZONE_CONS_1: criterion 'nocri' doesn't seem to be defined in the optimisation settings!"),
        fails("ZoneConstraintOperator", "<ZONE_CONSTRAINTS>\nZONE_CONS_1=zone:total:cost =< maxc\n",
              "ZONE_CONS_1: invalid operator '=<'!"),
        fails("IncentiveCriterion", "<INCENTIVES>\nINC_1=cost_water inc\n",
              "Incentive criterion 'water' is not a valid criterion of the configured spatial optimisation problem!"),
        fails("IncentiveField", "<INCENTIVES>\nINC_1=cost_yield noinc\n",
              "The specified incentive score 'noinc' could not be found in the dataset!"),
        fails("FeatureSetOption", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop+rice:farm cost <= maxc\n",
              "The specified option 'rice' is invalid! Please correct your settings!"),
        fails("FeatureSetOptionCount", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop+forest+crop:farm cost <= maxc\n",
              "The nubmer of specified options (3) exceeds the number (2) defined options!"),
        fails("FeatureSetIdentifiers", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop+forest:nofarm cost <= maxc\n",
              "The specified column of feature-set identifiers 'nofarm' could not be found in the specified dataset!"),
        fails("FeatureSetIncomplete", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop:farm cost <=\n",
              "The specified criterion and value specification 'cost <=' is incomplete!"),
        fails("FeatureSetCriterion", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop:farm nocri <= maxc\n",
              "The specified criterion 'nocri' is invalid!"),
        fails("FeatureSetOperator", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop:farm cost == maxc\n",
              "The specified comparison operator '==' is invalid!"),
        fails("FeatureSetRightHandSide", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop:farm cost <= nomax\n",
              "The specified column of RHS vlaues 'nomax' could not be found in the specified dataset!"),
        FailCase{"ObjectiveOfNoCriterion", scenario(kProblem, kCriteria, "<OBJECTIVES>\nOBJ_1=min nosuch\n<OBJECTIVES_END>\n"),
                 "objective 'min nosuch' names no criterion: the criteria are cost, yield!", false, 1},
        FailCase{"MissingLandUseField", scenario("AREA_FIELD=area\nLAND_USE_FIELD=landuse\n", kCriteria, kObjective),
                 "specified land-use field 'landuse' could not be found!", false, 1},
        FailCase{"NoOptimisationFeature", scenario("AREA_FIELD=area\nOPT_FEATURES=nm_hole\n", kCriteria, kObjective),
                 "the table holds no features to allocate (5 records, none of them an optimisation feature)!", false,
                 1}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

/*! A cell of the farms table that holds no number, in the form of one back end. */
struct ValueCase
{
    const char* name;
    Backend backend;
    const char* column;
    // A text value for the VTK table needs a column of type 's', while the SQL tables can keep it
    // in a column of type 'd'.
    char type; // of the column, as the table is written
    // Counted from 0, as in the engine's messages.
    int row;
    // Written in the form of the back end: an SQL literal such as 'abc' in quotes or NULL for the
    // database tables, the bare text for VTK.
    const char* value;
    const char* error; // nullptr: the check passes
};

class DUZizizCheckValues : public DUZizizCheck, public ::testing::WithParamInterface<ValueCase>
{
};

TEST_P(DUZizizCheckValues, RefuseCellsOfNoNumberOfTheOptimisationFeatures)
{
    const ValueCase& c = GetParam();
    // A copy, since kFarms is shared by the other tests.
    nmopt::Table farms = kFarms;
    for (nmopt::Column& column : farms)
    {
        // The column's type and one cell are replaced together; the other cells keep their valid
        // numbers, so a reported row can only be the one changed here.
        if (column.name == c.column)
        {
            column.type = c.type;
            column.values[static_cast<std::size_t>(c.row)] = c.value;
        }
    }
    // The table made in SetUp() still exists while this one is built, so a name of its own keeps
    // the two apart in the same folder. check() then binds the new table.
    mTable = std::make_unique<BoundTable>(c.backend, mDir, farms, "cells");
    // The incentive brings the column 'inc' into the check. The other columns under test are
    // already used by the area field, the criteria and the evaluation.
    const bool passed = check(scenario(kProblem, kCriteria, kObjective + "<INCENTIVES>\nINC_1=cost_yield inc\n"));
    if (c.error == nullptr)
    {
        // Passing cases are of two kinds: text that reads as a number, such as 3e1 or 3.5 with
        // blanks around it, and cells in records 1 and 3, which are no optimisation features.
        EXPECT_TRUE(passed);
        EXPECT_EQ(mLog.count("The configuration file contains invalid settings!"), 0);
        return;
    }
    EXPECT_FALSE(passed);
    // A NULL, a NaN and an empty text are all expected to be reported as no value, while other
    // text is quoted in the message.
    EXPECT_TRUE(mLog.has(kError, c.error)) << c.error;
}

// rows 0, 2 and 4 are the optimisation features; SQLite keeps a text in a column of numbers
INSTANTIATE_TEST_SUITE_P(
    Cells, DUZizizCheckValues,
    ::testing::Values(
        ValueCase{"TextSqlite", Backend::Sqlite, "c_crop", 'd', 2, "'abc'", "field 'c_crop' holds 'abc' in row 2, no number!"},
        ValueCase{"TextQtSql", Backend::QtSql, "c_crop", 'd', 2, "'abc'", "field 'c_crop' holds 'abc' in row 2, no number!"},
        ValueCase{"TextVtk", Backend::Vtk, "c_crop", 's', 2, "abc", "field 'c_crop' holds 'abc' in row 2, no number!"},
        ValueCase{"NullSqlite", Backend::Sqlite, "area", 'd', 0, "NULL", "field 'area' holds no value (NULL) in row 0, no number!"},
        ValueCase{"NullQtSql", Backend::QtSql, "area", 'd', 0, "NULL", "field 'area' holds no value (NULL) in row 0, no number!"},
        ValueCase{"NanVtk", Backend::Vtk, "area", 'd', 0, "nan", "field 'area' holds no value (NULL) in row 0, no number!"},
        ValueCase{"EmptyTextSqlite", Backend::Sqlite, "y_forest", 'd', 4, "''", "field 'y_forest' holds no value (NULL) in row 4, no number!"},
        ValueCase{"IncentiveSqlite", Backend::Sqlite, "inc", 'd', 4, "'x'", "field 'inc' holds 'x' in row 4, no number!"},
        ValueCase{"EvaluationVtk", Backend::Vtk, "c_forest", 's', 0, "five", "field 'c_forest' holds 'five' in row 0, no number!"},
        // numbers written as text count, and so do the cells of features that take no part
        ValueCase{"NumberAsTextSqlite", Backend::Sqlite, "c_crop", 's', 2, " 3.5 ", nullptr},
        ValueCase{"NumberAsTextVtk", Backend::Vtk, "c_crop", 's', 2, "3e1", nullptr},
        ValueCase{"TextInAHoleSqlite", Backend::Sqlite, "c_crop", 'd', 1, "'abc'", nullptr},
        ValueCase{"NullUnselectedQtSql", Backend::QtSql, "area", 'd', 3, "NULL", nullptr}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

// Needs no file and so no fixture; it sets up its own log and engine in the same order as the
// fixture does.
TEST(DUZizizCheckTables, RefusesInMemoryAttributeTables)
{
    otb::RAMTable::Pointer ram = otb::RAMTable::New();
    // The columns named by the scenario all exist, so a missing field can't be the reason for the
    // refusal.
    for (const char* c : {"area", "c_crop", "c_forest", "y_crop", "y_forest"})
    {
        ASSERT_TRUE(ram->AddColumn(c, otb::AttributeTable::ATTYPE_DOUBLE));
    }
    ASSERT_TRUE(ram->AddColumn("lu", otb::AttributeTable::ATTYPE_STRING));
    ASSERT_TRUE(ram->AddRows(2));
    nmopt::Log log;
    DUZiziz e;
    DUZizizTestAccess a(e);
    e.setItkProcessObject(log.proc);
    e.parseStringSettings(QString::fromStdString(scenario("AREA_FIELD=area\n", kCriteria, kObjective)));
    // Set after the parse, which would otherwise release it.
    e.setDataSet(otb::AttributeTable::Pointer(ram.GetPointer()));
    EXPECT_FALSE(a.checkSettings());
    // The message speaks of feature-set constraints, but the scenario has none: the type of the
    // table alone is enough for the check to fail.
    EXPECT_TRUE(log.has(kError, "Feature-set constraints are currently only supported by the orvaneengine in "
                                "conjunction with SQLite-based attribute tables (*.ovd)!"));
}

} // namespace
