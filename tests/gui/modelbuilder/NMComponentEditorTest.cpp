// The component property sheet on real components: an image reader, a kernel script with per-step
// lists and an image writer from the build's plug-ins, and a test component with a property of
// every row type; rows are edited as the browser edits them, through their managers.
#include <atomic>
#include <climits>

#include <QCloseEvent>
#include <QDomDocument>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include "QtAbstractPropertyBrowser.h"
#include "QtStringListPropertyManager.h"
#include "QtVariantProperty.h"
#include "QtVariantPropertyManager.h"

#include "NMComponentEditor.h"
#include "NMEditModelComponentDialog.h"
#include "NMHoverEdit.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NMModelSerialiser.h"
#include "NMModelWindowTestSupport.h"
#include "NMParameterTable.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMTestComponents.h"

using NestedList = QList<QStringList>;
using NestedList3 = QList<QList<QStringList>>;

/*! A component with one property of each row type; it counts the reads and writes of them. */
class NMSheetComponent : public NMTestComponent
{
    Q_OBJECT
    Q_PROPERTY(uint Count READ getCount WRITE setCount)
    Q_PROPERTY(char Letter READ getLetter WRITE setLetter)
    Q_PROPERTY(float Scale READ getScale WRITE setScale)
    Q_PROPERTY(double Weight READ getWeight WRITE setWeight)
    Q_PROPERTY(bool Flag READ getFlag WRITE setFlag)
    Q_PROPERTY(QString RATType READ getRATType WRITE setRATType)
    Q_PROPERTY(QStringList RATEnum READ getRATEnum WRITE setRATEnum)
    Q_PROPERTY(NMItkDataObjectWrapper::NMComponentType PixelComponentType READ getPixel WRITE setPixel)
    Q_PROPERTY(NMProcess::AdvanceParameter Handling READ getHandling WRITE setHandling)
    Q_PROPERTY(QStringList Steps READ getSteps WRITE setSteps)
    Q_PROPERTY(QList<QList<QStringList> > Cubes READ getCubes WRITE setCubes)
    Q_PROPERTY(qlonglong Big READ getBig WRITE setBig)

public:
    explicit NMSheetComponent(const QString& name) : NMTestComponent(name) {}

    // The counted getters go through read() and the counted setters through write(), so a test can
    // tell how often the sheet touched the component.
    uint getCount() const { return read(mCount); }
    void setCount(uint v) { write(mCount, v); }
    char getLetter() const { return read(mLetter); }
    void setLetter(char v) { write(mLetter, v); }
    float getScale() const { return read(mScale); }
    void setScale(float v) { write(mScale, v); }
    double getWeight() const { return read(mWeight); }
    void setWeight(double v) { write(mWeight, v); }
    bool getFlag() const { return read(mFlag); }
    void setFlag(bool v) { write(mFlag, v); }
    QString getRATType() const { return read(mRATType); }
    void setRATType(const QString& v) { write(mRATType, v); }
    // The choices bypass read() and write(): looking them up is not counted, and replacing them
    // emits no nmChanged(). A test can therefore shrink the list while a row built from the longer
    // one stays in the sheet.
    QStringList getRATEnum() const { return mRATEnum; }
    void setRATEnum(const QStringList& v) { mRATEnum = v; }
    NMItkDataObjectWrapper::NMComponentType getPixel() const { return read(mPixel); }
    void setPixel(NMItkDataObjectWrapper::NMComponentType v) { write(mPixel, v); }
    NMProcess::AdvanceParameter getHandling() const { return read(mHandling); }
    void setHandling(NMProcess::AdvanceParameter v) { write(mHandling, v); }
    QStringList getSteps() const { return read(mSteps); }
    void setSteps(const QStringList& v) { write(mSteps, v); }
    NestedList3 getCubes() const { return read(mCubes); }
    void setCubes(const NestedList3& v) { write(mCubes, v); }
    // The sheet has no row type for qlonglong, so this property stands for the types it has to
    // leave out.
    qlonglong getBig() const { return read(mBig); }
    void setBig(qlonglong v) { write(mBig, v); }

    // Mutable because the const getters raise it through read().
    mutable std::atomic<int> reads{0};
    std::atomic<int> writes{0};

private:
    // Counts one read and hands out a copy. The number of reads made by one rebuild is what the
    // burst test uses as its unit.
    template <class T>
    T read(const T& member) const
    {
        ++reads;
        return member;
    }
    // Counts and signals each call, even when the value stays the same, so a superfluous write by
    // the sheet shows up in the counter.
    template <class T>
    void write(T& member, const T& value)
    {
        ++writes;
        // The member is set before the signal goes out, so whoever reads the property in answer to
        // nmChanged() gets the new value.
        member = value;
        emit nmChanged();
    }

