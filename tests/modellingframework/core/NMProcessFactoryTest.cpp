/*
 * Checks how process plug-ins are found, registered and turned into process objects. The fixture
 * builds an installation folder with stub libraries in its lib folder and points the factory at
 * the neighbouring bin folder; loading happens on the first request, not when the path is set.
 * Tests then compare the registered names and the text written to the error stream, and create
 * processes by class name or alias. A second, parameterised suite covers program folders from
 * which nothing can be loaded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMWrapperFactory.h"

namespace
{
// The build has to define NM_STUB_PLUGIN_DIR as a string literal, since QStringLiteral accepts
// nothing else.
const QString kStubDir = QStringLiteral(NM_STUB_PLUGIN_DIR);

QStringList diagnosticLines(const std::string& err)
{
    // Empty parts are dropped, so the line break at the end of the output does not count as
    // another message.
    return QString::fromStdString(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString diagnostic(const char* level, const QString& msg)
{
    // Yields a pattern for one whole line. The source line number may be any digits, so moving
    // code in the loader does not break the tests, while the message is escaped because it can
    // contain characters with a meaning in patterns. The function names must match the output
    // letter for letter.
    return QStringLiteral("^%1 - NMProcessFactory::initializePrcessLibrary\\(\\)::initializeProcessLibrary, l\\. \\d+: %2$")
        .arg(QLatin1String(level), QRegularExpression::escape(msg));
}
} // namespace

/*! An installation prefix whose lib folder holds the stub plug-ins, a copy of one of them,
 *  a link to another, a library that is no plug-in and a broken file. */
class NMProcessFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mPrefix.isValid());
        // the program folder <prefix>/bin need not exist
        QDir prefix(mPrefix.path());
        ASSERT_TRUE(prefix.mkpath(QStringLiteral("lib")));
        mLib = prefix.filePath(QStringLiteral("lib"));

        for (const char* name : {"libnmstubreaderplugin.so", "libnmstubtwinplugin.so", "libnmstubwriterplugin.so",
                                 "libnmstubhelper.so"})
        {
            // A failed copy ends only stage(), not SetUp(), but it is still recorded as a fatal
            // failure of the test.
            stage(QString::fromLatin1(name), QString::fromLatin1(name));
        }
        // the same plug-in a second time, and names the loader must not open
        stage(QStringLiteral("libnmstubwriterplugin.so"), QStringLiteral("libnmstubwriterzcopyplugin.so"));
        // The ending ".so.1" keeps this file out of the candidates although its name contains
        // "plugin". The link that follows has a fitting name and is left out as well.
        stage(QStringLiteral("libnmstubhelper.so"), QStringLiteral("libnmstubhelperplugin.so.1"));
        ASSERT_TRUE(QFile::link(QDir(mLib).filePath(QStringLiteral("libnmstubhelper.so")),
                                QDir(mLib).filePath(QStringLiteral("libnmstublinkplugin.so"))));
        // The name fits a plug-in but the content cannot be loaded. The tests expect no registered
        // name and no message for it.
        QFile junk(QDir(mLib).filePath(QStringLiteral("libjunkplugin.so")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("not a library");
        junk.close();

        // Set last, when the lib folder is complete; the factory reaches that folder from the bin
        // path beside it.
        mFactory.setOrvanePath(prefix.filePath(QStringLiteral("bin")));
    }

    void stage(const QString& built, const QString& name)
    {
        ASSERT_TRUE(QFile::copy(QDir(kStubDir).filePath(built), QDir(mLib).filePath(name))) << built.toStdString();
    }

    /*! Loads the plug-ins and returns what the loader wrote to the error stream. */
    QStringList load()
    {
        ::testing::internal::CaptureStderr();
        // This call triggers the loading, so it has to stand between the start and the end of the
        // capture. A capture that is started must be ended before another one begins.
        mRegistered = mFactory.getRegisteredComponents();
        return diagnosticLines(::testing::internal::GetCapturedStderr());
    }

    // Declared before the factory and hence destroyed after it, so the folder outlives the factory
    // that loaded libraries from it.
    QTemporaryDir mPrefix;
    QString mLib;
    NMProcessFactory mFactory;
    QStringList mRegistered;
};

