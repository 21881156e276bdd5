// Vector data import and export; until they are built the File menu commands do nothing.
#include "ORVANEMainWin.h"

void ORVANEMainWin::loadVectorLayer()
{
}

void ORVANEMainWin::loadVTKPolyData()
{
}

void ORVANEMainWin::import3DPointSet()
{
}

void ORVANEMainWin::convertImageToPolyData()
{
}

void ORVANEMainWin::image2PolyData(vtkImageData* /*img*/, QList<int>& /*unitIds*/)
{
}

void ORVANEMainWin::saveAsVtkPolyData()
{
}

void ORVANEMainWin::saveAsVectorLayerOGR()
{
}
