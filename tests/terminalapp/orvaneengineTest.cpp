/*
 * Starts the engine with command lines, model files and YAML run files, and checks its exit code,
 * its two output streams and the files it leaves. The helper functions at the top build model
 * texts from component names and process elements; a test writes such a text into the fixture's
 * folder and names it to the engine. Most checks use run, which waits for the end, while the
 * signal tests use start and watch a log, a pid file or an output file until the run is under way.
 * Cases looped over within one test share a folder, so leftovers are removed or overwritten
 * between them.
 */
#include <algorithm>
#include <csignal>
#include <random>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "NMEngineProgramTest.h"
#include "NMFileNameCodec.h"
#include "NMJobProcess.h"
#include "NMQStringPrinter.h"
#include "gdal_priv.h"

namespace
{
// Compared as a whole with standard output, empty lines and version included, so a change of the
// engine's help text or version has to be made here too. The literals from "Usage" to
// "[--logprov]" form one line.
const char* const kHelp = "\n"
                          "ORVANE (orvaneengine) 0.9.66\n"
                          "\n"
                          "Usage: orvaneengine --dudi <settings file (*.ovs)> | "
                          "--model <ORVANE model file (*.ovm | *.yaml)> "
                          "[--workspace <absolute directory path for '$[ORVANE:Workspace]$'>] "
                          "[--logfile <file name>] [--logprov]\n"
                          "\n";

/*! A model file of root holding the aggregates \a members, each given as its name and the
 *  elements inside it after its objectName. */
QString modelOf(const QList<QPair<QString, QString>>& members)
{
    // The names become root's blank-separated list of subcomponents and the elements follow in the
    // same order: members A and B give the list "A B" and then the aggregate of A and that of B.
    // An empty list gives a root without subcomponents.
    QStringList names;
    QString elements;
    for (const auto& m : members)
    {
        names << m.first;
        // Both values are put in by one call of arg, so a percent sign with a digit inside a
        // member's own text is left as it is. Two calls in a row would replace it.
        elements += QStringLiteral("  <NMSequentialIterComponent name=\"%1\">\n"
                                   "    <Property name=\"objectName\"><string>%1</string></Property>\n%2"
                                   "  </NMSequentialIterComponent>\n")
                        .arg(m.first, m.second);
    }
    return QStringLiteral("<Model description=\"the one and only model element\">\n"
                          "  <NMSequentialIterComponent name=\"root\">\n"
                          "    <Property name=\"objectName\"><string>root</string></Property>\n"
                          "    <Subcomponents>%1</Subcomponents>\n"
                          "  </NMSequentialIterComponent>\n%2"
                          "</Model>\n")
        .arg(names.join(QLatin1Char(' ')), elements);
}

/*! The model of a reader of \a dem (float, as "dem"), a kernel script \a script writing uchar
 *  pixels and a writer of them to \a out. */
QString demKernelModel(const QString& dem, const QString& script, const QString& out)
{
    // Shared by the kernel and the writer: %1 is the component the pixels come from and %2 their
    // type. The output type is uchar in both, which is what makes kernel results above 255
    // overflow.
    const QString process = QStringLiteral(
        "        <Property name=\"InputComponents\"><list_stringlist><stringlist><string>%1</string></stringlist>"
        "</list_stringlist></Property>\n"
        "        <Property name=\"NMInputComponentType\"><component_type>%2</component_type></Property>\n"
        "        <Property name=\"NMOutputComponentType\"><component_type>uchar</component_type></Property>\n");
    // The UserID is the name under which a kernel script reads this image; the scripts of the
    // tests therefore say dem and not ImageReader1.
    const QString reader = QStringLiteral(
        "    <Property name=\"UserID\"><string>dem</string></Property>\n"
        "    <Process name=\"NMImageReader\">\n"
        "      <Property name=\"FileNames\"><stringlist><string>%1</string></stringlist></Property>\n"
        "      <Property name=\"NMOutputComponentType\"><component_type>float</component_type></Property>\n"
        "    </Process>\n");
    // The input block is %2 and comes before the script, %1. The script goes into the XML as it
    // stands, so a less-than sign or an ampersand in it has to be written as an entity by the
    // caller. The script has to assign its result to out.
    const QString kernel = QStringLiteral(
        "    <Process name=\"NMScriptableKernelFilter2Wrapper\">\n%2"
        "      <Property name=\"KernelScript\"><stringlist><string>%1</string></stringlist></Property>\n"
        "      <Property name=\"OutputVarName\"><stringlist><string>out</string></stringlist></Property>\n"
        "      <Property name=\"Nodata\"><stringlist><string>255</string></stringlist></Property>\n"
        "    </Process>\n");
    // Here %1 is the input block and %2 the file, so the order of the arguments differs from that
    // of the kernel text.
    const QString writer = QStringLiteral(
        "    <Process name=\"NMStreamingImageFileWriterWrapper\">\n%1"
        "      <Property name=\"FileNames\"><stringlist><string>%2</string></stringlist></Property>\n"
        "    </Process>\n");
    // The types have to fit along the chain: the reader gives float, the kernel takes float and
    // gives uchar, and the writer takes uchar. The name ImageWriter1 matters as well, since the
    // engine finds a pipeline by its end, a component whose name begins with a sink's name.
    return modelOf({{QStringLiteral("ImageReader1"), reader.arg(dem)},
                   {QStringLiteral("MapKernelScript21"),
                    kernel.arg(script, process.arg(QStringLiteral("ImageReader1"), QStringLiteral("float")))},
                   {QStringLiteral("ImageWriter1"), writer.arg(process.arg(QStringLiteral("MapKernelScript21"),
                                                                           QStringLiteral("uchar")),
                                                               out)}});
}

/*! The process element of a random image of 6 x 5 pixels of \a type, valued 1 to 4. */
QString randomImageProcess(const char* type)
{
    // The image is made without an input file, so a model can start with it. The values 1 to 4 fit
    // into uchar as well as float, the two types the tests ask for.
    return QStringLiteral("    <Process name=\"NMRandomImageSourceWrapper\">\n"
                          "      <Property name=\"NMOutputComponentType\"><component_type>%1</component_type>"
                          "</Property>\n"
                          "      <Property name=\"ImageSize\"><list_stringlist><stringlist><string>6 5</string>"
                          "</stringlist></list_stringlist></Property>\n"
                          "      <Property name=\"MinValue\"><stringlist><string>1</string></stringlist></Property>\n"
                          "      <Property name=\"MaxValue\"><stringlist><string>4</string></stringlist></Property>\n"
                          "    </Process>\n")
        .arg(QLatin1String(type));
}

/*! The process element of an image writer of the \a type pixels of \a input into \a file. */
QString writerProcess(const QString& input, const QString& file, const char* type)
{
    // %3 stands for both the input and the output type, so the writer converts nothing. A file
    // name with the workspace placeholder is passed on unchanged and needs a run with a workspace.
    return QStringLiteral("    <Process name=\"NMStreamingImageFileWriterWrapper\">\n"
                          "      <Property name=\"InputComponents\"><list_stringlist><stringlist><string>%1</string>"
                          "</stringlist></list_stringlist></Property>\n"
                          "      <Property name=\"NMInputComponentType\"><component_type>%3</component_type>"
                          "</Property>\n"
                          "      <Property name=\"NMOutputComponentType\"><component_type>%3</component_type>"
                          "</Property>\n"
                          "      <Property name=\"FileNames\"><stringlist><string>%2</string></stringlist>"
                          "</Property>\n"
                          "    </Process>\n")
        .arg(input, file, QLatin1String(type));
}

/*! The process element of Image2Table writing the uchar pixels of RandomImage1 as the rows of
 *  the table "cells" of the database rows.ovd in the workspace. */
QString image2TableProcess()
{
    // The input name is fixed, so the model has to hold a component called RandomImage1 that gives
    // uchar pixels.
    return QStringLiteral(
        "    <Process name=\"NMImage2TableFilterWrapper\">\n"
        "      <Property name=\"InputComponents\"><list_stringlist><stringlist><string>RandomImage1</string>"
        "</stringlist></list_stringlist></Property>\n"
        "      <Property name=\"NMInputComponentType\"><component_type>uchar</component_type></Property>\n"
        "      <Property name=\"TableFileName\"><stringlist><string>$[ORVANE:Workspace]$/rows.ovd</string>"
        "</stringlist></Property>\n"
        "      <Property name=\"TableName\"><stringlist><string>cells</string></stringlist></Property>\n"
        "      <Property name=\"ImageVarName\"><stringlist><string>value</string></stringlist></Property>\n"
        "    </Process>\n");
}

// Joins the fixture's folder and helpers with a parameter. It is a class of its own because a
// suite used with TEST_F cannot be given parameters by the plain fixture.
class NMEngineOptionCase : public NMEngineProgramTest, public ::testing::WithParamInterface<const char*>
{
};
} // namespace

// Help that comes for want of arguments is no failure: exit code 0 and nothing on standard error.
// The tests below get 2 where the command line itself is at fault.
TEST_F(NMEngineProgramTest, ProgramNameAlonePrintsTheHelpText)
{
    const EngineResult r = run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, QString::fromLatin1(kHelp));
    EXPECT_EQ(r.err, QString());
}

