/*
 * Checks the model serialiser in both directions: how components become XML elements, and how a
 * model file becomes components of a controller again. The fixture builds a small model in a
 * controller, saves it component by component into a temporary file, in several tests edits that
 * text, and reads it back. The returned name register, the controller's repository, the inputs and
 * the collected log lines then show what was read, renamed or refused. Where the saved model still
 * stands in the controller during reading, the names clash and the copies get new ones. Parameter
 * tables cover single value elements apart from whole models.
 */
#include <limits>
#include <memory>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include "NMDataComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"

namespace
{
using NMListStringList = QList<QStringList>;
using NMListListStringList = QList<QList<QStringList>>;

// Serves both to create the process and as the expected name attribute of the Process element. The
// test on unknown classes spells the same name out in its search text and its hint, so a change
// here has to be made there too.
const QString kProcClass = QStringLiteral("NMSerialiserTestProcess");

// The process factory finds the test plug-in in "<program folder>/../lib".
QString pluginProgramFolder()
{
    // The macro has to expand to a string literal, because it is joined with "/bin" by the
    // compiler as adjacent literals.
    const QString bin = QStringLiteral(NM_SERIALISER_PLUGIN_ROOT "/bin");
    // The folder has to exist even though nothing is put into it here: a path such as "bin/../lib"
    // does not resolve on Unix while "bin" is missing. mkpath also succeeds when the folder is
    // already there, so repeated calls do no harm.
    QDir().mkpath(bin);
    return bin;
}

// Opens without QIODevice::Text, so line ends arrive as they are in the file and exact comparisons
// hold. A file that cannot be opened gives an empty string.
QString readFile(const QString& fileName)
{
    QFile file(fileName);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll());
}

// WriteOnly empties an existing file first, so the text replaces the whole content. The QFile
// closes at the end of the function, which flushes it before a test lets the serialiser read the
// file.
void writeFile(const QString& fileName, const QString& text)
{
    QFile file(fileName);
    file.open(QIODevice::WriteOnly);
    file.write(text.toUtf8());
}

// Gives an element as one line of XML, for comparison with short literals. A null element gives an
// empty string.
QString elementText(const QDomElement& elem)
{
    QString text;
    QTextStream stream(&text);
    // An indent of -1 makes QDom add no white space at all; with 0 it would still break lines
    // between elements.
    elem.save(stream, -1);
    return text;
}

/*! A controller with its root, a serialiser on it and the log lines both write. */
class NMModelSerialiserTest : public ::testing::Test
{
protected:
    // The order matters: the logger is connected before the controller is made, so messages from
    // building the root are collected too, and the serialiser gets its controller only once that
    // exists. The process factory is one instance shared by the tests of the program, so its path
    // is set anew for each test.
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        QObject::connect(&mLogger, &NMLogger::sendLogMsg, [this](const QString& msg) { mLog << msg; });
        mController = makeController();
        mSerialiser.setModelController(mController.get());
        mSerialiser.setLogger(&mLogger);
        NMProcessFactory::instance().setOrvanePath(pluginProgramFolder());
    }

    // Gives a fresh controller that already holds an aggregate named "root", added without a host.
    // The round trip test calls this a second time to get an empty target with the same set-up as
    // the first controller.
    std::unique_ptr<NMModelController> makeController()
    {
        auto controller = std::make_unique<NMModelController>();
        controller->setLogger(&mLogger);
        controller->updateSettings(QStringLiteral("ORVANEPath"), pluginProgramFolder());
        auto* root = new NMSequentialIterComponent();
        root->setObjectName(QStringLiteral("root"));
        controller->addComponent(root, nullptr);
        return controller;
    }

    // Looks the root up at each call instead of keeping a pointer, so it follows mController when
    // a test puts another controller there.
    NMIterableComponent* root() const
    {
        return qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("root")));
    }

    // Creates a component below the given host, which has to be in the controller already. The
    // name is set before addComponent, since the tests look the component up by it afterwards. The
    // order of the calls is the order in which memberNames later lists the members.
    template <class TComp>
    TComp* add(const QString& name, const QString& host = QStringLiteral("root"))
    {
        auto* comp = new TComp();
        comp->setObjectName(name);
        mController->addComponent(comp, mController->getComponent(host));
        return comp;
    }

    // Adds an iterating component that holds a process from the test plug-in in place of members.
    // The check uses EXPECT_NE because the ASSERT macros need a function that returns void.
    NMSequentialIterComponent* addProcessComponent(const QString& name, const QString& host = QStringLiteral("root"))
    {
        auto* comp = add<NMSequentialIterComponent>(name, host);
        NMProcess* proc = NMProcessFactory::instance().createProcess(kProcClass);
        EXPECT_NE(proc, nullptr) << "test plug-in not loaded";
        comp->setProcess(proc);
        return comp;
    }

    /*! root, AggrComp1 with DataBuffer1 and SerialTest1 (DataBuffer1 reads SerialTest1:1),
     *  and the empty AggrComp2. */
    void buildModel()
    {
        add<NMSequentialIterComponent>(QStringLiteral("AggrComp1"));
        auto* buffer = add<NMDataComponent>(QStringLiteral("DataBuffer1"), QStringLiteral("AggrComp1"));
        // Names a component that is added only further down. Inputs are plain text of the form
        // name or name:output, so the two components can refer to each other.
        buffer->setInputs({{QStringLiteral("SerialTest1:1")}});
        buffer->setIsStreamable(true);
        auto* proc = addProcessComponent(QStringLiteral("SerialTest1"), QStringLiteral("AggrComp1"));
        proc->setTimeLevel(2);
        proc->setUserID(QStringLiteral("filter"));
        // Three kinds of input: a plain name, a name that no component of the model has, and a
        // name with an output part. When the saved model is read again beside the original, they
        // become "DataBuffer2", an empty list and "DataBuffer2:out".
        proc->setInputs({{QStringLiteral("DataBuffer1")}, {QStringLiteral("Elsewhere")}, {QStringLiteral("DataBuffer1:out")}});
        add<NMSequentialIterComponent>(QStringLiteral("AggrComp2"));
    }

    /*! Saves the named components one by one, as the desktop program does. */
    QString saveModel(const QStringList& names)
    {
        const QString fileName = mDir.filePath(QStringLiteral("model.ovm"));
        for (int i = 0; i < names.size(); ++i)
        {
            // The last argument is the append flag. It is false for the first name, which starts a
            // new file, and true for the others, so the file holds the components in the order of
            // the names.
            mSerialiser.serialiseComponent(mController->getComponent(names.at(i)), fileName, 4, i > 0);
        }
        return fileName;
    }

    // The model stays in the controller after saving. Reading the returned file into the same
    // controller therefore meets a clash for every name in it, except that "root" is matched with
    // the root already there.
    QString saveBuiltModel()
    {
        buildModel();
        return saveModel({QStringLiteral("root"), QStringLiteral("AggrComp1"), QStringLiteral("DataBuffer1"),
                          QStringLiteral("SerialTest1"), QStringLiteral("AggrComp2")});
    }

    // Looks for the text anywhere within a line, so whatever the logger puts around a message does
    // not matter. The lines add up over the whole test; a test that needs only the messages of one
    // call clears mLog first.
    bool logged(const QString& text) const
    {
        for (const QString& line : mLog)
        {
            if (line.contains(text))
            {
                return true;
            }
        }
        return false;
    }

    // The given name has to belong to an iterable component, as the result of the cast is used
    // directly. The names come in iteration order, so comparing the list checks the order of the
    // members as well as their presence.
    QStringList memberNames(const QString& aggr) const
    {
        QStringList names;
        auto* host = qobject_cast<NMIterableComponent*>(mController->getComponent(aggr));
        for (NMModelComponentIterator it = host->getComponentIterator(); !it.isAtEnd(); ++it)
        {
            names << (*it)->objectName();
        }
        return names;
    }

    // Removes the folder and the files in it when the test ends.
    QTemporaryDir mDir;
    NMLogger mLogger;
    QStringList mLog;
    // Declared after the logger and the log lines, and so destroyed before them: a message sent
    // while the controller is taken down still finds a living logger and list. The serialiser
    // comes last and goes first, so it never outlives the controller it points to.
    std::unique_ptr<NMModelController> mController;
    NMModelSerialiser mSerialiser;
};

