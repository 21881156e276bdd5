#ifndef NMGUIDEEXAMPLESUPPORT_H
#define NMGUIDEEXAMPLESUPPORT_H

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

namespace nmplugintest
{
/*! The model of the first "```xml" block after the heading "## " + \a section in the guide
 *  file \a guide, or "" when there is none. */
inline QString guideExample(const QString& guide, const QString& section)
{
    QFile f(guide);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return QString();
    }
    const QString text = QLatin1Char('\n') + QString::fromUtf8(f.readAll());
    const int start = text.indexOf(QStringLiteral("\n## ") + section + QLatin1Char('\n'));
    if (start < 0)
    {
        return QString();
    }
    const int next = text.indexOf(QStringLiteral("\n## "), start + 1);
    const QRegularExpression block(QStringLiteral("```xml\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(text.mid(start, next < 0 ? -1 : next - start));
    return m.hasMatch() ? m.captured(1) : QString();
}

/*! Writes \a model to \a modelFile and runs it with the engine \a engine in \a workspace; the
 *  engine's exit code, or -1 when it did not finish, with its output in \a output. */
inline int runEngine(const QString& engine, const QString& model, const QString& modelFile, const QString& workspace,
                     QString& output)
{
    QFile f(modelFile);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(model.toUtf8()) < 0)
    {
        output = QStringLiteral("cannot write ") + modelFile;
        return -1;
    }
    f.close();
    QProcess p;
    p.start(engine, {QStringLiteral("--model"), modelFile, QStringLiteral("--workspace"), workspace});
    const bool finished = p.waitForFinished(120000);
    output = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    return finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}
} // namespace nmplugintest

#endif
