#include <vtkTable.h>
#include <vtkVariant.h>

#include "nmOptTestSupport.h"

using nmopt::Backend;

namespace
{

// an allocation as the mapping writes it: record 0's land use and allocation are written in
// another case than the option, record 2's land use is none of the options, record 3 is
// allocated nothing; record 4 is a hole and record 5 not selected. The zone fields are integers.
const nmopt::Table kAllocation = {
    {"area", 'd', {"10", "20", "30", "40", "50", "60"}},
    {"lu", 's', {"forest", "Crop", "rice", "Crop", "Crop", "Crop"}},
    {"OPT_STR", 's', {"forest", "Forest Crop", "Crop", "", "Crop", "Crop"}},
    {"OPT1_VAL", 'd', {"10", "5", "0", "0", "0", "0"}},
    {"OPT2_VAL", 'd', {"0", "15", "30", "0", "50", "60"}},
    {"OPT3_VAL", 'd', {"0", "0", "0", "0", "0", "0"}},
    {"north", 'i', {"1", "1", "0", "1", "1", "1"}},
    {"south", 'i', {"0", "1", "1", "0", "1", "1"}},
    {"nm_hole", 'i', {"0", "0", "0", "0", "1", "0"}},
    {"sel", 'i', {"1", "1", "1", "1", "1", "0"}},
    {"ev_f", 'd', {"2", "1", "5", "1", "9", "9"}},
    {"ev_c", 'd', {"3", "4", "6", "1", "9", "9"}},
    {"ev_p", 'd', {"7", "7", "7", "7", "9", "9"}},
};

const std::string kSettings = "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\nOPT_FEATURES=sel\n"
                              "PERFORMANCE_SUM_ZONES=north south\n<PROBLEM_END>\n"
                              "<CRITERIA>\nNUM_OPTIONS=3\nOPTIONS=Forest Crop Pasture\nCRI_1=yield ev_f ev_c ev_p\n"
                              "EVAL_1=yield ev_f ev_c ev_p\n<CRITERIA_END>\n"
                              "<OBJECTIVES>\nOBJ_1=max yield\n<OBJECTIVES_END>\n";

class DUZizizSummary : public nmopt::EngineTest, public ::testing::WithParamInterface<Backend>
{
protected:
    /*! The summaries of \a table as the engine makes them after a run's settings check. */
    vtkSmartPointer<vtkTable> summarise(const nmopt::Table& table, const std::string& settings,
                                        vtkSmartPointer<vtkTable>& matrix)
    {
        mTable = std::make_unique<nmopt::BoundTable>(GetParam(), mDir, table);
        mEngine.parseStringSettings(QString::fromStdString(settings));
        mTable->bind(mEngine);
        EXPECT_TRUE(DUZizizTestAccess(mEngine).checkSettings());
        return mEngine.sumResults(matrix);
    }
};

double cell(vtkTable* t, int row, const std::string& column)
{
    for (vtkIdType c = 0; c < t->GetNumberOfColumns(); ++c)
    {
        if (column == t->GetColumnName(c))
        {
            return t->GetValue(row, c).ToDouble();
        }
    }
    return std::nan("");
}

std::vector<std::string> names(vtkTable* t)
{
    std::vector<std::string> n;
    for (vtkIdType c = 0; c < t->GetNumberOfColumns(); ++c)
    {
        n.push_back(t->GetColumnName(c));
    }
    return n;
}

std::vector<std::string> texts(vtkTable* t)
{
    std::vector<std::string> n;
    for (vtkIdType r = 0; r < t->GetNumberOfRows(); ++r)
    {
        n.push_back(t->GetValue(r, 0).ToString());
    }
    return n;
}

TEST_P(DUZizizSummary, SumsAreaAndEvaluatedPerformancePerOptionForTheAreaAndEachZone)
{
    vtkSmartPointer<vtkTable> matrix;
    vtkSmartPointer<vtkTable> results = summarise(kAllocation, kSettings, matrix);
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(names(results),
              (std::vector<std::string>{"Resource", "area_CUR", "area_OPT", "area_DIFF", "area_REL", "yield_CUR",
                                        "yield_OPT", "yield_DIFF", "yield_REL"}));
    EXPECT_EQ(texts(results), (std::vector<std::string>{"Forest", "Crop", "Pasture", "Total", "north:Forest",
                                                        "north:Crop", "north:Pasture", "north:Total", "south:Forest",
                                                        "south:Crop", "south:Pasture", "south:Total"}));

    struct Expected
    {
        double areaCur, areaOpt, yieldCur, yieldOpt;
    };
    const std::vector<Expected> expected = {
        {10, 15, 20, 25}, {60, 45, 120, 240}, {0, 0, 0, 0}, {70, 60, 140, 265},     // all features
        {10, 15, 20, 25}, {60, 15, 120, 60},  {0, 0, 0, 0}, {70, 30, 140, 85},      // north
        {0, 5, 0, 5},     {20, 45, 80, 240},  {0, 0, 0, 0}, {20, 50, 80, 245},      // south
    };
    const auto rel = [](double cur, double opt) { return cur != 0 ? (opt - cur) / cur * 100 : opt != cur ? 100 : 0; };
    for (int r = 0; r < 12; ++r)
    {
        const Expected& e = expected[r];
        EXPECT_DOUBLE_EQ(cell(results, r, "area_CUR"), e.areaCur) << "row " << r;
        EXPECT_DOUBLE_EQ(cell(results, r, "area_OPT"), e.areaOpt) << "row " << r;
        EXPECT_DOUBLE_EQ(cell(results, r, "area_DIFF"), e.areaOpt - e.areaCur) << "row " << r;
        EXPECT_DOUBLE_EQ(cell(results, r, "area_REL"), rel(e.areaCur, e.areaOpt)) << "row " << r;
        EXPECT_DOUBLE_EQ(cell(results, r, "yield_CUR"), e.yieldCur) << "row " << r;
        EXPECT_DOUBLE_EQ(cell(results, r, "yield_OPT"), e.yieldOpt) << "row " << r;
        EXPECT_DOUBLE_EQ(cell(results, r, "yield_REL"), rel(e.yieldCur, e.yieldOpt)) << "row " << r;
    }
    // CUR 0 and OPT 5 is a change of 100 %, CUR and OPT 0 none
    EXPECT_DOUBLE_EQ(cell(results, 8, "area_REL"), 100);
    EXPECT_DOUBLE_EQ(cell(results, 2, "area_REL"), 0);

    // "forest" allocated is no option's exact name: the area goes to "other"; so does record
    // 3's, allocated nothing; record 2's land use is none of the options
    ASSERT_NE(matrix, nullptr);
    EXPECT_EQ(names(matrix), (std::vector<std::string>{"from/to", "Forest", "Crop", "Pasture", "other", "SUM"}));
    EXPECT_EQ(texts(matrix), (std::vector<std::string>{"Forest", "Crop", "Pasture", "other", "SUM"}));
    const std::vector<std::vector<double>> change = {
        {0, 0, 0, 10, 10}, {5, 15, 0, 40, 60}, {0, 0, 0, 0, 0}, {0, 30, 0, 0, 30}, {5, 45, 0, 50, 100}};
    const char* columns[] = {"Forest", "Crop", "Pasture", "other", "SUM"};
    for (int r = 0; r < 5; ++r)
    {
        for (int c = 0; c < 5; ++c)
        {
            EXPECT_DOUBLE_EQ(cell(matrix, r, columns[c]), change[r][c]) << "row " << r << " column " << columns[c];
        }
    }
}

TEST_P(DUZizizSummary, GivesIncentivesTheirShareOfTheAllocatedOptionsPerformance)
{
    // Crop on record 0 leaches 5 less than its current forest; record 1 keeps its forest and
    // its baseline; record 2's land use is none of the options
    const nmopt::Table table = {
        {"area", 'd', {"10", "5", "8"}},           {"lu", 's', {"Forest", "Forest", "rice"}},
        {"OPT_STR", 's', {"Crop", "", ""}},        {"OPT1_VAL", 'd', {"0", "0", "0"}},
        {"OPT2_VAL", 'd', {"10", "0", "0"}},       {"y_f", 'd', {"0", "0", "0"}},
        {"y_c", 'd', {"0", "0", "0"}},             {"n_f", 'd', {"8", "8", "8"}},
        {"n_c", 'd', {"3", "3", "3"}},             {"pay", 'd', {"2", "2", "2"}},
        {"nleach_CUR", 'd', {"80", "40", "64"}},   {"yield_CUR", 'd', {"0", "0", "0"}},
    };
    const std::string settings = "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\n<PROBLEM_END>\n"
                                 "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=Forest Crop\nCRI_1=yield y_f y_c\n"
                                 "CRI_2=nleach n_f n_c\nEVAL_1=nleach n_f n_c\nEVAL_2=yield y_f y_c\n<CRITERIA_END>\n"
                                 "<INCENTIVES>\nINC_1=yield_nleach pay\n<INCENTIVES_END>\n"
                                 "<OBJECTIVES>\nOBJ_1=max yield\n<OBJECTIVES_END>\n";
    vtkSmartPointer<vtkTable> matrix;
    vtkSmartPointer<vtkTable> results = summarise(table, settings, matrix);
    ASSERT_NE(results, nullptr);
    // 2 per unit of leaching saved on 10, and 2 times the baseline of the record allocated none
    EXPECT_DOUBLE_EQ(cell(results, 1, "yield_OPT"), 2 * 5 * 10);
    EXPECT_DOUBLE_EQ(cell(results, 0, "yield_OPT"), 2 * 40);
    EXPECT_DOUBLE_EQ(cell(results, 2, "yield_OPT"), 2 * 5 * 10 + 2 * 40);
    // the leaching itself is evaluated without shares
    EXPECT_DOUBLE_EQ(cell(results, 1, "nleach_OPT"), 3 * 10);
    EXPECT_DOUBLE_EQ(cell(results, 0, "nleach_CUR"), 8 * 15);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, DUZizizSummary, ::testing::Values(Backend::Vtk, Backend::Sqlite, Backend::QtSql),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nmopt::backendName(info.param); });

TEST_P(DUZizizSummary, HandsOutTheFeatureTableWithItsResultColumns)
{
    vtkSmartPointer<vtkTable> matrix;
    summarise(kAllocation, kSettings, matrix);
    vtkSmartPointer<vtkTable> features = mEngine.getDataSetAsTable();
    ASSERT_NE(features, nullptr);
    EXPECT_EQ(features->GetNumberOfRows(), 6);
    EXPECT_DOUBLE_EQ(cell(features, 1, "OPT2_VAL"), 15);
    EXPECT_EQ(features->GetValueByName(1, "OPT_STR").ToString(), "Forest Crop");
    if (GetParam() == Backend::Vtk)
    {
        // the table shares the layer's arrays
        EXPECT_EQ(features->GetRowData(), mTable->mVtk->GetCellData());
    }
}

} // namespace
