// The tree analysis of the Analysis menu; until it is built the commands do nothing.
#include "ORVANEMainWin.h"

void ORVANEMainWin::treeFindLoops()
{
}

void ORVANEMainWin::treeSelTopDown()
{
}

void ORVANEMainWin::treeSelBottomUp()
{
}