TEST_P(NMEngineOptionCase, OptionsAreRecognisedInAnyCaseAndValuesKeepTheirs)
{
    // The file does not exist, and its path has capitals: an engine that put the whole argument
    // into lower case to compare options would name another path in its message. The same message
    // is expected for --dudi, although the name ends in .ovm, since reading is tried before the
    // kind of file matters.
    const EngineResult r = run({QString::fromLatin1(GetParam()), QStringLiteral("/Data/No/M.ovm")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(matches(lineForm("ERROR", "isFileAccessible", "Specified file '/Data/No/M.ovm' could not be read!") + "$",
                        r.err))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
}

// One spelling as documented, one in capitals and two mixed; the last one covers the second option
// that takes a file.
INSTANTIATE_TEST_SUITE_P(Spellings, NMEngineOptionCase, ::testing::Values("--model", "--MODEL", "--Model", "--dUdI"));

TEST_F(NMEngineProgramTest, MissingValueReportsNoFileAndShowsHelp)
{
    // The option stands last, so there is no value to take. The error goes to standard error and
    // the help text to standard output, with exit code 2 for an unusable command line.
    const EngineResult r = run({QStringLiteral("--logprov"), QStringLiteral("--model")});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(matches(lineForm("ERROR", "isFileAccessible", "No settings file has been specified!") + "$", r.err))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromLatin1(kHelp));
}

TEST_F(NMEngineProgramTest, LogFileValueIsAlsoExaminedAsAnOption)
{
    // The value of the log file option is itself spelled like an option. It has to be taken as a
    // name, which gives a file called --logprov in the engine's current folder.
    const EngineResult r = run({QStringLiteral("--LOGFILE"), QStringLiteral("--logprov"), QStringLiteral("stray")});
    EXPECT_EQ(r.exitCode, 2);
    // The closing "$" shows that the log holds its start line and nothing else, as no run took
    // place.
    EXPECT_TRUE(matches(QStringLiteral("^orvaneengine - \\w{3} \\w{3} \\d{1,2} \\d{4}, \\d\\d:\\d\\d:\\d\\d$"),
                        read(QStringLiteral("cwd/--logprov"))));
    // The two blanks before "settings" belong to the engine's message, and the text is matched
    // literally. The extra line break in the pattern is an empty line after the message.
    EXPECT_TRUE(matches(lineForm("WARNING", "main",
                                 "Please specify either an optimisation  settings file or a model file!")
                            + "\n$",
                        r.err))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString());
}

TEST_F(NMEngineProgramTest, AnUnknownOptionIsNamedAndTheRunGoesOn)
{
    // Begins with the quote that closes the option's name, so that the name can be put in front:
    // "Unknown option '--help" and this text give one message.
    const QString warning = QStringLiteral("' is ignored! The options are --dudi, --model, --workspace, --logfile and "
                                           "--logprov; the help text comes without any argument.");
    // With the option misspelt, the folder after it is a stray word. It gets no warning of its
    // own, since the pattern allows a single line, and the model given later still runs.
    const EngineResult r = run({QStringLiteral("--worksapce"), path(QStringLiteral("ws")), QStringLiteral("--model"),
                                path(QStringLiteral("m.ovm"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(matches(lineForm("WARNING", "main", QStringLiteral("Unknown option '--worksapce") + warning) + "$", r.err))
        << r.err.toStdString();

    // --help is no option: the help text comes with no argument
    const EngineResult help = run({QStringLiteral("--help")});
    // No model or settings file is left once the unknown option is ignored, hence 2 and a second
    // warning.
    EXPECT_EQ(help.exitCode, 2);
    // The second pattern loses its first character with mid(1): that is the "^", which could not
    // match in the middle of the text. Both warnings then have to follow one another directly, in
    // this order.
    EXPECT_TRUE(matches(lineForm("WARNING", "main", QStringLiteral("Unknown option '--help") + warning)
                            + lineForm("WARNING", "main",
                                       QStringLiteral("Please specify either an optimisation  settings file or a model "
                                                      "file!"))
                                  .mid(1)
                            + "\n$",
                        help.err))
        << help.err.toStdString();
    EXPECT_EQ(help.out, QString());

    // an option's value is no option, whatever it begins with; a word that is none is ignored
    const EngineResult value = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"),
                                    QStringLiteral("-run.log"), QStringLiteral("stray")});
    // The log file's name begins with a dash and stands where a value is expected, and "stray"
    // begins with none, so neither may bring the warning about unknown options.
    EXPECT_EQ(value.exitCode, 0) << value.err.toStdString();
    EXPECT_FALSE(value.err.contains(QStringLiteral("Unknown option"))) << value.err.toStdString();
    EXPECT_TRUE(read(QStringLiteral("cwd/-run.log")).startsWith(QStringLiteral("orvaneengine - ")));
}

TEST_F(NMEngineProgramTest, BothRunKindsAreRefusedWithTheHelpText)
{
    // The content does not matter, as the engine refuses the pair of options before it reads the
    // settings. The file has to exist, though, or the run would end with the message on unreadable
    // files instead.
    write(QStringLiteral("s.ovs"), QStringLiteral("x"));
    const EngineResult r = run({QStringLiteral("--dudi"), path(QStringLiteral("s.ovs")), QStringLiteral("--model"),
                                path(QStringLiteral("m.ovm"))});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(matches(lineForm("WARNING", "main", "Please select either --dudi or --model!") + "\n$", r.err))
        << r.err.toStdString();
    EXPECT_EQ(r.out, QString::fromLatin1(kHelp));

    // the first unreadable file ends the walk before the second option is looked at
    const EngineResult first =
        run({QStringLiteral("--dudi"), path(QStringLiteral("none.ovs")), QStringLiteral("--model"), path(QStringLiteral("m.ovm"))});
    // 1 and not 2: the unreadable file is reported before the engine can see that both options are
    // given.
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(matches(lineForm("ERROR", "isFileAccessible",
                                 QStringLiteral("Specified file '%1' could not be read!").arg(path(QStringLiteral("none.ovs"))))
                            + "$",
                        first.err))
        << first.err.toStdString();
}

TEST_F(NMEngineProgramTest, LogFileGetsStartLineAndPlainLogLines)
{
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"),
                                path(QStringLiteral("run.log"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString log = read(QStringLiteral("run.log"));
    // The start line has no line break, so the time of the first log line follows its own time
    // directly, as in "10:11:1210:11:13 INFO: ". A break added to the start line would make this
    // pattern fail.
    EXPECT_TRUE(matches(QStringLiteral("^orvaneengine - \\w{3} \\w{3} \\d{1,2} \\d{4}, \\d\\d:\\d\\d:\\d\\d"
                                       "\\d\\d:\\d\\d:\\d\\d INFO: "),
                        log))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" INFO: Model Controller: Executing model root")));
    // The log is plain text; a "<" would show that markup got into it.
    EXPECT_FALSE(log.contains(QLatin1Char('<')));
    // Without --logprov no provenance file may appear in the current folder, which is where it
    // would go without a workspace.
    EXPECT_TRUE(provFiles(QStringLiteral("cwd")).isEmpty());
}

TEST_F(NMEngineProgramTest, UnwritableLogFolderIsReportedAndTheRunGoesOn)
{
    const EngineResult r = run({QStringLiteral("--logfile"), path(QStringLiteral("nofolder/run.log")),
                                QStringLiteral("--model"), path(QStringLiteral("m.ovm"))});
    // A log folder that is missing gives a warning, which leaves the exit code at 0. The engine
    // neither makes the folder nor gives up the run.
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(matches(lineForm("WARNING", "main", "Log file directory is not writeable!") + "$", r.err))
        << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("nofolder/run.log"))));
}

TEST_F(NMEngineProgramTest, WorkspaceTakesTheProvenanceFileAndStaysWhenNotWritable)
{
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--workspace"),
                                path(QStringLiteral("ws")), QStringLiteral("--LogProv")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList prov = provFiles(QStringLiteral("ws"));
    // Has to stop the test on failure, as the next line takes the first entry of the list.
    ASSERT_EQ(prov.size(), 1);
    EXPECT_TRUE(read(QStringLiteral("ws/") + prov.first()).startsWith(QStringLiteral("document")));

    const EngineResult bad = run({QStringLiteral("--workspace"), path(QStringLiteral("nows")), QStringLiteral("--model"),
                                  path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"), path(QStringLiteral("bad.log"))});
    // No "$" at the end: the error has to come first, but the run goes on and may write more lines
    // after it. The folder nows was not made, which is what makes it unwritable.
    EXPECT_TRUE(matches(lineForm("ERROR", "main", QStringLiteral("Cannot write into workspace '%1'!").arg(path(QStringLiteral("nows")))),
                        bad.err))
        << bad.err.toStdString();
    EXPECT_TRUE(read(QStringLiteral("bad.log")).contains(QStringLiteral("Executing model root")));
    // the run goes on, but the error before it fails it as any logged error does
    EXPECT_EQ(bad.exitCode, 1);
}

// a writer that takes itself as input
const char* const kSelfWriterModel =
    "<Model description=\"the one and only model element\">\n"
    "  <NMSequentialIterComponent name=\"root\">\n"
    "    <Property name=\"objectName\"><string>root</string></Property>\n"
    "    <Subcomponents>ImageWriter1</Subcomponents>\n"
    "  </NMSequentialIterComponent>\n"
    "  <NMSequentialIterComponent name=\"ImageWriter1\">\n"
    "    <Property name=\"objectName\"><string>ImageWriter1</string></Property>\n"
    "    <Process name=\"NMStreamingImageFileWriterWrapper\">\n"
    "      <Property name=\"InputComponents\"><list_stringlist><stringlist><string>ImageWriter1</string>"
    "</stringlist></list_stringlist></Property>\n"
    "      <Property name=\"NMInputComponentType\"><component_type>float</component_type></Property>\n"
    "      <Property name=\"NMOutputComponentType\"><component_type>float</component_type></Property>\n"
    "      <Property name=\"FileNames\"><stringlist><string>$[ORVANE:Workspace]$/out.tif</string></stringlist>"
    "</Property>\n"
    "    </Process>\n"
    "  </NMSequentialIterComponent>\n"
    "</Model>\n";

TEST_F(NMEngineProgramTest, AModelThatExecutesNothingFails)
{
    // a root with nothing in it starts nothing and the engine says so; a writer fed by itself
    // is no pipeline end, and the aggregate names the rule; either way the failure is reported once
    const struct
    {
        // The texts are written one after the other to the same file, and the first error message
        // names that file, so its path can be put in here before the file exists.
        const char* model;
        QString error;
    } cases[] = {
        {kRootModel, QStringLiteral("The model '%1' executed no process!").arg(path(QStringLiteral("nothing.ovm")))},
        {kSelfWriterModel, QStringLiteral("Nothing to execute in 'root'")},
    };
    for (const auto& c : cases)
    {
        write(QStringLiteral("nothing.ovm"), QString::fromLatin1(c.model));
        const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("nothing.ovm")),
                                    QStringLiteral("--workspace"), path(QStringLiteral("ws"))});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
        // the run's report or the engine's, beside the diagnostic lines of the aggregates
        const QRegularExpression report(QStringLiteral("^(\\S+ ERROR: |ERROR - ORVANE_engine::)"),
                                        QRegularExpression::MultilineOption);
        // With the multiline option "^" matches at the start of each line. The pattern takes both
        // forms of a report, a time followed by ERROR and the engine's own "ERROR -
        // ORVANE_engine::", and together they may occur once: a failure told by the run and again
        // by the engine would count 2.
        EXPECT_EQ(r.err.count(report), 1) << r.err.toStdString();
        // The writer's out.tif would be here if the writer had been started in spite of the error.
        EXPECT_TRUE(QDir(path(QStringLiteral("ws"))).isEmpty());
    }
}