    uint mCount = 0;
    char mLetter = 'a';
    // 2.5 and 0.25 have exact binary forms, so the rows can be compared with them for equality,
    // even after the float has become a double.
    float mScale = 2.5F;
    double mWeight = 0.25;
    bool mFlag = true;
    // Has to be one of the texts in mRATEnum, because the row shows its index there: "SQLite" is
    // entry 1.
    QString mRATType = QStringLiteral("SQLite");
    QStringList mRATEnum = {QStringLiteral("GDAL"), QStringLiteral("SQLite"), QStringLiteral("RAM")};
    NMItkDataObjectWrapper::NMComponentType mPixel = NMItkDataObjectWrapper::NM_UNKNOWN;
    NMProcess::AdvanceParameter mHandling = NMProcess::NM_CYCLE;
    QStringList mSteps;
    // One outer entry holding the two string lists (x) and (y, z), which the row shows as
    // {{{{x}}{{y}{z}}}}.
    NestedList3 mCubes = {{{QStringLiteral("x")}, {QStringLiteral("y"), QStringLiteral("z")}}};
    qlonglong mBig = 1;
};

/*! A main window whose model holds the test component Sheet (fed by Inputs ((a, b), (c))), the
 *  aggregates ImageReader, MapKernelScript2 and ImageWriter running those processes, the
 *  parameter table ParameterTable1 and the process-less group Group holding Sheet; and a sheet
 *  in tree mode beside it whose log lines are kept. */
class NMComponentEditorTest : public NMModelWindowTest
{
protected:
    // The base fixture comes first, as it provides the controller and root() used here. The
    // plug-in path has to be set before the first addProcess(), which asks the factory for its
    // processes by alias.
    void SetUp() override
    {
        NMModelWindowTest::SetUp();
        NMProcessFactory::instance().setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));
        inModel([&] {
            group = new NMSequentialIterComponent();
            group->setObjectName(QStringLiteral("Group"));
            controller->addComponent(group, root());
            component = new NMSheetComponent(QStringLiteral("Sheet"));
            component->setInputs({{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("c")}});
            controller->addComponent(component, group);
            // Filling the model may already have called setters, so the counter restarts here and
            // later counts concern the sheet alone.
            component->writes = 0;

            reader = addProcess(QStringLiteral("ImageReader"));
            kernel = addProcess(QStringLiteral("MapKernelScript2"));
            writer = addProcess(QStringLiteral("ImageWriter"));

            auto* table = new NMParameterTable();
            table->setObjectName(QStringLiteral("ParameterTable1"));
            table->setTableName(QStringLiteral("params"));
            controller->addComponent(table, root());
        });
        // addProcess() gives null for an alias the factory can't create. The fatal check ends the
        // set-up before the sheet exists, and the test body is then skipped.
        ASSERT_TRUE(reader && kernel && writer);

        sheet = std::make_unique<NMComponentEditor>(nullptr, NMComponentEditor::NM_COMPEDITOR_TREE);
        // The lambda writes to logLines of this fixture, so the sheet with its logger must be gone
        // before the fixture's members are; TearDown() sees to that.
        QObject::connect(sheet->mLogger, &NMLogger::sendLogMsg, [this](const QString& line) { logLines << line; });
    }

    void TearDown() override
    {
        // The sheet goes first, while the component it shows and the controller are still there.
        // After a set-up that stopped early the pointer is null and the reset does nothing.
        sheet.reset();
        NMModelWindowTest::TearDown();
    }

    // Makes a process and a component to host it, named after the alias so that comp() and show()
    // find it under the same word. It returns the process, not the host, and adds nothing to the
    // model when the factory yields null.
    NMProcess* addProcess(const QString& alias)
    {
        NMProcess* proc = NMProcessFactory::instance().createProcessFromAlias(alias);
        if (proc == nullptr)
        {
            return nullptr;
        }
        auto* host = new NMSequentialIterComponent();
        host->setObjectName(alias);
        host->setProcess(proc);
        controller->addComponent(host, root());
        return proc;
    }

    NMModelComponent* comp(const char* name) const { return controller->getComponent(QLatin1String(name)); }
    void show(const char* name) { sheet->setObject(comp(name)); }

    // Gives the names of the top-level rows in the order of the browser, so tests can compare
    // positions as well as presence.
    QStringList labels() const
    {
        QStringList names;
        for (QtProperty* row : sheet->mPropBrowser->properties())
        {
            names << row->propertyName();
        }
        return names;
    }
    // Returns the first row with this label. An absent one is recorded as a failure and gives
    // null, so ask labels() where a row may rightly be absent.
    QtVariantProperty* row(const QString& label) const
    {
        for (QtProperty* prop : sheet->mPropBrowser->properties())
        {
            if (prop->propertyName() == label)
            {
                // The cast is unchecked: it relies on the sheet filling its browser with rows from
                // variant managers only.
                return static_cast<QtVariantProperty*>(prop);
            }
        }
        ADD_FAILURE() << "no row " << label.toStdString();
        return nullptr;
    }
    //! The list text a string-list row shows.
    QString listText(const QString& label) const { return row(label)->valueText(); }
    //! Edits a list row as its text \a text would.
    void editText(const QString& label, const QString& text)
    {
        // A list row holds tokens rather than text, so the text first goes through the manager's
        // own parser. Setting the value then takes the same path through the manager as an edit in
        // the browser.
        row(label)->setValue(QtStringListPropertyManager::StringToStringList(text));
    }
    int managerCount() const { return sheet->mManagers.size(); }
    int factoryCount() const { return sheet->mFactories.size(); }
    NMHoverEdit* hoverEdit() const { return sheet->mHoverEdit; }

    std::unique_ptr<NMComponentEditor> sheet;
    QStringList logLines;
    NMSequentialIterComponent* group = nullptr;
    NMSheetComponent* component = nullptr;
    // These three are the processes themselves, for checking what an edit wrote; the components
    // hosting them are reached with comp() under the alias.
    NMProcess* reader = nullptr;
    NMProcess* kernel = nullptr;
    NMProcess* writer = nullptr;
};