// A document to serialise into has to have its document element already, because the serialiser
// adds components below that element and creates none in a bare document.
QDomDocument emptyModel()
{
    QDomDocument doc;
    QDomElement model = doc.createElement(QStringLiteral("Model"));
    model.setAttribute(QStringLiteral("description"), QStringLiteral("the one and only model element"));
    doc.appendChild(model);
    return doc;
}

// Visits direct children only, in document order. Properties of a Process element inside a
// component are thus not mixed with those of the component itself.
QStringList propertyNames(const QDomElement& elem)
{
    QStringList names;
    for (QDomElement p = elem.firstChildElement(QStringLiteral("Property")); !p.isNull();
         p = p.nextSiblingElement(QStringLiteral("Property")))
    {
        names << p.attribute(QStringLiteral("name"));
    }
    return names;
}
} // namespace

// ------------------------------------------------------------------ writing

TEST_F(NMModelSerialiserTest, WritesTheModelElementAndAComponentExactly)
{
    root()->setDescription(QStringLiteral("Top"));
    // The first input list has two entries and the second has none, which gives a stringlist with
    // two string elements followed by an empty stringlist element.
    add<NMDataComponent>(QStringLiteral("DataBuffer1"))->setInputs({{QStringLiteral("A"), QStringLiteral("B:1")}, {}});
    const QString fileName = saveModel({QStringLiteral("root"), QStringLiteral("DataBuffer1")});

    // The whole file is compared, so the order of the properties, the indent of four spaces, the
    // short form of empty elements and the final line feed are all fixed here. Subcomponents
    // follows the properties of the aggregate, while the data component has no such element. There
    // is no XML declaration at the top.
    const QString expected = QStringLiteral(
        "<Model description=\"the one and only model element\">\n"
        "    <NMSequentialIterComponent name=\"root\">\n"
        "        <Property name=\"objectName\">\n"
        "            <string>root</string>\n"
        "        </Property>\n"
        "        <Property name=\"UserID\">\n"
        "            <string/>\n"
        "        </Property>\n"
        "        <Property name=\"Description\">\n"
        "            <string>Top</string>\n"
        "        </Property>\n"
        "        <Property name=\"TimeLevel\">\n"
        "            <short>0</short>\n"
        "        </Property>\n"
        "        <Property name=\"Inputs\">\n"
        "            <list_stringlist/>\n"
        "        </Property>\n"
        "        <Property name=\"IterationStep\">\n"
        "            <uint>1</uint>\n"
        "        </Property>\n"
        "        <Property name=\"NumIterations\">\n"
        "            <uint>1</uint>\n"
        "        </Property>\n"
        "        <Property name=\"NumIterationsExpression\">\n"
        "            <stringlist/>\n"
        "        </Property>\n"
        "        <Subcomponents>DataBuffer1</Subcomponents>\n"
        "    </NMSequentialIterComponent>\n"
        "    <NMDataComponent name=\"DataBuffer1\">\n"
        "        <Property name=\"objectName\">\n"
        "            <string>DataBuffer1</string>\n"
        "        </Property>\n"
        "        <Property name=\"UserID\">\n"
        "            <string/>\n"
        "        </Property>\n"
        "        <Property name=\"Description\">\n"
        "            <string/>\n"
        "        </Property>\n"
        "        <Property name=\"TimeLevel\">\n"
        "            <short>0</short>\n"
        "        </Property>\n"
        "        <Property name=\"Inputs\">\n"
        "            <list_stringlist>\n"
        "                <stringlist>\n"
        "                    <string>A</string>\n"
        "                    <string>B:1</string>\n"
        "                </stringlist>\n"
        "                <stringlist/>\n"
        "            </list_stringlist>\n"
        "        </Property>\n"
        "        <Property name=\"IsStreamable\">\n"
        "            <bool>false</bool>\n"
        "        </Property>\n"
        "    </NMDataComponent>\n"
        "</Model>\n");
    // Compared as std::string, which GoogleTest prints as readable text when the two differ.
    EXPECT_EQ(readFile(fileName).toStdString(), expected.toStdString());
}

TEST_F(NMModelSerialiserTest, WritesAProcessInsteadOfSubcomponentsAndEmptySubcomponentsForAnEmptyAggregate)
{
    buildModel();
    QDomDocument doc = emptyModel();
    // The three calls fix the order of the elements in the document: SerialTest1, AggrComp2,
    // AggrComp1. The checks below step from one to the next by nextSiblingElement and depend on
    // it.
    mSerialiser.serialiseComponent(mController->getComponent(QStringLiteral("SerialTest1")), doc);
    mSerialiser.serialiseComponent(mController->getComponent(QStringLiteral("AggrComp2")), doc);
    mSerialiser.serialiseComponent(mController->getComponent(QStringLiteral("AggrComp1")), doc);

    const QDomElement procComp = doc.documentElement().firstChildElement();
    // A component with a process gets a Process element and no Subcomponents, not even an empty
    // one.
    EXPECT_TRUE(procComp.firstChildElement(QStringLiteral("Subcomponents")).isNull());
    const QDomElement proc = procComp.firstChildElement(QStringLiteral("Process"));
    ASSERT_FALSE(proc.isNull());
    EXPECT_EQ(proc.attribute(QStringLiteral("name")), kProcClass);
    // The list is in writing order, starting with objectName. The positions 24 and 25 used below
    // are UnwrittenValue and ReadOnlyValue counted from zero in this list, so a property put in
    // front of them moves both indices.
    const QStringList expectedProcProps = {
        "objectName",     "InputComponents", "ParameterHandling", "NMInputComponentType", "NMOutputComponentType",
        "InputNumDimensions", "OutputNumDimensions", "InputNumBands", "OutputNumBands", "UCharValue",
        "CharValue",      "UShortValue",     "ShortValue",        "UIntValue",            "IntValue",
        "ULongValue",     "LongValue",       "FloatValue",        "DoubleValue",          "BoolValue",
        "StringValue",    "StringListValue", "ListValue",         "ListListValue",        "UnwrittenValue",
        "ReadOnlyValue",  "FailingValue"};
    EXPECT_EQ(propertyNames(proc), expectedProcProps);
    // a type without value element leaves its Property empty; a read-only one is written
    const QDomElement unwritten = proc.elementsByTagName(QStringLiteral("Property")).at(24).toElement();
    EXPECT_FALSE(unwritten.hasChildNodes());
    EXPECT_EQ(elementText(proc.elementsByTagName(QStringLiteral("Property")).at(25).firstChildElement()),
              QStringLiteral("<stringlist><string>fixed</string></stringlist>"));

    const QDomElement emptyAggr = procComp.nextSiblingElement();
    // An aggregate without members still gets the element, with no text in it; this is what tells
    // it from a component with a process.
    EXPECT_EQ(elementText(emptyAggr.firstChildElement(QStringLiteral("Subcomponents"))),
              QStringLiteral("<Subcomponents/>"));
    EXPECT_EQ(emptyAggr.lastChildElement().tagName(), QStringLiteral("Subcomponents"));
    // The members stand in one text, separated by a space and in the order in which they were
    // added.
    EXPECT_EQ(emptyAggr.nextSiblingElement().firstChildElement(QStringLiteral("Subcomponents")).text(),
              QStringLiteral("DataBuffer1 SerialTest1"));
}

