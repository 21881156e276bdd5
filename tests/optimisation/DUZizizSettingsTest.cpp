/*
 * Checks how DUZiziz turns settings text into state, and the defaults, messages and callbacks
 * around that. Most tests pass a text to an Engine, then read the result in two ways: the parsed
 * values through the engine's getters and DUZizizTestAccess, and the messages through the log
 * attached as its process object. The bulk is table-driven: a ParseCase pairs a text with a
 * function that judges the engine afterwards. The later tests use the engine across several calls:
 * parsing twice, loading files, null input, switching the message target and seeding.
 */
#include <cstdlib>
#include <fstream>
#include <functional>

#include <QSignalSpy>

#include "HLpHelper.h"
#include "nmOptTestSupport.h"

using nmopt::kDebug;
using nmopt::kInfo;
using nmopt::kWarn;
using nmopt::kError;

namespace
{

/*! An engine whose messages the test reads. */
struct Engine
{
    // The process object is attached in the body, after the members exist and before any text is
    // parsed, so messages from the first parse are already caught.
    Engine() : access(engine) { engine.setItkProcessObject(log.proc); }
    void parse(const char* text) { engine.parseStringSettings(QString::fromUtf8(text)); }

    // Declaration order matters here. Members are built from top to bottom, so the engine exists
    // when access takes it, and they are destroyed in reverse, so the log outlives the engine that
    // was given its process object.
    nmopt::Log log;
    DUZiziz engine;
    DUZizizTestAccess access;
};

TEST(DUZiziz, StartsWithItsDefaults)
{
    DUZiziz e;
    DUZizizTestAccess a(e);
    EXPECT_EQ(e.getTimeOut(), 60u);
    EXPECT_FALSE(a.breakAtFirst());
    EXPECT_EQ(a.dvType(), DUZiziz::NM_DUDI_REAL);
    EXPECT_EQ(a.scalMeth(), DUZiziz::NM_DUDI_WSUM);
    EXPECT_EQ(e.getNumberOfPerturbations(), 1);
    // The expectation is read from the environment at run time instead of being fixed. Where HOME
    // is unset both sides are empty and the check still holds.
    EXPECT_EQ(e.getDataPath(), qEnvironmentVariable("HOME"));
    EXPECT_EQ(a.scenarioName(), "My Optimisation Scenario");
    EXPECT_EQ(a.problemFilename(), "");
    EXPECT_EQ(a.problemType(), DUZiziz::NM_DUDI_LP);
    EXPECT_FALSE(e.getLp()->CheckLp());
    EXPECT_EQ(a.dataSet()->getDataSetType(), DUZizizDataSet::NM_ROVEZ_DS_NONE);
    // Being the engine's Qt child, the data set is deleted together with it, so nobody else may
    // delete it.
    EXPECT_EQ(a.dataSet()->parent(), &e);
}

TEST(DUZiziz, TakesAnEmptyDataPathWithoutHome)
{
    // A null array means HOME was unset, while an empty one means it was set to nothing. The
    // isNull test below keeps that difference, so the variable is put back only if it existed.
    const QByteArray home = qgetenv("HOME");
    qunsetenv("HOME");
    DUZiziz e;
    e.parseStringSettings("");
    // HOME is restored before the expectation, so that tests running later in this process find
    // the environment as it was.
    if (!home.isNull())
    {
        qputenv("HOME", home);
    }
    EXPECT_EQ(e.getDataPath(), "");
}

// One call of setTimeOut with the flag state before it and both limits expected after it. The
// argument is signed because negative values have a meaning of their own, while the stored time is
// unsigned.
struct TimeOutCase
{
    // Set before the call, so that a case can show the flag being cleared as well as being set.
    bool breakBefore;
    int seconds;
    unsigned int timeOut;
    bool breakAtFirst;
};

class DUZizizTimeOut : public ::testing::TestWithParam<TimeOutCase>
{
};

TEST_P(DUZizizTimeOut, SetsTheSolverLimits)
{
    DUZiziz e;
    DUZizizTestAccess a(e);
    e.setBreakAtFirst(GetParam().breakBefore);
    e.setTimeOut(GetParam().seconds);
    EXPECT_EQ(e.getTimeOut(), GetParam().timeOut);
    EXPECT_EQ(a.breakAtFirst(), GetParam().breakAtFirst);
}

// Two of these cases end with a time of 0 and differ in the flag alone: -5 becomes 0 with break at
// first switched on, whereas a plain 0 leaves it off. The third starts with the flag on and shows
// that 120 seconds switches it off again.
INSTANTIATE_TEST_SUITE_P(Cases, DUZizizTimeOut,
                         ::testing::Values(TimeOutCase{false, -5, 0, true}, TimeOutCase{false, 0, 0, false},
                                           TimeOutCase{true, 120, 120, false}));

// A settings text with the check to run once it has been parsed. The check gets a const Engine, so
// it can look at the result but cannot parse further.
struct ParseCase
{
    // Becomes the suffix of the test name, so it has to be unique in the table and made of letters
    // and digits, as GoogleTest demands.
    const char* name;
    const char* text;
    std::function<void(const Engine&)> expect;
};

// a case prints as its name, in the test list and in failure reports
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class DUZizizParser : public ::testing::TestWithParam<ParseCase>
{
};

TEST_P(DUZizizParser, ReadsTheSettingsText)
{
    Engine e;
    e.parse(GetParam().text);
    GetParam().expect(e);
}

// Shortens the checks in the table below and hands out the access object as const.
const DUZizizTestAccess& acc(const Engine& e)
{
    return e.access;
}

struct RealTypeCase
{
    const char* name;
    const char* value;
    // Whether the value should draw the warning. The decisions become continuous either way, so
    // the warning is what separates a recognised word from an unrecognised one.
    bool warned;
};

class DUZizizRealType : public ::testing::TestWithParam<RealTypeCase>
{
};

// a value that names neither binary nor integer decisions gives continuous ones, with a word
// where it names no type
TEST_P(DUZizizRealType, GivesContinuousDecisions)
{
    // The text first asks for binary decisions. Continuous is also the default, so without that
    // line a value that was simply ignored would pass as well.
    Engine e;
    const std::string text = std::string("<PROBLEM>\nDVTYPE=DVTYPE_BINARY\nDVTYPE=") + GetParam().value + "\n";
    e.parse(text.c_str());
    EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_REAL);
    EXPECT_EQ(e.engine.errorCount(), 0);
    EXPECT_TRUE(e.log.has(kInfo, "DEVTYPE: 0"));
    const std::string warning = std::string("Line 3 gives 'DVTYPE' the value '") + GetParam().value
                                + "': the decisions are continuous (DVTYPE_REAL)!";
    EXPECT_EQ(e.log.has(kWarn, warning), GetParam().warned) << warning;
}