// ------------------------------------------------------------------ rows

struct RowCase
{
    const char* label;
    int type; // the row's type id; -1 for an enumeration
    // For an enumeration this is the index of the choice, for a list row the text shown, and
    // otherwise the plain value.
    QVariant value;
    const char* toolTip;
    bool enabled;
};

// Compares each row of the test component with a table of expectations, then checks the ranges,
// the properties left out and that building the rows wrote nothing back.
TEST_F(NMComponentEditorTest, EachPropertyTypeGetsItsRowValueAndRange)
{
    show("Sheet");
    const QStringList nameList = {"GDAL", "SQLite", "RAM"};
    // An enumeration is expected as an index: RATType holds "SQLite", which is entry 1 of GDAL,
    // SQLite, RAM. Letter is expected as a number, since a char gets an integer row.
    const RowCase cases[] = {
        {"ComponentName", QVariant::String, QStringLiteral("Sheet"), "QString", false},
        {"TimeLevel", QVariant::Int, 0, "int", true},
        {"Count", QVariant::Int, 0, "int", true},
        {"Letter", QVariant::Int, int('a'), "int", true},
        {"Scale", QVariant::Double, 2.5, "double", true},
        {"Weight", QVariant::Double, 0.25, "double", true},
        {"Flag", QVariant::Bool, true, "bool", true},
        {"RATType", -1, 1, "int", true},
        {"PixelComponentType", -1, 12, "PixelType", true},
        {"Handling", -1, int(NMProcess::NM_CYCLE), "NMProcess::AdvanceParameter", true},
        {"Steps", QVariant::StringList, QStringLiteral("{}"), "QStringList", true},
        {"Cubes", QVariant::StringList, QStringLiteral("{{{{x}}{{y}{z}}}}"), "QList<QList<QStringList> >", true},
    };
    for (const RowCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        QtVariantProperty* r = row(QLatin1String(c.label));
        // The checks below dereference the row, so a label that is not there must end the test
        // here.
        ASSERT_NE(r, nullptr);
        // The type id of enumerations is a run-time value of the manager, so the table marks them
        // with -1 and it is looked up here.
        EXPECT_EQ(r->propertyType(), c.type < 0 ? QtVariantPropertyManager::enumTypeId() : c.type);
        // a list row is compared by the text it shows
        EXPECT_EQ(c.type == QVariant::StringList ? QVariant(r->valueText()) : r->value(), c.value);
        EXPECT_EQ(r->toolTip(), QLatin1String(c.toolTip));
        EXPECT_EQ(r->isEnabled(), c.enabled);
    }
    EXPECT_EQ(labels().first(), QStringLiteral("ComponentName"));
    EXPECT_EQ(row(QStringLiteral("RATType"))->attributeValue(QStringLiteral("enumNames")).toStringList(), nameList);
    EXPECT_EQ(row(QStringLiteral("PixelComponentType"))->attributeValue(QStringLiteral("enumNames")).toStringList().at(12),
              QStringLiteral("unknown"));
    // an unsigned row starts at 0, so a stored 0 is shown and can be entered
    EXPECT_EQ(row(QStringLiteral("Count"))->attributeValue(QStringLiteral("minimum")).toInt(), 0);
    // The property is unsigned but its row is an int, so the range ends at INT_MAX and not at the
    // largest uint.
    EXPECT_EQ(row(QStringLiteral("Count"))->attributeValue(QStringLiteral("maximum")).toInt(), INT_MAX);
    // The limit is held as a double; turning it back into a float lets it be compared with FLT_MAX
    // in the property's own precision.
    EXPECT_FLOAT_EQ(static_cast<float>(row(QStringLiteral("Scale"))->attributeValue(QStringLiteral("maximum")).toDouble()),
                    FLT_MAX);
    // the choices of a Type property are no row, nor is a type without a row
    EXPECT_FALSE(labels().contains(QStringLiteral("RATEnum")));
    EXPECT_FALSE(labels().contains(QStringLiteral("Big")));
    // Each row has a manager and an editor factory of its own, so both counts must follow the
    // number of rows.
    EXPECT_EQ(managerCount(), labels().size());
    EXPECT_EQ(factoryCount(), labels().size());
    // Filling the rows sets values in their managers, the same path an edit takes. A count above 0
    // would mean the sheet mistook its own filling for edits.
    EXPECT_EQ(component->writes, 0);
}

// The outermost braces are the property's list and each further pair is an entry: ((a, b), (c))
// becomes {{{a}{b}}{{c}}}. An empty list is {}, while a list holding one empty list is {{}}.
TEST_F(NMComponentEditorTest, ListRowsShowTheirValuesAsListText)
{
    show("Sheet");
    EXPECT_EQ(listText(QStringLiteral("Inputs")), QStringLiteral("{{{a}{b}}{{c}}}"));
    EXPECT_EQ(listText(QStringLiteral("Steps")), QStringLiteral("{}"));

    inModel([&] { component->setInputs({QStringList()}); });
    // Rebuilds at once, so the check needs no pass of the event loop.
    sheet->update();
    EXPECT_EQ(listText(QStringLiteral("Inputs")), QStringLiteral("{{}}"));
}

// Looks at the labels of two processes: properties with a display name appear under that name, and
// those without one stay out.
TEST_F(NMComponentEditorTest, ProcessRowsAreTheShownPropertiesUnderTheirDisplayNames)
{
    show("ImageReader");
    const QStringList shown = labels();
    for (const char* label : {"ComponentName", "Description", "NumIterations", "ProcessName", "PixelType",
                              "NumDimensions", "NumBands", "FileNames", "RATType", "DbRATReadOnly", "RGBMode",
                              "BandList"})
    {
        EXPECT_TRUE(shown.contains(QLatin1String(label))) << label;
    }
    // no display name, choices of another row, or the process's wiring
    for (const char* label : {"InputNumBands", "NMInputComponentType", "RATEnum", "InputComponents",
                              "ParameterHandling", "Subcomponents"})
    {
        EXPECT_FALSE(shown.contains(QLatin1String(label))) << label;
    }
    // The component's own rows come before those of its process.
    EXPECT_LT(shown.indexOf(QStringLiteral("NumIterations")), shown.indexOf(QStringLiteral("ProcessName")));
    EXPECT_FALSE(row(QStringLiteral("ProcessName"))->isEnabled());
    EXPECT_EQ(row(QStringLiteral("RATType"))->attributeValue(QStringLiteral("enumNames")).toStringList(),
              reader->property("RATEnum").toStringList());
    // The expected index is worked out from the process's current type and choices, so the test
    // does not depend on which choice is the default.
    EXPECT_EQ(row(QStringLiteral("RATType"))->value().toInt(),
              reader->property("RATEnum").toStringList().indexOf(reader->property("RATType").toString()));

    show("MapKernelScript2");
    EXPECT_TRUE(labels().contains(QStringLiteral("KernelShape")));
    EXPECT_TRUE(labels().contains(QStringLiteral("KernelRadius")));
    // KernelShapeType is the property behind the KernelShape row, so its own name must not turn up
    // as a second row.
    EXPECT_FALSE(labels().contains(QStringLiteral("KernelShapeType")));
    EXPECT_EQ(row(QStringLiteral("KernelRadius"))->toolTip(), QStringLiteral("QList<QStringList>"));
}

// Parameter tables leave out rows that other components have and lock the names of table and file;
// a group without a process lists its members read-only.
TEST_F(NMComponentEditorTest, TablesAndGroupsShowTheirOwnRows)
{
    show("ParameterTable1");
    for (const char* hidden : {"Description", "Inputs", "IsStreamable"})
    {
        EXPECT_FALSE(labels().contains(QLatin1String(hidden))) << hidden;
    }
    EXPECT_FALSE(row(QStringLiteral("TableName"))->isEnabled());
    EXPECT_FALSE(row(QStringLiteral("FileName"))->isEnabled());
    EXPECT_EQ(row(QStringLiteral("TableName"))->value().toString(), QStringLiteral("params"));

    show("Group");
    EXPECT_EQ(listText(QStringLiteral("Subcomponents")), QStringLiteral("{{Sheet}}"));
    EXPECT_FALSE(row(QStringLiteral("Subcomponents"))->isEnabled());
    EXPECT_TRUE(row(QStringLiteral("Subcomponents"))->toolTip().isEmpty());
    // Group runs no process, so there is no process name to show.
    EXPECT_FALSE(labels().contains(QStringLiteral("ProcessName")));
}