TEST_F(NMEngineProgramTest, ALogFileThatIsAFileOfTheRunIsRefusedAndLeftAlone)
{
    const QString model = read(QStringLiteral("m.ovm"));
    // The log is named by a detour through cwd, so the two paths differ as text and lead to one
    // file. Comparing the names alone would miss it. The message shows the log file's name as it
    // was given.
    const EngineResult same = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"),
                                   path(QStringLiteral("cwd/../m.ovm"))});
    EXPECT_EQ(same.exitCode, 1);
    EXPECT_TRUE(same.err.contains(QStringLiteral("The log file '%1' is the file '%2' of the run; it is not overwritten!")
                                      .arg(path(QStringLiteral("cwd/../m.ovm")), path(QStringLiteral("m.ovm")))))
        << same.err.toStdString();
    EXPECT_EQ(read(QStringLiteral("m.ovm")), model);

    // a run file's log file may be neither the run file nor its model
    for (const char* logFile : {"$[ORVANE:ConfigPath]$/m.ovm", "$[ORVANE:ConfigPath]$/self.yaml"})
    {
        // In a run file the log is named by the file itself, so the engine has read the YAML
        // before it can refuse. The first case makes the log the model, the second makes it the
        // run file.
        const QString runFile = QStringLiteral("EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n  logfile: %1\n")
                                    .arg(QLatin1String(logFile));
        write(QStringLiteral("self.yaml"), runFile);
        const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("self.yaml"))});
        EXPECT_EQ(r.exitCode, 1) << logFile;
        EXPECT_TRUE(r.err.contains(QStringLiteral("it is not overwritten!"))) << r.err.toStdString();
        // Both files are compared in each case, because opening a log for writing would have
        // emptied the one it names.
        EXPECT_EQ(read(QStringLiteral("self.yaml")), runFile);
        EXPECT_EQ(read(QStringLiteral("m.ovm")), model);
    }
}

// A file that the model reads or writes, given as the log file by any name or link, or a file
// written beside one (GDAL's side files of an image, the table database beside it, SQLite's
// journals), would have the log and the file written over each other, or the log deleted: the
// step that names the file refuses it and the log stays.
TEST_F(NMEngineProgramTest, ALogFileThatTheModelNamesIsNeitherReadNorWritten)
{
    const QString random = randomImageProcess("uchar");
    const auto writer = [](const QString& input, const QString& file) { return writerProcess(input, file, "uchar"); };
    const QString reader = QStringLiteral(
        "    <Process name=\"NMImageReader\">\n"
        "      <Property name=\"FileNames\"><stringlist><string>$[ORVANE:Workspace]$/in.tif</string></stringlist>"
        "</Property>\n"
        "    </Process>\n");
    const QString imageModel =
        modelOf({{QStringLiteral("RandomImage1"), random},
                 {QStringLiteral("ImageWriter1"),
                  writer(QStringLiteral("RandomImage1"), QStringLiteral("$[ORVANE:Workspace]$/out.tif"))}});
    // The table filter stands between the image and the writer, and the writer's copy.tif is not
    // one of the logs: the refusal has to come from Image2Table1 and its table file.
    const QString tableModel =
        modelOf({{QStringLiteral("RandomImage1"), random},
                 {QStringLiteral("Image2Table1"), image2TableProcess()},
                 {QStringLiteral("ImageWriter1"),
                  writer(QStringLiteral("Image2Table1"), QStringLiteral("$[ORVANE:Workspace]$/copy.tif"))}});
    // a table reader held by a data buffer, which makes the pipeline's end
    const QString importModel =
        modelOf(
            {{QStringLiteral("TableReader1"),
              QStringLiteral("    <Process name=\"NMTableReader\">\n"
                             "      <Property name=\"FileName\"><stringlist><string>$[ORVANE:Workspace]$/classes.csv"
                             "</string></stringlist></Property>\n"
                             "    </Process>\n")}})
            .replace(QStringLiteral("<Subcomponents>TableReader1"),
                     QStringLiteral("<Subcomponents>TableReader1 DataBuffer1"))
            .replace(QStringLiteral("</Model>"),
                     QStringLiteral("  <NMDataComponent name=\"DataBuffer1\">\n"
                                    "    <Property name=\"objectName\"><string>DataBuffer1</string></Property>\n"
                                    "    <Property name=\"Inputs\"><list_stringlist><stringlist><string>TableReader1"
                                    "</string></stringlist></list_stringlist></Property>\n"
                                    "  </NMDataComponent>\n</Model>"));
    // Written once for the whole test. It is not among the log names, so the clean-up in the loop
    // leaves it alone.
    write(QStringLiteral("ws/classes.csv"), QStringLiteral("id,name\n1,forest\n2,water\n"));
    const struct
    {
        const char* logName;
        QString model;
        // The component whose step has to refuse; its name stands in the exception, and the
        // property's name in the reason after it.
        const char* component;
        const char* property;
        const char* named; // the file the property names
        const char* beside; // the file beside it that is the log; empty: the named file is the log
    } cases[] = {
        {"out.tif", imageModel, "ImageWriter1", "FileNames", "out.tif", ""},
        {"rows.ovd", tableModel, "Image2Table1", "TableFileName", "rows.ovd", ""},
        {"in.tif",
         modelOf({{QStringLiteral("ImageReader1"), reader},
                  {QStringLiteral("ImageWriter1"),
                   writer(QStringLiteral("ImageReader1"), QStringLiteral("$[ORVANE:Workspace]$/copy.tif"))}}),
         "ImageReader1", "FileNames", "in.tif", ""},
        // an earlier log, and the image a hard link of it
        {"run.log", imageModel, "ImageWriter1", "FileNames", "out.tif", ""},
        {"out.tif.aux.xml", imageModel, "ImageWriter1", "FileNames", "out.tif", "out.tif.aux.xml"},
        {"out.tif.ovr", imageModel, "ImageWriter1", "FileNames", "out.tif", "out.tif.ovr"},
        {"out.ovd", imageModel, "ImageWriter1", "FileNames", "out.tif", "out.ovd"},
        {"rows.ovd-journal", tableModel, "Image2Table1", "TableFileName", "rows.ovd", "rows.ovd-journal"},
        {"rows.ovd-wal", tableModel, "Image2Table1", "TableFileName", "rows.ovd", "rows.ovd-wal"},
        {"classes.ovd", importModel, "TableReader1", "FileName", "classes.csv", "classes.ovd"},
        {"classes.ovd-shm", importModel, "TableReader1", "FileName", "classes.csv", "classes.ovd-shm"},
    };
    for (const auto& c : cases)
    {
        write(QStringLiteral("named.ovm"), c.model);
        const QString logName = QStringLiteral("ws/") + QLatin1String(c.logName);
        const QString named = path(QStringLiteral("ws/") + QLatin1String(c.named));
        const QString runFile = QStringLiteral("EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/named.ovm\n"
                                               "  workspace: %1\n  logfile: $[ORVANE:Workspace]$/%2\n")
                                    .arg(path(QStringLiteral("ws")), QLatin1String(c.logName));
        write(QStringLiteral("named.yaml"), runFile);
        // Two wordings: the named file is the log, or a file beside it is. For rows.ovd-wal the
        // second applies: the property names rows.ovd, the log is the -wal file beside it, and the
        // message has to give both paths.
        const QString reason =
            QByteArray(c.beside).isEmpty()
                ? QStringLiteral("The file '%1' of '%2' is the run's log file '%3'; it is neither read nor written!")
                      .arg(named, QLatin1String(c.property), path(logName))
                : QStringLiteral("The file '%1' beside the file '%2' of '%3' is the run's log file '%4'; it is "
                                 "neither read nor written!")
                      .arg(path(QStringLiteral("ws/") + QLatin1String(c.beside)), named, QLatin1String(c.property),
                           path(logName));
        // Both ways of naming a log are tried, on the command line and in a run file, where the
        // workspace and the log file come from the YAML text. The same refusal is expected from
        // both.
        for (const QStringList& args :
             {QStringList{QStringLiteral("--model"), path(QStringLiteral("named.ovm")), QStringLiteral("--workspace"),
                          path(QStringLiteral("ws")), QStringLiteral("--logfile"), path(logName)},
              QStringList{QStringLiteral("--model"), path(QStringLiteral("named.yaml"))}})
        {
            // no file of an earlier case
            QFile::remove(path(QStringLiteral("ws/out.tif")));
            // Goes through the log names of all cases, not just the current one: a database or
            // side file left by an earlier case would change what the next run finds.
            for (const auto& earlier : cases)
            {
                QFile::remove(path(QStringLiteral("ws/") + QLatin1String(earlier.logName)));
            }
            // True for run.log alone, where the log and the named file have different names and no
            // file beside is given. There out.tif is made a hard link of the log, so the two paths
            // share one file without a symbolic link to follow.
            if (QLatin1String(c.logName) != QLatin1String(c.named) && QByteArray(c.beside).isEmpty())
            {
                // The text has the form of an engine's start line, since an existing file that
                // does not look like a log is refused earlier and by another message.
                write(logName, QStringLiteral("orvaneengine - Mon Dec 28 2026, 01:00:00\n"));
                // link fails if the new name exists, so out.tif has to be removed first, as is
                // done above. The names go through encodeName because the system call takes bytes.
                ASSERT_EQ(::link(QFile::encodeName(path(logName)).constData(), QFile::encodeName(named).constData()),
                          0);
            }
            const EngineResult r = run(args);
            EXPECT_EQ(r.exitCode, 1) << c.logName << r.err.toStdString();
            // the file holds the log, and the log tells why the step did not run
            const QString log = read(logName);
            // The start line is still at the front, so the step has neither emptied the log nor
            // written image or table data over it.
            EXPECT_TRUE(log.startsWith(QStringLiteral("orvaneengine - "))) << c.logName;
            EXPECT_TRUE(log.contains(
                QStringLiteral("EXCEPTION - %1: NMProcess: Invalid parameter. ").arg(QLatin1String(c.component))))
                << c.logName << log.toStdString();
            EXPECT_TRUE(log.contains(reason)) << c.logName << log.toStdString();
        }
    }
    // a run whose files are others runs as ever
    write(QStringLiteral("named.ovm"), imageModel);
    // A file left from before would satisfy the last check without having been written.
    QFile::remove(path(QStringLiteral("ws/out.tif")));
    const EngineResult other = run({QStringLiteral("--model"), path(QStringLiteral("named.ovm")),
                                    QStringLiteral("--workspace"), path(QStringLiteral("ws")), QStringLiteral("--logfile"),
                                    path(QStringLiteral("ws/run.log"))});
    EXPECT_EQ(other.exitCode, 0) << other.err.toStdString();
    // "II*" is how a little-endian TIFF begins, so the image was really written. This run differs
    // from the refused run.log case just in the missing hard link.
    EXPECT_TRUE(read(QStringLiteral("ws/out.tif")).startsWith(QStringLiteral("II*"))) << other.err.toStdString();
}