// Words are matched with their case, so Dvtype_Real draws the warning although DVTYPE_REAL does
// not. The last case has the word integers in its comment and must stay continuous without a
// warning, which shows that text after the # does not count as part of the value.
INSTANTIATE_TEST_SUITE_P(
    Values, DUZizizRealType,
    ::testing::Values(RealTypeCase{"Empty", "", true}, RealTypeCase{"Real", "real", true},
                      RealTypeCase{"Continuous", "continuous", true},
                      RealTypeCase{"MixedCaseWord", "Dvtype_Real", true},
                      RealTypeCase{"WordReal", "DVTYPE_REAL", false},
                      RealTypeCase{"WordContinuous", "DVTYPE_CONTINUOUS", false},
                      RealTypeCase{"WordWithComment", "DVTYPE_REAL # points, not integers", false}),
    [](const ::testing::TestParamInfo<RealTypeCase>& info) { return std::string(info.param.name); });

// Many texts leave their last section open, since the end of the text is enough to finish it. Line
// numbers in the expected messages count from 1 and include tags, end tags and comments, so adding
// a line to a text shifts the numbers expected after it.
INSTANTIATE_TEST_SUITE_P(
    Settings, DUZizizParser,
    ::testing::Values(
        ParseCase{"EmptyText", "", [](const Engine& e) { EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_REAL); }},
        ParseCase{"CommentsOnly", "# <PROBLEM>\n#DVTYPE=DVTYPE_BINARY\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_REAL);
                      EXPECT_EQ(e.engine.getTimeOut(), 60u);
                  }},
        ParseCase{"TagOfAnyCaseAndBlanks", "   <problem>  \nDVTYPE=DVTYPE_BINARY # binary\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_BINARY);
                      // The number in this message is the decision type: 0 for continuous, 1 for
                      // integer and 2 for binary, as the neighbouring cases show.
                      EXPECT_TRUE(e.log.has(kInfo, "DEVTYPE: 2"));
                  }},
        ParseCase{"TagWithTextIsNoTag", "<PROBLEM> x\nDVTYPE=DVTYPE_BINARY\n",
                  [](const Engine& e) {
                      // Text after the tag stops it from opening the section. The setting below it
                      // is therefore outside any section too, and both lines are listed in a
                      // single debug report while the default type stays.
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_REAL);
                      EXPECT_TRUE(e.log.has(kDebug, "Import Report\n\nLine 1 does not belong to a valid data section\n"
                                                    "Line 2 does not belong to a valid data section"));
                  }},
        ParseCase{"LineWithoutEquals", "<PROBLEM>\nDVTYPE DVTYPE_BINARY\r\n",
                  [](const Engine& e) {
                      EXPECT_TRUE(e.log.has(kDebug, "Import Report\n\nLine 2 contains invalid data"));
                  }},
        ParseCase{"DvTypeAskingForBinaryOrIntegerWithoutTheWordIsRefused",
                  "<PROBLEM>\nDVTYPE=DVTYPE_INTEGER\nDVTYPE=binary\ndvtype=DVTYPE_BINARI\nDVTYPE=Integer\n",
                  [](const Engine& e) {
                      // the last type read stays
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_INT);
                      for (const char* m : {"Line 3 gives 'DVTYPE' the value 'binary', which is refused! It is one of: "
                                            "DVTYPE_CONTINUOUS, DVTYPE_REAL, DVTYPE_INTEGER, DVTYPE_BINARY.",
                                            "Line 4 gives 'dvtype' the value 'DVTYPE_BINARI', which is refused! It is one "
                                            "of: DVTYPE_CONTINUOUS, DVTYPE_REAL, DVTYPE_INTEGER, DVTYPE_BINARY.",
                                            "Line 5 gives 'DVTYPE' the value 'Integer', which is refused! It is one of: "
                                            "DVTYPE_CONTINUOUS, DVTYPE_REAL, DVTYPE_INTEGER, DVTYPE_BINARY."})
                      {
                          EXPECT_TRUE(e.log.has(kError, m)) << m;
                      }
                      EXPECT_EQ(e.log.count("DEVTYPE: 1"), 1);
                      EXPECT_EQ(e.engine.errorCount(), 3);
                  }},
        ParseCase{"DvTypeContinuous", "<PROBLEM>\nDVTYPE=DVTYPE_BINARY\nDVTYPE=DVTYPE_CONTINUOUS\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_REAL);
                      EXPECT_TRUE(e.log.has(kInfo, "DEVTYPE: 0"));
                      EXPECT_EQ(e.engine.errorCount(), 0);
                  }},
        ParseCase{"DvTypeReal", "<PROBLEM>\nDVTYPE=DVTYPE_BINARY\nDVTYPE=DVTYPE_REAL\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_REAL);
                      EXPECT_EQ(e.engine.errorCount(), 0);
                  }},
        ParseCase{"DvTypeBinaryBeforeInteger", "<PROBLEM>\ndvtype=DVTYPE_INTEGER DVTYPE_BINARY\n",
                  [](const Engine& e) { EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_BINARY); }},
        ParseCase{"DvTypeInteger", "<PROBLEM>\nDVTYPE=DVTYPE_INTEGER\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).dvType(), DUZiziz::NM_DUDI_INT);
                      EXPECT_TRUE(e.log.has(kInfo, "DEVTYPE: 1"));
                  }},
        ParseCase{"TimeoutBreakAtFirst", "<PROBLEM>\nTIMEOUT=Break_At_First\n",
                  [](const Engine& e) {
                      // The word is accepted in any case and leaves the same state as a negative
                      // argument to setTimeOut: a time of 0 with the flag on.
                      EXPECT_EQ(e.engine.getTimeOut(), 0u);
                      EXPECT_TRUE(acc(e).breakAtFirst());
                      EXPECT_TRUE(e.log.has(kInfo, "Solver timeout: break at first feasible solution!"));
                  }},
        ParseCase{"TimeoutSeconds", "<BATCH_SETTINGS>\nTIMEOUT=break_at_first\nTIMEOUT=30\n",
                  [](const Engine& e) {
                      // The key works in the batch section as well, and the later value wins: 30
                      // replaces the 0 left by break_at_first and takes the flag back.
                      EXPECT_EQ(e.engine.getTimeOut(), 30u);
                      EXPECT_FALSE(acc(e).breakAtFirst());
                      EXPECT_TRUE(e.log.has(kInfo, "Solver timeout: 30"));
                  }},
        ParseCase{"TimeoutEmptyIsIgnored", "<PROBLEM>\nTIMEOUT=\n",
                  [](const Engine& e) {
                      EXPECT_EQ(e.engine.getTimeOut(), 60u);
                      // Pins the number of messages for the whole parse, so a further message
                      // about the empty value would fail this case.
                      EXPECT_TRUE(e.log.collector.mMsgs.size() == 1u) << e.log.collector.mMsgs.back();
                  }},
        ParseCase{"TimeoutOtherThanSecondsIsRefused",
                  "<PROBLEM>\nTIMEOUT=-5\nTIMEOUT=abc\n<PROBLEM_END>\n<BATCH_SETTINGS>\nTIMEOUT=30s\n",
                  [](const Engine& e) {
                      // The text is stricter than the setter: setTimeOut turns -5 into break at
                      // first, but as a setting it is refused and the default of 60 stays.
                      // Likewise 30s is refused as a whole instead of being read as 30.
                      EXPECT_EQ(e.engine.getTimeOut(), 60u);
                      EXPECT_FALSE(acc(e).breakAtFirst());
                      for (const char* m : {"Line 2 gives 'TIMEOUT' the value '-5', which is refused! It is a whole "
                                            "number of seconds (0 or more) or break_at_first.",
                                            "Line 3 gives 'TIMEOUT' the value 'abc', which is refused! It is a whole "
                                            "number of seconds (0 or more) or break_at_first.",
                                            "Line 6 gives 'TIMEOUT' the value '30s', which is refused! It is a whole "
                                            "number of seconds (0 or more) or break_at_first."})
                      {
                          EXPECT_TRUE(e.log.has(kError, m)) << m;
                      }
                  }},
        ParseCase{"UnknownKeysAreNamed",
                  "<PROBLEM>\nTIMEOUT = 30\n<PROBLEM_END>\n<OBJECTIVES>\nAGGR_METHODE=WSUM\n<OBJECTIVES_END>\n"
                  "<CRITERIA_CONSTRAINTS>\ncri_cons_1=erosion crop <= 5\n<BATCH_SETTINGS>\nREPETITION=3\n",
                  [](const Engine& e) {
                      // The blank before the equals sign belongs to the key, so 'TIMEOUT ' is not
                      // TIMEOUT and the 30 is never taken.
                      EXPECT_EQ(e.engine.getTimeOut(), 60u);
                      // Numbered keys are matched with their case, unlike fixed keys such as
                      // dvtype or aggr_method, so cri_cons_1 adds no constraint.
                      EXPECT_TRUE(acc(e).criCons().isEmpty());
                      for (const char* m :
                           {"Line 2: the key 'TIMEOUT ' is unknown in <PROBLEM> and ignored! Its keys are DVTYPE, "
                            "CRITERION_LAYER, LAND_USE_FIELD, AREA_FIELD, PERFORMANCE_SUM_ZONES, TIMEOUT, DATAPATH, "
                            "OPT_FEATURES.",
                            "Line 5: the key 'AGGR_METHODE' is unknown in <OBJECTIVES> and ignored! Its keys are "
                            "AGGR_METHOD, OBJ_<n>.",
                            "Line 8: the key 'cri_cons_1' is unknown in <CRITERIA_CONSTRAINTS> and ignored! Its keys "
                            "are CRI_CONS_<n>.",
                            "Line 10: the key 'REPETITION' is unknown in <BATCH_SETTINGS> and ignored! Its keys are "
                            "DATAPATH, PERTURB, UNCERTAINTIES, REPETITIONS, TIMEOUT."})
                      {
                          EXPECT_TRUE(e.log.has(kWarn, m)) << m;
                      }
                      // a warning does not stop the run
                      EXPECT_EQ(e.engine.errorCount(), 0);
                  }},
        ParseCase{"KeysOfTheSectionsFamiliesAreKnown",
                  "<PROBLEM>\ndvtype=DVTYPE_CONTINUOUS\nCRITERION_LAYER=x\nLAND_USE_FIELD=lu\nAREA_FIELD=a\n"
                  "PERFORMANCE_SUM_ZONES=\nTIMEOUT=\nDATAPATH=\nOPT_FEATURES=\n<PROBLEM_END>\n"
                  "<CRITERIA>\nNUM_OPTIONS=1\nOPTIONS=crop\nCRI_1=c c1\nMY_CRI_A=d d1\nEVAL_7=c c1\n<CRITERIA_END>\n"
                  "<INCENTIVES>\nINC_1=c_d f\nINC_2=\n<INCENTIVES_END>\n"
                  "<OBJECTIVES>\nAGGR_METHOD=WSUM\nOBJ_1=max c\nOBJ_2=\n<OBJECTIVES_END>\n"
                  "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 5 map_units\nX_AREAL_CONS_=\n<AREAL_CONSTRAINTS_END>\n"
                  "<FEATURE_CONSTRAINTS>\nFEAT_CONS_1=crop >= 1\n<FEATURE_CONSTRAINTS_END>\n"
                  "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop:farm c <= m\n<FEATSET_CONSTRAINTS_END>\n"
                  "<ZONE_CONSTRAINTS>\nZONE_CONS_1=z:crop:c <= m\n<ZONE_CONSTRAINTS_END>\n"
                  "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=c crop <= 5\nCRI_CONS_2=\n<CRITERIA_CONSTRAINTS_END>\n"
                  "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_1=c <= 5\n<OBJECTIVE_CONSTRAINTS_END>\n"
                  "<BATCH_SETTINGS>\nDATAPATH=.\nPERTURB=c:crop\nUNCERTAINTIES=5\nREPETITIONS=2\nTIMEOUT=9\n",
                  [](const Engine& e) {
                      // Messages and their types are stored in parallel and share an index.
                      // Comparing each type with kWarn shows that no key in this long text is
                      // reported as unknown, and the message is printed if one is.
                      for (std::size_t i = 0; i < e.log.collector.mMsgs.size(); ++i)
                      {
                          EXPECT_LT(e.log.collector.mTypes[i], kWarn) << e.log.collector.mMsgs[i];
                      }
                      // Three lines look like criteria, but two count: CRI_1 gives c and MY_CRI_A
                      // gives d, as a prefix before CRI_ is allowed, while EVAL_7 fills the
                      // evaluation fields instead.
                      EXPECT_EQ(acc(e).criteria().size(), 2);
                      EXPECT_EQ(e.engine.getTimeOut(), 9u);
                  }},
        ParseCase{"ProblemFields",
                  "<PROBLEM>\nCRITERION_LAYER=farms\nLAND_USE_FIELD=lu\nAREA_FIELD=area\n"
                  "PERFORMANCE_SUM_ZONES=d1 d2\nOPT_FEATURES=\nOPT_FEATURES=sel\nDATAPATH=/data\n",
                  [](const Engine& e) {
                      EXPECT_EQ(e.engine.getLayerName(), "farms");
                      EXPECT_EQ(acc(e).landUseField(), "lu");
                      EXPECT_EQ(acc(e).areaField(), "area");
                      EXPECT_EQ(acc(e).perfSumZones(), QStringList({"d1", "d2"}));
                      // The text gives this key twice, first empty and then as sel, and the later
                      // value is the one that stays.
                      EXPECT_EQ(acc(e).optFeatures(), "sel");
                      EXPECT_EQ(e.engine.getDataPath(), "/data");
                      for (const char* m : {"LayerName: farms", "LandUseField: lu", "AreaField: area",
                                            "PerformanceSumZones: d1 d2", "OPT_FEATURES: sel", "batch data path: /data"})
                      {
                          EXPECT_TRUE(e.log.has(kInfo, m)) << m;
                      }
                      // The message 'OPT_FEATURES: sel' was just found, so a count of zero can
                      // hold only if count compares whole messages. It shows that the empty first
                      // value was not announced.
                      EXPECT_EQ(e.log.count("OPT_FEATURES: "), 0);
                  }},
        ParseCase{"AggregationMethodValueKeepsCase", "<OBJECTIVES>\nAGGR_METHOD=interactive\nAGGR_METHOD=wsum\n",
                  [](const Engine& e) {
                      // "wsum" would select the interactive method: it is refused
                      EXPECT_EQ(acc(e).scalMeth(), DUZiziz::NM_DUDI_INTERACTIVE);
                      EXPECT_TRUE(e.log.has(kInfo, "Scalarisation method is 'Interactive'"));
                      EXPECT_TRUE(e.log.has(kError, "Line 3 gives 'AGGR_METHOD' the value 'wsum', which is refused! "
                                                    "It is one of: WSUM, INTERACTIVE."));
                  }},
        ParseCase{"AggregationMethodOtherWordsAreRefused", "<OBJECTIVES>\nAGGR_METHOD=WSUMM\nAGGR_METHOD=\n",
                  [](const Engine& e) {
                      // The weighted sum is also the default, so neither refused value has changed
                      // anything. Note that an empty value is refused for this key, while an empty
                      // TIMEOUT is passed over.
                      EXPECT_EQ(acc(e).scalMeth(), DUZiziz::NM_DUDI_WSUM);
                      EXPECT_EQ(e.log.count("Scalarisation method is 'Interactive'"), 0);
                      EXPECT_TRUE(e.log.has(kError, "Line 2 gives 'AGGR_METHOD' the value 'WSUMM', which is refused! "
                                                    "It is one of: WSUM, INTERACTIVE."));
                      EXPECT_TRUE(e.log.has(kError, "Line 3 gives 'AGGR_METHOD' the value '', which is refused! "
                                                    "It is one of: WSUM, INTERACTIVE."));
                  }},
        ParseCase{"AggregationMethodKeyIgnoresCase", "<OBJECTIVES>\naggr_method=WSUM\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).scalMeth(), DUZiziz::NM_DUDI_WSUM);
                      EXPECT_TRUE(e.log.has(kInfo, "Scalarisation method is 'Weighted Sum'"));
                  }},
        ParseCase{"AnyEndTagClosesTheSection", "<PROBLEM>\n<CRITERIA_END>\nAREA_FIELD=area\n",
                  [](const Engine& e) { EXPECT_EQ(acc(e).areaField(), ""); }},
        ParseCase{"EndMarkerInAValueClosesTheSection", "<CRITERIA>\nNUM_OPTIONS=3\nOPTIONS=a b c_END>\nOPTIONS=a b c\n",
                  [](const Engine& e) {
                      // The marker _END> closes the section even inside a value, so the line
                      // holding it is not read as options and the correct OPTIONS line after it
                      // falls outside the section. The number read before the marker is kept.
                      EXPECT_TRUE(acc(e).options().isEmpty());
                      EXPECT_EQ(acc(e).numOptions(), 3);
                  }},
        ParseCase{"KeyOfAnotherSection", "<CRITERIA>\nAREA_FIELD=area\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).areaField(), "");
                      EXPECT_TRUE(e.log.has(kWarn, "Line 2: the key 'AREA_FIELD' is unknown in <CRITERIA> and ignored! "
                                                   "Its keys are NUM_OPTIONS, OPTIONS, CRI_<n>, EVAL_<n>."));
                  }},
        ParseCase{"OptionsBeforeTheirNumber", "<CRITERIA>\nOPTIONS=crop forest\nNUM_OPTIONS=2\n",
                  [](const Engine& e) {
                      EXPECT_TRUE(acc(e).options().isEmpty());
                      EXPECT_TRUE(e.log.has(kError, "Line 2 contains an invalid number of options"));
                      EXPECT_TRUE(e.log.has(kInfo, "number of resource options: 2"));
                  }},
        ParseCase{"OptionsOfAnotherCount", "<CRITERIA>\nNUM_OPTIONS=3\nOPTIONS=crop forest\n",
                  [](const Engine& e) {
                      EXPECT_TRUE(acc(e).options().isEmpty());
                      EXPECT_TRUE(e.log.has(kError, "Line 3 contains an invalid number of options"));
                      EXPECT_TRUE(e.log.has(kInfo, "options: "));
                  }},
        ParseCase{"Options", "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=crop  forest\n",
                  [](const Engine& e) {
                      // Two blanks between the names count as one separator. An empty name between
                      // them would make three options against the expected two, and the line would
                      // be refused.
                      EXPECT_EQ(acc(e).options(), QStringList({"crop", "forest"}));
                      EXPECT_TRUE(e.log.has(kInfo, "options: crop forest"));
                  }},
        ParseCase{"NumberOfOptionsNotANumber", "<CRITERIA>\nNUM_OPTIONS=two\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).numOptions(), 0);
                      EXPECT_TRUE(e.log.has(kError, "Line 2 contains an invalid number"));
                  }},
        ParseCase{"CriteriaAndEvaluations",
                  "<CRITERIA>\nNUM_OPTIONS=2\nCRI_1=erosion ero_crop ero_forest\nEVAL_1=yield y_crop y_forest\n"
                  "CRI_EVAL_2=both b1 b2\nCRI_3=short s1\nEVAL_3=long l1 l2 l3\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).criteria().value("erosion"), QStringList({"ero_crop", "ero_forest"}));
                      EXPECT_EQ(acc(e).criteria().value("both"), QStringList({"b1", "b2"}));
                      // Every criterion needs one field per option, here two. CRI_3 has one and
                      // EVAL_3 has three, so both are refused and not stored. CRI_EVAL_2 matches
                      // both families and is filed as a criterion only, which is why there are two
                      // criteria and one set of evaluation fields.
                      EXPECT_EQ(acc(e).criteria().size(), 2);
                      EXPECT_EQ(acc(e).evalFields().value("yield"), QStringList({"y_crop", "y_forest"}));
                      EXPECT_EQ(acc(e).evalFields().size(), 1);
                      EXPECT_TRUE(e.log.has(kDebug, "criterion: erosion ero_crop ero_forest"));
                      EXPECT_TRUE(e.log.has(kDebug, "criterion evaluation fields: yield y_crop y_forest"));
                      EXPECT_TRUE(e.log.has(kError, "Line 6 contains an invalid number of criteria"));
                      EXPECT_TRUE(e.log.has(kError, "Line 7 contains an invalid number of criterion evaluation fields"));
                  }},
        ParseCase{"Incentives", "<INCENTIVES>\nINC_1=erosion_cost f1 f2\nINC_2=erosion f1\nINC_3=a_b_c f1\nINC_4=\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).incentives().value("erosion_cost"), QStringList({"f1", "f2"}));
                      // The label must split at the underscore into exactly two parts. 'erosion'
                      // gives one, 'a_b_c' gives three and the empty entry none, so these leave no
                      // trace in either map.
                      EXPECT_EQ(acc(e).incNamePair().value("erosion_cost"), QStringList({"erosion", "cost"}));
                      EXPECT_EQ(acc(e).incentives().size(), 1);
                      EXPECT_EQ(acc(e).incNamePair().size(), 1);
                  }},
        ParseCase{"Objectives", "<OBJECTIVES>\nOBJ_1=max erosion 0.5\nOBJ_2=min\nOBJ_3=min cost\n",
                  [](const Engine& e) {
                      // The map is keyed by criterion, not by OBJ_1. The direction comes first in
                      // the value and the weight follows if there is one, so 'min cost' leaves a
                      // list with a single entry.
                      EXPECT_EQ(acc(e).objectives().value("erosion"), QStringList({"max", "0.5"}));
                      EXPECT_EQ(acc(e).objectives().value("cost"), QStringList({"min"}));
                      EXPECT_EQ(acc(e).objectives().size(), 2);
                      EXPECT_TRUE(e.log.has(kInfo, "obj: erosion: max 0.5"));
                      EXPECT_TRUE(e.log.has(kError, "Line 3 contains an objective without criterion label"));
                  }},
        ParseCase{"ObjectiveConstraints", "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_A=erosion <= 100\n",
                  [](const Engine& e) {
                      // The key joins the constraint's name and its criterion with an underscore:
                      // OBJ_CONS_A and erosion become OBJ_CONS_A_erosion.
                      EXPECT_EQ(acc(e).objCons().value("OBJ_CONS_A_erosion"), QStringList({"erosion", "<=", "100"}));
                      EXPECT_TRUE(e.log.has(kInfo, "OBJ_CONS_A_erosion: erosion <= 100"));
                  }},
        ParseCase{"ArealConstraints",
                  "<AREAL_CONSTRAINTS>\nAREAL_CONS_2=crop+forest:district >= 10 percent_of_zone\n"
                  "MY_AREAL_CONS_A=crop <= 5\nareal_cons_1=crop <= 5\nAREAL_CONS_3=crop: <= 5 ha\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).arealCons().value("AREAL_CONS_2"),
                                QStringList({"crop+forest:district", ">=", "10", "percent_of_zone"}));
                      EXPECT_TRUE(acc(e).arealCons().contains("MY_AREAL_CONS_A"));
                      // Of four lines two are stored. The lower case key is not recognised, and
                      // 'crop:' announces a zone field but names none, which is an error.
                      EXPECT_EQ(acc(e).arealCons().size(), 2);
                      // Parsing also prepares the zone bookkeeping: 'crop+forest:district' is
                      // split at the colon and the plus into an entry for the field district with
                      // one key per option.
                      EXPECT_EQ(acc(e).zoneAreas().value("district").keys(), QStringList({"crop", "forest"}));
                      // The fallback of -1 tells a missing entry from one that exists and starts
                      // at 0.
                      EXPECT_EQ(acc(e).zoneLength().value("district").value("forest", -1), 0);
                      EXPECT_TRUE(e.log.has(kDebug, "areal cons: AREAL_CONS_2: crop+forest:district >= 10 percent_of_zone"));
                      EXPECT_TRUE(e.log.has(kError, "Line 5 contains an areal constraint without zone field"));
                  }},
        ParseCase{"FeatureConstraints", "<FEATURE_CONSTRAINTS>\nFEAT_CONS_1=crop+forest >= 10\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).featCons().value("FEAT_CONS_1"), QStringList({"crop+forest", ">=", "10"}));
                      EXPECT_TRUE(e.log.has(kDebug, "feature cons: FEAT_CONS_1: crop+forest >= 10"));
                  }},
        ParseCase{"FeatureSetConstraints",
                  "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop:farm erosion <= maxEro\nFEATSET_CONS_2=crop erosion <= m\n",
                  [](const Engine& e) {
                      // Feature set constraints are keyed by options and field, 'crop:farm', and
                      // the name FEATSET_CONS_1 is held in a second map under the same key. The
                      // second line has no field after a colon and is not stored.
                      EXPECT_EQ(acc(e).featSetCons().value("crop:farm"), QStringList({"erosion", "<=", "maxEro"}));
                      EXPECT_EQ(acc(e).featSetLabels().value("crop:farm"), "FEATSET_CONS_1");
                      EXPECT_EQ(acc(e).featSetCons().size(), 1);
                      EXPECT_TRUE(e.log.has(kDebug, "featset_cons: FEATSET_CONS_1: crop:farm erosion <= maxEro"));
                  }},
        ParseCase{"ZoneConstraints",
                  "<ZONE_CONSTRAINTS>\nZONE_CONS_1=dist:crop:erosion <= maxEro\nZONE_CONS_2=dist:crop <= maxEro\n"
                  "ZONE_CONS_3=dist:crop:erosion <=\n",
                  [](const Engine& e) {
                      EXPECT_EQ(acc(e).zoneCons().value("ZONE_CONS_1"),
                                QStringList({"dist", "crop", "erosion", "<=", "maxEro"}));
                      EXPECT_EQ(acc(e).zoneCons().size(), 1);
                      EXPECT_TRUE(e.log.has(kInfo, "ZONE_CONS_1: dist | crop | erosion | <=maxEro"));
                      EXPECT_TRUE(e.log.has(kError, "Malfomred ZONE_CONSTRAINT on line 3"));
                      EXPECT_TRUE(e.log.has(kError, "Malfomred ZONE_CONSTRAINT on line 4"));
                  }},
        ParseCase{"CriteriaConstraintsAccumulate",
                  "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=erosion crop <= 5\nCRI_CONS_2=erosion total:dist ero_a ero_b >= 1\n"
                  "CRI_CONS_3=erosion\n",
                  [](const Engine& e) {
                      // One criterion may carry several constraints, so the container keeps both
                      // entries under erosion instead of letting the second replace the first. The
                      // entry without an option is refused and is not among them.
                      const QList<QMap<QString, QStringList>> cons = acc(e).criCons().values("erosion");
                      ASSERT_EQ(cons.size(), 2);
                      EXPECT_TRUE(e.log.has(kDebug, "\tgonna split raw list: erosion crop <= 5"));
                      EXPECT_TRUE(e.log.has(kDebug, "\tcriLabel is 'erosion'"));
                      EXPECT_TRUE(e.log.has(kDebug, "\tland use is 'total:dist'"));
                      EXPECT_TRUE(e.log.has(kDebug, "cri cons: erosion: crop: <= 5"));
                      EXPECT_TRUE(e.log.has(kError, "Line 4 contains a criterion constraint without option specification"));
                      // The search runs over both entries because the check should not depend on
                      // the order in which they come back. An entry without the key crop yields an
                      // empty list and cannot match by accident.
                      bool crop = false;
                      for (const QMap<QString, QStringList>& c : cons)
                      {
                          crop = crop || c.value("crop") == QStringList({"<=", "5"});
                      }
                      EXPECT_TRUE(crop);
                  }},
        ParseCase{"BatchSettings",
                  "<BATCH_SETTINGS>\nDATAPATH=\nPERTURB=CRI:cost:total INC:x\nUNCERTAINTIES=10,20 5\nUNCERTAINTIES=x,2.5\n"
                  "REPETITIONS=7\nREPETITIONS=abc\n",
                  [](const Engine& e) {
                      // An empty path in this section is taken as given and replaces the default
                      // from HOME.
                      EXPECT_EQ(e.engine.getDataPath(), "");
                      EXPECT_EQ(e.engine.getPerturbationItems(), QStringList({"CRI:cost:total", "INC:x"}));
                      // Blanks separate the lists, commas the levels inside one, and a second line
                      // adds to the first. '10,20 5' gives {10, 20} and {5}; 'x,2.5' adds {2.5},
                      // with the unreadable x left out.
                      ASSERT_EQ(e.engine.getAllUncertaintyLevels().size(), 3);
                      EXPECT_EQ(e.engine.getUncertaintyLevels(0), QList<float>({10, 20}));
                      EXPECT_EQ(e.engine.getUncertaintyLevels(1), QList<float>({5}));
                      EXPECT_EQ(e.engine.getUncertaintyLevels(2), QList<float>({2.5f}));
                      // 'abc' is not a number and leaves the 7 from the line before in place.
                      EXPECT_EQ(e.engine.getNumberOfPerturbations(), 7);
                      EXPECT_TRUE(e.log.has(kDebug, "Perturbation levels: 10 20  | 5  | "));
                      EXPECT_TRUE(e.log.has(kInfo, "Number of perturbations: 7"));
                      EXPECT_TRUE(e.log.has(kInfo, "Criteria/constraints to be perturbed: "));
                  }},
        ParseCase{"NoUncertaintyLevels", "<BATCH_SETTINGS>\nUNCERTAINTIES=x,y\nPERTURB=\n",
                  [](const Engine& e) {
                      // When no level can be read, no list is stored at all, not even an empty
                      // one.
                      EXPECT_TRUE(e.engine.getAllUncertaintyLevels().isEmpty());
                      // An empty PERTURB gives a list holding one empty item, which is not the
                      // same as the empty list found when the key is absent.
                      EXPECT_EQ(e.engine.getPerturbationItems(), QStringList({""}));
                      EXPECT_TRUE(e.log.has(kInfo, "No uncertainty levels for perturbation provided!"));
                  }}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

