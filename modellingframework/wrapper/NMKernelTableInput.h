#ifndef NMKERNELTABLEINPUT_H
#define NMKERNELTABLEINPUT_H

#include <QSharedPointer>
#include <QString>
#include <QStringList>

#include "otbAttributeTable.h"

#include "NMItkDataObjectWrapper.h"
#include "NMMfwException.h"
#include "NMProcess.h"

/*! The rule of the kernel script processes for an input that is a table alone: it must have been
 *  read. A table without columns is one that no step has read (a TableReader's table reaches a
 *  script through a DataBuffer that reads it before the script runs) or whose reading failed (a
 *  locked database, say); the script would fail later with a column index out of range. Throws
 *  NMMfwException (NMProcess_InvalidInput) naming the table as the script names it, by the
 *  \a names of the step's inputs. */
inline void NMRefuseUnreadTable(NMProcess* proc, const QStringList& names, unsigned int idx,
                                const QSharedPointer<NMItkDataObjectWrapper>& input)
{
    if (input.isNull() || input->getDataObject() != nullptr || input->getOTBTab().IsNull() ||
        input->getOTBTab()->GetNumCols() > 0)
    {
        return;
    }
    const QString name = static_cast<int>(idx) < names.size() ? names.at(static_cast<int>(idx))
                                                              : QStringLiteral("L%1").arg(idx);
    NMMfwException e(NMMfwException::NMProcess_InvalidInput);
    e.setSource((proc->parent() != nullptr ? proc->parent()->objectName() : proc->objectName()).toStdString());
    e.setDescription(QStringLiteral("The table '%1' holds no columns: it has not been read! A TableReader's table "
                                    "reaches a kernel script through a DataBuffer that reads it before the script "
                                    "runs.")
                         .arg(name)
                         .toStdString());
    throw e;
}

#endif
