#ifndef NMGUIDESUPPORT_H
#define NMGUIDESUPPORT_H

// The examples of the modeller's guide (docs/guide*.md) as the tests read them: the marked model
// and run files, the sample-data recipe, what each run must print and make; and running a
// program in a folder of its own. The marking convention is described in the README (For
// developers).

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace nmguide
{
/*! A fenced block of a guide file: its info string split into words, its text and where it
 *  starts. */
struct NMFencedBlock
{
    QString file;
    int line = 0;
    QStringList info;
    QString text;
};

/*! A model file or run file of the guide, with what its run must show. */
struct NMGuideExample
{
    QString fileName;
    QString where;
    int exitCode = 0;
    QStringList creates;
    QStringList outputLines;
    // image file name to the rows of its first band as the guide prints them
    std::map<QString, QStringList> pixels;
};

inline void PrintTo(const NMGuideExample& example, std::ostream* os)
{
    *os << example.where.toStdString() << " " << example.fileName.toStdString();
}

/*! Everything the guide files hold for the test. */
struct NMGuide
{
    std::vector<NMGuideExample> examples;
    // every example file by name, written beside each run so that run files find their models
    std::map<QString, QString> files;
    QString sampleData;
    QStringList faults;
};

inline std::vector<NMFencedBlock> fencedBlocks(const QString& fileName, QStringList& faults)
{
    std::vector<NMFencedBlock> blocks;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        faults << QStringLiteral("%1 cannot be read").arg(fileName);
        return blocks;
    }
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    NMFencedBlock* open = nullptr;
    for (int i = 0; i < lines.size(); ++i)
    {
        const QString& line = lines.at(i);
        if (!line.startsWith(QLatin1String("```")))
        {
            if (open != nullptr)
            {
                open->text += line + QLatin1Char('\n');
            }
            continue;
        }
        if (open != nullptr)
        {
            open = nullptr;
            continue;
        }
        NMFencedBlock block;
        block.file = QFileInfo(fileName).fileName();
        block.line = i + 1;
        block.info = line.mid(3).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        blocks.push_back(block);
        open = &blocks.back();
    }
    if (open != nullptr)
    {
        faults << QStringLiteral("%1:%2: the block is never closed").arg(open->file).arg(open->line);
    }
    return blocks;
}

/*! The value of "key=value" among the words after the first two, or \a none. */
inline QString option(const NMFencedBlock& block, const QString& key, const QString& none = QString())
{
    for (int i = 2; i < block.info.size(); ++i)
    {
        if (block.info.at(i).startsWith(key + QLatin1Char('=')))
        {
            return block.info.at(i).mid(key.size() + 1);
        }
    }
    return none;
}