// Fills many of the engine's containers and fields at once, so that the next test can see them
// emptied. The file test loads the same text, so a change here affects both.
const char* const kFirstScenario = R"(<PROBLEM>
CRITERION_LAYER=farms
LAND_USE_FIELD=lu
AREA_FIELD=area
OPT_FEATURES=sel
<PROBLEM_END>
<CRITERIA>
NUM_OPTIONS=2
OPTIONS=crop forest
CRI_1=cost c_crop c_forest
<CRITERIA_END>
<OBJECTIVES>
OBJ_1=min cost
<OBJECTIVES_END>
<AREAL_CONSTRAINTS>
AREAL_CONS_1=crop:district >= 10 percent_of_zone
<AREAL_CONSTRAINTS_END>
<FEATURE_CONSTRAINTS>
FEAT_CONS_1=crop+forest >= 1
<FEATURE_CONSTRAINTS_END>
<FEATSET_CONSTRAINTS>
FEATSET_CONS_1=crop:farm cost <= maxc
<FEATSET_CONSTRAINTS_END>
<ZONE_CONSTRAINTS>
ZONE_CONS_1=district:crop:cost <= maxc
<ZONE_CONSTRAINTS_END>
<BATCH_SETTINGS>
PERTURB=CRI:cost
UNCERTAINTIES=5
REPETITIONS=3
<BATCH_SETTINGS_END>
)";

