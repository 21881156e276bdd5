#ifndef NMFASTTRACKSELECTIONMODELPRIVATE_H
#define NMFASTTRACKSELECTIONMODELPRIVATE_H

// Qt's private selection state: its layout belongs to the Qt release that the program is built
// against, which is why CMake insists on the private headers of that very release.
#include <private/qitemselectionmodel_p.h>

#include "NMFastTrackSelectionModel.h"

/*! \brief The item selection model's own state, reached directly by the fast-track selection
 *  model: the committed ranges, the pending current selection and its command. */
class NMFastTrackSelectionModelPrivate : public QItemSelectionModelPrivate
{
    Q_DECLARE_PUBLIC(NMFastTrackSelectionModel)
};

#endif
