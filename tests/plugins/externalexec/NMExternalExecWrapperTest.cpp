/*
 * Tests the wrapper that runs an external program as a step of a model, first on its own and then
 * linked to a controller, a logger and a root component. Most tests set a command and perhaps an
 * environment, call runStep, and read the result back from two places: the messages caught by
 * logSpy and the provenance attributes of the wrapper. The messages add up over all steps of one
 * test, so a test with several steps looks for text that tells them apart.
 */
#include <chrono>
#include <string>
#include <thread>

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include "NMExternalExecWrapper.h"
#include "NMExternalExecWrapperFactory.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"

namespace
{
// prints each of its arguments after the program name between brackets, one a line
const QString echoArgs = QStringLiteral("sh -c \"for a; do echo [$a]; done\" argv0");

TEST(NMExternalExecPlugin, IsLoadedFromTheLibFolderAsTheSinkExternalExec)
{
    nmplugintest::expectPlugin<NMExternalExecWrapper, NMExternalExecWrapperFactory>(
        "libexternalexecplugin.so", "NMExternalExecWrapper", "ExternalExec", true);
}

TEST(NMExternalExecWrapper, FreshProcessShowsOnlyItsCommandAndEnvironment)
{
    NMExternalExecWrapper w;
    EXPECT_TRUE(w.objectName().isEmpty());
    EXPECT_TRUE(w.getCommand().isEmpty());
    EXPECT_TRUE(w.getEnvironment().isEmpty());
    EXPECT_FALSE(w.isInitialised());
    // A property shown to the user returns a display name, while a hidden one returns an empty
    // string, which the loop below relies on.
    EXPECT_EQ(w.getUserProperty(QStringLiteral("Command")), QStringLiteral("Command"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("Environment")), QStringLiteral("Environment"));
    for (const char* hidden : {"NMInputComponentType", "NMOutputComponentType", "InputNumDimensions"})
    {
        EXPECT_TRUE(w.getUserProperty(QLatin1String(hidden)).isEmpty()) << hidden;
    }
    // it passes no data, whatever is asked for
    for (unsigned int idx : {0u, 1u, 7u})
    {
        // The wrapper object itself exists for every index asked for here, and only its content is
        // null, so the two are checked separately.
        const QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(idx);
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out->getDataObject(), nullptr);
        EXPECT_TRUE(out->getOTBTab().IsNull());
    }

    // The spy counts from here on: two equal setCommand calls and one setEnvironment call make the
    // 3 expected below.
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setCommand({"true"});
    w.setCommand({"true"});
    w.setEnvironment({{"A=1"}});
    // a setter emits whether or not the value changed
    EXPECT_EQ(changed.count(), 3);

    w.instantiateObject();
    EXPECT_TRUE(w.isInitialised());
    EXPECT_EQ(w.objectName(), QStringLiteral("NMExternalExecWrapper"));
}

class NMExternalExecRun : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        // The tests look for the DEBUG lines that list the environment entries, so the level has
        // to let them through.
        ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_DEBUG);
        // The fixture keeps only a plain pointer to the wrapper it hands to addProcess, and does
        // not delete it itself.
        exec = addProcess(QStringLiteral("ExternalExec"), new NMExternalExecWrapper());
    }

    /*! Links and runs the process for the root's current step. */
    void runStep()
    {
        // Linking has to come before the update, as it prepares the process the update runs. The 0
        // stays the same for all steps; the root's iteration step selects the command.
        exec->linkInPipeline(0, ctrl.getRepository());
        exec->update();
    }

    /*! The exception a step throws, of \a type; its description, or "" without one. */
    std::string stepError(NMMfwException::ExceptionType type)
    {
        // Type and source are checked only if something is thrown, so a caller must compare the
        // returned text to notice a step that did not fail.
        try
        {
            runStep();
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), type);
            EXPECT_EQ(e.getSource(), "ExternalExec");
            return e.getDescription();
        }
        return "";
    }

    /*! What the programs printed: the log's continuation messages, each chunk of output with the
     *  blank the logger puts after it taken off. */
    QString programOutput() const
    {
        QString text;
        for (const QList<QVariant>& args : logSpy)
        {
            const QString msg = args.at(0).toString();
            // Only messages ending in a line break and a blank count as output: "[word]\n " gives
            // "[word]\n". A chunk without a final line break would be left out, so the programs
            // read this way end with an echo.
            if (msg.endsWith(QLatin1String("\n ")))
            {
                text += msg.chopped(1);
            }
        }
        return text;
    }

    /*! Everything logged, one message after the other. */
    QString logText() const
    {
        QString text;
        for (const QList<QVariant>& args : logSpy)
        {
            text += args.at(0).toString();
        }
        return text;
    }

    // Finds the provenance attribute by its prefix; the "=" in it keeps a key from matching a
    // longer name. Without a match the string is null, which fails a comparison with any expected
    // text.
    QString attribute(const QString& key) const
    {
        for (const QString& attr : exec->getRunTimeParaProvN())
        {
            if (attr.startsWith(QStringLiteral("nm:%1=").arg(key)))
            {
                return attr;
            }
        }
        return QString();
    }

    NMExternalExecWrapper* exec = nullptr;
};