TEST(DUZiziz, ParsingANewTextForgetsEverythingTheLastOneGave)
{
    Engine e;
    e.parse(kFirstScenario);
    // Guards the test itself: if the first text had filled nothing, the empty containers found
    // after the second parse would prove nothing.
    ASSERT_EQ(e.access.featCons().size(), 1);
    ASSERT_EQ(e.access.zoneAreas().size(), 1);
    // Names one field and leaves the rest out, so whatever else is found afterwards would be a
    // leftover of the first text.
    e.parse("<PROBLEM>\nAREA_FIELD=ha\n");
    const DUZizizTestAccess& a = e.access;
    EXPECT_TRUE(a.featCons().isEmpty());
    EXPECT_TRUE(a.zoneCons().isEmpty());
    EXPECT_TRUE(a.featSetCons().isEmpty());
    EXPECT_TRUE(a.featSetLabels().isEmpty());
    EXPECT_TRUE(a.zoneAreas().isEmpty());
    EXPECT_TRUE(a.zoneLength().isEmpty());
    EXPECT_TRUE(a.arealCons().isEmpty());
    EXPECT_TRUE(a.options().isEmpty());
    EXPECT_TRUE(a.criteria().isEmpty());
    EXPECT_TRUE(a.objectives().isEmpty());
    EXPECT_EQ(a.numOptions(), 0);
    EXPECT_EQ(e.engine.getLayerName(), "");
    EXPECT_EQ(a.landUseField(), "");
    EXPECT_EQ(a.optFeatures(), "");
    EXPECT_EQ(a.areaField(), "ha");
    EXPECT_TRUE(e.engine.getPerturbationItems().isEmpty());
    // Returns to the default of 1 after the 3 from the first text, so the reset restores defaults
    // instead of setting everything to zero.
    EXPECT_EQ(e.engine.getNumberOfPerturbations(), 1);
    EXPECT_EQ(a.numArealDVar(), 0);
}

