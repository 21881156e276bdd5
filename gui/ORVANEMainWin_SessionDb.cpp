// The session database and the table connections. Until they are built the session database
// has no name, so that no table result can be written into the workspace.
#include "ORVANEMainWin.h"

void ORVANEMainWin::createNewSessionDb()
{
}