// Fills both the sheet and the edit window first, then shows null and expects rows, managers,
// factories and the edited text to be gone.
TEST_F(NMComponentEditorTest, ShowingNothingEmptiesTheSheetAndTheEditWindow)
{
    inModel([&] { component->setDescription(QStringLiteral("a note")); });
    show("Sheet");
    auto* paramEdit = hoverEdit()->findChild<QWidget*>(QStringLiteral("ParamEditor"));
    ASSERT_NE(paramEdit, nullptr);
    // This takes the names of a component and of its property and loads that property's text into
    // the editor.
    hoverEdit()->setProperty(QStringLiteral("Sheet"), QStringLiteral("Description"));
    // Without text here the later check for an empty editor would pass without proving anything.
    ASSERT_EQ(paramEdit->property("plainText").toString(), QStringLiteral("a note"));
    sheet->setObject(nullptr);
    EXPECT_TRUE(labels().isEmpty());
    EXPECT_EQ(managerCount(), 0);
    EXPECT_EQ(factoryCount(), 0);
    EXPECT_EQ(sheet->getObject(), nullptr);
    EXPECT_TRUE(paramEdit->property("plainText").toString().isEmpty());
    // An update with nothing shown must leave the sheet empty and not fall back on the component
    // shown before.
    sheet->update();
    EXPECT_TRUE(labels().isEmpty());

    // an object that is no model component is not taken while nothing is shown
    QObject other;
    other.setObjectName(QStringLiteral("Other"));
    sheet->setObject(&other);
    EXPECT_EQ(sheet->getObject(), nullptr);
    EXPECT_TRUE(labels().isEmpty());
}

// Uses the read counter to measure rebuilds: first that a component no longer shown causes none in
// the sheet, then that many signals in one go cause a single one.
TEST_F(NMComponentEditorTest, OnlyTheShownComponentsChangesRebuildAndABurstRebuildsOnce)
{
    show("Sheet");
    show("ImageReader");
    // The setter emits nmChanged() on a component that was shown a moment ago. If the sheet still
    // listened to it, its rows could come back.
    inModel([&] { component->setSteps({QStringLiteral("late")}); });
    // Lets the event loop run, since a rebuild caused by a signal would happen there and not
    // within the call.
    QTest::qWait(20);
    EXPECT_FALSE(labels().contains(QStringLiteral("Steps")));

    show("Sheet");
    // The cost of one rebuild is measured instead of written as a number, so new properties on the
    // test component don't break the test.
    const int readsPerBuild = [&] {
        const int before = component->reads;
        sheet->update();
        return component->reads - before;
    }();
    ASSERT_GT(readsPerBuild, 0);
    const int before = component->reads;
    // The signals are sent without a value being written. With one rebuild per signal the reads
    // would grow by 50 times readsPerBuild instead of once.
    inModel([&] {
        for (int i = 0; i < 50; ++i)
        {
            emit component->nmChanged();
        }
    });
    QTest::qWait(30);
    EXPECT_EQ(component->reads - before, readsPerBuild);
}

// ------------------------------------------------------------------ writing edits

TEST_F(NMComponentEditorTest, EditsReachTheComponentOrItsProcessOncePerEdit)
{
    // The spy is set up before the component is shown, so the count of 0 below also proves that
    // filling the rows is not reported as editing.
    QSignalSpy changed(sheet.get(), &NMComponentEditor::signalPropertyChanged);
    show("MapKernelScript2");
    ASSERT_EQ(changed.count(), 0);

    row(QStringLiteral("Description"))->setValue(QStringLiteral("smooths the input"));
    EXPECT_EQ(comp("MapKernelScript2")->getDescription(), QStringLiteral("smooths the input"));
    EXPECT_EQ(changed.count(), 1);

    // labelled by display names, written to the process's properties
    const QStringList shapes = kernel->property("KernelShapeEnum").toStringList();
    ASSERT_EQ(shapes.size(), 2);
    // The row must start at entry 0, or choosing entry 1 would be no change.
    ASSERT_EQ(row(QStringLiteral("KernelShape"))->value().toInt(), 0);
    row(QStringLiteral("KernelShape"))->setValue(1);
    EXPECT_EQ(kernel->property("KernelShapeType").toString(), shapes.at(1));
    // The row is labelled NodataValue while the property is called Nodata, so the edit has to be
    // led back from the label to the property.
    editText(QStringLiteral("NodataValue"), QStringLiteral("{{-9999}{0}}"));
    EXPECT_EQ(kernel->property("Nodata").toStringList(), (QStringList{"-9999", "0"}));
    editText(QStringLiteral("KernelScript"), QStringLiteral("{{out = a;}{out = a * 2;}}"));
    EXPECT_EQ(kernel->property("KernelScript").toStringList(), (QStringList{"out = a;", "out = a * 2;"}));
    // The outer pair is the property's list, the next pairs are its two entries and the inner ones
    // their items, giving ((1, 1), (2, 2)).
    editText(QStringLiteral("KernelRadius"), QStringLiteral("{{{1}{1}}{{2}{2}}}"));
    EXPECT_EQ(kernel->property("Radius").value<NestedList>(), (NestedList{{"1", "1"}, {"2", "2"}}));
    row(QStringLiteral("InputPixelType"))->setValue(11);
    EXPECT_EQ(kernel->getInputNMComponentType(), NMItkDataObjectWrapper::NM_DOUBLE);
    row(QStringLiteral("NumThreads"))->setValue(4);
    // Going by way of 4 makes 0 a real change and shows that the lowest value of an unsigned row
    // is written too.
    row(QStringLiteral("NumThreads"))->setValue(0);
    EXPECT_EQ(kernel->property("NumThreads").toUInt(), 0U);
    // One signal for each edit above: description, shape, nodata, script, radius and pixel type,
    // and two for the threads.
    EXPECT_EQ(changed.count(), 8);
    EXPECT_TRUE(logLines.isEmpty()) << logLines.join(QLatin1Char('\n')).toStdString();

    // the next pass of the event loop shows what was written
    QTest::qWait(20);
    EXPECT_EQ(listText(QStringLiteral("KernelScript")), QStringLiteral("{{out = a;}{out = a * 2;}}"));
}

