#ifndef NMSTEPFILES_H
#define NMSTEPFILES_H

#include <QString>
#include <QStringList>

class NMProcess;

/*! The rule of every process that writes a file by name: the file is none that its step reads,
 *  by whatever name or link, as writing it would destroy the step's own input. The step reads
 *  \a ownInputs (the process's own input file names) and the files of the readers upstream of
 *  \a proc. Throws NMMfwException (NMProcess_InvalidParameter) naming both files when \a output
 *  is one of them. */
void NMRefuseOutputOverInput(NMProcess* proc, const QString& output, const QStringList& ownInputs = {});

#endif
