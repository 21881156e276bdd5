/*
 * Exercises NMDataComponent, a buffer that takes wrapped images and tables from other components
 * and hands them on. The base fixture builds a controller, a root aggregate and the buffer
 * DataBuffer1 below it; tests add sources, name them in the buffer's input lists and update it
 * with the controller's repository. Delivery is checked by comparing wrapper or object pointers,
 * failures by exception type, source and description, and messages through lists filled by the
 * logger's signals. Parameterised suites cover inputs that cannot be linked and table-cell
 * requests, and a derived fixture repeats cell requests on an SQLite table whose keys do not start
 * at zero.
 */
#include <gtest/gtest.h>

#include <string>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariant>

#include "itkNMLogEvent.h"
#include "itkShiftScaleImageFilter.h"
#include "otbImage.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

#include "NMDataComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMStubProcess.h"
#include "NMTestComponents.h"

namespace
{
using FloatImage = otb::Image<float, 2>;
using Wrapper = QSharedPointer<NMItkDataObjectWrapper>;

/*! A leaf component that offers prepared wrappers as its outputs. */
class NMTestSource : public NMTestComponent
{
public:
    using NMTestComponent::NMTestComponent;

    // Wrappers by output index. An index without an entry yields a null wrapper, which is how the
    // NoDataAtOutput case makes a known component deliver nothing.
    QMap<unsigned int, Wrapper> outputs;

    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int idx) override
    {
        // The index is recorded before the lookup, so requests for absent outputs are noted too.
        requestedOutputs << idx;
        return outputs.value(idx);
    }
};

/*! An aggregate running a process whose output 1 is its auxiliary table. */
class NMTestProcessComponent : public NMTestAggregate
{
public:
    explicit NMTestProcessComponent(const QString& name) : NMTestAggregate(name)
    {
        mProcess = new NMStubProcess(QStringLiteral("NMStubProcess"), 1);
        mProcess->setParent(this);
        // The count tells a real run of this component apart from a mere fetch of its output.
        onUpdate = [this] { ++updateCount; };
    }

    int updateCount = 0;
    Wrapper output;

    // The index is ignored: asking for output 0 or 1 gives the same wrapper, so only updateCount
    // shows which way the buffer took.
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int) override { return output; }
};

// Callers pass temporaries such as ramTable(), whose smart pointer dies at the end of the calling
// expression. The tests therefore rely on the wrapper keeping its own reference to the table.
Wrapper tableWrapper(otb::AttributeTable* tab)
{
    Wrapper w(new NMItkDataObjectWrapper());
    w->setOTBTab(tab);
    return w;
}

Wrapper imageWrapper(itk::DataObject* img)
{
    // FLOAT repeats the pixel type of FloatImage; both have to change together.
    return Wrapper(new NMItkDataObjectWrapper(nullptr, img, otb::ImageIOBase::FLOAT, 2, 1));
}

float firstPixel(itk::DataObject* obj)
{
    // The cast gives null for a null object or another image type. The result is then -1, which
    // differs from the expected pixels 2 and 11, so a wrong object fails the comparison instead of
    // crashing the test.
    auto* img = dynamic_cast<FloatImage*>(obj);
    return img != nullptr ? img->GetPixel({{0, 0}}) : -1.0f;
}

/*! Names 1 to 3 in rows with the keys 0 to 2, so row numbers are the keys plus one. */
otb::RAMTable::Pointer ramTable()
{
    auto tab = otb::RAMTable::New();
    // The order of the AddColumn calls fixes the column indices 0, 1 and 2 used by SetValue below.
    tab->AddColumn("name", otb::AttributeTable::ATTYPE_STRING);
    tab->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE);
    tab->AddColumn("code", otb::AttributeTable::ATTYPE_INT);
    tab->AddRows(3);
    const char* names[] = {"forest", "urban", "water"};
    for (long long r = 0; r < 3; ++r)
    {
        tab->SetValue(0, r, std::string(names[r]));
        // Gives the areas 1.5, 3.0 and 4.5, and the next line the codes 100, 101 and 102. The cell
        // cases below depend on these values.
        tab->SetValue(1, r, 1.5 * static_cast<double>(r + 1));
        tab->SetValue(2, r, static_cast<long long>(100 + r));
    }
    return tab;
}
} // namespace

