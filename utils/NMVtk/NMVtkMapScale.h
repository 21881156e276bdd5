#ifndef NMVTKMAPSCALE_H
#define NMVTKMAPSCALE_H

#include <string>

#include "vtkLegendScaleActor.h"

/*! \brief The map's scale bar: VTK's legend scale actor whose legend is rebuilt at every
 *  render as four equal segments, centred at the bottom of the view, spanning a rounded length
 *  of world units near a third of the view's width, labelled at each segment boundary.
 */
class NMVtkMapScale : public vtkLegendScaleActor
{
public:
    static NMVtkMapScale* New();
    vtkTypeMacro(NMVtkMapScale, vtkLegendScaleActor);

    void BuildRepresentation(vtkViewport* viewport) override;

    /*! The DPI of the render window that shows the bar, given by the main window; 0 until then.
     *  The bar's geometry is in display pixels and does not read it. */
    int mDPI = 0;

protected:
    NMVtkMapScale() = default;
    ~NMVtkMapScale() override = default;

    double mBarHeight = 5.0;
    double mBottomPos = 12.0;
    int mNumSegments = 4;
    std::string mUnits;

private:
    NMVtkMapScale(const NMVtkMapScale&) = delete;
    void operator=(const NMVtkMapScale&) = delete;
};

#endif