inline NMGuide readGuide()
{
    NMGuide guide;
    const QDir docs(QStringLiteral(NM_SOURCE_DIR "/docs"));
    const QStringList files = docs.entryList({QStringLiteral("guide*.md")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
    {
        guide.faults << QStringLiteral("no docs/guide*.md");
    }

    std::map<QString, QStringList> outputs;
    std::map<QString, std::map<QString, QStringList>> pixels;
    for (const QString& name : files)
    {
        for (const NMFencedBlock& block : fencedBlocks(docs.filePath(name), guide.faults))
        {
            const QString where = QStringLiteral("%1:%2").arg(block.file).arg(block.line);
            const QString lang = block.info.value(0);
            const QString target = block.info.value(1);
            if (lang == QLatin1String("xml") || lang == QLatin1String("yaml") || lang == QLatin1String("ovs"))
            {
                static const std::map<QString, QString> suffixes = {{QStringLiteral("xml"), QStringLiteral(".ovm")},
                                                                    {QStringLiteral("yaml"), QStringLiteral(".yaml")},
                                                                    {QStringLiteral("ovs"), QStringLiteral(".ovs")}};
                const QString suffix = suffixes.at(lang);
                if (!target.endsWith(suffix) || target.contains(QLatin1Char('/')))
                {
                    guide.faults << QStringLiteral("%1: an example block (%2) needs a file name ending in %3")
                                        .arg(where, lang, suffix);
                    continue;
                }
                // a misspelt option would otherwise check nothing
                for (int i = 2; i < block.info.size(); ++i)
                {
                    const QString& word = block.info.at(i);
                    if (!word.startsWith(QLatin1String("exit=")) && !word.startsWith(QLatin1String("creates=")))
                    {
                        guide.faults << QStringLiteral("%1: unknown option '%2'").arg(where, word);
                    }
                }
                if (guide.files.count(target) != 0)
                {
                    guide.faults << QStringLiteral("%1: the example name %2 is taken").arg(where, target);
                    continue;
                }
                guide.files[target] = block.text;
                NMGuideExample example;
                example.fileName = target;
                example.where = where;
                bool ok = false;
                example.exitCode = option(block, QStringLiteral("exit"), QStringLiteral("0")).toInt(&ok);
                if (!ok)
                {
                    guide.faults << QStringLiteral("%1: exit= needs a number").arg(where);
                }
                example.creates = option(block, QStringLiteral("creates")).split(QLatin1Char(','), Qt::SkipEmptyParts);
                guide.examples.push_back(example);
            }
            else if (lang == QLatin1String("sh") && target == QLatin1String("sample-data"))
            {
                guide.sampleData += block.text;
            }
            else if (lang == QLatin1String("text") && target.startsWith(QLatin1String("output=")))
            {
                outputs[target.mid(7)] << block.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            }
            else if (lang == QLatin1String("text") && target.startsWith(QLatin1String("pixels=")))
            {
                const QStringList parts = target.mid(7).split(QLatin1Char(':'));
                if (parts.size() != 2)
                {
                    guide.faults << QStringLiteral("%1: pixels= needs <example>:<image>").arg(where);
                    continue;
                }
                pixels[parts.at(0)][parts.at(1)] = block.text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            }
        }
    }

    const auto exampleNamed = [&guide](const QString& name, const char* key) -> NMGuideExample* {
        auto example = std::find_if(guide.examples.begin(), guide.examples.end(),
                                    [&name](const NMGuideExample& e) { return e.fileName == name; });
        if (example == guide.examples.end())
        {
            guide.faults << QStringLiteral("%1=%2 names no example").arg(QLatin1String(key), name);
            return nullptr;
        }
        return &*example;
    };
    for (const auto& output : outputs)
    {
        if (NMGuideExample* example = exampleNamed(output.first, "output"))
        {
            example->outputLines << output.second;
        }
    }
    for (const auto& images : pixels)
    {
        if (NMGuideExample* example = exampleNamed(images.first, "pixels"))
        {
            example->pixels = images.second;
        }
    }
    if (guide.sampleData.isEmpty())
    {
        guide.faults << QStringLiteral("no ```sh sample-data block");
    }
    return guide;
}

inline const NMGuide& guide()
{
    static const NMGuide g = readGuide();
    return g;
}

struct NMRunResult
{
    int exitCode = -1;
    QString output;
};

/*! Runs \a program in \a folder, with a home of the folder's own so that no stored desktop
 *  settings of the machine take part. */
inline NMRunResult runIn(const QString& folder, const QString& program, const QStringList& args)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    NMRunResult r;
    if (!p.waitForFinished(120000))
    {
        p.kill();
        p.waitForFinished();
        r.output = QStringLiteral("timed out");
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.output = QString::fromUtf8(p.readAll());
    return r;
}

inline bool writeFile(const QString& fileName, const QString& text)
{
    QFile f(fileName);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
}

/*! Whether \a image's first band holds the printed rows: each value within half a unit of the
 *  printed value's last decimal. \a why tells the first difference. */
inline bool holdsPixels(const QString& folder, const QString& image, const QStringList& rows, QString& why)
{
    const NMRunResult grid =
        runIn(folder, QStringLiteral("gdal_translate"),
              {QStringLiteral("-q"), QStringLiteral("-of"), QStringLiteral("AAIGrid"), image, QStringLiteral("/vsistdout/")});
    if (grid.exitCode != 0)
    {
        why = grid.output;
        return false;
    }
    // the grid's header lines begin with their keywords, its rows with numbers
    QStringList actual;
    for (const QString& line : grid.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
    {
        if (!line.trimmed().isEmpty() && !line.trimmed().at(0).isLetter())
        {
            actual << line;
        }
    }
    if (actual.size() != rows.size())
    {
        why = QStringLiteral("%1 rows instead of %2").arg(actual.size()).arg(rows.size());
        return false;
    }
    for (int r = 0; r < rows.size(); ++r)
    {
        const QStringList want = rows.at(r).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QStringList got = actual.at(r).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool same = want.size() == got.size();
        for (int c = 0; same && c < want.size(); ++c)
        {
            const int point = want.at(c).indexOf(QLatin1Char('.'));
            const int decimals = point < 0 ? 0 : want.at(c).size() - point - 1;
            same = std::abs(got.at(c).toDouble() - want.at(c).toDouble()) <= 0.5 * std::pow(10.0, -decimals) + 1e-9;
        }
        if (!same)
        {
            why = QStringLiteral("row %1 is '%2'").arg(r + 1).arg(actual.at(r).simplified());
            return false;
        }
    }
    return true;
}

} // namespace nmguide

#endif