// GoogleTest constructs the fixture anew for each test, so repository, log and provenance start
// fresh every time.
class NMDataComponentTest : public ::testing::Test
{
protected:
    NMDataComponentTest()
    {
        // Connected before the first component is added, so that messages from the setup are
        // collected as well.
        QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [this](const QString& line) { lines << line; });
        QObject::connect(ctrl.getLogger(), &NMLogger::sendProvN, [this](const QString& stmt) { prov << stmt; });
        ctrl.updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
        root = new NMTestAggregate(QStringLiteral("root"));
        // The root has to be known to the controller before addBuffer() runs, because add() passes
        // it as the host. Components are handed to the controller and not deleted by the fixture.
        ctrl.addComponent(root);
        buffer = addBuffer(QStringLiteral("DataBuffer1"));
    }

    // Sets the object name before handing the component over, since input specs such as
    // 'Reader1:2' refer to components by that name. Returning T* keeps the members of the concrete
    // test class reachable.
    template <class T>
    T* add(T* comp, const QString& name)
    {
        comp->setObjectName(name);
        ctrl.addComponent(comp, root);
        return comp;
    }

    NMDataComponent* addBuffer(const QString& name) { return add(new NMDataComponent(), name); }
    NMTestSource* addSource(const QString& name) { return add(new NMTestSource(name), name); }

    // Looks for a part of a line, because a logged line holds more than the message, for instance
    // its level.
    bool logged(const QString& part) const
    {
        for (const QString& l : lines)
        {
            if (l.contains(part))
            {
                return true;
            }
        }
        return false;
    }

    NMModelController ctrl;
    NMTestAggregate* root = nullptr;
    NMDataComponent* buffer = nullptr;
    QStringList lines;
    // Kept apart from the log lines, so a test can require that no provenance was written at all.
    QStringList prov;
};

// An ITK filter normally writes each run into the same output object. If the buffer left the image
// attached, the second run would overwrite the data it holds.
TEST_F(NMDataComponentTest, KeepsTheDetachedImageWhileTheProducerRunsAgain)
{
    auto producer = itk::ShiftScaleImageFilter<FloatImage, FloatImage>::New();
    auto input = FloatImage::New();
    input->SetRegions(FloatImage::RegionType(FloatImage::SizeType{{4, 4}}));
    input->Allocate();
    input->FillBuffer(1.0f);
    producer->SetInput(input);
    // With the default scale of 1, each pixel becomes 1 + 1 = 2.
    producer->SetShift(1.0);
    producer->Update();

    NMTestSource* src = addSource(QStringLiteral("Filter1"));
    src->outputs.insert(0, imageWrapper(producer->GetOutput()));
    buffer->setInputs({{QStringLiteral("Filter1")}});
    buffer->update(ctrl.getRepository());

    itk::DataObject* held = buffer->getOutput(0)->getDataObject();
    ASSERT_EQ(held, src->outputs.value(0)->getDataObject());
    // An image without a source is cut off from its filter, which has to create a new output for
    // its next run.
    EXPECT_EQ(held->GetSource().GetPointer(), nullptr);

    // The next run gives 1 + 10 = 11 in the new output, while the held image must stay at 2.
    producer->SetShift(10.0);
    producer->Update();
    EXPECT_NE(producer->GetOutput(), held);
    EXPECT_EQ(firstPixel(producer->GetOutput()), 11.0f);
    EXPECT_EQ(firstPixel(held), 2.0f);
    // The overload taking a name returns the held data whatever the name is.
    EXPECT_EQ(buffer->getOutput(QStringLiteral("any"))->getDataObject(), held);
}