TEST_F(NMProcessFactoryTest, RegistersPluginsByAliasAndReportsClashes)
{
    const QStringList lines = load();
    // The built-in readers come first, then the plug-ins in the order of their file names. The
    // reader's file precedes the twin's, so the reader gets the alias StubReader and the twin
    // falls back to its class name.
    EXPECT_EQ(mRegistered, (QStringList{QStringLiteral("ImageReader"), QStringLiteral("TableReader"),
                                        QStringLiteral("StubReader"), QStringLiteral("NMStubTwinWrapper"),
                                        QStringLiteral("StubWriter")}));

    // The two kinds of clash end differently. A repeated alias is a warning and the process stays
    // available under its class name; a repeated class name, here from the copied writer, is an
    // error and the copy is not registered.
    ASSERT_EQ(lines.size(), 2) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines.at(0).contains(QRegularExpression(diagnostic(
        "WARNING", QStringLiteral("Process component alias 'StubReader' has already been registered! We'll use its "
                                  "full class name instead: 'NMStubTwinWrapper'!")))))
        << lines.at(0).toStdString();
    EXPECT_TRUE(lines.at(1).contains(QRegularExpression(diagnostic(
        "ERROR", QStringLiteral("Process component 'NMStubWriterWrapper' has already been registered! We'd better "
                                "skip this one!")))))
        << lines.at(1).toStdString();

    // the skipped duplicate is kept with the others until the process factory ends
    EXPECT_EQ(mFactory.findChildren<NMWrapperFactory*>().size(), 4);

    // loaded once: later calls neither load again nor report again
    EXPECT_TRUE(load().isEmpty());
    // Two built-in readers and three plug-ins; the second load() must not append them again.
    EXPECT_EQ(mRegistered.size(), 5);
}

TEST_F(NMProcessFactoryTest, KeepsThePluginFactoriesOfAnotherThreadsFirstCall)
{
    // a model run's thread asks first in the desktop program; the factories it makes there are
    // still the process factory's, and go with it
    QThread* loader = QThread::create([this] { mRegistered = mFactory.getRegisteredComponents(); });
    loader->start();
    // Once wait() has returned true the thread has ended, so mRegistered can be read here without
    // a lock. The limit of one minute turns a deadlock in the loader into a failure.
    ASSERT_TRUE(loader->wait(60000));
    delete loader;

    EXPECT_EQ(mRegistered.size(), 5);
    const QList<NMWrapperFactory*> factories = mFactory.findChildren<NMWrapperFactory*>();
    ASSERT_EQ(factories.size(), 4);
    for (const NMWrapperFactory* factory : factories)
    {
        // Qt requires a child object to live in the thread of its parent. Factories made in the
        // worker thread must therefore have been moved before they became children of the process
        // factory.
        EXPECT_EQ(factory->thread(), mFactory.thread());
    }
    std::unique_ptr<NMProcess> writer(mFactory.createProcessFromAlias(QStringLiteral("StubWriter")));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->isSink());
}

TEST_F(NMProcessFactoryTest, CreatesProcessesByClassNameAndAlias)
{
    // No load() is needed first, as the request itself loads the plug-ins. The process comes
    // without a parent, which leaves its deletion to the caller, here the unique_ptr.
    std::unique_ptr<NMProcess> reader(mFactory.createProcessFromAlias(QStringLiteral("StubReader")));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->objectName(), QStringLiteral("NMStubReaderWrapper"));
    EXPECT_EQ(reader->parent(), nullptr);
    EXPECT_FALSE(reader->isSink());

    // the second plug-in with the alias is offered under its class name
    std::unique_ptr<NMProcess> twin(mFactory.createProcessFromAlias(QStringLiteral("NMStubTwinWrapper")));
    ASSERT_NE(twin, nullptr);
    EXPECT_EQ(twin->objectName(), QStringLiteral("NMStubTwinWrapper"));

    std::unique_ptr<NMProcess> writer(mFactory.createProcess(QStringLiteral("NMStubWriterWrapper")));
    ASSERT_NE(writer, nullptr);
    EXPECT_TRUE(writer->isSink());

    // createProcess accepts class names only: an alias gives null, and so does the class of the
    // helper library, which was not registered. Unknown aliases give an empty name and a null
    // process instead of an exception.
    EXPECT_EQ(mFactory.createProcess(QStringLiteral("StubReader")), nullptr);
    EXPECT_EQ(mFactory.createProcess(QStringLiteral("NMStubHelperWrapper")), nullptr);
    EXPECT_EQ(mFactory.procNameFromAlias(QStringLiteral("StubWriter")), QStringLiteral("NMStubWriterWrapper"));
    EXPECT_EQ(mFactory.procNameFromAlias(QStringLiteral("Unknown")), QString());
    EXPECT_EQ(mFactory.createProcessFromAlias(QStringLiteral("Unknown")), nullptr);
}

