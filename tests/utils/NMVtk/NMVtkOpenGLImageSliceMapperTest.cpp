/*
 * Renders a two-coloured image through NMVtkOpenGLImageSliceMapper and checks both the calls it
 * makes on its layer and the pixels that reach the window. RecordingLayer writes down the calls
 * and images, SliceView sets up the window, slice and camera, and the probe opens protected
 * members. At every render the mapper first reports the extent, then asks the layer either to set
 * scalars or, for an RGB legend, to map the RGB image with colour enabled. Without a layer the
 * picture must match that of VTK's own mapper.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NMVtkOpenGLImageSliceMapper.h"
#include "NMVtkSliceLayer.h"
#include "NMVtkTestSupport.h"
#include "vtkCamera.h"
#include "vtkImageData.h"
#include "vtkImageProperty.h"
#include "vtkImageSlice.h"
#include "vtkImageStack.h"
#include "vtkObjectFactory.h"
#include "vtkActor.h"
#include "vtkFloatArray.h"
#include "vtkLookupTable.h"
#include "vtkTexture.h"
#include "vtkUnsignedCharArray.h"

namespace
{
/*! Opens the colour-pass flag to the test. */
class NMSliceMapperProbe : public NMVtkOpenGLImageSliceMapper
{
public:
    static NMSliceMapperProbe* New();
    vtkTypeMacro(NMSliceMapperProbe, NMVtkOpenGLImageSliceMapper);
    bool colorEnabled() const { return this->ColorEnable; }
    void setSliceTexture(vtkTexture* texture) { this->PolyDataActor->SetTexture(texture); }
};
vtkStandardNewMacro(NMSliceMapperProbe);

/*! A layer that records what the mapper asks of it. */
class RecordingLayer : public NMVtkSliceLayer
{
public:
    void mapExtentChanged() override { calls.push_back("mapExtentChanged"); }
    void setScalars(vtkImageData* img) override
    {
        calls.push_back("setScalars");
        images.push_back(img);
    }
    void mapRGBImageScalars(vtkImageData* img) override
    {
        // The flag is read during the call, which shows whether colour was already on at that
        // moment. For this, mapper must be set before an RGB render.
        calls.push_back(mapper->colorEnabled() ? "mapRGBImageScalars colour" : "mapRGBImageScalars");
        images.push_back(img);
    }
    bool isRGBLegend() const override { return rgb; }

    NMSliceMapperProbe* mapper = nullptr;
    bool rgb = false;
    std::vector<std::string> calls;
    std::vector<vtkImageData*> images;
};

/*! A 20 x 10 image, red on its left half and green on its right, as RGB or grey values. */
vtkSmartPointer<vtkImageData> twoHalves(int components)
{
    auto img = vtkSmartPointer<vtkImageData>::New();
    img->SetDimensions(20, 10, 1);
    img->AllocateScalars(VTK_UNSIGNED_CHAR, components);
    auto* p = static_cast<unsigned char*>(img->GetScalarPointer());
    for (int y = 0; y < 10; ++y)
    {
        // VTK stores x fastest, so p runs through the rows without a jump, moving on by one
        // pixel's components at a time.
        for (int x = 0; x < 20; ++x, p += components)
        {
            const bool left = x < 10;
            p[0] = left ? 255 : (components == 1 ? 60 : 0);
            if (components == 3)
            {
                p[1] = left ? 0 : 255;
                p[2] = 0;
            }
        }
    }
    return img;
}

/*! A 400 x 200 window showing the 20 x 10 image whole, 20 pixels per image pixel. */
struct SliceView
{
    void show(vtkImageSliceMapper* m, vtkImageData* img, bool inStack = false)
    {
        m->SetInputData(img);
        slice->SetMapper(m);
        // Window 255 around level 127.5 maps 0 to 255 onto itself, so a stored 60 is also drawn as
        // 60.
        slice->GetProperty()->SetColorWindow(255);
        slice->GetProperty()->SetColorLevel(127.5);
        slice->GetProperty()->SetInterpolationTypeToNearest();
        if (inStack)
        {
            stack->AddImage(slice);
            scene.renderer->AddViewProp(stack);
        }
        else
        {
            scene.renderer->AddViewProp(slice);
        }
        vtkCamera* cam = scene.renderer->GetActiveCamera();
        cam->ParallelProjectionOn();
        cam->SetFocalPoint(9.5, 4.5, 0);
        cam->SetPosition(9.5, 4.5, 50);
        // Half the view height: 10 units over 200 pixels make the 20 pixels per image pixel,
        // centred on the image's middle at (9.5, 4.5).
        cam->SetParallelScale(5);
        scene.renderer->ResetCameraClippingRange();
    }

    // Stays 20 pixels, one image pixel, away from the window's edge and from the border between
    // the halves at 200.
    std::array<double, 3> leftHalf() { return scene.meanColour(20, 20, 180, 180); }
    std::array<double, 3> rightHalf() { return scene.meanColour(220, 20, 380, 180); }