class DUZizizFiles : public nmtest::TempDirTest
{
};

TEST_F(DUZizizFiles, LoadsSettingsFilesAndKeepsThemWhenAFileIsMissing)
{
    const std::string file = path("scenario.ovs");
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before the engine opens it.
    std::ofstream(file) << kFirstScenario;
    Engine e;
    EXPECT_EQ(e.engine.loadSettings(QString::fromStdString(file)), 1);
    EXPECT_EQ(e.engine.getOvsFileName(), QString::fromStdString(file));
    EXPECT_EQ(e.engine.getLayerName(), "farms");

    // A parse starts by forgetting the old settings, so a file that cannot be read has to be
    // noticed before that point. The checks below show that the name, the layer and the options of
    // the first file survive.
    EXPECT_EQ(e.engine.loadSettings(QString::fromStdString(path("missing.ovs"))), 0);
    EXPECT_TRUE(e.log.has(kError, "failed reading settings file!"));
    EXPECT_EQ(e.engine.getOvsFileName(), QString::fromStdString(file));
    EXPECT_EQ(e.engine.getLayerName(), "farms");
    EXPECT_EQ(e.access.options(), QStringList({"crop", "forest"}));
}

TEST(DUZiziz, AnswersLpSolvesCallbacks)
{
    Engine e;
    // lp_solve stops when this callback returns a nonzero value. A null handle therefore means
    // stop, and an engine that was not cancelled means go on.
    EXPECT_EQ(DUZiziz::callbackIsSolveCanceled(nullptr, nullptr), 1);
    EXPECT_EQ(DUZiziz::callbackIsSolveCanceled(nullptr, &e.engine), 0);
    // A writable array, because the callback takes a plain char pointer, to which a string literal
    // does not convert.
    char text[] = "set_XXXX: Invalid row index";
    DUZiziz::lpLogCallback(nullptr, nullptr, text);
    EXPECT_TRUE(e.log.collector.mMsgs.empty());
    DUZiziz::lpLogCallback(nullptr, &e.engine, text);
    EXPECT_TRUE(e.log.has(kInfo, "lp_solve: set_XXXX: Invalid row index"));
    // Null text is accepted and comes out as the bare prefix.
    e.access.forwardLpLog(nullptr);
    EXPECT_TRUE(e.log.has(kInfo, "lp_solve: "));
}

