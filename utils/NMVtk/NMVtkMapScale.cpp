/*
 * Replaces the geometry and labels of VTK's legend with a bar of rounded length. The world
 * distance across the middle third of the view is cut by niceLength(), split into segments and
 * projected back to display pixels, where points and labels are placed. The shared Coordinate
 * member does both conversions, so its coordinate system must be switched before each kind.
 */
#include "NMVtkMapScale.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "vtkActor2D.h"
#include "vtkCoordinate.h"
#include "vtkMath.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkTextMapper.h"
#include "vtkViewport.h"

vtkStandardNewMacro(NMVtkMapScale);

namespace
{
/*! \a length cut to its leading digit below ten million and to whole millions above. */
std::int64_t niceLength(std::int64_t length)
{
    std::int64_t divisor = 1000000;
    std::int64_t rest = length % divisor;
    // The divisor shrinks until something is left after the cut: 372 gets down to 100 and gives
    // 300, while 23456789 stops at once with 23000000. The test for a positive length keeps zero
    // from driving the divisor to 0.
    while (length > 0 && rest >= length)
    {
        divisor /= 10;
        rest = length % divisor;
    }
    return length - rest;
}
}

void NMVtkMapScale::BuildRepresentation(vtkViewport* viewport)
{
    vtkLegendScaleActor::BuildRepresentation(viewport);
    if (!this->LegendVisibility)
    {
        return;
    }
    const int* size = viewport->GetSize();
    const double w = size[0];

    const auto toWorld = [this, viewport](double x, double world[3]) {
        this->Coordinate->SetValue(x, 15, 0);
        const double* p = this->Coordinate->GetComputedWorldValue(viewport);
        // The returned pointer refers to the coordinate's own storage, which the next call
        // overwrites, hence the copy.
        world[0] = p[0];
        world[1] = p[1];
        world[2] = p[2];
    };
    this->Coordinate->SetCoordinateSystemToDisplay();
    double xL[3], xR[3], centre[3];
    toWorld(0.33333 * w, xL);
    toWorld(0.66667 * w, xR);
    // If the distance is not a number, fmin below returns the limit, so the conversion stays
    // defined.
    const double len = std::sqrt(vtkMath::Distance2BetweenPoints(xL, xR));
    // 64 bits and a clamp, so that a view far out cannot overflow the integer length
    const std::int64_t ilen = static_cast<std::int64_t>(std::fmin(len + 0.5, 9.0e18));
    // A middle third of 372 units gives a bar of 300 and segments of 75, labelled 0, 75, 150, 225
    // and 300.
    const double seg = static_cast<double>(niceLength(ilen)) / mNumSegments;
    toWorld(0.5 * w, centre);

    this->Coordinate->SetCoordinateSystemToWorld();
    this->Coordinate->SetValue(centre[0] - 2 * seg, xL[1], xL[2]);
    const double left = this->Coordinate->GetComputedDoubleDisplayValue(viewport)[0];
    this->Coordinate->SetValue(centre[0] + 2 * seg, xL[1], xL[2]);
    const double right = this->Coordinate->GetComputedDoubleDisplayValue(viewport)[0];
    const double segD = std::fabs(right - left) / mNumSegments;
    this->Coordinate->SetCoordinateSystemToDisplay();

    // Points 0 to 4 form the lower edge and 5 to 9 the upper one.
    for (int i = 0; i < 5; ++i)
    {
        this->LegendPoints->SetPoint(i, left + i * segD, mBottomPos, 0);
        this->LegendPoints->SetPoint(5 + i, left + i * segD, mBottomPos + mBarHeight, 0);
    }
    // SetPoint does not mark the points as changed.
    this->LegendPoints->Modified();

    this->LabelActors[5]->SetPosition(0.5 * w, mBottomPos + mBarHeight + 2);
    this->LabelMappers[5]->SetInput("");
    char text[128];
    for (int i = 0; i < 5; ++i)
    {
        this->LabelActors[i]->SetPosition(left + i * segD, mBottomPos - 1);
        if (i == 0)
        {
            std::snprintf(text, sizeof(text), "0");
        }
        else if (i < 4)
        {
            // %g keeps six significant digits, so 750000 is printed in full and 1500000 as
            // 1.5e+06.
            std::snprintf(text, sizeof(text), "%g", i * seg);
        }
        else
        {
            std::snprintf(text, sizeof(text), "%g %s", 4 * seg, mUnits.c_str());
        }
        this->LabelMappers[i]->SetInput(text);
    }
}