TEST_F(NMModelSerialiserTest, NullComponentAndDocumentWithoutElementAddNothing)
{
    QDomDocument doc = emptyModel();
    mSerialiser.serialiseComponent(nullptr, doc);
    EXPECT_FALSE(doc.documentElement().hasChildNodes());
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: cannot serialise NULL component!")));

    // A document with no element is left as it is: the call neither creates a Model element nor
    // puts the component at the top.
    QDomDocument bare;
    mSerialiser.serialiseComponent(root(), bare);
    EXPECT_TRUE(bare.firstChild().isNull());
}

/*! A variant of enumeration type \a TEnum holding \a raw, which may be outside the enumeration, as a
 *  value read from elsewhere can be; no variable of the enumeration ever holds it. */
template <typename TEnum>
QVariant rawEnumValue(int raw)
{
    // QVariant copies as many bytes as the enumeration takes up from the address of raw, so the
    // enumeration has to be of the size of an int and known to the meta type system. The value 13,
    // for example, is stored without a cast to the enumeration.
    return QVariant(qMetaTypeId<TEnum>(), &raw);
}

struct ValueCase
{
    // Becomes the last part of the test's name, so it has to be unique within the table and
    // consist of letters, digits and underscores.
    const char* label;
    QVariant value;
    const char* xml; // nullptr: no value element
};

// Needs no controller, logger or folder, so it does not build on the fixture above.
class NMValueElementCases : public ::testing::TestWithParam<ValueCase>
{
};

// The serialiser is used here without a controller or a logger, which createValueElement must not
// need. The document only creates the element; nothing is appended to it, so a null element is the
// sole sign that a type is not written.
TEST_P(NMValueElementCases, WritesTheValueElementOfTheType)
{
    NMModelSerialiser serialiser;
    QDomDocument doc;
    const QDomElement elem = serialiser.createValueElement(doc, GetParam().value);
    if (GetParam().xml == nullptr)
    {
        EXPECT_TRUE(elem.isNull());
    }
    else
    {
        EXPECT_EQ(elementText(elem), QString::fromUtf8(GetParam().xml));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Types, NMValueElementCases,
    ::testing::Values(
        ValueCase{"string", QVariant(QStringLiteral("a b")), "<string>a b</string>"},
        ValueCase{"stringlist", QVariant(QStringList{"x", ""}), "<stringlist><string>x</string><string/></stringlist>"},
        ValueCase{"emptyList", QVariant::fromValue(NMListStringList()), "<list_stringlist/>"},
        ValueCase{"listList", QVariant::fromValue(NMListListStringList{{{"a"}}, {}}),
                  "<list_list_stringlist><list_stringlist><stringlist><string>a</string></stringlist>"
                  "</list_stringlist><list_stringlist/></list_list_stringlist>"},
        ValueCase{"typeFloat", QVariant::fromValue(NMItkDataObjectWrapper::NM_FLOAT), "<component_type>float</component_type>"},
        ValueCase{"typeZero", QVariant::fromValue(NMItkDataObjectWrapper::NM_UNKNOWN), "<component_type>unknown</component_type>"},
        ValueCase{"typeThirteen", rawEnumValue<NMItkDataObjectWrapper::NMComponentType>(13),
                  "<component_type>unknown</component_type>"},
        ValueCase{"cycle", QVariant::fromValue(NMProcess::NM_CYCLE), "<advance_parameter>NM_CYCLE</advance_parameter>"},
        ValueCase{"badPolicy", rawEnumValue<NMProcess::AdvanceParameter>(7), "<advance_parameter/>"},
        ValueCase{"bool", QVariant(true), "<bool>true</bool>"},
        ValueCase{"ucharDigits", QVariant::fromValue<uchar>(65), "<uchar>65</uchar>"},
        ValueCase{"charNul", QVariant::fromValue<char>(0), "<char>0</char>"},
        ValueCase{"charNegative", QVariant::fromValue<char>(-5), "<char>-5</char>"},
        ValueCase{"ushort", QVariant::fromValue<ushort>(65535), "<ushort>65535</ushort>"},
        ValueCase{"short", QVariant::fromValue<short>(-32768), "<short>-32768</short>"},
        ValueCase{"uint", QVariant::fromValue<uint>(4294967295u), "<uint>4294967295</uint>"},
        ValueCase{"ulong", QVariant::fromValue<ulong>(18446744073709551615ul), "<ulong>18446744073709551615</ulong>"},
        ValueCase{"long", QVariant::fromValue<long>(std::numeric_limits<long>::min()), "<long>-9223372036854775808</long>"},
        ValueCase{"floatShortest", QVariant::fromValue<float>(0.1f), "<float>0.1</float>"},
        ValueCase{"doubleShortest", QVariant(0.1), "<double>0.1</double>"},
        ValueCase{"longlong", QVariant::fromValue<qlonglong>(5), nullptr},
        ValueCase{"invalid", QVariant(), nullptr}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

// Covers both values of the append flag on one file: two components written one after the other,
// then a third that replaces them.
TEST_F(NMModelSerialiserTest, AppendModeAddsAfterTheComponentsAndOverwriteReplacesThem)
{
    buildModel();
    const QString fileName = saveModel({QStringLiteral("AggrComp1"), QStringLiteral("AggrComp2")});
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(readFile(fileName)));
    EXPECT_EQ(doc.documentElement().firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("AggrComp1"));
    EXPECT_EQ(doc.documentElement().lastChildElement().attribute(QStringLiteral("name")), QStringLiteral("AggrComp2"));
    // QDom drops text nodes of mere white space when it reads the file, so the indentation does
    // not count and the two nodes are the two components.
    EXPECT_EQ(doc.documentElement().childNodes().size(), 2);
    EXPECT_FALSE(readFile(fileName).startsWith(QStringLiteral("<?xml")));

    // With the flag off, the content of the file is not kept: one component is left of what would
    // otherwise be three.
    mSerialiser.serialiseComponent(mController->getComponent(QStringLiteral("DataBuffer1")), fileName, 4, false);
    ASSERT_TRUE(doc.setContent(readFile(fileName)));
    EXPECT_EQ(doc.documentElement().childNodes().size(), 1);
    EXPECT_EQ(doc.documentElement().firstChildElement().attribute(QStringLiteral("name")), QStringLiteral("DataBuffer1"));
}

TEST_F(NMModelSerialiserTest, AppendingToAFileThatIsNoModelLeavesItUnchanged)
{
    const QString fileName = mDir.filePath(QStringLiteral("notes.ovm"));
    writeFile(fileName, QStringLiteral("not <xml"));
    // To append, the serialiser first has to read the existing file. Where that fails it must stop
    // before writing, or the user's text would be lost.
    mSerialiser.serialiseComponent(root(), fileName, 4, true);
    EXPECT_EQ(readFile(fileName), QStringLiteral("not <xml"));
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: failed reading document structure from '") + fileName
                       + QStringLiteral("'!")));
}