TEST_F(NMDataComponentTest, LinksPerHostStepAndKeepsDataBetweenSteps)
{
    NMTestSource* first = addSource(QStringLiteral("Reader1"));
    NMTestSource* second = addSource(QStringLiteral("Reader2"));
    const Wrapper a = tableWrapper(ramTable());
    const Wrapper b = tableWrapper(ramTable());
    first->outputs.insert(2, a);
    second->outputs.insert(0, b);
    // Each inner list serves one step of the host: step 1 takes output 2 of Reader1, step 2 takes
    // Reader2. A spec without a number means output 0.
    buffer->setInputs({{QStringLiteral("Reader1:2")}, {QStringLiteral("Reader2")}});
    QSignalSpy changed(buffer, &NMDataComponent::NMDataComponentChanged);

    root->setIterationStep(1);
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(buffer->getOutput(0), a);
    // Exactly one request, for index 2, shows that the number after the colon is used and that one
    // update fetches once.
    EXPECT_EQ(first->requestedOutputs, QList<unsigned int>{2});

    // the second update reuses the link of the first; later ones link for the host's step
    root->setIterationStep(2);
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(buffer->getOutput(0), a);
    // This third update links again. The host is at step 2, so the second list applies and b
    // replaces a.
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(buffer->getOutput(0), b);
    EXPECT_EQ(second->requestedOutputs, QList<unsigned int>{0});

    // the last list serves all later steps
    root->setIterationStep(7);
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(buffer->getOutput(0), b);
    // Four updates have stored data, each announcing it at least once; the bound leaves room for
    // further signals.
    EXPECT_GE(changed.count(), 4);

    buffer->reset();
    EXPECT_TRUE(buffer->getOutput(0).isNull());
}

// Without inputs an empty buffer throws on update, as the NoSpecs case shows. A buffer that
// already holds data must accept the update, keep the wrapper and, having fetched nothing, write
// no provenance.
TEST_F(NMDataComponentTest, BufferFilledDirectlyKeepsItsDataOnUpdate)
{
    const Wrapper w = tableWrapper(ramTable());
    buffer->setNthInput(0, w, QString());
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(buffer->getOutput(0), w);
    EXPECT_TRUE(prov.isEmpty());
}

// The test never updates DataBuffer2 itself. Unless the buffer updates its source before fetching,
// it would receive a null wrapper and throw.
TEST_F(NMDataComponentTest, BufferFedByABufferUpdatesItFirst)
{
    NMTestSource* src = addSource(QStringLiteral("Reader1"));
    const Wrapper w = tableWrapper(ramTable());
    src->outputs.insert(0, w);
    NMDataComponent* upstream = addBuffer(QStringLiteral("DataBuffer2"));
    upstream->setInputs({{QStringLiteral("Reader1")}});
    buffer->setInputs({{QStringLiteral("DataBuffer2")}});

    buffer->update(ctrl.getRepository());
    EXPECT_EQ(upstream->getOutput(0), w);
    EXPECT_EQ(buffer->getOutput(0), w);
}

TEST_F(NMDataComponentTest, ProcessRunsAgainUnlessItsAuxiliaryTableIsAsked)
{
    auto* proc = add(new NMTestProcessComponent(QStringLiteral("Filter1")), QStringLiteral("Filter1"));
    proc->output = tableWrapper(ramTable());

    // Output 1 is the auxiliary table, so it is fetched without running the process.
    buffer->setInputs({{QStringLiteral("Filter1:1")}});
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(proc->updateCount, 0);
    EXPECT_EQ(buffer->getOutput(0), proc->output);

    // The reset drops the existing link; without it the next update could still use the old one.
    // The new spec asks for output 0, which needs one run.
    buffer->reset();
    buffer->setInputs({{QStringLiteral("Filter1")}});
    buffer->update(ctrl.getRepository());
    EXPECT_EQ(proc->updateCount, 1);
}

