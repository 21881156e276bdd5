/*
 * Runs the engine program as a child process and hands its exit code, standard output and standard
 * error to the tests as text. The fixture makes a temporary folder holding a home, a current
 * folder, a workspace and the runnable model m.ovm. A test writes its input there, calls run, and
 * then looks at the result and the files left behind; a test that must act while the engine is
 * running calls start with a process of its own. The free functions build and apply patterns for
 * the engine's messages and read tables.
 */
#ifndef NMENGINEPROGRAMTEST_H
#define NMENGINEPROGRAMTEST_H

#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "NMQStringPrinter.h"

// Root lists no subcomponent, so a run of it starts no process, which the engine has to report as
// a failure.
const char* const kRootModel = "<Model description=\"the one and only model element\">\n"
                               "  <NMSequentialIterComponent name=\"root\">\n"
                               "    <Property name=\"objectName\"><string>root</string></Property>\n"
                               "    <Subcomponents></Subcomponents>\n"
                               "  </NMSequentialIterComponent>\n"
                               "</Model>\n";

// the smallest model that does something: one program run
const char* const kRunModel = "<Model description=\"the one and only model element\">\n"
                              "  <NMSequentialIterComponent name=\"root\">\n"
                              "    <Property name=\"objectName\"><string>root</string></Property>\n"
                              "    <Subcomponents>ExternalExec1</Subcomponents>\n"
                              "  </NMSequentialIterComponent>\n"
                              "  <NMSequentialIterComponent name=\"ExternalExec1\">\n"
                              "    <Property name=\"objectName\"><string>ExternalExec1</string></Property>\n"
                              "    <Process name=\"NMExternalExecWrapper\">\n"
                              "      <Property name=\"Command\"><stringlist><string>true</string></stringlist></Property>\n"
                              "    </Process>\n"
                              "  </NMSequentialIterComponent>\n"
                              "</Model>\n";

struct EngineResult
{
    // Stays -1 unless the engine ends by itself, so a timeout or a crash cannot pass for success.
    int exitCode = -1;
    QString out;
    QString err;
};

/*! Runs the engine in its own folder with a home of its own, so that no stored desktop
 *  settings of the machine take part. */
class NMEngineProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        QDir(mDir.path()).mkpath(QStringLiteral("home/.config"));
        QDir(mDir.path()).mkpath(QStringLiteral("cwd"));
        QDir(mDir.path()).mkpath(QStringLiteral("ws"));
        write(QStringLiteral("m.ovm"), kRunModel);
    }

    // The name has to be relative: QTemporaryDir gives an empty string for an absolute one.
    QString path(const QString& name) const { return mDir.filePath(name); }

    void write(const QString& name, const QString& text) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QString read(const QString& name) const
    {
        QFile f(path(name));
        // The marker keeps a file that cannot be opened apart from one that exists but is still
        // empty; the loops that wait for a file compare with it.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    QStringList provFiles(const QString& folder) const
    {
        return QDir(path(folder)).entryList({QStringLiteral("*.provn")}, QDir::Files);
    }

    /*! Starts the engine with \a args in \a p, as run does. */
    void start(QProcess& p, const QStringList& args) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("home/.config")));
        // the image library's notes are shown only when the machine asks for them
        env.remove(QStringLiteral("OTB_LOGGER_LEVEL"));
        p.setProcessEnvironment(env);
        // The current folder is not the folder of the model, so a relative name shows which of the
        // two the engine resolves it against.
        p.setWorkingDirectory(path(QStringLiteral("cwd")));
        // NM_ENGINE_PATH has to be a string literal, as QStringLiteral takes nothing else. The
        // call does not wait, so the caller keeps p alive until the engine has ended.
        p.start(QStringLiteral(NM_ENGINE_PATH), args);
    }

    EngineResult run(const QStringList& args) const
    {
        QProcess p;
        start(p, args);
        EngineResult r;
        // False after 30 seconds and also when the engine did not start; the result then keeps -1
        // and empty texts.
        if (!p.waitForFinished(30000))
        {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    /*! dem.tif: a 3 x 2 Float32 GeoTIFF of the values 1 to 6, made by gdal_translate. */
    bool writeDem() const
    {
        write(QStringLiteral("dem.asc"), QStringLiteral("ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 10\n"
                                                        "1 2 3\n4 5 6\n"));
        // Needs gdal_translate in the search path; a program that is not found gives a negative
        // code and so false.
        return QProcess::execute(QStringLiteral("gdal_translate"),
                                 {QStringLiteral("-q"), QStringLiteral("-ot"), QStringLiteral("Float32"),
                                  path(QStringLiteral("dem.asc")), path(QStringLiteral("dem.tif"))}) == 0;
    }

    /*! A stored desktop workspace in the isolated home. */
    void storeWorkspace(const QString& folder) const
    {
        // Opening a file for writing makes no folder, so the folder has to be there before the
        // settings are written.
        QDir(path(QStringLiteral("home/.config"))).mkpath(QStringLiteral("ORVANE"));
        write(QStringLiteral("home/.config/ORVANE/GUI.conf"), QStringLiteral("[Directories]\nWorkspace=%1\n").arg(folder));
    }

    QTemporaryDir mDir;
};

// The pattern starts at the beginning of the text and takes in the line break, so a caller adds
// "$" to rule out further messages. The text is escaped and matched literally, while the source
// line number may be anything. The three values are put in together, so a "%1" inside the text is
// not replaced.
inline QString lineForm(const char* severity, const char* function, const QString& text)
{
    return QStringLiteral("^%1 - ORVANE_engine::%2, l. \\d+: %3\n")
        .arg(QLatin1String(severity), QLatin1String(function), QRegularExpression::escape(text));
}

inline bool matches(const QString& pattern, const QString& text)
{
    return QRegularExpression(pattern).match(text).hasMatch();
}

/*! A comma-separated file as rows of fields, quotes taken off. */
inline std::vector<QStringList> readCsv(const QString& fileName)
{
    std::vector<QStringList> rows;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return rows;
    }
    for (const QString& line : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    {
        // Splits at commas inside quotes too, so it suits tables whose fields hold none.
        QStringList fields = line.split(QLatin1Char(','));
        for (QString& field : fields)
        {
            if (field.startsWith(QLatin1Char('"')) && field.endsWith(QLatin1Char('"')))
            {
                field = field.mid(1, field.size() - 2);
            }
        }
        rows.push_back(fields);
    }
    return rows;
}

#endif