TEST_F(NMModelSerialiserTest, AFailedSaveLeavesThePreviousFileIntact)
{
    // The new file cannot take the place of a name of 250 characters, while the file itself
    // could be opened and emptied in place.
    const QString fileName = mDir.filePath(QString(246, QLatin1Char('m')) + QStringLiteral(".ovm"));
    writeFile(fileName, QStringLiteral("<Model/>"));
    // Shows that the file system accepts a name of this length. It has 246 characters and four
    // more for the suffix, below the usual limit of 255 bytes, which leaves hardly any room for a
    // longer temporary name beside it.
    ASSERT_EQ(readFile(fileName), QStringLiteral("<Model/>"));

    mSerialiser.serialiseComponent(root(), fileName, 4, false);
    EXPECT_EQ(readFile(fileName).toStdString(), "<Model/>");
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: unable to write file '") + fileName + QStringLiteral("'!")));
    // The one entry is the old file, so the failed attempt leaves no second, partly written file
    // in the folder.
    EXPECT_EQ(QDir(mDir.path()).entryList(QDir::Files).size(), 1);
}

// ------------------------------------------------------------------ reading values

struct ReadCase
{
    const char* label;
    const char* xml; // the Property element
    QVariant expected; // invalid: no value
};

class NMPropertyValueCases : public ::testing::TestWithParam<ReadCase>
{
};

// Checks in three steps: whether there is a value, its exact type, and its content. The first is
// an ASSERT because the others make no sense when one side is invalid.
TEST_P(NMPropertyValueCases, ReadsTheValueOfThePropertyElement)
{
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(QString::fromUtf8(GetParam().xml)));
    NMModelSerialiser serialiser;
    const QVariant value = serialiser.extractPropertyValue(doc.documentElement());
    const QVariant& expected = GetParam().expected;
    ASSERT_EQ(value.isValid(), expected.isValid());
    if (expected.isValid())
    {
        EXPECT_EQ(value.userType(), expected.userType());
        QDomDocument out;
        // Compares the content by writing both values out again, which works alike for nested
        // lists and enumerations. It leans on createValueElement, which has its own table of cases
        // above.
        EXPECT_EQ(elementText(serialiser.createValueElement(out, value)),
                  elementText(serialiser.createValueElement(out, expected)));
    }
}

// The rules differ by element. "True" with a capital reads as false, component types ignore case
// and fall back to unknown, and a policy has to match exactly or gives no value. A uchar of 200
// comes back as ushort and a char of -7 as short. The whole text has to be a number, so "12x" and
// "1.5f" give no value, nor does -1 for a uint. Comments before the value are skipped, and within
// a stringlist the tags of the entries are not looked at.
INSTANTIATE_TEST_SUITE_P(
    Elements, NMPropertyValueCases,
    ::testing::Values(
        ReadCase{"boolCapital", "<Property><bool>True</bool></Property>", QVariant(false)},
        ReadCase{"boolTrue", "<Property><bool>true</bool></Property>", QVariant(true)},
        ReadCase{"typeCapitals", "<Property><component_type>FLOAT</component_type></Property>",
                 QVariant::fromValue(NMItkDataObjectWrapper::NM_FLOAT)},
        ReadCase{"typeUnknownText", "<Property><component_type>complex</component_type></Property>",
                 QVariant::fromValue(NMItkDataObjectWrapper::NM_UNKNOWN)},
        ReadCase{"policy", "<Property><advance_parameter>NM_SYNC_WITH_HOST</advance_parameter></Property>",
                 QVariant::fromValue(NMProcess::NM_SYNC_WITH_HOST)},
        ReadCase{"policyOther", "<Property><advance_parameter>nm_cycle</advance_parameter></Property>", QVariant()},
        ReadCase{"ucharWidened", "<Property><uchar>200</uchar></Property>", QVariant::fromValue<ushort>(200)},
        ReadCase{"charWidened", "<Property><char>-7</char></Property>", QVariant::fromValue<short>(-7)},
        ReadCase{"ulong", "<Property><ulong>18446744073709551615</ulong></Property>",
                 QVariant::fromValue<qulonglong>(18446744073709551615ull)},
        ReadCase{"intBad", "<Property><int>12x</int></Property>", QVariant()},
        ReadCase{"uintNegative", "<Property><uint>-1</uint></Property>", QVariant()},
        ReadCase{"double", "<Property><double>1e-300</double></Property>", QVariant(1e-300)},
        ReadCase{"floatMax", "<Property><float>3.4028235e+38</float></Property>", QVariant::fromValue<float>(3.4028235e38f)},
        ReadCase{"floatBad", "<Property><float>1.5f</float></Property>", QVariant()},
        ReadCase{"noValueElement", "<Property/>", QVariant()},
        ReadCase{"unknownTag", "<Property><matrix>1</matrix></Property>", QVariant()},
        ReadCase{"commentFirst", "<Property><!-- kept out --><string>x</string></Property>", QVariant(QStringLiteral("x"))},
        ReadCase{"raggedListList",
                 "<Property><list_list_stringlist><list_stringlist><stringlist><string>a</string></stringlist>"
                 "<stringlist/></list_stringlist><list_stringlist/></list_list_stringlist></Property>",
                 QVariant::fromValue(NMListListStringList{{{"a"}, {}}, {}})},
        ReadCase{"stringListChildTagsIgnored", "<Property><stringlist><any>a</any><string>b</string></stringlist></Property>",
                 QVariant(QStringList{"a", "b"})}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.label); });

TEST(NMModelSerialiserText, RemovesOnlyCarriageReturnsBeforeLineFeeds)
{
    // Only the first carriage return is followed by a line feed and goes; the one before "c" and
    // the one at the end of the text stay.
    EXPECT_EQ(NMModelSerialiser::removeSurplusCR(QStringLiteral("a\r\nb\rc\r")), QStringLiteral("a\nb\rc\r"));
    // A run of carriage returns counts as a whole: all three in front of the line feed are
    // removed, not just the last.
    EXPECT_EQ(NMModelSerialiser::removeSurplusCR(QStringLiteral("\r\r\r\nx")), QStringLiteral("\nx"));
    // This run ends at an "x", so it stays although a line feed comes later in the text.
    EXPECT_EQ(NMModelSerialiser::removeSurplusCR(QStringLiteral("\r\rx\n")), QStringLiteral("\r\rx\n"));
}

// ------------------------------------------------------------------ reading models