TEST_F(NMEngineProgramTest, ALogFileThatLinksOutOfItsFolderIsRefused)
{
    QDir(path(QString())).mkpath(QStringLiteral("elsewhere"));
    // An empty file, which the engine accepts as a log file; it is the target of the link that
    // stays in the folder.
    write(QStringLiteral("cwd/sibling.log"), QString());
    // Four links: with an absolute target, with a relative one, one that leads out by way of
    // another link, and one that stays inside. The file target.log does not exist, so the first
    // three dangle, and the engine cannot rely on the target being there to see where a link
    // leads.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("elsewhere/target.log")), path(QStringLiteral("cwd/out.log"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("../elsewhere/target.log"), path(QStringLiteral("cwd/relative.log"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("relative.log"), path(QStringLiteral("cwd/chain.log"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("sibling.log"), path(QStringLiteral("cwd/inside.log"))));
    for (const char* name : {"out.log", "relative.log", "chain.log"})
    {
        const QString logFile = path(QStringLiteral("cwd/") + QLatin1String(name));
        const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"),
                                    logFile});
        EXPECT_EQ(r.exitCode, 1) << name;
        // For the chain, too, the message has to name the last target and not relative.log, which
        // is its first step and lies in the same folder.
        EXPECT_TRUE(matches(lineForm("ERROR", "isLogFileAllowed",
                                     QStringLiteral("The log file '%1' is a symbolic link that leads out of its "
                                                    "folder (to '%2'); it is not written!")
                                         .arg(logFile, path(QStringLiteral("elsewhere/target.log")))),
                            r.err))
            << name << r.err.toStdString();
        // Opening a dangling link for writing makes its target, so a file here would mean that the
        // log was opened before the check.
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("elsewhere/target.log")))) << name;
    }
    // a link to a file beside it is the log file's own folder
    const EngineResult inside = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"),
                                     path(QStringLiteral("cwd/inside.log"))});
    EXPECT_EQ(inside.exitCode, 0) << inside.err.toStdString();
    EXPECT_TRUE(read(QStringLiteral("cwd/sibling.log")).startsWith(QStringLiteral("orvaneengine - ")));
}

// A script runs while the writer pulls its image, so its failure arrives in the writer's update:
// the report names the writer, with the script's own message.
TEST_F(NMEngineProgramTest, AFailingScriptIsReportedAgainstTheWriterWithTheScriptsMessage)
{
    // Gives the image the name img, which the scripts of the cases use. The property stands before
    // the process, as an aggregate's own properties do in the other models.
    const QString random =
        QStringLiteral("    <Property name=\"UserID\"><string>img</string></Property>\n") + randomImageProcess("float");
    const QString input = QStringLiteral(
        "      <Property name=\"InputComponents\"><list_stringlist><stringlist><string>RandomImage1</string>"
        "</stringlist></list_stringlist></Property>\n");
    const struct
    {
        // The name serves three times: as the component in the model, as the input of the writer
        // and as a label when a check fails. The three cases are a token the kernel script does
        // not know, an exception thrown by a script, and an expression that cannot be parsed.
        const char* component;
        QString process;
        const char* message;
    } cases[] = {
        {"MapKernelScript21",
         QStringLiteral("    <Process name=\"NMScriptableKernelFilter2Wrapper\">\n%1"
                        "      <Property name=\"KernelScript\"><stringlist><string>v = img / nope;</string>"
                        "</stringlist></Property>\n"
                        "      <Property name=\"OutputVarName\"><stringlist><string>v</string></stringlist></Property>\n"
                        "      <Property name=\"Nodata\"><stringlist><string>-9999</string></stringlist></Property>\n"
                        "    </Process>\n")
             .arg(input),
         "Message:    Unexpected token \"nope\" found at position"},
        {"JSMapKernelScript1",
         QStringLiteral("    <Process name=\"NMJSKernelFilterWrapper\">\n%1"
                        "      <Property name=\"KernelScript\"><stringlist><string>(function(info) { throw new "
                        "Error(\"no value here\"); })</string></stringlist></Property>\n"
                        "      <Property name=\"Nodata\"><stringlist><string>-9999</string></stringlist></Property>\n"
                        "    </Process>\n")
             .arg(input),
         "no value here"},
        {"MapAlgebra1",
         QStringLiteral("    <Process name=\"NMRATBandMathImageFilterWrapper\">\n%1"
                        "      <Property name=\"MapExpressions\"><stringlist><string>img +* 2</string></stringlist>"
                        "</Property>\n"
                        "    </Process>\n")
             .arg(input),
         "Map Algebra: Unexpected operator \"*\" found at position"},
    };
    for (const auto& c : cases)
    {
        const QString writer = writerProcess(QLatin1String(c.component), QStringLiteral("$[ORVANE:Workspace]$/out.tif"),
                                             "float");
        write(QStringLiteral("script.ovm"), modelOf({{QStringLiteral("RandomImage1"), random},
                                                     {QLatin1String(c.component), c.process},
                                                     {QStringLiteral("ImageWriter1"), writer}}));
        const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("script.ovm")),
                                    QStringLiteral("--workspace"), path(QStringLiteral("ws"))});
        EXPECT_EQ(r.exitCode, 1) << c.component;
        // The line has to name ImageWriter1 and its step, although the fault lies in the component
        // before it. The multiline option is needed because other lines may come before the
        // report.
        const QRegularExpression report(
            QStringLiteral("^\\S+ ERROR: Model Controller: EXCEPTION - ImageWriter1: Unspecified problem\\. "
                           "ImageWriter1 step #1: NMStreamingImageFileWriterWrapper step #1\\. "),
            QRegularExpression::MultilineOption);
        EXPECT_TRUE(report.match(r.err).hasMatch()) << c.component << "\n" << r.err.toStdString();
        // The script's own words are searched for apart from the pattern, so it does not matter
        // how much text stands between the two.
        EXPECT_TRUE(r.err.contains(QLatin1String(c.message))) << c.component << "\n" << r.err.toStdString();
    }
}

TEST_F(NMEngineProgramTest, ALogFileReplacesOnlyAnEarlierLog)
{
    // an image or table the run reads, named as the log by mistake, must survive the run
    const struct
    {
        const char* name;
        // The lengths are given because the contents hold zero bytes, at which a length found from
        // the text would stop. For in.tif these are 3 characters, a zero, one byte, 3 zeros and 6
        // characters: 14. The third case begins with the program's name without being a start
        // line, so the name alone must not be enough.
        QByteArray content;
        bool bReplaced;
    } cases[] = {
        {"in.tif", QByteArray("II*\0\x08\0\0\0pixels", 14), false},
        {"plots.ovd", QByteArray("SQLite format 3\0tables", 23), false},
        {"notes.txt", QByteArray("orvaneengine is what I ran"), false},
        {"earlier.log", QByteArray("orvaneengine - Mon Dec 28 2026, 01:00:00\nlines"), true},
        {"empty.log", QByteArray(), true},
    };
    for (const auto& c : cases)
    {
        const QString name = QLatin1String(c.name);
        {
            // The block closes the file, and so writes out its content, before the engine is
            // started.
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(c.content);
        }
        // The content is written once per case, so the second run meets what the first one left.
        // That is the same content where the log was refused, and a real log of the engine where
        // it was replaced, which has to be accepted again.
        for (const QStringList& args :
             {QStringList{QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"), path(name)},
              QStringList{QStringLiteral("--model"), path(QStringLiteral("log.yaml"))}})
        {
            // Written ahead of both runs, though just the second one reads it.
            write(QStringLiteral("log.yaml"),
                  QStringLiteral("EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n  logfile: "
                                 "$[ORVANE:ConfigPath]$/%1\n")
                      .arg(name));
            const EngineResult r = run(args);
            QFile f(path(name));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray after = f.readAll();
            if (c.bReplaced)
            {
                // Replacing is checked by a line of the new run in the file; the continue below
                // skips the checks for the refusal.
                EXPECT_EQ(r.exitCode, 0) << c.name << r.err.toStdString();
                EXPECT_TRUE(after.contains("Executing model root")) << c.name;
                continue;
            }
            EXPECT_EQ(r.exitCode, 1) << c.name;
            EXPECT_TRUE(r.err.contains(QStringLiteral("The log file '%1' exists and is no log file of the engine; it "
                                                      "is not overwritten!")
                                           .arg(path(name))))
                << r.err.toStdString();
            // Compared byte for byte, so that neither a cut nor an appended line goes unnoticed.
            EXPECT_EQ(after, c.content) << c.name;
        }
    }
}

// A device read as a model or settings file would be read without end.
TEST_F(NMEngineProgramTest, AFileOfTheRunThatIsNoRegularFileIsRefused)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.ovm"))));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.ovs"))));
    // The third way to a device: the run file is a regular file, but the model it names is not.
    // That case is refused at another place in the engine, hence the other message.
    write(QStringLiteral("zero.yaml"), QStringLiteral("EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/zero.ovm\n"));
    const struct
    {
        const char* option;
        const char* file;
        QString error;
    } cases[] = {
        {"--model", "zero.ovm",
         QStringLiteral("Specified file '%1' is no regular file!").arg(path(QStringLiteral("zero.ovm")))},
        {"--dudi", "zero.ovs",
         QStringLiteral("Specified file '%1' is no regular file!").arg(path(QStringLiteral("zero.ovs")))},
        {"--model", "zero.yaml",
         QStringLiteral("unable to read input file '%1'! It is no regular file.").arg(path(QStringLiteral("zero.ovm")))},
    };
    for (const auto& c : cases)
    {
        // An engine that did read the device would be killed by run after 30 seconds, and the exit
        // code would be -1 instead of 1.
        const EngineResult r = run({QLatin1String(c.option), path(QLatin1String(c.file))});
        EXPECT_EQ(r.exitCode, 1) << c.file;
        EXPECT_TRUE(r.err.contains(c.error)) << r.err.toStdString();
    }
}

