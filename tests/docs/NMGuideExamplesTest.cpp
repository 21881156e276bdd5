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

namespace
{
using namespace nmguide;

TEST(NMGuideTest, EveryModelAndRunFileIsAMarkedExample)
{
    EXPECT_TRUE(guide().faults.isEmpty()) << guide().faults.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(guide().examples.empty());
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

    const NMRunResult data = runIn(ws, QStringLiteral("bash"), {QStringLiteral("-euc"), guide().sampleData});
    ASSERT_EQ(data.exitCode, 0) << "the sample-data recipe failed:\n" << data.output.toStdString();
    for (const auto& file : guide().files)
    {
        ASSERT_TRUE(writeFile(QDir(ws).filePath(file.first), file.second));
    }

    const NMRunResult run =
        runIn(ws, QStringLiteral(NM_ENGINE_PATH),
              {QStringLiteral("--model"), QDir(ws).filePath(example.fileName), QStringLiteral("--workspace"), ws});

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
    // a name with "*" stands for files whose names the run chooses, as the provenance file's
    for (const QString& pattern : example.creates)
    {
        const QStringList found = QDir(ws).entryList({pattern}, QDir::Files);
        const bool made = std::any_of(found.cbegin(), found.cend(),
                                      [&ws](const QString& f) { return QFileInfo(QDir(ws).filePath(f)).size() > 0; });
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
} // namespace