    NMRenderScene scene{400, 200};
    vtkNew<NMSliceMapperProbe> mapper;
    vtkNew<vtkImageSlice> slice;
    vtkNew<vtkImageStack> stack;
    RecordingLayer layer;
};

// SliceView is a separate base so that a test can also create a second view of its own, as the
// comparison with VTK does.
class SliceScene : public ::testing::Test, public SliceView
{
};

TEST_F(SliceScene, EachRenderLetsTheLayerPrepareTheImage)
{
    auto img = twoHalves(1);
    layer.mapper = mapper;
    mapper->SetNMLayer(&layer);
    show(mapper, img);
    scene.window->Render();
    scene.window->Render();
    // The second render repeats both calls, extent before scalars, although nothing changed in
    // between.
    EXPECT_EQ(std::vector<std::string>({"mapExtentChanged", "setScalars", "mapExtentChanged", "setScalars"}),
              layer.calls);
    EXPECT_EQ(img.GetPointer(), layer.images.front());

    // the legend is read at every render: switching to RGB needs no new mapper
    layer.calls.clear();
    layer.rgb = true;
    scene.window->Render();
    EXPECT_EQ(std::vector<std::string>({"mapExtentChanged", "mapRGBImageScalars colour"}), layer.calls);
}

TEST_F(SliceScene, RgbCompositeInAStackIsDrawnInColour)
{
    layer.mapper = mapper;
    layer.rgb = true;
    mapper->SetNMLayer(&layer);
    show(mapper, twoHalves(3), true);
    const std::array<double, 3> left = leftHalf();
    const std::array<double, 3> right = rightHalf();
    EXPECT_NEAR(255, left[0], 3);
    EXPECT_NEAR(0, left[1], 3);
    EXPECT_NEAR(0, right[0], 3);
    EXPECT_NEAR(255, right[1], 3);
    // The calls were made while the halves were sampled, as nothing here calls Render itself.
    ASSERT_FALSE(layer.calls.empty());
    EXPECT_EQ("mapRGBImageScalars colour", layer.calls.back());
}

TEST_F(SliceScene, WithoutALayerItDrawsAsVtk)
{
    auto img = twoHalves(1);
    show(mapper, img);
    const std::array<double, 3> ours[2] = {leftHalf(), rightHalf()};

    SliceView stock;
    vtkNew<vtkOpenGLImageSliceMapper> vtkMapper;
    stock.show(vtkMapper, img);
    const std::array<double, 3> theirs[2] = {stock.leftHalf(), stock.rightHalf()};
    for (int half = 0; half < 2; ++half)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(theirs[half][c], ours[half][c], 0.5) << "half " << half << ", channel " << c;
        }
    }
    EXPECT_NEAR(255, ours[0][0], 3);
    EXPECT_NEAR(60, ours[1][0], 3);
}

TEST(NMVtkOpenGLImageSliceMapper, DataWholeExtentChangesNoModificationTime)
{
    vtkNew<NMVtkOpenGLImageSliceMapper> m;
    const vtkMTimeType before = m->GetMTime();
    const int extent[6] = {0, 9, 0, 4, 0, 0};
    // Both setters run without marking the mapper as modified, so using them during a render does
    // not make it look changed for the next one.
    m->SetDataWholeExtent(extent);
    m->SetDisplayExtent(extent);
    EXPECT_EQ(before, m->GetMTime());
}

TEST(NMVtkOpenGLImageSliceMapper, GivesTheBytesMappedIntoTheSliceTexture)
{
    vtkNew<NMSliceMapperProbe> mapper;
    mapper->setSliceTexture(nullptr);
    EXPECT_EQ(mapper->GetTexture(), nullptr);

    vtkNew<vtkTexture> texture;
    vtkNew<vtkLookupTable> grey;
    grey->SetTableRange(0, 1);
    // Zero saturation and a rising value make a grey ramp, so 0 maps to 0 and 1 to 255.
    grey->SetSaturationRange(0, 0);
    grey->SetValueRange(0, 1);
    grey->Build();
    texture->SetLookupTable(grey);
    vtkNew<vtkFloatArray> values;
    values->InsertNextValue(0);
    values->InsertNextValue(1);
    texture->MapScalarsToColors(values);
    mapper->setSliceTexture(texture);
    vtkUnsignedCharArray* bytes = mapper->GetTexture();
    ASSERT_NE(bytes, nullptr);
    // The mapper hands out the texture's own array, not a copy.
    EXPECT_EQ(bytes, texture->GetMappedScalars());
    EXPECT_EQ(bytes->GetNumberOfTuples(), 2);
    EXPECT_EQ(bytes->GetValue(0), 0);
    // Indexing by the component count reaches the first byte of the second tuple, however many
    // components there are.
    EXPECT_EQ(bytes->GetValue(bytes->GetNumberOfComponents()), 255);
}
}