TEST_F(NMEngineProgramTest, AModelFileAndWorkspaceNamedWithoutUtf8AreUsedAsNamed)
{
    // the test's own arguments reach the engine as the bytes they stand for
    NMFileNameCodec::install();
    const QByteArray folder = QFile::encodeName(mDir.path());
    // A byte FF or FE does not occur in UTF-8, so these names cannot be told to the engine unless
    // the bytes pass unchanged through QString on both sides.
    const QString model = QFile::decodeName(folder + QByteArray("/m\xff.ovm"));
    const QString workspace = QFile::decodeName(folder + QByteArray("/ws\xfe"));
    ASSERT_TRUE(QFile::copy(path(QStringLiteral("m.ovm")), model));
    ASSERT_TRUE(QDir().mkpath(workspace));
    const EngineResult r = run({QStringLiteral("--model"), model, QStringLiteral("--workspace"), workspace,
                                QStringLiteral("--logprov")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The provenance file shows that the workspace was used under its own name; a folder name
    // changed on the way would leave this folder empty.
    EXPECT_EQ(QDir(workspace).entryList({QStringLiteral("*.provn")}, QDir::Files).size(), 1);
}

TEST_F(NMEngineProgramTest, ALogFileThatCannotBeWrittenFailsTheRun)
{
    // A log folder that is not writable gives a warning and the run goes on without a log, as
    // tested above. Then no write to /dev/full would be tried and the test would check nothing, so
    // it is skipped.
    if (!QFileInfo(QStringLiteral("/dev")).isWritable())
    {
        GTEST_SKIP() << "/dev/full is not writable here";
    }
    // The device can be opened, but a write to it fails for want of space: the failure comes after
    // the log file was accepted.
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("m.ovm")), QStringLiteral("--logfile"),
                                QStringLiteral("/dev/full")});
    EXPECT_EQ(r.exitCode, 1);
    // Once, however many log lines the run has: a message for each failed line would flood
    // standard error.
    EXPECT_EQ(r.err.count(QStringLiteral("Failed writing log file '/dev/full': ")), 1) << r.err.toStdString();
}

TEST_F(NMEngineProgramTest, ErrorsOfARunReachStandardErrorWithoutLogFile)
{
    // The XML ends inside a tag, so the error comes from reading the model. Without a log file it
    // can be seen on standard error alone.
    write(QStringLiteral("broken.ovm"), QStringLiteral("<Model><unclosed"));
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("broken.ovm"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(" ERROR: ")) && r.err.contains(QStringLiteral("broken.ovm")))
        << r.err.toStdString();
    // Progress lines stay out of standard error; a run without a log file shows its errors there
    // and not its course.
    EXPECT_FALSE(r.err.contains(QStringLiteral(" INFO: ")));
}

// Pipelines are found from their ends; a model whose names give none would run nothing and
// still report success.
TEST_F(NMEngineProgramTest, ModelWithoutAnEndIsReportedAndFails)
{
    // The name "Writer" lacks the beginning "ImageWriter" by which such a sink is known, so root
    // has a member but no end of a pipeline.
    write(QStringLiteral("noend.ovm"), modelOf({{QStringLiteral("Writer"), QStringLiteral("    <Subcomponents></Subcomponents>\n")}}));
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("noend.ovm"))});
    EXPECT_EQ(r.exitCode, 1);
    // The message is checked in two parts, this one up to the opening bracket and the next from
    // the closing one, so that the list of sinks between them may grow without a change here.
    EXPECT_TRUE(r.err.contains(QStringLiteral("Nothing to execute in 'root': a pipeline ends at a component whose name "
                                              "begins with a sink's name (")))
        << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("), \"DataBuffer\" or \"AggrComp\", and no component's name does!")))
        << r.err.toStdString();
}

TEST_F(NMEngineProgramTest, UnknownPixelTypeIsNamedAndNothingRuns)
{
    // The type is misspelt for the engine, whose names look like uchar and float. The reader gets
    // no file name either, but the run must not come that far.
    write(QStringLiteral("int16.ovm"),
          modelOf({{QStringLiteral("ImageReader1"),
                    QStringLiteral("    <Process name=\"NMImageReader\">\n"
                                   "      <Property name=\"NMOutputComponentType\"><component_type>Int16"
                                   "</component_type></Property>\n"
                                   "    </Process>\n")}}));
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("int16.ovm"))});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("failed setting 'NMOutputComponentType': the pixel type 'Int16' is "
                                              "unknown")))
        << r.err.toStdString();
    // The wrong type must not lead to a second error about a process that was not set up; the
    // reader would otherwise be misled about the cause.
    EXPECT_FALSE(r.err.contains(QStringLiteral("is NULL"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("ERROR - The model does not run, as its model file has errors!")))
        << r.err.toStdString();
}

// A kernel result of 300 does not fit a uchar band: the run finishes, and its warning must not
// be lost for want of a log file.
TEST_F(NMEngineProgramTest, WarningsOfARunReachStandardErrorWithoutLogFile)
{
    ASSERT_TRUE(writeDem());
    // The values 1 to 6 times 100 give 100 to 600. A uchar holds up to 255, so 100 and 200 fit and
    // the other four do not.
    write(QStringLiteral("overflow.ovm"),
          demKernelModel(path(QStringLiteral("dem.tif")), QStringLiteral("out = dem * 100;"),
                         path(QStringLiteral("scaled.tif"))));
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("overflow.ovm"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // 300, 400, 500 and 600 do not fit
    EXPECT_TRUE(r.err.contains(QStringLiteral("4 overflows and 0 underflows detected! Double check your results!")))
        << r.err.toStdString();
    // Warnings get through without a log file, but the lines on the run's progress still do not.
    EXPECT_FALSE(r.err.contains(QStringLiteral(" INFO: "))) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("scaled.tif"))));
    // standard output holds the run's time and an empty line, and no note of the image library
    // on the image written
    EXPECT_TRUE(matches(QStringLiteral("^Model run took \\(min:sec\\): \\d+:[0-9.e+-]+\n\n$"), r.out))
        << r.out.toStdString();
}