TEST_F(NMModelSerialiserTest, RoundTripGivesTheSameComponentsPropertiesAndInputs)
{
    buildModel();
    auto* proc = qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("SerialTest1")))->getProcess();
    // Most numbers are at the ends of their ranges, where a wrong type or a lost digit shows. The
    // string holds a line feed, quotes and markup characters that XML has to escape, and an
    // expression in $[...]$ that has to survive as text. The nested lists include empty ones at
    // each depth.
    const QList<QPair<const char*, QVariant>> values = {
        {"UCharValue", QVariant::fromValue<uchar>(255)},
        {"CharValue", QVariant::fromValue<char>(-128)},
        {"UShortValue", QVariant::fromValue<ushort>(65535)},
        {"ShortValue", QVariant::fromValue<short>(-32768)},
        {"UIntValue", QVariant::fromValue<uint>(4294967295u)},
        {"IntValue", QVariant::fromValue<int>(std::numeric_limits<int>::min())},
        {"ULongValue", QVariant::fromValue<ulong>(std::numeric_limits<ulong>::max())},
        {"LongValue", QVariant::fromValue<long>(std::numeric_limits<long>::min())},
        {"FloatValue", QVariant::fromValue<float>(3.4028235e38f)},
        {"DoubleValue", QVariant(0.1 + 0.2)},
        {"BoolValue", QVariant(true)},
        {"StringValue", QVariant(QStringLiteral("line\nnext \"quoted\" <tag> & $[math:1+1]$"))},
        {"StringListValue", QVariant(QStringList{"a", "b c", ""})},
        {"ListValue", QVariant::fromValue(NMListStringList{{"x"}, {}, {"y", "z"}})},
        {"ListListValue", QVariant::fromValue(NMListListStringList{{{"1"}, {"2", "3"}}, {}, {{}}})},
        {"ParameterHandling", QVariant::fromValue(NMProcess::NM_CYCLE)},
        {"NMInputComponentType", QVariant::fromValue(NMItkDataObjectWrapper::NM_FLOAT)},
        {"NMOutputComponentType", QVariant::fromValue(NMItkDataObjectWrapper::NM_UCHAR)},
        {"OutputNumBands", QVariant::fromValue<uint>(3)}};
    for (const auto& value : values)
    {
        // QObject::setProperty returns true only for a declared property that takes the value, so
        // a misspelt name in the table fails here instead of becoming a dynamic property.
        ASSERT_TRUE(proc->setProperty(value.first, value.second)) << value.first;
    }
    auto* aggr = qobject_cast<NMSequentialIterComponent*>(mController->getComponent(QStringLiteral("AggrComp1")));
    aggr->setNumIterations(4);
    aggr->setNumIterationsExpression({QStringLiteral("$[math:2*2]$")});
    aggr->setDescription(QStringLiteral("outer"));
    // every input names a component of the file, so all of them survive
    mController->getComponent(QStringLiteral("SerialTest1"))
        ->setInputs({{QStringLiteral("DataBuffer1")}, {QStringLiteral("AggrComp2:1")}, {QStringLiteral("DataBuffer1:out")}});
    const QString fileName = saveModel({QStringLiteral("root"), QStringLiteral("AggrComp1"), QStringLiteral("DataBuffer1"),
                                        QStringLiteral("SerialTest1"), QStringLiteral("AggrComp2")});

    // Writing each component of the original model and of the model read back must give the
    // same document, and every typed value must come back as it was set.
    QDomDocument original = emptyModel();
    // Takes the components in the order of the repository's keys. The second document is written
    // in the same way, and the keys of both controllers are checked to be equal, so the two texts
    // can be compared directly.
    for (const QString& name : mController->getRepository().keys())
    {
        mSerialiser.serialiseComponent(mController->getComponent(name), original);
    }

    // The original controller is kept alive, not replaced, because its keys are still needed for
    // the comparison below.
    std::unique_ptr<NMModelController> saved = std::move(mController);
    mController = makeController();
    // The serialiser holds a plain pointer to its controller, so it has to be pointed at the new
    // one; otherwise the components would be looked up in the old controller when they are written
    // again.
    mSerialiser.setModelController(mController.get());
    const QMap<QString, QString> reg = mSerialiser.parseComponent(fileName, nullptr, mController.get());

    QMap<QString, QString> identity;
    for (const QString& name : saved->getRepository().keys())
    {
        identity.insert(name, name);
    }
    // The new controller holds nothing but its root, so no name clashes and each name maps to
    // itself. The log lines are printed if that fails.
    EXPECT_EQ(reg, identity) << mLog.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(mController->getRepository().keys(), saved->getRepository().keys());
    QDomDocument readBack = emptyModel();
    for (const QString& name : mController->getRepository().keys())
    {
        mSerialiser.serialiseComponent(mController->getComponent(name), readBack);
    }
    EXPECT_EQ(readBack.toString(1).toStdString(), original.toString(1).toStdString());

    auto* readComp = qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("SerialTest1")));
    ASSERT_NE(readComp, nullptr);
    NMProcess* readProc = readComp->getProcess();
    ASSERT_NE(readProc, nullptr);
    // The component has to be the QObject parent of the process it was given.
    EXPECT_EQ(readProc->parent(), mController->getComponent(QStringLiteral("SerialTest1")));
    for (const auto& value : values)
    {
        const QVariant read = readProc->property(value.first);
        // The type is checked as well as the text, because small types change on the way: a uchar
        // of 255 is read from the file as a ushort and has to be a uchar again once it is set on
        // the process.
        EXPECT_EQ(read.userType(), value.second.userType()) << value.first;
        QDomDocument out;
        EXPECT_EQ(elementText(mSerialiser.createValueElement(out, read)),
                  elementText(mSerialiser.createValueElement(out, value.second)))
            << value.first;
    }
    EXPECT_EQ(readProc->property("FloatValue").value<float>(), 3.4028235e38f);
    // Compared exactly, without a tolerance. The sum 0.1 + 0.2 is 0.30000000000000004 as a double,
    // so a text cut to fewer digits would read back as another value.
    EXPECT_EQ(readProc->property("DoubleValue").toDouble(), 0.1 + 0.2);
    EXPECT_EQ(memberNames(QStringLiteral("root")), (QStringList{"AggrComp1", "AggrComp2"}));
    EXPECT_EQ(memberNames(QStringLiteral("AggrComp1")), (QStringList{"DataBuffer1", "SerialTest1"}));
    EXPECT_EQ(mController->identifyRootComponent(), root());
    EXPECT_EQ(mController->getComponent(QStringLiteral("SerialTest1"))->getInputs(),
              (NMListStringList{{"DataBuffer1"}, {"AggrComp2:1"}, {"DataBuffer1:out"}}));
}

TEST_F(NMModelSerialiserTest, ReadingIntoClashingNamesChoosesFreeNamesAndRewritesInputs)
{
    const QString fileName = saveBuiltModel();
    const QMap<QString, QString> reg = mSerialiser.parseComponent(fileName, nullptr, mController.get());

    // The number at the end of a name moves on to the next one that is free. AggrComp1 and
    // AggrComp2 both exist, so the two copies become AggrComp3 and AggrComp4, while DataBuffer1
    // has to go only to DataBuffer2. The root keeps its name, as the file's root is matched with
    // the existing one.
    const QMap<QString, QString> expected = {{"root", "root"},
                                             {"AggrComp1", "AggrComp3"},
                                             {"AggrComp2", "AggrComp4"},
                                             {"DataBuffer1", "DataBuffer2"},
                                             {"SerialTest1", "SerialTest2"}};
    EXPECT_EQ(reg, expected);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
    {
        NMModelComponent* comp = mController->getComponent(it.value());
        ASSERT_NE(comp, nullptr) << it.value().toStdString();
        EXPECT_EQ(comp->objectName(), it.value());
        // The file also carries the old name as an objectName property. Setting that after the new
        // name was chosen would undo the renaming.
        EXPECT_EQ(comp->property("objectName").toString(), it.value());
    }
    EXPECT_EQ(mController->getComponent(QStringLiteral("DataBuffer2"))->getInputs(), (NMListStringList{{"SerialTest2:1"}}));
    // "Elsewhere" is not in the file, so that input is dropped, but its list stays as an empty
    // one. This keeps the third input in third place.
    EXPECT_EQ(mController->getComponent(QStringLiteral("SerialTest2"))->getInputs(),
              (NMListStringList{{"DataBuffer2"}, {}, {"DataBuffer2:out"}}));
    EXPECT_EQ(memberNames(QStringLiteral("AggrComp3")), (QStringList{"DataBuffer2", "SerialTest2"}));
    EXPECT_EQ(memberNames(QStringLiteral("root")), (QStringList{"AggrComp1", "AggrComp2", "AggrComp3", "AggrComp4"}));
    // the originals are untouched
    EXPECT_EQ(memberNames(QStringLiteral("AggrComp1")), (QStringList{"DataBuffer1", "SerialTest1"}));
    EXPECT_EQ(mController->getComponent(QStringLiteral("DataBuffer1"))->getInputs(), (NMListStringList{{"SerialTest1:1"}}));
}

