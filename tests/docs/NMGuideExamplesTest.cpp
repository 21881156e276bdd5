// Runs every example of the modeller's guide (docs/guide*.md) with orvaneengine, exactly as
// printed, on the sample data the guide's own recipe makes, so that the guide cannot drift from
// the engine. The marking convention is described in the README (For developers).

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include "NMGuideSupport.h"
#include "NMProcessFactory.h"

namespace
{
using namespace nmguide;

TEST(NMGuideTest, EveryModelAndRunFileIsAMarkedExample)
{
    EXPECT_TRUE(guide().faults.isEmpty()) << guide().faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(guide().examples.empty());
}

/*! Makes the sample data and the guide's example files in the folder \a ws and runs the example
 *  \a fileName there, as the guide prints it; \a run is the engine's result. */
void runExample(const QString& ws, const QString& fileName, NMRunResult& run)
{
    const NMRunResult data = runIn(ws, QStringLiteral("bash"), {QStringLiteral("-euc"), guide().sampleData});
    ASSERT_EQ(data.exitCode, 0) << "the sample-data recipe failed:\n" << data.output.toStdString();
    for (const auto& file : guide().files)
    {
        ASSERT_TRUE(writeFile(QDir(ws).filePath(file.first), file.second));
    }

    // a settings file is an optimisation, run in the folder of the sample data
    const QString file = QDir(ws).filePath(fileName);
    const QStringList args = fileName.endsWith(QLatin1String(".ovs"))
                                 ? QStringList{QStringLiteral("--dudi"), file}
                                 : QStringList{QStringLiteral("--model"), file, QStringLiteral("--workspace"), ws};
    run = runIn(ws, QStringLiteral(NM_ENGINE_PATH), args);
}

// the combined image once took its geometry from a NetCDF image of codes, which keeps no
// coordinate system: it lies where its inputs lie
TEST(NMGuideTest, TheCombinedImageLiesInItsInputsCoordinateSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ws = dir.path();
    NMRunResult run;
    ASSERT_NO_FATAL_FAILURE(runExample(ws, QStringLiteral("combine.ovm"), run));
    ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();

    const NMRunResult srs = runIn(ws, QStringLiteral("gdalsrsinfo"),
                                  {QStringLiteral("-o"), QStringLiteral("epsg"), QStringLiteral("units.img")});
    EXPECT_EQ(srs.output.trimmed().toStdString(), "EPSG:32632");
    const auto grid = [&ws](const char* image) {
        const QString info = runIn(ws, QStringLiteral("gdalinfo"), {QLatin1String(image)}).output;
        return info.split(QLatin1Char('\n'))
            .filter(QRegularExpression(QStringLiteral("^(Origin|Pixel Size) = ")))
            .join(QLatin1Char('\n'))
            .toStdString();
    };
    EXPECT_EQ(grid("units.img"), grid("heights.tif"));
    EXPECT_NE(grid("units.img").find("Pixel Size = (25."), std::string::npos) << grid("units.img");
}

class NMGuideExampleTest : public ::testing::TestWithParam<NMGuideExample>
{
};

TEST_P(NMGuideExampleTest, RunsAsPrinted)
{
    const NMGuideExample& example = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ws = dir.path();
    NMRunResult run;
    ASSERT_NO_FATAL_FAILURE(runExample(ws, example.fileName, run));

    // what the run printed and every log file it wrote
    QString shown = run.output;
    for (const QString& log : QDir(ws).entryList({QStringLiteral("*.log")}, QDir::Files))
    {
        QFile f(QDir(ws).filePath(log));
        if (f.open(QIODevice::ReadOnly))
        {
            shown += QString::fromUtf8(f.readAll());
        }
    }
    const std::string context = example.where.toStdString() + " " + example.fileName.toStdString() + " printed:\n"
                                + shown.toStdString();

    EXPECT_EQ(run.exitCode, example.exitCode) << context;
    // a name with "*" stands for files whose names the run chooses, as the provenance file's;
    // a name may lead through folders of the workspace
    for (const QString& pattern : example.creates)
    {
        const QFileInfo wanted(QDir(ws).filePath(pattern));
        const QDir folder = wanted.dir();
        const QStringList found = folder.entryList({wanted.fileName()}, QDir::Files);
        const bool made = std::any_of(found.cbegin(), found.cend(),
                                      [&folder](const QString& f) { return QFileInfo(folder.filePath(f)).size() > 0; });
        EXPECT_TRUE(made) << pattern.toStdString() << " is missing; " << context;
    }
    for (const QString& line : example.outputLines)
    {
        EXPECT_TRUE(shown.contains(line)) << "'" << line.toStdString() << "' was not shown; " << context;
    }
    for (const auto& image : example.pixels)
    {
        QString why;
        EXPECT_TRUE(holdsPixels(ws, image.first, image.second, why))
            << image.first.toStdString() << " differs from the guide: " << why.toStdString() << "; " << context;
    }
}

std::string exampleName(const ::testing::TestParamInfo<NMGuideExample>& info)
{
    QString name = info.param.fileName;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
    return name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Guide, NMGuideExampleTest, ::testing::ValuesIn(guide().examples), exampleName);
/*! The text of docs/guide.md; empty, with a fault, when it cannot be read. */
QString guideText(QStringList& faults)
{
    QFile f(QStringLiteral(NM_SOURCE_DIR "/docs/guide.md"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        faults << QStringLiteral("docs/guide.md cannot be read");
        return QString();
    }
    return QString::fromUtf8(f.readAll());
}

/*! The anchors of the headings of \a text outside its fenced blocks, as a Markdown viewer makes
 *  them: the heading in small letters, without punctuation, blanks as "-", a repeated one with
 *  "-1", "-2", ... */
QStringList headingAnchors(const QString& text)
{
    QStringList anchors;
    bool fenced = false;
    for (const QString& line : text.split(QLatin1Char('\n')))
    {
        if (line.startsWith(QLatin1String("```")))
        {
            fenced = !fenced;
            continue;
        }
        static const QRegularExpression heading(QStringLiteral("^#+ (.*)$"));
        const QRegularExpressionMatch m = heading.match(line);
        if (fenced || !m.hasMatch())
        {
            continue;
        }
        QString anchor = m.captured(1).trimmed().toLower();
        anchor.remove(QRegularExpression(QStringLiteral("[^\\w\\- ]")));
        anchor.replace(QLatin1Char(' '), QLatin1Char('-'));
        const QString first = anchor;
        for (int n = 1; anchors.contains(anchor); ++n)
        {
            anchor = QStringLiteral("%1-%2").arg(first).arg(n);
        }
        anchors << anchor;
    }
    return anchors;
}

// the words a GIS user looks for lead, near the top, to the processes that do the task, and no
// link of the guide leads nowhere
TEST(NMGuideTest, TheTaskIndexLeadsFromTheTasksToTheirProcesses)
{
    QStringList faults;
    const QString text = guideText(faults);
    ASSERT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
    const QStringList anchors = headingAnchors(text);

    const int index = text.indexOf(QLatin1String("\n## Task index\n"));
    ASSERT_GE(index, 0) << "no section ## Task index";
    EXPECT_LT(index, text.indexOf(QLatin1String("\n## Running a model\n")));
    const int end = text.indexOf(QLatin1String("\n## "), index + 1);
    const QStringList rows = text.mid(index, end - index).split(QLatin1Char('\n'));
    static const QRegularExpression link(QStringLiteral("\\]\\(#([^)]*)\\)"));
    for (const char* task : {"zonal statistics", "focal", "moving window", "reclassify", "slope", "aspect",
                             "flow accumulation", "cost distance", "resample", "clip", "band math", "table join"})
    {
        const QStringList found = rows.filter(QLatin1String(task), Qt::CaseInsensitive);
        ASSERT_FALSE(found.isEmpty()) << "the task index lacks " << task;
        const QString row = found.front();
        EXPECT_TRUE(link.match(row.mid(row.indexOf(QLatin1String(task), 0, Qt::CaseInsensitive))).hasMatch())
            << task << " links to no section: " << row.toStdString();
    }

    for (auto it = link.globalMatch(text); it.hasNext();)
    {
        const QString anchor = it.next().captured(1);
        EXPECT_TRUE(anchors.contains(anchor)) << "#" << anchor.toStdString() << " names no heading";
    }
}

/*! The process classes that "The model file" lists, each with the alias of the section it links
 *  to, and the faults of the list. */
std::map<QString, QString> listedProcessClasses(QStringList& faults)
{
    std::map<QString, QString> listed;
    const QString text = guideText(faults);
    // the bullet runs up to the next bullet
    const QRegularExpression bullet(QStringLiteral("\\n- A process component is (.*?)\\n- "),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch item = bullet.match(text);
    if (!item.hasMatch())
    {
        faults << QStringLiteral("the bullet on process components is missing");
        return listed;
    }
    const QRegularExpression entry(QStringLiteral("`(\\w+)`\\s+\\(\\[(\\w+)\\]\\(#([\\w-]+)\\)\\)"));
    for (auto it = entry.globalMatch(item.captured(1)); it.hasNext();)
    {
        const QRegularExpressionMatch m = it.next();
        const QString alias = m.captured(2);
        if (m.captured(3) != alias.toLower())
        {
            faults << QStringLiteral("%1 links to #%2").arg(alias, m.captured(3));
        }
        if (!text.contains(QStringLiteral("\n### %1\n").arg(alias)))
        {
            faults << QStringLiteral("no section ### %1").arg(alias);
        }
        listed[m.captured(1)] = alias;
    }
    return listed;
}

TEST(NMGuideTest, TheModelFileListsEveryProcessOfTheEngine)
{
    QStringList faults;
    const std::map<QString, QString> listed = listedProcessClasses(faults);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();

    // the engine's processes: the built-in readers and the plug-ins beside the program
    NMProcessFactory factory;
    factory.setOrvanePath(QStringLiteral(NM_PROGRAM_DIR));
    std::map<QString, QString> offered;
    for (const QString& alias : factory.getRegisteredComponents())
    {
        offered[factory.procNameFromAlias(alias)] = alias;
    }
    EXPECT_EQ(listed, offered);
}
} // namespace
