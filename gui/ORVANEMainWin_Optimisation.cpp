// The optimisation run from the Analysis menu; until it is built the command does nothing.
#include "ORVANEMainWin.h"

void ORVANEMainWin::doDUDI()
{
}
