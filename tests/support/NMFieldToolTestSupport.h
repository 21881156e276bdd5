#ifndef NMFIELDTOOLTESTSUPPORT_H
#define NMFIELDTOOLTESTSUPPORT_H

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace nmdesktoptest
{

/** Runs a field tool (gdal_translate, ncgen, ...) for at most 30 s; true when it ended with exit
 *  code 0. \a errors, when given, receives what the tool wrote to standard error. */
inline bool runTool(const QString& program, const QStringList& args, QString* errors = nullptr)
{
    QProcess proc;
    proc.start(program, args);
    const bool finished = proc.waitForFinished(30000);
    if (!finished)
    {
        proc.kill();
        proc.waitForFinished(5000);
    }
    if (errors != nullptr)
    {
        *errors = QString::fromLocal8Bit(proc.readAllStandardError());
    }
    return finished && proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0;
}

/** Writes the netCDF file \a ncFile with ncgen from the CDL text \a cdl, in the format \a kind
 *  ("nc4", "classic"); the CDL is kept beside it. */
inline bool ncgen(const QString& ncFile, const QString& cdl, const QString& kind = QStringLiteral("nc4"),
                  QString* errors = nullptr)
{
    QFile out(ncFile + QStringLiteral(".cdl"));
    if (!out.open(QIODevice::WriteOnly) || out.write(cdl.toUtf8()) < 0)
    {
        return false;
    }
    out.close();
    return runTool(QStringLiteral("ncgen"), {QStringLiteral("-k"), kind, QStringLiteral("-o"), ncFile, out.fileName()},
                   errors);
}

} // namespace nmdesktoptest

#endif