// A step that would run for ever stops soon after SIGTERM (a kill), SIGINT (a terminal's Ctrl-C)
// or SIGHUP (a closed terminal) to the engine's process group: a kernel script that loops inside
// one pixel, and a program that waits for one it started in the background, which ends with it
// (the program leads a group of its own, which the signal does not reach).
TEST_F(NMEngineProgramTest, ATerminationSignalStopsARunningStepAtOnce)
{
    ASSERT_TRUE(writeDem());
    // The third part of the loop sets i back to 0, so the condition holds for ever and the first
    // pixel is not finished. The stop request therefore has to be seen inside the script's loop,
    // not between pixels or pieces.
    write(QStringLiteral("loop.ovm"),
          demKernelModel(path(QStringLiteral("dem.tif")),
                         QStringLiteral("for (i = 0; i &lt; 1; i = 0) { x = i; } out = dem;"),
                         path(QStringLiteral("out.tif"))));
    const QString pidFile = path(QStringLiteral("background.pid"));
    // The shell starts a sleep of 60 seconds in the background, writes the pid of that sleep ($!)
    // to the file and waits. The ampersand is an entity because the command stands in XML. It is
    // the sleep's end that is checked later, a grandchild of the engine.
    write(QStringLiteral("family.ovm"),
          QString::fromLatin1(kRunModel).replace(
              QStringLiteral("<string>true</string>"),
              QStringLiteral("<string>sh -c \"sleep 60 &amp; echo $! > %1; wait; true\"</string>").arg(pidFile)));

    const struct
    {
        int number;
        const char* name;
    } requests[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    for (const auto& request : requests)
    {
        for (const QString& model : {QStringLiteral("loop.ovm"), QStringLiteral("family.ovm")})
        {
            const std::string title = std::string(request.name) + " " + model.toStdString();
            const bool bLoop = model == QStringLiteral("loop.ovm");
            // A log or pid file of the case before would let the wait below end at once, and the
            // signal would come before this run has begun.
            QFile::remove(path(QStringLiteral("stop.log")));
            QFile::remove(pidFile);
            // A QProcess that can signal the engine's process group, as a terminal does, while the
            // tests with a plain QProcess signal the engine alone.
            NMJobProcess engine;
            start(engine, {QStringLiteral("--model"), path(model), QStringLiteral("--logfile"),
                           path(QStringLiteral("stop.log"))});
            ASSERT_TRUE(engine.waitForStarted());
            // the run is under way: it has logged its start (under the sanitizers reading the
            // model alone takes seconds), the program's own program has started, the kernel is
            // looping
            QString pidText;
            bool bRunStarted = false;
            // Up to 600 rounds of 50 ms, which is 30 seconds. The loop model is ready once its log
            // shows the start; the family model also needs the pid. A pid file that exists but is
            // still empty keeps the wait going, as does a missing one.
            for (int i = 0; i < 600 && !(bRunStarted && (bLoop || !pidText.isEmpty())); ++i)
            {
                QThread::msleep(50);
                bRunStarted = read(QStringLiteral("stop.log")).contains(QStringLiteral("Executing model root"));
                pidText = read(QStringLiteral("background.pid")).trimmed();
                pidText = pidText == QStringLiteral("<missing>") ? QString() : pidText;
            }
            ASSERT_TRUE(bRunStarted) << title << ": " << read(QStringLiteral("stop.log")).toStdString();
            if (bLoop)
            {
                // into the kernel's loop
                QThread::msleep(500);
            }
            // An engine that had already ended would pass the checks on time below without having
            // been stopped.
            ASSERT_EQ(engine.state(), QProcess::Running) << title;
            QElapsedTimer stopping;
            stopping.start();
            engine.signalGroup(request.number);
            // Two limits: 10 seconds, after which the test gives up on a hanging engine, and 3
            // seconds, within which the stop counts as prompt. Both are far below the 60 seconds
            // of the sleep, so waiting for it to end cannot pass.
            ASSERT_TRUE(engine.waitForFinished(10000)) << title;
            EXPECT_LT(stopping.elapsed(), 3000) << title;
            // A normal exit means that the engine dealt with the signal and returned 1; a process
            // ended by the signal itself would be reported as a crash.
            EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit) << title;
            EXPECT_EQ(engine.exitCode(), 1) << title;
            const QString errors = QString::fromUtf8(engine.readAllStandardError());
            EXPECT_TRUE(errors.contains(
                QStringLiteral("Terminated (%1): the model run is aborted!").arg(QLatin1String(request.name))))
                << title << ": " << errors.toStdString();
            if (!bLoop)
            {
                ASSERT_FALSE(pidText.isEmpty()) << "the background program did not start";
                EXPECT_TRUE(nmEndsSoon(static_cast<pid_t>(pidText.toLong())))
                    << title << ": the background program outlived the engine";
            }
        }
    }
}

// A signal that the engine was started to ignore (nohup's SIGHUP, a background job's SIGINT)
// leaves the run alone; SIGTERM still ends it.
TEST_F(NMEngineProgramTest, ASignalTheEngineWasStartedToIgnoreLeavesTheRunAlone)
{
    const QString pidFile = path(QStringLiteral("ignored.pid"));
    // As in the test above, the pid is that of the background sleep, and the shell stays in its
    // wait until it is ended.
    write(QStringLiteral("ignored.ovm"),
          QString::fromLatin1(kRunModel).replace(
              QStringLiteral("<string>true</string>"),
              QStringLiteral("<string>sh -c \"sleep 60 &amp; echo $! > %1; wait\"</string>").arg(pidFile)));
    for (const int ignored : {SIGHUP, SIGINT})
    {
        QFile::remove(pidFile);
        NMJobProcess engine;
        // Has to come before the start, since an ignored signal is something a process takes over
        // from the one that starts it.
        engine.ignoreAtStart(ignored);
        start(engine, {QStringLiteral("--model"), path(QStringLiteral("ignored.ovm"))});
        ASSERT_TRUE(engine.waitForStarted());
        QString pidText;
        // waitForFinished serves as the pause of 50 ms and ends the loop early if the engine has
        // ended. The written pid shows that the run is under way, so no log file is needed.
        for (int i = 0; i < 600 && pidText.isEmpty() && !engine.waitForFinished(50); ++i)
        {
            pidText = read(QStringLiteral("ignored.pid")).trimmed();
            pidText = pidText == QStringLiteral("<missing>") ? QString() : pidText;
        }
        ASSERT_FALSE(pidText.isEmpty()) << "the program did not start";
        engine.signalGroup(ignored);
        // Still running after a second, so the ignored signal has neither ended nor aborted the
        // run. The SIGTERM that follows shows that the engine still listens to other signals.
        EXPECT_FALSE(engine.waitForFinished(1000)) << "signal " << ignored;
        engine.signalGroup(SIGTERM);
        ASSERT_TRUE(engine.waitForFinished(10000));
        EXPECT_EQ(engine.exitCode(), 1);
        // The message names SIGTERM, the signal that ended the run, and not the one ignored
        // before.
        EXPECT_TRUE(QString::fromUtf8(engine.readAllStandardError())
                        .contains(QStringLiteral("Terminated (SIGTERM): the model run is aborted!")));
        EXPECT_TRUE(nmEndsSoon(static_cast<pid_t>(pidText.toLong()))) << "signal " << ignored;
    }
}

// A least-cost run stops on SIGTERM without an error of its own (its filter stops quietly), and
// the run still ends with exit code 1: the stop request ends it.
TEST_F(NMEngineProgramTest, SIGTERMEndsALeastCostRunWithExitOneAndNoErrorOfTheStep)
{
    // 4000 x 3000 cells of cost 1 and 2 with one source (value 3), made with GDAL's Python
    // bindings: one run over the whole image, for seconds
    const QString grid = path(QStringLiteral("friction.tif"));
    // The cost alternates between 1 and 2 like a chessboard, and the single 3 stands at row 1500,
    // column 2000. numpy counts rows first and GDAL columns first, hence (3000, 4000) there and
    // 4000, 3000 here. The "% 2" has a blank after the percent sign, so arg does not take it for a
    // placeholder; "%1" is the file.
    ASSERT_EQ(QProcess::execute(
                  QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"),
                   QStringLiteral("from osgeo import gdal\n"
                                  "import numpy as np\n"
                                  "d = gdal.GetDriverByName('GTiff').Create('%1', 4000, 3000, 1, gdal.GDT_Byte)\n"
                                  "d.SetGeoTransform((0, 10, 0, 30000, 0, -10))\n"
                                  "a = (np.indices((3000, 4000)).sum(axis=0) % 2 + 1).astype(np.uint8)\n"
                                  "a[1500, 2000] = 3\n"
                                  "d.GetRasterBand(1).WriteArray(a)\n")
                       .arg(grid)}),
              0);
    // The grid is both the input image and the cost image, so %1 occurs twice. The value 3 in the
    // object list makes the one cell the source from which the distances are found.
    write(
        QStringLiteral("least.ovm"),
        modelOf({{QStringLiteral("CostDistanceBuffer1"),
                  QStringLiteral("    <Process name=\"NMCostDistanceBufferImageWrapper\">\n"
                                 "      <Property name=\"NMInputComponentType\"><component_type>uchar</component_type>"
                                 "</Property>\n"
                                 "      <Property name=\"InputImageFileName\"><stringlist><string>%1</string>"
                                 "</stringlist></Property>\n"
                                 "      <Property name=\"CostImageFileName\"><stringlist><string>%1</string>"
                                 "</stringlist></Property>\n"
                                 "      <Property name=\"OutputImageFileName\"><stringlist><string>%2</string>"
                                 "</stringlist></Property>\n"
                                 "      <Property name=\"ObjectValueList\"><list_stringlist><stringlist>"
                                 "<string>3</string></stringlist></list_stringlist></Property>\n"
                                 "    </Process>\n")
                      .arg(grid, path(QStringLiteral("least.tif")))}}));
    QProcess engine;
    // The log file is there for the wait below: the line that a run has begun is an INFO line and
    // would not come on standard error.
    start(engine, {QStringLiteral("--model"), path(QStringLiteral("least.ovm")), QStringLiteral("--logfile"),
                   path(QStringLiteral("least.log"))});
    ASSERT_TRUE(engine.waitForStarted());
    bool bRunStarted = false;
    for (int i = 0; i < 600 && !bRunStarted; ++i)
    {
        QThread::msleep(50);
        bRunStarted = read(QStringLiteral("least.log")).contains(QStringLiteral("Executing model root"));
    }
    ASSERT_TRUE(bRunStarted) << read(QStringLiteral("least.log")).toStdString();
    // into the search
    QThread::msleep(700);
    // If the search were over by now, the grid would be too small for this machine and the signal
    // would test nothing.
    ASSERT_EQ(engine.state(), QProcess::Running);
    QElapsedTimer stopping;
    stopping.start();
    ::kill(static_cast<pid_t>(engine.processId()), SIGTERM);
    ASSERT_TRUE(engine.waitForFinished(10000));
    EXPECT_LT(stopping.elapsed(), 3000);
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    // The step itself reports nothing, so the code 1 can come from the stop request alone; a run
    // judged by the errors of its steps would give 0.
    EXPECT_EQ(engine.exitCode(), 1);
    const QString errors = QString::fromUtf8(engine.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Terminated (SIGTERM): the model run is aborted!")))
        << errors.toStdString();
    // the stop request is the only error
    EXPECT_EQ(errors.count(QStringLiteral("ERROR")), 1) << errors.toStdString();
}