// The update of DataBuffer1 updates DataBuffer2, which in turn asks DataBuffer1 to update. That
// inner call finds the update in progress, logs a warning and returns, which ends the recursion.
TEST_F(NMDataComponentTest, CycleOfBuffersWarnsInsteadOfRecursing)
{
    NMDataComponent* other = addBuffer(QStringLiteral("DataBuffer2"));
    other->setInputs({{QStringLiteral("DataBuffer1")}});
    buffer->setInputs({{QStringLiteral("DataBuffer2")}});

    try
    {
        buffer->update(ctrl.getRepository());
        FAIL() << "an empty cycle delivers no data";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedDataObject);
        // DataBuffer2 is the one that fails: it fetches from DataBuffer1, which is still empty at
        // that moment.
        EXPECT_EQ(e.getSource(), "DataBuffer2");
        EXPECT_EQ(e.getDescription(), "Input NMItkDataObjectWrapper is NULL!");
    }
    EXPECT_TRUE(logged(QStringLiteral("DataBuffer1: DataBuffer1 is already updating itself!")));
    EXPECT_TRUE(logged(QStringLiteral("WARN")));
}

TEST_F(NMDataComponentTest, UpdateLogsStartAndEndOfItsActivity)
{
    NMTestSource* src = addSource(QStringLiteral("Reader1"));
    src->outputs.insert(0, tableWrapper(ramTable()));
    buffer->setInputs({{QStringLiteral("Reader1")}});
    root->setIterationStep(3);

    buffer->update(ctrl.getRepository());
    // Has to stop the test on failure, since at(0) and at(1) below need both entries.
    ASSERT_EQ(prov.size(), 2);
    // In PROV-N the arguments are the started activity, the trigger, the starting activity and the
    // time. The host's step 3 becomes part of both activity names. Only the beginning is compared,
    // because the time differs from run to run.
    EXPECT_TRUE(prov.at(0).startsWith(QStringLiteral("wasStartedBy(nm:DataBuffer1_Update-3,-,nm:root_Update-3,")))
        << prov.at(0).toStdString();
    EXPECT_TRUE(prov.at(1).startsWith(QStringLiteral("wasEndedBy(nm:DataBuffer1_Update-3,-,nm:root_Update-3,")))
        << prov.at(1).toStdString();
}

TEST_F(NMDataComponentTest, StreamableBufferStreamsWhatItReceives)
{
    auto img = FloatImage::New();
    img->SetRegions(FloatImage::RegionType(FloatImage::SizeType{{2, 2}}));
    img->Allocate();
    // Set before the image arrives, because the test expects the flag to be passed on to the
    // wrapper as it is stored.
    buffer->setIsStreamable(true);
    buffer->setNthInput(0, imageWrapper(img), QString());
    EXPECT_TRUE(buffer->getOutput(0)->getIsStreaming());
    EXPECT_EQ(buffer->property("IsStreamable").toBool(), true);
}