// The same list text means different things to properties of different depth. A text too shallow
// for its property leaves the value alone, while one that gives no list at all empties it.
TEST_F(NMComponentEditorTest, ListTextIsWrittenInThePropertysOwnShape)
{
    QSignalSpy changed(sheet.get(), &NMComponentEditor::signalPropertyChanged);
    show("Sheet");
    const NestedList inputs = component->getInputs();

    // one level for a QStringList, too few for a QList<QStringList>
    editText(QStringLiteral("Steps"), QStringLiteral("{{a}{b}}"));
    EXPECT_EQ(component->getSteps(), (QStringList{"a", "b"}));
    // {{a}{b}} describes a plain string list, one level less than Inputs needs, so the old value
    // has to survive.
    editText(QStringLiteral("Inputs"), QStringLiteral("{{a}{b}}"));
    EXPECT_EQ(component->getInputs(), inputs);

    struct EmptyCase
    {
        const char* text;
    };
    // The three texts are empty, unbalanced and without braces.
    for (const EmptyCase c : {EmptyCase{""}, EmptyCase{"{{a}"}, EmptyCase{"a, b"}})
    {
        SCOPED_TRACE(c.text);
        // All three properties are refilled for each text, so finding them empty afterwards proves
        // that this very edit cleared them.
        component->setSteps({QStringLiteral("s")});
        component->setInputs(inputs);
        component->setCubes({{{QStringLiteral("q")}}});
        editText(QStringLiteral("Steps"), QLatin1String(c.text));
        editText(QStringLiteral("Inputs"), QLatin1String(c.text));
        editText(QStringLiteral("Cubes"), QLatin1String(c.text));
        EXPECT_TRUE(component->getSteps().isEmpty());
        EXPECT_TRUE(component->getInputs().isEmpty());
        EXPECT_TRUE(component->getCubes().isEmpty());
    }
    // Two edits before the loop and three texts for three rows within it. The edit of Inputs that
    // changed nothing is signalled as well and counts among the first two.
    EXPECT_EQ(changed.count(), 2 + 9);
}

// Enumeration rows deal in indices while the component stores a text or an enum value, so each
// edit checks the translation from one to the other.
TEST_F(NMComponentEditorTest, ChoicesAndTypesAreWrittenAsTheirTexts)
{
    show("Sheet");
    row(QStringLiteral("RATType"))->setValue(2);
    EXPECT_EQ(component->getRATType(), QStringLiteral("RAM"));
    row(QStringLiteral("PixelComponentType"))->setValue(11);
    EXPECT_EQ(component->getPixel(), NMItkDataObjectWrapper::NM_DOUBLE);
    // The component starts out as unknown; only after the step to index 11 does index 12 amount to
    // a change.
    row(QStringLiteral("PixelComponentType"))->setValue(12);
    EXPECT_EQ(component->getPixel(), NMItkDataObjectWrapper::NM_UNKNOWN);
    row(QStringLiteral("Scale"))->setValue(0.5);
    EXPECT_FLOAT_EQ(component->getScale(), 0.5F);
    row(QStringLiteral("Flag"))->setValue(false);
    EXPECT_FALSE(component->getFlag());
    row(QStringLiteral("Description"))->setValue(QStringLiteral("kept"));
    // The text is set first so that clearing it has something to remove; a null string must be
    // written like an empty one.
    row(QStringLiteral("Description"))->setValue(QString());
    EXPECT_TRUE(component->getDescription().isEmpty());

    // choices that shrank since the row was built name nothing at the old index
    component->setRATEnum({QStringLiteral("GDAL")});
    const int before = component->writes;
    // Index 1 is still valid for the row, built with three choices, but the component now has only
    // entry 0. The edit must be dropped and not turned into an empty text.
    row(QStringLiteral("RATType"))->setValue(1);
    // The counter proves that no write took place, which comparing the value alone could not.
    EXPECT_EQ(component->writes, before);
    EXPECT_EQ(component->getRATType(), QStringLiteral("RAM"));
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.first().contains(QStringLiteral("NMComponentEditor: no choice at index 1 of 'RATType'!")))
        << logLines.first().toStdString();
}