// An image writer stops between its pieces when SIGTERM aborts the run, raising nothing: the
// file it leaves gets its overview levels, and the run still fails.
TEST_F(NMEngineProgramTest, SIGTERMStopsAWriterBetweenItsPiecesAndTheRunFails)
{
    // 5000 x 5000 noisy float pixels: about 200 pieces of one tile under a budget of 1 MB
    const int side = 5000;
    {
        // The drivers have to be registered in the test's own process before one is asked for by
        // name. This also serves GDALOpen at the end of the test.
        GDALAllRegister();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(
            path(QStringLiteral("big.tif")).toUtf8().constData(), side, side, 1, GDT_Float32, nullptr);
        ASSERT_NE(ds, nullptr);
        // A fixed seed gives the same pixels in each run of the test.
        std::minstd_rand random(7);
        std::vector<float> row(side);
        for (int y = 0; y < side; ++y)
        {
            // One row is filled and written at a time, so 5000 floats are held here and not the 25
            // million of the image.
            std::generate(row.begin(), row.end(), [&random] { return static_cast<float>(random() % 100000); });
            ASSERT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, y, side, 1, row.data(), side, 1, GDT_Float32, 0, 0),
                      CE_None);
        }
        // Closing writes what GDAL still holds in memory; the engine could otherwise find an
        // incomplete image.
        GDALClose(ds);
    }
    const QString out = path(QStringLiteral("copy.tif"));
    // The small StreamingSize is what cuts the copy into many pieces. Without it fewer pieces
    // would leave the signal fewer gaps to be seen in.
    write(QStringLiteral("copy.ovm"),
          modelOf({{QStringLiteral("ImageReader1"),
                    QStringLiteral("    <Process name=\"NMImageReader\">\n"
                                   "      <Property name=\"FileNames\"><stringlist><string>%1</string></stringlist>"
                                   "</Property>\n"
                                   "      <Property name=\"NMOutputComponentType\"><component_type>float"
                                   "</component_type></Property>\n"
                                   "    </Process>\n")
                        .arg(path(QStringLiteral("big.tif")))},
                   {QStringLiteral("ImageWriter1"),
                    QStringLiteral("    <Process name=\"NMStreamingImageFileWriterWrapper\">\n"
                                   "      <Property name=\"InputComponents\"><list_stringlist><stringlist><string>"
                                   "ImageReader1</string></stringlist></list_stringlist></Property>\n"
                                   "      <Property name=\"NMInputComponentType\"><component_type>float"
                                   "</component_type></Property>\n"
                                   "      <Property name=\"FileNames\"><stringlist><string>%1</string></stringlist>"
                                   "</Property>\n"
                                   "      <Property name=\"StreamingSize\"><int>1</int></Property>\n"
                                   "    </Process>\n")
                        .arg(out)}}));

    QProcess engine;
    start(engine, {QStringLiteral("--model"), path(QStringLiteral("copy.ovm"))});
    ASSERT_TRUE(engine.waitForStarted());
    // the writer makes its file before the first piece
    for (int i = 0; i < 3000 && !QFile::exists(out) && engine.state() == QProcess::Running; ++i)
    {
        QThread::msleep(10);
    }
    // Checked before the signal, so a copy that failed or was already finished shows up here, with
    // the engine's own messages.
    ASSERT_EQ(engine.state(), QProcess::Running) << engine.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(engine.processId()), SIGTERM);
    // Longer than in the other tests, because the engine still builds the overviews of a large
    // image after the stop.
    ASSERT_TRUE(engine.waitForFinished(20000));
    EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(engine.exitCode(), 1);
    const QString errors = QString::fromUtf8(engine.readAllStandardError());
    EXPECT_TRUE(errors.contains(QStringLiteral("Terminated (SIGTERM): the model run is aborted!")))
        << errors.toStdString();
    // The writer raises no error, so its name must not be in the output; the failure is that of
    // the run.
    EXPECT_FALSE(errors.contains(QStringLiteral("ImageWriter1"))) << errors.toStdString();

    GDALDataset* written = static_cast<GDALDataset*>(GDALOpen(out.toUtf8().constData(), GA_ReadOnly));
    ASSERT_NE(written, nullptr);
    // The file has its full size from the start, so this shows that it was closed as a readable
    // image, not that the pixels are all there.
    EXPECT_EQ(written->GetRasterXSize(), side);
    EXPECT_GT(written->GetRasterBand(1)->GetOverviewCount(), 0);
    GDALClose(written);
}

// A program that reads its standard input finds it empty and ends.
TEST_F(NMEngineProgramTest, AProgramReadsAnEmptyStandardInput)
{
    // cat returns at once on an empty input and read then fails, which "|| true" turns into
    // success. With an input left open, cat would wait without end.
    write(QStringLiteral("cat.ovm"), QString::fromLatin1(kRunModel)
                                         .replace(QStringLiteral("<string>true</string>"),
                                                  QStringLiteral("<string>sh -c \"cat; read line || true\"</string>")));
    QElapsedTimer timer;
    timer.start();
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("cat.ovm"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Below the 30 seconds after which run kills the engine, so a program that waited for input
    // would miss both limits.
    EXPECT_LT(timer.elapsed(), 20000);
}

// A copy from a reader to a writer, both in the workspace: a workspace named with bytes that
// are no UTF-8 reaches GDAL as named, and a writer never writes over the file its reader reads.
TEST_F(NMEngineProgramTest, ACopyInTheWorkspaceReadsAndWritesTheFilesAsNamed)
{
    // Needed before the names are made, both for the engine's arguments and for those of
    // gdal_translate below.
    NMFileNameCodec::install();
    const QString workspace = QFile::decodeName(QFile::encodeName(mDir.path()) + QByteArray("/ws\xfe"));
    ASSERT_TRUE(QDir().mkpath(workspace));
    write(QStringLiteral("dem.asc"), QStringLiteral("ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n"
                                                    "1 2 3\n4 5 6\n"));
    const QString dem = workspace + QStringLiteral("/dem.tif");
    // Not done with writeDem, which puts the image into the fixture's folder: here it has to lie
    // in the workspace with the odd name.
    ASSERT_EQ(QProcess::execute(QStringLiteral("gdal_translate"), {QStringLiteral("-q"), QStringLiteral("-ot"),
                                                                  QStringLiteral("Float32"),
                                                                  path(QStringLiteral("dem.asc")), dem}),
              0);
    QFile demFile(dem);
    ASSERT_TRUE(demFile.open(QIODevice::ReadOnly));
    // Kept for comparison after each run. The file is closed afterwards because the loop opens the
    // same object again, which fails on an open file.
    const QByteArray demBytes = demFile.readAll();
    demFile.close();
    const QString reader = QStringLiteral(
        "    <Process name=\"NMImageReader\">\n"
        "      <Property name=\"FileNames\"><stringlist><string>$[ORVANE:Workspace]$/dem.tif</string></stringlist>"
        "</Property>\n"
        "      <Property name=\"NMOutputComponentType\"><component_type>float</component_type></Property>\n"
        "    </Process>\n");
    const QString writer = QStringLiteral(
        "    <Process name=\"NMStreamingImageFileWriterWrapper\">\n"
        "      <Property name=\"InputComponents\"><list_stringlist><stringlist><string>ImageReader1</string>"
        "</stringlist></list_stringlist></Property>\n"
        "      <Property name=\"NMInputComponentType\"><component_type>float</component_type></Property>\n"
        "      <Property name=\"NMOutputComponentType\"><component_type>float</component_type></Property>\n"
        "      <Property name=\"FileNames\"><stringlist><string>$[ORVANE:Workspace]$/%1</string></stringlist>"
        "</Property>\n"
        "    </Process>\n");
    // The first case writes a new file and succeeds; the second names the reader's own input as
    // its output and has to be refused. Reader and writer use the workspace placeholder, so the
    // engine fills in the folder's name in both.
    const struct
    {
        const char* output;
        int exitCode;
        const char* error;
    } cases[] = {
        {"copy.tif", 0, nullptr},
        // the message shows the folder's name as text
        {"dem.tif", 1, "/dem.tif' of the step; it is not overwritten!"},
    };
    for (const auto& c : cases)
    {
        write(QStringLiteral("copy.ovm"),
              modelOf({{QStringLiteral("ImageReader1"), reader},
                       {QStringLiteral("ImageWriter1"), writer.arg(QLatin1String(c.output))}}));
        const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("copy.ovm")),
                                    QStringLiteral("--workspace"), workspace});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.output << r.err.toStdString();
        // A null pointer marks the case without an error message.
        if (c.error != nullptr)
        {
            EXPECT_TRUE(r.err.contains(QLatin1String(c.error))) << r.err.toStdString();
        }
        ASSERT_TRUE(demFile.open(QIODevice::ReadOnly));
        // In the refused case the image has to be unchanged, not merely present: opening it for
        // writing would already have cut it.
        EXPECT_EQ(demFile.readAll(), demBytes) << c.output;
        demFile.close();
    }
    // Looked for under the decoded name, so the copy lies in the folder with the raw byte and not
    // in one with a changed name.
    EXPECT_TRUE(QFile::exists(workspace + QStringLiteral("/copy.tif")));
}

