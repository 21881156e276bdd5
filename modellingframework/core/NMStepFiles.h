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

/*! The files that GDAL writes beside the image \a fileName: its auxiliary metadata file
 *  ("<name>.aux.xml") and its overviews ("<name>.ovr"). */
QStringList NMGdalSideFiles(const QString& fileName);

/*! The rule for the log file of the program around the model (NMModelController::getLogFileName):
 *  no process reads or writes it, as the log and the file would be written over each other. The
 *  files \a proc names for its current step are the values of its properties whose names end in
 *  "FileName" or "FileNames", evaluated for the step, and the files written beside them: GDAL's
 *  side files of an image, the table database beside a file (an image's attribute tables, a
 *  table's import) and SQLite's journal, write-ahead log and shared memory of each database.
 *  Names are compared by the file they stand for (device and inode). Throws NMMfwException
 *  (NMProcess_InvalidParameter) naming the property and the file when one is the log file. */
void NMRefuseLogFile(NMProcess* proc);

/*! The rule of every process that writes an image file itself and fails: the files it created
 *  go, with the side files GDAL writes beside an image (<name>.aux.xml, <name>.ovr), so that no
 *  partial image is left that opens as a result; a file that existed before stays as it is.
 *  The files of \a files (for a NetCDF image name, its file) that do not exist when the object
 *  is made count as created; they are removed when it is destroyed before keep() was called, as
 *  when a write throws. */
class NMCreatedFiles
{
public:
    explicit NMCreatedFiles(const QStringList& files);
    ~NMCreatedFiles();
    NMCreatedFiles(const NMCreatedFiles&) = delete;
    NMCreatedFiles& operator=(const NMCreatedFiles&) = delete;

    /*! The write succeeded: the files stay. */
    void keep() { mCreated.clear(); }

private:
    QStringList mCreated;
};

#endif