// Edits three processes, saves them and reads the file into a second model, so the values checked
// at the end can only have come from the file.
TEST_F(NMComponentEditorTest, EditsReachTheModelFile)
{
    show("ImageReader");
    editText(QStringLiteral("FileNames"), QStringLiteral("{{/data/a.tif}{/data/b.tif}}"));
    row(QStringLiteral("PixelType"))->setValue(10);
    show("MapKernelScript2");
    editText(QStringLiteral("KernelScript"), QStringLiteral("{{out = imagereader;}{out = imagereader * 2;}}"));
    row(QStringLiteral("NumThreads"))->setValue(3);
    show("ImageWriter");
    editText(QStringLiteral("FileNames"), QStringLiteral("{{/data/out1.tif}{/data/out2.tif}}"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("model.ovm"));
    NMModelSerialiser serialiser;
    serialiser.setModelController(controller);
    const QStringList names = {"ImageReader", "MapKernelScript2", "ImageWriter"};
    for (int i = 0; i < names.size(); ++i)
    {
        // The last argument is false for the first component and true for the other two, so that
        // all three end up in the one file.
        serialiser.serialiseComponent(controller->getComponent(names.at(i)), fileName, 4, i > 0);
    }

    // a fresh model read from the file holds the edited values
    NMModelController fresh;
    auto* freshRoot = new NMSequentialIterComponent();
    freshRoot->setObjectName(QStringLiteral("root"));
    fresh.addComponent(freshRoot, nullptr);
    NMModelSerialiser reading;
    reading.setModelController(&fresh);
    // The result maps each name in the file to the name the component has in the fresh model, so
    // the lookups below go through this map.
    const QMap<QString, QString> read = reading.parseComponent(fileName, freshRoot, &fresh);
    ASSERT_EQ(read.size(), 3);
    auto process = [&](const QString& name) {
        auto* host = qobject_cast<NMIterableComponent*>(fresh.getComponent(read.value(name)));
        return host != nullptr ? host->getProcess() : nullptr;
    };
    // Checked together beforehand, because the lines below dereference the processes; the helper
    // gives null when the host is absent or can't hold a process.
    ASSERT_TRUE(process(QStringLiteral("ImageReader")) && process(QStringLiteral("MapKernelScript2"))
                && process(QStringLiteral("ImageWriter")));
    EXPECT_EQ(process(QStringLiteral("ImageReader"))->property("FileNames").toStringList(),
              (QStringList{"/data/a.tif", "/data/b.tif"}));
    // Index 10 of the PixelType row, chosen above, stands for the float type.
    EXPECT_EQ(process(QStringLiteral("ImageReader"))->getOutputNMComponentType(), NMItkDataObjectWrapper::NM_FLOAT);
    EXPECT_EQ(process(QStringLiteral("MapKernelScript2"))->property("KernelScript").toStringList(),
              (QStringList{"out = imagereader;", "out = imagereader * 2;"}));
    EXPECT_EQ(process(QStringLiteral("MapKernelScript2"))->property("NumThreads").toUInt(), 3U);
    EXPECT_EQ(process(QStringLiteral("ImageWriter"))->property("FileNames").toStringList(),
              (QStringList{"/data/out1.tif", "/data/out2.tif"}));
}

// Keeps a run going with a blocking component, edits a row in the meantime, then ends the run and
// expects the stored value back in an enabled row.
TEST_F(NMComponentEditorTest, WhileTheModelRunsRowsAreReadOnlyAndWritesRefused)
{
    std::atomic<bool> release{false};
    addBlocker(QStringLiteral("Blocker"), release);
    show("Sheet");
    ASSERT_TRUE(row(QStringLiteral("Weight"))->isEnabled());
    QSignalSpy changed(sheet.get(), &NMComponentEditor::signalPropertyChanged);

    // The call is handed to the controller's own thread, while the test goes on and waits for the
    // run to show.
    QMetaObject::invokeMethod(controller, [&] { controller->executeModel(QStringLiteral("Blocker")); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller->isModelRunning(); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row(QStringLiteral("Weight"))->isEnabled(); }, 1000));
    // a row edited before the sheet learnt of the run
    QtVariantProperty* weight = row(QStringLiteral("Weight"));
    // A disabled row only keeps its editor from opening; setting the value still reaches the
    // sheet, which has to refuse the write itself.
    weight->setValue(7.0);
    // The value is read while the run is still held, and the run is released before it is checked,
    // so the result tells what happened during the run.
    const double written = component->getWeight();
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller->isModelRunning(); }));
    EXPECT_DOUBLE_EQ(written, 0.25);
    EXPECT_EQ(changed.count(), 0);
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().contains(QStringLiteral("NMComponentEditor: 'Weight' can't be changed while the model is running!")))
        << logLines.last().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return row(QStringLiteral("Weight"))->isEnabled(); }, 1000));
    // The refused 7.0 must not linger in the row: once the run is over it shows the component's
    // 0.25 again.
    EXPECT_DOUBLE_EQ(row(QStringLiteral("Weight"))->value().toDouble(), 0.25);
}