TEST_F(NMExternalExecRun, QuotesGroupAnArgumentAndTheOutputReachesTheLog)
{
    // The shell takes the first word after its script as $0, so argv0 is not printed and the loop
    // starts with "a b".
    exec->setCommand({echoArgs + QStringLiteral(" \"a b\" word")});
    runStep();
    EXPECT_EQ(programOutput(), QStringLiteral("[a b]\n[word]\n"));
    EXPECT_EQ(attribute(QStringLiteral("Command")),
              QStringLiteral("nm:Command=\"sh -c 'for a; do echo [$a]; done' argv0 'a b' word\""));
}

TEST_F(NMExternalExecRun, ASubstitutedValueStaysOneArgument)
{
    // a value that would add an option and a file to a command evaluated as a whole
    ctrl.getComponent(QStringLiteral("ExternalExec"))->setDescription(QStringLiteral("x -rf \"/home\" y"));
    // The description holds four words. Were it inserted before the command is split, the shell
    // would print [x], [-rf], [/home] and [y] on separate lines.
    exec->setCommand({echoArgs + QStringLiteral(" $[ExternalExec:Description]$ \"$[math: 1 + 2]$ apples\" end")});
    runStep();
    EXPECT_EQ(programOutput(), QStringLiteral("[x -rf \"/home\" y]\n[3 apples]\n[end]\n"));
    EXPECT_EQ(attribute(QStringLiteral("Command")),
              QStringLiteral("nm:Command=\"sh -c 'for a; do echo [$a]; done' argv0 'x -rf '/home' y' '3 apples' end\""));
}

TEST_F(NMExternalExecRun, ThreeQuotesStandForOne)
{
    // Read from the left: one quote opens the argument, three give a literal quote before hi, and
    // of the four after it three give another literal quote and the last closes the argument.
    exec->setCommand({echoArgs + QStringLiteral(" \"say \"\"\"hi\"\"\"\" plain")});
    runStep();
    EXPECT_EQ(programOutput(), QStringLiteral("[say \"hi\"]\n[plain]\n"));
}

TEST_F(NMExternalExecRun, EnvironmentEntriesAreAddedToTheInheritedOnes)
{
    qputenv("NM_INHERITED", "kept");
    exec->setCommand({QStringLiteral("sh -c \"echo KEY=$KEY PATHX=$PATHX A=$A NM_INHERITED=$NM_INHERITED\"")});
    // An entry is split at its first "=", so A gets "b=c". NOVALUE has no "=" and "=value" has no
    // name, so both are skipped with a warning.
    exec->setEnvironment({{"KEY=1", "PATHX=\"x y\"", "NOVALUE", "A=b=c", "=value"}});
    runStep();
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("KEY=1 PATHX=x y A=b=c NM_INHERITED=kept\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: NMExternalExecWrapper - skipped invalid key=value pair 'NOVALUE'!")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: NMExternalExecWrapper - skipped invalid key=value pair '=value'!")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("DEBUG: A=b=c"))) << log.toStdString();
    // The attribute lists the entries as they were given, including the two skipped ones; only the
    // value of KEY is masked, and double quotes become single ones.
    EXPECT_EQ(attribute(QStringLiteral("Environment")),
              QStringLiteral("nm:Environment=\"KEY=*** PATHX='x y' NOVALUE A=b=c =value\""));
    // The variable belongs to the test process itself, so it is removed for the tests that follow.
    // The checks above are EXPECTs, which do not leave the test early.
    qunsetenv("NM_INHERITED");
}