// Storing an image makes the buffer listen to its log events and put its own name before the text.
// The image needs no pixels for this, so it is never allocated.
TEST_F(NMDataComponentTest, ImageLogEventsReachTheLogOnlyWhileHeld)
{
    auto img = FloatImage::New();
    const Wrapper w = imageWrapper(img);
    buffer->setNthInput(0, w, QString());
    img->InvokeEvent(itk::NMLogEvent("pixels are odd", itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_TRUE(logged(QStringLiteral("DataBuffer1: pixels are odd")));

    // the image lives on in w; a deleted buffer must not be reached through it
    buffer->reset();
    img->InvokeEvent(itk::NMLogEvent("nobody listens", itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_FALSE(logged(QStringLiteral("nobody listens")));
}

// The buffer shares the table with the test and the source. Neither replacing nor dropping its
// wrapper may close the database connection the others still use.
TEST_F(NMDataComponentTest, ResetKeepsAnSQLiteTableOpenForItsOtherHolders)
{
    QTemporaryDir dir;
    auto tab = otb::SQLiteTable::New();
    ASSERT_TRUE(tab->SetDbFileName(QDir(dir.path()).filePath(QStringLiteral("t.ovd")).toStdString()));
    // The order matters: the file name is needed to open the connection, the connection to create
    // the table, and the table must exist before it is selected and its structure read.
    ASSERT_TRUE(tab->openConnection());
    ASSERT_TRUE(tab->SqlExec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'a');"));
    ASSERT_TRUE(tab->SetTableName("t"));
    ASSERT_TRUE(tab->PopulateTableAdmin());

    NMTestSource* src = addSource(QStringLiteral("ParameterTable1"));
    src->outputs.insert(0, tableWrapper(tab));
    buffer->setInputs({{QStringLiteral("ParameterTable1")}});
    // the second fetch replaces the held wrapper by the same one
    buffer->update(ctrl.getRepository());
    buffer->update(ctrl.getRepository());
    buffer->reset();

    EXPECT_NE(tab->GetDbConnection(), nullptr);
    // Column 1 is name, after id, and row 1 is the key of the inserted record. Reading it shows
    // that the connection still works and is not merely non-null.
    EXPECT_EQ(tab->GetStrValue(1, 1), "a");
}

// ---------------------------------------------------------------- linking and fetching failures

struct LinkCase
{
    // Becomes part of the test name, so it has to be unique in its suite and free of blanks and
    // punctuation.
    const char* name;
    QList<QStringList> inputs;
    NMMfwException::ExceptionType type;
    const char* description;
};

class NMDataComponentLinkTest : public NMDataComponentTest, public ::testing::WithParamInterface<LinkCase>
{
};

// Reader1 offers output 0 only. Whatever the reason for the failure, the exception must carry the
// name of the buffer being updated, and the buffer must stay empty.
TEST_P(NMDataComponentLinkTest, UpdateThrowsWithTheReason)
{
    NMTestSource* src = addSource(QStringLiteral("Reader1"));
    src->outputs.insert(0, tableWrapper(ramTable()));
    buffer->setInputs(GetParam().inputs);
    try
    {
        buffer->update(ctrl.getRepository());
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), GetParam().type);
        EXPECT_EQ(e.getSource(), "DataBuffer1");
        EXPECT_EQ(e.getDescription(), GetParam().description);
    }
    EXPECT_TRUE(buffer->getOutput(0).isNull());
}

// The cases follow a spec through its resolution: no list, a list without specs, an empty spec, an
// unreadable output number, an unknown component and finally a component without data. Mind the
// braces: {} is no list at all, {{}} is one empty list. Only the last case has a different
// exception type, as its link succeeds and the fetch fails.
INSTANTIATE_TEST_SUITE_P(
    Inputs, NMDataComponentLinkTest,
    ::testing::Values(
        LinkCase{"NoSpecs", {}, NMMfwException::NMDataComponent_InvalidParameter, "List of input specs is empty!"},
        LinkCase{"EmptyList", {{}}, NMMfwException::NMDataComponent_InvalidParameter, "No input component defined!"},
        LinkCase{"EmptySource", {{QString()}}, NMMfwException::NMDataComponent_InvalidParameter,
                 "No input component defined!"},
        LinkCase{"OutputNotANumber", {{QStringLiteral("Reader1:first")}},
                 NMMfwException::NMDataComponent_InvalidParameter,
                 "Failed to interpret input source parameter 'Reader1:first'"},
        LinkCase{"UnknownComponent", {{QStringLiteral("Reader9")}}, NMMfwException::NMDataComponent_InvalidParameter,
                 "The specified input component 'Reader9' couldn't be found!"},
        LinkCase{"NoDataAtOutput", {{QStringLiteral("Reader1:1")}}, NMMfwException::NMProcess_UninitialisedDataObject,
                 "Input NMItkDataObjectWrapper is NULL!"}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A null component has no name to report, hence the empty quotes in the description.
TEST_F(NMDataComponentTest, FetchingFromNoComponentThrows)
{
    try
    {
        buffer->fetchData(nullptr);
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMDataComponent_InvalidParameter);
        EXPECT_EQ(e.getDescription(), "Retrieved input component '' is NULL!");
    }
}

// ---------------------------------------------------------------- table-cell parameters

struct CellCase
{
    const char* name;
    const char* spec;
    // Carries the type as well as the value: row numbers and counts of rows are qlonglong, the
    // count of columns is int.
    QVariant expected;
};

class NMDataComponentCellTest : public NMDataComponentTest, public ::testing::WithParamInterface<CellCase>
{
};

TEST_P(NMDataComponentCellTest, AnswersFromAnInMemoryTable)
{
    buffer->setNthInput(0, tableWrapper(ramTable()), QString());
    const QVariant value = buffer->getModelParameter(QString::fromLatin1(GetParam().spec));
    // Compared separately because QVariant treats equal numbers of different types as equal: an
    // int 3 would pass for a qlonglong 3.
    EXPECT_EQ(value.userType(), GetParam().expected.userType());
    EXPECT_EQ(value, GetParam().expected) << value.toString().toStdString();
}

// Text after the colon that is a whole number is a row, anything else a value to look up. So
// area:3 reads row 3, 1.5 * 3 = 4.5, while area:4.5 finds the row with that value, again 3. Valid
// rows run from 1 to 3, which makes 0 and 4 errors. Errors come back as strings that repeat the
// whole spec, not as exceptions.
INSTANTIATE_TEST_SUITE_P(
    Cells, NMDataComponentCellTest,
    ::testing::Values(
        CellCase{"RowCount", "rowcount", QVariant(qlonglong(3))},
        CellCase{"RowCountAnyCase", "RowCount", QVariant(qlonglong(3))},
        CellCase{"ColumnCount", "COLUMNCOUNT", QVariant(3)},
        CellCase{"StringCell", "name:1", QVariant(QStringLiteral("forest"))},
        CellCase{"DoubleCell", "area:3", QVariant(4.5)},
        CellCase{"IntCell", "code:2", QVariant(qlonglong(101))},
        CellCase{"RowDefaultsToOne", "code", QVariant(qlonglong(100))},
        CellCase{"RowPastTheEnd", "name:4",
                 QVariant(QStringLiteral("ERROR - DataBuffer1::getModelParameter(name:4): invalid row number: 4"))},
        CellCase{"RowZero", "name:0",
                 QVariant(QStringLiteral("ERROR - DataBuffer1::getModelParameter(name:0): invalid row number: 0"))},
        CellCase{"RowOfValue", "name:water", QVariant(qlonglong(3))},
        CellCase{"RowOfMissingValue", "name:desert",
                 QVariant(QStringLiteral(
                     "ERROR - DataBuffer1::getModelParameter(name:desert): invalid row number: desert"))},
        CellCase{"RowOfDoubleText", "area:4.5", QVariant(qlonglong(3))},
        CellCase{"UnknownColumn", "height:1",
                 QVariant(QStringLiteral(
                     "ERROR - DataBuffer1::getModelParameter(height:1) - couldn't find column 'height'!!"))},
        CellCase{"PropertyInstead", "IsStreamable", QVariant(false)},
        CellCase{"EmptySpec", "",
                 QVariant(QStringLiteral(
                     "ERROR - DataBuffer1::getModelParameter() - invalid parameter specification!!"))}),
    [](const ::testing::TestParamInfo<CellCase>& info) { return std::string(info.param.name); });

TEST_F(NMDataComponentTest, CellsOfABufferWithoutATable)
{
    // there is nothing to fetch: the failed update is logged, the request answered
    EXPECT_EQ(buffer->getModelParameter(QStringLiteral("rowcount")), QVariant(qlonglong(0)));
    EXPECT_EQ(buffer->getModelParameter(QStringLiteral("columncount")), QVariant(0));
    EXPECT_EQ(buffer->getModelParameter(QStringLiteral("name:1")),
              QVariant(QStringLiteral(
                  "ERROR - DataBuffer1::getModelParameter(name:1) - ERROR - no parameter table found!!")));
    // The reason for the failed update appears only in the log, as the request does not throw.
    EXPECT_TRUE(logged(QStringLiteral("List of input specs is empty!")));
}

TEST_F(NMDataComponentTest, CellRequestFetchesTheTableFirst)
{
    NMTestSource* src = addSource(QStringLiteral("Reader1"));
    src->outputs.insert(0, tableWrapper(ramTable()));
    buffer->setInputs({{QStringLiteral("Reader1")}});
    EXPECT_EQ(buffer->getModelParameter(QStringLiteral("name:2")), QVariant(QStringLiteral("urban")));
    // The same table answers through the controller's expression syntax, where the result is
    // inserted as text.
    EXPECT_EQ(ctrl.processStringParameter(buffer, QStringLiteral("$[DataBuffer1:rowcount:1]$")), QStringLiteral("3"));
}

class NMDataComponentSQLiteTest : public NMDataComponentTest
{
protected:
    // The setup is done here and not in a constructor because the ASSERT macros return from the
    // function and need one of type void.
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        mTab = otb::SQLiteTable::New();
        ASSERT_TRUE(mTab->SetDbFileName(QDir(mDir.path()).filePath(QStringLiteral("cells.ovd")).toStdString()));
        ASSERT_TRUE(mTab->openConnection());
        // keys from 5: rows are addressed by their keys
        ASSERT_TRUE(mTab->SqlExec("CREATE TABLE zones (id INTEGER PRIMARY KEY, name TEXT, area REAL, code INTEGER);"
                                  "INSERT INTO zones VALUES (5, 'forest', 1.5, 100), (6, 'urban', 3.0, 101),"
                                  "(7, 'it''s', 4.5, 102);"))
            << mTab->getLastLogMsg();
        ASSERT_TRUE(mTab->SetTableName("zones"));
        ASSERT_TRUE(mTab->PopulateTableAdmin()) << mTab->getLastLogMsg();
        buffer->setNthInput(0, tableWrapper(mTab), QString());
    }

    // Turns each answer into text, so these tests compare values but not their types.
    QString cell(const char* spec) { return buffer->getModelParameter(QString::fromLatin1(spec)).toString(); }

    QTemporaryDir mDir;
    otb::SQLiteTable::Pointer mTab;
};

// Three rows with the keys 5 to 7: name:1 is an error although 1 lies within the row count,
// because the number is taken as a key and not as a position.
TEST_F(NMDataComponentSQLiteTest, RowsAreAddressedByKey)
{
    EXPECT_EQ(cell("rowcount"), QStringLiteral("3"));
    EXPECT_EQ(cell("name:6"), QStringLiteral("urban"));
    EXPECT_EQ(cell("code:7"), QStringLiteral("102"));
    EXPECT_EQ(cell("name:1"), QStringLiteral("ERROR - DataBuffer1::getModelParameter(name:1): invalid row number: 1"));
}

TEST_F(NMDataComponentSQLiteTest, RowOfAValueIsLookedUpWithBoundValues)
{
    EXPECT_EQ(cell("name:urban"), QStringLiteral("6"));
    // The apostrophe must reach the query as data; pasted into the SQL text it would end the
    // string early.
    EXPECT_EQ(cell("name:it's"), QStringLiteral("7"));
    EXPECT_EQ(cell("area:4.5"), QStringLiteral("7"));
    // 101.0 is not written as a whole number, so it is looked up as a value and equals the integer
    // 101 of key 6. 101.5 must match nothing rather than be rounded to a neighbouring code.
    EXPECT_EQ(cell("code:101.0"), QStringLiteral("6"));
    EXPECT_EQ(cell("code:101.5"),
              QStringLiteral("ERROR - DataBuffer1::getModelParameter(code:101.5): invalid row number: 101.5"));
    EXPECT_EQ(cell("name:desert"),
              QStringLiteral("ERROR - DataBuffer1::getModelParameter(name:desert): invalid row number: desert"));
    // Taken as part of the SQL text this would match every row. As a bound value it is just a name
    // that no row has.
    EXPECT_EQ(cell("name:x' OR '1'='1"),
              QStringLiteral("ERROR - DataBuffer1::getModelParameter(name:x' OR '1'='1): invalid row number: x' OR '1'='1"));
    EXPECT_EQ(mTab->GetNumRows(), 3);
}
