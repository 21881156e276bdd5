#ifndef NMENGINEMODELRUN_H
#define NMENGINEMODELRUN_H

#include <QString>
#include <QStringList>
#include <QVariant>

#include "NMYamlModelConfig.h"

class NMModelController;

// Model runs of the command-line engine: an ovm model file, or a YAML run file that names
// the model file, engine options and values applied to the model before it runs.

/*! Runs the model of \a userFile (ovm or YAML run file); \a workspace may be replaced by the
 *  run file's or the stored one. Returns false when the run could not start or logged an error. */
bool doModel(const QString& userFile, QString& workspace, const QString& enginePath, bool bLogProv);

/*! Applies the settings and property values of \a modelConfig; returns true when it stopped at
 *  a component that \a mController does not hold. \a nErrors counts the messages written. */
bool configureModel(const YAML::Node& modelConfig, NMModelController* mController, int& nErrors);

/*! False, with an error on the standard error stream, when \a logFile is one of the \a runFiles
 *  (the model file, the run file) or another file that is no log: opening it as the log would
 *  empty it; also when it is a symbolic link that leads out of its folder. The files the model's
 *  processes name are guarded while they link (NMRefuseLogFile). */
bool isLogFileAllowed(const QString& logFile, const QStringList& runFiles);

#endif