TEST_F(NMExternalExecRun, QuotesAroundAnEntryOrItsNameAreNoPartOfTheName)
{
    exec->setCommand({QStringLiteral("sh -c \"echo MY_TOKEN=$MY_TOKEN WHOLE=$WHOLE NAMED=$NAMED\"")});
    // Quotes may enclose the whole entry or just its name. In the last entry nothing is left of
    // the name once the quotes are gone, so it is skipped.
    exec->setEnvironment({{"\"MY_TOKEN=x\"", "\"WHOLE=a b\"", "\"NAMED\"=v", "\"\"=lost"}});
    runStep();
    const QString log = logText();
    EXPECT_TRUE(log.contains(QStringLiteral("MY_TOKEN=x WHOLE=a b NAMED=v\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("WARNING: NMExternalExecWrapper - skipped invalid key=value pair '\"\"=lost'!")))
        << log.toStdString();
}

// An entry as it is set, and the form in which log and provenance show it; the two are equal when
// nothing is to be masked.
struct SecretCase
{
    const char* entry;
    const char* shown;
};

class NMExternalExecSecrets : public NMExternalExecRun, public ::testing::WithParamInterface<SecretCase>
{
};

TEST_P(NMExternalExecSecrets, ValuesOfSecretsAreMaskedInLogAndProvenance)
{
    const QString entry = QLatin1String(GetParam().entry);
    const QString name = entry.section(QLatin1Char('='), 0, 0);
    exec->setCommand({QStringLiteral("sh -c \"echo got=$%1\"").arg(name)});
    exec->setEnvironment({{entry}});
    runStep();
    const QString log = logText();
    // the program still gets the value
    EXPECT_TRUE(log.contains(QStringLiteral("got=%1\n").arg(entry.section(QLatin1Char('='), 1)))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("DEBUG: %1").arg(QLatin1String(GetParam().shown)))) << log.toStdString();
    EXPECT_EQ(attribute(QStringLiteral("Environment")),
              QStringLiteral("nm:Environment=\"%1\"").arg(QLatin1String(GetParam().shown)));
    // The program itself prints the value after "got=", so the log is searched for the whole entry
    // and not for the value alone. An entry shown unmasked has to be in the log, hence the
    // condition.
    if (QLatin1String(GetParam().shown) != entry)
    {
        EXPECT_FALSE(log.contains(entry)) << log.toStdString();
    }
}

// The names cover upper, lower and mixed case; LANGUAGE is the counterexample whose value stays
// readable.
INSTANTIATE_TEST_SUITE_P(Names, NMExternalExecSecrets,
                         ::testing::Values(SecretCase{"API_KEY=abc123", "API_KEY=***"},
                                           SecretCase{"GitHub_Token=ghp_x", "GitHub_Token=***"},
                                           SecretCase{"DB_PASSWORD=hunter2", "DB_PASSWORD=***"},
                                           SecretCase{"client_secret=s3", "client_secret=***"},
                                           SecretCase{"LANGUAGE=en", "LANGUAGE=en"}));

TEST_F(NMExternalExecRun, AnEmptyEnvironmentListKeepsTheInheritedOne)
{
    qputenv("NM_INHERITED", "kept");
    exec->setCommand({QStringLiteral("sh -c \"echo NM_INHERITED=$NM_INHERITED\"")});
    runStep();
    EXPECT_TRUE(logText().contains(QStringLiteral("NM_INHERITED=kept\n"))) << logText().toStdString();
    EXPECT_EQ(attribute(QStringLiteral("Environment")), QStringLiteral("nm:Environment=\"\""));
    qunsetenv("NM_INHERITED");
}

TEST_F(NMExternalExecRun, EachStepRunsItsOwnCommandWithItsOwnEnvironment)
{
    // Both commands print A and B side by side, so a leftover A would turn "second 2" into "second
    // 12". Iteration steps count from 1, and step 1 takes the first item of each list.
    exec->setCommand({QStringLiteral("sh -c \"echo first $A$B\""), QStringLiteral("sh -c \"echo second $A$B\"")});
    exec->setEnvironment({{"A=1"}, {"B=2"}});
    root->setIterationStep(1);
    runStep();
    root->setIterationStep(2);
    runStep();
    // the second step starts again from the inherited environment: A is gone
    EXPECT_TRUE(logText().contains(QStringLiteral("first 1\n"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("second 2\n"))) << logText().toStdString();
}

TEST_F(NMExternalExecRun, OutputArrivingInChunksIsLoggedChunkByChunk)
{
    // The pause separates the two writes, so that they are read as two chunks and not as one.
    exec->setCommand({QStringLiteral("sh -c \"echo one; sleep 0.3; echo two\"")});
    runStep();
    QStringList chunks;
    for (const QList<QVariant>& args : logSpy)
    {
        if (args.at(0).toString().contains(QLatin1String("one")) || args.at(0).toString().contains(QLatin1String("two")))
        {
            chunks << args.at(0).toString();
        }
    }
    // no line break added and no time: the program's own lines shape the log
    EXPECT_EQ(chunks, (QStringList{"one\n ", "two\n "}));
}

TEST_F(NMExternalExecRun, ExitCodesAndSignalsOfTheProgramLeaveTheStepDone)
{
    // The first program ends with a non-zero code; the second prints a line and then kills its own
    // shell, whose process id is $$.
    for (const char* command : {"false", "sh -c \"echo dying; kill -9 $$\""})
    {
        exec->setCommand({QLatin1String(command)});
        EXPECT_NO_THROW(runStep()) << command;
    }
    EXPECT_TRUE(logText().contains(QStringLiteral("dying\n")));
    EXPECT_FALSE(logText().contains(QStringLiteral("ERROR")));
}

TEST_F(NMExternalExecRun, AProgramThatCannotBeStartedFailsTheStep)
{
    exec->setCommand({QStringLiteral("no-such-program-here --help")});
    // rfind with position 0 matches only at the start, so this is a prefix test; the system's
    // reason follows the prefix.
    const std::string error = stepError(NMMfwException::NMProcess_ExecutionError);
    EXPECT_EQ(error.rfind("NMExternalExecWrapper::update() - the program 'no-such-program-here' could not be started: ", 0),
              0u)
        << error;
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;

    exec->setCommand({});
    EXPECT_EQ(stepError(NMMfwException::NMProcess_ExecutionError)
                  .rfind("NMExternalExecWrapper::update() - the program '' could not be started: ", 0),
              0u);
}

TEST_F(NMExternalExecRun, ACommandWhoseExpressionFailsFailsTheLinking)
{
    exec->setCommand({QStringLiteral("echo $[Nobody:Description]$")});
    ::testing::internal::CaptureStderr();
    // The expression names a component the model does not have. The error stream is captured
    // around the call to keep its messages out of the test's output.
    EXPECT_EQ(stepError(NMMfwException::NMProcess_InvalidParameter), "'NMExternalExecWrapper'");
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(exec->getRunTimeParaProvN().isEmpty());
}

TEST_F(NMExternalExecRun, AnAbortKillsTheRunningProgram)
{
    // With exec, sleep takes the place of the shell, so the kill hits the sleeping program itself
    // and leaves no child that holds the output open.
    exec->setCommand({QStringLiteral("sh -c \"echo started; exec sleep 30\"")});
    exec->linkInPipeline(0, ctrl.getRepository());
    // the abort comes from another thread while the model's thread waits in update
    std::thread aborter([this] {
        // The delay gives the program time to start and print its line, which is checked below.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        exec->abortExecution();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_NO_THROW(exec->update());
    // A thread that is still joinable when destroyed ends the whole test program, so it is joined
    // before the checks. A time under 10 of the 30 seconds shows that the program did not run to
    // its end.
    aborter.join();
    EXPECT_LT(timer.elapsed(), 10000);
    EXPECT_TRUE(logText().contains(QStringLiteral("started\n"))) << logText().toStdString();
    EXPECT_TRUE(logText().contains(QStringLiteral("Process killed!"))) << logText().toStdString();
}

TEST_F(NMExternalExecRun, WithoutItsPlatformProcessNothingRuns)
{
    exec->setCommand({QStringLiteral("true")});
    exec->linkInPipeline(0, ctrl.getRepository());
    // Linking created the process object and the reset drops it again; reading output then only
    // warns, while an update throws.
    exec->reset();
    exec->readOutput();
    EXPECT_TRUE(logText().contains(QStringLiteral("WARNING: External Process is NULL!"))) << logText().toStdString();
    try
    {
        exec->update();
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getDescription(), "NMExternalExecWrapper::update() - external process object is NULL!");
    }
    // an abort without a program does nothing
    exec->abortExecution();
    EXPECT_FALSE(logText().contains(QStringLiteral("Process killed!")));
}

} // namespace