TEST_F(NMEngineProgramTest, ModelFileExtensionIsMatchedWithoutCase)
{
    // The same model under two other names: one differs from the known extension in case and runs,
    // the other is a valid model with an extension the engine does not take and is refused before
    // it is read.
    write(QStringLiteral("M.OVM"), kRunModel);
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("M.OVM"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    write(QStringLiteral("m.xml"), kRunModel);
    const EngineResult other = run({QStringLiteral("--model"), path(QStringLiteral("m.xml"))});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_TRUE(matches(lineForm("ERROR", "doModel", "Invalid model specified!") + "$", other.err)) << other.err.toStdString();
}

// ------------------------------------------------------------------ YAML run files

struct RunFileCase
{
    const char* fileName;
    const char* content;
    int exitCode;
    // A pattern without a closing "$" leaves room for further lines, which suits messages that
    // come from the YAML library.
    const char* errorPattern; // nullptr: no output on standard error
};

// GoogleTest finds this by the type of its argument and prints the run file itself when a case
// fails, in place of the bytes of the struct.
void PrintTo(const RunFileCase& c, std::ostream* os)
{
    *os << c.fileName << " with " << c.content;
}

class NMEngineRunFileCase : public NMEngineProgramTest, public ::testing::WithParamInterface<RunFileCase>
{
};

TEST_P(NMEngineRunFileCase, RunFileIsReadAsGiven)
{
    const RunFileCase& c = GetParam();
    // Cases may share a file name, as several do with a.yaml, because the fixture makes a new
    // folder for each of them.
    write(QString::fromLatin1(c.fileName), QString::fromLatin1(c.content));
    const EngineResult r = run({QStringLiteral("--model"), path(QString::fromLatin1(c.fileName))});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    // Without a pattern standard error has to be empty, so a run file that is accepted may not
    // bring even a warning.
    if (c.errorPattern == nullptr)
    {
        EXPECT_EQ(r.err, QString());
    }
    else
    {
        EXPECT_TRUE(matches(QString::fromLatin1(c.errorPattern), r.err)) << r.err.toStdString();
    }
}

// The first two cases run: extensions in other cases are taken, and "Off" is a valid switch. The
// others fail with 1, for a missing section, a value of the wrong kind, broken YAML or no model
// file. The last one shows that m.ovm, though it lies beside the run file, is looked for in the
// current folder.
INSTANTIATE_TEST_SUITE_P(
    Files, NMEngineRunFileCase,
    ::testing::Values(
        RunFileCase{"a.YML", "EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n", 0, nullptr},
        RunFileCase{"a.Yaml", "EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n  logprovenance: Off\n", 0, nullptr},
        RunFileCase{"a.yaml", "ModelConfig:\n  root: {Description: x}\n", 1,
                    "^ERROR - ORVANE_engine::doModel, l. \\d+: No 'EngineConfig' found in YAML file!\n$"},
        RunFileCase{"a.yaml", "EngineConfig:\n  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n  logprovenance: maybe\n", 1,
                    "^ERROR - ORVANE_engine::doModel, l. \\d+: ERROR: \\S.*\n$"},
        RunFileCase{"a.yaml", "EngineConfig:\n  modelfile: [a, b]\n", 1, "^ERROR - ORVANE_engine::doModel, l. \\d+: ERROR: \\S"},
        RunFileCase{"a.yaml", "EngineConfig: {modelfile: x\n", 1, "^ERROR - ORVANE_engine::doModel, l. \\d+: ERROR: \\S"},
        RunFileCase{"a.yaml", "EngineConfig:\n  workspace: /tmp\n", 1,
                    "^ERROR - ORVANE_engine::doModel, l. \\d+: Invalid model specified!\n$"},
        // a plain relative name is resolved against the current folder, not the run file's
        RunFileCase{"a.yaml", "EngineConfig:\n  modelfile: m.ovm\n", 1, " ERROR: .*m\\.ovm"}));

TEST_F(NMEngineProgramTest, RunFileOpensItsLogFileAndReportsUnknownComponents)
{
    // The model holds root, so its entry is accepted; nothere is no component of it. The log file
    // is named in the same text, and the error has to be found in that log.
    write(QStringLiteral("run.yaml"), QStringLiteral("EngineConfig:\n"
                                                     "  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n"
                                                     "  logfile: $[ORVANE:ConfigPath]$/yaml.log\n"
                                                     "ModelConfig:\n"
                                                     "  root: {Description: top}\n"
                                                     "  nothere: {Description: x}\n"));
    const EngineResult r = run({QStringLiteral("--model"), path(QStringLiteral("run.yaml"))});
    EXPECT_EQ(r.exitCode, 1);
    const QString log = read(QStringLiteral("yaml.log"));
    EXPECT_TRUE(log.startsWith(QStringLiteral("orvaneengine - "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR - Model Configuration: Couldn't find component 'nothere'!")));
    // a configuration with errors runs nothing
    EXPECT_FALSE(log.contains(QStringLiteral("Executing model root"))) << log.toStdString();
    // The two errors follow each other without a line break, as they are written to the log
    // without one. The end of the log is compared, so nothing may come after the refusal to run.
    EXPECT_TRUE(log.endsWith(QStringLiteral("ERROR - Model Configuration: Couldn't find component 'nothere'!"
                                            "ERROR - Model Configuration: The model does not run, as its "
                                            "configuration has errors!")))
        << log.toStdString();

    // a log file named on the command line wins over the run file's
    const EngineResult cli = run({QStringLiteral("--logfile"), path(QStringLiteral("cli.log")), QStringLiteral("--model"),
                                  path(QStringLiteral("run.yaml"))});
    EXPECT_TRUE(read(QStringLiteral("cli.log")).contains(QStringLiteral("Couldn't find component 'nothere'!")));
    // The first run's log is unchanged to the character, so the second run did not open the file
    // named in the YAML text.
    EXPECT_EQ(read(QStringLiteral("yaml.log")), log);
}

TEST_F(NMEngineProgramTest, RunFileNamesModelAndLogFileInTheWorkspace)
{
    // Both placeholders in the run file stand for the folder from the command line, so the
    // workspace has to be known before the names of the model and the log file are filled in.
    write(QStringLiteral("ws/m.ovm"), kRunModel);
    write(QStringLiteral("inws.yaml"), QStringLiteral("EngineConfig:\n"
                                                      "  modelfile: $[ORVANE:Workspace]$/m.ovm\n"
                                                      "  logfile: $[ORVANE:Workspace]$/run.log\n"));
    const EngineResult r =
        run({QStringLiteral("--model"), path(QStringLiteral("inws.yaml")), QStringLiteral("--workspace"),
             path(QStringLiteral("ws"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString log = read(QStringLiteral("ws/run.log"));
    EXPECT_TRUE(log.startsWith(QStringLiteral("orvaneengine - "))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" INFO: Model Controller: Executing model root")));
}

TEST_F(NMEngineProgramTest, WorkspacePrecedenceCommandLineRunFileStoredCurrentFolder)
{
    QDir(mDir.path()).mkpath(QStringLiteral("yamlws"));
    QDir(mDir.path()).mkpath(QStringLiteral("storedws"));
    // Provenance is switched on in the run file, as the folder in which the .provn file appears
    // shows which workspace was used.
    const QString runFile = QStringLiteral("EngineConfig:\n"
                                           "  modelfile: $[ORVANE:ConfigPath]$/m.ovm\n"
                                           "  logprovenance: yes\n");
    // The added key has the same indentation as the keys above it, so it belongs to EngineConfig.
    write(QStringLiteral("with.yaml"), runFile + QStringLiteral("  workspace: $[ORVANE:ConfigPath]$/yamlws\n"));
    write(QStringLiteral("without.yaml"), runFile);

    EXPECT_EQ(run({QStringLiteral("--model"), path(QStringLiteral("without.yaml"))}).exitCode, 0);
    // The steps go from the weakest source to the strongest, and the weaker ones stay in place:
    // here none is given, and the current folder is used.
    EXPECT_EQ(provFiles(QStringLiteral("cwd")).size(), 1);

    // The same run file as before, so the stored setting is the sole difference.
    storeWorkspace(path(QStringLiteral("storedws")));
    EXPECT_EQ(run({QStringLiteral("--model"), path(QStringLiteral("without.yaml"))}).exitCode, 0);
    EXPECT_EQ(provFiles(QStringLiteral("storedws")).size(), 1);

    // The stored workspace is still there and has to give way to the one in the run file.
    EXPECT_EQ(run({QStringLiteral("--model"), path(QStringLiteral("with.yaml"))}).exitCode, 0);
    EXPECT_EQ(provFiles(QStringLiteral("yamlws")).size(), 1);

    EXPECT_EQ(run({QStringLiteral("--model"), path(QStringLiteral("with.yaml")), QStringLiteral("--workspace"),
                   path(QStringLiteral("ws"))})
                  .exitCode,
              0);
    EXPECT_EQ(provFiles(QStringLiteral("ws")).size(), 1);
    // Still the one file of the step before, so the command line replaced the run file's workspace
    // and did not add to it.
    EXPECT_EQ(provFiles(QStringLiteral("yamlws")).size(), 1);
}

// A batch system ends a run that outlasts its time with SIGTERM, and with SIGKILL when the run
// does not end soon after: either way the program the run started must end with the engine, and
// a terminated run fails.
TEST_F(NMEngineProgramTest, AnEndedEngineEndsItsProgram)
{
    const QString pidFile = path(QStringLiteral("child.pid"));
    // The shell writes its own pid ($$) and then becomes the sleep through exec, which keeps the
    // pid. The number in the file is therefore that of the program to be ended, with no shell
    // between it and the engine.
    write(QStringLiteral("sleep.ovm"),
          QString::fromLatin1(kRunModel)
              .replace(QStringLiteral("<string>true</string>"),
                       QStringLiteral("<string>sh -c \"echo $$ > %1; exec sleep 60\"</string>").arg(pidFile)));
    for (const int signal : {SIGTERM, SIGKILL})
    {
        // Without this the second round would read the pid of the first program, which is gone
        // already, and pass at once.
        QFile::remove(pidFile);
        QProcess engine;
        engine.start(QStringLiteral(NM_ENGINE_PATH), {QStringLiteral("--model"), path(QStringLiteral("sleep.ovm"))});
        ASSERT_TRUE(engine.waitForStarted());
        QString pidText;
        // Waits up to 200 times 50 ms, which is 10 seconds, for the program to write its pid; a
        // missing file and an empty one both mean that it has not.
        for (int i = 0; i < 200 && pidText.isEmpty(); ++i)
        {
            QThread::msleep(50);
            pidText = read(QStringLiteral("child.pid")).trimmed();
            if (pidText == QStringLiteral("<missing>"))
            {
                pidText.clear();
            }
        }
        ASSERT_FALSE(pidText.isEmpty()) << "the program did not start";
        const pid_t child = static_cast<pid_t>(pidText.toLong());
        ::kill(static_cast<pid_t>(engine.processId()), signal);
        ASSERT_TRUE(engine.waitForFinished(10000));
        // SIGKILL gives a process no chance to act, so there is no exit code or message to expect;
        // in that case just the program's end is checked, which the engine has to have arranged
        // beforehand.
        if (signal == SIGTERM)
        {
            EXPECT_EQ(engine.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(engine.exitCode(), 1);
            EXPECT_TRUE(QString::fromUtf8(engine.readAllStandardError())
                            .contains(QStringLiteral("Terminated (SIGTERM): the model run is aborted!")));
        }

        // the program is gone (or a zombie waiting for the system to collect it) soon after
        EXPECT_TRUE(nmEndsSoon(child)) << "signal " << signal;
    }
}
