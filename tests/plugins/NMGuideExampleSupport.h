#ifndef NMGUIDEEXAMPLESUPPORT_H
#define NMGUIDEEXAMPLESUPPORT_H

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace nmplugintest
{
/*! Writes the model of the first "```xml" block after the heading "## " + \a section of the
 *  guide file \a guide to \a modelFile; false when there is no such block or the file cannot
 *  be written. */
inline bool writeGuideExample(const QString& guide, const QString& section, const QString& modelFile)
{
    QFile in(guide);
    if (!in.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return false;
    }
    const QString text = QLatin1Char('\n') + QString::fromUtf8(in.readAll());
    const int start = text.indexOf(QStringLiteral("\n## ") + section + QLatin1Char('\n'));
    if (start < 0)
    {
        return false;
    }
    const int next = text.indexOf(QStringLiteral("\n## "), start + 1);
    const QRegularExpression block(QStringLiteral("```xml\\n(.*?)```"), QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = block.match(text.mid(start, next < 0 ? -1 : next - start));
    QFile out(modelFile);
    return m.hasMatch() && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(m.captured(1).toUtf8()) >= 0;
}
} // namespace nmplugintest

#endif
