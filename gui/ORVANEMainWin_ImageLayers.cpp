// Image layers: loading and saving; until they are built the File menu commands do nothing.
#include "ORVANEMainWin.h"

void ORVANEMainWin::loadImageLayer()
{
}

void ORVANEMainWin::loadImageLayer(const QString& /*fileName*/)
{
}

void ORVANEMainWin::connectImageLayerProcSignals(NMLayer* /*layer*/)
{
}

void ORVANEMainWin::addLayerToCompList()
{
}

void ORVANEMainWin::addLayerToCompList(NMLayer* /*layer*/)
{
}

void ORVANEMainWin::saveImageFile()
{
}