// ------------------------------------------------------------------ list text tokens

struct NestedCase
{
    // Single tokens such as { or {a}; splitting at the blanks gives the list that the parser
    // takes.
    QString text; // tokens separated by blanks
    QVariant expected;
};

// The number of lists open around the elements decides the type: one gives a QStringList, two a
// QList<QStringList>, three or more the three-level list. When a second outermost list follows, it
// replaces the first, and elements outside any list give an invalid variant.
TEST(NMComponentEditorNestedList, TokensGiveTheNestedListTheyDescribe)
{
    const NestedCase cases[] = {
        {"{ {a} {b} }", QStringList{"a", "b"}},
        {"{ { {a} {b} } { {c} } }", QVariant::fromValue(NestedList{{"a", "b"}, {"c"}})},
        {"{ { { {x} } { {y} {z} } } }", QVariant::fromValue(NestedList3{{{"x"}, {"y", "z"}}})},
        {"{ }", QStringList()},
        {"{ {a} } { {b} }", QStringList{"b"}},
        // a fourth level counts as the third
        {"{ { { { {w} } } } }", QVariant::fromValue(NestedList3{{{"w"}}})},
        {"{a} {b}", QVariant()},
        {"", QVariant()},
    };
    for (const NestedCase& c : cases)
    {
        SCOPED_TRACE(c.text.toStdString());
        const QVariant got =
            NMComponentEditor::nestedListFromStringList(c.text.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // A variant asked for a type it can't convert to gives an empty value, so without this
        // check two different types could both come out empty below and pass as equal.
        ASSERT_EQ(got.userType(), c.expected.userType());
        // nested lists compare as their own types: a variant compares them only with comparators
        EXPECT_EQ(got.isValid(), c.expected.isValid());
        EXPECT_EQ(got.value<QStringList>(), c.expected.value<QStringList>());
        EXPECT_EQ(got.value<NestedList>(), c.expected.value<NestedList>());
        EXPECT_EQ(got.value<NestedList3>(), c.expected.value<NestedList3>());
    }
    // an element keeps what its outer braces hold; blanks around tokens are not part of them
    EXPECT_EQ(NMComponentEditor::nestedListFromStringList({"{", "{\"{q}\"}", "{in {b} braces}", "}"}),
              QVariant(QStringList{"\"{q}\"", "in {b} braces"}));
    EXPECT_EQ(NMComponentEditor::nestedListFromStringList({" { ", "  {a} ", "{b}\t", "}"}), QVariant(QStringList{"a", "b"}));
}

// ------------------------------------------------------------------ the edit window

TEST_F(NMComponentEditorTest, TheEditWindowShowsTheComponentAndReportsItsCloseOnce)
{
    NMEditModelComponentDialog dlg;
    // This is the sheet inside the dialog, separate from the fixture's own in tree mode.
    auto* groupSheet = dlg.findChild<NMComponentEditor*>();
    ASSERT_NE(groupSheet, nullptr);
    EXPECT_EQ(dlg.findChild<QScrollArea*>()->widget(), groupSheet);
    QSignalSpy finished(&dlg, &NMEditModelComponentDialog::finishedEditing);

    dlg.setWindowTitle(QStringLiteral("untitled"));
    QObject other;
    other.setObjectName(QStringLiteral("Other"));
    // A plain QObject is not taken, so the title stays as it was and closing the window reports a
    // null object.
    dlg.setObject(&other);
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("untitled"));
    dlg.show();
    dlg.close();
    ASSERT_EQ(finished.count(), 1);
    EXPECT_EQ(finished.at(0).at(0).value<QObject*>(), nullptr);

    // in group-box form a list row asks for its editor when it is added: no edit window opens
    dlg.setObject(comp("MapKernelScript2"));
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("MapKernelScript2"));
    EXPECT_FALSE(groupSheet->findChild<NMHoverEdit*>()->isVisible());
    dlg.show();
    // The button closes the window as well, and the two together must give one report: the count
    // goes from 1 to 2.
    dlg.findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    ASSERT_EQ(finished.count(), 2);
    EXPECT_EQ(finished.at(1).at(0).value<QObject*>(), comp("MapKernelScript2"));
    EXPECT_FALSE(dlg.isVisible());
}

#include "NMComponentEditorTest.moc"