TEST(DUZiziz, RefusesNullTables)
{
    Engine e;
    // The casts pick the overload, since a plain nullptr would fit more than one of them.
    e.engine.setDataSet(static_cast<const vtkDataSet*>(nullptr));
    e.engine.setDataSet(otb::AttributeTable::Pointer());
    e.engine.setDataSet(static_cast<const QSqlTableModel*>(nullptr));
    EXPECT_TRUE(e.log.has(kError, "vtkDataSet data set is NULL!"));
    EXPECT_TRUE(e.log.has(kError, "otb::AttributeTable is NULL!"));
    EXPECT_TRUE(e.log.has(kError, "QSqlTableModel is NULL!"));
    // The refused tables leave the data set in its initial state, without a type.
    EXPECT_EQ(e.access.dataSet()->getDataSetType(), DUZizizDataSet::NM_ROVEZ_DS_NONE);
}

TEST(DUZiziz, SendsItsMessagesToTheProcessObjectAndTheFacadesToTheLogger)
{
    nmopt::Log log;
    NMLogger logger;
    QSignalSpy lines(&logger, &NMLogger::sendLogMsg);
    DUZiziz e;
    DUZizizTestAccess a(e);
    // The order of these two calls matters: attaching a process object takes over from the logger,
    // so the logger has to be set second to receive the data set's messages.
    e.setItkProcessObject(log.proc);
    e.setLogger(&logger);
    // parsing resets the facade, which keeps its logger all the same
    e.parseStringSettings("<PROBLEM>\nAREA_FIELD=area\n");
    EXPECT_TRUE(log.has(kInfo, "AreaField: area"));
    EXPECT_EQ(lines.count(), 0);

    // The table has one column, 'a', and one row. Asking for a column it lacks is a simple way to
    // make the data set report an error.
    vtkSmartPointer<vtkPolyData> pd = nmopt::makeVtk({{"a", 'd', {"1"}}});
    e.setDataSet(pd.GetPointer());
    a.dataSet()->prepareRowGet({"missing"});
    QVariantList v = {QVariant(0.0)};
    a.dataSet()->getRowValues(v, 0);
    // Stops the test if no line arrived, because the next statement reads the first one. The count
    // also shows that preparing and fetching together report the failure once.
    ASSERT_EQ(lines.count(), 1);
    EXPECT_NE(lines.at(0).at(0).toString().indexOf("ERROR: Failed fetching row value for column 'missing'!"), -1);

    // the process object takes over from the logger
    e.setItkProcessObject(log.proc);
    // The earlier preparation is reused, so the same failure occurs again. This time the logger
    // stays at one line and the process object gets its first, which shows that the message moved
    // and was not sent to both.
    a.dataSet()->getRowValues(v, 0);
    EXPECT_EQ(lines.count(), 1);
    EXPECT_EQ(log.count("Failed fetching row value for column 'missing'!"), 1);
}

TEST(DUZiziz, DrawsFromItsOwnGeneratorSeededOncePerEngine)
{
    DUZiziz first;
    DUZiziz second;
    // Two engines created right after each other must still differ, or their random draws would
    // repeat.
    EXPECT_NE(first.getRandomSeed(), second.getRandomSeed());
    first.setRandomSeed(42);
    EXPECT_EQ(first.getRandomSeed(), 42u);
    Engine e;
    e.engine.setRandomSeed(7);
    // Nothing has been parsed and the result is not looked at; the call is here because
    // configuring writes the seed to the log, which lets a run be repeated.
    e.engine.configureProblem();
    EXPECT_TRUE(e.log.has(kInfo, "random generator seed: 7"));
}

} // namespace
