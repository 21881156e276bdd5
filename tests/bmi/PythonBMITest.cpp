/*
 * Drives bmi::PythonBMI against small Python modules that the tests write to disk and have the
 * bridge import. The fixture joins a shared probe model with a per-test addition, builds a bridge
 * and captures its log lines in memory. After Initialize the tests compare the bridge's return
 * values, the captured lines and the CALLS list that the model keeps on the Python side. One
 * interpreter serves the whole program, so loaded modules outlive a test, and the tests use module
 * names of their own. The test thread does not hold the interpreter lock between calls, so code
 * here that touches Python objects directly acquires it first.
 */
#include <pybind11/embed.h>
#include <pybind11/numpy.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMModelController.h"
#include "PythonBMI.h"

namespace py = pybind11;

// The bridge's log receiver is the BMI process; the bridge only calls it through a member pointer.
class NMBMIWrapper
{
public:
    // The text is copied into a std::string, so an entry does not depend on the caller's buffer.
    // The signature has to fit the member pointer handed to setWrapLog.
    void bmilog(int level, const char* msg) { lines.emplace_back(level, msg); }
    // The level must match exactly, the text as a substring: has(2, "imported") finds "Module
    // 'first' imported" logged at level 2, but not the same words at level 4.
    bool has(int level, const std::string& text) const
    {
        for (const auto& line : lines)
        {
            if (line.first == level && line.second.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }
    // Gives one "<level> <text>" line per entry; the expectations append it so that a failure
    // shows what the bridge did log.
    std::string all() const
    {
        std::string out;
        for (const auto& line : lines)
        {
            out += std::to_string(line.first) + " " + line.second + "\n";
        }
        return out;
    }
    // Entries stay in order of arrival. Tests clear them between two bridges, as an expectation
    // that a line is absent would otherwise find the earlier bridge's.
    std::vector<std::pair<int, std::string>> lines;
};

namespace
{
// The interpreter started once by the model controller: this thread then gives up the lock, so
// that every bridge call must take it itself.
class PythonEnvironment : public ::testing::Environment
{
public:
    // The controller is a temporary and is gone after this statement, while the interpreter it
    // starts has to stay up until TearDown.
    void SetUp() override { NMModelController().registerPythonRequest(QStringLiteral("BMI")); }
    void TearDown() override { EXPECT_TRUE(NMModelController::finalisePython()); }
};
// Registration has to happen before the tests run, which a namespace-scope initialiser ensures.
// GoogleTest takes ownership of the environment, so nothing here deletes it.
const auto* const environment = ::testing::AddGlobalTestEnvironment(new PythonEnvironment);

// A BMI model whose answers the tests override; every call it receives lands in CALLS.
const char* const kProbeModel = R"(
import numpy as np

CALLS = []
VERSION = 1


class Probe:
    itemsize = 8
    vartype = "double"
    size = 6

    def initialize(self, config):
        CALLS.append(("initialize", config))

    def update(self):
        CALLS.append(("update",))

    def update_until(self, t):
        CALLS.append(("update_until", t))

    def finalize(self):
        CALLS.append(("finalize",))

    def get_component_name(self):
        return "probe %d" % VERSION

    def get_input_item_count(self):
        return 2

    def get_output_item_count(self):
        return 1

    def get_input_var_names(self):
        return ("a", "b")

    def get_output_var_names(self):
        return ("out",)

    def get_var_grid(self, name):
        return 0

    def get_var_type(self, name):
        return self.vartype

    def get_var_units(self, name):
        return "m"

    def get_var_itemsize(self, name):
        return self.itemsize

    def get_var_location(self, name):
        return "node"

    def get_current_time(self):
        return 1.5

    def get_start_time(self):
        return 0

    def get_end_time(self):
        return 10.0

    def get_time_step(self):
        return 0.5

    def get_time_units(self):
        return "d"

    def get_grid_rank(self, grid):
        return 2

    def get_grid_size(self, grid):
        return self.size

    def get_grid_type(self, grid):
        return "uniform_rectilinear"

    def get_grid_shape(self, grid, shape):
        shape[:] = [2, 3]

    def get_grid_spacing(self, grid, spacing):
        spacing[:] = [30.0, 25.0]

    def set_value(self, name, value):
        CALLS.append(("set_value", name, value))

    def get_value_ptr(self, name):
        return self.values[name]
)";

// Each test gets a fresh folder and log, but shares the interpreter and its loaded modules with
// the tests before it.
class PythonBMITest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp keeps the test body from running, so no module is written without a
    // valid folder.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::string folder() const { return dir.path().toStdString(); }

    /*! Writes the module \a name: the probe model, then \a extra (say a subclass "Model"). */
    void writeModule(const std::string& name, const std::string& extra, const std::string& where = "")
    {
        {
            // a rewritten module within the same second is read from its source again
            py::gil_scoped_acquire gil;
            // Python matches cached bytecode to its source by a timestamp in whole seconds and the
            // size, so a quick rewrite of equal length could run the old code. The setting holds
            // for the whole interpreter and is not reset.
            py::module_::import("sys").attr("dont_write_bytecode") = true;
        }
        // The temporary stream closes at the end of the statement, so the module is complete
        // before a bridge imports it. As the addition follows the probe, it can subclass Probe,
        // patch it or rebind its globals: "VERSION = 2" makes get_component_name answer "probe 2",
        // because the method reads the global when called.
        std::ofstream(where.empty() ? folder() + "/" + name + ".py" : where) << kProbeModel << extra;
    }

    /*! A bridge for module \a module, class \a cls, logging to log, as component \a wrapper. */
    std::unique_ptr<bmi::PythonBMI> bridge(const std::string& module, const std::string& cls = "Probe",
                                           const std::string& wrapper = "BMIModel1", const void* owner = nullptr,
                                           std::vector<std::string> path = {})
    {
        // An empty list stands for the fixture's folder, so a test that wants the module not to be
        // found must name another folder.
        if (path.empty())
        {
            path = {folder()};
        }
        // Owner and wrapper name together select the model instance: bridges with the same pair
        // share one, and a different owner keeps equal wrapper names apart. The fixture's own
        // address serves as the default owner.
        auto b = std::make_unique<bmi::PythonBMI>(module, path, cls, wrapper, owner == nullptr ? this : owner);
        // The receiver is a fixture member and the bridges are locals of the tests, so it outlives
        // them.
        b->setWrapLog(&log, &NMBMIWrapper::bmilog);
        return b;
    }

    /*! The calls the probe module \a module has received, as Python shows them. */
    std::string calls(const std::string& module)
    {
        py::gil_scoped_acquire gil;
        // Importing a module that is already loaded returns that same module, so this reads the
        // live list. The conversion to std::string finishes while the lock is still held.
        return py::str(py::module_::import(module.c_str()).attr("CALLS")).cast<std::string>();
    }

    QTemporaryDir dir;
    NMBMIWrapper log;
};

// Both bridges use the default owner and wrapper name, so the second Initialize meets the first
// one's registered model and must take the reload path, which logs other lines than a first
// import.
TEST_F(PythonBMITest, InitialisesOnceThenReloadsTheModuleAndInitialisesAFreshInstance)
{
    writeModule("first", "");
    auto b = bridge("first");
    b->Initialize("/cfg/first.yaml");
    ASSERT_TRUE(b->isInitialised()) << log.all();
    EXPECT_TRUE(log.has(2, "PythonBMI::initialize - added '" + folder() + "' to system path!")) << log.all();
    for (const char* line : {"Module 'first' imported", "Python BMI model 'Probe' instantiated",
                             "Python BMI model 'Probe' initialised", "PythonBMI: intitialisation complete!"})
    {
        EXPECT_TRUE(log.has(2, line)) << line << "\n" << log.all();
    }
    EXPECT_EQ(calls("first"), "[('initialize', '/cfg/first.yaml')]");
    EXPECT_EQ(b->GetComponentName(), "probe 1");

    // the next step's bridge for the same component reads the module's source again
    writeModule("first", "VERSION = 2\n");
    // Without this the first bridge's "imported" line would fail the expectations below that no
    // such line was logged.
    log.lines.clear();
    auto again = bridge("first");
    again->Initialize("/cfg/first.yaml");
    ASSERT_TRUE(again->isInitialised()) << log.all();
    for (const char* line :
         {"Re-loading module 'first' ...", "Instantiate model class 'Probe' ...", "'Probe' successfully re-initialised!"})
    {
        EXPECT_TRUE(log.has(2, line)) << line << "\n" << log.all();
    }
    EXPECT_FALSE(log.has(2, "imported")) << log.all();
    EXPECT_FALSE(log.has(2, "intitialisation complete")) << log.all();
    EXPECT_EQ(again->GetComponentName(), "probe 2");
    // the first bridge drives the same, fresh instance
    EXPECT_EQ(b->GetComponentName(), "probe 2");
}

// First the owner alone tells two components named "BMI" apart; then one of them changes its
// module, which must lead to an import instead of a reload.
TEST_F(PythonBMITest, KeepsModelsOfEachControllerAndComponentApartAndReimportsARenamedModule)
{
    writeModule("alpha", "");
    writeModule("beta", "VERSION = 7\n");
    // Just the address matters, as a second owner distinct from the fixture.
    int otherController = 0;
    auto a = bridge("alpha", "Probe", "BMI");
    auto b = bridge("beta", "Probe", "BMI", &otherController);
    a->Initialize("a.yaml");
    b->Initialize("b.yaml");
    ASSERT_TRUE(a->isInitialised() && b->isInitialised()) << log.all();
    EXPECT_EQ(a->GetComponentName(), "probe 1");
    EXPECT_EQ(b->GetComponentName(), "probe 7");

    // the configuration of the first component names another module now
    log.lines.clear();
    // The pair of owner and wrapper name is that of bridge a, but the module differs. Although
    // Python has already loaded beta for bridge b, the log must speak of an import.
    auto renamed = bridge("beta", "Probe", "BMI");
    renamed->Initialize("a.yaml");
    ASSERT_TRUE(renamed->isInitialised()) << log.all();
    EXPECT_TRUE(log.has(2, "Module 'beta' imported")) << log.all();
    EXPECT_FALSE(log.has(2, "Re-loading")) << log.all();
    // Bridge a shares its registration with the renamed one, so it now answers from beta, with
    // VERSION 7.
    EXPECT_EQ(a->GetComponentName(), "probe 7");
}

// One way for Initialize to fail: the module text to add to the probe, the callable to request and
// a part of the level 4 line expected for it.
struct FailureCase
{
    const char* label;
    const char* module;
    const char* cls;
    const char* source;
    const char* message;
};

class PythonBMIFailures : public PythonBMITest, public ::testing::WithParamInterface<FailureCase>
{
};

// A failed Initialize must not throw; it logs the Python error and leaves the bridge without an
// instance, so that later calls report the failed lookup.
TEST_P(PythonBMIFailures, AreLoggedAndLeaveNoInstanceToDrive)
{
    const FailureCase& c = GetParam();
    // An empty source writes no module at all, whereas a lone newline is enough to have the plain
    // probe written.
    if (*c.source != '\0')
    {
        writeModule(c.module, c.source);
    }
    auto b = bridge(c.module, c.cls);
    b->Initialize("cfg.yaml");
    EXPECT_FALSE(b->isInitialised());
    EXPECT_TRUE(log.has(4, c.message)) << log.all();
    EXPECT_FALSE(log.has(2, "intitialisation complete")) << log.all();
    EXPECT_THROW(b->GetComponentName(), std::out_of_range);
    EXPECT_THROW(b->Update(), std::out_of_range);
    // the one operation that logs its lookup
    log.lines.clear();
    // Unlike the two calls above, this one must turn the failed lookup into an empty list and a
    // log line instead of an exception.
    EXPECT_TRUE(b->GetOutputVarNames().empty());
    EXPECT_TRUE(log.has(4, "PythonBMI::GetOutputVarNames() - ")) << log.all();
}

// The cases fail at successive stages: finding the module, compiling it, looking up the class,
// creating the instance and initialising it. "make" is a function, as the bridge needs something
// callable rather than a class. The labels become part of the test names, so they must be unique
// and free of blanks.
INSTANTIATE_TEST_SUITE_P(
    Initialisation, PythonBMIFailures,
    ::testing::Values(
        FailureCase{"MissingModule", "nosuchmodel", "Probe", "", "ModuleNotFoundError: No module named 'nosuchmodel'"},
        FailureCase{"MissingClass", "noclass", "Absent", "\n", "AttributeError: module 'noclass' has no attribute 'Absent'"},
        FailureCase{"InitializeRaises", "raising", "Model",
                    "\nclass Model(Probe):\n    def initialize(self, config):\n        raise ValueError('bad rate')\n",
                    "ValueError: bad rate"},
        FailureCase{"ClassYieldsNone", "nothing", "make", "\ndef make():\n    return None\n",
                    "Python BMI model 'make' instantiation failed!"},
        FailureCase{"SyntaxError", "broken", "Probe", "\ndef (:\n", "SyntaxError"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.label); });

// Three steps of one component: success, failure, success. The failure must also clear the
// registration, which shows in the last step importing the module instead of reloading it.
TEST_F(PythonBMITest, AFailedReinitialisationDropsThePreviousInstance)
{
    writeModule("flaky", "");
    auto b = bridge("flaky");
    b->Initialize("cfg.yaml");
    ASSERT_TRUE(b->isInitialised()) << log.all();
    // The method is replaced on Probe itself, so the bridge asks for the same class as before and
    // fails only in initialize.
    writeModule("flaky", "\ndef _fail(self, config):\n    raise RuntimeError('no config')\nProbe.initialize = _fail\n");
    auto again = bridge("flaky");
    again->Initialize("cfg.yaml");
    EXPECT_FALSE(again->isInitialised());
    EXPECT_TRUE(log.has(4, "RuntimeError: no config")) << log.all();
    // nothing drives the instance of the step before
    EXPECT_THROW(b->GetComponentName(), std::out_of_range);

    // a later step that succeeds imports the module afresh
    writeModule("flaky", "");
    log.lines.clear();
    auto fixed = bridge("flaky");
    fixed->Initialize("cfg.yaml");
    EXPECT_TRUE(fixed->isInitialised()) << log.all();
    EXPECT_TRUE(log.has(2, "Module 'flaky' imported")) << log.all();
}

TEST_F(PythonBMITest, FindsModulesOnlyInTheConfiguredFolders)
{
    // a module in the folder the program runs in is not found without the folder configured
    const std::string planted = QDir::current().filePath(QStringLiteral("plantedmodel.py")).toStdString();
    writeModule("plantedmodel", "", planted);
    // The list is not empty, so bridge() does not fill in the fixture's folder.
    auto b = bridge("plantedmodel", "Probe", "BMI", nullptr, {"/nonexistent/models"});
    b->Initialize("cfg.yaml");
    // The planted module is removed before the expectations, so that it does not stay in the
    // working directory whatever they find.
    std::remove(planted.c_str());
    EXPECT_FALSE(b->isInitialised());
    EXPECT_TRUE(log.has(4, "No module named 'plantedmodel'")) << log.all();

    // the configured folders come before Python's own, so a model named like a standard module is found
    writeModule("calendar", "");
    log.lines.clear();
    // Python's own calendar module has no Probe class, so a successful initialisation shows that
    // the configured folder came first. The new wrapper name keeps this apart from the failed
    // component above.
    auto std_named = bridge("calendar", "Probe", "BMI2");
    std_named->Initialize("cfg.yaml");
    ASSERT_TRUE(std_named->isInitialised()) << log.all();
    EXPECT_EQ(std_named->GetComponentName(), "probe 1");
}

// The model returns lists where the probe returns tuples, and mixes in values of unsuitable types,
// to pin down which conversions succeed and what happens to the rest.
TEST_F(PythonBMITest, ForwardsQueriesAndConvertsTheirResults)
{
    writeModule("queries", R"(
class Model(Probe):
    size = 100
    itemsize = 4

    def get_input_var_names(self):
        return ["z", "a", "m"]

    def get_output_var_names(self):
        return ["x", b"y", 3, "w"]

    def get_grid_rank(self, grid):
        return 2.0 if grid == 9 else 2
)");
    auto b = bridge("queries", "Model");
    b->Initialize("cfg.yaml");
    ASSERT_TRUE(b->isInitialised()) << log.all();
    EXPECT_EQ(b->GetInputVarNames(), (std::vector<std::string>{"z", "a", "m"}));
    // Bytes convert to a string as well, but the number 3 does not: the names before it are kept,
    // "w" after it is lost, and the error is logged.
    EXPECT_EQ(b->GetOutputVarNames(), (std::vector<std::string>{"x", "y"}));
    EXPECT_TRUE(log.has(4, "PythonBMI::GetOutputVarNames() - ")) << log.all();
    EXPECT_EQ(b->GetInputItemCount(), 2);
    // The byte count is the item size times the grid size: 4 * 100 = 400.
    EXPECT_EQ(b->GetVarNbytes("a"), 400);
    EXPECT_EQ(b->GetVarUnits("a"), "m");
    EXPECT_EQ(b->GetVarLocation("a"), "node");
    EXPECT_EQ(b->GetGridType(0), "uniform_rectilinear");
    EXPECT_EQ(b->GetTimeUnits(), "d");
    EXPECT_DOUBLE_EQ(b->GetStartTime(), 0.0);
    EXPECT_DOUBLE_EQ(b->GetEndTime(), 10.0);
    EXPECT_DOUBLE_EQ(b->GetCurrentTime(), 1.5);
    EXPECT_DOUBLE_EQ(b->GetTimeStep(), 0.5);
    // Grid 9 answers with the float 2.0, which pybind11 refuses to convert to an integer even
    // though it is whole.
    EXPECT_THROW(b->GetGridRank(9), py::cast_error);

    // The third element is a guard. The grid has rank 2, and the model's assignment of two values
    // fits an array of two elements but not one of three.
    int shape[3] = {-1, -1, -1};
    b->GetGridShape(0, shape);
    EXPECT_EQ(shape[0], 2);
    EXPECT_EQ(shape[1], 3);
    EXPECT_EQ(shape[2], -1) << "the model was given an array of its grid's rank";
    double spacing[2] = {0, 0};
    b->GetGridSpacing(0, spacing);
    EXPECT_DOUBLE_EQ(spacing[0], 30.0);
    EXPECT_DOUBLE_EQ(spacing[1], 25.0);
    // The probe has neither get_grid_x nor get_grid_node_count: the buffer must keep its contents
    // and the count must be 0, without an exception.
    double x[2] = {4, 5};
    b->GetGridX(0, x);
    EXPECT_DOUBLE_EQ(x[0], 4);
    EXPECT_EQ(b->GetGridNodeCount(0), 0);

    b->Update();
    b->UpdateUntil(4.0);
    b->Finalize();
    // The probe's query methods record nothing, so just the four driving calls appear, in order.
    EXPECT_EQ(calls("queries"), "[('initialize', 'cfg.yaml'), ('update',), ('update_until', 4.0), ('finalize',)]");
}

// The name may carry a qualifier after a blank, which decides how the bridge reads the untyped
// buffer; without one, the variable's type and item size decide.
struct SetValueCase
{
    const char* label;
    const char* vartype;
    int itemsize;
    const char* name;
    const char* expected; // the call the model received, or "" for none
};

class PythonBMISetValue : public PythonBMITest, public ::testing::WithParamInterface<SetValueCase>
{
};

TEST_P(PythonBMISetValue, SendsWhatTheQualifierSays)
{
    const SetValueCase& c = GetParam();
    // Each case needs a module of its own, because the class attributes changed below stay changed
    // as long as the module is loaded.
    const std::string module = std::string("setvalue_") + c.label;
    writeModule(module, "");
    auto b = bridge(module);
    b->Initialize("cfg.yaml");
    ASSERT_TRUE(b->isInitialised()) << log.all();
    {
        py::gil_scoped_acquire gil;
        py::module_ m = py::module_::import(module.c_str());
        // The existing instance sees these values too, since it has no attributes of its own that
        // would hide those of the class. The grid size stays at the probe's 6.
        m.attr("Probe").attr("vartype") = c.vartype;
        m.attr("Probe").attr("itemsize") = c.itemsize;
        // Drops the entry that Initialize left, so the list compared below holds nothing but what
        // SetValue caused.
        m.attr("CALLS").attr("clear")();
    }
    const std::string name = c.name;
    // One block of memory serves all cases, large enough for the six doubles (48 bytes) that a
    // plain double variable takes.
    union
    {
        char text[8];
        std::uint64_t number;
        double reals[6];
        std::uint32_t words[6];
    } buffer{};
    if (name.find(" type") != std::string::npos)
    {
        std::strcpy(buffer.text, "float");
    }
    else if (name.find(' ') != std::string::npos)
    {
        // Every other name with a blank gets the number 6, including those whose qualifier is
        // unknown and which must not reach the model.
        buffer.number = 6;
    }
    else if (c.itemsize == 8)
    {
        for (int i = 0; i < 6; ++i)
        {
            buffer.reals[i] = 0.5 * i;
        }
    }
    else
    {
        for (int i = 0; i < 6; ++i)
        {
            // The values exceed the largest int32, 2147483647, so a signed reading shows:
            // 4000000000 - 4294967296 = -294967296, and the sixth value gives -294967291.
            buffer.words[i] = 4000000000u + i;
        }
    }
    b->SetValue(name, &buffer);
    const std::string received = calls(module);
    // A case without an expected call compares with "[]", the text of the emptied list.
    EXPECT_EQ(received, std::string("[") + c.expected + "]") << log.all();
}

// The expected texts are Python's own rendering of the recorded tuples, including NumPy's spacing,
// dtype and line break. "snow depth" shows that the part after a blank counts as a qualifier even
// when a variable name is meant, so nothing is sent.
INSTANTIATE_TEST_SUITE_P(
    Qualifiers, PythonBMISetValue,
    ::testing::Values(
        SetValueCase{"Type", "double", 8, "elev type", "('set_value', 'elev type', 'float')"},
        SetValueCase{"GridSize", "double", 8, "elev gridsize", "('set_value', 'elev gridsize', 6)"},
        SetValueCase{"ItemSize", "double", 8, "elev itemsize", "('set_value', 'elev itemsize', 6)"},
        SetValueCase{"GridRank", "double", 8, "elev gridrank", "('set_value', 'elev gridrank', 6)"},
        SetValueCase{"GridShape", "double", 8, "elev gridshape",
                     "('set_value', 'elev gridshape', array([6], dtype=uint64))"},
        SetValueCase{"OtherQualifier", "double", 8, "elev colour", ""},
        SetValueCase{"PlainDouble", "double", 8, "elev",
                     "('set_value', 'elev', array([0. , 0.5, 1. , 1.5, 2. , 2.5]))"},
        SetValueCase{"PlainUnsignedAsSigned", "unsigned int", 4, "elev",
                     "('set_value', 'elev', array([-294967296, -294967295, -294967294, -294967293, -294967292,\n"
                     "       -294967291], dtype=int32))"},
        SetValueCase{"ItemSizeTwo", "short", 2, "elev", ""},
        SetValueCase{"UnknownType", "complex", 8, "elev", ""},
        SetValueCase{"NameWithBlank", "double", 8, "snow depth", ""}),
    [](const ::testing::TestParamInfo<SetValueCase>& info) { return std::string(info.param.label); });

// GetValuePtr hands out an address without a copy, which makes sense only for a contiguous array
// of the declared type and size; anything else must give null and a log line.
TEST_F(PythonBMITest, HandsOutTheModelsOwnArrayMemoryOnlyWhenItFits)
{
    // Each entry but "ok" breaks one condition: "strided" takes every second element, "wrongtype"
    // has the right item size but holds int32, "short" has 3 elements for a grid of 4, and "list"
    // is no array. ARRAYS refers to the same array objects, which lets the test write to them from
    // outside. It may follow the class because initialize runs after the module has been executed.
    writeModule("values", R"(
class Model(Probe):
    vartype = "float32"
    itemsize = 4
    size = 4

    def initialize(self, config):
        self.values = {
            "ok": np.arange(4, dtype=np.float32),
            "strided": np.arange(8, dtype=np.float32)[::2],
            "wrongtype": np.arange(4, dtype=np.int32),
            "short": np.arange(3, dtype=np.float32),
            "list": [0.0, 1.0, 2.0, 3.0],
        }
        ARRAYS.update(self.values)


ARRAYS = {}
)");
    auto b = bridge("values", "Model");
    b->Initialize("cfg.yaml");
    ASSERT_TRUE(b->isInitialised()) << log.all();
    auto* ok = static_cast<float*>(b->GetValuePtr("ok"));
    // Fatal on purpose, as the lines below read through the pointer.
    ASSERT_NE(ok, nullptr) << log.all();
    {
        // no copy: what the model writes afterwards is seen through the address
        py::gil_scoped_acquire gil;
        py::exec("import values\nvalues.ARRAYS['ok'][3] = 42\n");
    }
    EXPECT_EQ(ok[2], 2.0f);
    EXPECT_EQ(ok[3], 42.0f);
    for (const char* bad : {"strided", "wrongtype", "short", "list"})
    {
        log.lines.clear();
        EXPECT_EQ(b->GetValuePtr(bad), nullptr) << bad;
        EXPECT_TRUE(log.has(4, std::string("PythonBMI::GetValuePtr(): '") + bad + "'")) << bad << "\n" << log.all();
    }
}

// The bridge is created, used and destroyed on a thread that has not touched Python before,
// without the test acquiring the lock for it.
TEST_F(PythonBMITest, TakesTheInterpreterLockInAnyThread)
{
    writeModule("threaded", "");
    std::string name;
    std::thread worker([&] {
        auto b = bridge("threaded", "Probe", "Worker");
        b->Initialize("cfg.yaml");
        // On failure the log text takes the name's place, so the comparison after the join prints
        // the reason. The worker makes no expectations itself.
        name = b->isInitialised() ? b->GetComponentName() : log.all();
    });
    // The join must come before the name is read, as nothing else orders the two threads.
    worker.join();
    EXPECT_EQ(name, "probe 1");
}

// The model's __del__ records its destruction, which makes the release visible from the test.
TEST_F(PythonBMITest, ReleasesTheRegisteredModelsWhileTheInterpreterRuns)
{
    writeModule("released", R"(
class Model(Probe):
    def __del__(self):
        CALLS.append(("deleted",))
)");
    auto b = bridge("released", "Model");
    b->Initialize("cfg.yaml");
    ASSERT_TRUE(b->isInitialised()) << log.all();
    orvane_python::releaseRegistry();
    // CPython runs __del__ as soon as the last reference goes, so the entry shows that neither the
    // registry nor the bridge still holds the instance. The module itself stays loaded; a fresh
    // import would have started with an empty list.
    EXPECT_EQ(calls("released"), "[('initialize', 'cfg.yaml'), ('deleted',)]");
    // The bridge object outlives the release and must report the missing instance like one whose
    // Initialize failed.
    EXPECT_THROW(b->GetComponentName(), std::out_of_range);
}

} // namespace