TEST_F(NMModelSerialiserTest, ImportIntoAnAggregateIgnoresTheFilesRoot)
{
    root()->setUserID(QStringLiteral("theirs"));
    const QString fileName = saveBuiltModel();
    // The file holds "theirs" while the living root now holds "keep", so the check below can tell
    // whether the file's root was applied to it.
    root()->setUserID(QStringLiteral("keep"));
    auto* host = add<NMSequentialIterComponent>(QStringLiteral("Host"));

    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(readFile(fileName)));
    QMap<QString, QString> reg;
    // Passing a host instead of a null pointer changes two things: the file's root is left out,
    // and the components directly below it go into the host.
    mSerialiser.parseModelDocument(reg, doc, host);

    EXPECT_FALSE(reg.contains(QStringLiteral("root")));
    // Five components are in the file; the root gets no entry in the register.
    EXPECT_EQ(reg.size(), 4);
    EXPECT_EQ(root()->getUserID(), QStringLiteral("keep"));
    // the top-level components go into the host in the order of their names in the file
    EXPECT_EQ(memberNames(QStringLiteral("Host")), (QStringList{"AggrComp3", "AggrComp4"}));
    EXPECT_EQ(memberNames(QStringLiteral("AggrComp3")), (QStringList{"DataBuffer2", "SerialTest2"}));
    // The host is the only new member of the root. The members read from the file are found below
    // the host and not here as well.
    EXPECT_EQ(memberNames(QStringLiteral("root")), (QStringList{"AggrComp1", "AggrComp2", "Host"}));
}

TEST_F(NMModelSerialiserTest, CommentsBetweenComponentsDoNotEndTheReading)
{
    const QString fileName = saveBuiltModel();
    QString text = readFile(fileName);
    // The model has a single data component, the third element of the file, so the comment falls
    // between two components. A reader that stopped at the first node that is no element would end
    // after root and AggrComp1.
    text.replace(QStringLiteral("    <NMDataComponent"), QStringLiteral("    <!-- a note -->\n    <NMDataComponent"));
    writeFile(fileName, text);

    const QMap<QString, QString> reg = mSerialiser.parseComponent(fileName, nullptr, mController.get());
    EXPECT_EQ(reg.size(), 5);
    EXPECT_EQ(memberNames(QStringLiteral("AggrComp3")), (QStringList{"DataBuffer2", "SerialTest2"}));
}

TEST_F(NMModelSerialiserTest, UnknownClassesAreReportedAndLeaveNothingBehind)
{
    const QString fileName = saveBuiltModel();
    QString text = readFile(fileName);
    // One edit makes the process class of SerialTest1 unknown, the next the component class of
    // AggrComp2, to cover both places where a class is looked up by name.
    text.replace(QStringLiteral("<Process name=\"NMSerialiserTestProcess\""), QStringLiteral("<Process name=\"NMNoSuchProcess\""));
    text.replace(QStringLiteral("<NMSequentialIterComponent name=\"AggrComp2\""), QStringLiteral("<NMFancyComponent name=\"AggrComp2\""));
    // AggrComp2 was saved last, so its closing tag is the one right before the end of the model.
    // It has to change along with the opening tag, or the file would be no well-formed XML and be
    // refused as a whole.
    text.replace(QStringLiteral("</NMSequentialIterComponent>\n</Model>"), QStringLiteral("</NMFancyComponent>\n</Model>"));
    writeFile(fileName, text);
    const int before = mController->getRepository().size();

    const QMap<QString, QString> reg = mSerialiser.parseComponent(fileName, nullptr, mController.get());
    EXPECT_TRUE(logged(QStringLiteral("Failed creating a 'NMFancyComponent' component!")));
    EXPECT_TRUE(logged(QStringLiteral("Failed to create process component 'SerialTest1(NMNoSuchProcess) - skipping it!")));
    // the next line names the classes there are
    const QStringList hint = mLog.filter(QStringLiteral("'NMNoSuchProcess' is no process class; the classes are: "));
    ASSERT_EQ(hint.size(), 1) << mLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(hint.first().contains(QStringLiteral("NMImageReader"))) << hint.first().toStdString();
    EXPECT_TRUE(hint.first().contains(QStringLiteral("NMSerialiserTestProcess"))) << hint.first().toStdString();
    EXPECT_TRUE(hint.first().contains(QStringLiteral("The component is left out, and orvaneengine does not run a "
                                                     "model file with such an error.")))
        << hint.first().toStdString();
    // SerialTest1 and AggrComp2 are missing from the register. The keys come sorted, with capital
    // letters before small ones, which puts "root" last.
    EXPECT_EQ(reg.keys(), (QStringList{"AggrComp1", "DataBuffer1", "root"}));
    // AggrComp1 and DataBuffer1 each add a copy, and the root is matched with the existing one. A
    // component given up halfway would show here as a third.
    EXPECT_EQ(mController->getRepository().size(), before + 2);
    // the input that referred to the dropped component is gone
    EXPECT_EQ(mController->getComponent(QStringLiteral("DataBuffer2"))->getInputs(), (NMListStringList{{}}));
    EXPECT_EQ(mController->identifyRootComponent(), root());
}

TEST_F(NMModelSerialiserTest, AnUnnamedComponentRefusesTheWholeModel)
{
    const QString fileName = saveBuiltModel();
    QString text = readFile(fileName);
    // The emptied name belongs to the last component in the file, so the test also shows that the
    // ones before it are not kept. Property elements hold the name as text, not as an attribute,
    // and are not touched.
    text.replace(QStringLiteral("name=\"AggrComp2\""), QStringLiteral("name=\"\""));
    writeFile(fileName, text);
    const QStringList before = mController->getRepository().keys();

    EXPECT_TRUE(mSerialiser.parseComponent(fileName, nullptr, mController.get()).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: detected unnamed component!")));
    // The same keys as before mean that nothing was added, not even for the components that have
    // valid names.
    EXPECT_EQ(mController->getRepository().keys(), before);
    EXPECT_EQ(mController->identifyRootComponent(), root());
}

TEST_F(NMModelSerialiserTest, AThrowingSetterIsLoggedAndReadingGoesOn)
{
    buildModel();
    QDomDocument doc = emptyModel();
    mSerialiser.serialiseComponent(mController->getComponent(QStringLiteral("SerialTest1")), doc);
    QDomElement proc = doc.documentElement().firstChildElement().firstChildElement(QStringLiteral("Process"));
    const QDomNodeList props = proc.elementsByTagName(QStringLiteral("Property"));
    // FailingValue is the last property; one after it must still be read
    QDomElement failing = props.at(props.size() - 1).toElement();
    ASSERT_EQ(failing.attribute(QStringLiteral("name")), QStringLiteral("FailingValue"));
    // Gives the value element the text "fail", with which the property's setter is to refuse the
    // value.
    failing.firstChildElement().appendChild(doc.createTextNode(QStringLiteral("fail")));
    QDomElement later = doc.createElement(QStringLiteral("Property"));
    later.setAttribute(QStringLiteral("name"), QStringLiteral("IntValue"));
    later.appendChild(mSerialiser.createValueElement(doc, QVariant(42)));
    proc.appendChild(later);

    QMap<QString, QString> reg;
    // Reads the edited document directly, without a file. SerialTest1 is still in the controller,
    // so its copy is called SerialTest2, and the message below uses that new name.
    mSerialiser.parseModelDocument(reg, doc, nullptr);
    auto* read = qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("SerialTest2")));
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->getProcess(), nullptr);
    // The property was placed behind the failing one, so its value proves that the loop over the
    // properties went on.
    EXPECT_EQ(read->getProcess()->property("IntValue").toInt(), 42);
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: SerialTest2: failed setting 'FailingValue': no such file")));
}

TEST_F(NMModelSerialiserTest, IllFormedInputsKeepTheNameAndAnEmptyProcessNameGivesNoProcess)
{
    // The first input has one part too many and the second has no name in it. After reading, the
    // first is cut to its name and renamed to "DataBuffer2", with a message, and the second is
    // gone, which leaves a single entry in the list.
    add<NMDataComponent>(QStringLiteral("DataBuffer1"))->setInputs({{QStringLiteral("DataBuffer1:a:b"), QStringLiteral("::")}});
    auto* empty = add<NMSequentialIterComponent>(QStringLiteral("AggrComp1"));
    const QString fileName = saveModel({QStringLiteral("DataBuffer1"), QStringLiteral("AggrComp1")});
    QString text = readFile(fileName);
    // Only the empty aggregate has this element, as the data component is written without one, so
    // the replacement hits AggrComp1 alone.
    text.replace(QStringLiteral("<Subcomponents/>"), QStringLiteral("<Process name=\"\"/>"));
    writeFile(fileName, text);
    ASSERT_NE(empty, nullptr);

    mSerialiser.parseComponent(fileName, nullptr, mController.get());
    EXPECT_EQ(mController->getComponent(QStringLiteral("DataBuffer2"))->getInputs(), (NMListStringList{{"DataBuffer2"}}));
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: DataBuffer2 seems to contain an ill formatted component input "
                                      "string: 'DataBuffer1:a:b' - we just go for the name then!")));
    auto* aggr = qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("AggrComp2")));
    ASSERT_NE(aggr, nullptr);
    // The component itself is created in spite of the empty process name; it just holds no
    // process.
    EXPECT_EQ(aggr->getProcess(), nullptr);
}

TEST_F(NMModelSerialiserTest, AFileThatIsNoModelGivesAnEmptyRegister)
{
    const QString fileName = mDir.filePath(QStringLiteral("broken.ovm"));
    // Well-formed up to its end but never closed, so no part of the model may be taken over. The
    // call after the next covers a file that does not exist.
    writeFile(fileName, QStringLiteral("<Model><NMDataComponent name=\"x\">"));
    EXPECT_TRUE(mSerialiser.parseComponent(fileName, nullptr, mController.get()).isEmpty());
    EXPECT_TRUE(mSerialiser.parseComponent(mDir.filePath(QStringLiteral("missing.ovm")), nullptr, mController.get()).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("NMModelSerialiser: unable to read input file '") + fileName + QStringLiteral("'!")));
    // The root made in SetUp is still the only component.
    EXPECT_EQ(mController->getRepository().size(), 1);
}

TEST_F(NMModelSerialiserTest, ADocumentNestedTooDeeplyIsRefusedBeforeItsTreeIsBuilt)
{
    // deep enough to overflow the stack of a recursive tree build
    const int depth = 30000;
    QString text = QStringLiteral("<Model>");
    // Builds 30000 opening tags followed by as many closing ones. The text is well-formed, so the
    // nesting, far above the limit of 1000 levels named in the message, is the reason for the
    // refusal.
    text += QStringLiteral("<a>").repeated(depth) + QStringLiteral("</a>").repeated(depth);
    text += QStringLiteral("</Model>");
    const QString fileName = mDir.filePath(QStringLiteral("deep.ovm"));
    writeFile(fileName, text);
    EXPECT_TRUE(mSerialiser.parseComponent(fileName, nullptr, mController.get()).isEmpty());
    EXPECT_TRUE(logged(QStringLiteral("unable to read input file '%1'! Its elements are nested more than 1000 levels deep.")
                           .arg(fileName)));

    // appending to it is refused in the same way, and the file stays as it was
    mSerialiser.serialiseComponent(root(), fileName, 4, true);
    EXPECT_TRUE(logged(QStringLiteral("failed reading document structure from '%1'! Its elements are nested").arg(fileName)));
    EXPECT_EQ(readFile(fileName), text);
}

TEST_F(NMModelSerialiserTest, AFileThatIsNoModelTextIsRefusedWithItsCause)
{
    // The literal is split after \xff because a hexadecimal escape takes in every hex digit that
    // follows, and the "B" of "Buffer1" is one. The byte 0xff never occurs in UTF-8, and it stands
    // in the second line.
    const QByteArray model = "<Model>\n<NMDataComponent name=\"Data\xff" "Buffer1\"/>\n</Model>\n";
    const struct
    {
        const char* name;
        const char* linkTo;   // a symbolic link to this, or a file of content
        QByteArray content;
        // The end of the expected message. In the cut file, 17 bytes are 8 for the first line, 8
        // for the start of the comment and the byte 0xc3, which opens a two-byte character that
        // never comes.
        const char* reason;
    } cases[] = {
        {"zero.ovm", "/dev/zero", {}, " It is no regular file."},
        {"folder.ovm", ".", {}, " It is no regular file."},
        {"latin1.ovm", nullptr, model, " Its line 2 is no UTF-8 text."},
        {"cut.ovm", nullptr, QByteArray("<Model>\n<!-- caf\xc3", 17), " Its line 2 is no UTF-8 text."},
    };
    for (const auto& c : cases)
    {
        const QString fileName = mDir.filePath(QLatin1String(c.name));
        if (c.linkTo != nullptr)
        {
            // "/dev/zero" can be read without end, so such a file has to be refused by its kind
            // and not by its content. The target "." is relative to the link and thus means the
            // temporary folder itself.
            ASSERT_TRUE(QFile::link(QLatin1String(c.linkTo), fileName));
        }
        else
        {
            QFile file(fileName);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.content);
        }
        EXPECT_TRUE(mSerialiser.parseComponent(fileName, nullptr, mController.get()).isEmpty()) << c.name;
        EXPECT_TRUE(logged(QStringLiteral("unable to read input file '%1'!%2").arg(fileName, QLatin1String(c.reason))))
            << c.name;
    }
    // Checked after all the cases, so none of the refused files left a component in the
    // controller.
    EXPECT_EQ(mController->getRepository().size(), 1);

    // a file that declares its encoding is read in it
    const QString declared = mDir.filePath(QStringLiteral("declared.ovm"));
    {
        QFile file(declared);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The same bytes are refused above as "latin1.ovm"; the declaration alone makes the
        // difference. The block around these lines closes the file before it is read.
        file.write("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n" + model);
    }
    EXPECT_EQ(mSerialiser.parseComponent(declared, nullptr, mController.get()).size(), 1);
    // In ISO-8859-1 the byte 0xff is the character U+00FF, so the component has to be found under
    // a name with that character.
    EXPECT_NE(mController->getComponent(QStringLiteral("Data\u00ffBuffer1")), nullptr);
}

struct RefusedValueCase
{
    const char* label;
    // The name after reading, as used in the log. The originals are still in the controller, so
    // the copy of AggrComp1 is AggrComp3, because AggrComp2 is taken as well.
    const char* component;
    const char* property;
    // Goes into the replacement text of a regular expression, where a backslash followed by a
    // digit would be taken as a reference to a group.
    const char* valueElement;
    const char* message;
};

// Takes the parameter through WithParamInterface because the fixture already derives from Test;
// TestWithParam would bring in that base class a second time.
class NMRefusedValueCases : public NMModelSerialiserTest, public ::testing::WithParamInterface<RefusedValueCase>
{
};

TEST_P(NMRefusedValueCases, AValueThatDoesNotReadOrIsRefusedIsAnError)
{
    const RefusedValueCase& c = GetParam();
    buildModel();
    const QString fileName = saveModel({QStringLiteral("AggrComp1"), QStringLiteral("SerialTest1")});
    QString text = readFile(fileName);
    const QString name = QString::fromLatin1(c.property);
    // Matches the opening Property tag, kept as group 1, and one value element with plain text in
    // it. The closing quote belongs to the pattern, so "NumIterations" does not match
    // "NumIterationsExpression". An empty element or one with children does not fit, and the
    // ASSERT below then reports it.
    const QRegularExpression prop(QStringLiteral("(<Property name=\"%1\">)\\s*<[^>]+>[^<]*</[^>]+>").arg(name));
    ASSERT_TRUE(prop.match(text).hasMatch()) << c.property;
    // Replaces each match in the file. NumIterations occurs in both saved components, and the
    // check looks for the message of the one named in the case.
    text.replace(prop, QStringLiteral("\\1") + QString::fromLatin1(c.valueElement));
    writeFile(fileName, text);
    // Drops the messages from building and saving, so a failure prints only what the reading
    // logged.
    mLog.clear();
    mSerialiser.parseComponent(fileName, nullptr, mController.get());
    EXPECT_TRUE(logged(QStringLiteral("%1: failed setting '%2': %3").arg(QLatin1String(c.component), name,
                                                                            QLatin1String(c.message))))
        << mLog.join(QLatin1Char('\n')).toStdString();
}

// A text that is no number and a negative one for an unsigned type are both refused with the
// original text in the message, so -1 does not wrap round to 4294967295. An unknown policy is
// reported in the same form, with the element's tag as the type.
INSTANTIATE_TEST_SUITE_P(
    Values, NMRefusedValueCases,
    ::testing::Values(
        RefusedValueCase{"letters", "AggrComp3", "NumIterations", "<uint>abc</uint>", "'abc' is no valid uint!"},
        RefusedValueCase{"negative", "AggrComp3", "NumIterations", "<uint>-1</uint>", "'-1' is no valid uint!"},
        RefusedValueCase{"unknownPolicy", "SerialTest2", "ParameterHandling",
                         "<advance_parameter>NM_BOGUS</advance_parameter>", "'NM_BOGUS' is no valid advance_parameter!"}),
    [](const ::testing::TestParamInfo<RefusedValueCase>& info) { return std::string(info.param.label); });

TEST_F(NMModelSerialiserTest, ZeroIterationsAreIgnoredAndStepZeroCountsAsOneWithoutAMessage)
{
    const QString fileName = mDir.filePath(QStringLiteral("zero.ovm"));
    // Sets NumIterations twice, first to 3 and then to 0. A result of 3 shows that the zero was
    // ignored; with the zero alone, the default of 1 could not be told from a zero turned into 1.
    writeFile(fileName, QStringLiteral("<Model>\n"
                                       "  <NMSequentialIterComponent name=\"AggrComp1\">\n"
                                       "    <Property name=\"NumIterations\"><uint>3</uint></Property>\n"
                                       "    <Property name=\"NumIterations\"><uint>0</uint></Property>\n"
                                       "    <Property name=\"IterationStep\"><uint>0</uint></Property>\n"
                                       "  </NMSequentialIterComponent>\n"
                                       "</Model>\n"));
    mLog.clear();
    mSerialiser.parseComponent(fileName, nullptr, mController.get());
    auto* aggr = qobject_cast<NMSequentialIterComponent*>(mController->getComponent(QStringLiteral("AggrComp1")));
    ASSERT_NE(aggr, nullptr);
    EXPECT_EQ(aggr->getNumIterations(), 3u);
    EXPECT_EQ(aggr->getIterationStep(), 1u);
    // Neither zero is treated as an error, and reading a correct file logs nothing else either.
    EXPECT_TRUE(mLog.isEmpty()) << mLog.join(QLatin1Char('\n')).toStdString();
}

TEST_F(NMModelSerialiserTest, AnUndeclaredPropertyIsKeptDynamicWithAWarningNamingTheDeclaredOnes)
{
    const QString fileName = mDir.filePath(QStringLiteral("misspelt.ovm"));
    // Has one misspelt property on the component and one on its process, "Descripton" and
    // "IntVal", with the correct "IntValue" beside the latter. Reading has to keep all three
    // values.
    writeFile(fileName, QStringLiteral("<Model>\n"
                                       "  <NMSequentialIterComponent name=\"SerialTest1\">\n"
                                       "    <Property name=\"Descripton\"><string>typo</string></Property>\n"
                                       "    <Process name=\"%1\">\n"
                                       "      <Property name=\"IntValue\"><int>4</int></Property>\n"
                                       "      <Property name=\"IntVal\"><int>5</int></Property>\n"
                                       "    </Process>\n"
                                       "  </NMSequentialIterComponent>\n"
                                       "</Model>\n")
                            .arg(kProcClass));
    mLog.clear();
    mSerialiser.parseComponent(fileName, nullptr, mController.get());
    auto* comp = qobject_cast<NMIterableComponent*>(mController->getComponent(QStringLiteral("SerialTest1")));
    ASSERT_NE(comp, nullptr);
    ASSERT_NE(comp->getProcess(), nullptr);
    // the values stay as dynamic properties, and the declared one is set as written
    EXPECT_EQ(comp->property("Descripton").toString(), QStringLiteral("typo"));
    EXPECT_EQ(comp->getProcess()->property("IntVal").toInt(), 5);
    // The value 4 shows that the 5 given under the similar name did not reach the declared
    // property.
    EXPECT_EQ(comp->getProcess()->property("IntValue").toInt(), 4);

    const QStringList warnings = mLog.filter(QStringLiteral("WARNING"));
    // One warning for each misspelt name and none for IntValue. The warnings come in file order,
    // the component's before that of its process, which the indices below rely on.
    ASSERT_EQ(warnings.size(), 2) << mLog.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings.at(0).contains(QStringLiteral(
        "NMModelSerialiser: SerialTest1: 'Descripton' is no property of NMSequentialIterComponent and is kept as a "
        "dynamic property; its properties are: UserID, Description, TimeLevel, Inputs, IterationStep, NumIterations,")))
        << warnings.at(0).toStdString();
    // Names the class of the process, not that of the component, though the message starts with
    // the component's name in both cases. The list of properties leaves out objectName, which
    // comes first when the properties are written.
    EXPECT_TRUE(warnings.at(1).contains(QStringLiteral("NMModelSerialiser: SerialTest1: 'IntVal' is no property of "
                                                       "%1 and is kept as a dynamic property; its properties are: "
                                                       "InputComponents, ParameterHandling,")
                                            .arg(kProcClass)))
        << warnings.at(1).toStdString();
    EXPECT_TRUE(warnings.at(1).contains(QStringLiteral(", IntValue, "))) << warnings.at(1).toStdString();
    // An undeclared property is a warning and not an error, unlike a value that does not read.
    EXPECT_TRUE(mLog.filter(QStringLiteral("ERROR")).isEmpty()) << mLog.join(QLatin1Char('\n')).toStdString();
}