TEST_F(NMProcessFactoryTest, CreatesTheBuiltInReaders)
{
    for (const char* alias : {"ImageReader", "TableReader"})
    {
        const QString className = mFactory.procNameFromAlias(QString::fromLatin1(alias));
        // The built-in alias is the class name without "NM": ImageReader stands for NMImageReader.
        EXPECT_EQ(className, QStringLiteral("NM") + QString::fromLatin1(alias));
        std::unique_ptr<NMProcess> proc(mFactory.createProcessFromAlias(QString::fromLatin1(alias)));
        ASSERT_NE(proc, nullptr) << alias;
        EXPECT_EQ(proc->objectName(), className);
        EXPECT_EQ(proc->metaObject()->className(), className);
        EXPECT_FALSE(proc->isSink());
        EXPECT_FALSE(mFactory.isSink(QString::fromLatin1(alias) + QStringLiteral("1")));
        // by class name only
        EXPECT_EQ(mFactory.createProcess(QString::fromLatin1(alias)), nullptr);
    }
}

TEST_F(NMProcessFactoryTest, SinksAreKnownByTheStartOfComponentNames)
{
    // Loads the plug-ins and at the same time keeps their messages out of the test output.
    load();
    // "StubWriter3" begins with the sink's alias "StubWriter". The comparison respects case and
    // starts at the first character, so neither "stubWriter3" nor the class name, which begins
    // with "NM", is recognised.
    EXPECT_TRUE(mFactory.isSink(QStringLiteral("StubWriter3")));
    EXPECT_FALSE(mFactory.isSink(QStringLiteral("NMStubWriterWrapper")));
    EXPECT_FALSE(mFactory.isSink(QStringLiteral("stubWriter3")));
    EXPECT_FALSE(mFactory.isSink(QStringLiteral("StubReader1")));
}

// A null error means that the loader is expected to stay silent.
struct FolderCase
{
    const char* name;
    const char* programFolder;
    const char* error;
};

class NMProcessFactoryFolderTest : public ::testing::TestWithParam<FolderCase>
{
};

TEST_P(NMProcessFactoryFolderTest, LoadsNothingFromAnUnfitFolder)
{
    // Uses a factory of its own instead of the other fixture, so no stub folder is staged and only
    // the given path counts.
    NMProcessFactory factory;
    factory.setOrvanePath(QString::fromLatin1(GetParam().programFolder));
    ::testing::internal::CaptureStderr();
    const QStringList registered = factory.getRegisteredComponents();
    const QStringList lines = diagnosticLines(::testing::internal::GetCapturedStderr());

    // the built-in readers only
    EXPECT_EQ(registered, (QStringList{QStringLiteral("ImageReader"), QStringLiteral("TableReader")}))
        << registered.join(QLatin1Char(',')).toStdString();
    if (GetParam().error == nullptr)
    {
        EXPECT_TRUE(lines.isEmpty());
    }
    else
    {
        ASSERT_EQ(lines.size(), 1);
        EXPECT_TRUE(lines.at(0).contains(QRegularExpression(diagnostic("ERROR", QString::fromLatin1(GetParam().error)))))
            << lines.at(0).toStdString();
    }
}

// An empty or relative path is reported, while an absolute path that does not exist is passed over
// without a message. The case names become part of the test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Folders, NMProcessFactoryFolderTest,
    ::testing::Values(FolderCase{"Empty", "", "The program folder is not set; no process plug-ins are loaded!"},
                      FolderCase{"Relative", "bin",
                                 "The program folder 'bin' is not an absolute path; no process plug-ins are loaded!"},
                      FolderCase{"Missing", "/nonexistent/orvane/bin", nullptr}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });
