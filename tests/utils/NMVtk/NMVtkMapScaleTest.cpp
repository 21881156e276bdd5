/*
 * Renders NMVtkMapScale in a small window and checks the legend's labels and points. ScaleScene
 * sets the camera so that the measured third of the view spans a chosen length; the bar rounds
 * that length, splits it into four segments and labels the five marks. The legend is brought up to
 * date during Render, so each test renders before it reads the probe.
 */
#include <string>

#include <gtest/gtest.h>

#include "NMVtkMapScale.h"
#include "NMVtkTestSupport.h"
#include "vtkActor2D.h"
#include "vtkCamera.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkTextMapper.h"

namespace
{
/*! Opens the built legend to the test. */
class NMVtkMapScaleProbe : public NMVtkMapScale
{
public:
    static NMVtkMapScaleProbe* New();
    vtkTypeMacro(NMVtkMapScaleProbe, NMVtkMapScale);

    std::string label(int i) const { return this->LabelMappers[i]->GetInput(); }
    const double* point(int i) const { return this->LegendPoints->GetPoint(i); }
    const double* labelPosition(int i) const { return this->LabelActors[i]->GetPosition(); }
};
vtkStandardNewMacro(NMVtkMapScaleProbe);

constexpr int width = 600;
constexpr int height = 300;

/*! A 600 x 300 view in which the measured third (0.33334 of the width) spans \a third world units. */
struct ScaleScene
{
    explicit ScaleScene(double third)
    {
        scene.renderer->AddViewProp(bar);
        vtkCamera* cam = scene.renderer->GetActiveCamera();
        cam->ParallelProjectionOn();
        cam->SetFocalPoint(1000, 2000, 0);
        cam->SetPosition(1000, 2000, 100);
        // For 3456.4 this is 3456.4 / 200.004 = 17.28 units per pixel, and half the height, 150
        // pixels, gives a parallel scale of about 2592.
        unitsPerPixel = third / (0.33334 * width);
        cam->SetParallelScale(0.5 * height * unitsPerPixel);
        bar->AllAxesOff();
        bar->LegendVisibilityOn();
    }

    NMRenderScene scene{width, height};
    vtkNew<NMVtkMapScaleProbe> bar;
    double unitsPerPixel = 0;
};

struct LabelCase
{
    const char* name;
    double third;
    const char* labels[5];
    double nice;
};

void PrintTo(const LabelCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMVtkMapScaleLabels : public ::testing::TestWithParam<LabelCase>
{
};

TEST_P(NMVtkMapScaleLabels, FourSegmentsOfARoundedThirdCentredAtTheBottom)
{
    const LabelCase& c = GetParam();
    ScaleScene s(c.third);
    s.scene.window->Render();
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(c.labels[i], s.bar->label(i)) << "label " << i;
    }
    // Five labels cover four segments; the next mapper must stay empty.
    EXPECT_EQ("", s.bar->label(5));
    const double left = s.bar->point(0)[0];
    const double right = s.bar->point(4)[0];
    EXPECT_NEAR(0.5 * width, 0.5 * (left + right), 0.01);
    // The drawn length is that of the rounded value: 3000 units at 17.28 per pixel are about 173.6
    // pixels.
    EXPECT_NEAR(c.nice / s.unitsPerPixel, right - left, 0.01);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(left + i * (right - left) / 4, s.bar->point(i)[0], 0.01);
        // Points 0 to 4 form the lower row and 5 to 9 the upper one, 5 pixels above.
        EXPECT_EQ(12.0, s.bar->point(i)[1]);
        EXPECT_EQ(17.0, s.bar->point(5 + i)[1]);
        EXPECT_EQ(11.0, s.bar->labelPosition(i)[1]);
    }
}

INSTANTIATE_TEST_SUITE_P(Lengths, NMVtkMapScaleLabels,
                         ::testing::Values(LabelCase{"LeadingDigit", 3456.4, {"0", "750", "1500", "2250", "3000 "}, 3000},
                                           LabelCase{"RoundedUp", 7.6, {"0", "2", "4", "6", "8 "}, 8},
                                           LabelCase{"WholeMillions",
                                                     12345678,
                                                     {"0", "3e+06", "6e+06", "9e+06", "1.2e+07 "},
                                                     12000000},
                                           LabelCase{"BelowHalfAUnit", 0.3, {"0", "0", "0", "0", "0 "}, 0}),
                         [](const ::testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(NMVtkMapScale, FollowsTheCameraAtEveryRender)
{
    ScaleScene s(3456.4);
    s.scene.window->Render();
    // The third now spans 3.4564 units, which rounds to 3.
    s.scene.renderer->GetActiveCamera()->SetParallelScale(s.scene.renderer->GetActiveCamera()->GetParallelScale() / 1000);
    s.scene.window->Render();
    EXPECT_EQ("3 ", s.bar->label(4));
}

TEST(NMVtkMapScale, HiddenLegendIsLeftAsItWas)
{
    ScaleScene s(3456.4);
    s.scene.window->Render();
    s.bar->LegendVisibilityOff();
    // A visible bar would now measure 200.004 / 150 = 1.33 units and end at 1; the hidden one
    // keeps its labels.
    s.scene.renderer->GetActiveCamera()->SetParallelScale(1);
    s.scene.window->Render();
    EXPECT_EQ("3000 ", s.bar->label(4));
}
}
